/*
 * Stacks modules in a scrolling viewport and keeps a shortcut button for each one at the same
 * index, so a loop over the modules can reach the matching button. Sizes flow both ways: resized
 * places the frame and then the stack, while a module that changes its own size or visibility
 * makes the column restack through the listener calls. Presses and drags on a module's body enter
 * through the FromModule methods, go to the contents, which turn movement into scrolling, and then
 * to the column's own mouse methods, which may hand them to the parent.
 */
#include "views/modules/module_column.h"

#include "views/style/lookandfeel.h"
#include "views/common/geometry_juce.h"
#include "views/modules/module_layout.h"
#include "views/common/text.h"

// Grab scrolling: the contents follow the pointer along the column's axis.
class VREModuleColumnComponent::ColumnViewportContents : public juce::Component {
public:
    explicit ColumnViewportContents(VREModuleColumnComponent& c) : column(c) { setOpaque(true); }

    void paint(juce::Graphics& g) override { g.fillAll(findColour(VREColourId::backgroundColourId)); }

    // Presses on the empty part of the list arrive here directly, past the column's checks.
    void mouseDown(const juce::MouseEvent& e) override {
        if (!column.isEnabled()) return;
        // The drag offsets count from the press, so the remembered ones start from zero; values
        // left by an earlier drag would make the first step jump.
        lastDx = lastDy = 0;
        column.mouseDown(e.getEventRelativeTo(&column));
    }
    void mouseDrag(const juce::MouseEvent& e) override {
        if (!column.isEnabled()) return;
        // These are totals since the press while scrolling needs steps: totals of 4 and then 10
        // along x give steps of 4 and 6.
        const int x = e.getDistanceFromDragStartX(), y = e.getDistanceFromDragStartY();
        const int dx = x - lastDx, dy = y - lastDy;
        lastDx = x;
        lastDy = y;
        const auto& vp = *column.viewport;
        if (const auto delta = VREColumnGrabScroll(column.horizontal, dx, dy, {vp.getViewWidth(), vp.getViewHeight()}))
            column.scrollViewportBy(*delta);
        column.mouseDrag(e.getEventRelativeTo(&column));
    }
    void mouseUp(const juce::MouseEvent& e) override { column.mouseUp(e.getEventRelativeTo(&column)); }

private:
    VREModuleColumnComponent& column;
    int lastDx = 0, lastDy = 0;
};

// The initialisers read h and not horizontal, because viewport is declared before horizontal and
// is therefore initialised first.
VREModuleColumnComponent::VREModuleColumnComponent(VREEditor& e, const juce::String& t, bool h, bool forward)
    : editor(e),
      viewport(std::make_unique<VREViewport>(h ? VREViewport::Wheel::own : VREViewport::Wheel::verticalList)),
      contents(std::make_unique<ColumnViewportContents>(*this)),
      title(t),
      horizontal(h),
      forwardMouse(forward) {
    setOpaque(true);
    // The false leaves ownership of the contents with the column's own pointer.
    viewport->setViewedComponent(contents.get(), false);
    viewport->recreateScrollbars();
    viewport->setScrollBarsShown(!horizontal, horizontal, false, false);
    addAndMakeVisible(*viewport);
}

// The modules are destroyed as members after this body has run, so they must stop reporting to the
// column first. The contents are declared after the viewport and go before it, hence the viewport
// lets go of them here.
VREModuleColumnComponent::~VREModuleColumnComponent() {
    for (auto& m : modules) m->removeComponentListener(this);
    viewport->setViewedComponent(nullptr, false);
}

juce::Viewport& VREModuleColumnComponent::getViewport() const { return *viewport; }
juce::Component& VREModuleColumnComponent::getContents() const { return *contents; }

void VREModuleColumnComponent::addModule(std::unique_ptr<VREModuleComponent> module) {
    auto& m = *module;
    m.setContainer(this);
    m.addComponentListener(this);
    // The module joins the list before it is shown, because becoming visible calls
    // componentVisibilityChanged and the restacking there must already find it. The reference m
    // survives the move, which passes on the pointer and not the object.
    modules.push_back(std::move(module));
    contents->addAndMakeVisible(m);

    const auto c = m.getCoords();
    auto button = std::make_unique<VRETextButton>(editor);
    const uint8_t l = synth_metapatch_module_list_value(c);
    const auto* entry = l < synth_metapatch_module_size ? &synth_metapatch.module_list_values[l] : nullptr;
    // Instances of these two sections are told apart by number, counted from one: module 4 gets
    // the button text 5.
    if (c.section == synth_metapatch_section_id_mod || c.section == synth_metapatch_section_id_mappings)
        button->setText(juce::String(int(c.module) + 1));
    else
        button->setText(entry != nullptr ? VREText(entry->short_name) : juce::String());
    if (entry != nullptr) button->setHelp(VREText(entry->name), VREText(entry->description));
    button->onClick = [this, c] { editor.focusOnModule(c); };
    addAndMakeVisible(*button);
    buttons.push_back(std::move(button));
    resized();
}

// The column keeps a bare pointer that resized uses, so an accessory must stay alive until it is
// replaced or set to null.
void VREModuleColumnComponent::setAccessory(juce::Component* c, int width) {
    if (accessory != nullptr) removeChildComponent(accessory);
    accessory = c;
    accessoryWidth = c != nullptr ? width : 0;
    if (accessory != nullptr) addAndMakeVisible(*accessory);
    resized();
}

void VREModuleColumnComponent::resized() {
    const auto frame = VREModuleColumnFrame(VREFromJuce(getLocalBounds()), title.isNotEmpty(), horizontal,
                                            int(buttons.size()), accessoryWidth);
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setBounds(VREToJuce(frame.buttons[i]));
    if (accessory != nullptr) accessory->setBounds(VREToJuce(frame.accessory));
    viewport->setBounds(VREToJuce(frame.viewport));
    // The stack is computed from the viewport's new size, so this comes after its bounds are set.
    resizeViewportContents();
}

// Setting a module's bounds reports back through componentMovedOrResized; inLayout stops that from
// starting a second layout inside the first.
void VREModuleColumnComponent::resizeViewportContents() {
    if (inLayout) return;
    inLayout = true;
    std::vector<int> sizes;
    sizes.reserve(modules.size());
    // A hidden module is passed as -1 instead of being left out, so the indices of sizes, stack
    // and modules stay aligned: heights 120, hidden, 80 become 120, -1, 80, and the middle one
    // keeps its old bounds.
    for (const auto& m : modules) sizes.push_back(m->isVisible() ? (horizontal ? m->getWidth() : m->getHeight()) : -1);
    const auto stack = VREModuleColumnStack({viewport->getWidth(), viewport->getHeight()}, sizes, horizontal,
                                            viewport->getScrollBarThickness());
    for (size_t i = 0; i < modules.size(); ++i)
        if (sizes[i] >= 0) modules[i]->setBounds(VREToJuce(stack.modules[i]));
    contents->setSize(stack.contentsSize.x, stack.contentsSize.y);
    inLayout = false;
}

// Moves alone are ignored, since a module's position is the result of the stacking and not an
// input to it.
void VREModuleColumnComponent::componentMovedOrResized(juce::Component&, bool, bool wasResized) {
    if (wasResized && !inLayout) resizeViewportContents();
}

void VREModuleColumnComponent::componentVisibilityChanged(juce::Component&) {
    if (!inLayout) resizeViewportContents();
}

void VREModuleColumnComponent::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::accentDarkColourId));
    if (title.isEmpty()) return;
    g.setColour(findColour(VREColourId::accentDarkTextColourId));
    g.setFont(juce::Font(16.0f, juce::Font::bold).withExtraKerningFactor(-0.04f));
    g.drawFittedText(title, getLocalBounds().removeFromTop(VREModuleColumnTitleHeight).reduced(3),
                     juce::Justification::centredLeft, 1);
}

void VREModuleColumnComponent::scrollModuleIntoView(const VREModuleComponent& m) {
    const auto target = VREToJuce(VREScrollIntoView(VREFromJuce(viewport->getViewArea()), VREFromJuce(m.getBounds())));
    viewport->setViewPosition(target);
}

// The component may sit deep inside a module, so its area is first converted to the contents'
// coordinates, the space the view area is given in.
void VREModuleColumnComponent::scrollIntoView(const juce::Component& c) {
    const auto area = contents->getLocalArea(&c, c.getLocalBounds());
    viewport->setViewPosition(VREToJuce(VREScrollIntoView(VREFromJuce(viewport->getViewArea()), VREFromJuce(area))));
}

// Modules that don't match are told they have lost the focus, so coordinates from another section
// unlight the whole column and scroll nothing.
void VREModuleColumnComponent::moduleDidFocus(synth_metapatch_module_coords_t fc) {
    for (size_t i = 0; i < modules.size(); ++i) {
        const bool f = modules[i]->getCoords() == fc;
        modules[i]->focusDidChange(f);
        if (f) scrollModuleIntoView(*modules[i]);
        buttons[i]->setActive(f);
    }
}

void VREModuleColumnComponent::patchDidUpdate(const synth_patch_update_t& u) {
    for (size_t i = 0; i < modules.size(); ++i) {
        const uint8_t index = synth_metapatch_module_index(modules[i]->getCoords());
        if (index >= synth_patch_update_t::size) continue;
        const auto entry = u[index];
        // The button goes along so that the module can refresh its text and lighting when its type
        // changes.
        if (entry.has_update()) modules[i]->moduleDidUpdate(entry, buttons[i].get());
    }
}

void VREModuleColumnComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& s) {
    for (auto& m : modules) m->updateFeedbackWithSnapshot(s);
}

void VREModuleColumnComponent::clearFeedback() {
    for (auto& m : modules) m->clearFeedback();
}

// With a visible width of 400, a position of 100 and a delta of 0.5, the target is 0.25 + 0.5 =
// 0.75, which scrollViewportTo turns into 300. The start is limited here and the far end by the
// viewport; an unsized viewport returns early, before the division.
void VREModuleColumnComponent::scrollViewportBy(double delta) {
    const double visible = horizontal ? viewport->getViewWidth() : viewport->getViewHeight();
    if (visible <= 0) return;
    const double position = horizontal ? viewport->getViewPositionX() : viewport->getViewPositionY();
    scrollViewportTo(std::max(0.0, position / visible + delta));
}

void VREModuleColumnComponent::scrollViewportTo(double f) {
    if (horizontal)
        viewport->setViewPosition(juce::roundToInt(f * viewport->getViewWidth()), 0);
    else
        viewport->setViewPosition(0, juce::roundToInt(f * viewport->getViewHeight()));
}

void VREModuleColumnComponent::autoScrollFromModule(const juce::MouseEvent& e) {
    const auto ev = e.getEventRelativeTo(viewport.get());
    // Scrolling begins within 5 pixels of an edge and moves at most 10 pixels a call, so the
    // caller has to repeat it.
    viewport->autoScroll(ev.x, ev.y, 5, 10);
}

// The contents do the scrolling for module bodies as for the empty part of the list, so events are
// converted to their coordinates.
void VREModuleColumnComponent::mouseDownFromModule(const juce::MouseEvent& e) {
    if (isEnabled()) contents->mouseDown(e.getEventRelativeTo(contents.get()));
}

void VREModuleColumnComponent::mouseDragFromModule(const juce::MouseEvent& e) {
    if (isEnabled()) contents->mouseDrag(e.getEventRelativeTo(contents.get()));
}

void VREModuleColumnComponent::mouseUpFromModule(const juce::MouseEvent& e) {
    if (isEnabled()) contents->mouseUp(e.getEventRelativeTo(contents.get()));
}

void VREModuleColumnComponent::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled() || !forwardMouse) return;
    if (auto* p = getParentComponent()) p->mouseDown(e.getEventRelativeTo(p));
}

void VREModuleColumnComponent::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !forwardMouse) return;
    if (auto* p = getParentComponent()) p->mouseDrag(e.getEventRelativeTo(p));
}

void VREModuleColumnComponent::mouseUp(const juce::MouseEvent& e) {
    if (!isEnabled() || !forwardMouse) return;
    if (auto* p = getParentComponent()) p->mouseUp(e.getEventRelativeTo(p));
}

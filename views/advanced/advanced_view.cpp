/*
 * Builds the patch view and keeps it laid out, scrolled and up to date. The constructor puts four
 * module columns inside a viewport and the mapping strip, scopes and signal display directly on
 * the view, with one module for each instance the metapatch lists. A resize or a fold computes the
 * layout afresh, places the outer parts, then the columns and the scrolled contents. Snapshots,
 * patch updates and focus changes go to the columns first, then to the strip and the displays.
 * Dragging and relative scrolling both end in scrollViewportTo.
 */
#include "views/advanced/advanced_view.h"

#include "views/common/geometry_juce.h"
#include "views/style/lookandfeel.h"

class VREAdvancedViewComponent::AdvancedViewViewportContents : public juce::Component {
public:
    explicit AdvancedViewViewportContents(VREAdvancedViewComponent& v) : view(v) {
        setOpaque(true);
        // The bare background lets clicks through to what lies behind it, while the columns on it
        // still receive theirs.
        setInterceptsMouseClicks(false, true);
    }
    void paint(juce::Graphics& g) override { g.fillAll(findColour(VREColourId::backgroundColourId)); }
    void mouseDown(const juce::MouseEvent& e) override { view.mouseDown(e.getEventRelativeTo(&view)); }
    void mouseDrag(const juce::MouseEvent& e) override { view.mouseDrag(e.getEventRelativeTo(&view)); }
    void mouseUp(const juce::MouseEvent& e) override { view.mouseUp(e.getEventRelativeTo(&view)); }

private:
    VREAdvancedViewComponent& view;
};

namespace {
struct ColumnSpec {
    const char* title;
    uint8_t section;
};
// The order must match the Column enum, because getColumn uses the enum value as an index into the
// columns built from this table.
constexpr ColumnSpec columnSpecs[VREAdvancedColumnCount] = {
    {"GENERAL", synth_metapatch_section_id_general},
    {"OSCILLATORS", synth_metapatch_section_id_osc},
    {"EFFECTS", synth_metapatch_section_id_fx},
    {"MODULATORS", synth_metapatch_section_id_mod},
};
} // namespace

VREAdvancedViewComponent::VREAdvancedViewComponent(VREEditor& e)
    : editor(e),
      viewport(std::make_unique<VREViewport>()),
      contents(std::make_unique<AdvancedViewViewportContents>(*this)),
      mappings(std::make_unique<VREModuleColumnComponent>(e, juce::String(), true, false)),
      focusScope(std::make_unique<VREScopeComponent>(e)),
      expressionScope(std::make_unique<VREScopeComponent>(e)),
      signal(std::make_unique<VRESignalComponent>(e)),
      foldButton(std::make_unique<VRETextButton>(e)) {
    // The columns must exist before initColumns fills them and adds them to the contents.
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = std::make_unique<VREModuleColumnComponent>(e, columnSpecs[i].title, false, true);
    setOpaque(true);
    viewport->setInterceptsMouseClicks(true, true);
    viewport->recreateScrollbars();
    viewport->setScrollBarsShown(false, true, false, true);
    // False leaves ownership with the contents pointer; otherwise the viewport would delete the
    // component as well.
    viewport->setViewedComponent(contents.get(), false);
    initColumns();
    addAndMakeVisible(*viewport);
    focusScope->followFocus();
    expressionScope->setValueSource(synth_metapatch_type_value_source_expression);
    addAndMakeVisible(*focusScope);
    addAndMakeVisible(*expressionScope);
    addAndMakeVisible(*signal);
    // onFoldClicked is looked up at each click, so the owner may set it after construction.
    foldButton->onClick = [this] {
        if (onFoldClicked) onFoldClicked();
    };
    // This runs resized(), which places every child, so it has to come after all of them are
    // created.
    setMappingsFolded(false);
    mappings->setAccessory(foldButton.get(), VREAdvancedFoldButtonWidth);
}

void VREAdvancedViewComponent::setMappingsFolded(bool folded) {
    mappingsFolded = folded;
    foldButton->setText(folded ? "SHOW" : "HIDE");
    foldButton->setHelp(folded ? "Show the mappings" : "Hide the mappings",
                        folded ? "Unfold the mapping strip (View > Fold mapping strip)"
                               : "Fold the mapping strip away and give its height to the columns (View > Fold "
                                 "mapping strip)");
    resized();
}

// Members are destroyed in reverse order of declaration, so contents goes before viewport.
// Detaching it here keeps the viewport from holding a component that is being destroyed.
VREAdvancedViewComponent::~VREAdvancedViewComponent() { viewport->setViewedComponent(nullptr, false); }

juce::Viewport& VREAdvancedViewComponent::getViewport() const { return *viewport; }

void VREAdvancedViewComponent::initColumns() {
    for (size_t i = 0; i < columns.size(); ++i) {
        const uint8_t s = columnSpecs[i].section;
        // The instance number doubles as the module's coordinate: a section with three instances
        // yields modules 0, 1 and 2, added in that order.
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j)
            columns[i]->addModule(std::make_unique<VREModuleComponent>(editor, synth_metapatch_module_coords_t{s, j}));
        contents->addAndMakeVisible(*columns[i]);
    }
    const uint8_t m = synth_metapatch_section_id_mappings;
    for (uint8_t j = 0; j < synth_metapatch.sections[m].instance_count; ++j)
        mappings->addModule(std::make_unique<VREModuleComponent>(editor, synth_metapatch_module_coords_t{m, j}));
    addAndMakeVisible(*mappings);
    resizeViewportContents();
}

void VREAdvancedViewComponent::resized() {
    layout = VREAdvancedViewLayoutFor(VREFromJuce(getLocalBounds()), viewport->getScrollBarThickness(), mappingsFolded);
    mappings->setBounds(VREToJuce(layout.mappings));
    focusScope->setBounds(VREToJuce(layout.focusScope));
    expressionScope->setBounds(VREToJuce(layout.expressionScope));
    signal->setBounds(VREToJuce(layout.signal));
    viewport->setBounds(VREToJuce(layout.viewport));
    resizeViewportContents();
}

void VREAdvancedViewComponent::resizeViewportContents() {
    // Sizing the contents can make the viewport react and lead back here; the nested call returns
    // at once and the outer one finishes the work.
    if (inLayout) return;
    inLayout = true;
    const auto l =
        VREAdvancedViewLayoutFor(VREFromJuce(getLocalBounds()), viewport->getScrollBarThickness(), mappingsFolded);
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->setBounds(VREToJuce(l.columns[i]));
    contents->setSize(l.contentsSize.x, l.contentsSize.y);
    inLayout = false;
}

void VREAdvancedViewComponent::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREAdvancedViewComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& s) {
    for (auto& c : columns) c->updateFeedbackWithSnapshot(s);
    mappings->updateFeedbackWithSnapshot(s);
    focusScope->updateFeedbackWithSnapshot(s);
    expressionScope->updateFeedbackWithSnapshot(s);
    signal->updateFeedbackWithSnapshot(s);
}

void VREAdvancedViewComponent::clearFeedback() {
    for (auto& c : columns) c->clearFeedback();
    mappings->clearFeedback();
    focusScope->clearFeedback();
    expressionScope->clearFeedback();
    signal->clearFeedback();
}

void VREAdvancedViewComponent::patchDidUpdate(const synth_patch_update_t& u) {
    for (auto& c : columns) c->patchDidUpdate(u);
    mappings->patchDidUpdate(u);
    focusScope->patchDidUpdate(u);
    expressionScope->patchDidUpdate(u);
    signal->patchDidUpdate(u);
}

void VREAdvancedViewComponent::moduleDidFocus(synth_metapatch_module_coords_t mc) {
    for (auto& c : columns) c->moduleDidFocus(mc);
    mappings->moduleDidFocus(mc);
    focusScope->moduleDidFocus(mc);
    expressionScope->moduleDidFocus(mc);
    signal->moduleDidFocus(mc);
}

bool VREAdvancedViewComponent::focusParam(synth_metapatch_param_coords_t pc) {
    const synth_metapatch_module_coords_t mc{pc.section, pc.module};
    auto inColumn = [&](VREModuleColumnComponent& column) {
        for (int i = 0; i < column.moduleCount(); ++i) {
            // Module coordinates decide the match, and the first matching module settles the
            // answer for this column.
            if (!(column.getModule(i).getCoords() == mc)) continue;
            VREParamComponent* widget = column.getModule(i).widgetForParam(pc.param);
            // A widget that is missing or not showing cannot take the keyboard focus, so nothing
            // is scrolled for it.
            if (widget == nullptr || !widget->isShowing()) return false;
            // In view in its column, then the column in the view.
            column.scrollIntoView(*widget);
            // The column scrolls first, since that moves the widget and the area measured next
            // must be its new place. The mapping strip is not inside the viewport, so for it this
            // step is left out.
            if (&column != mappings.get()) {
                const auto area = contents->getLocalArea(widget, widget->getLocalBounds());
                viewport->setViewPosition(
                    VREToJuce(VREScrollIntoView(VREFromJuce(viewport->getViewArea()), VREFromJuce(area))));
            }
            // Asked from another window: the keys go to this one.
            if (auto* top = getTopLevelComponent(); top->isOnDesktop() && !top->hasKeyboardFocus(true))
                top->toFront(true);
            // Comes after toFront, which may itself move the focus within the window.
            widget->grabKeyboardFocus();
            return true;
        }
        return false;
    };
    for (auto& c : columns)
        if (inColumn(*c)) return true;
    return inColumn(*mappings);
}

void VREAdvancedViewComponent::scrollViewportBy(double delta) {
    scrollViewportTo(VREAdvancedScrollFraction(viewport->getViewPositionX(), viewport->getViewWidth(), delta));
}

void VREAdvancedViewComponent::scrollViewportTo(double f) {
    viewport->setViewPosition(juce::roundToInt(f * viewport->getViewWidth()), 0);
}

// Each drag measures from its own start, so the distance left by the previous one must be cleared
// or the first step would jump.
void VREAdvancedViewComponent::mouseDown(const juce::MouseEvent&) {
    if (isEnabled()) lastDragDistance = 0;
}

void VREAdvancedViewComponent::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    // JUCE reports the whole distance since the press, so the step is the difference from the last
    // event. Distances of 10 and then 25 give deltas of -10 and -15; in a viewport 500 wide the
    // second scrolls by -0.03.
    const int d = e.getDistanceFromDragStartX();
    const int delta = lastDragDistance - d;
    lastDragDistance = d;
    // The width test prevents a division by zero before the view has a size, and the cast keeps
    // the fraction that integer division would drop.
    if (d != 0 && viewport->getWidth() > 0) scrollViewportBy(double(delta) / viewport->getWidth());
}

void VREAdvancedViewComponent::mouseUp(const juce::MouseEvent&) {}

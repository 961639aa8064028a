/*
 * Shows one module instance of the patch as a title bar above a set of parameter widgets, and
 * offers its menu, drag and drop. Updates enter through moduleDidUpdate: a single parameter
 * refreshes its widget, while a whole-module update rebuilds everything if the type byte changed
 * and otherwise passes the bytes to the existing widgets. A rebuild takes the metapatch record for
 * the current patch, computes a layout from it and creates a widget per cell; resizing later
 * repeats only the layout. The patch is read afresh through the editor each time, and drops and
 * resets go back to it as transactions. Presses on the body are handed to the container, which
 * scrolls.
 */
#include "views/modules/module_component.h"

#include "views/common/geometry_juce.h"
#include "views/style/lookandfeel.h"
#include "views/menus/mapping_creation.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"
#include "model/ops.h"
#include "views/widgets/destination_selector.h"
#include "views/common/text.h"
#include "views/widgets/label_fit.h"
#include "model/edit_ops.h"

namespace {

bool isMappings(synth_metapatch_module_coords_t c) { return c.section == synth_metapatch_section_id_mappings; }

// The module list entry of an instance (its name such as "OSC1" or "Mapping 5").
const synth_metapatch_type_ordinal_value_t* listEntry(synth_metapatch_module_coords_t c) {
    // A list value at or past the table's size has no entry, so callers must handle null.
    const uint8_t l = synth_metapatch_module_list_value(c);
    if (l >= synth_metapatch_module_size) return nullptr;
    return &synth_metapatch.module_list_values[l];
}
} // namespace

VREModuleComponent::VREModuleComponent(VREEditor& e, synth_metapatch_module_coords_t c)
    : editor(e),
      titlebar(std::make_unique<Titlebar>(*this)),
      coords(c),
      typed(synth_metapatch_module_coords_valid(c) && synth_metapatch.sections[c.section].has_type_byte != 0) {
    setOpaque(true);
    // This gives the component the height of its title bar, so an instance shows as a bare bar
    // until its first update builds the widgets.
    clearContents();
    addAndMakeVisible(*titlebar);
}

VREModuleComponent::~VREModuleComponent() {
    // Widgets go first: they may end gestures through the editor as they leave.
    cellComponents.clear();
    // The raw pointers are nulled before the widgets they point to are destroyed, so a lookup made
    // while a widget leaves finds null and not a dead object.
    for (auto*& w : widgetByParam) w = nullptr;
    widgets.clear();
    labels.clear();
}

// The container is not owned. The repaint is needed because paintOverChildren draws nothing
// without one and picks its edges by the container's direction.
void VREModuleComponent::setContainer(VREModuleComponentContainer* c) {
    container = c;
    repaint();
}

const uint8_t* VREModuleComponent::instanceBytes() const {
    const auto* patch = editor.currentPatch();
    return patch != nullptr ? synth_metapatch_module_param(patch->param, coords) : nullptr;
}

const synth_metapatch_module_t* VREModuleComponent::moduleRecord() const {
    const auto* patch = editor.currentPatch();
    return patch != nullptr ? synth_metapatch_module(patch->param, coords) : nullptr;
}

// Out-of-range indices give null, which lets rebuildContents pass the -1 of focusedParam straight
// in.
VREParamComponent* VREModuleComponent::widgetForParam(int index) const {
    if (index < 0 || index >= int(synth_patch_module_max_param_size)) return nullptr;
    return widgetByParam[index];
}

void VREModuleComponent::updateModuleParam(uint8_t i) {
    const auto* patch = editor.currentPatch();
    if (i >= synth_patch_module_max_param_size || widgetByParam[i] == nullptr || patch == nullptr) return;
    // The value is read from the patch at this moment, since the update names just the index. The
    // index is passed on with it because a mapping's destination widget serves two parameters and
    // must know which byte it got.
    if (const uint8_t* byte = synth_patch_param(patch->param, {coords.section, coords.module, i}))
        widgetByParam[i]->update(*byte, i);
}

void VREModuleComponent::updateAllWidgets() {
    const uint8_t* bytes = instanceBytes();
    if (bytes == nullptr) return;
    for (int i = 0; i < paramCount && i < int(synth_patch_module_max_param_size); ++i)
        if (widgetByParam[i] != nullptr) widgetByParam[i]->update(bytes[i], uint8_t(i));
}

void VREModuleComponent::moduleDidUpdate(synth_patch_update_module_t u, VRETextButton* button) {
    if (!u.has_update()) return;
    if (u.is_param_index()) {
        // This path refreshes a widget and never rebuilds, so a change of type has to arrive as a
        // whole-module update to show the new type's widgets.
        updateModuleParam(u.state);
        return;
    }
    const auto* m = moduleRecord();
    if (m == nullptr) return; // a type byte past the table: the previous contents stay
    paramCount = m->param_count;
    bool changed = false;
    // In these sections byte 0 decides what the instance is, and 0 means empty. A change from 3 to
    // 5 rebuilds with new widgets, and a change from 5 to 0 rebuilds as an empty slot. Elsewhere
    // byte 0 is an ordinary parameter and must not cause a rebuild.
    if (typed || isMappings(coords)) {
        const uint8_t* bytes = instanceBytes();
        if (bytes != nullptr && bytes[0] != typeByte) {
            typeByte = bytes[0];
            empty = typeByte == 0;
            changed = true;
        }
    }
    // The order matters: rebuildContents, updateTitlebar and updateShortcutButton all read empty,
    // which was set just above. Title and button depend on the type and not on parameter values,
    // so the cheaper branch leaves them alone.
    if (changed || needsRebuild) {
        needsRebuild = false;
        rebuildContents();
        updateTitlebar();
        updateShortcutButton(button);
        repaint();
    } else {
        updateAllWidgets();
    }
}

// References go before the objects: the cell pairs and the parameter table hold bare pointers into
// widgets and labels. The final setSize runs resized, where applyLayout returns at once because no
// cells are left.
void VREModuleComponent::clearContents() {
    cellComponents.clear();
    for (auto*& w : widgetByParam) w = nullptr;
    for (auto& w : widgets) removeChildComponent(w.get());
    for (auto& l : labels) removeChildComponent(l.get());
    widgets.clear();
    labels.clear();
    headings.clear();
    setSize(getWidth(), VREModuleTitlebarHeight);
}

// Focus inside a child of a widget counts too. A mapping's shared destination widget is found at
// index 1, before its second entry at 2.
int VREModuleComponent::focusedParam() const {
    for (int i = 0; i < int(synth_patch_module_max_param_size); ++i)
        if (widgetByParam[i] != nullptr && widgetByParam[i]->hasKeyboardFocus(true)) return i;
    return -1;
}

void VREModuleComponent::rebuildContents() {
    // The focus stays with this module: the title bar holds it while the widgets go (else the
    // framework hands it to the column's first widget, and the next key edits that one), then
    // the new widget at the same index takes it.
    const int keepFocus = focusedParam();
    if (keepFocus >= 0) titlebar->holdFocus();
    clearContents();
    const auto* m = moduleRecord();
    // Without a record the module stays cleared to its title bar.
    if (m == nullptr) return;
    const bool mapping = isMappings(coords);
    const auto layout =
        mapping ? VREModuleMappingLayout(*m, empty, getHeight()) : VREModuleGenericLayout(*m, empty, getWidth());
    for (const auto& cell : layout.cells) {
        // applyLayout skips cells by the same test; the two must agree, or its counter would pair
        // widgets with the wrong cells.
        if (cell.param >= m->param_count) continue;
        const auto& p = m->params[cell.param];
        const synth_metapatch_param_coords_t pc{coords.section, coords.module, cell.param};
        std::unique_ptr<VREParamComponent> w;
        // A mapping's destination takes two bytes, the module at index 1 and the destination
        // within it at index 2. One selector edits both, so it is entered in the table twice but
        // owned once in widgets.
        if (mapping && cell.param == 1)
            w = std::make_unique<VREParamDestinationSelector>(editor, pc, p);
        else
            w = VREParamComponentMake(editor, pc, p);
        widgetByParam[cell.param] = w.get();
        if (mapping && cell.param == 1 && m->param_count > 2) widgetByParam[2] = w.get();
        addAndMakeVisible(*w);
        VRELabelComponent* label = nullptr;
        if (cell.label) {
            auto l = std::make_unique<VRELabelComponent>(editor);
            l->setText(VREText(p.short_name));
            l->setHelp(VREText(p.name), VREText(p.description));
            if (cell.smallLabel) {
                l->setFontSize(10.0f);
                l->setJustificationType(cell.labelRight ? juce::Justification::centredRight
                                                        : juce::Justification::centredLeft);
            }
            addAndMakeVisible(*l);
            label = l.get();
            labels.push_back(std::move(l));
        }
        // Every built cell adds a pair, with a null label where the layout has none, so the n-th
        // pair belongs to the n-th cell that was not skipped.
        cellComponents.emplace_back(w.get(), label);
        widgets.push_back(std::move(w));
    }
    // setSize may or may not call resized, depending on whether the size changes. The flag
    // suppresses the layout there and applyLayout is called explicitly, so it runs once in both
    // cases. A negative layout width means the current width is kept.
    inLayout = true;
    setSize(layout.width >= 0 ? layout.width : getWidth(), layout.height);
    inLayout = false;
    applyLayout();
    // The new widgets have been given no values so far; this hands them the patch's bytes.
    updateAllWidgets();
    // focusDidChange reports changes only, so a type widget created while the module already has
    // the focus must be told here.
    if (typed && widgetByParam[0] != nullptr) widgetByParam[0]->moduleFocusDidChange(focused);
    // The new type may have no widget at that index, or one that takes no keys; the title bar then
    // keeps the focus.
    if (auto* w = widgetForParam(keepFocus); w != nullptr && w->getWantsKeyboardFocus()) w->grabKeyboardFocus();
}

void VREModuleComponent::applyLayout() {
    const auto* m = moduleRecord();
    if (m == nullptr || cellComponents.empty()) return;
    const auto layout = isMappings(coords) ? VREModuleMappingLayout(*m, empty, getHeight())
                                           : VREModuleGenericLayout(*m, empty, getWidth());
    // Headings are painted by this component and not by children, so moving them needs a repaint
    // of its own.
    if (headings != layout.headings) {
        headings = layout.headings;
        repaint();
    }
    // The cells are the ones built from this record, in the same order.
    size_t k = 0;
    for (const auto& cell : layout.cells) {
        if (cell.param >= m->param_count) continue;
        if (k >= cellComponents.size()) break;
        auto [w, l] = cellComponents[k++];
        if (w != nullptr) w->setBounds(VREToJuce(cell.widget));
        if (l != nullptr && cell.label) l->setBounds(VREToJuce(*cell.label));
    }
}

// The column calls this on all its modules at every focus change; the early return spares those
// whose state stays the same a repaint.
void VREModuleComponent::focusDidChange(bool f) {
    if (f == focused) return;
    focused = f;
    if (typed && widgetByParam[0] != nullptr) widgetByParam[0]->moduleFocusDidChange(f);
    titlebar->repaint();
    repaint();
}

// The loop runs over the owned widgets and not the parameter table, where a mapping's destination
// selector appears twice.
void VREModuleComponent::clearFeedback() {
    for (auto& w : widgets) w->clearFeedback();
}

void VREModuleComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& s) {
    for (auto& w : widgets) w->updateFeedbackWithSnapshot(s);
}

void VREModuleComponent::updateTitlebar() {
    const auto* l = listEntry(coords);
    const auto* m = moduleRecord();
    const juce::String listName = l != nullptr ? VREText(l->name) : juce::String();
    // A mapping is known by its slot name, shown even when the slot is empty. A typed instance
    // shows the slot's short name beside the name of its type, and loses the latter when empty. A
    // fixed module takes both texts from its record and can't be dragged.
    if (isMappings(coords)) {
        titlebar->setTitles(listName, {});
        titlebar->setHelp(listName, {});
        draggable = true;
        emptyOverlay = empty;
        // Disabling the title does more than mute its help: mouseDown passes the same flag on,
        // which cuts the menu of an empty slot down to its copy and paste entries.
        titlebar->setTitleEnabled(!empty);
    } else if (typed) {
        titlebar->setTitles(empty || m == nullptr ? juce::String() : VREText(m->name),
                            l != nullptr ? VREText(l->short_name) : juce::String());
        if (empty || m == nullptr)
            titlebar->setHelp({}, {});
        else
            titlebar->setHelp(VREText(m->name), VREText(m->description));
        draggable = true;
        emptyOverlay = empty;
        titlebar->setTitleEnabled(!empty);
    } else {
        titlebar->setTitles(m != nullptr ? VREText(m->name) : juce::String(),
                            m != nullptr ? VREText(m->short_name) : juce::String());
        titlebar->setHelp(m != nullptr ? VREText(m->name) : juce::String(),
                          m != nullptr ? VREText(m->description) : juce::String());
        draggable = false;
        emptyOverlay = false;
        titlebar->setTitleEnabled(true);
    }
    titlebar->repaint();
    repaint();
}

void VREModuleComponent::updateShortcutButton(VRETextButton* button) {
    if (button == nullptr) return;
    const uint8_t* bytes = instanceBytes();
    // A zero in byte 0 marks an empty slot only in typed sections and mappings. In a fixed module
    // it is a plain parameter value, so the button stays lit there.
    const bool zero = bytes != nullptr && bytes[0] == 0;
    button->setUnlit((typed || isMappings(coords)) && zero);
    const auto* m = moduleRecord();
    const auto* l = listEntry(coords);
    // A filled slot is described by its type. An empty slot, a mapping or a fixed module is
    // described by its list entry, with the record's description as a fallback when the entry has
    // none.
    if (typed && !empty && m != nullptr) {
        button->setHelp(VREText(m->name), VREText(m->description));
    } else {
        juce::String text = l != nullptr ? VREText(l->description) : juce::String();
        if (text.isEmpty() && m != nullptr) text = VREText(m->description);
        button->setHelp(l != nullptr ? VREText(l->name) : juce::String(), text);
    }
}

void VREModuleComponent::resized() {
    titlebar->setBounds(getLocalBounds().removeFromTop(VREModuleTitlebarHeight));
    // A narrower column (its scroll bar appeared) moves the widgets without rebuilding them.
    if (!inLayout) applyLayout();
}

void VREModuleComponent::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    // A heading reads like a menu's section header: its text, then a rule to the group's end.
    const auto font = [](float size) { return juce::Font(size, juce::Font::bold).withExtraKerningFactor(0.04f); };
    for (const auto& h : headings) {
        const auto area = VREToJuce(h.area).reduced(4, 0);
        const VREFittedLabel fit = VRELabelFit(VREText(h.text), area.getWidth(), 10.0f, font);
        g.setFont(font(fit.fontSize));
        g.setColour(findColour(VREColourId::secondaryTextColourId));
        const juce::String text = juce::String::fromUTF8(fit.text.c_str());
        g.drawText(text, area, juce::Justification::centredLeft, false);
        // A heading area starting at x 0 is inset to 4; a text 30.2 wide rounds up to 31, and with
        // the gap of 4 the rule starts at 39. If the text reaches the area's end, no rule is
        // drawn.
        const int ruleLeft = area.getX() + int(std::ceil(font(fit.fontSize).getStringWidthFloat(text))) + 4;
        if (ruleLeft < area.getRight()) {
            g.setColour(findColour(VREColourId::separatorColourId));
            g.fillRect(ruleLeft, area.getCentreY(), area.getRight() - ruleLeft, 1);
        }
    }
}

// Drawn after the widgets so that they can't cover the frame. The order inside counts as well: the
// overlay of an empty slot fades the widgets, the frame and the dividing line, while the drop mark
// comes last and keeps its full colour.
void VREModuleComponent::paintOverChildren(juce::Graphics& g) {
    if (container == nullptr) return;
    const auto r = getLocalBounds();
    if (focused) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.drawRect(r, 2);
    }
    const bool horizontal = container->isHorizontal();
    if (horizontal) {
        g.setColour(findColour(focused ? VREColourId::accentDarkColourId : VREColourId::accentLightColourId));
        g.fillRect(r.getRight() - 1, r.getY(), 1, r.getHeight());
    }
    if (emptyOverlay) {
        g.setColour(findColour(VREColourId::backgroundColourId).withMultipliedAlpha(0.5f));
        g.fillRect(r);
    }
    if (dragHover) {
        g.setColour(findColour(VREColourId::textColourId));
        juce::Rectangle<int> line;
        if (horizontal)
            line = dropBefore ? r.withWidth(5) : r.withLeft(r.getRight() - 5);
        else
            line = dropBefore ? r.withHeight(5) : r.withTop(r.getBottom() - 5);
        g.fillRect(line);
    }
}

void VREModuleComponent::mouseDown(const juce::MouseEvent& e) {
    // Events stay relative to this module; the container converts them to its own coordinates.
    if (container != nullptr) container->mouseDownFromModule(e);
}

void VREModuleComponent::mouseDrag(const juce::MouseEvent& e) {
    if (container != nullptr) container->mouseDragFromModule(e);
}

void VREModuleComponent::mouseUp(const juce::MouseEvent& e) {
    if (container != nullptr) container->mouseUpFromModule(e);
}

// ---------------------------------------------------------------------------
// Dropping

bool VREModuleComponent::isInterestedInDragSource(const SourceDetails& d) {
    // Modules can be reordered within their section only. The cast gives null for other kinds of
    // drag source, and a module refuses itself.
    auto* source = dynamic_cast<VREModuleComponent*>(d.sourceComponent.get());
    return source != nullptr && source != this && source->coords.section == coords.section;
}

void VREModuleComponent::updateDrag(const SourceDetails& d, bool entering) {
    if (container == nullptr) return;
    dragHover = true;
    // The half under the pointer picks the side: in a module 200 wide, x 99 marks the place before
    // it and x 100 the place after it. Moves arrive constantly, so a repaint follows only on
    // entering or when the side changes.
    const bool before =
        container->isHorizontal() ? d.localPosition.x < getWidth() / 2 : d.localPosition.y < getHeight() / 2;
    const bool changed = before != dropBefore;
    dropBefore = before;
    if (entering || changed) repaint();
}

void VREModuleComponent::itemDragEnter(const SourceDetails& d) { updateDrag(d, true); }

void VREModuleComponent::itemDragMove(const SourceDetails& d) { updateDrag(d, false); }

void VREModuleComponent::itemDragExit(const SourceDetails&) {
    dragHover = false;
    repaint();
}

void VREModuleComponent::itemDropped(const SourceDetails& d) {
    // The mark is cleared before any return, so a refused drop leaves none behind.
    dragHover = false;
    repaint();
    auto* source = dynamic_cast<VREModuleComponent*>(d.sourceComponent.get());
    if (source == nullptr || source->coords.section != coords.section) return;
    const int s = source->coords.module;
    const int target = VREModuleDropTarget(s, coords.module, dropBefore);
    // A target equal to the source's own position would move nothing, so no transaction is pushed
    // for it.
    if (target != s)
        editor.pushTransaction(synth_patch_transaction_t::move_module(coords.section, uint8_t(s), uint8_t(target)));
}

// ---------------------------------------------------------------------------
// Module menu

juce::PopupMenu VREModuleComponent::makeModuleMenu(bool enabled) {
    juce::PopupMenu menu;
    // An empty slot has nothing to copy but may still receive a paste, so Paste asks the editor
    // and ignores enabled. The actions capture this component and run after the method has
    // returned, so the menu has to be shown with the guard used in showModulePopupMenu.
    if (editor.canCopyModule(coords)) {
        menu.addItem("Copy", enabled, false, [this] { editor.copyModule(coords); });
        menu.addItem("Paste", editor.canPasteToModule(coords), false, [this] { editor.pasteToModule(coords); });
    }
    if (!enabled) return menu;
    menu.addItem("Reset", [this] { resetModule(); });
    const auto* patch = editor.currentPatch();
    const uint8_t* data = patch != nullptr ? patch->param : nullptr;
    // A negative result means the module provides no value source, and the mapping entries are
    // left out.
    const int v = VREModuleValueSource(coords, data);
    if (v >= 0) VREPopupMenuAddValueSourceItems(menu, editor, v, data);
    return menu;
}

void VREModuleComponent::resetModule() {
    // A slot is emptied, a fixed module's parameters go back to their defaults: one undo step.
    const auto* patch = editor.currentPatch();
    synth_patch_transaction_list_t list;
    // The operation only fills the list and leaves the patch alone. The list goes to the editor in
    // a single call, and without a patch it stays empty and nothing is pushed.
    if (patch != nullptr) synth_patch_operation_reset_module(patch->param, coords, list);
    if (!list.empty()) editor.pushTransactions(list.items, list.count);
}

void VREModuleComponent::showModulePopupMenu(bool enabled) {
    auto menu = makeModuleMenu(enabled);
    // This happens for a disabled title on a module that can't be copied, where no entry was
    // added.
    if (menu.getNumItems() == 0) return;
    // The view may be rebuilt, the patch replaced or the slot given another type while the
    // menu is open: its choice then does nothing.
    VREPopupMenuShow(std::move(menu), juce::PopupMenu::Options().withTargetComponent(titlebar.get()),
                     VREPopupMenuWorldOf(editor, *this, coords));
}

// ---------------------------------------------------------------------------
// Title bar

VREModuleComponent::Titlebar::Titlebar(VREModuleComponent& o) : owner(o), help(o.editor, *this) { setOpaque(true); }

void VREModuleComponent::Titlebar::setTitles(const juce::String& t, const juce::String& s) {
    title = t;
    secondaryTitle = s;
    repaint();
}

void VREModuleComponent::Titlebar::setHelp(const juce::String& t, const juce::String& text) { help.setHelp(t, text); }

void VREModuleComponent::Titlebar::holdFocus() {
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    // Not a stop of the focus order: it wants the focus only while it holds it.
    if (!hasKeyboardFocus(false)) setWantsKeyboardFocus(false);
}

void VREModuleComponent::Titlebar::focusLost(FocusChangeType) { setWantsKeyboardFocus(false); }

void VREModuleComponent::Titlebar::setTitleEnabled(bool e) {
    titleEnabled = e;
    help.setActive(e);
    repaint();
}

void VREModuleComponent::Titlebar::paint(juce::Graphics& g) {
    const bool f = owner.focused;
    const auto background = findColour(f ? VREColourId::accentDarkColourId : VREColourId::accentLightColourId);
    const auto text = findColour(f ? VREColourId::accentDarkTextColourId : VREColourId::accentLightTextColourId);
    g.fillAll(background);
    auto r = getLocalBounds().reduced(2);
    // The secondary title takes its width plus a gap of 3 from the left first, so the title starts
    // right after it, or at the left edge when there is none.
    if (secondaryTitle.isNotEmpty()) {
        const auto font = juce::Font(14.0f, juce::Font::bold).withExtraKerningFactor(-0.04f);
        g.setFont(font);
        // Fainter than the title, yet readable.
        g.setColour(VREReadableColour(background.interpolatedWith(text, 0.5f), background));
        const auto area = r.removeFromLeft(font.getStringWidth(secondaryTitle) + 3);
        g.drawFittedText(secondaryTitle, area, juce::Justification::centredLeft, 1);
    }
    if (title.isNotEmpty()) {
        const auto font = juce::Font(14.0f, juce::Font::bold).withExtraKerningFactor(-0.03f);
        g.setFont(font);
        g.setColour(text);
        const auto area = r.removeFromLeft(font.getStringWidth(title));
        g.drawFittedText(title, area, juce::Justification::centredLeft, 1);
    }
}

void VREModuleComponent::Titlebar::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VREModuleComponent::Titlebar::exitBehaviour() { help.hide(); }

void VREModuleComponent::Titlebar::mouseExit(const juce::MouseEvent&) { help.hide(); }

// Pointer events reach a disabled title bar too (a disabled editor): they must neither
// focus, nor open the menu, nor start a drag.
void VREModuleComponent::Titlebar::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        exitBehaviour();
        owner.showModulePopupMenu(titleEnabled);
        return;
    }
    if (!e.mods.isLeftButtonDown()) return;
    // A draggable bar waits for movement and passes nothing on, so its column doesn't scroll along
    // with the drag. A fixed module's press goes to the owner as if made on the body.
    if (owner.draggable)
        beginDragAutoRepeat(0);
    else
        owner.mouseDown(e.getEventRelativeTo(&owner));
}

// Returns true while a drag is running, which tells mouseDrag to ask for repeated events. The
// first call past the threshold starts the drag, and later calls only scroll the column near its
// edges.
bool VREModuleComponent::Titlebar::drag(const juce::MouseEvent& e) {
    if (!owner.draggable || owner.container == nullptr) return false;
    auto* dnd = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (dnd == nullptr) return false;
    if (owner.dragStarted) {
        owner.container->autoScrollFromModule(e.getEventRelativeTo(&owner));
        return true;
    }
    // A movement of 3 pixels is still ignored and 4 starts the drag, so a slightly unsteady click
    // moves no module.
    if (!dnd->isDragAndDropActive() && e.getDistanceFromDragStart() > 3) {
        // The drag's source is the owner, not the title bar, because the drop methods cast the
        // source back to a module. With an empty image the framework draws a snapshot of that
        // component.
        dnd->startDragging("(unused)", &owner, juce::ScaledImage(), false);
        // The framework refuses a drag when no pointer is dragging (a synthetic event).
        owner.dragStarted = dnd->isDragAndDropActive();
        return owner.dragStarted;
    }
    return false;
}

void VREModuleComponent::Titlebar::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || e.mods.isPopupMenu()) return;
    if (!owner.draggable) {
        // Fixed modules scroll their column from the title bar as from the body.
        owner.mouseDrag(e.getEventRelativeTo(&owner));
        return;
    }
    // The repeat sends a drag event every 100 ms even when the pointer rests, so a column keeps
    // scrolling while a module is held at its edge.
    if (drag(e)) beginDragAutoRepeat(100);
}

void VREModuleComponent::Titlebar::mouseUp(const juce::MouseEvent& e) {
    // Cleared before the enabled test: a bar disabled in the middle of a drag would otherwise take
    // the next one as already started.
    owner.dragStarted = false;
    if (!isEnabled()) return;
    if (!owner.draggable && !e.mods.isPopupMenu()) owner.mouseUp(e.getEventRelativeTo(&owner));
    if (!e.mods.isLeftButtonDown() || e.mods.isPopupMenu()) return;
    // Focus follows a plain click, released exactly where it was pressed. An offset of 0, 1
    // already counts as a movement, so scrolling or dragging by the title bar doesn't change the
    // focus.
    if (e.getDistanceFromDragStartX() == 0 && e.getDistanceFromDragStartY() == 0)
        owner.editor.focusOnModule(owner.coords);
}

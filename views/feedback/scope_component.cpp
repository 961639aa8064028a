/*
 * Draws the recent level of one value source and lets the user choose that source from a menu.
 * Snapshots, patch changes, focus changes and widths go into the shared state object, and most of
 * these repaint only when it reports a difference. paint then asks it for the trace as points. A
 * change of source must reach the state before updateTitles, which reads the source back from it.
 */
#include "views/feedback/scope_component.h"
#include "views/common/text.h"

#include "views/feedback/feedback_paint.h"
#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"

VREScopeComponent::VREScopeComponent(VREEditor& e) : editor(e), help(e, *this) {}

void VREScopeComponent::followFocus() {
    state.follow_focus();
    updateTitles();
    repaint();
}

void VREScopeComponent::setValueSource(synth_metapatch_type_value_source_t source) {
    state.set_value_source(source);
    updateTitles();
    repaint();
}

// A star after the name marks that the scope follows the focus: "Env" would show as "Env*".
// Without a source value, the previous title and help stay; the title is empty until the first
// source is known.
void VREScopeComponent::updateTitles() {
    const auto* value = state.source_value();
    if (value == nullptr) return;
    help.setHelp(VREText(value->name), VREText(value->description));
    title = help.getTitle() + (state.follows_focus() ? "*" : "");
}

void VREScopeComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) {
    if (state.update_with_snapshot(snapshot)) repaint();
}

void VREScopeComponent::clearFeedback() {
    state.clear();
    repaint();
}

void VREScopeComponent::patchDidUpdate(const synth_patch_update_t& update) {
    if (state.patch_did_update(update)) repaint();
}

void VREScopeComponent::moduleDidFocus(synth_metapatch_module_coords_t coords) {
    if (!state.module_did_focus(coords)) return;
    updateTitles();
    repaint();
}

void VREScopeComponent::resized() {
    if (state.set_width(getWidth())) repaint();
}

void VREScopeComponent::paint(juce::Graphics& g) {
    const juce::Colour background = VREFeedbackColour(*this, feedback_colour::accent_dark);
    g.fillAll(background);
    // The light shade, as dark or light as it must be to read on the dark one.
    g.setColour(VREReadableColour(VREFeedbackColour(*this, feedback_colour::accent_light), background));
    g.setFont(VREFeedbackFont(11.0f, -0.02f));
    g.drawText(title, getLocalBounds().reduced(2).removeFromTop(16), juce::Justification::topLeft, true);
    // The first point is read below without a check of its own, so an empty scope stops here with
    // just its title drawn.
    if (state.size() == 0) return;
    const unsigned n = state.trace(points, traceCapacity, float(getHeight()));
    juce::Path path;
    // Each point takes three numbers in the path, a marker and two coordinates, so 200 points
    // reserve 600.
    path.preallocateSpace(int(3 * n));
    path.startNewSubPath(points[0].x, points[0].y);
    for (unsigned i = 1; i < n; ++i) path.lineTo(points[i].x, points[i].y);
    g.setColour(VREFeedbackColour(*this, feedback_colour::accent_dark_text));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void VREScopeComponent::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VREScopeComponent::mouseExit(const juce::MouseEvent&) { help.exit(); }

juce::PopupMenu VREScopeComponent::makeMenu() {
    const synth_metapatch_type_t& type = synth_metapatch_types[synth_metapatch_type_index_value_source];
    const synth_patch_t* patch = editor.currentPatch();
    // Following the focus is menu value 0, so sources are numbered from 1 and chooseSource ignores
    // values outside the type's range.
    const int current = state.follows_focus() ? 0 : state.value_source();
    return VREPopupMenuFromOrdinalType(
        type, current, patch != nullptr ? patch->param : nullptr, [this](uint8_t v) { chooseSource(v); },
        "Last focused modulator");
}

void VREScopeComponent::chooseSource(int v) {
    if (v == 0)
        followFocus();
    else if (v > 0 && v < int(synth_metapatch_type_value_source_size))
        setValueSource(synth_metapatch_type_value_source_t(v));
    repaint();
}

// The menu's callback holds a plain pointer to this component, which may be deleted while the menu
// is open. The SafePointer turns null then, and the last argument reports it.
void VREScopeComponent::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled() || !(e.mods.isLeftButtonDown() || e.mods.isPopupMenu())) return;
    // What the scope shows is its own: a choice holds whatever the patch did meanwhile.
    juce::Component::SafePointer<VREScopeComponent> alive(this);
    VREPopupMenuShow(makeMenu(), VREPopupMenuOptionsAt(*this, false), [alive] { return alive != nullptr; });
}

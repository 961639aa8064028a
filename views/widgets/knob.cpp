/*
 * Keeps one parameter byte in step with the patch and draws it as a dial. Pointer, key, wheel,
 * typed and accessibility edits change the local value first, then notify, refresh the bubble and
 * push a transaction; values arriving through update are only shown. A press opens an edit gesture
 * that groups its pushes until release or cancellation. Device snapshots feed a second pointer and
 * the lit colours without touching the value. Most redraws pass through one short timer, while two
 * others control when the value bubble appears and goes.
 */
#include "views/widgets/knob.h"

#include "views/style/lookandfeel.h"
#include "views/menus/mapping_creation.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"
#include "model/ops.h"
#include "views/widgets/knob_logic.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int hoverDelayMs = 350;
constexpr int repaintIntervalMs = 30;

// Angle 0 points up and grows clockwise. Since y grows downwards the cosine is subtracted: angle 0
// gives (centreX, centreY - radius), a quarter turn gives (centreX + radius, centreY).
juce::Point<float> onCircle(const VREKnobGeometry& g, float radius, float angle) {
    return {g.centreX + radius * std::sin(angle), g.centreY - radius * std::cos(angle)};
}
} // namespace

VREParamKnob::PopupDisplay::PopupDisplay(VREParamKnob& o)
    : owner(o), font(juce::Font(14.0f, juce::Font::bold).withExtraKerningFactor(-0.003f)) {
    setAllowedPlacement(juce::BubbleComponent::left | juce::BubbleComponent::right);
    setAlwaysOnTop(true);
    // Mouse events pass through the bubble; otherwise one lying under the pointer would take the
    // hover away from the knob.
    setInterceptsMouseClicks(false, false);
}

// The text is stored before setPosition, which asks getContentSize for the new size and so resizes
// the bubble to fit.
void VREParamKnob::PopupDisplay::setText(const juce::String& t) {
    text = t;
    setPosition(&owner, 15, 10);
    repaint();
}

// The text is centred, so the 18 extra pixels leave about 9 on either side. A font height of 14
// gives 22.4, rounded up to 23.
void VREParamKnob::PopupDisplay::getContentSize(int& width, int& height) {
    width = int(std::ceil(font.getStringWidthFloat(text))) + 18;
    height = int(std::ceil(font.getHeight() * 1.6f));
}

void VREParamKnob::PopupDisplay::paintContent(juce::Graphics& g, int width, int height) {
    g.setColour(findColour(VREColourId::textColourId));
    g.setFont(font);
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1, 1.0f);
}

// Without a type the knob stays unipolar and is no macro. A macro source of 0 means none, so a
// macro-style parameter without a source also behaves as a plain knob.
VREParamKnob::VREParamKnob(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamComponent(e, c, p), bubble(std::make_unique<PopupDisplay>(*this)) {
    hoverTimer.callback = [this] { showBubble(); };
    keyBubbleTimer.callback = [this] { keyBubbleExpired(); };
    if (param.type != nullptr) {
        bipolar = param.type->bipolar != 0;
        if (param.type->style == synth_metapatch_type_style_macro) macroSource = VREKnobMacroSource(coords);
    }
    macro = macroSource != 0;
}

// Cancelling a drag schedules a repaint, which starts this object's own timer, so stopTimer has to
// come after it.
VREParamKnob::~VREParamKnob() {
    cancelGesture();
    hoverTimer.stopTimer();
    keyBubbleTimer.stopTimer();
    stopTimer();
}

// The byte is stored unclamped, so one above 127 stays as it is until an edit; the bubble text and
// accessibleValue cap it when they read it.
void VREParamKnob::update(uint8_t v, uint8_t) {
    if (dragging) return; // the drag's own value wins until it ends
    value = v;
    notifyValueChanged();
    // An undo or the device moved the value: a shown bubble tells the new one.
    if (bubbleShown) refreshBubbleText();
    repaint();
}

// Called when the hover delay ends, and by a press that skips the delay. It shows nothing unless
// hovered is set, so mouseDown calls pressedOver before it.
void VREParamKnob::showBubble() {
    hoverTimer.stopTimer();
    if (hovered) presentBubble();
}

// The bubble becomes a child of the knob's parent, so it can extend beyond the knob's own bounds.
// The text comes last because setText also places the bubble, which needs its parent to be known.
void VREParamKnob::presentBubble() {
    bubbleShown = true;
    if (auto* parent = getParentComponent()) {
        parent->addChildComponent(*bubble);
        bubble->setVisible(true);
    }
    refreshBubbleText();
}

// Goes straight to presentBubble, since a key edit needs no hover. A bubble already shown only
// gets more time here; its text is the caller's task.
void VREParamKnob::showBubbleForKeys() {
    keyBubbleTimer.startTimer(keyBubbleMs);
    if (bubbleShown) return;
    hoverTimer.stopTimer();
    presentBubble();
}

void VREParamKnob::keyBubbleExpired() {
    keyBubbleTimer.stopTimer();
    // A pointer resting on the knob, or pressing it, keeps the bubble as a hover does.
    if (!hovered && !dragging) hideBubble();
}

// A bubble shown for keys ends with the focus instead of waiting out its time. Without that timer
// running, a hover bubble is left alone.
void VREParamKnob::focusLost(FocusChangeType cause) {
    if (keyBubbleTimer.isTimerRunning()) keyBubbleExpired();
    VREParamComponent::focusLost(cause);
}

void VREParamKnob::hideBubble() {
    if (auto* parent = bubble->getParentComponent()) parent->removeChildComponent(bubble.get());
    bubble->setVisible(false);
    bubbleShown = false;
}

// The value is capped at 127 before formatting. When there is no formatter, or it returns nothing,
// the bubble keeps its previous text.
void VREParamKnob::refreshBubbleText() {
    if (param.type == nullptr || param.type->format == nullptr) return;
    char text[256];
    const uint8_t shown = uint8_t(std::min<int>(value, 127));
    if (param.type->format(text, sizeof text, shown, coords, patchData()) > 0)
        bubble->setText(juce::String::fromUTF8(text));
}

// Changes that arrive while the timer runs share its single repaint: events at 0, 8, 16 and 24 ms
// give one repaint at about 30 ms, drawn from the latest state.
void VREParamKnob::scheduleRepaint() {
    if (!isTimerRunning()) startTimer(repaintIntervalMs);
}

void VREParamKnob::timerCallback() {
    // Stopped on each tick, so an idle knob has no running timer.
    stopTimer();
    repaint();
    if (bubbleShown) bubble->repaint();
}

void VREParamKnob::mouseEnter(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseEnter(e);
    if (!hoverTimer.isTimerRunning()) hoverTimer.startTimer(hoverDelayMs);
}

void VREParamKnob::mouseExit(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseExit(e);
    hoverTimer.stopTimer();
    hideBubble();
}

void VREParamKnob::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    // Tested before the left button because on macOS a control-click is a popup click made with
    // the left button; it must open the menu, not start a drag.
    if (e.mods.isPopupMenu()) {
        exitBehaviour();
        hoverTimer.stopTimer();
        hideBubble();
        showMenu();
        return;
    }
    lastDragDistance = 0.0f;
    if (!e.mods.isLeftButtonDown()) return;
    // A press is over the knob even when no mouse-enter came (re-enabled under the pointer).
    pressedOver(e);
    dragging = true;
    gesture.emplace(editor);
    drag.emplace(value);
    gestureBegan();
    if (!bubbleShown) {
        hoverTimer.stopTimer();
        showBubble();
    }
}

void VREParamKnob::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !dragging || !drag) return;
    // The event gives the distance from the press, while the drag wants the step since the last
    // event: distances of -3 and then -5 become movements of -3 and -2.
    const float d = e.position.y - e.mouseDownPosition.y;
    const float movement = d - lastDragDistance;
    lastDragDistance = d;
    const int t = drag->move(movement, e.mods.isShiftDown());
    // Small movements add up inside the drag, so an event that does not yet change the rounded
    // value pushes nothing.
    if (t == value) return;
    value = uint8_t(t);
    notifyValueChanged();
    if (bubbleShown) refreshBubbleText();
    scheduleRepaint();
    pushSetParamTransaction(value);
}

void VREParamKnob::mouseUp(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    // Remembered before the flag is cleared, so that the release of a menu click or of a cancelled
    // drag cannot count as a reset.
    const bool ending = dragging;
    dragging = false;
    gestureEnded();
    // The double click's reset belongs to the press's undo step; at the default it is none.
    if (ending && e.getNumberOfClicks() == 2 && !isAtDefault()) {
        pushResetParamTransaction();
        value = param.default_value;
        notifyValueChanged();
        refreshBubbleText();
        scheduleRepaint();
    }
    // The gesture closes only after the reset above has been pushed; closed earlier, it would
    // leave the reset outside the press's undo step.
    drag.reset();
    gesture.reset();
}

// Ends a drag without restoring the old value: what was pushed so far stays. With dragging
// cleared, later drag events are ignored until a new press.
void VREParamKnob::cancelGesture() {
    if (!dragging) return;
    dragging = false;
    drag.reset();
    gesture.reset();
    gestureEnded();
    scheduleRepaint();
}

// The shared path of key, wheel, typed and accessibility edits. Callers limit v to 0..127 first,
// since the cast would wrap: 300 would become 44. An unchanged value pushes nothing, so it adds no
// undo step.
void VREParamKnob::setValueAndPush(int v) {
    if (v == value) return;
    value = uint8_t(v);
    notifyValueChanged();
    if (bubbleShown) refreshBubbleText();
    pushSetParamTransaction(value);
    scheduleRepaint();
}

// The value changes before the bubble appears, so a new bubble opens with the new text. The key
// counts as handled even at the end of the range, where nothing moves.
bool VREParamKnob::keyStep(VREKeyStep step) {
    setValueAndPush(VREKeyStepTarget(step, value, 0, 127));
    showBubbleForKeys();
    return true;
}

void VREParamKnob::didResetFromKeyboard() {
    value = param.default_value;
    notifyValueChanged();
    showBubbleForKeys();
    // Needed when the bubble was already up, as showBubbleForKeys then returns without touching
    // its text.
    refreshBubbleText();
    scheduleRepaint();
}

juce::String VREParamKnob::accessibleValueText() const {
    return juce::String::fromUTF8(VREParamValueText(&param, coords, value, patchData()).c_str());
}

double VREParamKnob::accessibleValue() const { return std::min<int>(value, 127); }

// Rounds to the nearest whole value before clamping: 63.6 becomes 64 and 130 becomes 127.
void VREParamKnob::setAccessibleValue(double v) { setValueAndPush(std::clamp(int(std::lround(v)), 0, 127)); }

void VREParamKnob::clearFeedback() {
    if (!feedbackActive) return;
    feedbackActive = false;
    sourceInUse = false;
    scheduleRepaint();
}

void VREParamKnob::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) {
    const synth_patch_t* patch = editor.currentPatch();
    if (patch == nullptr) return;
    const uint8_t* byte = synth_patch_param(patch->param, coords);
    if (byte == nullptr) return;
    // The snapshot is searched by the position of the parameter's byte within the patch's
    // parameter data.
    const uint32_t offset = uint32_t(byte - patch->param);

    uint8_t newFeedback = feedbackValue;
    const bool found = VREKnobFeedbackFromSnapshot(snapshot, offset, newFeedback);
    const bool newInUse = macro ? VREKnobSourceInUse(patch->param, macroSource) : sourceInUse;
    // Compared before the fields are overwritten, so a snapshot that brings no visible change
    // costs no repaint.
    const bool changed = newFeedback != feedbackValue || found != feedbackActive || newInUse != sourceInUse;
    feedbackValue = newFeedback;
    feedbackActive = found;
    sourceInUse = newInUse;
    if (changed) scheduleRepaint();
}

void VREParamKnob::showMenu() {
    const uint8_t* data = patchData();
    const synth_metapatch_module_t* module = synth_metapatch_module(data, {coords.section, coords.module});
    if (data == nullptr || module == nullptr || coords.param >= module->param_count || param.type == nullptr) return;

    juce::PopupMenu menu;
    menu.addItem("Reset", [this] { pushResetParamTransaction(); });
    // A result at or past the instance size means that no slot is free; the submenu for adding a
    // mapping is then left out.
    const bool slotFree =
        synth_metapatch_first_unassigned_mapping_slot(data) < synth_metapatch_section_mappings_instance_size;
    // "Go to..." only looks: it stays when every mapping slot is used.
    if (macro) VREPopupMenuAddValueSourceItems(menu, editor, macroSource, data);
    if (param.type->mappable) {
        const synth_metapatch_type_t& sources = synth_metapatch_types[synth_metapatch_type_index_value_source];
        if (slotFree)
            menu.addSubMenu("Add mapping from...",
                            VREPopupMenuFromOrdinalType(sources, 255, data, [this](uint8_t s) { addMappingFrom(s); }));
        const juce::PopupMenu goTo = VREPopupMenuForMappingsToParam(coords, data, [this](uint8_t mapping) {
            editor.focusOnModule({synth_metapatch_section_id_mappings, mapping});
        });
        if (goTo.getNumItems() > 0) menu.addSubMenu("Go to...", goTo);
    }
    presentMenu(std::move(menu));
}

void VREParamKnob::addMappingFrom(uint8_t source) {
    // "None" would make a mapping that is no mapping: nothing to create.
    if (source < 1 || source > synth_metapatch_type_value_source_random) return;
    const synth_metapatch_module_t* module = synth_metapatch_module(patchData(), {coords.section, coords.module});
    if (module == nullptr) return;
    // A mapping stores the position in the module's destination list, not the parameter number:
    // with destinations 3, 5 and 9, parameter 5 is stored as 1. The position must fit a byte,
    // hence the limit of 256. A parameter missing from the list creates nothing.
    for (uint32_t k = 0; k < module->mapping_destination_count && k < 256; ++k) {
        if (module->mapping_destinations[k] != coords.param) continue;
        const uint8_t slot = VRECreateMapping(
            editor, source, synth_metapatch_module_list_value({coords.section, coords.module}), uint8_t(k));
        // A slot outside the range means no mapping was made, so the focus stays where it is.
        if (slot < synth_metapatch_section_mappings_instance_size)
            editor.focusOnModule({synth_metapatch_section_id_mappings, slot});
        return;
    }
}

// Paints from back to front: marks, track, value arc, body, pointers and focus ring. Feedback or a
// source in use switches arc and pointer to the contrast colours, and the track follows because it
// is mixed from the arc colour.
void VREParamKnob::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    const bool lit = feedbackActive || sourceInUse;
    const juce::Colour arc =
        findColour(lit ? VREColourId::contrastLightColourId : VREColourId::controlHighlightColourId);
    const juce::Colour pointer = findColour(lit ? VREColourId::contrastDarkColourId : VREColourId::controlColourId);
    const juce::Colour track = arc.interpolatedWith(background, 0.57f);

    g.fillAll(background);
    const VREKnobGeometry geo = VREKnobGeometryFor(float(getWidth()), float(getHeight()));
    const float d = geo.d;
    const float w = geo.strokeWidth;
    const juce::PathStrokeType stroke(w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour(track.interpolatedWith(background, 0.5f));
    // The marks stand a quarter of the travel apart, 72 degrees: at 216, 288, 360, 432 and 504
    // degrees clockwise from the top.
    for (const float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const float a = VREKnobAngle(f);
        g.drawLine(juce::Line<float>(onCircle(geo, 1.1f * d, a), onCircle(geo, 1.4f * d - 2.0f, a)), w);
    }

    juce::Path trackPath;
    trackPath.addCentredArc(geo.centreX, geo.centreY, geo.radius, geo.radius, 0.0f, VREKnobStartAngle, VREKnobEndAngle,
                            true);
    g.setColour(track);
    g.strokePath(trackPath, stroke);

    const VREKnobArc valueArc = VREKnobValueArc(value, bipolar);
    // An arc without length, as on a unipolar knob at 0, is not stroked.
    if (valueArc.present && valueArc.to > valueArc.from) {
        juce::Path arcPath;
        arcPath.addCentredArc(geo.centreX, geo.centreY, geo.radius, geo.radius, 0.0f, valueArc.from, valueArc.to, true);
        g.setColour(arc);
        g.strokePath(arcPath, stroke);
    }

    // Kept from going negative when the radius is smaller than the gap left inside the track.
    const float body = std::max(0.0f, geo.radius - 0.2f * d);
    g.setColour(track.interpolatedWith(background, 0.65f));
    g.fillEllipse(geo.centreX - body, geo.centreY - body, 2.0f * body, 2.0f * body);

    // The modulated value is drawn half transparent and first, so the knob's own pointer covers it
    // where the two meet.
    if (feedbackActive) {
        const float a = VREKnobAngle(VREKnobFraction(feedbackValue, bipolar));
        g.setColour(pointer.withMultipliedAlpha(0.5f));
        g.drawLine(juce::Line<float>(onCircle(geo, 0.2f * d, a), onCircle(geo, 0.65f * d, a)), w);
    }
    const float a = VREKnobAngle(VREKnobFraction(value, bipolar));
    g.setColour(pointer);
    g.drawLine(juce::Line<float>(onCircle(geo, 0.2f * d, a), onCircle(geo, 0.65f * d, a)), w);

    paintFocusRing(g, getLocalBounds().toFloat());
}

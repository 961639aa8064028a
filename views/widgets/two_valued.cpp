/*
 * Keeps the state of a two-valued parameter. A release inside, an activation and a key all push
 * through setOnAndPush, while update and the keyboard reset take over a state without pushing.
 */
#include "views/widgets/two_valued.h"

#include "views/common/text.h"
void VREParamTwoValued::update(uint8_t v, uint8_t) {
    // With two values a byte of 5 clears both valid and on, so the next toggle sets on.
    valid = param.type != nullptr && v < param.type->value_count;
    on = valid && v != 0;
    notifyValueChanged();
    repaint();
}

void VREParamTwoValued::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        openResetMenu();
        return;
    }
    if (!e.mods.isLeftButtonDown()) return;
    pressedOver(e);
    pressed = true;
    gestureBegan();
    repaint();
}

void VREParamTwoValued::mouseUp(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    // Toggles before gestureEnded, so the push falls within the gesture.
    if (hovered && pressed) setOnAndPush(!on);
    pressed = false;
    gestureEnded();
    trackControlArea(e.getPosition(), true);
    repaint();
}

void VREParamTwoValued::setOnAndPush(bool v) {
    on = v;
    valid = true;
    pushSetParamTransaction(on ? 1 : 0);
    notifyValueChanged();
    repaint();
}

bool VREParamTwoValued::activate() {
    if (!isEnabled()) return false;
    setOnAndPush(!on);
    return true;
}

bool VREParamTwoValued::keyStep(VREKeyStep step) {
    const bool target = step == VREKeyStep::up || step == VREKeyStep::pageUp || step == VREKeyStep::end;
    // A key for the state already set pushes nothing, except when the byte was invalid: down then
    // pushes 0 although on is already false.
    if (target != on || !valid) setOnAndPush(target);
    return true;
}

void VREParamTwoValued::didResetFromKeyboard() {
    on = param.default_value != 0;
    valid = true;
    repaint();
}

juce::String VREParamTwoValued::accessibleValueText() const {
    if (!valid) return VRENoValueText();
    return juce::String::fromUTF8(VREParamValueText(&param, coords, on ? 1 : 0, patchData()).c_str());
}

#pragma once
// The base of the checkbox and the switch of a two-valued ordinal: a release inside
// toggles, keys up and down set, and a byte that names neither value shows as none.

#include "views/widgets/pressable.h"

class VREParamTwoValued : public VREParamPressable {
public:
    using VREParamPressable::VREParamPressable;

    void update(uint8_t value, uint8_t paramIndex) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::toggleButton; }
    juce::String accessibleValueText() const override;
    bool accessibleIsToggle() const override { return true; }
    bool accessibleIsOn() const override { return on; }
    bool activate() override;

    bool isValueValid() const { return valid; }

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;

    bool on = false;
    bool valid = true; // the byte names one of the two values

private:
    void setOnAndPush(bool v);
};

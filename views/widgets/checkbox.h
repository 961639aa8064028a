#pragma once
// The checkbox of a two-valued ordinal of checkbox style.

#include "widgets/param_component.h"

class VREParamCheckbox : public VREParamComponent {
public:
    VREParamCheckbox(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);

    void update(uint8_t value, uint8_t paramIndex) override;
    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::toggleButton; }
    juce::String accessibleValueText() const override;
    bool accessibleIsToggle() const override { return true; }
    bool accessibleIsOn() const override { return on; }
    bool activate() override;

    bool isOn() const { return on; }
    bool isValueValid() const { return valid; }

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    void cancelGesture() override;

private:
    void toggle();
    void setOnAndPush(bool v);

    bool on = false;
    bool valid = true; // the byte names one of the two values
    bool pressed = false;
};

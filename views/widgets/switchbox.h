#pragma once
// The two-way switch of any other two-valued ordinal: shows the short name of its value
// and, while pressed with the pointer inside, the other one.

#include "widgets/param_component.h"

class VREParamSwitchbox : public VREParamComponent {
public:
    VREParamSwitchbox(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);

    void update(uint8_t value, uint8_t paramIndex) override;
    void paint(juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void resized() override { recomputePaintThings(); }
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::toggleButton; }
    juce::String accessibleValueText() const override;
    bool accessibleIsToggle() const override { return true; }
    bool accessibleIsOn() const override { return value; }
    bool activate() override;

    bool getValue() const { return value; }
    bool isValueValid() const { return valid; }
    // The label drawn now (the other value's while pressed inside).
    juce::String shownLabel() const;
    juce::Rectangle<int> controlArea() const;

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    void cancelGesture() override;

private:
    void recomputePaintThings();
    void testControlArea(juce::Point<int> position, bool force);
    void setValueAndPush(bool v);

    juce::Font font;
    juce::String label1, label0;
    float fontSize = 11.0f;
    float width1 = 0.0f, width0 = 0.0f;
    bool value = false;
    bool valid = true;
    bool pressed = false;
    bool overControl = false;
};

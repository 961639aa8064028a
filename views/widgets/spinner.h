#pragma once
// The spinner of an integer parameter: a box with the value, arrows that step it (held,
// they repeat), and a vertical drag whose rate follows the range.

#include "views/widgets/pressable.h"

class VREParamSpinner : public VREParamPressable, public juce::Timer {
public:
    VREParamSpinner(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);
    ~VREParamSpinner() override;

    void update(uint8_t value, uint8_t paramIndex) override;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    // Auto-repeat of a held arrow.
    void timerCallback() override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::slider; }
    juce::String accessibleValueText() const override { return text; }
    bool accessibleHasRange() const override { return true; }
    double accessibleValue() const override { return shownValue(); }
    void setAccessibleValue(double) override;

    int getValue() const { return value; }
    const juce::String& getText() const { return text; }
    bool isPressed() const { return pressed; }
    int getDirection() const { return direction; }
    // The box of the last paint, or the one it would have before the first paint.
    juce::Rectangle<float> getBox() const;

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    void cancelGesture() override;

private:
    void setValue(int v);
    bool takesWheelAndTyping() const override { return true; }
    void stepBy(int units) override { setValue(value + units); }
    void takeTypedValue(int v) override { setValue(v); }
    int shownValueForTyping() const override { return value; }
    void refreshText();
    int shownValue() const;
    juce::Rectangle<float> computeBox() const;

    juce::String text;
    juce::Rectangle<float> box;
    // The press's gesture: a held arrow's repeats or a drag are one undo step.
    std::optional<VREEditGesture> gesture;
    int minimum = 0;
    int maximum = 10;
    int value = 0;
    int direction = 0;
    int dragStartValue = 0;
    int step = 0;
    int tickCount = 0;
    bool painted = false;
};

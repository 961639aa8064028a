#pragma once
// The selector of an ordinal parameter: a box (or, for the type byte of a module, a tab)
// that opens the menu of the type's values. Source selectors outline themselves with
// the live level of their source.

#include "widgets/param_component.h"

#include <functional>

class VREParamSelector : public VREParamComponent, public juce::Timer {
public:
    VREParamSelector(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);
    ~VREParamSelector() override;

    void update(uint8_t value, uint8_t paramIndex) override;
    void moduleFocusDidChange(bool focused) override;
    void clearFeedback() override;
    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) override;

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    // The repaint throttle.
    void timerCallback() override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::comboBox; }
    juce::String accessibleValueText() const override;
    bool activate() override;

    // The millisecond clock that trigger ages are measured with.
    void setClock(std::function<uint32_t()> clock);

    int getValue() const { return value; }
    const juce::String& getText() const { return text; }
    bool isValueValid() const { return valueValid; }
    bool isModuleTypeTab() const { return moduleType; }
    float getFeedbackLevel() const { return feedbackLevel; }
    bool isFeedbackActive() const { return feedbackActive; }
    bool usesLongNames() const { return usesLongName; }
    juce::Rectangle<int> controlArea() const;

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    void cancelGesture() override;

private:
    void refreshText();
    void scheduleRepaint();
    void openMenu();
    void showContextMenu();
    void testControlArea(juce::Point<int> position, bool force);
    void setValueAndPush(int v);
    void paintTab(juce::Graphics&);
    void paintBox(juce::Graphics&);

    std::function<uint32_t()> clock;
    juce::String text;
    float feedbackLevel = 0.0f;
    int value = 0;
    bool moduleType = false;
    bool valueSource = false, gateSource = false, triggerSource = false, hasFeedback = false;
    bool feedbackActive = false;
    bool usesLongName = false;
    bool pressed = false;
    bool overControl = false;
    bool valueValid = false;
    bool moduleFocused = false;
};

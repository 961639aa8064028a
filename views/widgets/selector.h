#pragma once
// The selector of an ordinal parameter: a box (or, for the type byte of a module, a tab)
// that opens the menu of the type's values. Source selectors outline themselves with
// the live level of their source.

#include "views/widgets/menu_button.h"

#include <functional>

class VREParamSelector : public VREParamMenuButton, public juce::Timer {
public:
    VREParamSelector(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);
    ~VREParamSelector() override;

    void update(uint8_t value, uint8_t paramIndex) override;
    void moduleFocusDidChange(bool focused) override;
    void clearFeedback() override;
    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) override;

    void paint(juce::Graphics&) override;
    // The repaint throttle.
    void timerCallback() override;

    juce::String accessibleValueText() const override;

    // The millisecond clock that trigger ages are measured with.
    void setClock(std::function<uint32_t()> clock);

    int getValue() const { return value; }
    const juce::String& getText() const { return text; }
    bool isValueValid() const { return valueValid; }
    bool isModuleTypeTab() const { return moduleType; }
    float getFeedbackLevel() const { return feedbackLevel; }
    bool isFeedbackActive() const { return feedbackActive; }
    bool usesLongNames() const { return usesLongName; }
    juce::Rectangle<int> controlArea() const override;

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    // Through the repaint throttle.
    void refreshLook() override;
    void showControlHelp() override;
    juce::PopupMenu valueMenu() override;
    // A value chosen in the menu; the one it has, or one outside the type, changes nothing.
    void chooseValue(int value);
    bool menuBelowTab() const override { return moduleType; }
    void showContextMenu() override;

private:
    void refreshText();
    void setValueAndPush(int v);
    // Not a module's type: a wheel passing over a tab must not swap the module.
    bool takesWheelAndTyping() const override { return !moduleType; }
    void stepBy(int units) override;
    void takeTypedValue(int v) override { chooseValue(v); }
    int shownValueForTyping() const override { return value; }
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
    bool valueValid = false;
    bool moduleFocused = false;
};

#pragma once
// The knob of a continuous parameter: a drag edits it (Shift for single steps), a double
// click resets it, a bubble shows the value as the device does, and the device's
// modulated value is drawn as a second pointer. A macro knob lights up while a mapping
// uses its value source.

#include "views/common/timer.h"
#include "views/widgets/param_component.h"
#include "views/common/edit_gesture.h"
#include "views/widgets/knob_logic.h"

#include <algorithm>
#include <optional>

class VREParamKnob : public VREParamComponent, public juce::Timer {
public:
    // The bubble beside the knob that shows the formatted value.
    class PopupDisplay : public juce::BubbleComponent {
    public:
        explicit PopupDisplay(VREParamKnob& owner);
        void setText(const juce::String& text);
        const juce::String& getText() const { return text; }
        void getContentSize(int& width, int& height) override;
        void paintContent(juce::Graphics&, int width, int height) override;

    private:
        VREParamKnob& owner;
        juce::Font font;
        juce::String text;
    };

    VREParamKnob(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);
    ~VREParamKnob() override;

    void update(uint8_t value, uint8_t paramIndex) override;
    void clearFeedback() override;
    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) override;

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    // The repaint throttle.
    void timerCallback() override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::slider; }
    juce::String accessibleValueText() const override;
    bool accessibleHasRange() const override { return true; }
    double accessibleValue() const override;
    void setAccessibleValue(double) override;

    uint8_t getValue() const { return value; }
    bool isDragging() const { return dragging; }
    bool isBubbleShown() const { return bubbleShown; }
    bool isFeedbackActive() const { return feedbackActive; }
    bool isSourceInUse() const { return sourceInUse; }
    uint8_t getFeedbackValue() const { return feedbackValue; }
    bool isMacro() const { return macro; }
    uint8_t getMacroSource() const { return macroSource; }
    const PopupDisplay& getBubble() const { return *bubble; }
    // The hover delay before the bubble shows (350 ms).
    VRETimer& getHoverTimer() { return hoverTimer; }
    // How long the bubble of a keyboard edit stays after the last key (unless hovered).
    VRETimer& getKeyBubbleTimer() { return keyBubbleTimer; }
    static constexpr int keyBubbleMs = 1200;

protected:
    bool keyStep(VREKeyStep) override;
    void didResetFromKeyboard() override;
    void cancelGesture() override;
    void focusLost(FocusChangeType) override;

private:
    void showBubble();
    void presentBubble();
    // A key changed the value: the bubble shows it for a while, hovered or not.
    void showBubbleForKeys();
    void keyBubbleExpired();
    void hideBubble();
    void refreshBubbleText();
    void scheduleRepaint();
    void setValueAndPush(int v);
    bool takesWheelAndTyping() const override { return true; }
    void stepBy(int units) override { setValueAndPush(std::clamp(int(value) + units, 0, 127)); }
    void takeTypedValue(int v) override { setValueAndPush(std::clamp(v, 0, 127)); }
    int shownValueForTyping() const override { return value; }
    void showMenu();
    // A mapping from source to this parameter, in the first free slot, then focused.
    void addMappingFrom(uint8_t source);

    std::unique_ptr<PopupDisplay> bubble;
    VRETimer hoverTimer;
    VRETimer keyBubbleTimer;
    // The press's gesture (one undo step) and its drag, from mouse-down to mouse-up.
    std::optional<VREEditGesture> gesture;
    std::optional<VREKnobDrag> drag;
    uint8_t value = 0;
    uint8_t feedbackValue = 0;
    float lastDragDistance = 0.0f;
    bool feedbackActive = false;
    bool sourceInUse = false;
    bool dragging = false;
    bool bubbleShown = false;
    bool bipolar = false;
    bool macro = false;
    uint8_t macroSource = 0;
};

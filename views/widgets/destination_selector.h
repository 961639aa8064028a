#pragma once
// The destination of a mapping: one widget for its two bytes, the destination module
// (the parameter it is made for) and the index into that module's mapping destinations
// (the next byte). Changing both is one undo step.

#include "widgets/param_component.h"

class VREParamDestinationSelector : public VREParamComponent {
public:
    VREParamDestinationSelector(VREEditor& editor, synth_metapatch_param_coords_t coords,
                                const synth_metapatch_param_t& param);

    // paramIndex 1 is the module byte, 2 the index byte.
    void update(uint8_t value, uint8_t paramIndex) override;
    void pushSetParamTransaction2(uint8_t value);

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::comboBox; }
    juce::String accessibleValueText() const override;
    bool activate() override;

    bool isValid() const { return valid; }
    uint8_t getDestinationModule() const { return destinationModule; }
    uint8_t getDestinationIndex() const { return destinationIndex; }
    const juce::String& getCombinedText() const { return combined; }
    juce::Rectangle<int> controlArea() const;

protected:
    bool keyStep(VREKeyStep) override;
    void cancelGesture() override;

private:
    void refreshTexts();
    void openMenu();
    void showContextMenu();
    // Pushes the bytes that differ; both together are one undo step.
    void choose(uint8_t module, uint8_t index);
    void testControlArea(juce::Point<int> position, bool force);

    juce::String moduleName, destinationName, combined, description;
    uint8_t destinationModule = 0;
    uint8_t destinationIndex = 0;
    bool pressed = false;
    bool overControl = false;
    bool valid = false;
};

#pragma once
// The destination of a mapping: one widget for its two bytes, the destination module
// (the parameter it is made for) and the index into that module's mapping destinations
// (the next byte). Changing both is one undo step.

#include "views/widgets/menu_button.h"

class VREParamDestinationSelector : public VREParamMenuButton {
public:
    VREParamDestinationSelector(VREEditor& editor, synth_metapatch_param_coords_t coords,
                                const synth_metapatch_param_t& param);

    // paramIndex 1 is the module byte, 2 the index byte.
    void update(uint8_t value, uint8_t paramIndex) override;

    void paint(juce::Graphics&) override;

    juce::String accessibleValueText() const override;

    bool isValid() const { return valid; }
    uint8_t getDestinationModule() const { return destinationModule; }
    uint8_t getDestinationIndex() const { return destinationIndex; }
    const juce::String& getCombinedText() const { return combined; }
    juce::Rectangle<int> controlArea() const override { return middleStrip(); }

protected:
    bool keyStep(VREKeyStep) override;
    void showControlHelp() override;
    juce::PopupMenu valueMenu() override;
    void showContextMenu() override;

private:
    void refreshTexts();
    // Pushes the bytes that change; both together are one undo step.
    void choose(uint8_t module, uint8_t index);

    juce::String moduleName, destinationName, combined, description;
    uint8_t destinationModule = 0;
    uint8_t destinationIndex = 0;
    bool valid = false;
};

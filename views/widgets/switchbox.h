#pragma once
// The two-way switch of any other two-valued ordinal: shows the short name of its value
// and, while pressed with the pointer inside, the other one.

#include "views/widgets/two_valued.h"

class VREParamSwitchbox : public VREParamTwoValued {
public:
    VREParamSwitchbox(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);

    void paint(juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void resized() override { measureLabels(); }

    bool getValue() const { return on; }
    // The label drawn now (the other value's while pressed inside).
    juce::String shownLabel() const;
    juce::Rectangle<int> controlArea() const override { return middleStrip(); }

protected:
    void showControlHelp() override;

private:
    // The font for the current height, and the two values' labels and their widths.
    void measureLabels();

    juce::Font font;
    juce::String label1, label0;
    float fontSize = 11.0f;
    float width1 = 0.0f, width0 = 0.0f;
};

#pragma once
// The checkbox of a two-valued ordinal of checkbox style.

#include "views/widgets/two_valued.h"

class VREParamCheckbox : public VREParamTwoValued {
public:
    using VREParamTwoValued::VREParamTwoValued;

    void paint(juce::Graphics&) override;

    bool isOn() const { return on; }
};

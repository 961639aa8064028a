#pragma once
// What the feedback widgets share when they paint: their colour roles as the look and
// feel's colours, and their bold default-typeface fonts.
#include "feedback/feedback_common.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::Colour VREFeedbackColour(const juce::Component& component, feedback_colour role);

// The default typeface at this height, bold, with this extra kerning.
juce::Font VREFeedbackFont(float height, float kerning);

/*
 * Maps the feedback code's colour roles to look and feel colour ids, resolved through the
 * component being painted, and builds the widgets' bold font.
 */
#include "views/feedback/feedback_paint.h"

#include "views/style/lookandfeel.h"

juce::Colour VREFeedbackColour(const juce::Component& component, feedback_colour role) {
    switch (role) {
        case feedback_colour::accent_dark:
            return component.findColour(VREColourId::accentDarkColourId);
        case feedback_colour::accent_dark_text:
            return component.findColour(VREColourId::accentDarkTextColourId);
        case feedback_colour::accent_light:
            return component.findColour(VREColourId::accentLightColourId);
        case feedback_colour::accent_light_text:
            return component.findColour(VREColourId::accentLightTextColourId);
        case feedback_colour::bar:
            return component.findColour(VREColourId::barColourId);
        case feedback_colour::outline:
            return component.findColour(VREColourId::outlineColourId);
        case feedback_colour::text:
            return component.findColour(VREColourId::textColourId);
    }
    // Reached just for a value outside the listed roles. With no default in the switch, compilers
    // can warn about a role added without a case.
    return component.findColour(VREColourId::textColourId);
}

// Kerning is a proportion of the height: -0.05 at height 11 tightens each gap by 0.55.
juce::Font VREFeedbackFont(float height, float kerning) {
    return juce::Font(height, juce::Font::bold).withExtraKerningFactor(kerning);
}

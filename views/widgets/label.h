#pragma once
// A one-line bold label under a widget. It shows help while hovered and hands pointer
// presses and drags to its parent, so a drag on a label scrolls like one on the module.

#include "views/editor_interface.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct VREFittedLabel;
// The size and text of a one-line label drawn in width with font (see label_fit.h).
VREFittedLabel VRELabelFit(const juce::String& text, int width, float size, juce::Font (*font)(float));

class VRELabelComponent : public juce::Component {
public:
    explicit VRELabelComponent(VREEditor& editor);

    void setText(const juce::String& text);
    void setHelp(const juce::String& title, const juce::String& text);
    // 0 means three quarters of the label's height.
    void setFontSize(float size);
    void setJustificationType(juce::Justification justification);

    const juce::String& getText() const { return text; }
    float getFontSize() const { return fontSize; }
    juce::Justification getJustificationType() const { return justification; }

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    VREHoverHelp help;
    juce::String text;
    float fontSize = 12.0f;
    juce::Justification justification = juce::Justification::centredTop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VRELabelComponent)
};

#pragma once
// One input meter of the status bar: the level of a value source, growing from the bottom
// or, bidirectional, left and right from the centre, with a short title over it.
#include "views/editor_interface.h"
#include "feedback/feedback_meter.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VREValueMeterComponent : public juce::Component {
public:
    explicit VREValueMeterComponent(VREEditor& editor);

    // The editor's value-source menu for this meter.
    std::function<void()> onRightClick;

    void setValue(float value);
    void setTitle(const juce::String& title);
    void setHelp(const juce::String& title, const juce::String& text);
    void setBidirectional(bool bidirectional);

    float getValue() const { return state.value; }
    bool isBidirectional() const { return state.bidirectional; }
    const juce::String& getTitle() const { return title; }

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override { repaint(); }

private:
    VREHoverHelp help;
    feedback_value_meter state;
    juce::String title;
};

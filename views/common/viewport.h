#pragma once
// The scrolling areas of the patch view (a module column, the whole patch view): a viewport
// whose scroll bars and wheel stay still while it is disabled (the framework delivers pointer
// events to disabled components as well), and whose presses and drags go to its parent, which
// turns them into grab scrolling.

#include <juce_gui_basics/juce_gui_basics.h>

class VREViewport : public juce::Viewport {
public:
    // How the wheel is shared with the view around: a vertical list keeps every upright wheel
    // (it scrolls the list, or nothing when the list fits, never the view around it) and hands
    // a wheel turned mostly sideways to its parent; any other area scrolls as the framework does.
    enum class Wheel { own, verticalList };

    explicit VREViewport(Wheel wheel = Wheel::own);

    void paint(juce::Graphics&) override;
    juce::ScrollBar* createScrollBarComponent(bool vertical) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    class ScrollBar;
    // True when the wheel belongs to the view around this one.
    bool passesWheelUp(const juce::MouseWheelDetails&) const;

    const Wheel wheel;
};

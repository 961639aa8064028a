#pragma once
// The base of the widgets that are pressed rather than dragged (spinner, checkbox, switch,
// selectors): the press, a hover look that follows the pointer while pressed, and help
// that tells the shown value over the control strip and the parameter elsewhere.

#include "views/widgets/param_component.h"

class VREParamPressable : public VREParamComponent {
public:
    using VREParamComponent::VREParamComponent;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;

    // The strip whose help is the shown value's; empty for widgets without one.
    virtual juce::Rectangle<int> controlArea() const { return {}; }

protected:
    // The help of the value shown in the control strip.
    virtual void showControlHelp() {}
    // Repaints after a change of look; a widget may throttle it.
    virtual void refreshLook() { repaint(); }
    // Ends the press; the widget will see no mouse-up for it.
    void cancelGesture() override;

    // A 16-pixel strip across the middle, the control strip of most widgets.
    juce::Rectangle<int> middleStrip() const;
    void trackControlArea(juce::Point<int> position, bool force);
    // While pressed, hovered follows the pointer in and out of the bounds.
    void followPointer(const juce::MouseEvent&);
    // Hover and help end: the pointer left, or a menu takes it.
    void endHover();
    // A popup-menu click on a widget whose only menu is "Reset".
    void openResetMenu();

    bool pressed = false;
    bool overControl = false;
};

/*
 * Tracks press, hover and help for widgets that are clicked. Pointer events update hovered and
 * overControl, and refreshLook() redraws after changes of look; derived widgets set pressed and
 * supply the control strip.
 */
#include "views/widgets/pressable.h"

void VREParamPressable::mouseEnter(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseEnter(e);
    // Must follow the base call, which sets hovered and shows the parameter's help. Forcing
    // matters because overControl may be stale after the widget was disabled under the pointer.
    trackControlArea(e.getPosition(), true);
    refreshLook();
}

void VREParamPressable::mouseMove(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    trackControlArea(e.getPosition(), false);
}

void VREParamPressable::mouseExit(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    endHover();
    refreshLook();
}

void VREParamPressable::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !pressed) return;
    followPointer(e);
}

void VREParamPressable::cancelGesture() {
    // Several hooks may cancel the same press; later calls do nothing.
    if (!pressed) return;
    pressed = false;
    gestureEnded();
    refreshLook();
}

juce::Rectangle<int> VREParamPressable::middleStrip() const {
    // A 60 by 40 widget gives a strip 56 wide from y 12 to 28.
    const auto r = getLocalBounds().reduced(2);
    return r.withSizeKeepingCentre(r.getWidth(), 16);
}

void VREParamPressable::trackControlArea(juce::Point<int> position, bool force) {
    const auto area = controlArea();
    if (area.isEmpty()) return;
    const bool inside = area.contains(position);
    if (inside == overControl && !force) return;
    overControl = inside;
    if (inside)
        showControlHelp();
    else if (hovered)
        showParamHelp();
}

void VREParamPressable::followPointer(const juce::MouseEvent& e) {
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over == hovered) return;
    hovered = over;
    refreshLook();
}

void VREParamPressable::endHover() {
    exitBehaviour();
    overControl = false;
}

void VREParamPressable::openResetMenu() {
    endHover();
    refreshLook();
    showResetMenu();
}

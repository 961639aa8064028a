/*
 * Sorts wheel turns into those this area uses, those its parent gets and, while disabled, those
 * that are dropped. The viewport and its nested ScrollBar both ask passesWheelUp, so a list treats
 * the wheel alike over its bar and its content. Presses and drags go to the parent even while this
 * area is disabled, so the parent must check its own state.
 */
#include "views/common/viewport.h"

#include "views/style/lookandfeel.h"

#include <cmath>

class VREViewport::ScrollBar : public juce::ScrollBar {
public:
    ScrollBar(bool vertical, const VREViewport& o) : juce::ScrollBar(vertical), owner(o) {}

    void mouseDown(const juce::MouseEvent& e) override {
        if (isEnabled()) juce::ScrollBar::mouseDown(e);
    }
    void mouseDrag(const juce::MouseEvent& e) override {
        if (isEnabled()) juce::ScrollBar::mouseDrag(e);
    }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override {
        if (!isEnabled()) return;
        if (owner.passesWheelUp(w)) {
            // The bar's parent is the viewport, whose mouseWheelMove repeats the test and hands
            // the turn on to its own parent.
            if (auto* p = getParentComponent()) p->mouseWheelMove(e.getEventRelativeTo(p), w);
            return;
        }
        juce::ScrollBar::mouseWheelMove(e, w);
    }

private:
    const VREViewport& owner;
};

VREViewport::VREViewport(Wheel w) : wheel(w) {}

void VREViewport::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

// The framework's viewport takes ownership of the returned bar.
juce::ScrollBar* VREViewport::createScrollBarComponent(bool vertical) { return new ScrollBar(vertical, *this); }

bool VREViewport::passesWheelUp(const juce::MouseWheelDetails& w) const {
    // A tie stays with the list: 0.3 across and 0.1 down goes up, 0.2 and 0.2 does not.
    return wheel == Wheel::verticalList && std::abs(w.deltaX) > std::abs(w.deltaY);
}

void VREViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) {
    if (!isEnabled()) return;
    if (passesWheelUp(w)) {
        if (auto* p = getParentComponent()) p->mouseWheelMove(e.getEventRelativeTo(p), w);
        return;
    }
    if (wheel == Wheel::verticalList) {
        // Used or not, an upright wheel stays here: a list that fits leaves the view still.
        if (e.eventComponent == this) useMouseWheelMoveIfNeeded(e, w);
        return;
    }
    juce::Viewport::mouseWheelMove(e, w);
}

void VREViewport::mouseDown(const juce::MouseEvent& e) {
    if (auto* p = getParentComponent()) p->mouseDown(e.getEventRelativeTo(p));
}

void VREViewport::mouseDrag(const juce::MouseEvent& e) {
    if (auto* p = getParentComponent()) p->mouseDrag(e.getEventRelativeTo(p));
}

void VREViewport::mouseUp(const juce::MouseEvent& e) {
    if (auto* p = getParentComponent()) p->mouseUp(e.getEventRelativeTo(p));
}

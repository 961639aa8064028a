/*
 * Runs the box-and-arrows editor of an integer parameter. A press opens an edit gesture and then
 * either steps the value and starts the repeat timer or waits for a drag. Arrows, drags, keys and
 * accessibility all end in setValue, which clamps, pushes and redraws, while update takes a byte
 * from outside without pushing it. That byte may lie outside the type's range, so text and steps
 * start from the clamped shownValue. cancelGesture closes a press, on release as well as on
 * destruction.
 */
#include "views/widgets/spinner.h"

#include "views/style/lookandfeel.h"
#include "views/widgets/spinner_logic.h"

#include <cmath>

VREParamSpinner::VREParamSpinner(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamPressable(e, c, p) {
    if (param.type != nullptr) {
        minimum = param.type->min;
        // A type whose max is below its min shrinks to the single value min, so the clamps still
        // get an ordered range.
        maximum = std::max<int>(param.type->min, param.type->max);
    } else {
        minimum = VRESpinnerUntypedMinimum;
        maximum = VRESpinnerUntypedMaximum;
    }
    refreshText();
}

VREParamSpinner::~VREParamSpinner() { cancelGesture(); }

int VREParamSpinner::shownValue() const { return VRESpinnerClamp(value, minimum, maximum); }

void VREParamSpinner::refreshText() {
    text = juce::String(shownValue());
    notifyValueChanged();
}

void VREParamSpinner::update(uint8_t v, uint8_t) {
    // A first byte of 0 equals the initial value and stops here; the constructor has already built
    // the text for it.
    if (v == value) return;
    // Kept raw: with a range of 1 to 16, a byte of 0 shows as 1 while value stays 0, so
    // setValue(1) still counts as a change and is pushed.
    value = v;
    refreshText();
    repaint();
}

void VREParamSpinner::setValue(int v) {
    const int target = VRESpinnerClamp(v, minimum, maximum);
    // An arrow held at an end changes nothing and pushes nothing.
    if (target == value) return;
    value = target;
    pushSetParamTransaction(uint8_t(value));
    refreshText();
    repaint();
}

// A widget of 60 by 24 gives 54 by 20 after the inset, then a box of 40 by 16 around the same
// centre, at (10, 4).
juce::Rectangle<float> VREParamSpinner::computeBox() const {
    const auto r = getLocalBounds().toFloat().reduced(3.0f, 2.0f);
    return r.withSizeKeepingCentre(r.getWidth() - 14.0f, 16.0f);
}

juce::Rectangle<float> VREParamSpinner::getBox() const { return painted ? box : computeBox(); }

void VREParamSpinner::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        openResetMenu();
        return;
    }
    if (!e.mods.isLeftButtonDown()) return;
    pressedOver(e);
    const auto b = getBox().toNearestInt();
    // The arrows take the right 10 pixels of the box. At a height of 16 the up arrow has the top 8
    // rows and the down arrow starts where it ends, so they never overlap.
    const auto arrows = b.withLeft(b.getRight() - 10);
    const auto up = arrows.withHeight(arrows.getHeight() / 2);
    const auto down = arrows.withTop(up.getBottom());
    const auto p = e.getPosition();
    step = 0;
    tickCount = 0;
    direction = 0;
    // Opened before the first step, so that this step belongs to the same undo step as the
    // repeats.
    gesture.emplace(editor);
    if (up.contains(p) || down.contains(p)) {
        step = up.contains(p) ? 1 : -1;
        setValue(shownValue() + step);
        startTimer(VRESpinnerRepeatFirstDelay);
    }
    // Read after the arrow's step: a press that goes from 5 to 6 drags on from 6, where a base of
    // 5 would take the step back at the first movement.
    dragStartValue = shownValue();
    pressed = true;
    gestureBegan();
    repaint();
}

// Some ticks only change the pace. Tick 0, 400 ms after the press, sets 250 ms, so the first
// repeated step comes at about 650 ms; ticks 4 and 19 set 100 and 75 ms, and the others step.
void VREParamSpinner::timerCallback() {
    const int n = tickCount++;
    const VRESpinnerTick t = VRESpinnerRepeatTick(n);
    if (t.newInterval != 0) {
        startTimer(t.newInterval);
        return;
    }
    setValue(shownValue() + step);
    // The drag's base moves along with the repeats, so a wobble that rounds to no change matches
    // value in mouseDrag and leaves the timer running.
    dragStartValue = value;
}

void VREParamSpinner::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !pressed) return;
    followPointer(e);
    const VRESpinnerDrag d =
        VRESpinnerDragValue(dragStartValue, e.position.y - e.mouseDownPosition.y, minimum, maximum);
    if (d.value != value) {
        // A drag that reaches another value takes over from the held arrow, whose ticks would
        // otherwise keep moving the value and the drag's base.
        stopTimer();
        setValue(d.value);
    }
    direction = d.direction;
}

void VREParamSpinner::mouseUp(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    cancelGesture();
}

void VREParamSpinner::cancelGesture() {
    const bool wasPressed = pressed;
    direction = 0;
    stopTimer();
    // The timer is stopped as well, so no later tick can push a value outside the gesture.
    gesture.reset();
    pressed = false;
    gestureEnded();
    if (wasPressed) repaint();
}

bool VREParamSpinner::keyStep(VREKeyStep s) {
    const int target = VREKeyStepTarget(s, value, minimum, maximum);
    if (target != value) setValue(target);
    return true;
}

// Takes over the default without a push, unlike setValue.
void VREParamSpinner::didResetFromKeyboard() {
    value = param.default_value;
    refreshText();
    repaint();
}

void VREParamSpinner::setAccessibleValue(double v) {
    const int target = VRESpinnerClamp(int(std::lround(v)), minimum, maximum);
    if (target != value) setValue(target);
}

void VREParamSpinner::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const auto r = getLocalBounds().toFloat().reduced(3.0f, 2.0f);
    box = computeBox();
    // From now on getBox returns the stored box, so a press is tested against the arrows as they
    // were last drawn.
    painted = true;

    if (pressed) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.fillRoundedRectangle(box, 2.0f);
    }
    juce::Colour outline;
    if (pressed)
        outline = findColour(VREColourId::accentDarkColourId);
    else if (hovered)
        outline = findColour(VREColourId::controlHighlightColourId);
    else
        outline = findColour(VREColourId::controlColourId).interpolatedWith(background, 0.67f);
    g.setColour(outline);
    g.drawRoundedRectangle(box, 2.0f, 2.0f);

    g.setColour(findColour(pressed ? VREColourId::accentDarkTextColourId : VREColourId::textColourId));
    g.setFont(juce::Font(11.0f, juce::Font::bold).withExtraKerningFactor(-0.03f));
    auto textArea = r.withSizeKeepingCentre(r.getWidth() - 12.0f, 16.0f);
    // At a width of 60 the text runs from 14 to 40 and the box from 10 to 50, so the text ends
    // where the arrows begin.
    textArea = textArea.withX(textArea.getX() + 5.0f).withWidth(textArea.getWidth() - 16.0f);
    g.drawText(text, textArea, juce::Justification::centredLeft, true);

    if (hovered || pressed) {
        const float right = box.getRight(), centre = box.getCentreY();
        auto arrowColour = [&](bool active) {
            if (active) return findColour(VREColourId::accentDarkTextColourId);
            return findColour(pressed ? VREColourId::accentLightColourId : VREColourId::controlHighlightColourId);
        };
        juce::Path up, down;
        up.addTriangle(right - 9.0f, centre - 2.0f, right - 3.0f, centre - 2.0f, right - 6.0f, box.getY() + 2.0f);
        down.addTriangle(right - 9.0f, centre + 2.0f, right - 3.0f, centre + 2.0f, right - 6.0f,
                         box.getBottom() - 2.0f);
        g.setColour(arrowColour(direction > 0));
        g.fillPath(up);
        g.setColour(arrowColour(direction < 0));
        g.fillPath(down);
    }
    paintFocusRing(g, getLocalBounds().toFloat());
}

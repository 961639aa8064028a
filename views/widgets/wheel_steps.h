#pragma once
// The mouse wheel over a knob, spinner or selector turns it: one step per notch, one unit
// per notch with Shift. The framework reports a notch as a fraction (50/256 on X11, 120/256
// on Windows) and a trackpad as many smaller fractions, so the fractions are added up and a
// step is taken whenever they make a whole notch: a slow trackpad still moves the value,
// and a fast wheel moves it no faster than its notches. Plain C++, no JUCE.

// The delta one wheel notch gives on this platform, as the framework reports it.
float VREWheelNotchDelta();

// One wheel event as the framework reports it.
struct VREWheelEvent {
    float deltaX = 0.0f;
    float deltaY = 0.0f;   // positive: away from the user
    bool reversed = false; // "natural" scrolling: the deltas are inverted
    bool inertial = false; // momentum after the finger left the trackpad
};

// The units one notch moves a parameter of this range: a thirty-second of the range (at
// least one) so that a wheel's turn or so sweeps a knob; one unit when fine (Shift), and
// for ranges of 32 values or fewer (spinners, selectors).
int VREWheelUnitsPerNotch(int minimum, int maximum, bool fine);

class VREWheelTurn {
public:
    explicit VREWheelTurn(float notchDelta = VREWheelNotchDelta());

    // The units (positive: up) this event moves the parameter. The larger of the vertical
    // and the horizontal movement counts (right is up, as for the framework's sliders);
    // inertial events move nothing, so a knob stops when the finger does. Turning the other
    // way drops a fraction gathered in the first direction.
    int turn(const VREWheelEvent& event, bool fine, int minimum, int maximum);
    // Drops a gathered fraction: the pointer left the widget or the value changed elsewhere.
    void reset() { pending = 0.0f; }

private:
    float notch;
    float pending = 0.0f; // notches gathered, less than one either way
};

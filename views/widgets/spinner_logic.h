#pragma once
// What a spinner computes without drawing: the value a drag reaches and the pace of the
// arrows' auto-repeat. Plain C++, no JUCE.

// Range of a spinner whose parameter has no type.
constexpr int VRESpinnerUntypedMinimum = 0;
constexpr int VRESpinnerUntypedMaximum = 10;

struct VRESpinnerDrag {
    int value = 0;
    int direction = 0; // +1 while the value rises under the pointer, -1 while it falls
};

// The value a drag dy pixels below the press point reaches from startValue. Wide
// ranges follow the pointer at range / 127 per pixel; ranges of nine or less move one
// step per 10 pixels. The change is rounded half away from zero, alike in both directions.
VRESpinnerDrag VRESpinnerDragValue(int startValue, float dy, int minimum, int maximum);

// Auto-repeat: the first step happens on the press; the timer starts at 400 ms.
constexpr int VRESpinnerRepeatFirstDelay = 400;

struct VRESpinnerTick {
    int newInterval = 0; // restart the timer with this many ms instead of stepping; 0 steps
};
// What timer tick number n (0 for the first tick after the press) does.
VRESpinnerTick VRESpinnerRepeatTick(int n);

int VRESpinnerClamp(int value, int minimum, int maximum);

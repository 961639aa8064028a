#include "views/widgets/spinner_logic.h"

#include <algorithm>
#include <cmath>

VRESpinnerDrag VRESpinnerDragValue(int startValue, float dy, int minimum, int maximum) {
    const int range = maximum - minimum;
    const float f = range > 9 ? dy * float(range) / 127.0f : dy / 10.0f;
    VRESpinnerDrag out;
    // Rounded half away from zero: a wobble of a pixel either way keeps the value.
    out.value = VRESpinnerClamp(startValue - int(std::lround(f)), minimum, maximum);
    out.direction = f < 0.0f ? 1 : (f > 0.0f ? -1 : 0);
    return out;
}

VRESpinnerTick VRESpinnerRepeatTick(int n) {
    if (n == 0) return {250};
    if (n + 1 == 5) return {100};
    if (n + 1 == 20) return {75};
    return {0};
}

int VRESpinnerClamp(int value, int minimum, int maximum) {
    return std::clamp(value, minimum, std::max(minimum, maximum));
}

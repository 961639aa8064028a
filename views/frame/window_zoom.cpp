/*
 * Works out zoom steps and window bounds as pure functions over a fixed table of percentages,
 * keeping nothing between calls. Stepping first reads its percent against the table, so an unknown
 * value moves from 100. The fitting search measures steps with the minimum size function, so both
 * round alike.
 */
#include "views/frame/window_zoom.h"

#include <algorithm>
#include <cstdlib>

int VREZoomReadPercent(int stored) {
    for (int p : VREZoomPercents)
        if (p == stored) return p;
    return VREZoomDefaultPercent;
}

namespace {
int indexOf(int percent) {
    for (int i = 0; i < VREZoomStepCount; ++i)
        if (VREZoomPercents[i] == percent) return i;
    return -1;
}

// For sizes of zero or more, adding 99 makes the division round up: 333 at 110 % is 36630, and
// 36729 / 100 gives 367, not 366.
int ceilScaled(int value, int percent) { return (value * percent + 99) / 100; }
} // namespace

int VREZoomStep(int percent, int direction, int largest) {
    const int current = VREZoomReadPercent(percent);
    const int moved = indexOf(current) + (direction > 0 ? 1 : direction < 0 ? -1 : 0);
    if (moved < 0 || moved >= VREZoomStepCount) return current;
    const int next = VREZoomPercents[moved];
    // Zooming in never goes past what the screen has room for; out always may.
    return direction > 0 && next > largest ? current : next;
}

VREPoint VREZoomMinimumSize(VREPoint minimumAt100, int percent) {
    return {ceilScaled(minimumAt100.x, percent), ceilScaled(minimumAt100.y, percent)};
}

int VREZoomLargestFitting(VREPoint minimumAt100, VREPoint frame, VREPoint area) {
    int largest = VREZoomDefaultPercent;
    for (int p : VREZoomPercents) {
        const VREPoint size = VREZoomMinimumSize(minimumAt100, p);
        if (p > largest && size.x + frame.x <= area.x && size.y + frame.y <= area.y) largest = p;
    }
    return largest;
}

VRERect VREZoomPlaceWindow(VRERect bounds, VREPoint minimum, VREPoint frame, VRERect area) {
    // least is applied last and wins: size 1000, least 900 and room 800 give 900, wider than the
    // screen.
    const auto fit = [](int size, int least, int room) { return std::max(least, std::min(size, room)); };
    const int w = fit(std::max(bounds.w, minimum.x + frame.x), minimum.x + frame.x, area.w);
    const int h = fit(std::max(bounds.h, minimum.y + frame.y), minimum.y + frame.y, area.h);
    // One larger than the screen keeps its top left corner (title bar and menus) on it.
    const int x = std::max(area.x, std::min(bounds.x, area.right() - w));
    const int y = std::max(area.y, std::min(bounds.y, area.bottom() - h));
    return {x, y, w, h};
}

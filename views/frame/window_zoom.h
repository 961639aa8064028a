#pragma once
// The window's zoom as plain rules: the steps offered, what a stored value reads as, the
// step a zoom in or out goes to, which steps the screen has room for, and where a zoomed
// window goes. Sizes are in screen pixels; a window's minimum at 100 % grows with the zoom.

#include "views/common/geometry.h"

// The zoom steps offered, in percent, smallest first.
inline constexpr int VREZoomPercents[] = {75, 90, 100, 110, 125, 150, 175, 200};
inline constexpr int VREZoomStepCount = int(sizeof VREZoomPercents / sizeof VREZoomPercents[0]);
inline constexpr int VREZoomDefaultPercent = 100;

// A stored value that is not one of the steps reads as 100 %.
int VREZoomReadPercent(int stored);

// The step after (direction > 0) or before (direction < 0) percent; percent itself at either
// end and where the next step in is larger than largest. A percent that is not a step is 100.
int VREZoomStep(int percent, int direction, int largest);

// The minimum size at a zoom: the one at 100 % scaled, rounded up so nothing is cut.
VREPoint VREZoomMinimumSize(VREPoint minimumAt100, int percent);

// The largest step whose minimum size (with the window's frame) fits the screen's area;
// 100 % at least, since the steps below it only make the window smaller.
int VREZoomLargestFitting(VREPoint minimumAt100, VREPoint frame, VREPoint area);

// Where a window goes after its zoom changed: its size kept, grown to the minimum, then
// moved (and, where the screen is smaller, cut down to the minimum at most) to lie on the
// screen's area. bounds include the window's frame, minimum does not.
VRERect VREZoomPlaceWindow(VRERect bounds, VREPoint minimum, VREPoint frame, VRERect area);

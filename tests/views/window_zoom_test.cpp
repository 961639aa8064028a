// The window's zoom rules, as tables: stored values, steps in and out, what fits a screen
// and where a zoomed window goes.
#include "views/frame/window_zoom.h"

#include <gtest/gtest.h>

namespace {
using R = VRERect;
constexpr VREPoint minimum{1175, 512};

TEST(WindowZoom, StoredValuesReadAsAStepOr100) {
    for (int p : VREZoomPercents) EXPECT_EQ(VREZoomReadPercent(p), p);
    // A value between two steps is not moved to the nearest one: 199 reads as 100, not 200.
    for (int stored : {0, -100, 74, 95, 101, 199, 201, 1000}) EXPECT_EQ(VREZoomReadPercent(stored), 100) << stored;
}

TEST(WindowZoom, StepsInAndOutStopAtTheEndsAndAtWhatTheScreenHolds) {
    // largest is the highest percent that the screen allows. It limits steps in but not steps out:
    // from 150 with a largest of 100, one step out gives 125, still above the limit.
    struct Case {
        int percent, direction, largest, expected;
    } cases[] = {
        {100, 1, 200, 110},  {110, 1, 200, 125}, {175, 1, 200, 200}, {200, 1, 200, 200}, // the end
        {100, -1, 200, 90},  {90, -1, 200, 75},  {75, -1, 200, 75},                      // the other end
        {150, 1, 150, 150},  {125, 1, 150, 150}, {100, 1, 100, 100},                     // the screen holds no more
        {150, -1, 100, 125}, // zooming out is always allowed
        {95, 1, 200, 110},   // not a step: taken as 100
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREZoomStep(c.percent, c.direction, c.largest), c.expected)
            << c.percent << " " << c.direction << " " << c.largest;
}

// Each axis is rounded up by itself: at 75 % the width 881.25 becomes 882 while the height is
// exactly 384; at 110 %, 1292.5 and 563.2 become 1293 and 564.
TEST(WindowZoom, TheMinimumSizeGrowsWithTheZoomRoundedUp) {
    struct Case {
        int percent;
        VREPoint expected;
    } cases[] = {
        {75, {882, 384}},   {90, {1058, 461}},  {100, {1175, 512}}, {110, {1293, 564}},
        {125, {1469, 640}}, {150, {1763, 768}}, {175, {2057, 896}}, {200, {2350, 1024}},
    };
    for (const auto& c : cases) EXPECT_EQ(VREZoomMinimumSize(minimum, c.percent), c.expected) << c.percent;
}

TEST(WindowZoom, TheLargestStepIsTheOneWhoseMinimumFitsTheScreen) {
    struct Case {
        // The frame is added to the zoomed minimum before it is compared with the area. With a
        // frame 30 high and an area 790 high, 150 % needs 768 + 30 = 798 and fails, while 125 %
        // needs 670 and fits.
        VREPoint frame, area;
        int expected;
    } cases[] = {
        {{0, 0}, {1920, 1080}, 150},                              // 175 % needs 2057 pixels across
        {{0, 0}, {1763, 768}, 150},                               // exactly
        {{0, 0}, {1762, 768}, 125},                               // one pixel short
        {{0, 30}, {1920, 790}, 125},                              // the title bar counts
        {{0, 0}, {2560, 1440}, 200}, {{0, 0}, {3840, 1000}, 175}, // the height decides
        {{0, 0}, {1300, 720}, 110},  {{0, 0}, {1280, 720}, 100},  // 110 % needs 1293
        {{0, 0}, {640, 480}, 100}, // smaller than the minimum itself: 100 % stays offered
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREZoomLargestFitting(minimum, c.frame, c.area), c.expected) << c.area.x << "x" << c.area.y;
}

TEST(WindowZoom, AZoomedWindowGrowsToItsMinimumAndStaysOnTheScreen) {
    const R screen{0, 0, 1920, 1080};
    // A window grows from its top left corner and is then pushed back: 1763 pixels starting at x
    // 335 would pass the right edge, so x becomes 1920 - 1763 = 157. Where minimum and screen
    // conflict, the minimum wins, as in the last case. The frame adds to the minimum: 1763 + 10 =
    // 1773 and 768 + 40 = 808.
    struct Case {
        const char* name;
        R bounds;
        VREPoint minimum, frame;
        R area, expected;
    } cases[] = {
        {"large enough: unchanged", {100, 50, 1600, 1000}, {1175, 512}, {0, 0}, screen, {100, 50, 1600, 1000}},
        {"grown to the minimum", {335, 183, 1250, 714}, {1763, 768}, {0, 0}, screen, {157, 183, 1763, 768}},
        {"moved back from the right and bottom edges",
         {1000, 900, 1600, 900},
         {1469, 640},
         {0, 0},
         screen,
         {320, 180, 1600, 900}},
        {"cut to the screen, never below the minimum",
         {0, 0, 2500, 1400},
         {1763, 768},
         {0, 0},
         screen,
         {0, 0, 1920, 1080}},
        {"the frame counts", {0, 0, 1250, 714}, {1763, 768}, {10, 40}, screen, {0, 0, 1773, 808}},
        {"a screen away from the origin",
         {-50, -20, 1250, 714},
         {1175, 512},
         {0, 0},
         {1920, 100, 1920, 1080},
         {1920, 100, 1250, 714}},
        {"larger than the screen: top left kept on it",
         {300, 300, 1250, 714},
         {1763, 768},
         {0, 0},
         {0, 0, 1280, 720},
         {0, 0, 1763, 768}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREZoomPlaceWindow(c.bounds, c.minimum, c.frame, c.area), c.expected) << c.name;
}
} // namespace

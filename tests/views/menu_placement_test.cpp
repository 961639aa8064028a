// Popup menus open beside the pointer, never under it, and only a press made while the
// menu is open picks an item on release.
#include "views/menus/menu_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The right and bottom edges count as outside, so a menu that ends exactly at p.x or p.y is not
// under the pointer.
bool under(VREPoint p, const VRERect& r) { return p.x >= r.x && p.x < r.right() && p.y >= r.y && p.y < r.bottom(); }

} // namespace

TEST(MenuPlacement, BesideThePointerInsideTheArea) {
    const VRERect screen{0, 0, 1920, 1080};
    const struct {
        const char* what;
        VREPoint pointer;
        VREPoint size;
        VRERect area;
        int gap;
        // To the right or below, the menu starts at pointer + 1 + gap: 100 + 1 + 4 = 105. To the
        // left or above it ends at pointer - gap, so it starts at 1800 - 4 - 200 = 1596. Along the
        // other axis it is shifted to stay inside, as in 1080 - 300 = 780.
        VRERect expected;
        // True in the one row where no side fits. With the pointer at 125 in a 250 x 250 area, a
        // menu 200 wide would end at 130 + 200 = 330 on the right and start at -79 on the left. It
        // is cut to the area's height and pushed inside, over the pointer.
        bool covers;
        VREMenuSide side;
    } cases[] = {
        // clang-format off
        {"right, below",          {100, 100},   {200, 300},  screen, 4, {105, 105, 200, 300},   false, VREMenuSide::right},
        {"no gap",                {100, 100},   {200, 300},  screen, 0, {101, 101, 200, 300},   false, VREMenuSide::right},
        {"bottom: moved up",      {100, 1000},  {200, 300},  screen, 4, {105, 780, 200, 300},   false, VREMenuSide::right},
        {"right edge: left",      {1800, 100},  {200, 300},  screen, 4, {1596, 105, 200, 300},  false, VREMenuSide::left},
        {"bottom-right corner",   {1800, 1000}, {200, 300},  screen, 4, {1596, 780, 200, 300},  false, VREMenuSide::left},
        {"too wide: below",       {150, 100},   {200, 300},  {0, 0, 300, 1080}, 4, {100, 105, 200, 300}, false, VREMenuSide::below},
        {"too wide: above",       {150, 1000},  {200, 300},  {0, 0, 300, 1080}, 4, {100, 696, 200, 300}, false, VREMenuSide::above},
        {"too tall: cut, beside", {100, 500},   {200, 2000}, screen, 4, {105, 0, 200, 1080},    false, VREMenuSide::right},
        {"a second screen",       {1930, 10},   {200, 300},  {1920, 0, 1280, 1024}, 4, {1935, 15, 200, 300}, false, VREMenuSide::right},
        {"no side has room",      {125, 125},   {200, 300},  {0, 0, 250, 250}, 4, {50, 0, 200, 250},  true, VREMenuSide::none},
        // clang-format on
    };
    for (const auto& c : cases) {
        const VREMenuPlacement got = VREPlaceMenu(c.pointer, c.size, c.area, c.gap);
        EXPECT_EQ(got.bounds, c.expected)
            << c.what << ": " << got.bounds.x << "," << got.bounds.y << " " << got.bounds.w << "x" << got.bounds.h;
        EXPECT_EQ(got.coversPointer, c.covers) << c.what;
        EXPECT_EQ(got.side, c.side) << c.what;
    }
}

// Wherever the pointer is, the menu stays in the area, and when it opened on a side of the
// pointer it keeps the gap.
TEST(MenuPlacement, NeverUnderThePointerWhereTheAreaAllows) {
    const VRERect area{0, 0, 800, 600};
    // The last size nearly fills the area, so the case where no side has room occurs as well.
    for (VREPoint size : {VREPoint{200, 300}, VREPoint{390, 100}, VREPoint{150, 580}, VREPoint{790, 590}})
        for (int y = 0; y < area.h; y += 7)
            for (int x = 0; x < area.w; x += 9) {
                const VREPoint p{x, y};
                const VREMenuPlacement got = VREPlaceMenu(p, size, area);
                ASSERT_TRUE(area.contains(got.bounds)) << x << "," << y;
                // The flag must agree with the geometry itself, also when no side was chosen.
                EXPECT_EQ(got.coversPointer, under(p, got.bounds));
                if (got.side == VREMenuSide::none) continue; // no side had room: off the pointer if it can
                EXPECT_FALSE(got.coversPointer);
                // Growing the menu by the gap on all four sides turns the gap into a plain hit
                // test. A menu to the right starts at p.x + 1 + gap, so the grown one starts at
                // p.x + 1 and just misses the pointer.
                const VRERect grown{got.bounds.x - VREMenuPointerGap, got.bounds.y - VREMenuPointerGap,
                                    got.bounds.w + 2 * VREMenuPointerGap, got.bounds.h + 2 * VREMenuPointerGap};
                EXPECT_FALSE(under(p, grown)) << "pointer " << x << "," << y << " within the gap of a " << size.x << "x"
                                              << size.y << " menu at " << got.bounds.x << "," << got.bounds.y;
            }
    // A menu that fits beside the pointer somewhere never covers it.
    EXPECT_FALSE(VREPlaceMenu({400, 300}, {390, 100}, area).coversPointer);
}

// A release picks when the same button went down after the rule was made and has not been released
// since. The release uses up the press, so a second one gives false. Buttons 9 and -1 give false
// even after a press.
TEST(MenuReleaseRule, OnlyAPressMadeWhileOpenPicksOnRelease) {
    enum Kind { press, release };
    struct Event {
        Kind kind;
        int button;
        bool picks; // for a release
    };
    const int left = 0, right = 1, middle = 2;
    const struct {
        const char* what;
        std::vector<Event> events;
    } cases[] = {
        {"the opening right press released late", {{release, right, false}}},
        {"then a click picks", {{release, right, false}, {press, left, false}, {release, left, true}}},
        {"a right click picks too", {{release, right, false}, {press, right, false}, {release, right, true}}},
        {"a second release without a press", {{press, left, false}, {release, left, true}, {release, left, false}}},
        {"a press during the opening hold", {{press, left, false}, {release, right, false}, {release, left, true}}},
        {"buttons are told apart", {{press, middle, false}, {release, left, false}, {release, middle, true}}},
        {"unknown buttons never pick",
         {{press, 9, false}, {release, 9, false}, {press, -1, false}, {release, -1, false}}},
    };
    for (const auto& c : cases) {
        // Each row gets a new rule, like a menu that has just opened, so no press is carried over
        // from the row before.
        VREMenuReleaseRule rule;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            if (e.kind == press)
                rule.pressed(e.button);
            else
                EXPECT_EQ(rule.released(e.button), e.picks) << c.what << ", event " << i;
        }
    }
}

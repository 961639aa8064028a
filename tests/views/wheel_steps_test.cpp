// The wheel over a parameter widget: notches to steps, fine steps with Shift, fractions of
// a notch gathered across events.
#include "views/widgets/wheel_steps.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {
// Both deltas are multiples of 1/256, which a float holds exactly (0.1953125 and 0.46875), so a
// whole notch carries no rounding error into the tests.
constexpr float x11Notch = 50.0f / 256.0f;
constexpr float windowsNotch = 120.0f / 256.0f;
} // namespace

// The knob row pins the rounding: 127 / 32 is 3.97, which plain truncation would turn into 3
// units. The narrow and upside-down ranges still expect 1, so a notch there is never lost or
// reversed.
TEST(WheelSteps, UnitsPerNotchFollowTheRange) {
    const struct {
        int minimum, maximum;
        bool fine;
        int units;
    } cases[] = {
        {0, 127, false, 4}, // a knob: 32 notches end to end
        {0, 127, true, 1},  // Shift: one unit
        {0, 64, false, 2},  //
        {1, 3, false, 1},   // a spinner
        {0, 32, false, 1},  // a selector of 33 values
        {5, 5, false, 1},   // one value
        {9, 0, false, 1},   // a range upside down
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREWheelUnitsPerNotch(c.minimum, c.maximum, c.fine), c.units) << c.minimum << ".." << c.maximum;
}

TEST(WheelSteps, NotchesAndFractionsMoveByWholeNotches) {
    struct Event {
        VREWheelEvent wheel;
        bool fine;
        int expected;
    };
    const auto up = [](float notches) { return VREWheelEvent{0.0f, notches * x11Notch, false, false}; };
    const struct {
        const char* what;
        std::vector<Event> events;
        // Only the Windows case overrides this, so its deltas are measured against the larger
        // notch.
        float notch = x11Notch;
    } cases[] = {
        {"a notch up, a notch down", {{up(1), false, 4}, {up(-1), false, -4}}},
        {"Shift", {{up(1), true, 1}, {up(-1), true, -1}}},
        {"three notches in one event", {{up(3), false, 12}}},
        {"a slow trackpad: a tenth at a time",
         {{up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 0},
          {up(0.1f), true, 1},
          {up(0.1f), true, 0}}},
        {"fractions carry over", {{up(0.6f), false, 0}, {up(0.6f), false, 4}, {up(0.8f), false, 4}}},
        {"turning back drops the fraction", {{up(0.9f), false, 0}, {up(-0.5f), false, 0}, {up(-0.5f), false, -4}}},
        {"natural scrolling is inverted", {{{0.0f, x11Notch, true, false}, false, -4}}},
        {"momentum moves nothing", {{{0.0f, 5 * x11Notch, false, true}, false, 0}}},
        {"sideways: right is up",
         {{{-x11Notch, 0.0f, false, false}, false, 4}, {{x11Notch, 0.1f * x11Notch}, false, -4}}},
        {"a Windows notch", {{{0.0f, windowsNotch}, false, 4}, {{0.0f, 0.5f * windowsNotch}, false, 0}}, windowsNotch},
        {"nothing", {{{0.0f, 0.0f}, false, 0}}},
    };
    for (const auto& c : cases) {
        // A fresh object per case keeps a leftover fraction from leaking into the next one.
        VREWheelTurn turn(c.notch);
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(turn.turn(c.events[i].wheel, c.events[i].fine, 0, 127), c.events[i].expected)
                << c.what << ", event " << i;
    }
}

TEST(WheelSteps, ResetDropsAGatheredFractionAndBadDeltasMoveNothing) {
    VREWheelTurn turn(x11Notch);
    EXPECT_EQ(turn.turn({0.0f, 0.7f * x11Notch}, false, 0, 127), 0);
    turn.reset();
    EXPECT_EQ(turn.turn({0.0f, 0.7f * x11Notch}, false, 0, 127), 0); // not 1.4 notches
    EXPECT_EQ(turn.turn({0.0f, 0.3f * x11Notch}, false, 0, 127), 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN that got into the gathered fraction would stick there and spoil the bounded result
    // expected below.
    EXPECT_EQ(turn.turn({0.0f, nan}, false, 0, 127), 0);
    EXPECT_EQ(turn.turn({0.0f, inf}, false, 0, 127), 0);
    // Fine steps are one unit per notch, so the result shows the bound itself; converting about
    // 5e30 notches to int unbounded would be undefined.
    EXPECT_EQ(turn.turn({0.0f, 1e30f}, true, 0, 127), 1024); // bounded, never undefined
    // A notch delta that is no notch falls back to this platform's.
    VREWheelTurn fallback(0.0f);
    // Feeding in the platform's own delta makes exactly one notch wherever the test runs.
    EXPECT_EQ(fallback.turn({0.0f, VREWheelNotchDelta()}, true, 0, 127), 1);
}

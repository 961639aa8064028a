/*
 * Tests the scope that records one modulation source over time and turns it into a line, without
 * drawing it. A source is either fixed or follows the focused module; values then arrive by push
 * or from a snapshot, one per column, and trace yields the points. Changing the source starts the
 * recording over, and so does a new width or a replaced module. A width has to be set before
 * snapshots are accepted.
 */
#include "feedback/feedback_scope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Index 0 is the newest value, so the list runs backwards in time.
std::vector<float> values(const feedback_scope& s) {
    std::vector<float> v;
    for (unsigned i = 0; i < s.size(); ++i) v.push_back(s.value(i));
    return v;
}

// All other levels are zero, so a scope reading the wrong source would record 0.
synth_patch_snapshot_t snapshot_with(uint8_t source, float level) {
    synth_patch_snapshot_t s{};
    s.level[source] = level;
    return s;
}

TEST(Scope, FollowsTheFocusedModulator) {
    feedback_scope s;
    s.set_width(100);
    s.follow_focus();
    const struct {
        const char* what;
        synth_metapatch_module_coords_t focus;
        uint8_t source;
        bool changed;
    } steps[] = {
        {"the third modulator", {3, 2}, 14, true},
        {"a general module other than the velocity envelope keeps it", {0, 0}, 14, false},
        {"an oscillator keeps it", {1, 1}, 14, false},
        {"the velocity envelope", {0, 1}, 11, true},
        {"an effect keeps it", {2, 4}, 11, false},
        {"the last modulator", {3, 15}, 27, true},
        {"the same modulator again", {3, 15}, 27, false},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(s.module_did_focus(step.focus), step.changed) << step.what;
        EXPECT_EQ(s.value_source(), step.source) << step.what;
    }
    ASSERT_NE(s.source_value(), nullptr);
    EXPECT_STREQ(s.source_value()->name, "MOD16");
}

TEST(Scope, FixedSourceIgnoresFocusAndRetargetsOnFollow) {
    feedback_scope s;
    s.set_width(10);
    EXPECT_EQ(s.value_source(), feedback_scope_no_source);
    EXPECT_EQ(s.source_value(), nullptr);
    s.set_value_source(1);
    // The focus is remembered although it changes nothing yet; follow_focus() below needs it to
    // arrive at 14.
    EXPECT_FALSE(s.module_did_focus({3, 2}));
    EXPECT_EQ(s.value_source(), 1);
    // Choosing to follow takes the module focused meanwhile.
    s.follow_focus();
    EXPECT_EQ(s.value_source(), 14);
    EXPECT_TRUE(s.follows_focus());
    s.set_value_source(3);
    EXPECT_FALSE(s.follows_focus());
}

TEST(Scope, ScaleSwitchesToBipolarOnTheFirstNegativeValue) {
    feedback_scope s;
    s.set_width(10);
    s.set_value_source(2);
    for (float v : {0.0f, 0.5f, 1.0f}) s.push(v);
    EXPECT_FALSE(s.bipolar());
    // y runs downwards over a height of 40. On the unipolar scale 0 lies at the bottom, 40; on the
    // bipolar one it moves to the middle, 20, and -1 takes the bottom.
    EXPECT_FLOAT_EQ(s.to_y(0.0f, 40), 40);
    EXPECT_FLOAT_EQ(s.to_y(1.0f, 40), 0);
    s.push(-0.25f);
    EXPECT_TRUE(s.bipolar());
    s.push(0.5f);
    EXPECT_TRUE(s.bipolar()) << "stays bipolar until the next retarget";
    EXPECT_FLOAT_EQ(s.to_y(0.0f, 40), 20);
    EXPECT_FLOAT_EQ(s.to_y(-1.0f, 40), 40);
    // Pitch-bend starts bipolar; a new fixed source starts over.
    s.set_value_source(7);
    EXPECT_TRUE(s.bipolar());
    s.set_value_source(2);
    EXPECT_FALSE(s.bipolar());
    EXPECT_EQ(s.size(), 0u);
    // Retargeting through the focus also starts over on the unipolar scale.
    s.follow_focus();
    s.module_did_focus({3, 0});
    // The negative value makes the scale bipolar first, so that the change of focus has something
    // to reset.
    s.push(-1.0f);
    s.module_did_focus({3, 1});
    EXPECT_FALSE(s.bipolar());
    EXPECT_EQ(s.size(), 0u);
}

TEST(Scope, KeepsOneValuePerColumnAndClearsOnResize) {
    feedback_scope s;
    s.set_value_source(5);
    EXPECT_FALSE(s.update_with_snapshot(snapshot_with(5, 0.5f))) << "no width yet";
    s.set_width(3);
    // Four values go into three columns, so the oldest, 0.1, drops out.
    for (float v : {0.1f, 0.2f, 0.3f, 0.4f}) EXPECT_TRUE(s.update_with_snapshot(snapshot_with(5, v)));
    EXPECT_EQ(values(s), (std::vector<float>{0.4f, 0.3f, 0.2f}));
    // Setting the same width again must not clear the trace; only a real change does.
    EXPECT_FALSE(s.set_width(3));
    EXPECT_EQ(s.size(), 3u);
    EXPECT_TRUE(s.set_width(4));
    EXPECT_EQ(s.size(), 0u);
    s.set_value_source(feedback_scope_no_source);
    EXPECT_FALSE(s.update_with_snapshot(snapshot_with(5, 0.5f)));
    // A width beyond the capacity keeps the capacity's worth.
    s.set_value_source(5);
    s.set_width(int(feedback_scope_capacity) + 100);
    for (unsigned i = 0; i < feedback_scope_capacity + 10; ++i) s.push(float(i));
    EXPECT_EQ(s.size(), feedback_scope_capacity);
    // The pushes count from 0 to capacity + 9, so the newest is that last number.
    EXPECT_FLOAT_EQ(s.value(0), float(feedback_scope_capacity + 9));
}

TEST(Scope, ReplacedModulatorClearsTheTrace) {
    feedback_scope s;
    s.set_width(8);
    s.follow_focus();
    s.module_did_focus({3, 2}); // module index 18
    s.push(-0.5f);
    // Index 18 is the followed modulator and 19 its neighbour. A changed parameter, or a replaced
    // neighbour, keeps the trace; only replacing module 18 itself clears it.
    synth_patch_update_t param;
    param[18].param_updated(4);
    EXPECT_FALSE(s.patch_did_update(param));
    synth_patch_update_t other;
    other[19].module_updated();
    EXPECT_FALSE(s.patch_did_update(other));
    EXPECT_EQ(s.size(), 1u);
    synth_patch_update_t whole;
    whole[18].module_updated();
    EXPECT_TRUE(s.patch_did_update(whole));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_FALSE(s.bipolar());
}

TEST(Scope, TraceRunsFromTheRightEdgeToTheZeroLine) {
    feedback_scope s;
    s.set_width(6);
    s.set_value_source(2);
    s.push(0.5f);
    s.push(1.0f);
    feedback_point p[16];
    const unsigned n = s.trace(p, 16, 10);
    ASSERT_EQ(n, 4u);
    // Width 6 puts the newest value, 1.0, at x = 5 and y = 0, and 0.5 at x = 4 and y = 5. The line
    // then drops to zero at the next column, x = 3, and runs along it to the left edge: two values
    // and two tail points.
    const feedback_point expect[] = {{5, 0}, {4, 5}, {3, 10}, {0, 10}};
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(p[i].x, expect[i].x) << i;
        EXPECT_FLOAT_EQ(p[i].y, expect[i].y) << i;
    }
    // A full trace has no tail; a small buffer is never overrun.
    for (int i = 0; i < 6; ++i) s.push(0.0f);
    EXPECT_EQ(s.trace(p, 16, 10), 6u);
    EXPECT_EQ(s.trace(p, 2, 10), 2u);
    s.clear();
    EXPECT_EQ(s.trace(p, 16, 10), 0u);
}

} // namespace

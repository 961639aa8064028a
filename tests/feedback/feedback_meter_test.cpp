/*
 * Tests the level and CPU load meters through the values they would be drawn with, so no window is
 * needed. Tables of cases set a meter and compare the resulting rectangle, colours or text, and
 * the setters' results tell whether a repaint is due. The load tests then join the parts: a figure
 * is picked from a device snapshot or estimated from a patch's parameters, passed to the meter,
 * and read back as text and appearance.
 */
#include "model/cpu_load.h"
#include "feedback/feedback_meter.h"
#include "model/ops.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ValueMeter, FillsFromTheCentreOrFromTheBottom) {
    // With 20 x 22 the centre lies at x = 10. The value 0.5 fills 0.5 * 10 = 5 to its right, and
    // -0.5 starts at 10 - 5 = 5. For a one-sided meter 0.25 gives a height of 5.5, and because y
    // runs downwards the fill starts at 22 - 5.5 = 16.5.
    const float w = 20, h = 22;
    const struct {
        const char* what;
        bool bidirectional;
        float value;
        feedback_rect fill;
    } cases[] = {
        {"bidirectional -1: the whole left half", true, -1.0f, {0, 0, 10, 22}},
        {"bidirectional 0.5: a quarter right of the centre", true, 0.5f, {10, 0, 5, 22}},
        {"bidirectional -0.5: a quarter left of the centre", true, -0.5f, {5, 0, 5, 22}},
        {"bidirectional 0: nothing", true, 0.0f, {10, 0, 0, 22}},
        {"unidirectional 0.25: the bottom quarter", false, 0.25f, {0, 16.5f, 20, 5.5f}},
        {"unidirectional 1: everything", false, 1.0f, {0, 0, 20, 22}},
        {"unidirectional below 0: nothing", false, -0.5f, {0, 22, 20, 0}},
        {"out of range stays inside", true, 3.0f, {10, 0, 10, 22}},
    };
    for (const auto& c : cases) {
        feedback_value_meter m;
        m.set_bidirectional(c.bidirectional);
        m.set_value(c.value);
        const feedback_rect r = m.fill(w, h);
        EXPECT_FLOAT_EQ(r.x, c.fill.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.fill.y) << c.what;
        EXPECT_FLOAT_EQ(r.w, c.fill.w) << c.what;
        EXPECT_FLOAT_EQ(r.h, c.fill.h) << c.what;
    }
}

TEST(ValueMeter, OnlyChangesRepaint) {
    feedback_value_meter m;
    // A new meter already stands at 0 and is one-sided, so setting 0 changes nothing.
    EXPECT_FALSE(m.set_value(0.0f));
    EXPECT_TRUE(m.set_value(0.5f));
    EXPECT_FALSE(m.set_value(0.5f));
    EXPECT_TRUE(m.set_bidirectional(true));
    EXPECT_FALSE(m.set_bidirectional(true));
}

TEST(InputMeters, ShowTheirSourcesLevels) {
    synth_patch_snapshot_t s{};
    // Each level is its own index divided by 100, so a wrong source shows at once: 0.07 can only
    // have come from index 7.
    for (unsigned i = 0; i < synth_patch_snapshot_level_size; ++i) s.level[i] = float(i) / 100.0f;
    const struct {
        const char* title;
        float level;
        bool bidirectional;
    } expect[] = {{"PB", 0.07f, true}, {"V", 0.01f, false}, {"A", 0.02f, false},
                  {"B", 0.03f, false}, {"C", 0.04f, false}, {"D", 0.05f, false}};
    for (unsigned i = 0; i < feedback_input_meter_count; ++i) {
        EXPECT_STREQ(feedback_input_meters[i].title, expect[i].title);
        EXPECT_FLOAT_EQ(feedback_input_meter_level(s, i), expect[i].level) << expect[i].title;
        EXPECT_EQ(feedback_input_meters[i].bidirectional, expect[i].bidirectional) << expect[i].title;
    }
    // One past the last meter must give 0 instead of reading beyond the table.
    EXPECT_FLOAT_EQ(feedback_input_meter_level(s, feedback_input_meter_count), 0.0f);
}

TEST(LoadMeter, ColoursByFigureAndLimit) {
    using c = feedback_colour;
    // The limit is exclusive: 100 still has the normal colours and 101 has not. Above it the
    // background is no longer filled and the bar's fraction stays at 1, so 105 does not draw past
    // the end.
    const struct {
        const char* what;
        uint8_t load;
        bool device;
        feedback_colour background, bar, text;
        bool fill_background;
        float fraction;
    } cases[] = {
        {"estimate 50", 50, false, c::accent_dark, c::accent_light, c::accent_light_text, true, 0.5f},
        {"estimate 100: full bar, normal colours", 100, false, c::accent_dark, c::accent_light, c::accent_light_text,
         true, 1.0f},
        {"estimate 101: over-load colours", 101, false, c::accent_dark, c::outline, c::text, false, 1.0f},
        {"device 100: rotated", 100, true, c::accent_light, c::accent_light_text, c::accent_dark, true, 1.0f},
        {"device 105: over-load, rotated", 105, true, c::outline, c::text, c::accent_dark, false, 1.0f},
    };
    for (const auto& k : cases) {
        feedback_load_meter m;
        // A new meter shows the estimate, so one toggle selects the device's figure.
        if (k.device) m.toggle_figure();
        m.set_load(k.load);
        const auto look = m.appearance();
        EXPECT_EQ(look.background, k.background) << k.what;
        EXPECT_EQ(look.bar, k.bar) << k.what;
        EXPECT_EQ(look.text, k.text) << k.what;
        EXPECT_EQ(look.fill_background, k.fill_background) << k.what;
        EXPECT_FLOAT_EQ(look.fraction, k.fraction) << k.what;
    }
}

TEST(LoadMeter, TextAndChanges) {
    feedback_load_meter m;
    EXPECT_STREQ(m.text, "0%");
    // The text of a new meter is already "0%", so a first load of 0 needs no repaint.
    EXPECT_FALSE(m.set_load(0));
    EXPECT_TRUE(m.set_load(105));
    EXPECT_STREQ(m.text, "105%");
    EXPECT_FALSE(m.set_load(105));
    EXPECT_TRUE(m.set_load(255));
    EXPECT_STREQ(m.text, "255%");
}

// The heaviest module of a section for the slot's default parameters.
void fill_heaviest(synth_patch_t& patch, synth_metapatch_section_id_t s) {
    const synth_metapatch_section_t& section = synth_metapatch.sections[s];
    for (uint8_t j = 0; j < section.instance_count; ++j) {
        uint8_t best = 0;
        float bestLoad = -1;
        // Below any real load, so the first type tried is always taken. Type 0 is not tried and
        // remains only if the section has no other.
        for (uint8_t type = 1; type < section.module_count; ++type) {
            // The trial copies the patch with the earlier slots already filled, so each slot is
            // chosen given those before it. Parameter 0 of a slot selects its module type.
            synth_patch_t trial = patch;
            synth_patch_update_t u;
            synth_patch_set_param(trial.param, {s, j, 0}, type, u);
            const float load = synth_metapatch_cpu_load(trial.param);
            if (load > bestLoad) {
                bestLoad = load;
                best = type;
            }
        }
        synth_patch_update_t u;
        synth_patch_set_param(patch.param, {s, j, 0}, best, u);
    }
}

TEST(LoadMeter, FigureComesFromTheChosenSourceAndNeverWraps) {
    synth_patch_snapshot_t snapshot{};
    snapshot.load = 105;
    synth_patch_t light = synth_patch_default();
    const uint8_t estimate = synth_metapatch_cpu_load_percent(light.param);
    // The two sources must differ here, or the next checks could not tell which of them was used.
    ASSERT_NE(estimate, 105);
    EXPECT_EQ(feedback_load_figure(true, snapshot, light.param), 105);
    EXPECT_EQ(feedback_load_figure(false, snapshot, light.param), estimate);

    // A double click switches the figure the next update shows.
    feedback_load_meter m;
    m.set_load(feedback_load_figure(m.device_figure, snapshot, light.param));
    EXPECT_EQ(m.load, estimate);
    m.toggle_figure();
    m.set_load(feedback_load_figure(m.device_figure, snapshot, light.param));
    EXPECT_STREQ(m.text, "105%");
    EXPECT_TRUE(m.appearance().over);

    synth_patch_t heavy = synth_patch_default();
    fill_heaviest(heavy, synth_metapatch_section_id_osc);
    fill_heaviest(heavy, synth_metapatch_section_id_fx);
    const float load = synth_metapatch_cpu_load(heavy.param);
    // Only a load above 256 can show wrapping: 300 squeezed into a byte would read as 44, whereas
    // the figure has to stop at 255.
    ASSERT_GT(load, 256.0f) << "the fixture must be heavier than a byte holds";
    EXPECT_EQ(feedback_load_figure(false, snapshot, heavy.param), 255);
}

} // namespace

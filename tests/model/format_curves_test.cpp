// The device curves behind the display texts: conversions, lookup tables and their
// interpolations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/format.h"

TEST(FormatConvert, ByteToControlAndBack) {
    EXPECT_EQ(u7tof01e(0), 0.0f);
    EXPECT_EQ(u7tof01e(64), 0.5f);
    EXPECT_EQ(u7tof01e(126), 126.0f / 128.0f);
    EXPECT_EQ(u7tof01e(127), 1.0f); // the top byte reaches 1, not 127/128
    EXPECT_EQ(u7tof11(0), -1.0f);
    EXPECT_EQ(u7tof11(64), 0.0f);
    EXPECT_EQ(u7tof11(127), 1.0f);
    EXPECT_EQ(u7toi7(0), -64);
    EXPECT_EQ(u7toi7(127), 63);
    for (int v = 0; v < 128; ++v) {
        EXPECT_EQ(u7fromf01e(u7tof01e(uint8_t(v))), v);
        EXPECT_EQ(u7fromf11(u7tof11(uint8_t(v))), v);
    }
    // Thresholds of the top byte and values outside the range.
    EXPECT_EQ(u7fromf01e(0.9921875f), 127);
    EXPECT_EQ(u7fromf01e(0.99f), 126);
    EXPECT_EQ(u7fromf11(0.984375f), 127);
    EXPECT_EQ(u7fromf01e(-0.5f), 0);
    EXPECT_EQ(u7fromf11(-3.0f), 0);
    EXPECT_EQ(u7fromf01e(NAN), 0);
    EXPECT_EQ(u7fromf01e(7.0f), 127);
}

TEST(FormatCurves, EnvelopeSecondsAtTheNamedBytes) {
    struct point {
        int byte;
        double seconds;
    };
    const point points[] = {{0, 0.002},    {8, 0.00583},  {16, 0.01435}, {32, 0.06197},  {48, 0.19842},
                            {64, 0.52152}, {80, 1.19148}, {96, 2.45209}, {112, 4.65382}, {127, 8.0}};
    for (const point& p : points)
        EXPECT_NEAR(synth_format_envelope_seconds(float(p.byte) / 127.0f), p.seconds, 5.1e-6) // given to five decimals
            << "byte " << p.byte;
    EXPECT_EQ(dsp_envelope_increment()[0], 0.5f);
    EXPECT_FLOAT_EQ(dsp_envelope_increment()[256], 0.000125f);
    EXPECT_EQ(dsp_envelope_increment()[257], dsp_envelope_increment()[256]);
}

TEST(FormatCurves, GlideSecondsAtTheNamedBytes) {
    struct point {
        int byte;
        double seconds;
    };
    const point points[] = {{0, 0.0},      {31, 0.09764}, {32, 0.10118}, {64, 0.25394},
                            {95, 0.49803}, {96, 0.6063},  {127, 5.0}};
    for (const point& p : points) {
        EXPECT_NEAR(synth_format_glide_seconds(float(p.byte) / 127.0f), p.seconds, 6e-6) << "byte " << p.byte;
        EXPECT_NEAR(dsp_smoother_table_seconds()[p.byte], p.seconds, 6e-6) << "byte " << p.byte;
    }
}

TEST(FormatCurves, RateTablesHoldTheDeviceEntries) {
    // 2^32 x f / 1000, rounded for the LFO, truncated for the slow LFO.
    EXPECT_EQ(dsp_lfo_rate_table()[0], 286331u);         // 1/15 Hz
    EXPECT_EQ(dsp_lfo_rate_table()[128], 13581879u);     // sqrt(10) Hz
    EXPECT_EQ(dsp_lfo_rate_table()[256], 644245094u);    // 150 Hz
    EXPECT_EQ(dsp_slow_lfo_rate_table()[0], 49u);        // one cycle a day
    EXPECT_EQ(dsp_slow_lfo_rate_table()[256], 4294967u); // one cycle a second
    for (size_t k = 1; k < dsp_lfo_rate_table_size; ++k) {
        EXPECT_GT(dsp_lfo_rate_table()[k], dsp_lfo_rate_table()[k - 1]);
        EXPECT_GE(dsp_slow_lfo_rate_table()[k], dsp_slow_lfo_rate_table()[k - 1]);
    }
}

TEST(FormatCurves, LfoRateFollowsItsCurveUpToTheLastEntries) {
    EXPECT_NEAR(synth_format_lfo_rate(0.0f), 1.0 / 15.0, 1e-5);
    EXPECT_NEAR(synth_format_lfo_rate(0.5f), std::sqrt(10.0), 2e-3);
    // The interpolation step of the last entries times r passes 2^31: computed in 32-bit
    // signed arithmetic it would wrap. Every fine position up there must stay on the
    // curve and keep rising.
    float previous = 0.0f;
    for (uint32_t p = 65535 - 1024; p <= 65535; ++p) {
        const float x = float(p) / 65535.0f;
        const float rate = synth_format_lfo_rate(x);
        const double ideal = std::pow(2250.0, double(x)) / 15.0;
        EXPECT_NEAR(rate, ideal, ideal * 2e-3) << "position " << p;
        EXPECT_GE(rate, previous) << "position " << p;
        previous = rate;
    }
    EXPECT_GT(synth_format_lfo_rate(1.0f), 149.9f);
    EXPECT_LE(synth_format_lfo_rate(1.0f), 150.0f);
    // Positions outside 0..1 read the ends of the table.
    EXPECT_EQ(synth_format_lfo_rate(2.0f), synth_format_lfo_rate(1.0f));
    EXPECT_EQ(synth_format_lfo_rate(-1.0f), synth_format_lfo_rate(0.0f));
}

TEST(FormatCurves, TableReadInterpolatesAndRepeatsTheLastPoint) {
    const float points[4] = {0.0f, 10.0f, 30.0f, 30.0f};
    EXPECT_EQ(synth_format_table_read(points, 2, 0.0f), 0.0f);
    EXPECT_EQ(synth_format_table_read(points, 2, 0.25f), 5.0f);
    EXPECT_EQ(synth_format_table_read(points, 2, 0.75f), 20.0f);
    EXPECT_EQ(synth_format_table_read(points, 2, 1.0f), 30.0f);
    EXPECT_EQ(synth_format_table_read(points, 2, 1.5f), 30.0f); // clamped, never past the table
}

TEST(FormatLists, RulesAndWavetables) {
    EXPECT_EQ(synth_format_cellular_automaton_rules[0], 0);
    EXPECT_EQ(synth_format_cellular_automaton_rules[93], 232);
    for (size_t i = 1; i < synth_format_cellular_automaton_rule_count; ++i)
        EXPECT_LT(synth_format_cellular_automaton_rules[i - 1], synth_format_cellular_automaton_rules[i]);

    // Byte 0 is the first wavetable (never index -1), bytes 126 and up the last.
    EXPECT_EQ(synth_format_wavetable_index(0), 0);
    EXPECT_EQ(synth_format_wavetable_index(126), 19);
    EXPECT_EQ(synth_format_wavetable_index(127), 19);
    for (int v = 0; v < 256; ++v) {
        EXPECT_LT(synth_format_wavetable_index(uint8_t(v)), synth_format_wavetable_count) << v;
        if (v > 0 && v < 128) {
            EXPECT_GE(synth_format_wavetable_index(uint8_t(v)), synth_format_wavetable_index(uint8_t(v - 1)));
        }
    }
}

TEST(FormatPrint, BoundedLikeSnprintf) {
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(synth_format_print(text, 4, "%s", "100%"), 4);
    EXPECT_STREQ(text, "100");
    EXPECT_EQ(text[4], 'x');
    EXPECT_EQ(synth_format_print(nullptr, 0, "%d Hz", 1500), 7);
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(synth_format_print(text, 0, "%d", 5), 1);
    EXPECT_EQ(text[0], 'x');
}

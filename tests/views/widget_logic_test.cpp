// The drawing-free rules of the parameter widgets: drag maths, angles and arcs, spinner
// rates and repeat pace, widget choice, keyboard steps, feedback levels, destinations.
#include "model/ops.h"
#include "views/widgets/knob_logic.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/spinner_logic.h"
#include "views/widgets/widget_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
const synth_metapatch_type_t* type(const char* identifier) { return synth_metapatch_type_find(identifier); }

struct DragCase {
    int value;
    float movement; // pixels since the previous event, positive downwards
    bool fine;
    int expected;
};
} // namespace

TEST(KnobLogic, DragEventsMoveByTheSigmoidGain) {
    const DragCase cases[] = {
        {0, -1.0f, false, 1},      // slow: one unit per pixel
        {10, -10.0f, false, 41},   // 10 px: 10 * 3.133, rounded
        {0, -20.0f, false, 100},   // fast: five units per pixel
        {100, 10.0f, false, 69},   // downwards the same 31 steps
        {50, -20.0f, true, 51},    // Shift: exactly one per event
        {50, 7.0f, true, 49},      //
        {50, 0.0f, true, 50},      // no movement, no change
        {127, -1.0f, false, 127},  // at the top an upward drag changes nothing
        {0, 3.0f, false, 0},       // at the bottom a downward drag changes nothing
        {120, -20.0f, false, 127}, // clamped at the top
        {200, -1.0f, false, 127},  // a byte above the range is brought into it
        {200, 20.0f, false, 100},  // ... from its own value
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREKnobDrag(c.value).move(c.movement, c.fine), c.expected)
            << "value " << c.value << " movement " << c.movement << " fine " << c.fine;
}

// Movement adds up exactly over a drag and is rounded half away from zero from its start:
// slow fractional events move alike up and down, and a drag back returns to the start.
TEST(KnobLogic, ADragAddsUpFractionalMovementAndRoundsSymmetrically) {
    struct Case {
        int start;
        float movement; // every event
        int events;
        int expected;
    } cases[] = {
        {64, -0.5f, 10, 69},  // ten half pixels up
        {64, 0.5f, 10, 59},   // and down: the same five steps
        {64, -0.5f, 1, 65},   // half a step rounds away from the start
        {64, 0.5f, 1, 63},    //
        {64, -0.4f, 1, 64},   // less stays
        {10, -10.0f, 3, 104}, // 3 * 31.33 = 94, not 3 * 31
        {127, -1.0f, 5, 127}, // held at the top
        {0, 1.0f, 5, 0},      // and at the bottom
    };
    for (const Case& c : cases) {
        VREKnobDrag drag(c.start);
        int v = c.start;
        for (int i = 0; i < c.events; ++i) v = drag.move(c.movement, false);
        EXPECT_EQ(v, c.expected) << c.start << " by " << c.movement << " x" << c.events;
    }
    // Past the top and back: the knob leaves the top at once.
    VREKnobDrag drag(120);
    drag.move(-20.0f, false);
    EXPECT_EQ(drag.value(), 127);
    EXPECT_EQ(drag.move(1.0f, false), 126);
}

TEST(KnobLogic, SigmoidGainGrowsLinearlyBetweenThresholds) {
    const sigmoid_t s;
    const float cases[][2] = {{0.0f, 0.0f},   {2.0f, 2.0f},    {-2.0f, -2.0f},
                              {17.0f, 85.0f}, {40.0f, 200.0f}, {9.5f, 9.5f * 3.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(s(c[0]), c[1]) << c[0];
}

TEST(KnobLogic, BipolarArcsAroundTheCentre) {
    // 64 draws no arc and points straight up; 63 and 65 draw short arcs left and right.
    EXPECT_FALSE(VREKnobValueArc(64, true).present);
    EXPECT_FLOAT_EQ(VREKnobAngle(VREKnobFraction(64, true)), VREKnobTopAngle);

    const VREKnobArc left = VREKnobValueArc(63, true);
    ASSERT_TRUE(left.present);
    EXPECT_LT(left.from, VREKnobTopAngle);
    EXPECT_FLOAT_EQ(left.to, VREKnobTopAngle);
    EXPECT_LT(VREKnobTopAngle - left.from, 0.1f);

    const VREKnobArc right = VREKnobValueArc(65, true);
    ASSERT_TRUE(right.present);
    EXPECT_FLOAT_EQ(right.from, VREKnobTopAngle);
    EXPECT_GT(right.to, VREKnobTopAngle);
    EXPECT_LT(right.to - VREKnobTopAngle, 0.1f);

    // Unipolar knobs draw from the start; 64 is not special there.
    const VREKnobArc uni = VREKnobValueArc(64, false);
    ASSERT_TRUE(uni.present);
    EXPECT_FLOAT_EQ(uni.from, VREKnobStartAngle);
    EXPECT_GT(uni.to, VREKnobTopAngle);
}

TEST(KnobLogic, AnglesSpanTheTravelAndClampOutOfRangeBytes) {
    EXPECT_FLOAT_EQ(VREKnobAngle(VREKnobFraction(0, false)), VREKnobStartAngle);
    EXPECT_FLOAT_EQ(VREKnobAngle(VREKnobFraction(127, false)), VREKnobEndAngle);
    EXPECT_FLOAT_EQ(VREKnobFraction(255, false), 1.0f);
    EXPECT_FLOAT_EQ(VREKnobFraction(128, true), 1.0f);
    // The end ticks sit at 216 and 144 degrees.
    EXPECT_NEAR(std::fmod(VREKnobAngle(0.0f) * 180.0f / VREKnobPi, 360.0f), 216.0f, 1e-3f);
    EXPECT_NEAR(std::fmod(VREKnobAngle(1.0f) * 180.0f / VREKnobPi, 360.0f), 144.0f, 1e-3f);
}

TEST(KnobLogic, GeometryOfTheFace) {
    const VREKnobGeometry g = VREKnobGeometryFor(46.0f, 56.0f);
    EXPECT_FLOAT_EQ(g.centreX, 23.0f);
    EXPECT_FLOAT_EQ(g.centreY, 28.0f);
    EXPECT_FLOAT_EQ(g.d, 20.0f);
    EXPECT_FLOAT_EQ(g.radius, 19.0f);
    EXPECT_FLOAT_EQ(g.strokeWidth, 1.8f * 1.25f);
    // A tiny knob keeps a radius of 1 and the thinnest stroke.
    const VREKnobGeometry tiny = VREKnobGeometryFor(4.0f, 4.0f);
    EXPECT_FLOAT_EQ(tiny.radius, 1.0f);
    EXPECT_FLOAT_EQ(tiny.strokeWidth, 1.5f * 1.25f);
}

TEST(KnobLogic, MacroSourcesFollowTheMatrixParameters) {
    struct Case {
        synth_metapatch_param_coords_t coords;
        uint8_t source;
    };
    const Case cases[] = {
        {{0, 6, 0}, 28},  {{0, 6, 10}, 38}, {{0, 6, 11}, 0}, // morph produces nothing
        {{0, 6, 12}, 39}, {{0, 6, 14}, 41}, {{0, 6, 15}, 0}, {{0, 7, 0}, 28},
        {{0, 7, 13}, 41}, {{0, 7, 14}, 0},  {{0, 5, 0}, 0},  {{1, 6, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREKnobMacroSource(c.coords), c.source)
            << int(c.coords.section) << "/" << int(c.coords.module) << "/" << int(c.coords.param);
}

TEST(KnobLogic, FeedbackFromSnapshotSlots) {
    synth_patch_snapshot_t s{};
    for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
    uint8_t value = 7;
    EXPECT_FALSE(VREKnobFeedbackFromSnapshot(s, 100, value));
    EXPECT_EQ(value, 7);
    s.param_offset[3] = 100;
    s.param_value[3] = 40;
    s.param_offset[20] = 100;
    s.param_value[20] = 90; // a later slot wins
    s.param_offset[21] = 101;
    s.param_value[21] = 5;
    EXPECT_TRUE(VREKnobFeedbackFromSnapshot(s, 100, value));
    EXPECT_EQ(value, 90);
    s.param_value[20] = 250; // a value past the range is drawn at the end
    EXPECT_TRUE(VREKnobFeedbackFromSnapshot(s, 100, value));
    EXPECT_EQ(value, 127);
}

TEST(SpinnerLogic, DragRatesFollowTheRange) {
    struct Case {
        int start, minimum, maximum;
        float dy;
        int value, direction;
    };
    const Case cases[] = {
        // Ranges of nine or less: one step per 10 pixels.
        {4, 1, 8, -4.0f, 4, 1},
        {4, 1, 8, -1.0f, 4, 1}, // a wobble keeps the value either way
        {4, 1, 8, 1.0f, 4, -1},
        {4, 1, 8, -5.0f, 5, 1}, // steps half way, alike in both directions
        {4, 1, 8, 5.0f, 3, -1},
        {4, 1, 8, -35.0f, 8, 1},
        // 1..16 (range 15): 15 / 127 per pixel, one step per 8.5 pixels.
        {1, 1, 16, -4.0f, 1, 1},
        {1, 1, 16, -5.0f, 2, 1},
        {1, 1, 16, -127.0f, 16, 1},
        // 0..64: about one step per 2 pixels.
        {0, 0, 64, -2.0f, 1, 1},
        {0, 0, 64, -127.0f, 64, 1},
        {32, 0, 64, 4.0f, 30, -1}, // 2.02 steps round to 2
        // Clamped at both ends.
        {60, 0, 64, -100.0f, 64, 1},
        {3, 0, 64, 50.0f, 0, -1},
        {5, 1, 16, 0.0f, 5, 0},
    };
    for (const auto& c : cases) {
        const VRESpinnerDrag d = VRESpinnerDragValue(c.start, c.dy, c.minimum, c.maximum);
        EXPECT_EQ(d.value, c.value) << c.minimum << ".." << c.maximum << " dy " << c.dy;
        EXPECT_EQ(d.direction, c.direction) << c.minimum << ".." << c.maximum << " dy " << c.dy;
    }
}

TEST(SpinnerLogic, RepeatPaceAfterAPress) {
    // Ticks that change the interval do not step: 400 ms, then 250 ms steps, then 100 ms
    // from the sixth tick and 75 ms from the twenty-first.
    int interval = VRESpinnerRepeatFirstDelay, elapsed = 0, steps = 0;
    int stepTimes[30] = {};
    for (int n = 0; n < 40 && steps < 30; ++n) {
        elapsed += interval;
        const VRESpinnerTick t = VRESpinnerRepeatTick(n);
        if (t.newInterval != 0)
            interval = t.newInterval;
        else
            stepTimes[steps++] = elapsed;
    }
    EXPECT_EQ(stepTimes[0], 650);
    EXPECT_EQ(stepTimes[1], 900);
    EXPECT_EQ(stepTimes[2], 1150);
    EXPECT_EQ(stepTimes[3], 1500); // the tick at 1400 switches to 100 ms without a step
    EXPECT_EQ(stepTimes[4] - stepTimes[3], 100);
    EXPECT_EQ(VRESpinnerRepeatTick(4).newInterval, 100);
    EXPECT_EQ(VRESpinnerRepeatTick(19).newInterval, 75);
    EXPECT_EQ(VRESpinnerRepeatTick(25).newInterval, 0);
}

TEST(WidgetLogic, WidgetChoiceByType) {
    struct Case {
        const synth_metapatch_type_t* type;
        VREParamWidgetKind kind;
    };
    const Case cases[] = {
        {nullptr, VREParamWidgetKind::plain},
        {type("default"), VREParamWidgetKind::knob},
        {type("bidirectional"), VREParamWidgetKind::knob},
        {type("arpeggiator_repeats"), VREParamWidgetKind::spinner},
        {type("param"), VREParamWidgetKind::spinner},
        {type("lfo_shape"), VREParamWidgetKind::selector},
        {type("value_source"), VREParamWidgetKind::selector},
        {type("module_list"), VREParamWidgetKind::selector}, // checkbox style but 64 values
        {type("osc_type"), VREParamWidgetKind::selector},
        {type("boolean"), VREParamWidgetKind::checkbox},
        {type("glide_type"), VREParamWidgetKind::switchbox},
        {type("bus"), VREParamWidgetKind::switchbox},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.type != nullptr || c.kind == VREParamWidgetKind::plain);
        EXPECT_EQ(VREParamWidgetKindFor(c.type), c.kind) << (c.type ? c.type->identifier : "none");
    }
}

TEST(WidgetLogic, KeyboardSteps) {
    struct Case {
        VREKeyStep step;
        int value, minimum, maximum, expected;
    };
    const Case cases[] = {
        {VREKeyStep::up, 10, 0, 127, 11},     {VREKeyStep::down, 10, 0, 127, 9},
        {VREKeyStep::up, 127, 0, 127, 127},   {VREKeyStep::down, 0, 0, 127, 0},
        {VREKeyStep::pageUp, 10, 0, 127, 23}, {VREKeyStep::pageDown, 10, 0, 127, 0},
        {VREKeyStep::pageUp, 1, 1, 16, 3},    {VREKeyStep::pageUp, 1, 1, 3, 2}, // at least one
        {VREKeyStep::home, 50, 0, 127, 0},    {VREKeyStep::end, 50, 1, 8, 8},
        {VREKeyStep::down, 200, 0, 127, 126}, // a byte past the range steps from the end
        {VREKeyStep::up, 0, 1, 8, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREKeyStepTarget(c.step, c.value, c.minimum, c.maximum), c.expected)
            << int(c.step) << " from " << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST(WidgetLogic, AnyByteIsShownSafely) {
    const synth_patch_t patch = synth_patch_default();
    // A continuous byte past 127 shows as 127 does (the format functions read tables).
    const synth_metapatch_param_coords_t c{0, 0, 4}; // glide time
    const synth_metapatch_param_t* p = synth_metapatch_param(patch.param, c);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->type->kind, synth_metapatch_type_kind_continuous);
    EXPECT_EQ(VREParamValueText(p, c, 200, patch.param), VREParamValueText(p, c, 127, patch.param));
    // An ordinal byte at or past its value count shows "(no value)".
    const synth_metapatch_param_t* source = synth_metapatch_param(patch.param, {4, 0, 0});
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(VREParamValueText(source, {4, 0, 0}, 47, patch.param), "(no value)");
    EXPECT_EQ(VREParamValueText(source, {4, 0, 0}, 255, patch.param), "(no value)");
    EXPECT_EQ(VREParamValueText(source, {4, 0, 0}, 1, patch.param), "Expression/VelEnv");
    EXPECT_EQ(VREParamAccessibleTitle(source, {4, 4, 0}), "Mapping 5 Source");
    EXPECT_EQ(VREModuleListName(64, false), "");
    EXPECT_EQ(VREModuleListName(255, true), "");
}

TEST(OrdinalLogic, TriggerAgeOutline) {
    const uint32_t fired = 1000;
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(fired + 250, fired), 0.5f);
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(fired + 1, fired), 0.998f);
    EXPECT_NEAR(VRETriggerFeedbackLevel(fired + 499, fired), 0.002f, 1e-6f);
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(fired + 500, fired), 0.0f);
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(fired, fired), 0.0f);
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(fired - 10, fired), 0.0f);      // a time in the future
    EXPECT_FLOAT_EQ(VRETriggerFeedbackLevel(100, 0xFFFFFFFFu - 149), 0.5f); // across the wrap
}

TEST(OrdinalLogic, SelectorFeedbackLevelBySourceKind) {
    synth_patch_snapshot_t s{};
    s.level[14] = 0.75f;
    s.gate[3] = true;
    s.trigger_time[5] = 9750;
    struct Case {
        uint8_t style;
        int value;
        float expected;
    };
    const Case cases[] = {
        {synth_metapatch_type_style_value_source, 14, 0.75f},
        {synth_metapatch_type_style_value_source, 47, 0.3f}, // past the levels: kept
        {synth_metapatch_type_style_gate_source, 3, 1.0f},
        {synth_metapatch_type_style_gate_source, 4, 0.0f},
        {synth_metapatch_type_style_gate_source, 128, 0.3f},
        {synth_metapatch_type_style_trigger_source, 5, 0.5f},
        {synth_metapatch_type_style_trigger_source, 26, 0.3f},
        {synth_metapatch_type_style_plain, 1, 0.3f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VRESelectorFeedbackLevel(c.style, c.value, s, 10000, 0.3f), c.expected)
            << int(c.style) << " " << c.value;
}

TEST(OrdinalLogic, ProducersOfValueSources) {
    EXPECT_EQ(VREValueSourceProducer(14), (synth_metapatch_module_coords_t{3, 2}));
    EXPECT_EQ(VREValueSourceProducer(27), (synth_metapatch_module_coords_t{3, 15}));
    EXPECT_EQ(VREValueSourceProducer(28), (synth_metapatch_module_coords_t{0, 6}));
    EXPECT_EQ(VREValueSourceProducer(41), (synth_metapatch_module_coords_t{0, 6}));
    EXPECT_EQ(VREValueSourceProducer(11), (synth_metapatch_module_coords_t{255, 255}));
    EXPECT_EQ(VREValueSourceProducer(42), (synth_metapatch_module_coords_t{255, 255}));
}

TEST(OrdinalLogic, KeyboardStepsSkipValuesNoMenuOffers) {
    // The default patch holds a modulator in MOD1 only: MOD2..MOD16 are not offered.
    const synth_patch_t patch = synth_patch_default();
    const synth_metapatch_type_t* vs = type("value_source");
    EXPECT_EQ(VREOrdinalStep(vs, 11, 1, patch.param), 12);
    EXPECT_EQ(VREOrdinalStep(vs, 12, 1, patch.param), 28);
    EXPECT_EQ(VREOrdinalStep(vs, 28, -1, patch.param), 12);
    EXPECT_EQ(VREOrdinalStep(vs, 46, 1, patch.param), 46);
    EXPECT_EQ(VREOrdinalStep(vs, 0, -1, patch.param), 0);
    EXPECT_EQ(VREOrdinalStep(vs, 128, 1, patch.param), 46); // no value: from the ends
    EXPECT_EQ(VREOrdinalStep(vs, 128, -1, patch.param), 0);
    EXPECT_EQ(VREOrdinalEnd(vs, true, patch.param), 46);
    EXPECT_EQ(VREOrdinalStep(type("lfo_shape"), 4, 1, nullptr), 4);
}

TEST(OrdinalLogic, DestinationsOfThePatch) {
    synth_patch_t patch = synth_patch_default();
    const auto all = VREDestinationsOfPatch(patch.param);
    auto has = [&](uint8_t module) {
        for (const auto& d : all)
            if (d.module == module) return true;
        return false;
    };
    const uint8_t osc1 = synth_metapatch_module_list_value({1, 0});
    const uint8_t osc2 = synth_metapatch_module_list_value({1, 1});
    const uint8_t mapping1 = synth_metapatch_module_list_value({4, 0});
    const uint8_t mapping4 = synth_metapatch_module_list_value({4, 3});
    EXPECT_TRUE(has(osc1));
    EXPECT_FALSE(has(osc2));     // empty slot
    EXPECT_TRUE(has(mapping1));  // has a source
    EXPECT_FALSE(has(mapping4)); // no source
    // Every entry names an offered, mappable destination.
    for (const auto& d : all) {
        const VREDestinationTexts t = VREDestinationTextsOf(patch.param, d.module, d.index);
        EXPECT_TRUE(t.valid) << int(d.module) << " " << int(d.index);
    }
    // Texts of the first mapping's destination; bytes naming nothing are not valid.
    synth_metapatch_access_t(patch.param).mappings().mapping(5).destination_module(osc1);
    const VREDestinationTexts first = VREDestinationTextsOf(patch.param, osc1, 0);
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.moduleName, "OSC1");
    EXPECT_FALSE(first.destinationName.empty());
    EXPECT_FALSE(VREDestinationTextsOf(patch.param, osc2, 0).valid);
    EXPECT_FALSE(VREDestinationTextsOf(patch.param, 200, 0).valid);
    EXPECT_FALSE(VREDestinationTextsOf(patch.param, osc1, 250).valid);
}

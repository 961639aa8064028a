/*
 * Drives feedback_signal through patch loads, single edits and live snapshots, and checks which
 * parts it reports as changed. Each edit changes the patch and yields a change record.
 * patch_did_update turns that record into flags for layout, effect titles and amplitudes. Box
 * positions come separately from feedback_signal_layout_for, which needs a size and the buses the
 * signal has worked out. Later steps in a test build on the state left by earlier ones, so their
 * order matters.
 */
#include "feedback/feedback_signal.h"
#include "model/ops.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t fx_index(uint8_t j) { return uint8_t(11 + j); }
constexpr uint8_t rotary = synth_metapatch_fx_rotary_speaker_stereo_order; // bus parameter: both, main, aux

// Applies one edit to the patch and returns its change record.
synth_patch_update_t edit(synth_patch_t& patch, synth_metapatch_param_coords_t c, uint8_t value) {
    // The patch is changed in place, so a call nested in the arguments of patch_did_update has
    // done its work before that function starts.
    synth_patch_update_t u;
    const auto t = synth_patch_transaction_t::set_param(c, value);
    synth_patch_transaction_process(patch.param, &t, 1, u);
    return u;
}

// Marks everything as changed, which is how the tests imitate a patch load.
synth_patch_update_t all() {
    synth_patch_update_t u;
    u.update_all();
    return u;
}

TEST(SignalFlow, EffectBusRowsAfterLoadAndAfterEditing) {
    synth_patch_t patch = synth_patch_default();
    edit(patch, {2, 1, 0}, rotary);
    // Bus values depend on the effect: here 0 is both and 1 is main, while on the resonator in
    // slot 3 the value 1 is aux.
    edit(patch, {2, 1, 1}, 0); // both buses
    edit(patch, {2, 3, 0}, synth_metapatch_fx_modal_resonator_order);
    edit(patch, {2, 3, 1}, 1); // aux bus on a main/aux choice
    ASSERT_EQ(feedback_effect_bus(patch.param, 1), feedback_bus_both);
    ASSERT_EQ(feedback_effect_bus(patch.param, 3), feedback_bus_aux);

    feedback_signal s;
    auto c = s.patch_did_update(patch.param, all()); // a patch load
    EXPECT_TRUE(c.layout);
    // One bit per effect slot: 0x1F sets bits 0 to 4, so a load renews all five titles.
    EXPECT_EQ(c.fx_boxes, 0x1F);
    const auto layout = feedback_signal_layout_for(1000, 80, s.buses());
    EXPECT_EQ(layout.fx[1].y, (layout.upper_row + layout.lower_row) / 2) << "both: between the rows";
    EXPECT_EQ(layout.fx[3].y, layout.lower_row);
    EXPECT_EQ(layout.fx[0].y, layout.upper_row) << "an empty slot sits on the main row";
    EXPECT_FALSE(s.fx(0).present);
    EXPECT_TRUE(s.fx(1).present);

    // Editing the bus parameter moves the box to the main row.
    c = s.patch_did_update(patch.param, edit(patch, {2, 1, 1}, 1));
    // Value 1 is main in the rotary's order of both, main, aux, so slot 1 leaves the middle row.
    EXPECT_TRUE(c.layout);
    EXPECT_EQ(c.fx_boxes, 0) << "a bus edit moves the box but leaves its title";
    EXPECT_EQ(feedback_signal_layout_for(1000, 80, s.buses()).fx[1].y, layout.upper_row);
    // Another parameter of the same effect moves nothing.
    c = s.patch_did_update(patch.param, edit(patch, {2, 1, 2}, 10));
    EXPECT_FALSE(c.layout);
    // Emptying a slot puts its box on the main row.
    c = s.patch_did_update(patch.param, edit(patch, {2, 3, 0}, 0));
    EXPECT_TRUE(c.layout);
    // Without a module there is no bus choice left, so slot 3 drops from aux to main. The title
    // changes too, hence bit 3 alone in fx_boxes.
    EXPECT_EQ(s.bus(3), feedback_bus_main);
    EXPECT_EQ(c.fx_boxes, 1 << 3);
}

TEST(SignalFlow, BoxesShowModulesOrTheirEmptySlots) {
    synth_patch_t patch = synth_patch_default();
    edit(patch, {1, 0, 0}, 0);
    edit(patch, {1, 1, 0}, synth_metapatch_osc_bow_order);
    feedback_signal s;
    s.patch_did_update(patch.param, all());
    EXPECT_STREQ(s.osc(0).title, "OSC1");
    EXPECT_FALSE(s.osc(0).present);
    const synth_metapatch_module_t* bow = synth_metapatch_module(patch.param, {1, 1});
    // Stops the test here on null, since the next lines read through the pointer.
    ASSERT_NE(bow, nullptr);
    EXPECT_STREQ(s.osc(1).title, bow->short_name);
    EXPECT_STREQ(s.osc(1).help_title, bow->name);
    EXPECT_TRUE(s.osc(1).present);
    EXPECT_TRUE(s.osc(0).coords == (synth_metapatch_module_coords_t{1, 0}));

    EXPECT_STREQ(s.fixed(feedback_signal::box_main).title, "Main");
    EXPECT_STREQ(s.fixed(feedback_signal::box_main).help_title, "Mix (Main bus)");
    EXPECT_STREQ(s.fixed(feedback_signal::box_reverb).help_title, "Reverb");
    EXPECT_STREQ(s.fixed(feedback_signal::box_pan).help_title, "");
    // Pan has no help title of its own and points at module {0, 2}, the one whose parameter 0 is
    // OSC1's main level in the amplitude test.
    EXPECT_TRUE(s.fixed(feedback_signal::box_pan).coords == (synth_metapatch_module_coords_t{0, 2}));
    EXPECT_TRUE(s.fixed(feedback_signal::box_out).coords == (synth_metapatch_module_coords_t{0, 0}));
}

TEST(SignalFlow, AmplitudesFromThePatchOrFromSnapshots) {
    synth_patch_t patch = synth_patch_default();
    edit(patch, {0, 2, 0}, 127); // main, OSC1
    edit(patch, {0, 3, 1}, 0);   // aux, OSC2
    feedback_signal s;
    s.patch_did_update(patch.param, all());
    // Levels are scaled from 0..127 to 0..1. Amplitude 0 follows OSC1's main level and amplitude 4
    // OSC2's aux level.
    EXPECT_FLOAT_EQ(s.amplitude(0), 1.0f);
    EXPECT_FLOAT_EQ(s.amplitude(4), 0.0f);

    // Snapshot entries on the mix levels override the patch; others are ignored.
    synth_patch_snapshot_t snap{};
    // The braces leave every offset at 0, so unused entries have to be marked as naming no
    // parameter.
    for (auto& o : snap.param_offset) o = synth_patch_snapshot_no_param;
    // Offset 49 matches coordinates {0, 3, 1} at 16 parameters a module: 3 * 16 + 1.
    snap.param_offset[3] = 49; // mix_aux osc2
    snap.param_value[3] = 127;
    snap.param_offset[7] = 100;
    snap.param_value[7] = 0;
    EXPECT_TRUE(s.update_with_snapshot(patch.param, snap));
    EXPECT_FLOAT_EQ(s.amplitude(4), 1.0f);
    EXPECT_FLOAT_EQ(s.amplitude(0), 1.0f);
    EXPECT_FALSE(s.update_with_snapshot(patch.param, snap)) << "nothing changed";

    // While snapshots arrive, edits of the mix do not fight them.
    auto c = s.patch_did_update(patch.param, edit(patch, {0, 2, 0}, 0));
    EXPECT_FALSE(c.amplitudes);
    // No snapshot entry named this level, yet it is held at its old value too: once snapshots
    // arrive, patch edits stop driving all the amplitudes checked here.
    EXPECT_FLOAT_EQ(s.amplitude(0), 1.0f);
    // Cleared feedback falls back to the patch.
    EXPECT_TRUE(s.clear_feedback(patch.param));
    // Both levels are read again from the patch: the first was edited to 0 just above, the second
    // has been 0 there since the start and only the snapshot had raised it.
    EXPECT_FLOAT_EQ(s.amplitude(0), 0.0f);
    EXPECT_FLOAT_EQ(s.amplitude(4), 0.0f);
    c = s.patch_did_update(patch.param, edit(patch, {0, 3, 1}, 127));
    EXPECT_TRUE(c.amplitudes);
    EXPECT_FLOAT_EQ(s.amplitude(4), 1.0f);
}

TEST(SignalFlow, LayoutStaysInsideAndKeepsItsColumns) {
    // Slot 2 holds 255, which the layout treats as both buses: its y of 27 below is midway between
    // the main box at 11 and the aux box at 43.
    const uint8_t buses[5] = {0, 1, 255, 0, 1};
    for (int width : {500, 700, 1000, 1400}) {
        const auto l = feedback_signal_layout_for(width, 80, buses);
        std::vector<feedback_irect> boxes(std::begin(l.osc), std::end(l.osc));
        boxes.insert(boxes.end(), std::begin(l.fx), std::end(l.fx));
        boxes.insert(boxes.end(), std::begin(l.fixed), std::end(l.fixed));
        for (const auto& b : boxes) {
            EXPECT_GE(b.x, 0) << width;
            EXPECT_GE(b.y, 0) << width;
            EXPECT_LE(b.right(), width) << width;
            EXPECT_LE(b.y + b.h, 80) << width;
            EXPECT_GT(b.w, 0) << width;
        }
        // Left to right: oscillators, buses, effects, pan, reverb, out.
        EXPECT_LT(l.osc[0].right(), l.fixed[feedback_signal::box_main].x);
        EXPECT_LT(l.fixed[feedback_signal::box_main].right(), l.fx[0].x);
        for (int j = 0; j < 4; ++j) EXPECT_LT(l.fx[j].right(), l.fx[j + 1].x);
        EXPECT_LT(l.fx[4].right(), l.fixed[feedback_signal::box_pan].x);
        EXPECT_LT(l.fixed[feedback_signal::box_pan].right(), l.fixed[feedback_signal::box_reverb].x);
        EXPECT_LT(l.fixed[feedback_signal::box_reverb].right(), l.fixed[feedback_signal::box_out].x);
    }
    // One size worked by hand: 990 wide after the margins, columns of 90, boxes 84 x 23.
    const auto l = feedback_signal_layout_for(1000, 80, buses);
    // A box of 84 in a column of 90 leaves 3 on each side, so with a margin of 5 the first
    // column's boxes start at x = 8.
    EXPECT_TRUE(l.osc[2] == (feedback_irect{8, 51, 84, 23}));
    EXPECT_TRUE(l.fixed[feedback_signal::box_main] == (feedback_irect{127, 11, 84, 23}));
    EXPECT_TRUE(l.fixed[feedback_signal::box_aux] == (feedback_irect{127, 43, 84, 23}));
    // Three columns right of the main bus box: 127 + 3 * 90 = 397.
    EXPECT_TRUE(l.fx[2] == (feedback_irect{397, 27, 84, 23}));
}

} // namespace

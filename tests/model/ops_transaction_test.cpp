#include <gtest/gtest.h>

#include <cstring>

#include "tests/model/ops_test_util.h"

using namespace ops_test;

namespace {

TEST(OpsUpdateRecord, ParamUpdatedFollowsTheStateRules) {
    struct Case {
        uint8_t state, p, expected;
    } cases[] = {
        {32, 5, 5},  // first change: that index
        {5, 5, 5},   // same index again
        {5, 6, 33},  // a second index: whole module
        {33, 6, 33}, // whole stays whole
        {32, 0, 0},  {31, 0, 33},
    };
    for (const Case& c : cases) {
        synth_patch_update_module_t m{c.state};
        m.param_updated(c.p);
        EXPECT_EQ(m.state, c.expected) << int(c.state) << " + " << int(c.p);
    }
    synth_patch_update_module_t m;
    EXPECT_FALSE(m.has_update());
    m.param_updated(31);
    EXPECT_TRUE(m.is_param_index());
    EXPECT_FALSE(m.is_whole_module());
    m.module_updated();
    EXPECT_TRUE(m.is_whole_module());
    EXPECT_FALSE(m.is_param_index());
}

TEST(OpsUpdateRecord, MergeCountAndWholePatch) {
    synth_patch_update_t a, b;
    EXPECT_TRUE(a.empty());
    uint8_t first = 99;
    EXPECT_EQ(a.whole_module_update_count(&first), 0u);
    EXPECT_EQ(first, 99) << "untouched when there is none";

    a[3].param_updated(4);
    b[3].param_updated(4);
    b[7].param_updated(2);
    b[9].module_updated();
    b[12].module_updated();
    a.merge(b);
    EXPECT_EQ(a[3].state, 4);
    EXPECT_EQ(a[7].state, 2);
    EXPECT_EQ(a[9].state, 33);
    EXPECT_EQ(a.whole_module_update_count(&first), 2u);
    EXPECT_EQ(first, 9);
    EXPECT_FALSE(a.is_whole_patch());

    synth_patch_update_t c;
    c[3].param_updated(5);
    a.merge(c);
    EXPECT_EQ(a[3].state, 33) << "a second parameter makes the entry whole";

    a.update_all();
    EXPECT_TRUE(a.is_whole_patch());
    EXPECT_EQ(a.whole_module_update_count(), 64u);
}

TEST(OpsTransaction, RecordIsTwoWordsAndCarriesAFullPointer) {
    EXPECT_LE(sizeof(synth_patch_transaction_t), 2 * sizeof(void*));
    static uint8_t source[synth_patch_param_size];
    const synth_patch_transaction_t t = synth_patch_transaction_t::whole_patch(source);
    EXPECT_EQ(t.kind, synth_patch_transaction_kind_whole_patch);
    EXPECT_EQ(t.patch, source);
}

TEST(OpsTransaction, WholePatchCopiesAndUnknownKindsAreIgnored) {
    editor e;
    synth_patch_t other = synth_patch_bypass();
    synth_patch_transaction_t ts[3];
    ts[0].kind = 0;
    ts[1].kind = 6;
    ts[1].op = {OSC, 0, 0, 5};
    ts[2] = synth_patch_transaction_t::whole_patch(other.param);
    synth_patch_transaction_process(e.data(), ts, 2, e.update);
    EXPECT_TRUE(e.update.empty());
    EXPECT_EQ(e.at(OSC, 0)[0], 27);
    synth_patch_transaction_process(e.data(), ts, 3, e.update);
    EXPECT_EQ(std::memcmp(e.data(), other.param, synth_patch_param_size), 0);
    EXPECT_TRUE(e.update.is_whole_patch());
}

TEST(OpsSetParam, ClampsByKindAndIgnoresTheCurrentValue) {
    editor e;
    e.set(FX, 0, 0, 1); // modal resonator: voices is an integer 1..3, quality an ordinal of 5
    e.clear_update();
    struct Case {
        uint8_t s, j, p, value, expected;
    } cases[] = {
        {FX, 0, 12, 200, 4},  // ordinal at or above the count: count - 1
        {FX, 0, 8, 0, 1},     // integer below the minimum
        {FX, 0, 8, 9, 3},     // integer above the maximum
        {FX, 0, 4, 200, 127}, // continuous: 127
        {GEN, 0, 1, 20, 8},   // colour has 9 values
        {MAP, 5, 0, 47, 46},  // value source has 47 values
    };
    for (const Case& c : cases) {
        e.set(c.s, c.j, c.p, c.value);
        EXPECT_EQ(e.at(c.s, c.j)[c.p], c.expected) << int(c.s) << "." << int(c.j) << "." << int(c.p);
    }

    // Setting the current value records nothing, even if clamping would change it.
    e.at(FX, 0)[8] = 9; // out of range byte, as a device could send
    e.clear_update();
    e.set(FX, 0, 8, 9);
    EXPECT_TRUE(e.update.empty());
    EXPECT_EQ(e.at(FX, 0)[8], 9);

    // A single change records that parameter only.
    e.set(FX, 0, 5, 11);
    EXPECT_EQ(e.update[index_of(FX, 0)].state, 5);
}

TEST(OpsSetParam, OutOfRangeCoordinatesAndMissingModulesDoNothing) {
    editor e;
    e.at(OSC, 1)[0] = 0x80; // unrecognised module type: no module
    const synth_patch_t before = e.patch;
    e.set(OSC, 1, 0, 3);
    e.set(OSC, 0, 4, 3); // sine has 4 parameters
    e.set(OSC, 3, 0, 3); // no fourth oscillator
    e.set(7, 0, 0, 3);   // no such section
    e.apply(synth_patch_transaction_t::reset_param({OSC, 1, 0}));
    EXPECT_EQ(std::memcmp(&before, &e.patch, sizeof before), 0);
    EXPECT_TRUE(e.update.empty());
}

// Type changes: parameters of a new type get their defaults; mappings into the
// instance keep, follow or lose their destination by the destination lists.
TEST(OpsSetParam, TypeChangeResetsParametersAndRetargetsMappings) {
    struct Case {
        const char* name;
        uint8_t section, from, to;
        uint8_t d_before, d_after;
    } cases[] = {
        // osc bow (dests 32 1 2) -> wind (32 1 2 3)
        {"bow expression", OSC, 1, 2, 0, 0},
        {"bow timbre", OSC, 1, 2, 1, 1},
        {"bow pressure -> wind color", OSC, 1, 2, 2, 2},
        {"beyond bow's list, inside wind's", OSC, 1, 2, 3, 3},
        {"none stays none", OSC, 1, 2, 127, 127},
        // wind -> strike (32 1 2): flow's position is past strike's list
        {"wind flow", OSC, 2, 3, 3, 127},
        // fx fm_operator (32 2 3 4 6 7 8 9) -> delay (2 3 4 5 6): no expression there
        {"fm expression", FX, 29, 30, 0, 127},
        {"fm index -> delay position 1", FX, 29, 30, 1, 1},
        // delay -> fm_operator: position 0 becomes the expression, not a parameter
        {"delay first -> fm expression slot", FX, 30, 29, 0, 127},
    };
    for (const Case& c : cases) {
        editor e;
        e.set(c.section, 0, 0, c.from);
        e.mapping(5, 2, synth_metapatch_module_list_value({c.section, 0}), c.d_before);
        e.mapping(6, 0, synth_metapatch_module_list_value({c.section, 0}), c.d_before); // unassigned
        e.clear_update();
        e.set(c.section, 0, 0, c.to);
        EXPECT_EQ(e.at(MAP, 5)[2], c.d_after) << c.name;
        EXPECT_EQ(e.at(MAP, 6)[2], c.d_before) << c.name << ": a mapping with source 0 is not re-targeted";
        EXPECT_TRUE(e.update[index_of(MAP, 5)].is_whole_module()) << c.name;
        EXPECT_FALSE(e.update[index_of(MAP, 6)].has_update()) << c.name;
        EXPECT_TRUE(e.update[index_of(c.section, 0)].is_whole_module()) << c.name;
    }
}

TEST(OpsSetParam, BowToWindKeepsEqualTypesAndResetsTheRest) {
    editor e;
    e.set(OSC, 0, 0, 1); // bow
    uint8_t* osc = e.at(OSC, 0);
    osc[1] = 10;         // timbre
    osc[2] = 20;         // pressure
    osc[3] = 99;         // beyond bow's parameters
    osc[5] = 77;         // beyond wind's parameters too
    e.set(OSC, 0, 0, 2); // wind
    EXPECT_EQ(osc[1], 10) << "timbre: same type, kept";
    EXPECT_EQ(osc[2], 20) << "pressure and color are both plain: kept";
    EXPECT_EQ(osc[3], 64) << "flow is new: its default";
    EXPECT_EQ(osc[5], 77) << "bytes past the new module's parameters are left alone";

    // wind -> strike: parameter 3 changes type (flow -> trigger source).
    e.set(OSC, 0, 0, 3);
    EXPECT_EQ(osc[3], 1);

    // Resetting the type byte sets "none", with the same consequences.
    e.mapping(4, 2, 8, 1);
    e.apply(synth_patch_transaction_t::reset_param({OSC, 0, 0}));
    EXPECT_EQ(osc[0], 0);
    EXPECT_EQ(e.at(MAP, 4)[2], 127);
}

TEST(OpsSetParam, MappingDestinationIsKeptInsideTheDestinationModule) {
    struct Case {
        const char* name;
        uint8_t param, value;
        uint8_t module_after, param_after;
    } cases[] = {
        // mapping 7 starts at module 1 (velocity envelope, 11 destinations), param 9
        {"to the arp (3 destinations): the last one", 1, 7, 7, 2},
        {"to macros2 (no destinations): 0", 1, 6, 6, 0},
        {"to an empty oscillator (none): 0", 1, 9, 9, 0},
        {"param past the list: the last one", 2, 40, 1, 10},
    };
    for (const Case& c : cases) {
        editor e;
        e.mapping(7, 2, 1, 9);
        e.clear_update();
        e.set(MAP, 7, c.param, c.value);
        EXPECT_EQ(e.at(MAP, 7)[1], c.module_after) << c.name;
        EXPECT_EQ(e.at(MAP, 7)[2], c.param_after) << c.name;
        EXPECT_TRUE(e.update[index_of(MAP, 7)].is_whole_module()) << c.name;
    }

    editor e;
    e.at(OSC, 2)[0] = 0x90; // osc 3 holds no module
    e.mapping(7, 2, 1, 9);
    e.set(MAP, 7, 1, 10);
    EXPECT_EQ(e.at(MAP, 7)[1], 0);
    EXPECT_EQ(e.at(MAP, 7)[2], 0);
}

// Modulators and the mappings that name them by position, before and after moving
// MOD1 to position 3.
TEST(OpsMoveModule, MovingMod1ToPosition3RewritesEveryReference) {
    editor e;
    uint8_t* mod = e.at(MOD, 0);
    (void)mod;
    e.at(MOD, 1)[0] = 5;  // MOD2: envelope
    e.at(MOD, 3)[0] = 13; // MOD4: xform reading MOD2
    e.at(MOD, 3)[1] = 13;
    e.mapping(3, 12, 0, 0);     // source MOD1
    e.mapping(4, 15, 0, 0);     // source MOD4
    e.mapping(5, 13, 0, 0, 15); // source MOD2, sidechain MOD4
    e.mapping(6, 0, 16, 0);     // unassigned, into MOD1
    e.mapping(7, 2, 19, 0);     // into MOD4
    e.clear_update();

    e.apply(synth_patch_transaction_t::move_module(MOD, 0, 3));

    EXPECT_EQ(e.at(MOD, 0)[0], 5);
    EXPECT_EQ(e.at(MOD, 2)[0], 13);
    EXPECT_EQ(e.at(MOD, 3)[0], 1);
    EXPECT_EQ(e.at(MAP, 3)[0], 15) << "MOD1 now sits at MOD4";
    EXPECT_EQ(e.at(MAP, 4)[0], 14) << "MOD4 now sits at MOD3";
    EXPECT_EQ(e.at(MAP, 5)[0], 12);
    EXPECT_EQ(e.at(MAP, 5)[9], 14);
    EXPECT_EQ(e.at(MAP, 2)[9], 15) << "the sensible patch's sidechain MOD1";
    EXPECT_EQ(e.at(MAP, 6)[1], 19) << "destinations follow, assigned or not";
    EXPECT_EQ(e.at(MAP, 7)[1], 18);
    EXPECT_EQ(e.at(MOD, 2)[1], 12) << "the xform's input MOD2 moved to MOD1";
    for (uint8_t j = 0; j < 4; ++j) EXPECT_TRUE(e.update[index_of(MOD, j)].is_whole_module());
    for (uint8_t j : {2, 3, 4, 5, 6, 7}) EXPECT_TRUE(e.update[index_of(MAP, j)].is_whole_module()) << int(j);
    EXPECT_FALSE(e.update[index_of(MAP, 0)].has_update());
    EXPECT_FALSE(e.update[index_of(MOD, 4)].has_update());
}

TEST(OpsMoveModule, SwapExchangesInstancesAndReferences) {
    editor e;
    e.at(FX, 1)[0] = 30;    // delay
    e.at(FX, 3)[0] = 25;    // chorus
    e.mapping(3, 2, 12, 1); // into fx 1
    e.mapping(4, 2, 14, 1); // into fx 3
    e.mapping(5, 2, 13, 1); // into fx 2: untouched
    e.clear_update();
    e.apply(synth_patch_transaction_t::swap_module(FX, 1, 3));
    EXPECT_EQ(e.at(FX, 1)[0], 25);
    EXPECT_EQ(e.at(FX, 3)[0], 30);
    EXPECT_EQ(e.at(MAP, 3)[1], 14);
    EXPECT_EQ(e.at(MAP, 4)[1], 12);
    EXPECT_EQ(e.at(MAP, 5)[1], 13);
    EXPECT_FALSE(e.update[index_of(MAP, 5)].has_update());

    // Modulator swaps rewrite value sources both ways.
    e.at(MOD, 2)[0] = 13;
    e.at(MOD, 2)[1] = 12; // xform reading MOD1
    e.mapping(6, 14, 0, 0, 12);
    e.apply(synth_patch_transaction_t::swap_module(MOD, 0, 2));
    EXPECT_EQ(e.at(MOD, 0)[0], 13);
    EXPECT_EQ(e.at(MOD, 0)[1], 14);
    EXPECT_EQ(e.at(MAP, 6)[0], 12);
    EXPECT_EQ(e.at(MAP, 6)[9], 14);
}

TEST(OpsMoveModule, RefusedMovesChangeNothing) {
    struct Case {
        uint8_t kind, section, a, b;
    } cases[] = {
        {synth_patch_transaction_kind_move_module, GEN, 0, 3}, // general is not movable
        {synth_patch_transaction_kind_swap_module, GEN, 0, 3},
        {synth_patch_transaction_kind_move_module, FX, 2, 2},
        {synth_patch_transaction_kind_swap_module, MOD, 4, 4},
        {synth_patch_transaction_kind_move_module, OSC, 0, 3}, // past the instance count
        {synth_patch_transaction_kind_swap_module, MAP, 32, 0},
        {synth_patch_transaction_kind_move_module, 5, 0, 1}, // no such section
    };
    for (const Case& c : cases) {
        editor e;
        e.at(GEN, 3)[0] = 17;
        const synth_patch_t before = e.patch;
        synth_patch_transaction_t t;
        t.kind = c.kind;
        t.op = {c.section, c.a, c.b, 0};
        e.apply(t);
        EXPECT_EQ(std::memcmp(&before, &e.patch, sizeof before), 0) << int(c.kind) << " " << int(c.section);
        EXPECT_TRUE(e.update.empty());
    }
}

} // namespace

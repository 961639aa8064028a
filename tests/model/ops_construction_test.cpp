/*
 * Checks the ready-made patches byte by byte, then the operations that edit a patch through
 * transactions. An operation test prepares an editor, runs the operation with a callback and
 * checks the resulting bytes together with the logged transactions. A callback that returns false
 * refuses a transaction, and the operation must then stop. The expectations rely on the editor
 * starting with the default patch's mappings in slots 0 to 2, which is why the tests mostly add
 * their own from slot 3 on. Changing those defaults therefore shifts slot numbers and counts
 * throughout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/model/ops_test_util.h"

using namespace ops_test;

namespace {

TEST(OpsConstruction, SensiblePatchBytes) {
    synth_patch_t p = synth_patch_default();
    // Points into p, so the checks below read the patch itself and not a copy.
    uint8_t* d = p.param;
    EXPECT_STREQ(p.name, "(empty)");
    EXPECT_EQ(p.name_end, 0);
    // osc 0 sine at its pitch defaults, the other oscillators and all effects empty.
    const uint8_t osc0[] = {27, 1, 64, 64};
    EXPECT_EQ(std::memcmp(at(d, OSC, 0), osc0, 4), 0);
    EXPECT_EQ(at(d, OSC, 1)[0], 0);
    for (uint8_t j = 0; j < 5; ++j) EXPECT_EQ(at(d, FX, j)[0], 0);
    EXPECT_EQ(at(d, MOD, 0)[0], 1);
    EXPECT_EQ(at(d, MOD, 0)[1], 64);
    for (uint8_t j = 1; j < 16; ++j) EXPECT_EQ(at(d, MOD, j)[0], 0);
    // The three mappings, all 11 bytes (the rest at the mapping defaults).
    const uint8_t m0[11] = {1, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64};
    const uint8_t m1[11] = {2, 5, 0, 127, 0, 127, 64, 0, 127, 0, 64};
    // Byte 0 is the source, 1 the destination module, 2 the position in that module's list of
    // destinations and 3 the amount; 9 and 10 are the sidechain and its amount. This one goes from
    // source 3 to position 3 of module 0 at 64, with sidechain 12, the first modulator, at 70.
    const uint8_t m2[11] = {3, 0, 3, 64, 0, 127, 64, 0, 127, 12, 70};
    // Source 0 means unassigned. The remaining bytes still hold the mapping defaults, and slots 3
    // to 31 must all look like this.
    const uint8_t m3[11] = {0, 0, 0, 127, 0, 127, 64, 0, 127, 0, 64};
    EXPECT_EQ(std::memcmp(at(d, MAP, 0), m0, 11), 0);
    EXPECT_EQ(std::memcmp(at(d, MAP, 1), m1, 11), 0);
    EXPECT_EQ(std::memcmp(at(d, MAP, 2), m2, 11), 0);
    for (uint8_t j = 3; j < 32; ++j) EXPECT_EQ(std::memcmp(at(d, MAP, j), m3, 11), 0) << int(j);
    // General modules at their defaults, for example the patch volume and the reverb.
    EXPECT_EQ(at(d, GEN, 0)[0], 127);
    const uint8_t reverb[] = {0, 13, 32, 38, 64, 64};
    EXPECT_EQ(std::memcmp(at(d, GEN, 4), reverb, 6), 0);

    // The test patch has the same parameters as the default and differs by name, which is enough
    // for it not to count as empty further down.
    const synth_patch_t t = synth_patch_test();
    EXPECT_STREQ(t.name, "(test)");
    EXPECT_EQ(std::memcmp(t.param, p.param, synth_patch_param_size), 0);
}

TEST(OpsConstruction, InitKeepsTypedBytesPastTheTypeByte) {
    uint8_t d[synth_patch_param_size];
    // Filling with 5 tells a byte that init wrote from one it left alone, as long as the default
    // isn't 5 as well.
    std::memset(d, 5, sizeof d);
    at(d, OSC, 2)[0] = 0x80;
    synth_metapatch_init(d);
    EXPECT_EQ(at(d, OSC, 0)[0], 0);
    EXPECT_EQ(at(d, OSC, 0)[1], 5) << "an empty slot's other bytes are not interpreted";
    EXPECT_EQ(at(d, OSC, 2)[0], 0x80) << "an instance without a module is skipped";
    // General modules have no type byte to clear, so their parameters are set to defaults
    // directly.
    EXPECT_EQ(at(d, GEN, 1)[6], 1) << "velocity envelope sustain_min default";
    // The last byte of the last mapping shows that init reaches the end of the section.
    EXPECT_EQ(at(d, MAP, 31)[10], 64);

    const synth_patch_t b = synth_patch_bypass();
    EXPECT_EQ(b.name[0], 0);
    // The cast is needed because the helper takes a mutable pointer; the byte is only read.
    EXPECT_EQ(at(const_cast<uint8_t*>(b.param), GEN, 0)[0], 0) << "volume 0";
    // Offset 128 is the type byte of the first oscillator.
    EXPECT_EQ(b.param[128], 0) << "no oscillator";
}

TEST(OpsConstruction, EmptyTest) {
    EXPECT_TRUE(synth_patch_is_empty(synth_patch_default()));
    EXPECT_FALSE(synth_patch_is_empty(synth_patch_test()));
    EXPECT_FALSE(synth_patch_is_empty(synth_patch_bypass()));

    // Emptiness is no plain comparison with the default patch: some edits in the table leave a
    // patch empty. The raw offsets are type bytes, 148 for the second oscillator (128 plus a slot
    // of 20), 188 for the first effect and 288 for the first modulator. The lambdas must not
    // capture anything, or they would no longer convert to the function pointer.
    struct Case {
        const char* name;
        void (*change)(synth_patch_t&);
        bool empty;
    } cases[] = {
        {"renamed", [](synth_patch_t& p) { p.name[0] = 'X'; }, false},
        {"longer name", [](synth_patch_t& p) { std::strcpy(p.name, "(empty)2"); }, false},
        {"coloured", [](synth_patch_t& p) { p.param[1] = 3; }, false},
        {"second oscillator", [](synth_patch_t& p) { p.param[148] = 27; }, false},
        {"an effect", [](synth_patch_t& p) { p.param[188] = 30; }, false},
        {"mod 0 emptied", [](synth_patch_t& p) { p.param[288] = 0; }, true},
        {"mod 0 envelope", [](synth_patch_t& p) { p.param[288] = 5; }, false},
        {"mapping 1 from Control B", [](synth_patch_t& p) { at(p.param, MAP, 1)[0] = 3; }, true},
        {"mapping 1 from MOD1", [](synth_patch_t& p) { at(p.param, MAP, 1)[0] = 12; }, false},
        {"mapping 3 used", [](synth_patch_t& p) { at(p.param, MAP, 3)[0] = 4; }, false},
        {"volume changed", [](synth_patch_t& p) { p.param[0] = 3; }, true},
    };
    for (const Case& c : cases) {
        // A new default patch for each case keeps one edit from leaking into the next.
        synth_patch_t p = synth_patch_default();
        c.change(p);
        EXPECT_EQ(synth_patch_is_empty(p), c.empty) << c.name;
    }
}

TEST(OpsAddMapping, EmitsTheElevenBytesIntoTheFirstFreeSlot) {
    editor e;
    e.at(MAP, 3)[0] = 5;  // slot 3 used, slot 4 free
    e.at(FX, 2)[0] = 8;   // ladder filter: destinations 2 4 5 6
    e.at(MAP, 4)[7] = 99; // stale byte in the free slot
    ASSERT_TRUE(synth_patch_operation_add_mapping(e.data(), 30, {FX, 2, 5}, 64, e.callback(), 46, 96));
    // One transaction per byte, defaults included, which is how the stale 99 in byte 7 gets
    // replaced by 0.
    ASSERT_EQ(e.log.size(), 11u);
    for (uint8_t i = 0; i < 11; ++i) {
        EXPECT_EQ(e.log[i].kind, synth_patch_transaction_kind_set_param);
        EXPECT_EQ(e.log[i].op.section, MAP);
        EXPECT_EQ(e.log[i].op.module, 4);
        EXPECT_EQ(e.log[i].op.param, i);
    }
    // Effect slots are destination modules from 11 on, so effect 2 is 13. Parameter 5 is third in
    // the list 2 4 5 6, hence position 2.
    const uint8_t expected[11] = {30, 13, 2, 64, 0, 127, 64, 0, 127, 46, 96};
    EXPECT_EQ(std::memcmp(e.at(MAP, 4), expected, 11), 0);

    // Without a sidechain its amount stays the default.
    ASSERT_TRUE(synth_patch_operation_add_mapping(e.data(), 31, {FX, 2, 4}, 127, e.callback(), 0, 10));
    // The first call filled slot 4, so this mapping lands in slot 5. With sidechain 0 the 10
    // passed as its amount is dropped in favour of 64.
    EXPECT_EQ(e.at(MAP, 5)[9], 0);
    EXPECT_EQ(e.at(MAP, 5)[10], 64);
}

TEST(OpsAddMapping, SkipsUnmappableDestinationsAndFailsWhenFullOrRefused) {
    editor e;
    // Ladder filter mode (3) is not in its destination list: success, nothing added.
    e.at(FX, 0)[0] = 8;
    EXPECT_TRUE(synth_patch_operation_add_mapping(e.data(), 30, {FX, 0, 3}, 64, e.callback()));
    // An instance without a module: the same.
    e.at(FX, 1)[0] = 0x80;
    EXPECT_TRUE(synth_patch_operation_add_mapping(e.data(), 30, {FX, 1, 2}, 64, e.callback()));
    EXPECT_TRUE(e.log.empty());

    // The callback refuses the third byte.
    int calls = 0;
    EXPECT_FALSE(synth_patch_operation_add_mapping(e.data(), 30, {FX, 0, 4}, 64,
                                                   [&](const synth_patch_transaction_t&) { return ++calls < 3; }));
    // Calls 1 and 2 are accepted and the third is refused; a count of exactly 3 shows that no
    // further byte is offered after the refusal.
    EXPECT_EQ(calls, 3);

    for (uint8_t j = 0; j < 32; ++j) e.at(MAP, j)[0] = 1;
    EXPECT_TRUE(synth_metapatch_is_mapping_section_full(e.data()));
    // 32 is one past the last slot and stands for none free.
    EXPECT_EQ(synth_metapatch_first_unassigned_mapping_slot(e.data()), 32);
    EXPECT_FALSE(synth_patch_operation_add_mapping(e.data(), 30, {FX, 0, 4}, 64, e.callback()));
    EXPECT_TRUE(e.log.empty());
    // Freeing only the last slot shows that the search covers the whole section.
    e.at(MAP, 31)[0] = 0;
    EXPECT_FALSE(synth_metapatch_is_mapping_section_full(e.data()));
    EXPECT_EQ(synth_metapatch_first_unassigned_mapping_slot(e.data()), 31);
}

TEST(OpsCompact, EffectsCloseUpWithTheirMappings) {
    editor e;
    const uint8_t delay = 30, chorus = 25;
    e.at(FX, 1)[0] = delay;
    e.at(FX, 3)[0] = chorus;
    // The arguments are slot, source, destination module and position, with an optional sidechain
    // as the fifth.
    e.mapping(3, 2, 12, 1); // into the delay (fx 1)
    e.mapping(4, 2, 14, 1); // into the chorus (fx 3)
    synth_patch_operation_compact_section(e.data(), FX, e.callback());
    const uint8_t types[5] = {delay, chorus, 0, 0, 0};
    for (uint8_t j = 0; j < 5; ++j) EXPECT_EQ(e.at(FX, j)[0], types[j]) << int(j);
    // The delay moves from effect 1 to 0, so destination 12 becomes 11; the chorus moves from 3 to
    // 1, so 14 becomes 12.
    EXPECT_EQ(e.at(MAP, 3)[1], 11);
    EXPECT_EQ(e.at(MAP, 4)[1], 12);
    // Two swaps and nothing else: the mappings follow as part of a swap, without transactions of
    // their own. The effects also keep their order.
    ASSERT_EQ(e.log.size(), 2u);
    EXPECT_EQ(e.log[0].kind, synth_patch_transaction_kind_swap_module);
}

TEST(OpsCompact, ModulatorsCloseUpWithTheirValueSourcesAndStopOnRefusal) {
    editor e;
    // Empties the first slot so that both modulators have a gap to close.
    e.at(MOD, 0)[0] = 0;
    e.at(MOD, 2)[0] = 1;       // MOD3
    e.at(MOD, 5)[0] = 5;       // MOD6
    e.mapping(3, 14, 0, 0);    // from MOD3
    e.mapping(4, 2, 0, 0, 17); // sidechain MOD6
    // Must be copied before compacting, since the refusal check below needs a section that still
    // has gaps.
    editor copy = e;
    synth_patch_operation_compact_section(e.data(), MOD, e.callback());
    EXPECT_EQ(e.at(MOD, 0)[0], 1);
    EXPECT_EQ(e.at(MOD, 1)[0], 5);
    // Modulator sources start at 12 for MOD1. MOD3 moves to the first slot, so source 14 becomes
    // 12, and MOD6 moves to the second, so sidechain 17 becomes 13.
    EXPECT_EQ(e.at(MAP, 3)[0], 12);
    EXPECT_EQ(e.at(MAP, 4)[9], 13);
    // A swap renames both sides: the empty first slot trades places with the third, and a
    // reference to it goes from 12 to 14.
    EXPECT_EQ(e.at(MAP, 2)[9], 0 + 14) << "the sensible sidechain MOD1 named an empty slot that moved to MOD3";

    int calls = 0;
    synth_patch_operation_compact_section(copy.data(), MOD, [&](const synth_patch_transaction_t&) {
        ++calls;
        return false;
    });
    // Two swaps were due, so a single call shows that the refusal ended the run.
    EXPECT_EQ(calls, 1);

    // Sections that cannot move are left alone.
    calls = 0;
    // The comma expression counts the call and still accepts it, so a count of 0 can't be the
    // result of an early stop.
    synth_patch_operation_compact_section(copy.data(), GEN,
                                          [&](const synth_patch_transaction_t&) { return ++calls, true; });
    synth_patch_operation_compact_section(copy.data(), 9,
                                          [&](const synth_patch_transaction_t&) { return ++calls, true; });
    EXPECT_EQ(calls, 0);
}

// The sources sit on the edges of the macro range: 28 and 41 are released, 27 and 42 are kept. A
// macro in the sidechain alone is enough to release the mapping.
TEST(OpsMatrixMappings, RemoveReleasesMacroMappingsOnly) {
    editor e;
    e.mapping(3, 28, 0, 0);     // Timbre
    e.mapping(4, 2, 0, 0, 41);  // sidechain FX 2
    e.mapping(5, 42, 0, 0);     // chord velocity: not a macro
    e.mapping(6, 27, 0, 0, 42); // MOD16: not a macro
    synth_patch_operation_remove_matrix_mappings(e.data(), e.callback());
    EXPECT_EQ(e.at(MAP, 3)[0], 0);
    EXPECT_EQ(e.at(MAP, 4)[0], 0);
    EXPECT_EQ(e.at(MAP, 5)[0], 42);
    EXPECT_EQ(e.at(MAP, 6)[0], 27);
    // One transaction per released mapping; the default mappings in slots 0 to 2 cause none.
    EXPECT_EQ(e.log.size(), 2u);
}

TEST(OpsMappingQueries, SourcesAndParameters) {
    editor e;
    // Needs room for 64 entries, because each of the 32 slots can be listed once for its source
    // and once for its sidechain.
    uint8_t out[synth_metapatch_mappings_using_source_max];
    // Source 0, which means unassigned, and 47 are both answered with 33 instead of a list.
    EXPECT_EQ(synth_metapatch_mappings_using_source(e.data(), 0, out), 33);
    EXPECT_EQ(synth_metapatch_mappings_using_source(e.data(), 47, out), 33);

    e.mapping(5, 12, 0, 0, 12); // MOD1 as both source and sidechain: listed twice
    EXPECT_EQ(synth_metapatch_mappings_using_source(e.data(), 12, out), 3);
    // Slots matching by source come first, then those matching by sidechain: 5, then 2 from the
    // default sidechain MOD1, then 5 again.
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 5);

    // Every slot using one source twice fills all 64 entries.
    for (uint8_t j = 0; j < 32; ++j) e.mapping(j, 20, 0, 0, 20);
    EXPECT_EQ(synth_metapatch_mappings_using_source(e.data(), 20, out), 64);
    EXPECT_TRUE(synth_patch_operation_has_mapping_with_source_or_sidechain(e.data(), 20));
    EXPECT_FALSE(synth_patch_operation_has_mapping_with_source_or_sidechain(e.data(), 21));
    e.mapping(0, 0, 0, 0, 21);
    EXPECT_FALSE(synth_patch_operation_has_mapping_with_source_or_sidechain(e.data(), 21))
        << "an unassigned slot does not count";

    // A new editor brings back the default mappings, which the loop above has overwritten.
    editor f;
    uint8_t to[32];
    // general fine pitch (param 3) is destination position 3 of module Patch.
    EXPECT_EQ(synth_metapatch_mappings_to_param(f.data(), {GEN, 0, 3}, to), 1);
    // Slot 2 is the default mapping into position 3 of module 0, so it is listed before the test
    // adds one.
    EXPECT_EQ(to[0], 2);
    f.mapping(9, 0, 0, 3); // unassigned: not listed
    f.mapping(10, 7, 0, 3);
    EXPECT_EQ(synth_metapatch_mappings_to_param(f.data(), {GEN, 0, 3}, to), 2);
    EXPECT_EQ(to[1], 10);
    // A slot is listed at most once here, so 33 can't be mistaken for a count of the 32 slots. It
    // marks a parameter that can't be a destination, such as the type byte of an empty oscillator
    // in the last check.
    EXPECT_EQ(synth_metapatch_mappings_to_param(f.data(), {GEN, 0, 1}, to), 33) << "colour is not mappable";
    EXPECT_EQ(synth_metapatch_mappings_to_param(f.data(), {GEN, 0, 8}, to), 33) << "past the parameters";
    EXPECT_EQ(synth_metapatch_mappings_to_param(f.data(), {OSC, 1, 0}, to), 33);
}

} // namespace

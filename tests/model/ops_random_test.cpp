/*
 * Runs the random patch generator over many seeds and checks its output, then uses those patches
 * as varied input for swapping, moving, compacting, autofilling and writing and reading back.
 * Operations that work through a callback emit transactions, which are applied to the same patch
 * at once, so later steps see earlier results. The autofill tests at the end start from the
 * default patch instead and compare the added mappings slot by slot. Sources of randomness are
 * seeded or fixed, so a failure repeats from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/autofill.h"
#include "model/cpu_load.h"
#include "model/ops_internal.h"
#include "tests/model/ops_test_util.h"
#include "model/random.h"
#include "model/readwrite.h"

using namespace ops_test;

namespace {

// The bounds on how often a branch occurs are fractions of this count, so they follow when it
// changes; a very small count would make them unreliable.
constexpr uint64_t seed_count = 3000;

// A patch left over from earlier editing: every byte arbitrary, as the generator
// may be handed any patch.
synth_patch_t leftover(uint64_t seed) {
    synth_patch_t p;
    // The altered seed gives the garbage a different sequence from the one random_patch() feeds to
    // the generator with the plain seed.
    synth_random_t r(seed ^ 0xA5A5A5A5ull);
    for (auto& b : p.param) b = static_cast<uint8_t>(r.rnd(256));
    std::memset(p.name, 0, sizeof p.name + 1);
    return p;
}

// The generator runs over garbage, not over a cleared patch, so a byte it forgets to set shows up
// as an invalid or differing value in the tests.
synth_patch_t random_patch(uint64_t seed) {
    synth_patch_t p = leftover(seed);
    synth_random_t r(seed);
    synth_metapatch_init_random(p.param, r);
    return p;
}

// Calls f(section, instance, param, byte, type) for every interpreted byte.
template <typename F>
void for_each_param(const uint8_t* d, F f) {
    // Byte 0, the module's type, is visited as parameter 0. Bytes past param_count are left out,
    // and so is a slot whose type has no module record, since nothing describes its bytes.
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(d, {s, j});
            if (!m) continue;
            const uint8_t* bytes = synth_metapatch_module_param(d, {s, j});
            for (uint8_t i = 0; i < m->param_count; ++i) f(s, j, i, bytes[i], m->params[i]);
        }
}

// Integer bounds are inclusive, while an ordinal counts from 0: with three values it accepts 0, 1
// and 2. Other kinds may use 0 to 127.
bool valid(uint8_t v, const synth_metapatch_type_t* t) {
    switch (t->kind) {
        case synth_metapatch_type_kind_integer:
            return v >= t->min && v <= t->max;
        case synth_metapatch_type_kind_ordinal:
            return v < t->value_count;
        default:
            return v <= 127;
    }
}

// The interpreted bytes of a patch, as text, for comparing patches whatever their
// uninterpreted bytes hold.
std::string interpreted(const uint8_t* d) {
    // The string may contain zero bytes, so compare it as a std::string and not as a C string.
    // Type bytes are included, so a different module also makes a difference.
    std::string out;
    for_each_param(d, [&](uint8_t, uint8_t, uint8_t, uint8_t b, const synth_metapatch_param_t&) {
        out.push_back(static_cast<char>(b));
    });
    return out;
}

// Applies one transaction and throws the update away. The array must be the one the running
// operation reads, or the operation would not see its own changes. The result is always true, so
// no operation here meets a refusing callback.
bool apply_all(uint8_t* d, const synth_patch_transaction_t& t) {
    synth_patch_update_t u;
    synth_patch_transaction_process(d, &t, 1, u);
    return true;
}

TEST(OpsRandomSource, SameSeedSameValuesAndIntegersCoverTheirRange) {
    synth_random_t a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.next64();
        EXPECT_EQ(x, b.next64());
        // One differing value in the hundred is enough; two seeds may agree on single draws.
        differs = differs || x != c.next64();
    }
    EXPECT_TRUE(differs);

    synth_random_t r(7);
    for (const char* id : {"param", "modal_resonator_voice_count", "modal2_resonator_voice_count",
                           "arpeggiator_repeats", "sequencer_steps"}) {
        const synth_metapatch_type_t* t = synth_metapatch_type_find(id);
        ASSERT_NE(t, nullptr) << id;
        std::set<int> seen;
        // Enough draws to make a gap very unlikely: a range of 128 values would get about 31 draws
        // each.
        for (int i = 0; i < 4000; ++i) {
            const uint8_t v = synth_random_integer(t, r);
            ASSERT_GE(v, t->min) << id;
            ASSERT_LE(v, t->max) << id;
            seen.insert(v);
        }
        // With both bounds asserted for each draw, a set of this size can only mean that no value
        // is missing.
        EXPECT_EQ(seen.size(), size_t(t->max - t->min + 1)) << id << ": every value from minimum to maximum";
    }
}

// A source stuck on one value makes every "draw again" loop meet the same refusal
// each time: the generator must still finish, with a valid patch.
TEST(OpsRandomPatch, EveryRedrawLoopEndsWithAStuckSource) {
    // rnd() = 53: no exciter (53 mod 4 != 0), and every oscillator draw gives the
    // refused type 1; 0: always the exciter branch; others for the remaining loops.
    for (uint32_t value : {53u, 0u, 1u, 13u, 65535u}) {
        // The value goes into the upper 16 bits of the draw, where rnd() takes it from; 65535
        // still fits in 32 bits.
        uint32_t draw = value << 16;
        // The lambda captures nothing and gets the value through the context pointer, so draw has
        // to outlive the source.
        synth_random_t stuck([](void* c) { return *static_cast<uint32_t*>(c); }, &draw);
        synth_patch_t p = leftover(value);
        synth_metapatch_init_random(p.param, stuck);
        for_each_param(p.param, [&](uint8_t s, uint8_t j, uint8_t i, uint8_t b, const synth_metapatch_param_t& prm) {
            // Zero voices in the first effect is a deliberate setting of the exciter branch,
            // although it lies outside the type's range.
            const bool resonator_voices = s == FX && j == 0 && std::strcmp(prm.identifier, "voices") == 0 && b == 0;
            EXPECT_TRUE(resonator_voices || valid(b, prm.type))
                << value << " at " << int(s) << "." << int(j) << "." << int(i);
        });
        if (value == 53) {
            const uint8_t t = synth_metapatch_module_param(p.param, {OSC, 0})[0];
            EXPECT_EQ(t, synth_metapatch_osc_sine_order) << "after the bound, a plain sine";
        }
    }
}

TEST(OpsRandomPatch, SameSeedSamePatchWhateverWasThereBefore) {
    for (uint64_t seed = 0; seed < 200; ++seed) {
        // Patch a is generated over garbage and b over the default patch. Only interpreted bytes
        // are compared, as the rest may keep what was there before.
        synth_patch_t a = random_patch(seed);
        synth_patch_t b = synth_patch_default();
        synth_random_t r(seed);
        synth_metapatch_init_random(b.param, r);
        ASSERT_EQ(interpreted(a.param), interpreted(b.param)) << "seed " << seed;
    }
    // Guards against a generator that ignores its seed, which would pass the loop above.
    EXPECT_NE(interpreted(random_patch(1).param), interpreted(random_patch(2).param));
}

TEST(OpsRandomPatch, EveryByteIsAValidValueOfItsType) {
    // The miss counter is not tied to one patch, so only its change during this test is checked.
    const uint32_t misses_before = synth_ops::param_index_misses();
    int exciters = 0, resonator_voices_zero = 0;
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        const synth_patch_t p = random_patch(seed);
        const uint8_t* d = p.param;
        const uint8_t fx0 = synth_metapatch_module_param(d, {FX, 0})[0];
        for_each_param(d, [&](uint8_t s, uint8_t j, uint8_t i, uint8_t b, const synth_metapatch_param_t& prm) {
            // The exciter branch writes 0 voices into its resonator effect on purpose.
            if (s == FX && j == 0 && (fx0 == 1 || fx0 == 2) && std::strcmp(prm.identifier, "voices") == 0 && b == 0) {
                ++resonator_voices_zero;
                return;
            }
            ASSERT_TRUE(valid(b, prm.type)) << "seed " << seed << " at " << int(s) << "." << int(j) << "." << int(i)
                                            << " (" << prm.identifier << ") = " << int(b);
        });
        // for_each_param() skips slots without a record, so an unknown type byte would go
        // unnoticed above. This loop demands a record for every slot.
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j)
                ASSERT_NE(synth_metapatch_module(d, {s, j}), nullptr)
                    << "seed " << seed << " at " << int(s) << "." << int(j);
        const uint8_t osc0 = synth_metapatch_module_param(d, {OSC, 0})[0];
        if (osc0 >= 1 && osc0 <= 3) ++exciters;
    }
    EXPECT_EQ(synth_ops::param_index_misses(), misses_before) << "every named parameter exists";
    // Both branches ran (an exciter one time in four).
    EXPECT_GT(exciters, int(seed_count) / 6);
    // With 3000 seeds about 750 exciters are expected, and the accepted counts lie between 500 and
    // 1000.
    EXPECT_LT(exciters, int(seed_count) / 3);
    // Shows that the exemption above was really used, so it cannot outlive the behaviour it
    // excuses.
    EXPECT_GT(resonator_voices_zero, 0);
}

TEST(OpsRandomPatch, ShapeOfTheBranches) {
    int bipolar_below = 0, bipolar_above = 0;
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        const synth_patch_t p = random_patch(seed);
        // at() takes a mutable pointer, but p is const: the code below may only read through d.
        uint8_t* d = const_cast<uint8_t*>(p.param);
        const uint8_t osc0 = at(d, OSC, 0)[0];
        // The first oscillator's type tells which branch the generator took; the checks that
        // follow differ accordingly.
        const bool exciter = osc0 >= 1 && osc0 <= 3;
        if (exciter) {
            EXPECT_TRUE(at(d, FX, 0)[0] >= 1 && at(d, FX, 0)[0] <= 3) << seed;
            EXPECT_EQ(at(d, GEN, 2)[7], 2) << "audio input from the right channel";
            EXPECT_EQ(at(d, MOD, 0)[0], 1) << "mod 0 is the sensible patch's LFO";
            EXPECT_EQ(at(d, MOD, 0)[1], 64);
        } else {
            for (uint8_t j : {0, 1}) {
                const uint8_t t = at(d, OSC, j)[0];
                // Type 25 is refused although it lies inside the accepted range.
                EXPECT_TRUE(t >= 5 && t <= 52 && t != 25) << seed << " osc " << int(j) << " type " << int(t);
            }
            EXPECT_TRUE(at(d, FX, 0)[0] == 7 || at(d, FX, 0)[0] == 8);
            EXPECT_EQ(at(d, MOD, 0)[0], 5) << "mod 0 is the filter envelope";
            EXPECT_EQ(at(d, GEN, 2)[0], 127);
            // The second oscillator's level in the main mixer stays low, 0 to 15, beside a first
            // one at full level.
            EXPECT_LT(at(d, GEN, 2)[1], 16);
        }
        // Modulators from MOD2 up are used one per mapping they drive, in order.
        uint8_t used = 0;
        while (used + 1 < 16 && at(d, MOD, used + 1)[0] != 0) ++used;
        // The loop above counted the unbroken run of modulators after slot 0. Modulator slot k is
        // mapping source 12 + k, so slot 1 is source 13, and each one counted must drive at least
        // one mapping.
        for (uint8_t k = 1; k <= used; ++k) {
            uint8_t out[synth_metapatch_mappings_using_source_max];
            EXPECT_GE(synth_metapatch_mappings_using_source(d, static_cast<uint8_t>(12 + k), out), 1) << seed;
        }
        // The first empty slot must end the modulators; one found after a gap fails here.
        for (uint8_t k = used + 1; k < 16; ++k) EXPECT_EQ(at(d, MOD, k)[0], 0) << seed;
        EXPECT_EQ(at(d, GEN, 6)[11], 0) << "morph";
        // Added effects: bipolar values centred, (rnd(63) - 32) x S + 64 with S at most 1,
        // and dry/wet at or above its offset.
        for (uint8_t j = 2; j < 5; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(d, {FX, j});
            // Starts at 1 because byte 0 is the type.
            for (uint8_t i = 1; m && i < m->param_count; ++i) {
                const synth_metapatch_param_t& prm = m->params[i];
                const uint8_t v = at(d, FX, j)[i];
                // Parameters the generator may not randomize, and those that are not continuous,
                // follow other rules than the ranges below.
                if (!prm.randomizable || prm.type->kind != synth_metapatch_type_kind_continuous) continue;
                if (prm.type->bipolar) {
                    // rnd(63) gives 0 to 62, so the offset runs from -32 to 30, and with S = 1 the
                    // value from 32 to 94. A smaller S only moves it closer to 64.
                    EXPECT_TRUE(v >= 32 && v <= 94)
                        << seed << " fx " << int(j) << " " << prm.identifier << " " << int(v);
                    // A value of exactly 64 is counted as above.
                    ++(v < 64 ? bipolar_below : bipolar_above);
                } else if (prm.type->style == synth_metapatch_type_style_dry_wet) {
                    EXPECT_TRUE(v <= 126) << seed << " " << prm.identifier;
                }
            }
        }
    }
    // The offset is signed: both sides of the centre come out.
    EXPECT_GT(bipolar_below, 0);
    EXPECT_GT(bipolar_above, 0);
}

TEST(OpsRandomPatch, SwapTwiceAndMoveThereAndBackAreIdentities) {
    // This source runs on across the seeds, so a seed alone does not reproduce a failure; the
    // section and slots in the message are needed too.
    synth_random_t pick(99);
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        synth_patch_t p = random_patch(seed);
        const synth_patch_t before = p;
        // Sections 1 to 4, which leaves out the general section 0.
        const uint8_t s = static_cast<uint8_t>(1 + pick.rnd(4));
        const uint8_t n = synth_metapatch.sections[s].instance_count;
        // Both slots may be the same, which covers swapping or moving a module onto itself.
        const uint8_t a = static_cast<uint8_t>(pick.rnd(n)), b = static_cast<uint8_t>(pick.rnd(n));
        synth_patch_update_t u;
        const synth_patch_transaction_t swaps[2] = {synth_patch_transaction_t::swap_module(s, a, b),
                                                    synth_patch_transaction_t::swap_module(s, a, b)};
        // Both transactions go into one call, so the second has to work on the result of the
        // first.
        synth_patch_transaction_process(p.param, swaps, 2, u);
        // Comparing the whole parameter block also covers the uninterpreted bytes and the
        // mappings, which refer to modules by slot. Passing also means the moves below start from
        // the original patch.
        ASSERT_EQ(std::memcmp(before.param, p.param, synth_patch_param_size), 0)
            << "seed " << seed << " swap " << int(s) << " " << int(a) << " " << int(b);
        const synth_patch_transaction_t moves[2] = {synth_patch_transaction_t::move_module(s, a, b),
                                                    synth_patch_transaction_t::move_module(s, b, a)};
        synth_patch_transaction_process(p.param, moves, 2, u);
        ASSERT_EQ(std::memcmp(before.param, p.param, synth_patch_param_size), 0)
            << "seed " << seed << " move " << int(s) << " " << int(a) << " " << int(b);
    }
}

TEST(OpsRandomPatch, CompactIsIdempotentAndKeepsOrder) {
    synth_random_t pick(5);
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        synth_patch_t p = random_patch(seed);
        const uint8_t s = static_cast<uint8_t>(2 + pick.rnd(3)); // fx, mod, mappings
        const uint8_t n = synth_metapatch.sections[s].instance_count;
        // Open some holes first.
        for (int i = 0; i < 4; ++i) {
            // Swapping an occupied slot with an empty one further down or up leaves a hole; a swap
            // of equal slots or of two empty ones does nothing useful, hence several tries.
            apply_all(p.param, synth_patch_transaction_t::swap_module(s, static_cast<uint8_t>(pick.rnd(n)),
                                                                      static_cast<uint8_t>(pick.rnd(n))));
        }
        // Lists the types of the occupied slots from first to last. It is taken after the swaps,
        // so the shuffled order is the one compaction must keep.
        const auto order = [&](const uint8_t* d) {
            std::vector<uint8_t> v;
            for (uint8_t j = 0; j < n; ++j)
                if (synth_metapatch_module_param(d, {s, j})[0] != 0)
                    v.push_back(synth_metapatch_module_param(d, {s, j})[0]);
            return v;
        };
        const std::vector<uint8_t> before = order(p.param);
        synth_patch_operation_compact_section(
            p.param, s, [&](const synth_patch_transaction_t& t) { return apply_all(p.param, t); });
        ASSERT_EQ(order(p.param), before) << "seed " << seed;
        // Occupied slots must now be exactly the first ones: types 7, 0, 8, 0 become 7, 8, 0, 0.
        for (uint8_t j = 0; j < n; ++j)
            ASSERT_EQ(synth_metapatch_module_param(p.param, {s, j})[0] != 0, j < before.size()) << "seed " << seed;

        const synth_patch_t once = p;
        int emitted = 0;
        synth_patch_operation_compact_section(p.param, s, [&](const synth_patch_transaction_t& t) {
            ++emitted;
            return apply_all(p.param, t);
        });
        // A section that is already compact must not produce any transaction, not even one without
        // effect.
        EXPECT_EQ(emitted, 0);
        ASSERT_EQ(std::memcmp(once.param, p.param, synth_patch_param_size), 0) << "seed " << seed;
    }
}

TEST(OpsRandomPatch, AutofillThenUnmapRestoresTheAssignedMappings) {
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        synth_patch_t p = random_patch(seed);
        const auto apply = [&](const synth_patch_transaction_t& t) { return apply_all(p.param, t); };
        // The generated patch may already hold matrix mappings, which the removal at the end would
        // delete as well. Clearing them first makes the later comparison fair.
        synth_patch_operation_remove_matrix_mappings(p.param, apply);
        const auto assigned = [&]() {
            std::vector<std::string> v;
            for (uint8_t j = 0; j < 32; ++j) {
                const uint8_t* m = synth_metapatch_module_param(p.param, {MAP, j});
                // An assigned mapping is kept as its first 11 bytes. An unassigned slot becomes an
                // empty string, so its position counts but bytes left behind in it do not.
                v.push_back(m[0] ? std::string(reinterpret_cast<const char*>(m), 11) : std::string());
            }
            return v;
        };
        const auto before = assigned();
        synth_patch_operation_autofill_matrix(p.param, apply);
        synth_patch_operation_remove_matrix_mappings(p.param, apply);
        // The comparison is by slot, so the other mappings must also stay where they were.
        ASSERT_EQ(assigned(), before) << "seed " << seed;
    }
}

TEST(OpsRandomPatch, WriteThenReadGivesTheSamePatch) {
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        synth_patch_t p = random_patch(seed);
        std::snprintf(p.name, sizeof p.name, "Random %llu", static_cast<unsigned long long>(seed));
        uint8_t form[synth_patch_write_size];
        ASSERT_EQ(synth_patch_write(p, form), synth_patch_write_size);
        // Reading into a bypass patch means that matching bytes have to come from the written
        // form, not from a copy of p.
        synth_patch_t back = synth_patch_bypass();
        ASSERT_TRUE(synth_patch_read(back, form));
        // Bytes past a module's parameters are not stored; everything else comes back.
        ASSERT_EQ(interpreted(back.param), interpreted(p.param)) << "seed " << seed;
        ASSERT_EQ(std::memcmp(back.name, p.name, sizeof p.name + 1), 0);
    }
}

// Here param is the parameter's index within the destination module. The mapping itself stores a
// position in that module's destination list, which expect_mappings() translates back.
struct expected_mapping {
    uint8_t source, section, instance, param, amount, sidechain;
};

// Expects the mappings in consecutive slots from first_slot and an empty slot after them. A failed
// ASSERT leaves only this helper; the calling test goes on.
void expect_mappings(const uint8_t* d, uint8_t first_slot, const std::vector<expected_mapping>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        const expected_mapping& e = expected[i];
        const uint8_t* m = synth_metapatch_module_param(d, {MAP, static_cast<uint8_t>(first_slot + i)});
        const synth_metapatch_module_t* dest = synth_metapatch_module(d, {e.section, e.instance});
        ASSERT_NE(dest, nullptr);
        EXPECT_EQ(m[0], e.source) << "slot " << first_slot + i;
        EXPECT_EQ(m[1], synth_metapatch_module_list_value({e.section, e.instance})) << "source " << int(e.source);
        // The range is checked first because the next line uses this byte as an index into the
        // destination list.
        ASSERT_LT(m[2], dest->mapping_destination_count) << "source " << int(e.source);
        EXPECT_EQ(dest->mapping_destinations[m[2]], e.param) << "source " << int(e.source);
        EXPECT_EQ(m[3], e.amount) << "source " << int(e.source);
        EXPECT_EQ(m[9], e.sidechain) << "source " << int(e.source);
        if (e.sidechain) {
            // A mapping with a sidechain source must also carry the sidechain amount in byte 10;
            // without a source that byte is not checked.
            EXPECT_EQ(m[10], 96);
        }
    }
    // When the mappings reach slot 31 there is no slot after them to look at.
    const uint8_t after = static_cast<uint8_t>(first_slot + expected.size());
    if (after < 32) {
        EXPECT_EQ(synth_metapatch_module_param(d, {MAP, after})[0], 0) << "nothing more added";
    }
}

TEST(OpsAutofill, DefaultPatchFallsBackToTheReverb) {
    editor e;
    synth_patch_operation_autofill_matrix(e.data(), e.callback());
    // Slots 0 to 2 hold the default patch's own mappings, so the additions start at 3. Sources for
    // which this patch has no destination are skipped without leaving a gap.
    expect_mappings(e.data(), 3,
                    {{32, GEN, 4, 3, 127, 0}, {33, GEN, 4, 4, 127, 0}, {34, GEN, 4, 5, 0, 0}, {38, GEN, 4, 1, 96, 0}});
}

TEST(OpsAutofill, FullPatchWithTimbreAlreadyUsed) {
    editor e;
    synth_ops::place_module(e.data(), OSC, 0, 2);  // wind: timbre, color, flow
    synth_ops::place_module(e.data(), OSC, 1, 27); // second oscillator
    synth_ops::place_module(e.data(), FX, 0, 1);   // modal resonator
    synth_ops::place_module(e.data(), FX, 1, 8);   // ladder filter
    synth_ops::place_module(e.data(), FX, 2, 18);  // amplifier, dry
    // At zero dry/wet the amplifier is silent in the mix, and the Drive source is expected on that
    // dry/wet parameter, index 2.
    e.at(FX, 2)[2] = 0;
    synth_ops::place_module(e.data(), FX, 3, 25); // chorus
    synth_ops::place_module(e.data(), FX, 4, 30); // delay
    e.mapping(3, 28, 8, 2);                       // Timbre already drives the wind's color
    synth_patch_operation_autofill_matrix(e.data(), e.callback());
    // Slot 3 is taken by the mapping written by hand, so the additions start at 4.
    expect_mappings(e.data(), 4,
                    {
                        {30, OSC, 0, 1, 64, 46}, // Chaos on the first candidate
                        {29, OSC, 0, 2, 127, 0}, // Color on the next
                        {30, OSC, 0, 2, 64, 46}, // Chaos again
                        {31, FX, 0, 7, 127, 0},  // Position: the resonator effect's
                        {32, FX, 0, 4, 127, 0},  // Geometry: structure
                        {33, FX, 0, 5, 127, 0},  // Material: brightness
                        {34, FX, 0, 6, 0, 0},    // Decay: damping, inverted
                        {35, FX, 1, 5, 127, 0},  // Resonate: filter resonance
                        {36, FX, 2, 2, 127, 0},  // Drive: the dry amplifier's dry/wet
                        {37, FX, 1, 2, 0, 0},    // Body: filter dry/wet
                        {38, GEN, 4, 1, 96, 0},  // Space: reverb send
                        {39, GEN, 2, 1, 127, 0}, // Source 2: main mixer osc2
                        {40, FX, 3, 3, 127, 0},  // FX 1: chorus dry/wet
                        {41, FX, 4, 3, 127, 0},  // FX 2: delay dry/wet
                    });
    uint8_t out[synth_metapatch_mappings_using_source_max];
    EXPECT_EQ(synth_metapatch_mappings_using_source(e.data(), 28, out), 1) << "no second Timbre mapping";
}

TEST(OpsAutofill, StopsWhenTheMatrixIsFull) {
    editor e;
    // Fills slots 3 to 30 and leaves only 31 free. mapping() writes the bytes directly, so these
    // 28 entries do not appear in the log counted below.
    for (uint8_t j = 3; j < 31; ++j) e.mapping(j, 1, 0, 0);
    synth_patch_operation_autofill_matrix(e.data(), e.callback());
    // The one free slot goes to source 32, the first that autofill adds to the default patch.
    EXPECT_EQ(e.at(MAP, 31)[0], 32);
    EXPECT_EQ(e.log.size(), 11u) << "one mapping added, then the first failing add ends it";
}

} // namespace

/*
 * Checks the patch mutation by properties that must hold over many seeds, not by fixed output. A
 * test takes a seeded patch, mutates a copy in place with a seeded generator, then compares the
 * bytes before and after, section by section and slot by slot. The copy has to be split off before
 * the call, since the mutation overwrites its input. Once a slot's type byte has changed, its
 * other bytes belong to another module, so the tests that judge parameters by their old meaning
 * leave that slot out. Counters in several tests keep them from passing on a mutation that does
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/cpu_load.h"
#include "model/mutate.h"
#include "model/patch_check.h"
#include "model/patch_diff.h"
#include "tests/model/explore_fixtures.h"

using namespace explore_test;

namespace {

constexpr uint64_t seed_count = 2000;

// Coordinates print as section.module.param: seed 5, amount 25 and {2, 1, 3} give "seed 5 amount
// 25 at 2.1.3".
std::string where(uint64_t seed, int amount, synth_metapatch_param_coords_t c) {
    return "seed " + std::to_string(seed) + " amount " + std::to_string(amount) + " at " + std::to_string(c.section) +
           "." + std::to_string(c.module) + "." + std::to_string(c.param);
}

// Sections without a type byte report false, because their byte 0 is an ordinary parameter and its
// change leaves the module the same.
bool type_changed(const uint8_t* a, const uint8_t* b, uint8_t s, uint8_t j) {
    return synth_metapatch.sections[s].has_type_byte && at(a, s, j)[0] != at(b, s, j)[0];
}

// Over thousands of patches and every kind of amount: the result is valid, its load
// stays under the limit (or no higher than it was), the update names exactly what
// changed, and outside retyped modules only meaningful parameters changed.
TEST(PatchMutate, EveryResultIsValid) {
    // The list includes the type threshold itself and runs past 100 up to the largest byte. With
    // one-byte elements sizeof is also the count, 9, so seed 10 takes index 1, amount 7. A wider
    // element type would make the index below run past the end.
    const uint8_t amounts[] = {1, 7, 25, 50, synth_patch_mutate_type_threshold, 61, 80, 100, 255};
    const synth_patch_mutate_options_t plain;
    for (uint64_t seed = 0; seed < seed_count; ++seed) {
        const synth_patch_t before = valid_patch(seed);
        const uint8_t amount = amounts[seed % (sizeof amounts)];
        synth_patch_t p = before;
        synth_random_t r(seed * 31 + 7);
        synth_patch_update_t update;
        synth_patch_mutate(p.param, amount, plain, r, update);

        const synth_patch_check_t check = synth_patch_check(p.param);
        ASSERT_TRUE(check.valid()) << where(seed, amount, check.coords) << ": "
                                   << synth_patch_problem_text(check.problem);
        // A seeded patch may start out heavier than the limit, and then its own load becomes the
        // ceiling. The extra 0.001 below absorbs float rounding.
        const float ceiling = std::max(synth_random_load_limit, synth_metapatch_cpu_load(before.param));
        ASSERT_LE(synth_metapatch_cpu_load(p.param), ceiling + 0.001f) << "seed " << seed;
        EXPECT_EQ(std::memcmp(p.name, before.name, sizeof p.name), 0);

        // The expected update is worked out from the two byte arrays alone, so a module marked
        // without a change, or changed without a mark, fails.
        synth_patch_update_t expected;
        synth_patch_update_between(before.param, p.param, expected);
        for (size_t i = 0; i < synth_patch_update_t::size; ++i)
            ASSERT_EQ(update[i].state, expected[i].state) << "seed " << seed << " module " << i;

        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                if (type_changed(before.param, p.param, s, j)) continue;
                // Runs over the section's full slot size, not just the module's parameters, so a
                // write to a spare byte is caught too.
                for (uint8_t i = 0; i < synth_metapatch.sections[s].size; ++i) {
                    if (at(before.param, s, j)[i] == at(p.param, s, j)[i]) continue;
                    // A module change re-targets the mappings into it.
                    if (s == MAP && i == synth_ops::mapping_destination_param) continue;
                    // The question is put to the patch before the mutation; asked afterwards, the
                    // answer could depend on values that were just changed.
                    ASSERT_TRUE(synth_patch_mutate_meaningful(before.param, {s, j, i}, plain))
                        << where(seed, amount, {s, j, i});
                }
            }
    }
}

// Outside data may hold any byte: what a mutation writes is still in range, and it
// touches nothing else.
TEST(PatchMutate, ByteSoupGetsOnlyValidValues) {
    for (uint32_t seed = 0; seed < 300; ++seed) {
        std::mt19937 rng(seed);
        const synth_patch_t before = random_soup_patch(rng);
        synth_patch_t p = before;
        synth_random_t r(seed);
        synth_patch_update_t u;
        // The amount cycles from 1 to 100: seed 99 gives 100 and seed 100 gives 1 again.
        synth_patch_mutate(p.param, static_cast<uint8_t>(1 + seed % 100), {}, r, u);
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                // Looked up in the mutated patch, because after a type change the new module's
                // ranges are the ones that apply.
                const synth_metapatch_module_t* m = synth_metapatch_module(p.param, {s, j});
                for (uint8_t i = 0; i < synth_metapatch.sections[s].size; ++i) {
                    const uint8_t v = at(p.param, s, j)[i];
                    // Untouched bytes may be out of range from the start, so only written ones are
                    // judged.
                    if (v == at(before.param, s, j)[i]) continue;
                    // A slot whose type byte names no module, and the bytes after a module's last
                    // parameter, must come through untouched.
                    ASSERT_TRUE(m && i < m->param_count) << where(seed, 0, {s, j, i});
                    const synth_metapatch_type_t* t = m->params[i].type;
                    // An ordinal is an index, so a value_count of 4 allows 0 to 3. An integer must
                    // lie within min and max, both included. Other kinds, and byte 2 of a mapping,
                    // are held only to the 7-bit bound of 127.
                    if (t->kind == synth_metapatch_type_kind_ordinal)
                        ASSERT_LT(v, t->value_count) << where(seed, 0, {s, j, i});
                    else if (t->kind == synth_metapatch_type_kind_integer && !(s == MAP && i == 2))
                        ASSERT_TRUE(v >= t->min && v <= t->max) << where(seed, 0, {s, j, i});
                    else
                        ASSERT_LE(v, 127) << where(seed, 0, {s, j, i});
                }
            }
    }
}

TEST(PatchMutate, AmountZeroChangesNothing) {
    for (uint64_t seed = 0; seed < 200; ++seed) {
        synth_patch_t p = valid_patch(seed);
        p.param[synth_patch_param_size - 1] = 0xEE; // even a byte no module reads
        // Taken after the 0xEE is planted, so the comparison below covers that byte, and the name
        // as well.
        const synth_patch_t before = p;
        synth_random_t r(seed);
        synth_patch_update_t update;
        synth_patch_mutate(p.param, 0, synth_patch_mutate_options_t{}, r, update);
        ASSERT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "seed " << seed;
        ASSERT_TRUE(update.empty());
    }
}

TEST(PatchMutate, SameSeedSameMutation) {
    for (uint64_t seed = 0; seed < 50; ++seed) {
        synth_patch_t a = valid_patch(seed), b = a;
        // Two generators with equal seeds start in the same state, so a mutation that drew on
        // anything besides its arguments could make the two patches differ.
        synth_random_t ra(seed), rb(seed);
        synth_patch_update_t u;
        synth_patch_mutate(a.param, 90, {}, ra, u);
        synth_patch_mutate(b.param, 90, {}, rb, u);
        ASSERT_EQ(std::memcmp(a.param, b.param, synth_patch_param_size), 0) << "seed " << seed;
    }
}

// Totals over all the seeds of one amount. A retyped module counts in modules and retyped, but its
// parameters stay out of meaningful and changed.
struct share {
    long meaningful = 0, changed = 0, retyped = 0, modules = 0;
    double distance = 0; // mean distance of the changed continuous values
    long continuous = 0;
};

share measure(uint8_t amount, uint64_t seeds) {
    share out;
    for (uint64_t seed = 0; seed < seeds; ++seed) {
        const synth_patch_t before = valid_patch(seed);
        synth_patch_t p = before;
        // Spreads the generator seeds so that amounts don't share them: with 300 patches, amount 2
        // uses 2000 to 2299 and amount 10 uses 10000 to 10299.
        synth_random_t r(seed + 1000 * amount);
        synth_patch_update_t u;
        synth_patch_mutate(p.param, amount, {}, r, u);
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                const synth_metapatch_module_t* m = synth_metapatch_module(before.param, {s, j});
                // Filled slots outside the general and mapping sections are the base for the
                // retyped share. They are counted before the type check below, whose continue
                // would otherwise drop the retyped ones.
                if (s != GEN && s != MAP && m && m->order != 0) ++out.modules;
                if (type_changed(before.param, p.param, s, j)) {
                    ++out.retyped;
                    continue;
                }
                for (uint8_t i = 0; m && i < m->param_count; ++i) {
                    if (!synth_patch_mutate_meaningful(before.param, {s, j, i}, {})) continue;
                    ++out.meaningful;
                    const int a = at(before.param, s, j)[i], b = at(p.param, s, j)[i];
                    if (a == b) continue;
                    ++out.changed;
                    // Other kinds count as changed but add no distance, since a step between two
                    // list entries says nothing about how far a sound moved.
                    if (m->params[i].type->kind != synth_metapatch_type_kind_continuous) continue;
                    out.distance += std::abs(a - b);
                    ++out.continuous;
                }
            }
    }
    // Until here distance holds a sum: moves of 10 and 20 become a mean of 15. Without a
    // continuous change it stays 0 and nothing is divided by zero.
    if (out.continuous) out.distance /= double(out.continuous);
    return out;
}

// The share of meaningful parameters that change follows the amount, the distance of
// the changes grows with it, and module types change only above the threshold.
TEST(PatchMutate, ShareAndDistanceTrackTheAmount) {
    double last_distance = 0;
    // The amounts must stay in rising order, because each mean distance has to exceed the one
    // before it.
    for (uint8_t amount : {2, 10, 30, 60, 100}) {
        const share m = measure(amount, 300);
        // A large sample is what makes the narrow tolerance below reasonable.
        ASSERT_GT(m.meaningful, 10000);
        // At amount 30 the expected share is 0.3 and the tolerance 0.02 + 0.015, so 0.265 to 0.335
        // passes.
        const double expected = amount / 100.0;
        const double got = double(m.changed) / double(m.meaningful);
        // A changed value always differs from the old one; only a load check can take
        // a change back, so the share stays close.
        EXPECT_NEAR(got, expected, 0.02 + 0.05 * expected) << "amount " << int(amount);
        EXPECT_GT(m.distance, last_distance) << "amount " << int(amount);
        last_distance = m.distance;
        // Above the threshold more than a twentieth of the filled slots must change type, in
        // integer division: with 1000 slots, at least 51.
        if (amount <= synth_patch_mutate_type_threshold)
            EXPECT_EQ(m.retyped, 0) << "amount " << int(amount);
        else
            EXPECT_GT(m.retyped, m.modules / 20) << "amount " << int(amount);
    }
}

// Under the strongest mutation, kept parts stay byte for byte.
TEST(PatchMutate, KeptPartsStayByteForByte) {
    // Pairs options that have a single keep flag set with the section that flag must protect.
    struct keep_case {
        const char* name;
        synth_patch_mutate_options_t options;
        uint8_t section;
    };
    synth_patch_mutate_options_t mappings, oscillators, effects, modulators;
    mappings.keep_mappings = true;
    oscillators.keep_oscillators = true;
    effects.keep_effects = true;
    modulators.keep_modulators = true;
    const keep_case cases[] = {
        {"mappings", mappings, MAP},
        {"oscillators", oscillators, OSC},
        {"effects", effects, FX},
        {"modulators", modulators, MOD},
    };
    for (const keep_case& c : cases) {
        // Since the kept section is proved equal first, a difference counted here comes from
        // elsewhere. More than 450 of the 500 patches must differ, which rules out a flag that
        // freezes the whole patch.
        int others_changed = 0;
        for (uint64_t seed = 0; seed < 500; ++seed) {
            const synth_patch_t before = valid_patch(seed);
            synth_patch_t p = before;
            synth_random_t r(seed);
            synth_patch_update_t u;
            synth_patch_mutate(p.param, 100, c.options, r, u);
            ASSERT_TRUE(same_section(before.param, p.param, c.section)) << c.name << " seed " << seed;
            // These macros live in the general section, so the section comparison above doesn't
            // cover them.
            if (c.section == MAP) {
                // The Matrix's macros go with its mappings.
                for (uint8_t j : {synth_metapatch_general_macros_order, synth_metapatch_general_macros2_order})
                    ASSERT_EQ(std::memcmp(at(before.param, GEN, j), at(p.param, GEN, j), 16), 0) << seed;
            }
            ASSERT_TRUE(synth_patch_check(p.param).valid()) << c.name << " seed " << seed;
            others_changed += std::memcmp(before.param, p.param, synth_patch_param_size) != 0;
        }
        EXPECT_GT(others_changed, 450) << c.name << ": the rest still mutates";
    }
}

// A module type changes within its group, by the random patch's rules.
TEST(PatchMutate, ModuleTypesStayInTheirGroup) {
    // Counts the type changes seen, so that the checks inside the loop can't pass for want of
    // cases. The final bound asks for more than one change per patch on average.
    int changes = 0;
    for (uint64_t seed = 0; seed < 500; ++seed) {
        const synth_patch_t before = valid_patch(seed);
        synth_patch_t p = before;
        synth_random_t r(seed);
        synth_patch_update_t u;
        synth_patch_mutate(p.param, 100, {}, r, u);
        for (uint8_t s : {OSC, FX, MOD}) {
            // The first parameter of a section's first module describes the type byte, and its
            // values table is indexed by that byte.
            const synth_metapatch_type_t* t = synth_metapatch.sections[s].modules[0].params[0].type;
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                const uint8_t a = at(before.param, s, j)[0], b = at(p.param, s, j)[0];
                if (a == b) continue;
                ++changes;
                // Type 0 marks an empty slot, so filled slots stay filled and empty ones stay
                // empty.
                ASSERT_NE(a, 0) << "no module appears in an empty slot";
                ASSERT_NE(b, 0) << "no module disappears";
                EXPECT_EQ(t->values[a].group, t->values[b].group)
                    << t->values[a].identifier << " to " << t->values[b].identifier;
                // The exclusion binds only when the old oscillator was itself allowed; an excluded
                // one may be replaced by another of its group.
                if (s == OSC && !synth_random_oscillator_excluded(a)) {
                    EXPECT_FALSE(synth_random_oscillator_excluded(b));
                }
                // The section test in the loop condition skips this for oscillators and
                // modulators. The new effect is compared with the final content of the other
                // slots, whether or not those changed.
                for (uint8_t k = 0; s == FX && k < synth_metapatch.sections[FX].instance_count; ++k) {
                    if (k != j) {
                        EXPECT_NE(at(p.param, FX, k)[0], b) << "no effect twice, seed " << seed;
                    }
                }
            }
        }
    }
    EXPECT_GT(changes, 500);
}

} // namespace

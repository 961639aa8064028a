#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "model/blend.h"
#include "model/cpu_load.h"
#include "model/patch_check.h"
#include "model/patch_diff.h"
#include "model/random.h"
#include "tests/model/explore_fixtures.h"

using namespace explore_test;
using namespace synth_ops;

namespace {

constexpr uint64_t pair_count = 600;

// Two patches to blend: mostly unrelated ones, and every third pair a patch and a
// variation of it, so that many modules are shared.
void pair(uint64_t k, synth_patch_t& a, synth_patch_t& b) {
    // Seed 2k is even and 2k + 3 is odd, so an unrelated pair joins the two kinds of patch
    // valid_patch builds: k = 1 gives seeds 2 and 5, a random playable patch and one with any
    // module anywhere.
    a = valid_patch(2 * k);
    b = valid_patch(2 * k + 3);
    if (k % 3 != 0) return;
    b = a;
    // Seeding with k makes the variation repeatable, so the pair number in a failure message is
    // enough to rebuild it.
    synth_random_t r(k);
    for (uint8_t s : {OSC, FX, MOD})
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(b.param, {s, j});
            // Starting at 1 leaves the type byte alone, so b keeps a's module in each instance.
            // Ordinals are not redrawn, because a random byte could lie past their last value and
            // make the patch invalid.
            for (uint8_t i = 1; m && i < m->param_count; ++i)
                if (m->params[i].type->kind == synth_metapatch_type_kind_continuous)
                    at(b.param, s, j)[i] = static_cast<uint8_t>(r.rnd(128));
        }
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j)
        at(b.param, MAP, j)[mapping_amount] = static_cast<uint8_t>(r.rnd(128));
}

TEST(PatchBlend, EndsAreThePatchesExactly) {
    for (uint64_t k = 0; k < pair_count; ++k) {
        synth_patch_t a, b;
        pair(k, a, b);
        // The markers differ, so the comparison can tell which patch the last byte came from.
        a.param[synth_patch_param_size - 1] = 0x11; // bytes no module reads come along too
        b.param[synth_patch_param_size - 1] = 0x22;
        uint8_t out[synth_patch_param_size];
        synth_patch_blend(a.param, b.param, 0, out);
        ASSERT_EQ(std::memcmp(out, a.param, sizeof out), 0) << k;
        synth_patch_blend(a.param, b.param, 100, out);
        ASSERT_EQ(std::memcmp(out, b.param, sizeof out), 0) << k;
        synth_patch_blend(a.param, b.param, 200, out);
        ASSERT_EQ(std::memcmp(out, b.param, sizeof out), 0) << "amounts past 100 are 100, " << k;
    }
}

// Every point between is valid; an ordinal, a module type and a mapping's routing are
// the value of the side that the amount switches to; an interpolated value lies
// between the two sides.
TEST(PatchBlend, EveryPointIsValidAndTakesOnlyTheSidesValues) {
    for (uint64_t k = 0; k < pair_count; ++k) {
        synth_patch_t a, b;
        pair(k, a, b);
        // Steps of 7 from 1 give 1, 8 and so on through 43, 50 and 57 to 99, which leaves out both
        // ends and lands on either side of half way; the next value, 106, ends the loop.
        for (uint8_t amount = 1; amount < 100; amount = static_cast<uint8_t>(amount + 7)) {
            uint8_t out[synth_patch_param_size];
            synth_patch_blend(a.param, b.param, amount, out);
            const synth_patch_check_t check = synth_patch_check(out);
            ASSERT_TRUE(check.valid()) << "pair " << k << " amount " << int(amount) << ": "
                                       << synth_patch_problem_text(check.problem) << " at " << int(check.coords.section)
                                       << "." << int(check.coords.module) << "." << int(check.coords.param);
            const uint8_t* side = amount < synth_patch_blend_switch ? a.param : b.param;
            for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
                for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                    const synth_metapatch_module_t* m = synth_metapatch_module(out, {s, j});
                    ASSERT_EQ(m, synth_metapatch_module(side, {s, j})) << "the module comes from the switched side";
                    for (uint8_t i = 0; i < m->param_count; ++i) {
                        // The bounds below are inclusive and work in either order, so a value
                        // copied from one side passes too. That covers an instance that switched
                        // as a whole because its modules differ.
                        const uint8_t v = at(out, s, j)[i], va = at(a.param, s, j)[i], vb = at(b.param, s, j)[i];
                        // A number between two routing bytes would name some third source or
                        // destination, so these bytes must switch like ordinals whatever the kind
                        // of their type.
                        const bool routing = s == MAP && (i <= mapping_destination_param || i == mapping_sidechain);
                        if (m->params[i].type->kind == synth_metapatch_type_kind_ordinal || routing)
                            ASSERT_EQ(v, at(side, s, j)[i]) << "pair " << k << " amount " << int(amount) << " at "
                                                            << int(s) << "." << int(j) << "." << int(i);
                        else
                            ASSERT_TRUE(v == at(side, s, j)[i] || (v >= std::min(va, vb) && v <= std::max(va, vb)));
                    }
                }
        }
    }
}

// A patch and the same modules with every parameter of the modules whose load follows
// their bytes drawn anew (voices, quality, oversampling, density and the rest): the
// pairs where interpolating a load parameter could take a point past both ends.
void load_pair(uint64_t k, synth_patch_t& a, synth_patch_t& b) {
    a = valid_patch(2 * k);
    b = a;
    synth_random_t r(k + 1);
    for (uint8_t s : {GEN, OSC, FX})
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(b.param, {s, j});
            if (!m || !m->cpu_load_function) continue;
            for (uint8_t i = synth_metapatch.sections[s].has_type_byte ? 1 : 0; i < m->param_count; ++i) {
                const synth_metapatch_type_t* t = m->params[i].type;
                if (t->kind == synth_metapatch_type_kind_ordinal)
                    at(b.param, s, j)[i] = static_cast<uint8_t>(r.rnd(t->value_count));
                else if (t->kind == synth_metapatch_type_kind_integer)
                    at(b.param, s, j)[i] = synth_random_integer(t, r);
                else
                    at(b.param, s, j)[i] = static_cast<uint8_t>(r.rnd(128));
            }
        }
}

// No point costs more than the side it switches to, so a ceiling that both ends keep
// (the random patch's and the mutation's) holds at every position.
TEST(PatchBlend, NoPointPassesTheLoadCeilingOfItsEnds) {
    int sharing_pairs = 0;
    for (uint64_t k = 0; k < 3 * pair_count; ++k) {
        synth_patch_t a, b;
        if (k % 2 == 0)
            load_pair(k, a, b);
        else
            pair(k, a, b);
        const float load_a = synth_metapatch_cpu_load(a.param), load_b = synth_metapatch_cpu_load(b.param);
        if (k % 2 == 0 && load_a != load_b) ++sharing_pairs;
        for (uint8_t amount = 0; amount <= 100; ++amount) {
            uint8_t out[synth_patch_param_size];
            synth_patch_blend(a.param, b.param, amount, out);
            const float load = synth_metapatch_cpu_load(out);
            ASSERT_LE(load, (amount < synth_patch_blend_switch ? load_a : load_b) + 0.001f)
                << "pair " << k << " amount " << int(amount);
            if (load_a <= synth_random_load_limit && load_b <= synth_random_load_limit) {
                ASSERT_LE(load, synth_random_load_limit) << "pair " << k << " amount " << int(amount);
            }
        }
    }
    EXPECT_GT(sharing_pairs, int(pair_count / 2)) << "the pairs share modules whose load differs";
}

struct load_case {
    const char* name;
    uint8_t voices_a, quality_a, voices_b, quality_b;
};

// Two modal resonators whose voice count and quality move in opposite directions: were
// the voices interpolated while the quality stays with one side, a point near the middle
// would run many voices at high quality, far over both ends. The other parameters still
// interpolate.
TEST(PatchBlend, LoadParametersComeWithTheSwitchedSide) {
    const load_case cases[] = {{"few good voices to many plain ones", 1, 4, 3, 0},
                               {"many plain voices to few good ones", 3, 0, 1, 4},
                               {"the same quality, more voices", 1, 0, 3, 0}};
    for (const load_case& c : cases) {
        synth_patch_t a = synth_patch_default(), b = synth_patch_default();
        for (uint8_t j = 0; j < 2; ++j) {
            place_module(a.param, OSC, j, synth_metapatch_osc_modal_resonator_order);
            place_module(b.param, OSC, j, synth_metapatch_osc_modal_resonator_order);
            synth_metapatch_access_osc_modal_resonator_t ra(at(a.param, OSC, j)), rb(at(b.param, OSC, j));
            ra.voices(c.voices_a);
            ra.quality(c.quality_a);
            rb.voices(c.voices_b);
            rb.quality(c.quality_b);
            ra.brightness(0); // a continuous parameter, from 0 to 100
            rb.brightness(100);
        }
        const float load_a = synth_metapatch_cpu_load(a.param), load_b = synth_metapatch_cpu_load(b.param);
        ASSERT_LE(std::max(load_a, load_b), synth_random_load_limit) << c.name;
        for (uint8_t amount : {10, 30, 40, 49, 50, 60, 90}) {
            uint8_t out[synth_patch_param_size];
            synth_patch_blend(a.param, b.param, amount, out);
            const synth_patch_t& side = amount < synth_patch_blend_switch ? a : b;
            EXPECT_EQ(synth_metapatch_cpu_load(out), synth_metapatch_cpu_load(side.param))
                << c.name << " at " << int(amount);
            synth_metapatch_access_osc_modal_resonator_t r(at(out, OSC, 1));
            EXPECT_EQ(r.voices(), synth_metapatch_read_osc_modal_resonator_t(at(side.param, OSC, 1)).voices());
            EXPECT_EQ(r.brightness(), amount) << c.name << ": the rest of the module moves";
        }
    }
}

struct blend_case {
    const char* name;
    uint8_t amount;
    uint8_t expected; // FX1 cutoff
};

// A filter whose cutoff moves from 0 to 100: interpolation, rounded to the nearest.
// In FX2 an amplifier in one patch and a drive in the other: the whole module switches
// at 50 %.
TEST(PatchBlend, ValuesInterpolateAndModulesSwitchAtHalfWay) {
    synth_patch_t a = synth_patch_default(), b = synth_patch_default();
    for (synth_patch_t* p : {&a, &b}) place_module(p->param, FX, 0, synth_metapatch_fx_filter_svf_order);
    // With ends at 0 and 100 the expected cutoff equals the amount: at 33 it is 0 + 100 x 33 / 100
    // = 33.
    synth_metapatch_access_fx_filter_svf_t(at(a.param, FX, 0)).cutoff(0);
    synth_metapatch_access_fx_filter_svf_t(at(b.param, FX, 0)).cutoff(100);
    // Modes 0 and 3 have room between them, so an interpolated mode would show up as 1 or 2.
    synth_metapatch_access_fx_filter_svf_t(at(a.param, FX, 0)).mode(0);
    synth_metapatch_access_fx_filter_svf_t(at(b.param, FX, 0)).mode(3);
    place_module(a.param, FX, 1, synth_metapatch_fx_saturating_amplifier_order);
    place_module(b.param, FX, 1, synth_metapatch_fx_drive_order);
    const blend_case cases[] = {{"a quarter", 25, 25}, {"a third", 33, 33},    {"just below half", 49, 49},
                                {"half", 50, 50},      {"two thirds", 67, 67}, {"nearly all", 99, 99}};
    for (const blend_case& c : cases) {
        uint8_t out[synth_patch_param_size];
        synth_patch_blend(a.param, b.param, c.amount, out);
        synth_metapatch_access_fx_filter_svf_t filter(at(out, FX, 0));
        EXPECT_EQ(filter.cutoff(), c.expected) << c.name;
        const synth_patch_t& side = c.amount < 50 ? a : b;
        EXPECT_EQ(filter.mode(),
                  synth_metapatch_access_fx_filter_svf_t(at(const_cast<uint8_t*>(side.param), FX, 0)).mode())
            << c.name;
        EXPECT_EQ(std::memcmp(at(out, FX, 1), at(side.param, FX, 1), 20), 0) << c.name;
    }
}

// A blend written over one of its own inputs, and the slider's steps: the update of a
// step names exactly the modules that changed since the last one.
TEST(PatchBlend, StepsFromOnePositionToTheNext) {
    synth_patch_t a, b;
    // Since 3 is a multiple of 3, b is a variation of a, and their shared modules have values to
    // interpolate at 40.
    pair(3, a, b);
    uint8_t in_place[synth_patch_param_size], fresh[synth_patch_param_size];
    std::memcpy(in_place, a.param, sizeof in_place);
    synth_patch_blend(in_place, b.param, 40, in_place);
    synth_patch_blend(a.param, b.param, 40, fresh);
    EXPECT_EQ(std::memcmp(in_place, fresh, sizeof fresh), 0);

    uint8_t current[synth_patch_param_size];
    std::memcpy(current, a.param, sizeof current);
    uint8_t last[synth_patch_param_size];
    // The list creeps up to the switch, crosses it one percent at a time, reaches the end and then
    // comes back, so steps of different sizes and both directions are covered.
    for (uint8_t amount : {1, 2, 10, 49, 50, 51, 90, 100, 60, 0}) {
        // The step overwrites current, so the earlier state has to be saved first to work out
        // which modules changed.
        std::memcpy(last, current, sizeof last);
        synth_patch_update_t u;
        synth_patch_blend_step(a.param, b.param, amount, current, u);
        synth_patch_blend(a.param, b.param, amount, fresh);
        ASSERT_EQ(std::memcmp(current, fresh, sizeof fresh), 0) << int(amount);
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                // Any nonzero memcmp result becomes true, and testing for equality with the flag
                // catches both a missed change and a flag on an unchanged module.
                const bool changed = std::memcmp(at(last, s, j), at(current, s, j), synth_metapatch.sections[s].size);
                EXPECT_EQ(u[synth_metapatch_module_index({s, j})].has_update(), changed)
                    << int(amount) << " at " << int(s) << "." << int(j);
            }
    }
    EXPECT_EQ(std::memcmp(current, a.param, sizeof current), 0) << "back at 0 the patch is a again";
}

} // namespace

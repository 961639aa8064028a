/*
 * Edits the default patch one rule at a time and checks which problem synth_patch_check reports
 * and at which coordinates. Each table row carries a small edit function; the loop applies it to a
 * fresh default patch, so no edit leaks into the next row. Rows that expect no problem mark the
 * limits of the rules: bytes that look wrong but must be accepted. A second test runs the same
 * check over a thousand seeded fixture patches, which other tests can then use as valid input.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/patch_check.h"
#include "tests/model/explore_fixtures.h"

using namespace explore_test;
using namespace synth_ops;

namespace {

// One row: the edit that breaks, or deliberately doesn't break, a rule, and the result the check
// must give.
struct check_case {
    const char* name;
    std::function<void(uint8_t*)> edit;
    synth_patch_problem_t problem;
    // Stays {} when no problem is expected. It is compared in those rows too, so a valid result
    // must carry zero coordinates.
    synth_metapatch_param_coords_t coords;
};

// The default patch holds a sine in OSC1 (type 27), an LFO in MOD1 and three mappings.
TEST(PatchCheck, EachRuleOnItsOwn) {
    // The default patch has three mappings, so index 10 is unassigned and an edit there disturbs
    // none of them.
    const uint8_t unused_mapping = 10;
    const check_case cases[] = {
        {"default patch", [](uint8_t*) {}, synth_patch_problem_none, {}},
        {"type byte past the module table",
         [](uint8_t* d) { at(d, OSC, 1)[0] = 60; },
         synth_patch_problem_unknown_module,
         {OSC, 1, 0}},
        {"continuous byte of 0x80",
         [](uint8_t* d) { at(d, OSC, 0)[3] = 0x80; },
         synth_patch_problem_value_out_of_range,
         {OSC, 0, 3}},
        {"integer below its minimum (resonator voices 0)",
         [](uint8_t* d) {
             // The resonator has to be placed first, because byte 8 is checked against the
             // parameters of whichever module the slot holds.
             place_module(d, FX, 0, synth_metapatch_fx_modal_resonator_order);
             at(d, FX, 0)[8] = 0;
         },
         synth_patch_problem_value_out_of_range,
         {FX, 0, 8}},
        {"ordinal at its value count (colour 9 of 9)",
         [](uint8_t* d) { at(d, GEN, 0)[1] = 9; },
         synth_patch_problem_value_out_of_range,
         {GEN, 0, 1}},
        {"mapping source past the value sources",
         [=](uint8_t* d) {
             // 47 is the first value past the end, since the 47 value sources are numbered 0 to
             // 46. The destination is a real module, so only the source can be at fault.
             at(d, MAP, unused_mapping)[mapping_source] = 47;
             at(d, MAP, unused_mapping)[mapping_destination_module] = 8;
         },
         synth_patch_problem_value_out_of_range,
         {MAP, unused_mapping, 0}},
        {"mapping into module list value 64",
         [=](uint8_t* d) {
             // A non-zero source makes the mapping count as assigned. With source 0 its other
             // bytes are not checked, as the unassigned row below shows, and the bad destination
             // would pass.
             at(d, MAP, unused_mapping)[mapping_source] = 13;
             at(d, MAP, unused_mapping)[mapping_destination_module] = 64;
         },
         synth_patch_problem_mapping_destination,
         {MAP, unused_mapping, mapping_destination_module}},
        {"mapping past its module's destinations",
         [=](uint8_t* d) {
             uint8_t* m = at(d, MAP, unused_mapping);
             m[mapping_source] = 13;
             m[mapping_destination_module] = synth_metapatch_module_list_value({OSC, 0});
             // OSC1 holds the sine, whose destination list is far shorter than 40. The module
             // itself is valid, so the problem is reported at the parameter byte and not at the
             // module byte.
             m[mapping_destination_param] = 40;
         },
         synth_patch_problem_mapping_param,
         {MAP, unused_mapping, mapping_destination_param}},
        {"mapping whose destination a module change took away",
         [=](uint8_t* d) {
             uint8_t* m = at(d, MAP, unused_mapping);
             m[mapping_source] = 13;
             m[mapping_destination_module] = synth_metapatch_module_list_value({OSC, 0});
             // This index is past the sine's list as well, but it is the marker for a lost
             // destination and must be accepted, unlike the 40 above.
             m[mapping_destination_param] = no_destination_param;
         },
         synth_patch_problem_none,
         {}},
        {"mapping into an empty slot, destination 0",
         [=](uint8_t* d) {
             uint8_t* m = at(d, MAP, unused_mapping);
             m[mapping_source] = 13;
             m[mapping_destination_module] = synth_metapatch_module_list_value({FX, 4});
             // An empty slot offers no destinations, yet index 0 is allowed there.
             m[mapping_destination_param] = 0;
         },
         synth_patch_problem_none,
         {}},
        {"unassigned mapping with any bytes",
         [=](uint8_t* d) { std::memset(at(d, MAP, unused_mapping) + 1, 0xFF, mapping_size - 1); },
         synth_patch_problem_none,
         {}},
        {"bytes past a module's parameters",
         [](uint8_t* d) { at(d, MOD, 0)[19] = 0xFF; },
         synth_patch_problem_none,
         {}},
    };
    for (const check_case& c : cases) {
        synth_patch_t p = synth_patch_default();
        c.edit(p.param);
        const synth_patch_check_t r = synth_patch_check(p.param);
        // The problem and the coordinates are checked separately, so a right diagnosis at the
        // wrong place still fails.
        EXPECT_EQ(r.problem, c.problem) << c.name << ": " << synth_patch_problem_text(r.problem);
        EXPECT_EQ(r.coords, c.coords) << c.name << " at " << int(r.coords.section) << "." << int(r.coords.module) << "."
                                      << int(r.coords.param);
    }
}

// Seeds make a failure repeatable: the message names the seed, and valid_patch can be called with
// it again. ASSERT stops at the first bad seed.
TEST(PatchCheck, TheFixturePatchesAreValid) {
    for (uint64_t seed = 0; seed < 1000; ++seed) {
        const synth_patch_t p = valid_patch(seed);
        const synth_patch_check_t r = synth_patch_check(p.param);
        ASSERT_TRUE(r.valid()) << "seed " << seed << ": " << synth_patch_problem_text(r.problem) << " at "
                               << int(r.coords.section) << "." << int(r.coords.module) << "." << int(r.coords.param);
    }
}

} // namespace

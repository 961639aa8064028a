#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/format.h"
#include "model/mutate.h"
#include "model/patch_diff.h"
#include "tests/model/explore_fixtures.h"

using namespace explore_test;
using namespace synth_ops;

namespace {

// A diff line as the test expects it: the parameter it names and the exact text shown for it.
struct expected_line {
    synth_metapatch_param_coords_t coords;
    std::string text;
};

// One edit of the default patch with all the lines it must produce, in order. An empty list means
// the two sides must compare equal.
struct diff_case {
    const char* name;
    std::function<void(uint8_t*)> edit; // turns the default patch into the "to" side
    std::vector<expected_line> lines;
};

// Formats a line through a fixed buffer and returns it as a string, so that a failed comparison
// prints both texts.
std::string line_text(const synth_patch_diff_t& d, const synth_patch_diff_line_t& line) {
    char text[256];
    synth_patch_diff_line_text(d, line, text, sizeof text);
    return text;
}

// The default patch against an edited copy: which lines, in which order, and how they
// read. OSC1 holds a sine, MOD1 a simple LFO; mapping 1 drives the sine's pitch.
TEST(PatchDiff, LinesOfTypicalEdits) {
    // In the two-module row the edits are made MOD first and GEN second, while GEN is expected
    // first: the order comes from the sections, not from the order of editing.
    const diff_case cases[] = {
        {"identical", [](uint8_t*) {}, {}},
        {"one value", [](uint8_t* d) { at(d, OSC, 0)[2] = 76; }, {{{OSC, 0, 2}, "Pitch (semitones): 0 st → 12 st"}}},
        {"two modules, in section order",
         [](uint8_t* d) {
             at(d, MOD, 0)[1] = 127;
             at(d, GEN, 0)[1] = 2;
         },
         {{{GEN, 0, 1}, "Patch color: Grey → Orange"}, {{MOD, 0, 1}, "Rate: 3.26 Hz → 149.98 Hz"}}},
        {"a mapping's amount",
         [](uint8_t* d) { at(d, MAP, 0)[mapping_amount] = 0; },
         {{{MAP, 0, mapping_amount}, "Amount: 100% → -100%"}}},
    };
    for (const diff_case& c : cases) {
        const synth_patch_t from = synth_patch_default();
        synth_patch_t to = from;
        c.edit(to.param);
        std::unique_ptr<synth_patch_diff_t> d(new synth_patch_diff_t);
        // The count has to be asserted before the loop, because d->count also bounds the index
        // into c.lines.
        ASSERT_EQ(synth_patch_diff(from.param, to.param, *d), c.lines.size()) << c.name;
        for (size_t k = 0; k < d->count; ++k) {
            EXPECT_EQ(d->lines[k].coords, c.lines[k].coords) << c.name;
            EXPECT_EQ(line_text(*d, d->lines[k]), c.lines[k].text) << c.name;
            // None of these edits touches a type byte, so both sides have the same module and a
            // value to show.
            EXPECT_FALSE(d->lines[k].retyped);
            EXPECT_TRUE(d->lines[k].from_present && d->lines[k].to_present);
        }
    }
}

// Two stored values that the display rounds to one text still read as two: each side says
// its step. The first such neighbours among the default patch's first modulator's values.
TEST(PatchDiff, ValuesShownAlikeSayTheirSteps) {
    const synth_patch_t from = synth_patch_default();
    const synth_metapatch_module_t* lfo = synth_metapatch_module(from.param, {MOD, 0});
    ASSERT_NE(lfo, nullptr);
    bool found = false;
    for (uint8_t param = 1; param < lfo->param_count && !found; ++param)
        for (unsigned value = 0; value < 255 && !found; ++value) {
            synth_patch_t a = from, b = from;
            at(a.param, MOD, 0)[param] = uint8_t(value);
            at(b.param, MOD, 0)[param] = uint8_t(value + 1);
            std::unique_ptr<synth_patch_diff_t> d(new synth_patch_diff_t);
            if (synth_patch_diff(a.param, b.param, *d) != 1) continue;
            char shownA[128], shownB[128];
            synth_metapatch_param_format(shownA, sizeof shownA, uint8_t(value), {MOD, 0, param}, a.param);
            synth_metapatch_param_format(shownB, sizeof shownB, uint8_t(value + 1), {MOD, 0, param}, b.param);
            if (std::string(shownA) != shownB) {
                // Shown apart: the line is as before, without steps.
                EXPECT_EQ(line_text(*d, d->lines[0]).find("(step"), std::string::npos);
                continue;
            }
            found = true;
            const std::string name = lfo->params[param].name;
            EXPECT_EQ(line_text(*d, d->lines[0]), name + ": " + shownA + " (step " + std::to_string(value) +
                                                      ") \xE2\x86\x92 " + shownB + " (step " +
                                                      std::to_string(value + 1) + ")");
        }
    EXPECT_TRUE(found) << "no two neighbouring values of the modulator are shown alike";
}

// A module in a slot that was empty: the type, then every parameter of the new module,
// present on the to side only, with a dash for the from side.
TEST(PatchDiff, AnotherModuleListsAllItsParameters) {
    const synth_patch_t from = synth_patch_default();
    synth_patch_t to = from;
    // FX 5 is empty in the default patch, which makes every parameter of the filter new.
    place_module(to.param, FX, 4, synth_metapatch_fx_filter_svf_order);
    std::unique_ptr<synth_patch_diff_t> d(new synth_patch_diff_t);
    const synth_metapatch_module_t* filter = synth_metapatch_module(to.param, {FX, 4});
    // The type is parameter 0 and takes a line of its own, so the type line plus parameters 1 to
    // param_count - 1 gives exactly param_count lines.
    ASSERT_EQ(synth_patch_diff(from.param, to.param, *d), filter->param_count);
    EXPECT_EQ(line_text(*d, d->lines[0]), "Type: None → State-variable filter");
    // The type line belongs to the module on the from side, while the parameter lines below belong
    // to the filter, the only module that has those parameters.
    EXPECT_EQ(synth_patch_diff_line_module(*d, d->lines[0]), synth_metapatch_module(from.param, {FX, 4}));
    for (size_t k = 1; k < d->count; ++k) {
        const synth_patch_diff_line_t& line = d->lines[k];
        EXPECT_TRUE(line.retyped && !line.from_present && line.to_present);
        EXPECT_EQ(synth_patch_diff_line_module(*d, line), filter);
        const std::string name = filter->params[line.coords.param].name;
        // rfind with position 0 matches only at the start of the text, so this checks the name and
        // the dash and leaves the default value after the arrow open.
        EXPECT_EQ(line_text(*d, line).rfind(name + ": – → ", 0), 0u) << line_text(*d, line);
    }
}

// The parameter or module a line names, after its revert, as the from side has it.
void expect_restored(const synth_patch_diff_t& d, const synth_patch_diff_line_t& line, const uint8_t* reverted,
                     const std::string& where) {
    const synth_metapatch_param_coords_t c = line.coords;
    // A retyped line can't be restored alone, since its parameter exists only together with its
    // module. The revert must bring back the whole module: its type and all its parameter bytes.
    // Bytes past param_count are not compared.
    if (line.retyped) {
        const synth_metapatch_module_t* m = synth_metapatch_module(d.from, {c.section, c.module});
        ASSERT_EQ(synth_metapatch_module(reverted, {c.section, c.module}), m) << where;
        EXPECT_EQ(std::memcmp(at(reverted, c.section, c.module), at(d.from, c.section, c.module), m->param_count), 0)
            << where;
        return;
    }
    // With the module type unchanged, the single byte must equal the from value.
    EXPECT_EQ(*synth_patch_param(reverted, c), line.from_value) << where;
}

// Revert every line of diffs between a patch and its mutations, one line at a time:
// the parameter comes back, and no line of another module changes.
TEST(PatchDiff, RevertRestoresTheLine) {
    // These totals are checked at the end, so the test can't pass merely because the mutations
    // produced few lines or the skip below dropped most of them.
    int reverted_lines = 0, retyped_lines = 0;
    for (uint64_t seed = 0; seed < 120; ++seed) {
        const synth_patch_t from = valid_patch(seed);
        synth_patch_t to = from;
        synth_random_t r(seed);
        synth_patch_update_t u;
        // Odd seeds mutate with 100 and even ones with 40, so the diffs vary in size. The
        // generator is seeded as well, which makes a failing seed repeatable.
        synth_patch_mutate(to.param, seed % 2 ? 100 : 40, {}, r, u);
        std::unique_ptr<synth_patch_diff_t> d(new synth_patch_diff_t), after(new synth_patch_diff_t);
        synth_patch_diff(from.param, to.param, *d);
        for (size_t k = 0; k < d->count; ++k) {
            const synth_patch_diff_line_t& line = d->lines[k];
            const synth_metapatch_param_coords_t c = line.coords;
            const std::string where = "seed " + std::to_string(seed) + " at " + std::to_string(c.section) + "." +
                                      std::to_string(c.module) + "." + std::to_string(c.param);
            // A mapping into a module whose type changed points at that module's
            // destinations: the from side's index may not exist there.
            if (c.section == MAP && c.param == mapping_destination_param) {
                // The destination module is taken from the from side, because the from value being
                // restored is an index into that module's list.
                const synth_metapatch_module_coords_t dest =
                    synth_metapatch_module_list_coords(at(from.param, MAP, c.module)[mapping_destination_module]);
                if (synth_metapatch_module(from.param, dest) != synth_metapatch_module(to.param, dest)) continue;
            }
            synth_patch_transaction_t t[synth_patch_diff_revert_max];
            // A revert may need several transactions, at most synth_patch_diff_revert_max. Zero
            // would mean that the line can't be reverted, which fails the test here.
            const size_t n = synth_patch_diff_revert(*d, line, t);
            ASSERT_GT(n, 0u) << where;
            // Every line starts again from the full to side, so each revert is judged alone and
            // doesn't depend on earlier ones.
            synth_patch_t reverted = to;
            synth_patch_update_t ru;
            synth_patch_transaction_process(reverted.param, t, n, ru);
            expect_restored(*d, line, reverted.param, where);
            ++reverted_lines;
            retyped_lines += line.retyped;

            // Diffing from against the reverted patch shows what still differs. Outside the
            // reverted module this must be the same as before the revert.
            synth_patch_diff(from.param, reverted.param, *after);
            std::vector<std::string> before_other, after_other;
            // Collects the lines of the other modules as comparable strings. A line gone from the
            // second list means the revert undid too much; an added or altered one means it
            // changed something else.
            const auto other = [&](const synth_patch_diff_t& x, std::vector<std::string>& out) {
                for (size_t i = 0; i < x.count; ++i) {
                    const synth_metapatch_param_coords_t o = x.lines[i].coords;
                    // Lines of the same module are left out, as a revert is expected to change
                    // them.
                    if (o.section == c.section && o.module == c.module) continue;
                    if (line.retyped && o.section == MAP) continue; // re-targeted by the module change
                    // Values, not texts: a value source's text names the module it reads.
                    out.push_back(std::to_string(synth_metapatch_param_coords_pack(o)) + ":" +
                                  std::to_string(x.lines[i].from_value) + ">" + std::to_string(x.lines[i].to_value));
                }
            };
            other(*d, before_other);
            other(*after, after_other);
            EXPECT_EQ(before_other, after_other) << where;
        }
    }
    EXPECT_GT(reverted_lines, 3000);
    EXPECT_GT(retyped_lines, 100);
}

// One edit and the update state it must leave on a single module.
struct update_case {
    const char* name;
    std::function<void(uint8_t*)> edit;
    synth_metapatch_module_coords_t module;
    uint8_t state; // of that module; every other one unchanged
};

TEST(PatchDiff, UpdateBetweenTwoVersions) {
    using m = synth_patch_update_module_t;
    // A state is either a parameter index, no_change or whole_module. One changed parameter gives
    // its index, as 3 does here, and a second one turns it into whole_module. Some single bytes
    // also need whole_module: a type byte, a mapping's source, and a byte past the parameters,
    // which has no parameter index to report. A mapping's amount is an ordinary parameter and
    // gives its own index.
    const update_case cases[] = {
        {"nothing", [](uint8_t*) {}, {OSC, 0}, m::no_change},
        {"one parameter", [](uint8_t* d) { at(d, OSC, 0)[3] = 1; }, {OSC, 0}, 3},
        {"two parameters", [](uint8_t* d) { at(d, OSC, 0)[2] = at(d, OSC, 0)[3] = 1; }, {OSC, 0}, m::whole_module},
        {"type", [](uint8_t* d) { at(d, FX, 2)[0] = synth_metapatch_fx_delay_order; }, {FX, 2}, m::whole_module},
        {"a mapping's source", [](uint8_t* d) { at(d, MAP, 1)[mapping_source] = 20; }, {MAP, 1}, m::whole_module},
        {"a mapping's amount", [](uint8_t* d) { at(d, MAP, 1)[mapping_amount] = 20; }, {MAP, 1}, mapping_amount},
        {"a byte past the parameters", [](uint8_t* d) { at(d, MOD, 0)[19] = 5; }, {MOD, 0}, m::whole_module},
    };
    for (const update_case& c : cases) {
        const synth_patch_t before = synth_patch_default();
        synth_patch_t after = before;
        c.edit(after.param);
        synth_patch_update_t u;
        synth_patch_update_between(before.param, after.param, u);
        const size_t index = synth_metapatch_module_index(c.module);
        EXPECT_EQ(u[index].state, c.state) << c.name;
        // The update must name nothing else, so every other entry is checked for no change.
        for (size_t i = 0; i < synth_patch_update_t::size; ++i)
            if (i != index) {
                EXPECT_FALSE(u[i].has_update()) << c.name << " module " << i;
            }
    }
}

} // namespace

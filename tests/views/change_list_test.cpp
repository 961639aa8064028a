// The "What changed" list: its headings and rows, and that a row's revert gives the edited
// patch back the reference's value, even after the patches the list was made from moved on.
#include "model/mutate.h"
#include "model/ops.h"
#include "model/ops_internal.h"
#include "model/transaction.h"
#include "tests/model/explore_fixtures.h"
#include "views/explore/change_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace explore_test;
using namespace synth_ops;

namespace {
std::vector<std::string> texts(const VREChangeList& list) {
    std::vector<std::string> out;
    for (const auto& row : list.rows()) out.push_back((row.heading ? "# " : "") + row.text);
    return out;
}
} // namespace

TEST(ChangeList, RowsAreGroupedUnderTheirModule) {
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> edit;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"nothing changed", [](uint8_t*) {}, {}},
        {"one value",
         [](uint8_t* d) { at(d, OSC, 0)[2] = 76; },
         {"# OSC1 (Sine wave)", "Pitch (semitones): 0 st → 12 st"}},
        {"two modules in section order, two values of one",
         [](uint8_t* d) {
             at(d, MOD, 0)[1] = 127;
             at(d, OSC, 0)[2] = 76;
             at(d, GEN, 0)[1] = 2;
         },
         {"# Patch", "Patch color: Grey → Orange", "# OSC1 (Sine wave)", "Pitch (semitones): 0 st → 12 st",
          "# MOD1 (Simple LFO)", "Rate: 3.26 Hz → 149.98 Hz"}},
        {"a mapping", [](uint8_t* d) { at(d, MAP, 0)[mapping_amount] = 0; }, {"# Mapping 1", "Amount: 100% → -100%"}},
    };
    for (const Case& c : cases) {
        const synth_patch_t reference = synth_patch_default();
        synth_patch_t edited = reference;
        c.edit(edited.param);
        VREChangeList list;
        list.compare(reference.param, edited.param);
        EXPECT_EQ(texts(list), c.rows) << c.name;
    }
    VREChangeList none;
    none.compare(nullptr, synth_patch_default().param);
    EXPECT_TRUE(none.rows().empty());
    EXPECT_TRUE(none.revertEdits(0).empty());
}

// Each row's revert, on a copy of the edited patch, gives that row's parameter the
// reference's value: the row leads to its own line, also after the patches the list was
// made from have changed.
TEST(ChangeList, EachRowRevertsItsOwnParameter) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const synth_patch_t reference = valid_patch(seed);
        synth_patch_t edited = reference;
        synth_random_t random(seed);
        synth_patch_update_t mutated;
        synth_patch_mutate(edited.param, 40, {}, random, mutated);
        VREChangeList list;
        list.compare(reference.param, edited.param);
        const synth_patch_t editedBefore = edited;
        std::memset(edited.param, 0, sizeof edited.param); // the list keeps its own copies
        for (size_t r = 0; r < list.rows().size(); ++r) {
            const VREChangeRow& row = list.rows()[r];
            const auto edits = list.revertEdits(r);
            if (row.heading) {
                EXPECT_TRUE(edits.empty());
                continue;
            }
            ASSERT_FALSE(edits.empty()) << "seed " << seed << ": " << row.text;
            synth_patch_t reverted = editedBefore;
            synth_patch_update_t update;
            synth_patch_transaction_process(reverted.param, edits.data(), edits.size(), update);
            const synth_metapatch_param_coords_t c = edits.back().param_coords();
            EXPECT_EQ(c.section, row.module.section);
            EXPECT_EQ(c.module, row.module.module);
            EXPECT_EQ(*synth_patch_param(reverted.param, c), *synth_patch_param(reference.param, c))
                << "seed " << seed << ": " << row.text;
        }
    }
    EXPECT_TRUE(VREChangeList().revertEdits(3).empty());
}

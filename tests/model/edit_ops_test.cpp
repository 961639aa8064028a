// The edits views ask for as a whole: the transactions each builds, that applying them makes
// the edit, and that an edit which changes nothing is an empty list.
#include <gtest/gtest.h>

#include <vector>

#include "model/edit_ops.h"
#include "tests/model/ops_test_util.h"

using namespace ops_test;

namespace {

// Applies a list to the editor's patch, as the editor does with one undo step.
void apply(editor& e, const synth_patch_transaction_list_t& list) {
    // Items run in list order, each on the patch left by the one before. That matters where one
    // edit affects another, as when a new destination module pulls the mapping's index into its
    // own range.
    for (unsigned i = 0; i < list.count; ++i) e.apply(list.items[i]);
}

// The slot comes back as the return value and the edit as a list. The value 32, one past the last
// slot, means that no mapping was made, either because all slots are taken or because the source
// is none.
TEST(EditOpsCreateMapping, FillsTheFirstFreeSlotWithDefaultsSourceDestinationAndFullAmount) {
    const synth_metapatch_module_t& mm = synth_metapatch.sections[MAP].modules[0];
    struct Case {
        const char* what;
        int freeSlot; // -1: every slot assigned
        uint8_t source;
        uint8_t expectedSlot;
    } cases[] = {
        {"the sensible patch's first free slot", 3, synth_metapatch_type_value_source_mod1, 3},
        {"the last slot", 31, synth_metapatch_type_value_source_macro1, 31},
        {"no slot free", -1, synth_metapatch_type_value_source_mod1, 32},
        {"source none is no mapping", 3, 0, 32},
    };
    for (const Case& c : cases) {
        editor e;
        // Filling the other slots leaves at most one candidate, so the returned number is fully
        // determined. The free slot itself is not cleared here: it relies on the default patch
        // having no source there.
        for (uint8_t j = 0; j < 32; ++j)
            if (int(j) != c.freeSlot) e.mapping(j, synth_metapatch_type_value_source_mod2, 0, 0);
        // Leftovers of an earlier mapping in the free slot are overwritten.
        if (c.freeSlot >= 0) e.at(MAP, uint8_t(c.freeSlot))[6] = 3;
        // Taken after the setup and before the operation, so later differences come from the edit
        // alone.
        const std::vector<uint8_t> before(e.patch.param, e.patch.param + synth_patch_param_size);

        synth_patch_transaction_list_t list;
        const uint8_t osc1 = synth_metapatch_module_list_value({OSC, 0});
        const uint8_t slot = synth_patch_operation_create_mapping(e.data(), c.source, osc1, 1, list);
        EXPECT_EQ(slot, c.expectedSlot) << c.what;
        if (slot == 32) {
            EXPECT_TRUE(list.empty()) << c.what;
            continue;
        }
        // One transaction for each of the mapping's 11 bytes: source, destination module,
        // destination index, amount and seven defaults. The count is the same whatever the slot
        // held before, unlike a reset, which lists only differences.
        ASSERT_EQ(list.count, 11u) << c.what;
        apply(e, list);
        const uint8_t* m = e.at(MAP, slot);
        EXPECT_EQ(m[0], c.source) << c.what;
        EXPECT_EQ(m[1], osc1) << c.what;
        EXPECT_EQ(m[2], 1) << c.what;
        EXPECT_EQ(m[3], 127) << c.what;
        // Byte 6 was set to 3 above, so this loop also shows that leftovers are replaced.
        for (uint8_t i = 4; i < 11; ++i) EXPECT_EQ(m[i], mm.params[i].default_value) << c.what << " byte " << int(i);
        // Nothing outside the slot moves.
        const unsigned first = unsigned(m - e.patch.param);
        // The slot occupies offsets first to first + 10; all other bytes of the patch are compared
        // with the snapshot.
        for (unsigned k = 0; k < synth_patch_param_size; ++k) {
            if (k >= first && k < first + 11) continue;
            ASSERT_EQ(e.patch.param[k], before[k]) << c.what << " byte " << k;
        }
    }
}

TEST(EditOpsResetModule, ListsOnlyWhatDiffersFromTheDefaults) {
    const synth_metapatch_module_coords_t arp{GEN, 5};
    const synth_metapatch_module_coords_t osc1{OSC, 0};
    const synth_metapatch_module_coords_t map0{MAP, 0};
    struct Case {
        const char* what;
        synth_metapatch_module_coords_t coords;
        // Each case gets a new editor, which this function changes before the reset. The lambdas
        // capture nothing, so they convert to a plain function pointer.
        void (*prepare)(editor&);
        int expectedCount; // -1: some
    } cases[] = {
        {"a general module at its defaults", arp, [](editor&) {}, 0},
        {"two general bytes off", arp,
         [](editor& e) {
             // Flipping the lowest bit gives a byte that differs from the current one whatever
             // that is, so two flipped bytes must yield exactly two transactions.
             e.set(GEN, 5, 1, uint8_t(e.at(GEN, 5)[1] ^ 1));
             e.set(GEN, 5, 2, uint8_t(e.at(GEN, 5)[2] ^ 1));
         },
         2},
        {"a filled oscillator slot: its type byte only", osc1, [](editor&) {}, 1},
        {"an empty oscillator slot", osc1, [](editor& e) { e.set(OSC, 0, 0, 0); }, 0},
        {"the sensible patch's first mapping", map0, [](editor&) {}, -1},
        {"coordinates past the section", {OSC, 9}, [](editor&) {}, 0},
    };
    for (const Case& c : cases) {
        editor e;
        c.prepare(e);
        synth_patch_transaction_list_t list;
        synth_patch_operation_reset_module(e.data(), c.coords, list);
        if (c.expectedCount < 0)
            EXPECT_GT(list.count, 0u) << c.what;
        else
            EXPECT_EQ(list.count, unsigned(c.expectedCount)) << c.what;
        apply(e, list);
        const synth_metapatch_module_t* m = synth_metapatch_module(e.data(), c.coords);
        // Coordinates past the section name no module, so there is no instance to read; the empty
        // list was already checked above.
        if (m == nullptr) continue;
        const bool typed = synth_metapatch.sections[c.coords.section].has_type_byte != 0;
        const uint8_t* instance = synth_metapatch_module_param(e.data(), c.coords);
        // Where instances have a type byte, reset means emptying the slot, so type 0 is the whole
        // expectation. Sections without one keep their module and must return to its defaults.
        if (typed) {
            EXPECT_EQ(instance[0], 0) << c.what;
        } else {
            for (uint8_t i = 0; i < m->param_count; ++i)
                EXPECT_EQ(instance[i], m->params[i].default_value) << c.what << " param " << int(i);
        }
        // The list was applied above, so a second reset finds nothing that differs.
        synth_patch_transaction_list_t again;
        synth_patch_operation_reset_module(e.data(), c.coords, again);
        EXPECT_TRUE(again.empty()) << c.what << ": a second reset changes nothing";
    }
}

TEST(EditOpsSetMappingDestination, BothBytesAsOneListAndOnlyWhatChanges) {
    // Two general modules (always present), one with more mapping destinations than the other.
    const synth_metapatch_module_coords_t wide{GEN, 1}, narrow{GEN, 5};
    // One editor serves all the cases below, and each starts from the destination the previous one
    // left. Reordering them would change the expected counts.
    editor e;
    const uint32_t wideCount = synth_metapatch_module(e.data(), wide)->mapping_destination_count;
    const uint32_t narrowCount = synth_metapatch_module(e.data(), narrow)->mapping_destination_count;
    // The two conditions keep the cases distinct. The index beyond must exist in the wide module
    // but not in the narrow one, and the narrow module's last index must not be 0. With 3 narrow
    // destinations, last is 2 and beyond is 3: moving from wide index 3 to the narrow module lands
    // on 2 without a second transaction.
    ASSERT_GT(wideCount, narrowCount + 1);
    ASSERT_GT(narrowCount, 1u);
    const uint8_t w = synth_metapatch_module_list_value(wide), n = synth_metapatch_module_list_value(narrow);
    const uint8_t last = uint8_t(narrowCount - 1), beyond = uint8_t(narrowCount);
    e.mapping(4, synth_metapatch_type_value_source_mod1, w, 1);
    struct Case {
        const char* what;
        uint8_t module, index;
        unsigned expectedCount;
    } cases[] = {
        {"the same destination", w, 1, 0},
        {"another index in the same module", w, beyond, 1},
        // The new module's destinations end before the index: the module byte alone brings
        // the index to its last one.
        {"another module, its last index", n, last, 1},
        {"another index in that module", n, 0, 1},
        {"another module and index", w, 4, 2},
    };
    for (const Case& c : cases) {
        synth_patch_transaction_list_t list;
        synth_patch_operation_set_mapping_destination(e.data(), 4, c.module, c.index, list);
        EXPECT_EQ(list.count, c.expectedCount) << c.what;
        apply(e, list);
        EXPECT_EQ(e.at(MAP, 4)[1], c.module) << c.what;
        EXPECT_EQ(e.at(MAP, 4)[2], c.index) << c.what;
    }
    synth_patch_transaction_list_t none;
    // Mappings run from 0 to 31, so 32 is the first index that must be refused.
    synth_patch_operation_set_mapping_destination(e.data(), 32, w, 0, none);
    EXPECT_TRUE(none.empty()) << "a mapping index past the section";
}

TEST(EditOpsList, StopsAtItsCapacity) {
    synth_patch_transaction_list_t list;
    // The same transaction is pushed over and over, which shows that duplicates each take a place.
    for (unsigned i = 0; i < synth_patch_transaction_list_t::capacity; ++i)
        ASSERT_TRUE(list.push(synth_patch_transaction_t::reset_param({0, 0, 0})));
    // A refused push reports false and leaves the count at the capacity.
    EXPECT_FALSE(list.push(synth_patch_transaction_t::reset_param({0, 0, 0})));
    EXPECT_EQ(list.count, synth_patch_transaction_list_t::capacity);
}

} // namespace

#pragma once
// Edits that views ask for as a whole: create a mapping, reset a module, set a mapping's
// destination. Each builds the transactions that make the edit, in order, against the patch
// as it is now; the editor pushes the list as one undo step. A list holds only the
// transactions that change something, so an edit that changes nothing is an empty list.

#include <cstdint>

#include "model/metapatch.h"
#include "model/transaction.h"

// A fixed-capacity list of transactions: enough for every parameter of one module.
struct synth_patch_transaction_list_t {
    static constexpr unsigned capacity = synth_patch_module_max_param_size;

    synth_patch_transaction_t items[capacity];
    unsigned count = 0;

    // False (nothing added) when full.
    bool push(const synth_patch_transaction_t& t) {
        if (count >= capacity) return false;
        items[count++] = t;
        return true;
    }
    bool empty() const { return count == 0; }
};

// A new mapping in the first free slot: the mapping module's defaults with source, the
// destination (a module list value and an index into that module's mapping destinations) and
// a full amount. Returns the slot, or 32 when none is free or source is 0 (the list stays
// empty then).
uint8_t synth_patch_operation_create_mapping(const uint8_t* data, uint8_t source, uint8_t destination_module,
                                             uint8_t destination_index, synth_patch_transaction_list_t& out);

// A module back to its defaults: in a section with a type byte, the instance emptied (its type
// byte to its default); elsewhere every parameter to its default. Nothing for coordinates that
// name no module.
void synth_patch_operation_reset_module(const uint8_t* data, synth_metapatch_module_coords_t coords,
                                        synth_patch_transaction_list_t& out);

// Mapping j's destination, both bytes: the module list value, then the index into that
// module's mapping destinations. Nothing for a mapping index past the section.
void synth_patch_operation_set_mapping_destination(const uint8_t* data, uint8_t j, uint8_t destination_module,
                                                   uint8_t destination_index, synth_patch_transaction_list_t& out);

#pragma once
// Patch construction and whole-patch operations: default and sensible patches, the
// empty test, adding mappings, compaction, removal of matrix mappings and the mapping
// queries. Operations that change a patch step by step emit transactions through a
// callback, one at a time, and stop as soon as it returns false.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "model/metapatch.h"
#include "model/transaction.h"

// A non-owning reference to any callable bool(const synth_patch_transaction_t&); it
// never allocates, and the callable must outlive the call it is passed to.
class synth_patch_transaction_callback_t {
public:
    template <typename F,
              typename = std::enable_if_t<!std::is_same<std::decay_t<F>, synth_patch_transaction_callback_t>::value>>
    synth_patch_transaction_callback_t(F&& f) // NOLINT: implicit on purpose
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* o, const synth_patch_transaction_t& t) -> bool {
              return (*static_cast<std::remove_reference_t<F>*>(o))(t);
          }) {}

    bool operator()(const synth_patch_transaction_t& t) const { return call_(object_, t); }

private:
    void* object_;
    bool (*call_)(void*, const synth_patch_transaction_t&);
};

// Every instance reset to its module's defaults (typed sections: type "none").
void synth_metapatch_init(uint8_t* data);
// The sensible starting patch: a sine oscillator, a simple LFO and three mappings.
void synth_metapatch_init_sensible(uint8_t* data);

// All bytes 0, name "(empty)", then the sensible patch.
synth_patch_t synth_patch_default();
// The same, named "(test)".
synth_patch_t synth_patch_test();
// All bytes 0, empty name, every instance at its defaults, general volume 0.
synth_patch_t synth_patch_bypass();
// True when the patch is an untouched default patch.
bool synth_patch_is_empty(const synth_patch_t& patch);

// Adds a mapping in the first free slot. True when added, and also when the
// destination cannot be mapped (nothing is added then); false when no slot is free or
// the callback refused.
bool synth_patch_operation_add_mapping(const uint8_t* data, synth_metapatch_type_value_source_t source,
                                       synth_metapatch_param_coords_t destination, uint8_t amount,
                                       synth_patch_transaction_callback_t callback,
                                       synth_metapatch_type_value_source_t sidechain = 0,
                                       uint8_t sidechain_amount = 64);

// Closes the holes of a movable section by swaps, keeping the order of the non-empty
// instances. The callback must apply each swap before the next one is chosen.
void synth_patch_operation_compact_section(const uint8_t* data, synth_metapatch_section_id_t section,
                                           synth_patch_transaction_callback_t callback);

// Releases every mapping whose source or sidechain is a Matrix macro.
void synth_patch_operation_remove_matrix_mappings(const uint8_t* data, synth_patch_transaction_callback_t callback);

// True when an assigned mapping has this value source as source or sidechain.
bool synth_patch_operation_has_mapping_with_source_or_sidechain(const uint8_t* data,
                                                                synth_metapatch_type_value_source_t source);

bool synth_metapatch_is_mapping_section_full(const uint8_t* data);
// Index of the first mapping with source 0, or 32.
uint8_t synth_metapatch_first_unassigned_mapping_slot(const uint8_t* data);

// Returned by the mapping queries for a source or parameter they cannot answer for.
constexpr uint8_t synth_metapatch_mappings_query_invalid = 33;
// A mapping can use the source both as source and as sidechain, and is then listed
// twice: the output holds up to 64 indices (all sources first, then all sidechains).
constexpr size_t synth_metapatch_mappings_using_source_max = 64;

// Indices of the mappings whose source is s, then of those whose sidechain is s;
// returns their count, or 33 for source 0 or a value past the value sources.
uint8_t synth_metapatch_mappings_using_source(const uint8_t* data, synth_metapatch_type_value_source_t source,
                                              uint8_t (&out)[synth_metapatch_mappings_using_source_max]);
// Indices of the assigned mappings that modulate this parameter; returns their count,
// or 33 when the parameter cannot be a mapping destination.
uint8_t synth_metapatch_mappings_to_param(const uint8_t* data, synth_metapatch_param_coords_t coords,
                                          uint8_t (&out)[synth_metapatch_section_mappings_instance_size]);

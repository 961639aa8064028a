#pragma once
// Byte positions of the mapping module and small helpers shared by the patch
// operations (transactions, construction, load, random patch, Matrix autofill).

#include <cstdint>

#include "model/metapatch.h"

namespace synth_ops {

constexpr uint8_t mapping_source = 0;
constexpr uint8_t mapping_destination_module = 1;
constexpr uint8_t mapping_destination_param = 2;
constexpr uint8_t mapping_amount = 3;
constexpr uint8_t mapping_min = 4;
constexpr uint8_t mapping_max = 5;
constexpr uint8_t mapping_curve = 6;
constexpr uint8_t mapping_smoothing = 7;
constexpr uint8_t mapping_scale = 8;
constexpr uint8_t mapping_sidechain = 9;
constexpr uint8_t mapping_sidechain_amount = 10;
constexpr uint8_t mapping_size = 11;

// A mapping's destination param when it names nothing.
constexpr uint8_t no_destination_param = 127;

inline uint8_t* instance(uint8_t* data, uint8_t section, uint8_t j) {
    return synth_metapatch_module_param(data, {section, j});
}
inline const uint8_t* instance(const uint8_t* data, uint8_t section, uint8_t j) {
    return synth_metapatch_module_param(data, {section, j});
}
inline uint8_t* mapping(uint8_t* data, uint8_t j) { return instance(data, synth_metapatch_section_id_mappings, j); }
inline const uint8_t* mapping(const uint8_t* data, uint8_t j) {
    return instance(data, synth_metapatch_section_id_mappings, j);
}

// The Matrix macros are the value sources macro1 to macro14.
constexpr uint8_t macro_count =
    synth_metapatch_type_value_source_macro14 - synth_metapatch_type_value_source_macro1 + 1;

inline bool is_macro_source(uint8_t s) {
    return s >= synth_metapatch_type_value_source_macro1 && s <= synth_metapatch_type_value_source_macro14;
}

} // namespace synth_ops

namespace synth_ops {

// Index of the parameter with this identifier in the module, or 0xFF. Callers ask
// only for names their module has: a miss is a programming error, counted so that
// tests can insist that none happens.
uint8_t param_index(const synth_metapatch_module_t* module, const char* identifier);
uint32_t param_index_misses();

// Writes a module type into an instance and resets its other parameters to the new
// module's defaults, so that no byte is left over from the previous occupant.
void place_module(uint8_t* data, uint8_t section, uint8_t j, uint8_t type);

} // namespace synth_ops

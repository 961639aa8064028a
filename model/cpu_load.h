#pragma once
// Estimated processing load of a patch on the device, in percent of its capacity.

#include <cstdint>

#include "model/metapatch.h"

// Load of the patch whose parameter bytes are at data (100 for a null pointer).
float synth_metapatch_cpu_load(const uint8_t* data);

// The same as a whole percent in one byte: truncated toward zero, and saturated at
// 255 so that a very heavy patch never shows as a light one.
uint8_t synth_metapatch_cpu_load_percent(const uint8_t* data);

// Loads computed from an instance's bytes, referenced by the module tables.
float synth_metapatch_mappings_mapping_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_general_reverb_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_osc_artin_x3_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_osc_modal_resonator_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_osc_string_resonator_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_osc_melodica_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_modal_resonator_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_string_resonator_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_granular_processor_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_fm_operator_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_crossfolder_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_ringmod_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_xormod_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_cmpmod_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_crossfader_drive_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_saturating_amplifier_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_drive_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_compressor_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);
float synth_metapatch_fx_noise_gate_cpu_load(const uint8_t* instance, const synth_metapatch_module_t* module);

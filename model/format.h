// Display texts of parameter values, in the units the device uses.
//
// Continuous parameters are one byte 0..127, but the device reads each type on its
// own scale; the functions here reproduce its conversion curves (the same lookup
// tables and interpolations) so that what the editor shows matches what it plays.
//
// Every format function writes a 0-terminated text of at most size - 1 characters
// (text may be null when size is 0) and returns the length the full text would have,
// like snprintf. Plain C++17, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/format_convert.h"
#include "model/metapatch.h"

// Bounded formatted printing: writes at most size - 1 characters and a terminating 0
// (nothing when size is 0) and returns the length of the full text, or a negative
// number on an encoding error. Table names are passed as "%s" arguments, never as
// the format: some of them contain '%'.
int synth_format_print(char* text, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// ---------------------------------------------------------------------------
// The device's curves. x is the control position 0..1 (clamped).

constexpr size_t dsp_lfo_rate_table_size = 257;
constexpr float dsp_envelope_time_min_milliseconds = 2.0f;
constexpr float dsp_envelope_time_max_milliseconds = 8000.0f;
constexpr size_t dsp_envelope_increment_size = 257;
constexpr size_t dsp_smoother_table_seconds_size = 128;

// Phase increments per millisecond as 32-bit fractions of a cycle.
const uint32_t* dsp_lfo_rate_table();      // 257 entries, (1/15) * 2250^x Hz, rounded
const uint32_t* dsp_slow_lfo_rate_table(); // 257 entries, (1/86400) * 86400^x Hz, truncated
// Envelope increments per millisecond; the last point is repeated once after the table.
const float* dsp_envelope_increment(); // 258 entries
// Glide time of each byte in seconds; the last point is repeated once after the table.
const float* dsp_smoother_table_seconds(); // 129 entries

// Reads a table of n + 1 points (plus the repeated last one) at position x * n.
float synth_format_table_read(const float* points, size_t n, float x);

// Rate in hertz from a phase-increment table, with the device's fixed-point interpolation.
float synth_format_lfo_table_rate(const uint32_t* table, float x);
float synth_format_lfo_rate(float x);
float synth_format_slow_lfo_rate(float x);
float synth_format_envelope_seconds(float x);
float synth_format_glide_seconds(float x);

// ---------------------------------------------------------------------------
// Named value lists

constexpr size_t synth_format_cellular_automaton_rule_count = 94;
extern const uint8_t synth_format_cellular_automaton_rules[synth_format_cellular_automaton_rule_count];
constexpr size_t synth_format_wavetable_count = 20;
extern const char* const synth_format_wavetable_names[synth_format_wavetable_count];
// Wavetable number 0..19 of a byte.
uint8_t synth_format_wavetable_index(uint8_t v);

// ---------------------------------------------------------------------------
// Format functions, one per family; the types of a family share one function.

#define SYNTH_FORMAT_DECLARE(name)                                                   \
    int synth_metapatch_type_##name##_format(char* text, size_t size, uint8_t value, \
                                             synth_metapatch_param_coords_t coords, const uint8_t* data)
#define SYNTH_FORMAT_ALIAS(name, shared) \
    inline constexpr auto& synth_metapatch_type_##name##_format = synth_metapatch_type_##shared##_format

// Percent of 0..1.
SYNTH_FORMAT_DECLARE(default);
SYNTH_FORMAT_ALIAS(macro, default);
SYNTH_FORMAT_ALIAS(volume, default);
SYNTH_FORMAT_ALIAS(fx_dry_wet, default);
SYNTH_FORMAT_ALIAS(lerp_amount, default);
SYNTH_FORMAT_ALIAS(morph_amount, default);
SYNTH_FORMAT_ALIAS(arpeggiator_swing, default);
SYNTH_FORMAT_ALIAS(compressor_makeup_gain, default);
SYNTH_FORMAT_DECLARE(25percent);
SYNTH_FORMAT_DECLARE(gain);
SYNTH_FORMAT_DECLARE(arpeggiator_gate);

// Percent of -1..1.
SYNTH_FORMAT_DECLARE(bidirectional);
SYNTH_FORMAT_ALIAS(keyfollow, bidirectional);
SYNTH_FORMAT_ALIAS(mapping_amount, bidirectional);
SYNTH_FORMAT_ALIAS(envelope_shape, bidirectional);
SYNTH_FORMAT_ALIAS(curve_amount, bidirectional);
SYNTH_FORMAT_ALIAS(booster_amount, bidirectional);
SYNTH_FORMAT_DECLARE(envelope_time_influence);
SYNTH_FORMAT_DECLARE(pan);
SYNTH_FORMAT_DECLARE(bus_balance);

// Pitch.
SYNTH_FORMAT_DECLARE(pitch_absolute);
SYNTH_FORMAT_ALIAS(pitch_absolute_nomap, pitch_absolute);
SYNTH_FORMAT_DECLARE(pitch_semitone);
SYNTH_FORMAT_ALIAS(pitch_semitone_nomap, pitch_semitone);
SYNTH_FORMAT_DECLARE(pitch_fine);
SYNTH_FORMAT_ALIAS(pitch_fine_nomap, pitch_fine);
SYNTH_FORMAT_ALIAS(pitch_temperament, pitch_fine);
SYNTH_FORMAT_DECLARE(pitch_octave);
SYNTH_FORMAT_DECLARE(filter_cutoff);

// Plain numbers.
SYNTH_FORMAT_DECLARE(counter_steps);
SYNTH_FORMAT_DECLARE(debounce_time);
SYNTH_FORMAT_DECLARE(hexadecimal_sequencer_digit);
SYNTH_FORMAT_DECLARE(fm_operator_scale);
SYNTH_FORMAT_DECLARE(tonewheel_organ_drawbar);
SYNTH_FORMAT_DECLARE(arpeggiator_offset);
SYNTH_FORMAT_DECLARE(velenv_velocity);
SYNTH_FORMAT_DECLARE(bouncing_ball_initial_height);
SYNTH_FORMAT_DECLARE(bitcrusher_depth);
SYNTH_FORMAT_DECLARE(bitcrusher_reduction);

// Rates and times.
SYNTH_FORMAT_DECLARE(lfo_rate);
SYNTH_FORMAT_DECLARE(chorus_rate);
SYNTH_FORMAT_DECLARE(slow_lfo_period);
SYNTH_FORMAT_DECLARE(envelope_time);
SYNTH_FORMAT_DECLARE(lfo_fade);
SYNTH_FORMAT_DECLARE(delay_time);
SYNTH_FORMAT_DECLARE(chorus_time);
SYNTH_FORMAT_DECLARE(chorus_modulation_amount);
SYNTH_FORMAT_DECLARE(pitch_shifter_time);
SYNTH_FORMAT_DECLARE(glide_time);

// Dynamics.
SYNTH_FORMAT_DECLARE(compressor_attack_time);
SYNTH_FORMAT_DECLARE(compressor_release_time);
SYNTH_FORMAT_DECLARE(noise_gate_attack_time);
SYNTH_FORMAT_DECLARE(noise_gate_hold_time);
SYNTH_FORMAT_DECLARE(noise_gate_release_time);
SYNTH_FORMAT_DECLARE(compressor_ratio);
SYNTH_FORMAT_DECLARE(compressor_threshold);
SYNTH_FORMAT_DECLARE(compressor_knee_width);
SYNTH_FORMAT_DECLARE(noise_gate_hysteresis);

// Chaotic and sequencing modulators.
SYNTH_FORMAT_DECLARE(logistic_map_r);
SYNTH_FORMAT_DECLARE(tent_map_mu);
SYNTH_FORMAT_DECLARE(chaotic_map_equation);
SYNTH_FORMAT_DECLARE(cellular_automaton_cell);
SYNTH_FORMAT_DECLARE(cellular_automaton_rule);
SYNTH_FORMAT_DECLARE(cellular_automaton_initial_state);
SYNTH_FORMAT_DECLARE(euclidean_sequencer_steps);
// Reads the steps byte (byte 2) of the same instance; without a patch or a steps
// parameter there it shows the proportion in percent.
SYNTH_FORMAT_DECLARE(euclidean_sequencer_proportion);

// Waveforms.
SYNTH_FORMAT_DECLARE(artin_wtbl_wavetable);
SYNTH_FORMAT_DECLARE(va_waveform);

#undef SYNTH_FORMAT_DECLARE
#undef SYNTH_FORMAT_ALIAS

// ---------------------------------------------------------------------------
// The display text of any parameter value, whatever its kind: continuous through the
// type's format function (its number when it has none), integer as its number,
// ordinal by its value name (as the type's ordinal value format function adjusts it).
// What a byte that names no value shows.
constexpr const char* synth_format_no_value = "(no value)";
// A byte of 128 or more, or an ordinal byte with no value, shows synth_format_no_value.
// data may be null (ordinal names are then not adjusted to the patch).
int synth_metapatch_type_value_format(char* text, size_t size, const synth_metapatch_type_t* type, uint8_t value,
                                      synth_metapatch_param_coords_t coords, const uint8_t* data);

// The same for the parameter at coords of the patch data, showing value. Writes an
// empty text and returns 0 when there is no such parameter.
int synth_metapatch_param_format(char* text, size_t size, uint8_t value, synth_metapatch_param_coords_t coords,
                                 const uint8_t* data);

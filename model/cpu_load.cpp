/*
 * Estimates the processor load of a patch by adding up a cost for each module it holds. Modules
 * whose cost depends on their settings have a function here that reads the parameter bytes; the
 * others use the fixed cost in their descriptor. The sum is scaled once for headroom at the end,
 * so costs in the tables and functions are values before that scaling. The percent form cuts the
 * result down to a byte.
 */
#include "model/cpu_load.h"

#include "model/format_convert.h"

namespace {

// Headroom: the device keeps 6 % of its capacity for itself (total / 0.94).
constexpr float headroom = 1.0638298f;
constexpr uint8_t osc_type_replicant = synth_metapatch_osc_replicant_order;

// 1 unless the byte asks for 2 or 3 voices.
int voices(uint8_t v) { return v == 2 || v == 3 ? v : 1; }

// Cost by oversampling factor byte: 1 = 2x, 2 = 4x, anything else 1x.
float by_oversampling(uint8_t v, float x2, float x4, float x1) { return v == 1 ? x2 : v == 2 ? x4 : x1; }

// Modal resonator cost by quality (0..4; other values cost as 0) and voice count.
float modal_load(const float (&table)[5][3], uint8_t quality, uint8_t voice_byte) {
    // Keeps the row inside the table; voices() does the same for the column by returning 1 to 3.
    // An oscillator with quality 2 and a voice byte of 3 costs 41, and with a voice byte of 0 it
    // costs 18.
    const int q = quality <= 4 ? quality : 0;
    return table[q][voices(voice_byte) - 1];
}

// Rows are quality 0 to 4, columns are 1 to 3 voices.
constexpr float osc_modal_table[5][3] = {{12, 18, 23}, {15, 24, 32}, {18, 29, 41}, {21, 35, 49}, {27, 47, 67}};
constexpr float fx_modal_table[5][3] = {{14, 19, 24}, {16, 24, 32}, {19, 30, 41}, {22, 36, 50}, {28, 48, 68}};

} // namespace

// A mapping with source 0 drives nothing and costs nothing.
float synth_metapatch_mappings_mapping_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return synth_metapatch_read_mappings_mapping_t(p).source() != 0 ? 0.4167f : 0.0f;
}
float synth_metapatch_general_reverb_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return synth_metapatch_read_general_reverb_t(p).bypass() != 0 ? 0.0f : 13.0f;
}
// Waveform 0 and values above 4 share the highest cost, so an unknown byte is not underestimated.
float synth_metapatch_osc_artin_x3_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const uint8_t waveform = synth_metapatch_read_osc_artin_x3_t(p).waveform();
    if (waveform >= 1 && waveform <= 3) return 6.5f;
    return waveform == 4 ? 4.0f : 8.34f;
}
float synth_metapatch_osc_modal_resonator_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const auto m = synth_metapatch_read_osc_modal_resonator_t(p);
    return modal_load(osc_modal_table, m.quality(), m.voices());
}
// The voice count sets the base cost, and a nonzero structure adds 1 to it.
float synth_metapatch_osc_string_resonator_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const auto s = synth_metapatch_read_osc_string_resonator_t(p);
    const bool structure = s.structure() != 0;
    switch (voices(s.voices())) {
        case 2:
            return structure ? 29.0f : 28.0f;
        case 3:
            return structure ? 40.0f : 39.0f;
        default:
            return structure ? 18.0f : 17.0f;
    }
}
// Two costs only: any nonzero oversampling byte takes the higher one, unlike in by_oversampling.
float synth_metapatch_osc_melodica_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return synth_metapatch_read_osc_melodica_t(p).oversampling() != 0 ? 17.34f : 5.67f;
}
float synth_metapatch_fx_modal_resonator_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const auto m = synth_metapatch_read_fx_modal_resonator_t(p);
    return modal_load(fx_modal_table, m.quality(), m.voices());
}
// Structure adds 1 for one or two voices, but 2 for three.
float synth_metapatch_fx_string_resonator_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const auto s = synth_metapatch_read_fx_string_resonator_t(p);
    const bool structure = s.structure() != 0;
    switch (voices(s.voices())) {
        case 2:
            return structure ? 30.0f : 29.0f;
        case 3:
            return structure ? 41.0f : 39.0f;
        default:
            return structure ? 19.0f : 18.0f;
    }
}
// Flat at 13 and 15 for densities up to 0.2 and 0.4, then a quadratic that rises over the rest of
// the range, to about 48.2 at x = 1.
float synth_metapatch_fx_granular_processor_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    const float x = u7tof01e(synth_metapatch_read_fx_granular_processor_t(p).density());
    if (x <= 0.2f) return 13.0f;
    if (x <= 0.4f) return 15.0f;
    return 14.2867f - 16.7902f * x + 50.6993f * x * x;
}
// The last argument is the cost without oversampling: byte 1 gives 34.5, byte 2 gives 52 and any
// other 10.8. The other oversampled effects below pass their costs in the same order.
float synth_metapatch_fx_fm_operator_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_fm_operator_t(p).oversampling(), 34.5f, 52.0f, 10.8f);
}
float synth_metapatch_fx_crossfolder_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_crossfolder_t(p).oversampling(), 29.66667f, 36.5f, 5.8f);
}
float synth_metapatch_fx_ringmod_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_ringmod_t(p).oversampling(), 32.5f, 42.0f, 7.2f);
}
float synth_metapatch_fx_xormod_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_xormod_t(p).oversampling(), 30.5f, 38.0f, 6.2f);
}
float synth_metapatch_fx_cmpmod_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_cmpmod_t(p).oversampling(), 32.0f, 38.0f, 6.2f);
}
float synth_metapatch_fx_crossfader_drive_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_crossfader_drive_t(p).oversampling(), 29.3333f, 36.5f, 5.6f);
}
float synth_metapatch_fx_saturating_amplifier_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_saturating_amplifier_t(p).oversampling(), 18.0f, 20.5f, 3.2f);
}
float synth_metapatch_fx_drive_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return by_oversampling(synth_metapatch_read_fx_drive_t(p).oversampling(), 16.0f, 17.0f, 2.0f);
}
// Lookahead adds 2.2, here and in the noise gate.
float synth_metapatch_fx_compressor_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return synth_metapatch_read_fx_compressor_t(p).lookahead() != 0 ? 8.2f : 6.0f;
}
float synth_metapatch_fx_noise_gate_cpu_load(const uint8_t* p, const synth_metapatch_module_t*) {
    return synth_metapatch_read_fx_noise_gate_t(p).lookahead() != 0 ? 7.6f : 5.4f;
}

float synth_metapatch_cpu_load(const uint8_t* data) {
    // No patch counts as full load, not as an idle device.
    if (!data) return 100.0f;
    float total = 0.0f;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& sec = synth_metapatch.sections[s];
        float previous_osc = 0.0f;
        for (uint8_t j = 0; j < sec.instance_count; ++j) {
            const uint8_t* bytes = synth_metapatch_module_param(data, {s, j});
            const synth_metapatch_module_t* m = synth_metapatch_module(data, {s, j});
            if (!m) {
                previous_osc = 0.0f; // nothing runs there for a replicant to copy
                continue;
            }
            float load;
            // A replicant runs a copy of the oscillator before it.
            if (s == synth_metapatch_section_id_osc && bytes[0] == osc_type_replicant && j > 0)
                load = previous_osc;
            else
                load = m->cpu_load_function ? m->cpu_load_function(bytes, m) : m->cpu_load;
            // Also stores a replicant's own load, so a chain of them passes the cost along: an
            // oscillator of 12 followed by two replicants adds 36. A replicant in slot 0 has
            // nothing before it and is costed like any other module.
            if (s == synth_metapatch_section_id_osc) previous_osc = load;
            total += load;
        }
    }
    // A sum of 47 comes out as 50 percent.
    return total * headroom;
}

uint8_t synth_metapatch_cpu_load_percent(const uint8_t* data) {
    const float load = synth_metapatch_cpu_load(data);
    // Written as a negated test so that a NaN also gives 0.
    if (!(load > 0.0f)) return 0;
    // A float beyond the byte's range must not reach the cast, where the result would be
    // undefined. Loads from 100 to 254 pass through, so an overloaded patch can be told from a
    // full one.
    if (load >= 255.0f) return 255;
    // Cuts off the fraction: 38.3 becomes 38.
    return static_cast<uint8_t>(load);
}

// Feedback signals of the simulated device: the levels of the value sources, trigger
// and gate activity, the load, and the modulated parameters of the current patch, sent
// as a difference stream against what the editor holds.
#include "sim/device_internal.h"

#include "model/cpu_load.h"
#include "link/remote_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double two_pi = 6.283185307179586;

// The modulator parameter that sets its speed.
constexpr uint8_t rate_param = 1;

// Smooth wandering in -1..1 built from two slow sines; differs per key.
float wander(uint32_t now, unsigned key) {
    const double t = now / 1000.0;
    const double a = std::sin(two_pi * t * (0.05 + 0.013 * key) + key * 1.7);
    const double b = std::sin(two_pi * t * (0.11 + 0.007 * key) + key * 0.9);
    return float(0.6 * a + 0.4 * b);
}

} // namespace

synth_patch_snapshot_t VRESimDevice::snapshotAt(uint32_t now) {
    synth_patch_snapshot_t s{};
    const uint8_t* data = current_.param;
    const double t = now / 1000.0;

    // Value-source levels.
    s.level[synth_metapatch_type_value_source_none] = 0.0f;
    for (unsigned v = synth_metapatch_type_value_source_controller_first;
         v <= synth_metapatch_type_value_source_controller_last; ++v)
        s.level[v] = wander(now, v);
    // The velocity envelope: a note every two seconds, decaying.
    {
        const double phase = std::fmod(t, 2.0);
        s.level[synth_metapatch_type_value_source_velenv] = float(2.0 * std::exp(-phase * 2.5) - 1.0);
    }
    for (unsigned j = 0; j < synth_metapatch_section_mod_instance_size; ++j) {
        const synth_metapatch_module_coords_t coords{synth_metapatch_section_id_mod, uint8_t(j)};
        const synth_metapatch_module_t* module = synth_metapatch_module(data, coords);
        float level = 0.0f;
        if (module && module->order != 0) {
            // Parameter 1 sets a rate between 0.05 and 5 Hz; the module type picks the wave.
            const uint8_t* rate = synth_patch_param(data, {coords.section, coords.module, rate_param});
            const uint8_t rate_byte = rate ? *rate : 64;
            const double hz = 0.05 * std::pow(100.0, (rate_byte & 0x7F) / 127.0);
            const double phase = std::fmod(t * hz + j * 0.13, 1.0);
            switch (module->order % 3) {
                case 0:
                    level = float(std::sin(two_pi * phase));
                    break;
                case 1:
                    level = float(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
                    break;
                default:
                    level = float(2.0 * std::exp(-phase * 4.0) - 1.0);
                    break;
            }
        }
        s.level[synth_metapatch_type_value_source_mod1 + j] = level;
    }
    // Macros follow the Matrix knobs that set them; the value-source table names each knob.
    const synth_metapatch_type_t& sources = synth_metapatch_types[synth_metapatch_type_index_value_source];
    for (unsigned v = synth_metapatch_type_value_source_macro1; v <= synth_metapatch_type_value_source_macro14; ++v) {
        const synth_metapatch_source_coords_t knob = sources.values[v].source;
        const uint8_t* byte = knob.kind == synth_metapatch_source_kind_param
                                  ? synth_patch_param(data, {knob.section, knob.module, knob.param})
                                  : nullptr;
        s.level[v] = byte ? u7tof11(*byte & 0x7F) : 0.0f;
    }
    for (unsigned v = synth_metapatch_type_value_source_poly1; v <= synth_metapatch_type_value_source_poly3; ++v)
        s.level[v] = wander(now, v) * 0.5f + 0.5f;
    s.level[synth_metapatch_type_value_source_constant] = 1.0f;
    s.level[synth_metapatch_type_value_source_random] = float(rng_.rnd()) / 32768.0f - 1.0f;
    for (unsigned i = 0; i < synth_patch_snapshot_unipolar_size; ++i) s.unipolar[i] = wander(now, 50 + i) * 0.5f + 0.5f;

    // Triggers fire on their own periods; trigger source 0 is "none" and never fires.
    for (unsigned i = 0; i < synth_patch_snapshot_trigger_size; ++i) {
        if (i == 0) {
            s.trigger_time[i] = now - 127u * 16u;
            continue;
        }
        const uint32_t period = 250 + 137 * i;
        s.trigger_time[i] = now - now % period;
    }
    for (unsigned i = 0; i < synth_patch_snapshot_gate_size; ++i) {
        const uint32_t period = 400 + 211 * i;
        s.gate[i] = i != 0 && (now % period) < period / 2;
    }
    s.load = synth_metapatch_cpu_load_percent(data);

    // Modulated parameters: the destinations of the patch's assigned mappings.
    unsigned entries = 0;
    synth_metapatch_access_mappings_t mappings = synth_metapatch_access_t(current_.param).mappings();
    for (uint8_t m = 0; m < synth_metapatch_section_mappings_instance_size; ++m) {
        const synth_metapatch_access_mappings_mapping_t mapping = mappings.mapping(m);
        const uint8_t source = mapping.source();
        if (source == synth_metapatch_type_value_source_none || source >= synth_metapatch_type_value_source_size)
            continue;
        const synth_metapatch_module_coords_t dest = synth_metapatch_module_list_coords(mapping.destination_module());
        if (!synth_metapatch_module_coords_valid(dest)) continue;
        const synth_metapatch_module_t* module = synth_metapatch_module(data, dest);
        if (!module || mapping.destination_param() >= module->mapping_destination_count) continue;
        // An additional destination has no parameter byte, and gives no pointer here.
        const uint8_t* target = synth_patch_param(
            data, {dest.section, dest.module, module->mapping_destinations[mapping.destination_param()]});
        if (!target) continue;
        const uint16_t offset = uint16_t(target - data);
        // Amount is bipolar around 64.
        const float amount = (float(mapping.amount() & 0x7F) - 64.0f) / 64.0f;
        unsigned e = 0;
        while (e < entries && s.param_offset[e] != offset) ++e;
        if (e == entries) {
            if (entries == synth_patch_snapshot_param_size) continue;
            s.param_offset[e] = offset;
            s.param_value[e] = *target;
            ++entries;
        }
        const int value = int(std::lround(s.param_value[e] + s.level[source] * amount * 63.0f));
        s.param_value[e] = uint8_t(std::clamp(value, 0, 127));
    }
    for (unsigned e = entries; e < synth_patch_snapshot_param_size; ++e) {
        s.param_offset[e] = synth_patch_snapshot_no_param;
        s.param_value[e] = 0;
    }
    return s;
}

void VRESimDevice::sendSnapshot(uint32_t now) {
    uint8_t image[synth_patch_snapshot_image_size] = {};
    const synth_patch_snapshot_t s = snapshotAt(now);
    synth_patch_snapshot_write(s, image, now);
    if (snapshot_full_due_ || snapshot_answers_ % snapshot_refresh_interval == 0) {
        // Whatever the editor holds, every byte goes out again.
        for (unsigned i = 0; i < synth_patch_snapshot_wire_size; ++i) snapshot_sent_[i] = uint8_t(~image[i]);
        snapshot_full_due_ = false;
    }
    ++snapshot_answers_;
    uint8_t payload[1 + diffstream_bound(synth_patch_snapshot_wire_size)];
    payload[0] = VRERemoteCommandSnapshot;
    unsigned n =
        diffstream_write(snapshot_sent_, image, synth_patch_snapshot_wire_size, payload + 1, sizeof payload - 1);
    if (n == 0) {
        // Nothing changed: one empty run keeps the answer well-formed.
        payload[1] = 0;
        payload[2] = 0;
        n = 2;
    }
    std::memcpy(snapshot_sent_, image, synth_patch_snapshot_wire_size);
    sendPayload(payload, 1 + n, now);
}

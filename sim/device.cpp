#include "device.h"

#include "cpu_load.h"
#include "heatshrink.h"
#include "live_frame.h"
#include "ops.h"
#include "remote_protocol.h"
#include "readwrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr unsigned queue_slots = 256;
constexpr unsigned screen_frame_capacity = 3171;

// The device's idea of "no modulated parameter" in a snapshot entry.
constexpr uint16_t no_param = synth_patch_snapshot_no_param;

constexpr double two_pi = 6.283185307179586;

const synth_metapatch_section_t& section_of(uint8_t s) { return synth_metapatch.sections[s]; }

// Smooth wandering in -1..1 built from two slow sines; differs per key.
float wander(uint32_t now, unsigned key) {
    const double t = now / 1000.0;
    const double a = std::sin(two_pi * t * (0.05 + 0.013 * key) + key * 1.7);
    const double b = std::sin(two_pi * t * (0.11 + 0.007 * key) + key * 0.9);
    return float(0.6 * a + 0.4 * b);
}

} // namespace

struct VRESimDevice::Slot {
    uint32_t due;
    uint32_t size;
    uint8_t bytes[remote_message_capacity];
};

VRESimDevice::VRESimDevice(const VRESimOptions& options)
    : options_(options), rng_(options.seed), queue_(new Slot[queue_slots]) {
    if (options_.faults.version.size() > remote_handshake_version_max)
        options_.faults.version.resize(remote_handshake_version_max);
    if (!loadBank()) fillBank();
    select(0);
}

VRESimDevice::~VRESimDevice() = default;

bool VRESimDevice::chance(double p) {
    if (p <= 0.0) return false;
    return double(rng_.rnd()) / 65536.0 < p;
}

// ---------------------------------------------------------------------------
// Bank

void VRESimDevice::fillBank() {
    // Random patches get names from two word lists, so the bank list reads like a demo bank.
    static const char* const first[] = {"Glass",  "Amber", "Dust",  "Iron", "Velvet", "Solar", "Hollow", "Frost",
                                        "Copper", "Neon",  "Drift", "Silk", "Storm",  "Lunar", "Rust",   "Echo"};
    static const char* const second[] = {"Pad",   "Bell", "Lead",  "Bass", "Pluck", "Keys", "Choir", "Swell",
                                         "Drone", "Arp",  "Brass", "Wash", "Sweep", "Tine", "Reed",  "Pulse"};
    synth_random_t random(options_.seed);
    for (unsigned i = 0; i < bank_size; ++i) {
        bank_[i] = synth_patch_default();
        if (i < options_.random_patches) {
            synth_metapatch_init_random(bank_[i].param, random);
            char name[32];
            std::snprintf(name, sizeof name, "%s %s", first[random.rnd(16)], second[random.rnd(16)]);
            std::memset(bank_[i].name, 0, sizeof bank_[i].name);
            std::memcpy(bank_[i].name, name, std::min<size_t>(std::strlen(name), synth_patch_name_size));
            bank_[i].name_end = 0;
        }
    }
}

bool VRESimDevice::loadBank() {
    if (options_.bank_path.empty()) return false;
    std::ifstream in(options_.bank_path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < synth_patch_bank_read_size) return false;
    return synth_patch_bank_read(bank_, bytes.data());
}

void VRESimDevice::saveBank() const {
    if (options_.bank_path.empty()) return;
    std::vector<uint8_t> bytes(synth_patch_bank_write_size);
    synth_patch_bank_write(bank_, bytes.data());
    // Write aside and rename, so a crash never leaves half a bank.
    const std::string temp = options_.bank_path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return;
    }
    std::rename(temp.c_str(), options_.bank_path.c_str());
}

void VRESimDevice::select(unsigned index) {
    current_number_ = index;
    current_ = bank_[index];
    modified_ = false;
    last_module_ = 0xFF;
}

void VRESimDevice::setName(const char* name, unsigned max_len) {
    std::memset(current_.name, 0, sizeof current_.name);
    for (unsigned i = 0; i < max_len && i < synth_patch_name_size && name[i]; ++i) current_.name[i] = name[i];
    current_.name_end = 0;
}

// ---------------------------------------------------------------------------
// Input

void VRESimDevice::receive(const uint8_t* bytes, unsigned size, uint32_t now) {
    if (!started_) {
        started_ = true;
        start_ms_ = now;
    }
    for (unsigned i = 0; i < size; ++i)
        parser_.process(bytes[i], [&](const uint8_t* data, unsigned n, bool error) {
            if (!error) handleMessage(data, n, now);
        });
}

void VRESimDevice::handleMessage(const uint8_t* data, unsigned size, uint32_t now) {
    if (vanished_ || size == 0) return;
    if (chance(options_.faults.drop)) return;
    if (data[0] == remote_link_id) {
        if (size == 1) {
            // The editor's keep-alive: a sign of life, nothing to answer.
            ++keep_alives_;
            last_alive_ms_ = now;
            return;
        }
        remote_packet_t packet;
        if (remote_frame_read(data, size, packet)) {
            last_alive_ms_ = now;
            handlePayload(packet.data, packet.size, now, false);
        }
        return;
    }
    if (remote_parse_handshake_request(data, size)) {
        last_alive_ms_ = now;
        // A new conversation: the editor's images are unknown, so the next answers are whole.
        snapshot_full_due_ = true;
        screen_full_due_ = true;
        chunks_.reset();
        uint8_t answer[remote_handshake_answer_max_size];
        const unsigned n = remote_build_handshake_answer(options_.faults.version.c_str(), answer);
        if (n > 0) sendRaw(answer, n, now);
    }
}

void VRESimDevice::handlePayload(const uint8_t* p, unsigned n, uint32_t now, bool reassembled) {
    if (n == 0) return;
    const uint8_t code = p[0];
    if (code <= remote_module_update_last_code) {
        handleModuleUpdate(p, n);
        return;
    }
    switch (code) {
        case VRERemoteCommandChunk:
            // A reassembled payload is never itself a chunk.
            if (!reassembled && n >= 2 && chunks_.process(p + 1, n - 1))
                handlePayload(chunks_.data(), chunks_.size(), now, true);
            break;
        case VRERemoteCommandBank:
            sendBank(now);
            break;
        case VRERemoteCommandPatch:
            sendDump(now);
            break;
        case VRERemoteCommandSelectPatch:
            uint8_t index;
            if (remote_parse_select_patch(p, n, index)) {
                select(index);
                // The editor waits for the new patch; send it without being asked.
                sendDump(now);
            }
            break;
        case VRERemoteCommandSave:
            bank_[current_number_] = current_;
            modified_ = false;
            saveBank();
            if (!options_.faults.ignore_saves) sendSaved(now);
            break;
        case VRERemoteCommandFocus:
            remote_parse_focus(p, n, focus_);
            break;
        case VRERemoteCommandSnapshot:
            sendSnapshot(now);
            break;
        case VRERemoteCommandPatchName:
            char name[synth_patch_name_size + 1];
            if (remote_parse_patch_name(p, n, name)) {
                setName(name, synth_patch_name_size);
                modified_ = true;
            }
            break;
        case VRERemoteCommandScreenContents:
            sendScreen(now);
            break;
        case VRERemoteCommandWholePatch:
            bool fresh_load;
            if (remote_parse_whole_patch(p, n, fresh_load, current_.param)) {
                // A freshly loaded patch is as stored; any other replacement is an edit.
                modified_ = !fresh_load;
                last_module_ = 0xFF;
            }
            break;
        case VRERemoteCommandBankBegin: {
            bank_operation_ = true;
            uint8_t ready[1];
            sendPayload(ready, remote_build_command(VRERemoteCommandBankBegin, ready), now);
            break;
        }
        case VRERemoteCommandBankEnd:
            if (bank_operation_) {
                bank_operation_ = false;
                saveBank();
            }
            break;
        case VRERemoteCommandBankWritePatch:
            handleBankWrite(p, n, now);
            break;
        case VRERemoteCommandBankReadPatch:
            handleBankRead(p, n, now);
            break;
        case VRERemoteCommandBankEmptyPatches:
            handleBankEmpty(p, n, now);
            break;
        default:
            break;
    }
}

void VRESimDevice::handleModuleUpdate(const uint8_t* p, unsigned n) {
    remote_module_update_t update;
    synth_patch_update_t changes;
    if (!remote_parse_module_update(p, n, update) || !remote_module_update_apply(current_.param, update, changes))
        return;
    modified_ = true;
    last_module_ = update.module_index;
    last_param_ = update.first_param;
}

// ---------------------------------------------------------------------------
// Bank operation

void VRESimDevice::handleBankWrite(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t slot;
    synth_patch_t patch;
    // A record that does not read is not stored and not acknowledged.
    if (!remote_parse_bank_write_patch(p, n, slot, patch)) return;
    bank_[slot] = patch;
    uint8_t ack[3];
    sendPayload(ack, remote_build_bank_stored(slot, slot, ack), now);
}

void VRESimDevice::handleBankEmpty(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t first, last;
    if (!remote_parse_bank_empty(p, n, first, last)) return;
    for (unsigned i = first; i <= last; ++i) bank_[i] = synth_patch_default();
    uint8_t ack[3];
    sendPayload(ack, remote_build_bank_stored(first, last, ack), now);
}

void VRESimDevice::handleBankRead(const uint8_t* p, unsigned n, uint32_t now) {
    uint8_t first;
    if (!remote_parse_bank_read_patch(p, n, first)) return;
    if (synth_patch_is_empty(bank_[first])) {
        // A run of empty slots is reported in one answer.
        unsigned end = first + 1u;
        while (end < bank_size && synth_patch_is_empty(bank_[end])) ++end;
        uint8_t run[3];
        sendPayload(run, remote_build_bank_empty_run(first, uint8_t(end), run), now);
        return;
    }
    uint8_t payload[remote_bank_patch_size];
    sendPayload(payload, remote_build_bank_patch(first, bank_[first], payload), now);
}

// ---------------------------------------------------------------------------
// Answers

void VRESimDevice::sendBank(uint32_t now) {
    synth_patch_metadata_t entries[bank_size];
    for (unsigned i = 0; i < bank_size; ++i) entries[i] = synth_patch_metadata(&bank_[i]);
    uint8_t payload[remote_bank_metadata_size];
    sendPayload(payload, remote_build_bank_metadata(entries, payload), now);
}

void VRESimDevice::sendDump(uint32_t now) {
    uint8_t payload[remote_patch_dump_size];
    const uint8_t flags = uint8_t((modified_ ? remote_patch_dump_flag_modified : 0) |
                                  (options_.confirm_discard ? remote_patch_dump_flag_confirm : 0));
    sendPayload(payload, remote_build_patch_dump(uint8_t(current_number_), flags, current_, payload), now);
}

void VRESimDevice::sendSaved(uint32_t now) {
    uint8_t payload[1 + synth_patch_name_size];
    sendPayload(payload, remote_build_saved(current_.name, payload), now);
}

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
            const uint8_t* instance = synth_metapatch_module_param(data, coords);
            // Parameter 1 sets a rate between 0.05 and 5 Hz; the module type picks the wave.
            const uint8_t rate_byte = module->param_count > 1 ? instance[1] : 64;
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
    // Macros follow the Matrix knobs that set them.
    for (unsigned k = 0; k < 14; ++k) {
        const uint8_t p = uint8_t(k <= 10 ? k : k + 1);
        const uint8_t* byte = synth_patch_param(data, {synth_metapatch_section_id_general, 6, p});
        s.level[synth_metapatch_type_value_source_macro1 + k] = byte ? u7tof11(*byte & 0x7F) : 0.0f;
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
    for (unsigned m = 0; m < synth_metapatch_section_mappings_instance_size; ++m) {
        const uint8_t* mapping = synth_metapatch_module_param(data, {synth_metapatch_section_id_mappings, uint8_t(m)});
        const uint8_t source = mapping[0];
        if (source == 0 || source >= synth_metapatch_type_value_source_size) continue;
        const synth_metapatch_module_coords_t dest = synth_metapatch_module_list_coords(mapping[1]);
        if (!synth_metapatch_module_coords_valid(dest)) continue;
        const synth_metapatch_module_t* module = synth_metapatch_module(data, dest);
        if (!module || mapping[2] >= module->mapping_destination_count) continue;
        const uint8_t param = module->mapping_destinations[mapping[2]];
        if (param >= module->param_count) continue; // an additional destination has no parameter byte
        const uint16_t offset = uint16_t(synth_metapatch_section_offsets[dest.section] +
                                         dest.module * section_of(dest.section).size + param);
        // Amount is bipolar around 64.
        const float amount = (float(mapping[3] & 0x7F) - 64.0f) / 64.0f;
        unsigned e = 0;
        while (e < entries && s.param_offset[e] != offset) ++e;
        if (e == entries) {
            if (entries == synth_patch_snapshot_param_size) continue;
            s.param_offset[e] = offset;
            s.param_value[e] = data[offset];
            ++entries;
        }
        const int value = int(std::lround(s.param_value[e] + s.level[source] * amount * 63.0f));
        s.param_value[e] = uint8_t(std::clamp(value, 0, 127));
    }
    for (unsigned e = entries; e < synth_patch_snapshot_param_size; ++e) {
        s.param_offset[e] = no_param;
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

void VRESimDevice::renderScreen() {
    screen_.clear();
    char line[40];
    // Header: patch number and name, inverted; a star marks unsaved changes.
    screen_.fillRect(0, 0, int(vre_sim_screen_width), 9, true);
    std::snprintf(line, sizeof line, "%03u %.16s%s", current_number_ + 1, current_.name, modified_ ? "*" : "");
    screen_.drawText(1, 1, line, 21, true);

    if (last_module_ < synth_metapatch_module_size) {
        const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[last_module_];
        const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
        const synth_metapatch_param_t* param =
            synth_metapatch_param(current_.param, {coords.section, coords.module, last_param_});
        if (module && param) {
            const uint8_t value = current_.param[synth_metapatch_section_offsets[coords.section] +
                                                 coords.module * section_of(coords.section).size + last_param_];
            screen_.drawText(0, 14, module->name, 21);
            screen_.drawText(0, 26, param->name, 21);
            char text[64] = {};
            const synth_metapatch_type_t* type = param->type;
            if (type->kind == synth_metapatch_type_kind_ordinal && value < type->value_count)
                std::snprintf(text, sizeof text, "%s", type->values[value].name);
            else if (type->format)
                type->format(text, sizeof text, value, {coords.section, coords.module, last_param_}, current_.param);
            else
                std::snprintf(text, sizeof text, "%u", unsigned(value));
            screen_.drawText(0, 38, text, 21);
            // A bar of the raw value.
            screen_.fillRect(0, 54, int(vre_sim_screen_width), 1, true);
            screen_.fillRect(0, 57, int((value & 0x7F) * vre_sim_screen_width / 127), 6, true);
            return;
        }
    }
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[focus_ & 63];
    const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
    screen_.drawText(0, 20, "Velorin", 21);
    if (module) screen_.drawText(0, 34, module->name, 21);
}

void VRESimDevice::sendScreen(uint32_t now) {
    renderScreen();
    const uint8_t* image = screen_.bytes();
    uint8_t frame[diffstream_bound(vre_sim_screen_size)];
    unsigned frame_size = 0;
    bool full = screen_full_due_ || screen_answers_ % screen_refresh_interval == 0;
    if (!full) {
        frame_size = diffstream_write(screen_sent_, image, vre_sim_screen_size, frame, sizeof frame);
        if (frame_size >= vre_sim_screen_size)
            full = true;
        else if (frame_size == 0) {
            frame[0] = 0;
            frame[1] = 0;
            frame_size = 2;
        }
    }
    if (full) {
        std::memcpy(frame, image, vre_sim_screen_size);
        frame_size = vre_sim_screen_size;
        screen_full_due_ = false;
    }
    ++screen_answers_;
    uint8_t compressed[screen_frame_capacity];
    bool complete = false;
    const unsigned size = heatshrink_encode(frame, frame_size, compressed, sizeof compressed, &complete);
    if (!complete || size == 0) return; // cannot happen for 1056 bytes; never send a frame the editor must refuse
    std::memcpy(screen_sent_, image, vre_sim_screen_size);
    for (unsigned pos = 0; pos < size; pos += screen_packet_data) {
        const unsigned chunk = std::min(screen_packet_data, size - pos);
        const uint8_t flags =
            uint8_t((pos == 0 ? remote_screen_flag_first : 0) | (pos + chunk >= size ? remote_screen_flag_last : 0) |
                    (pos == 0 && full ? remote_screen_flag_full : 0));
        uint8_t payload[2 + screen_packet_data];
        sendPayload(payload, remote_build_screen_packet(flags, compressed + pos, chunk, payload), now);
    }
}

// ---------------------------------------------------------------------------
// The device's own user

bool VRESimDevice::userEdit(uint8_t module_index, uint8_t param, uint8_t value, uint32_t now, bool whole_module) {
    if (vanished_ || module_index >= synth_metapatch_module_size) return false;
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[module_index];
    uint8_t* byte = synth_patch_param(current_.param, {coords.section, coords.module, param});
    if (!byte) return false;
    *byte = value > 127 ? 127 : value;
    modified_ = true;
    last_module_ = module_index;
    last_param_ = param;
    if (whole_module) {
        uint8_t payload[remote_module_update_max_size];
        sendPayload(payload, remote_build_module_update_whole(current_.param, module_index, payload), now);
    } else {
        uint8_t payload[3];
        sendPayload(payload, remote_build_module_update_param(module_index, param, *byte, payload), now);
    }
    return true;
}

bool VRESimDevice::userTurnRandomKnob(uint32_t now) {
    if (vanished_) return false;
    uint8_t candidates[synth_patch_module_max_param_size];
    for (unsigned attempt = 0; attempt < 4 * synth_metapatch_module_size; ++attempt) {
        const uint8_t index = uint8_t(rng_.rnd(synth_metapatch_module_size));
        const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[index];
        const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
        if (!module) continue;
        unsigned count = 0;
        for (uint8_t p = 0; p < module->param_count; ++p)
            if (module->params[p].type->kind == synth_metapatch_type_kind_continuous) candidates[count++] = p;
        if (count == 0) continue;
        const uint8_t param = candidates[rng_.rnd(count)];
        const uint8_t* byte = synth_patch_param(current_.param, {coords.section, coords.module, param});
        const int step = int(rng_.rnd(16)) + 1;
        const int value = (*byte & 0x7F) + (rng_.rnd_bool(2) ? step : -step);
        return userEdit(index, param, uint8_t(std::clamp(value, 0, 127)), now);
    }
    return false;
}

void VRESimDevice::userSelectPatch(unsigned index, uint32_t now) {
    if (vanished_ || index >= bank_size) return;
    select(index);
    uint8_t changed[1];
    sendPayload(changed, remote_build_command(VRERemoteCommandSelectPatch, changed), now);
    sendDump(now);
}

void VRESimDevice::userFocus(uint8_t module_index, uint32_t now) {
    if (vanished_ || module_index >= synth_metapatch_module_size) return;
    focus_ = module_index;
    uint8_t payload[2];
    sendPayload(payload, remote_build_focus(module_index, payload), now);
}

void VRESimDevice::userRename(const char* name, uint32_t now) {
    if (vanished_) return;
    setName(name, synth_patch_name_size);
    modified_ = true;
    uint8_t payload[remote_patch_name_max_size];
    sendPayload(payload, remote_build_patch_name(current_.name, payload), now);
}

void VRESimDevice::userSave(uint32_t now) {
    if (vanished_) return;
    bank_[current_number_] = current_;
    modified_ = false;
    saveBank();
    sendSaved(now);
}

// ---------------------------------------------------------------------------
// Output

void VRESimDevice::sendPayload(const uint8_t* payload, unsigned size, uint32_t now) {
    uint8_t message[remote_message_capacity];
    if (size <= options_.chunk_threshold) {
        const unsigned n = remote_frame_write(payload, size, message, sizeof message);
        if (n > 0) {
            sendRaw(message, n, now);
            return;
        }
    }
    // Long answers travel in chunks of at most 127 payload bytes, all at once.
    chop_writer writer;
    writer.reset(payload, size);
    uint8_t chunk[128];
    chunk[0] = VRERemoteCommandChunk;
    while (true) {
        const unsigned c = writer.process(chunk + 1, sizeof chunk - 1);
        if (c == 0) break;
        const unsigned n = remote_frame_write(chunk, c + 1, message, sizeof message);
        if (n > 0) sendRaw(message, n, now);
    }
}

void VRESimDevice::sendRaw(const uint8_t* message, unsigned size, uint32_t now) {
    if (vanished_ || size > remote_message_capacity) return;
    if (chance(options_.faults.drop)) return;
    const uint32_t due = now + options_.faults.delay_ms;
    if (chance(options_.faults.corrupt) && size > 3) {
        uint8_t copy[remote_message_capacity];
        std::memcpy(copy, message, size);
        // Alter one data byte, keeping it a data byte so the framing survives.
        const unsigned at = 1 + unsigned(rng_.rnd(size - 2));
        copy[at] = uint8_t((copy[at] ^ (1 + rng_.rnd(0x7F))) & 0x7F);
        enqueue(copy, size, due);
    } else {
        enqueue(message, size, due);
    }
    if (chance(options_.faults.duplicate)) enqueue(message, size, due);
}

void VRESimDevice::enqueue(const uint8_t* message, unsigned size, uint32_t due) {
    // A full queue loses the message, as a device with a full output buffer would.
    if (queue_count_ == queue_slots) return;
    Slot& slot = queue_[(queue_head_ + queue_count_) % queue_slots];
    slot.due = due;
    slot.size = size;
    std::memcpy(slot.bytes, message, size);
    ++queue_count_;
}

void VRESimDevice::process(uint32_t now) {
    if (!started_) {
        started_ = true;
        start_ms_ = now;
    }
    if (!vanished_ && options_.faults.disappear_after_ms >= 0 &&
        int64_t(uint32_t(now - start_ms_)) >= options_.faults.disappear_after_ms)
        vanished_ = true;
    if (vanished_) {
        queue_count_ = 0;
        return;
    }
    // Messages leave in order; a message not yet due holds back those behind it.
    while (queue_count_ > 0) {
        Slot& slot = queue_[queue_head_];
        if (int32_t(now - slot.due) < 0) break;
        // Copied out first: the receiver may answer at once and refill the queue.
        uint8_t message[remote_message_capacity];
        const unsigned size = slot.size;
        std::memcpy(message, slot.bytes, size);
        queue_head_ = (queue_head_ + 1) % queue_slots;
        --queue_count_;
        if (output_) output_(message, size);
    }
}

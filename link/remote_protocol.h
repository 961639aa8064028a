#pragma once
// The messages the editor and the device exchange: command codes, and a builder
// and a parser for every payload in both directions, so that the editor and a
// simulated device share one definition. Payloads here are unescaped; byte 0 is
// the command code. Builders write into caller buffers and return the payload
// length (0 when the arguments cannot form a valid message). Parsers check the
// size and ranges and return false for anything malformed.
#include "link/chop.h"
#include "model/metapatch.h"
#include "model/transaction.h"

#include <cstdint>

// Extended MIDI manufacturer identifier of the device's maker.
constexpr uint8_t VREManufacturerId[3] = {0x00, 0x56, 0x52};

constexpr uint8_t VRERemoteCommandChunk = chop_command_code;
constexpr uint8_t VRERemoteCommandBank = 0x81;
constexpr uint8_t VRERemoteCommandPatch = 0x82;
constexpr uint8_t VRERemoteCommandSelectPatch = 0x83;
constexpr uint8_t VRERemoteCommandSave = 0x84;
constexpr uint8_t VRERemoteCommandFocus = 0x85;
constexpr uint8_t VRERemoteCommandSnapshot = 0x86;
constexpr uint8_t VRERemoteCommandPatchName = 0x87;
constexpr uint8_t VRERemoteCommandScreenContents = 0x88;
constexpr uint8_t VRERemoteCommandWholePatch = 0x89;
constexpr uint8_t VRERemoteCommandBankBegin = 0xE0;
constexpr uint8_t VRERemoteCommandBankEnd = 0xE1;
constexpr uint8_t VRERemoteCommandBankWritePatch = 0xE2;
constexpr uint8_t VRERemoteCommandBankReadPatch = 0xE3;
constexpr uint8_t VRERemoteCommandBankEmptyPatches = 0xE4;

// Codes up to this one are module updates addressed by module index.
constexpr uint8_t remote_module_update_last_code = 0x3F;
constexpr uint8_t remote_module_update_whole_flag = 0x20;
constexpr uint8_t remote_module_update_param_mask = 0x1F;

constexpr unsigned remote_whole_patch_size = 2 + synth_patch_param_size;                                    // 962
constexpr unsigned remote_patch_dump_size = 3 + synth_patch_name_size + synth_patch_param_size;             // 979
constexpr unsigned remote_bank_metadata_entry_size = 1 + synth_patch_name_size;                             // 17
constexpr unsigned remote_bank_metadata_size = 1 + synth_patch_bank_size * remote_bank_metadata_entry_size; // 3401
constexpr unsigned remote_bank_patch_size = 2 + 1024;                                                       // 1026
constexpr unsigned remote_patch_name_max_size = 2 + synth_patch_name_size;                                  // 18
constexpr unsigned remote_module_update_max_size = 2 + synth_patch_module_max_param_size;

constexpr uint8_t remote_patch_dump_flag_modified = 0x01;
constexpr uint8_t remote_patch_dump_flag_confirm = 0x02;
constexpr uint8_t remote_screen_flag_first = 0x01;
constexpr uint8_t remote_screen_flag_last = 0x02;
constexpr uint8_t remote_screen_flag_full = 0x04;

// ---------------------------------------------------------------------------
// Single-byte messages: the requests 0x81, 0x82, 0x86, 0x88, the save 0x84, the
// bank begin/ready 0xE0 and end 0xE1, the device's patch-changed 0x83.
unsigned remote_build_command(uint8_t code, uint8_t* out);

// Select patch (editor): 0x83, index 0..199.
unsigned remote_build_select_patch(uint32_t index, uint8_t* out);
bool remote_parse_select_patch(const uint8_t* payload, unsigned size, uint8_t& index);

// Focus (both ways): 0x85, module index 0..63.
unsigned remote_build_focus(uint8_t module_index, uint8_t* out);
bool remote_parse_focus(const uint8_t* payload, unsigned size, uint8_t& module_index);

// Patch name. The editor sends 0x87, the characters (at most 16), 0; the device
// sends 0x87 and up to 16 name bytes. Out of any form the name is taken up to its
// first 0 byte, at most 16 characters, and the field is zero-filled after it.
unsigned remote_build_patch_name(const char* name, uint8_t* out);
bool remote_parse_patch_name(const uint8_t* payload, unsigned size, char (&name)[synth_patch_name_size + 1]);

// Saved (device): 0x84, optionally the 16-byte name it was saved under.
unsigned remote_build_saved(const char* name_or_null, uint8_t* out);
// has_name tells whether the answer carried a name.
bool remote_parse_saved(const uint8_t* payload, unsigned size, char (&name)[synth_patch_name_size + 1], bool& has_name);

// Whole patch (editor): 0x89, fresh-load flag, 960 parameter bytes (memory form).
unsigned remote_build_whole_patch(const uint8_t* param, bool fresh_load, uint8_t* out);
bool remote_parse_whole_patch(const uint8_t* payload, unsigned size, bool& fresh_load, uint8_t* param);

// Patch dump (device): 0x82, number, flags, 16-byte name, 960 parameter bytes.
struct remote_patch_dump_t {
    uint8_t number;
    bool modified;
    bool confirm_discard;
    synth_patch_t patch;
};
unsigned remote_build_patch_dump(uint8_t number, uint8_t flags, const synth_patch_t& patch, uint8_t* out);
// Exactly 979 bytes and a patch number inside the bank.
bool remote_parse_patch_dump(const uint8_t* payload, unsigned size, remote_patch_dump_t& dump);

// Bank metadata (device): 0x81 and 200 entries of colour and 16-byte name.
unsigned remote_build_bank_metadata(const synth_patch_metadata_t* entries, uint8_t* out);
bool remote_parse_bank_metadata(const uint8_t* payload, unsigned size, synth_patch_metadata_t* entries);

// Patch changed (device): 0x83; further bytes are ignored.
bool remote_parse_patch_changed(const uint8_t* payload, unsigned size);

// Snapshot answer (device): 0x86 and a difference stream over the snapshot image.
unsigned remote_build_snapshot(const uint8_t* diff, unsigned size, uint8_t* out);
bool remote_parse_snapshot(const uint8_t* payload, unsigned size, const uint8_t*& diff, unsigned& diff_size);

// Screen contents packet (device): 0x88, flags, a piece of a compressed frame.
struct remote_screen_packet_t {
    uint8_t flags;
    const uint8_t* data;
    unsigned size;
};
unsigned remote_build_screen_packet(uint8_t flags, const uint8_t* data, unsigned size, uint8_t* out);
bool remote_parse_screen_packet(const uint8_t* payload, unsigned size, remote_screen_packet_t& packet);

// ---------------------------------------------------------------------------
// Module updates (both ways): module index, first parameter p with the
// whole-module flag, then the bytes of parameters p, p + 1, ...
struct remote_module_update_t {
    uint8_t module_index;
    uint8_t first_param;
    bool whole_module;
    const uint8_t* values;
    unsigned count;
};
unsigned remote_build_module_update_param(uint8_t module_index, uint8_t param, uint8_t value, uint8_t* out);
// All parameter bytes of the instance's module; 0 when the instance has no module.
unsigned remote_build_module_update_whole(const uint8_t* data, uint8_t module_index, uint8_t* out);
// Shape only: at least 3 bytes and a code up to 0x3F.
bool remote_parse_module_update(const uint8_t* payload, unsigned size, remote_module_update_t& update);
// Whether the update fits the patch: the instance has a module, p is below its
// parameter count and the run stays within the instance's bytes.
bool remote_module_update_accept(const uint8_t* data, const remote_module_update_t& update);
// Copies the bytes as they are (no clamping) and records the change. Does
// nothing and returns false when the update is not accepted.
bool remote_module_update_apply(uint8_t* data, const remote_module_update_t& update, synth_patch_update_t& changes);

// Bytes a payload takes on the wire: as one live message (frame and escapes), and as
// the chunk messages it goes out in when sent in chunks.
unsigned remote_wire_size(const uint8_t* payload, unsigned size);
unsigned remote_chunked_wire_size(const uint8_t* payload, unsigned size);

// The module update that carries entry i of a change record: the whole-module shape, or
// the single-parameter shape with the parameter's current value. 0 when the entry has no
// update or its instance holds no module. out holds remote_module_update_max_size bytes.
unsigned remote_build_change_module_update(const uint8_t* data, const synth_patch_update_t& changes, uint8_t i,
                                           uint8_t* out);

// Whether a change record goes to the device as the whole patch: when every module changed
// as a whole, and when its module updates together take more bytes on the wire than the
// whole patch in chunks (a blend, a wide mutation).
bool remote_update_takes_whole_patch(const uint8_t* data, const synth_patch_update_t& changes);

// The messages that carry a change record to the device: the whole patch when it takes
// it, else one module update per changed module that holds a module. send(payload, size,
// chunked) is called for each.
template <typename Send>
void remote_build_update(const uint8_t* data, const synth_patch_update_t& changes, Send&& send) {
    uint8_t buffer[remote_whole_patch_size];
    if (remote_update_takes_whole_patch(data, changes)) {
        send(static_cast<const uint8_t*>(buffer), remote_build_whole_patch(data, false, buffer), true);
        return;
    }
    for (uint8_t i = 0; i < synth_patch_update_t::size; ++i)
        if (const unsigned n = remote_build_change_module_update(data, changes, i, buffer))
            send(static_cast<const uint8_t*>(buffer), n, false);
}

// ---------------------------------------------------------------------------
// Bank operation messages.

// Write patch (editor): 0xE2, slot, the slot's 1024-byte patch form.
unsigned remote_build_bank_write_patch(uint8_t slot, const synth_patch_t& patch, uint8_t* out);
// Device side: exactly 1026 bytes, slot inside the bank; the patch form is read.
bool remote_parse_bank_write_patch(const uint8_t* payload, unsigned size, uint8_t& slot, synth_patch_t& patch);

// Stored (device): 0xE2, first slot, optionally the last slot (inclusive).
unsigned remote_build_bank_stored(uint8_t first, uint8_t last, uint8_t* out);
bool remote_parse_bank_stored(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& last);

// Empty slots (editor): 0xE4, first slot, and the last (inclusive) for a longer run.
unsigned remote_build_bank_empty(uint8_t first, uint8_t last, uint8_t* out);
bool remote_parse_bank_empty(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& last);

// Empty run (device): 0xE4, first slot, end slot (exclusive, at most 200).
unsigned remote_build_bank_empty_run(uint8_t first, uint8_t end, uint8_t* out);
bool remote_parse_bank_empty_run(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& end);

// Read patch (editor): 0xE3, slot.
unsigned remote_build_bank_read_patch(uint8_t slot, uint8_t* out);
bool remote_parse_bank_read_patch(const uint8_t* payload, unsigned size, uint8_t& slot);

// Patch (device): 0xE3, slot, the 1024-byte patch form.
unsigned remote_build_bank_patch(uint8_t slot, const synth_patch_t& patch, uint8_t* out);
// At least 1026 bytes and a slot inside the bank. The record is handed back
// unread: a record that does not read is still an answer for that slot.
bool remote_parse_bank_patch(const uint8_t* payload, unsigned size, uint8_t& slot, const uint8_t*& record);

// ---------------------------------------------------------------------------
// Version handshake of the connection screen: whole SysEx messages, not framed
// as live messages and not escaped.
constexpr uint8_t remote_handshake_model = 0x71;
// The firmware version this protocol is spoken by; the editor refuses any other.
constexpr char remote_firmware_version[] = "1.2.0";
constexpr uint8_t remote_handshake_request_code = 0x00;
constexpr unsigned remote_handshake_request_size = 7;
constexpr unsigned remote_handshake_version_max = 64;
constexpr unsigned remote_handshake_answer_max_size = 7 + remote_handshake_version_max;

unsigned remote_build_handshake_request(uint8_t* out);
// version: 1 to 64 ASCII characters; 0 when it is not.
unsigned remote_build_handshake_answer(const char* version, uint8_t* out);
// data: the SysEx data bytes (between F0 and F7).
bool remote_parse_handshake_request(const uint8_t* data, unsigned size);
bool remote_parse_handshake_answer(const uint8_t* data, unsigned size,
                                   char (&version)[remote_handshake_version_max + 1]);

/*
 * Builds and parses the payloads of live messages, plus the two handshake messages, which are
 * complete SysEx messages or their data bytes. A builder writes a code byte and its fields into
 * the caller's buffer and returns the length, with 0 for arguments it refuses; it gets no
 * capacity, so the caller must supply enough room. The matching parser checks length, code and
 * ranges before it reports success, and some hand back pointers into the payload instead of
 * copies. Module updates carry no command code: their first byte is the module index. Pending
 * changes go out as such updates or as one whole patch, whichever is smaller on the wire.
 */
#include "link/remote_protocol.h"
#include "link/sysex8.h"
#include "model/readwrite.h"

#include <cstring>

namespace {

// Writes a 16-byte name field: the characters up to the first 0, then zeros.
void put_name_field(uint8_t* field, const char* name) {
    // A null name leaves n at 0, so the whole field becomes zeros.
    unsigned n = 0;
    if (name)
        while (n < synth_patch_name_size && name[n] != 0) {
            field[n] = uint8_t(name[n]);
            ++n;
        }
    // "Lead" gives 4 characters and 12 zeros. A name of 16 characters fills the field and has no
    // terminator, so readers have to add their own.
    std::memset(field + n, 0, synth_patch_name_size - n);
}

// The source may lack a terminator: size bounds the copy, and the extra last element is set to 0
// whatever was copied.
void get_name(char (&name)[synth_patch_name_size + 1], const uint8_t* source, unsigned size) {
    synth_patch_copy_name(name, source, size);
    name[synth_patch_name_size] = 0;
}

// Slots count from 0, so the bank size itself is already out of range.
bool slot_valid(uint32_t slot) { return slot < synth_patch_bank_size; }

// code, first slot, and optionally the last slot (inclusive).
bool parse_slot_range(const uint8_t* payload, unsigned size, uint8_t code, uint8_t& first, uint8_t& last) {
    // Bytes after the third are ignored, and first and last stay untouched on failure.
    if (size < 2 || payload[0] != code) return false;
    const uint8_t a = payload[1];
    // Without a third byte the range is one slot: code, 5 means 5 to 5, while code, 5, 9 means 5
    // to 9.
    const uint8_t b = size >= 3 ? payload[2] : a;
    if (!slot_valid(a) || !slot_valid(b) || b < a) return false;
    first = a;
    last = b;
    return true;
}

} // namespace

unsigned remote_build_command(uint8_t code, uint8_t* out) {
    out[0] = code;
    return 1;
}

unsigned remote_build_select_patch(uint32_t index, uint8_t* out) {
    // The check runs on the full 32-bit index, before the cast: 256 would otherwise be narrowed to
    // slot 0.
    if (!slot_valid(index)) return 0;
    out[0] = VRERemoteCommandSelectPatch;
    out[1] = uint8_t(index);
    return 2;
}

bool remote_parse_select_patch(const uint8_t* payload, unsigned size, uint8_t& index) {
    // The length test comes first, so payload[1] is read only when it exists. Longer payloads are
    // accepted and the extra bytes ignored.
    if (size < 2 || payload[0] != VRERemoteCommandSelectPatch || !slot_valid(payload[1])) return false;
    index = payload[1];
    return true;
}

unsigned remote_build_focus(uint8_t module_index, uint8_t* out) {
    if (module_index >= synth_metapatch_module_size) return 0;
    out[0] = VRERemoteCommandFocus;
    out[1] = module_index;
    return 2;
}

bool remote_parse_focus(const uint8_t* payload, unsigned size, uint8_t& module_index) {
    if (size < 2 || payload[0] != VRERemoteCommandFocus || payload[1] >= synth_metapatch_module_size) return false;
    module_index = payload[1];
    return true;
}

// Unlike the fixed name field, this name has a variable length and a closing 0: "Lead" takes 1 + 4
// + 1 = 6 bytes. The buffer needs room for a full name plus two bytes; a null name is sent as an
// empty one.
unsigned remote_build_patch_name(const char* name, uint8_t* out) {
    out[0] = VRERemoteCommandPatchName;
    unsigned n = 0;
    if (name)
        while (n < synth_patch_name_size && name[n] != 0) {
            out[1 + n] = uint8_t(name[n]);
            ++n;
        }
    out[1 + n] = 0;
    return n + 2;
}

bool remote_parse_patch_name(const uint8_t* payload, unsigned size, char (&name)[synth_patch_name_size + 1]) {
    if (size < 2 || payload[0] != VRERemoteCommandPatchName) return false;
    get_name(name, payload + 1, size - 1);
    return true;
}

// The length alone tells the two forms apart: null sends just the code, while an empty name still
// sends a full field of zeros.
unsigned remote_build_saved(const char* name_or_null, uint8_t* out) {
    out[0] = VRERemoteCommandSave;
    if (!name_or_null) return 1;
    put_name_field(out + 1, name_or_null);
    return 1 + synth_patch_name_size;
}

bool remote_parse_saved(const uint8_t* payload, unsigned size, char (&name)[synth_patch_name_size + 1],
                        bool& has_name) {
    if (size < 1 || payload[0] != VRERemoteCommandSave) return false;
    // Presence is judged by length, not content, so a field of zeros counts as a name that is
    // empty.
    has_name = size >= 2;
    get_name(name, payload + 1, size - 1);
    return true;
}

// param must hold synth_patch_param_size bytes, all of which are copied.
unsigned remote_build_whole_patch(const uint8_t* param, bool fresh_load, uint8_t* out) {
    out[0] = VRERemoteCommandWholePatch;
    out[1] = fresh_load ? 1 : 0;
    std::memcpy(out + 2, param, synth_patch_param_size);
    return remote_whole_patch_size;
}

bool remote_parse_whole_patch(const uint8_t* payload, unsigned size, bool& fresh_load, uint8_t* param) {
    // The size must match exactly because the copy below takes a fixed number of bytes.
    if (size != remote_whole_patch_size || payload[0] != VRERemoteCommandWholePatch) return false;
    // Only 1 means a fresh load; other values read as false.
    fresh_load = payload[1] == 1;
    std::memcpy(param, payload + 2, synth_patch_param_size);
    return true;
}

// The layout is code, number, flags, name field, parameters. With a 16-byte name the parameters
// start at offset 3 + 16 = 19.
unsigned remote_build_patch_dump(uint8_t number, uint8_t flags, const synth_patch_t& patch, uint8_t* out) {
    if (!slot_valid(number)) return 0;
    out[0] = VRERemoteCommandPatch;
    out[1] = number;
    out[2] = flags;
    put_name_field(out + 3, patch.name);
    std::memcpy(out + 3 + synth_patch_name_size, patch.param, synth_patch_param_size);
    return remote_patch_dump_size;
}

bool remote_parse_patch_dump(const uint8_t* payload, unsigned size, remote_patch_dump_t& dump) {
    if (size != remote_patch_dump_size || payload[0] != VRERemoteCommandPatch || !slot_valid(payload[1])) return false;
    dump.number = payload[1];
    // The flags are tested bit by bit, so unknown bits do not cause a refusal.
    dump.modified = (payload[2] & remote_patch_dump_flag_modified) != 0;
    dump.confirm_discard = (payload[2] & remote_patch_dump_flag_confirm) != 0;
    synth_patch_copy_name(dump.patch.name, payload + 3, synth_patch_name_size);
    // A name that fills its field arrives without a terminator, so this byte is set here and not
    // taken from the message.
    dump.patch.name_end = 0;
    std::memcpy(dump.patch.param, payload + 3 + synth_patch_name_size, synth_patch_param_size);
    return true;
}

// entries must point to a full bank of entries. Each one becomes a color byte followed by a fixed
// name field, so entry i is found by multiplication alone.
unsigned remote_build_bank_metadata(const synth_patch_metadata_t* entries, uint8_t* out) {
    out[0] = VRERemoteCommandBank;
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
        uint8_t* entry = out + 1 + i * remote_bank_metadata_entry_size;
        entry[0] = entries[i].color;
        put_name_field(entry + 1, entries[i].name);
    }
    return remote_bank_metadata_size;
}

bool remote_parse_bank_metadata(const uint8_t* payload, unsigned size, synth_patch_metadata_t* entries) {
    // The length is checked once here; the loop relies on it and tests no further bounds.
    if (size != remote_bank_metadata_size || payload[0] != VRERemoteCommandBank) return false;
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
        const uint8_t* entry = payload + 1 + i * remote_bank_metadata_entry_size;
        entries[i].color = entry[0];
        get_name(entries[i].name, entry + 1, synth_patch_name_size);
    }
    return true;
}

// Shares its code with the select command but needs no slot byte, so the code alone is enough
// here.
bool remote_parse_patch_changed(const uint8_t* payload, unsigned size) {
    return size >= 1 && payload[0] == VRERemoteCommandSelectPatch;
}

unsigned remote_build_snapshot(const uint8_t* diff, unsigned size, uint8_t* out) {
    // An empty diff produces no message; the parser likewise refuses a code with nothing after it.
    if (size == 0) return 0;
    out[0] = VRERemoteCommandSnapshot;
    std::memcpy(out + 1, diff, size);
    return size + 1;
}

bool remote_parse_snapshot(const uint8_t* payload, unsigned size, const uint8_t*& diff, unsigned& diff_size) {
    if (size < 2 || payload[0] != VRERemoteCommandSnapshot) return false;
    // diff points into the payload and is valid only as long as that buffer is.
    diff = payload + 1;
    diff_size = size - 1;
    return true;
}

unsigned remote_build_screen_packet(uint8_t flags, const uint8_t* data, unsigned size, uint8_t* out) {
    out[0] = VRERemoteCommandScreenContents;
    out[1] = flags;
    // With no data the copy is skipped, so data may then be null; the message still carries its
    // flags in 2 bytes.
    if (size > 0) std::memcpy(out + 2, data, size);
    return size + 2;
}

bool remote_parse_screen_packet(const uint8_t* payload, unsigned size, remote_screen_packet_t& packet) {
    if (size < 2 || payload[0] != VRERemoteCommandScreenContents) return false;
    packet.flags = payload[1];
    // Not a copy: the packet must not outlive the payload. Its size is 0 when only flags were
    // sent.
    packet.data = payload + 2;
    packet.size = size - 2;
    return true;
}

unsigned remote_build_module_update_param(uint8_t module_index, uint8_t param, uint8_t value, uint8_t* out) {
    // The parser masks this byte, so a number above the mask would be read back as a different
    // parameter.
    if (module_index >= synth_metapatch_module_size || param > remote_module_update_param_mask) return 0;
    out[0] = module_index;
    out[1] = param;
    out[2] = value;
    return 3;
}

// The number of values depends on the module that data holds at these coordinates, so the length
// varies with the patch. Returns 0 when no module is found there.
unsigned remote_build_module_update_whole(const uint8_t* data, uint8_t module_index, uint8_t* out) {
    if (module_index >= synth_metapatch_module_size) return 0;
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[module_index];
    const synth_metapatch_module_t* module = synth_metapatch_module(data, coords);
    const uint8_t* instance = synth_metapatch_module_param(data, coords);
    if (!module || !instance) return 0;
    const unsigned count = module->param_count;
    out[0] = module_index;
    out[1] = remote_module_update_whole_flag;
    std::memcpy(out + 2, instance, count);
    return count + 2;
}

unsigned remote_wire_size(const uint8_t* payload, unsigned size) {
    // F0, the link identifier and F7 around the escaped payload.
    return 3 + sysex8_assembled_size(payload, size);
}

// Runs the real chunk writer to measure, so each chunk's command code, flags byte, framing and
// escaping are counted. A payload of 300 bytes goes as 127 + 127 + 46, which is three framed
// messages.
unsigned remote_chunked_wire_size(const uint8_t* payload, unsigned size) {
    chop_writer writer;
    writer.reset(payload, size);
    // One byte more than a chunk: the command code stays in front while the writer refills the
    // rest.
    uint8_t chunk[1 + chop_chunk_size];
    chunk[0] = chop_command_code;
    unsigned total = 0;
    while (const unsigned n = writer.process(chunk + 1, chop_chunk_size)) total += remote_wire_size(chunk, 1 + n);
    return total;
}

unsigned remote_build_change_module_update(const uint8_t* data, const synth_patch_update_t& changes, uint8_t i,
                                           uint8_t* out) {
    if (i >= synth_patch_update_t::size) return 0;
    const synth_patch_update_module_t entry = changes[i];
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[i];
    // A changed entry can refer to a place where the patch has no module; there is then nothing to
    // send.
    if (!entry.has_update() || !synth_metapatch_module(data, coords)) return 0;
    if (entry.is_whole_module()) return remote_build_module_update_whole(data, i, out);
    // For a change of one parameter, entry.state is that parameter's number. Its value is read
    // from data now, so the message carries the current one.
    const uint8_t* value = synth_patch_param(data, {coords.section, coords.module, entry.state});
    return value ? remote_build_module_update_param(i, entry.state, *value, out) : 0;
}

bool remote_update_takes_whole_patch(const uint8_t* data, const synth_patch_update_t& changes) {
    if (changes.is_whole_patch()) return true;
    uint8_t buffer[remote_whole_patch_size];
    // The inner call fills the buffer before it is measured. The loop below then reuses the same
    // buffer for the module updates.
    const unsigned whole = remote_chunked_wire_size(buffer, remote_build_whole_patch(data, false, buffer));
    unsigned modules = 0;
    // Stops as soon as the updates cost more than the whole patch, since further ones cannot
    // change the answer.
    for (uint8_t i = 0; i < synth_patch_update_t::size && modules <= whole; ++i)
        if (const unsigned n = remote_build_change_module_update(data, changes, i, buffer))
            modules += remote_wire_size(buffer, n);
    // Equal sizes keep the module updates: they go out at once, not over several chunk ticks.
    return modules > whole;
}

bool remote_parse_module_update(const uint8_t* payload, unsigned size, remote_module_update_t& update) {
    // First bytes above this limit belong to other messages. At least 3 bytes are needed, so an
    // update carries one value or more.
    if (size < 3 || payload[0] > remote_module_update_last_code) return false;
    update.module_index = payload[0];
    update.first_param = payload[1] & remote_module_update_param_mask;
    update.whole_module = (payload[1] & remote_module_update_whole_flag) != 0;
    // The values stay in the payload. Whether they fit the module is not known here;
    // remote_module_update_accept checks that against a patch.
    update.values = payload + 2;
    update.count = size - 2;
    return true;
}

bool remote_module_update_accept(const uint8_t* data, const remote_module_update_t& update) {
    if (update.module_index >= synth_metapatch_module_size) return false;
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[update.module_index];
    const synth_metapatch_module_t* module = synth_metapatch_module(data, coords);
    // The run has to start at a parameter of the module now in the patch.
    if (!module || update.first_param >= module->param_count) return false;
    const unsigned instance_size = synth_metapatch.sections[coords.section].size;
    // The end is measured against the section's instance size, not the parameter count: a start of
    // 2 with 3 values needs a size of at least 5.
    return update.first_param + update.count <= instance_size;
}

bool remote_module_update_apply(uint8_t* data, const remote_module_update_t& update, synth_patch_update_t& changes) {
    // Checked before anything is touched, so a refused update leaves both data and changes as they
    // were. The copy below relies on this bound.
    if (!remote_module_update_accept(data, update)) return false;
    uint8_t* instance = synth_metapatch_module_param(data, synth_metapatch.module_coords[update.module_index]);
    std::memcpy(instance + update.first_param, update.values, update.count);
    // Every parameter of a run is marked, which makes a run of several a whole-module change:
    // marking the first alone would leave the others' widgets stale and keep them out of the
    // editor's answer, which must carry what the editor holds over a crossing edit of its own.
    if (update.whole_module)
        changes[update.module_index].module_updated();
    else
        for (unsigned i = 0; i < update.count; ++i)
            changes[update.module_index].param_updated(uint8_t(update.first_param + i));
    return true;
}

unsigned remote_build_bank_write_patch(uint8_t slot, const synth_patch_t& patch, uint8_t* out) {
    if (!slot_valid(slot)) return 0;
    out[0] = VRERemoteCommandBankWritePatch;
    out[1] = slot;
    synth_patch_write(patch, out + 2);
    return remote_bank_patch_size;
}

bool remote_parse_bank_write_patch(const uint8_t* payload, unsigned size, uint8_t& slot, synth_patch_t& patch) {
    if (size != remote_bank_patch_size || payload[0] != VRERemoteCommandBankWritePatch || !slot_valid(payload[1]))
        return false;
    if (!synth_patch_read(patch, payload + 2)) return false;
    // Set only after the record was read, so a refused record leaves slot unchanged.
    slot = payload[1];
    return true;
}

unsigned remote_build_bank_stored(uint8_t first, uint8_t last, uint8_t* out) {
    if (!slot_valid(first) || !slot_valid(last) || last < first) return 0;
    out[0] = VRERemoteCommandBankWritePatch;
    out[1] = first;
    // A single slot uses the short form: 5 to 5 is sent as code, 5 and 5 to 9 as code, 5, 9.
    // parse_slot_range reads both.
    if (last == first) return 2;
    out[2] = last;
    return 3;
}

bool remote_parse_bank_stored(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& last) {
    return parse_slot_range(payload, size, VRERemoteCommandBankWritePatch, first, last);
}

unsigned remote_build_bank_empty(uint8_t first, uint8_t last, uint8_t* out) {
    // Same shape as the acknowledgement, under the empty-slots code.
    const unsigned n = remote_build_bank_stored(first, last, out);
    // On 0 nothing was written to out, so the code is replaced only after success.
    if (n) out[0] = VRERemoteCommandBankEmptyPatches;
    return n;
}

bool remote_parse_bank_empty(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& last) {
    return parse_slot_range(payload, size, VRERemoteCommandBankEmptyPatches, first, last);
}

// Here end is exclusive, unlike in remote_build_bank_empty under the same code: slots 5 to 9 are
// 5, 10 here but 5, 9 there. The bytes do not show which form was used, so the receiver must call
// the matching parser.
unsigned remote_build_bank_empty_run(uint8_t first, uint8_t end, uint8_t* out) {
    if (end > synth_patch_bank_size || first > end) return 0;
    out[0] = VRERemoteCommandBankEmptyPatches;
    out[1] = first;
    out[2] = end;
    return 3;
}

bool remote_parse_bank_empty_run(const uint8_t* payload, unsigned size, uint8_t& first, uint8_t& end) {
    if (size < 3 || payload[0] != VRERemoteCommandBankEmptyPatches) return false;
    // end may equal the bank size, and first may equal end, which is an empty run.
    if (payload[2] > synth_patch_bank_size || payload[1] > payload[2]) return false;
    first = payload[1];
    end = payload[2];
    return true;
}

unsigned remote_build_bank_read_patch(uint8_t slot, uint8_t* out) {
    if (!slot_valid(slot)) return 0;
    out[0] = VRERemoteCommandBankReadPatch;
    out[1] = slot;
    return 2;
}

bool remote_parse_bank_read_patch(const uint8_t* payload, unsigned size, uint8_t& slot) {
    if (size < 2 || payload[0] != VRERemoteCommandBankReadPatch || !slot_valid(payload[1])) return false;
    slot = payload[1];
    return true;
}

// Same layout as the write command with only the code changed, so the slot check is made there.
unsigned remote_build_bank_patch(uint8_t slot, const synth_patch_t& patch, uint8_t* out) {
    const unsigned n = remote_build_bank_write_patch(slot, patch, out);
    if (n) out[0] = VRERemoteCommandBankReadPatch;
    return n;
}

bool remote_parse_bank_patch(const uint8_t* payload, unsigned size, uint8_t& slot, const uint8_t*& record) {
    if (size < remote_bank_patch_size || payload[0] != VRERemoteCommandBankReadPatch || !slot_valid(payload[1]))
        return false;
    slot = payload[1];
    // The record is handed over undecoded and points into the payload, so it must be used while
    // that buffer lasts.
    record = payload + 2;
    return true;
}

// Writes F0 and F7 itself, so the result is a finished SysEx message and not a payload for the
// live frame.
unsigned remote_build_handshake_request(uint8_t* out) {
    out[0] = 0xF0;
    std::memcpy(out + 1, VREManufacturerId, 3);
    out[4] = remote_handshake_model;
    out[5] = remote_handshake_request_code;
    out[6] = 0xF7;
    return remote_handshake_request_size;
}

unsigned remote_build_handshake_answer(const char* version, uint8_t* out) {
    // Looks at one character past the limit, which is enough to detect a version that is too long
    // without reading on to its end.
    const unsigned length = version ? unsigned(strnlen(version, remote_handshake_version_max + 1)) : 0;
    if (length == 0 || length > remote_handshake_version_max) return 0;
    for (unsigned i = 0; i < length; ++i)
        if (uint8_t(version[i]) >= 0x80) return 0;
    // The answer starts with the request's first six bytes; the version then overwrites its F7.
    // For "1.2" the new F7 lands at out[9] and the length is 10.
    remote_build_handshake_request(out);
    std::memcpy(out + 6, version, length);
    out[6 + length] = 0xF7;
    return 7 + length;
}

namespace {
// Expects the data bytes without F0 and F7: three for the manufacturer, then model and code.
bool handshake_header(const uint8_t* data, unsigned size) {
    return size >= 5 && std::memcmp(data, VREManufacturerId, 3) == 0 && data[3] == remote_handshake_model &&
           data[4] == remote_handshake_request_code;
}
} // namespace

bool remote_parse_handshake_request(const uint8_t* data, unsigned size) {
    // The exact length separates a request from an answer, which has the same header followed by
    // at least one version character.
    return size == 5 && handshake_header(data, size);
}

bool remote_parse_handshake_answer(const uint8_t* data, unsigned size,
                                   char (&version)[remote_handshake_version_max + 1]) {
    if (!handshake_header(data, size)) return false;
    // Cannot wrap below zero, because handshake_header has already required 5 bytes.
    const unsigned length = size - 5;
    if (length == 0 || length > remote_handshake_version_max) return false;
    for (unsigned i = 0; i < length; ++i) {
        if (data[5 + i] >= 0x80) return false;
        // Characters are stored while they are being checked, so version is meaningful only when
        // the function returns true.
        version[i] = char(data[5 + i]);
    }
    // length is at most the maximum and the array is one longer, so at least one zero ends the
    // string.
    std::memset(version + length, 0, sizeof version - length);
    return true;
}

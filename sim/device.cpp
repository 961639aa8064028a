// The simulated device's state and the dispatch of what the editor sends. The other
// jobs live beside it: the bank store (bank_store.cpp), bank operations
// (device_bank_operation.cpp), feedback signals (device_feedback.cpp), the screen
// (device_screen.cpp), the person at the knobs (device_user.cpp) and the fault queue
// (device_output.cpp).
#include "sim/device_internal.h"

#include "link/remote_protocol.h"

#include <cstring>

VRESimDevice::VRESimDevice(const VRESimOptions& options)
    : options_(options), rng_(options.seed), bank_(options.bank_path), queue_(new Slot[vre_sim_queue_slots]) {
    // Cut in the device's own copy of the options, so the handshake answer is never built from a
    // text longer than the protocol's maximum.
    if (options_.faults.version.size() > remote_handshake_version_max)
        options_.faults.version.resize(remote_handshake_version_max);
    // The bank is generated when there is no path, no file yet or an unusable file. Only after
    // that does slot 0 hold something for select to copy.
    if (!bank_.load()) bank_.fill(options_.seed, options_.random_patches);
    select(0);
}

VRESimDevice::~VRESimDevice() = default;

// Makes the slot's contents the patch being played. current_ is a copy, so edits leave the bank
// alone until storeCurrent, and selecting again, even the same slot, discards them. index must be
// below bank_size.
void VRESimDevice::select(unsigned index) {
    current_number_ = index;
    current_ = bank_[index];
    modified_ = false;
    last_module_ = 0xFF;
}

// Copies up to the first zero byte, max_len or the field's size, whichever comes first, and leaves
// the rest zero. It does not touch modified_; that is left to the caller.
void VRESimDevice::setName(const char* name, unsigned max_len) {
    std::memset(current_.name, 0, sizeof current_.name);
    for (unsigned i = 0; i < max_len && i < synth_patch_name_size && name[i]; ++i) current_.name[i] = name[i];
    current_.name_end = 0;
}

// The slot in memory is updated even if the file cannot be written; the reason is then found in
// bankError().
void VRESimDevice::storeCurrent() {
    bank_[current_number_] = current_;
    modified_ = false;
    bank_.save();
}

// The parser is a member and keeps its state, so a message may arrive spread over several calls;
// it is handled with the time of the call that brings its last byte. The first call also fixes the
// start time.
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
    // The first messages are lost by count, before the random drop is considered: with lose_first
    // at 2, messages one and two vanish whatever drop is, and the third is the first that drop can
    // affect. Lost messages do not count as a sign of life.
    if (lost_first_ < options_.faults.lose_first) {
        ++lost_first_;
        return;
    }
    if (chance(options_.faults.drop)) return;
    if (data[0] == remote_link_id) {
        if (size == 1) {
            // The editor's keep-alive: a sign of life, nothing to answer.
            ++keep_alives_;
            last_alive_ms_ = now;
            return;
        }
        remote_packet_t packet;
        // A readable frame counts as a sign of life even if its command turns out to be unknown;
        // an unreadable one is ignored without an answer.
        if (remote_frame_read(data, size, packet)) {
            last_alive_ms_ = now;
            handlePayload(packet.data, packet.size, now, false);
        }
        return;
    }
    if (remote_parse_handshake_request(data, size)) {
        last_alive_ms_ = now;
        // A new conversation. The editor keeps its snapshot image, so differences from the
        // last answer still apply; a device may start over from the whole image instead.
        if (!options_.choices.snapshot_baseline_kept) snapshot_full_due_ = true;
        screen_full_due_ = true;
        // Chunks collected before the handshake belong to the old conversation and must not be
        // joined with those of the new one.
        chunks_.reset();
        uint8_t answer[remote_handshake_answer_max_size];
        const unsigned n = remote_build_handshake_answer(options_.faults.version.c_str(), answer);
        if (n > 0) sendRaw(answer, n, now);
    }
}

// Acts on one unwrapped payload, whose first byte is the command code. A payload put together from
// chunks comes back through here once with reassembled set, which limits the recursion to one
// level.
void VRESimDevice::handlePayload(const uint8_t* p, unsigned n, uint32_t now, bool reassembled) {
    if (n == 0) return;
    const uint8_t code = p[0];
    // The low codes are module updates themselves, so the payload is passed on whole, code
    // included.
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
                // The editor waits for the new patch: unasked, or at its request.
                if (options_.choices.dump_unasked) sendDump(now);
            }
            break;
        case VRERemoteCommandSave:
            // The patch is stored even when ignore_saves is set; only the confirmation is held
            // back.
            storeCurrent();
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
                // The last edited parameter belonged to the contents just replaced.
                last_module_ = 0xFF;
            }
            break;
        // Answers with the same command as a sign that it is ready. The written flag starts
        // afresh, so only writes from here on can cause the current patch to be reloaded at the
        // end.
        case VRERemoteCommandBankBegin: {
            bank_operation_ = true;
            bank_current_written_ = false;
            uint8_t ready[1];
            sendPayload(ready, remote_build_command(VRERemoteCommandBankBegin, ready), now);
            break;
        }
        case VRERemoteCommandBankEnd:
            // An end without a begin does nothing. The bank handlers change slots in memory only,
            // so the file is written once here, not once per slot.
            if (bank_operation_) {
                bank_operation_ = false;
                bank_.save();
                // The patch being played follows its slot once the bank has been replaced.
                if (bank_current_written_) select(current_number_);
                bank_current_written_ = false;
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

// An update counts as an edit only if it both parses and applies to the current patch; otherwise
// the counter, the modified mark and the last edited parameter stay as they were. Nothing is sent
// back.
void VRESimDevice::handleModuleUpdate(const uint8_t* p, unsigned n) {
    remote_module_update_t update;
    synth_patch_update_t changes;
    if (!remote_parse_module_update(p, n, update) || !remote_module_update_apply(current_.param, update, changes))
        return;
    ++editor_edits_;
    modified_ = true;
    last_module_ = update.module_index;
    last_param_ = update.first_param;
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
    // The dump carries current_ with its unsaved edits, not the stored slot, and the modified bit
    // tells the editor that the two may differ.
    const uint8_t flags = uint8_t((modified_ ? remote_patch_dump_flag_modified : 0) |
                                  (options_.confirm_discard ? remote_patch_dump_flag_confirm : 0));
    sendPayload(payload, remote_build_patch_dump(uint8_t(current_number_), flags, current_, payload), now);
}

void VRESimDevice::sendSaved(uint32_t now) {
    uint8_t payload[1 + synth_patch_name_size];
    // The save handler calls storeCurrent first, so current_.name is the name now in the slot. The
    // buffer holds the command code and a full-length name; with a null name the code goes out
    // alone.
    sendPayload(payload, remote_build_saved(options_.choices.saved_without_name ? nullptr : current_.name, payload),
                now);
}

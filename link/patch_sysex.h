#pragma once
// The SysEx form of a patch, written into exported patch files: a series of
// messages F0, manufacturer id, model byte, 0x10, flags, escaped bytes of the
// compressed 1024-byte patch form, F7. Also the whole patch-file reading
// procedure (plain patch form or SysEx form).
#include "model/metapatch.h"

#include <cstddef>
#include <cstdint>

constexpr unsigned synth_patch_sysex_stream_capacity = 1540;
constexpr uint8_t synth_patch_sysex_model = 0x70;
constexpr uint8_t synth_patch_sysex_model_first = 0x70;
constexpr uint8_t synth_patch_sysex_model_last = 0x72;
constexpr uint8_t synth_patch_sysex_data_code = 0x10;
constexpr uint8_t synth_patch_sysex_flag_first = 0x01;
constexpr uint8_t synth_patch_sysex_flag_last = 0x02;
constexpr unsigned synth_patch_sysex_header_size = 7; // F0, id (3), model, code, flags
// Smallest message that carries one escaped byte: header, two bytes, F7.
constexpr unsigned synth_patch_sysex_min_capacity = synth_patch_sysex_header_size + 2 + 1;
constexpr unsigned synth_patch_sysex_message_capacity = 64;
// Room for a whole file: 1540 bytes at 28 per message, 64 bytes each.
constexpr unsigned synth_patch_sysex_file_capacity = 4096;

struct synth_patch_sysex_writer {
    uint8_t data[synth_patch_sysex_stream_capacity];
    uint32_t size = 0;
    uint32_t position = 0;

    // Packs and compresses the patch; false (nothing to send) if it does not fit.
    bool reset(const synth_patch_t& patch);
    // Writes the next message into out and returns its length; 0 when all is
    // written, or when `capacity` cannot hold a message with one escaped byte.
    unsigned process(uint8_t* out, unsigned capacity);
    bool is_done() const { return position == size; }
};

struct synth_patch_sysex_reader {
    uint8_t data[synth_patch_sysex_stream_capacity];
    uint32_t size = 0;
    // Set when a stream ran past the room: it is refused at its last message.
    bool overflow = false;

    void reset() {
        size = 0;
        overflow = false;
    }
    // data: one message's bytes from the flags byte on. True when this message
    // completed a valid patch, stored into patch.
    bool process(const uint8_t* message, unsigned message_size, synth_patch_t& patch);
};

// Writes the whole SysEx form (messages of at most 64 bytes) into out; returns
// its length, or 0 when it does not fit in `capacity`.
size_t synth_patch_sysex_write_file(const synth_patch_t& patch, uint8_t* out, size_t capacity);

// Scans a byte stream for the SysEx form of a patch; true when one was found.
bool synth_patch_sysex_read_file(const uint8_t* bytes, size_t size, synth_patch_t& patch);

enum class synth_patch_file_form { none, record, sysex };

// Reads a patch file as the editor's import does: the 1024-byte patch form when
// the file starts with it, else the SysEx form.
synth_patch_file_form synth_patch_file_read(const uint8_t* bytes, size_t size, synth_patch_t& patch);

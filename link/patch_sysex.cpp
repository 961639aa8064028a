/*
 * Turns a patch into a series of SysEx messages and back, and reads patch files in either form.
 * Writing packs the patch, compresses it and cuts the stream into escaped pieces marked with first
 * and last flags. Reading filters the messages of a byte stream, collects their pieces and, at the
 * last flag, decompresses and unpacks them. The writer needs a reset before process, which is then
 * called until it returns 0.
 */
#include "link/patch_sysex.h"
#include "link/heatshrink.h"
#include "link/midi_sysex.h"
#include "model/readwrite.h"
#include "link/remote_protocol.h"
#include "link/sysex8.h"

#include <cstring>
#include <memory>

bool synth_patch_sysex_writer::reset(const synth_patch_t& patch) {
    uint8_t form[synth_patch_write_size];
    synth_patch_write(patch, form);
    bool complete = false;
    size = heatshrink_encode(form, sizeof form, data, sizeof data, &complete);
    position = 0;
    // Size 0 makes process return 0 at once, so a truncated stream is never sent.
    if (!complete) size = 0;
    return complete;
}

unsigned synth_patch_sysex_writer::process(uint8_t* out, unsigned capacity) {
    if (position >= size || capacity < synth_patch_sysex_min_capacity) return 0;
    const uint32_t left = size - position;
    // Header, two bytes per escaped byte at worst, and F7.
    const uint32_t room = (capacity - synth_patch_sysex_header_size - 1) / 2;
    // A 64-byte message has room for 28 stream bytes: at worst 56 escaped ones, plus 7 and 1. A
    // 100-byte stream goes out as 28, 28, 28 and 16.
    const uint32_t n = left < room ? left : room;
    out[0] = midi_sysex_start;
    std::memcpy(out + 1, VREManufacturerId, 3);
    out[4] = synth_patch_sysex_model;
    out[5] = synth_patch_sysex_data_code;
    out[6] =
        uint8_t((position == 0 ? synth_patch_sysex_flag_first : 0) | (n == left ? synth_patch_sysex_flag_last : 0));
    const unsigned escaped = sysex8_assemble(data + position, n, out + synth_patch_sysex_header_size);
    out[synth_patch_sysex_header_size + escaped] = midi_sysex_end;
    position += n;
    return synth_patch_sysex_header_size + escaped + 1;
}

bool synth_patch_sysex_reader::process(const uint8_t* message, unsigned message_size, synth_patch_t& patch) {
    if (message_size == 0) return false;
    const uint8_t flags = message[0];
    // A first flag drops whatever an unfinished stream left behind.
    if (flags & synth_patch_sysex_flag_first) reset();
    if (!overflow) {
        const unsigned n = sysex8_parse(message + 1, message_size - 1, data + size, sizeof data - size);
        if (n == sysex8_overflow)
            overflow = true; // a valid patch stream is always shorter
        else
            size += n;
    }
    if (!(flags & synth_patch_sysex_flag_last)) return false;
    bool valid = false;
    if (!overflow) {
        // The spare byte exposes a stream that decodes to too much: it yields a length other than
        // synth_patch_write_size and is refused.
        uint8_t form[synth_patch_write_size + 1];
        const unsigned n = heatshrink_decode(data, size, form, sizeof form);
        // Unpacked into a local first, so a refused stream leaves the caller's patch unchanged.
        synth_patch_t read;
        if (n == synth_patch_write_size && synth_patch_read(read, form)) {
            patch = read;
            valid = true;
        }
    }
    reset();
    return valid;
}

size_t synth_patch_sysex_write_file(const synth_patch_t& patch, uint8_t* out, size_t capacity) {
    auto writer = std::make_unique<synth_patch_sysex_writer>();
    if (!writer->reset(patch)) return 0;
    size_t length = 0;
    uint8_t message[synth_patch_sysex_message_capacity];
    while (unsigned n = writer->process(message, sizeof message)) {
        // length never exceeds capacity, so the subtraction cannot wrap.
        if (n > capacity - length) return 0;
        std::memcpy(out + length, message, n);
        length += n;
    }
    return length;
}

bool synth_patch_sysex_read_file(const uint8_t* bytes, size_t size, synth_patch_t& patch) {
    auto splitter = std::make_unique<midi_sysex_buffer<4096>>();
    auto reader = std::make_unique<synth_patch_sysex_reader>();
    bool found = false;
    for (size_t i = 0; i < size && !found; ++i) {
        splitter->process(bytes[i], [&](const uint8_t* d, unsigned n, bool error) {
            // Six bytes are the least: id (3), model, code and flags; the reader gets the message
            // from the flags on.
            if (error || found || n < 6) return;
            if (std::memcmp(d, VREManufacturerId, 3) != 0) return;
            if (d[3] < synth_patch_sysex_model_first || d[3] > synth_patch_sysex_model_last) return;
            if (d[4] != synth_patch_sysex_data_code) return;
            found = reader->process(d + 5, n - 5, patch);
        });
    }
    if (!found) {
        // Decode what was collected even when the last message lacks its flag.
        const uint8_t last = synth_patch_sysex_flag_last;
        found = reader->process(&last, 1, patch);
    }
    return found;
}

synth_patch_file_form synth_patch_file_read(const uint8_t* bytes, size_t size, synth_patch_t& patch) {
    if (size >= synth_patch_write_size && synth_patch_read(patch, bytes)) return synth_patch_file_form::record;
    if (synth_patch_sysex_read_file(bytes, size, patch)) return synth_patch_file_form::sysex;
    return synth_patch_file_form::none;
}

// Real-time feedback from the device: the snapshot record, its 185-byte wire form,
// and the difference streams that carry changes of a byte image (snapshots and the
// device's screen).
//
// Plain C++17, no allocation.
#pragma once

#include <cstdint>

#include "model/format_convert.h" // 7-bit level conversions (u7tof11, u7fromf11, ...)

constexpr unsigned synth_patch_snapshot_param_size = 32;
constexpr unsigned synth_patch_snapshot_level_size = 47;
constexpr unsigned synth_patch_snapshot_unipolar_size = 4;
constexpr unsigned synth_patch_snapshot_trigger_size = 26;
constexpr unsigned synth_patch_snapshot_gate_size = 11;

// Wire layout of the snapshot image.
constexpr unsigned synth_patch_snapshot_offset_params = 0;
constexpr unsigned synth_patch_snapshot_offset_levels = 96;
constexpr unsigned synth_patch_snapshot_offset_unipolar = 143;
constexpr unsigned synth_patch_snapshot_offset_triggers = 147;
constexpr unsigned synth_patch_snapshot_offset_gates = 173;
constexpr unsigned synth_patch_snapshot_offset_load = 184;
constexpr unsigned synth_patch_snapshot_wire_size = 185;
// The receiver keeps a larger image than the wire form.
constexpr unsigned synth_patch_snapshot_image_size = 256;

// An offset that names no parameter byte: marks an unused parameter entry.
constexpr uint16_t synth_patch_snapshot_no_param = 0x3FFF;

struct synth_patch_snapshot_t {
    uint16_t param_offset[synth_patch_snapshot_param_size];   // within the 960 parameter bytes
    uint8_t param_value[synth_patch_snapshot_param_size];     // effective value 0..127
    float level[synth_patch_snapshot_level_size];             // by value-source order, -1..1
    float unipolar[synth_patch_snapshot_unipolar_size];       // 0..1
    uint32_t trigger_time[synth_patch_snapshot_trigger_size]; // millisecond counter
    bool gate[synth_patch_snapshot_gate_size];
    uint8_t load; // percent
};

// Decodes the wire form at image; now is the current millisecond counter. Returns the
// number of image bytes read (185).
unsigned synth_patch_snapshot_read(synth_patch_snapshot_t& snapshot, const uint8_t* image, unsigned now);

// Writes the wire form into out (room for 185 bytes). Returns 185.
unsigned synth_patch_snapshot_write(const synth_patch_snapshot_t& snapshot, uint8_t* out, unsigned now);

// Applies a difference stream to an image of image_size bytes. Writes that would land
// at or past image_size are not performed; since a stream only moves forward, the
// rest of such a stream is dropped. Returns the number of image bytes written.
unsigned diffstream_parse(const uint8_t* data, unsigned size, uint8_t* image, unsigned image_size);

// Largest difference stream diffstream_write can produce for an image of size bytes.
constexpr unsigned diffstream_bound(unsigned size) { return size + 2 * ((size + 254) / 255) + 2; }

// Writes a difference stream that turns previous into current (both size bytes) into
// out, a stream of whole runs only. Unchanged stretches of one or two bytes between
// changes travel inside a run (cheaper than a new run header); longer gaps are
// skipped. With capacity >= diffstream_bound(size) the whole change is written;
// otherwise the stream stops before the first run that does not fit, and applying it
// reproduces current only up to there. Returns the number of bytes written (0 when
// nothing changed).
unsigned diffstream_write(const uint8_t* previous, const uint8_t* current, unsigned size, uint8_t* out,
                          unsigned capacity);

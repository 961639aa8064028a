/*
 * Turns a snapshot record into its byte image and back, and carries changes between two byte
 * images as a stream of runs. Each run is a skip byte, a count byte and that many literal bytes,
 * and its skip counts from where the previous run ended. The record's read and write mirror each
 * other, so a layout change has to be made in both. Trigger times travel as ages relative to the
 * caller's now, so the two sides need no common clock.
 */
#include "link/snapshot.h"

unsigned synth_patch_snapshot_read(synth_patch_snapshot_t& s, const uint8_t* image, unsigned now) {
    for (unsigned i = 0; i < synth_patch_snapshot_param_size; ++i) {
        const uint8_t* e = image + synth_patch_snapshot_offset_params + 3 * i;
        // Two 7-bit halves, low half first: offset 300 travels as 44, 2 and comes back as 44 + 2 *
        // 128.
        s.param_offset[i] = uint16_t(e[0] | (uint16_t(e[1]) << 7));
        s.param_value[i] = e[2];
    }
    for (unsigned i = 0; i < synth_patch_snapshot_level_size; ++i)
        s.level[i] = u7tof11(image[synth_patch_snapshot_offset_levels + i]);
    for (unsigned i = 0; i < synth_patch_snapshot_unipolar_size; ++i)
        s.unipolar[i] = u7tof01e(image[synth_patch_snapshot_offset_unipolar + i]);
    // The byte is an age in steps of 16: with now at 1000, a byte of 10 gives 840. Unsigned
    // arithmetic keeps the distance to now right when the counter wraps.
    for (unsigned i = 0; i < synth_patch_snapshot_trigger_size; ++i)
        s.trigger_time[i] = uint32_t(now) - uint32_t(image[synth_patch_snapshot_offset_triggers + i]) * 16u;
    for (unsigned i = 0; i < synth_patch_snapshot_gate_size; ++i)
        s.gate[i] = image[synth_patch_snapshot_offset_gates + i] != 0;
    s.load = image[synth_patch_snapshot_offset_load];
    return synth_patch_snapshot_wire_size;
}

unsigned synth_patch_snapshot_write(const synth_patch_snapshot_t& s, uint8_t* out, unsigned now) {
    for (unsigned i = 0; i < synth_patch_snapshot_param_size; ++i) {
        uint8_t* e = out + synth_patch_snapshot_offset_params + 3 * i;
        e[0] = uint8_t(s.param_offset[i] & 0x7F);
        e[1] = uint8_t((s.param_offset[i] >> 7) & 0x7F);
        e[2] = s.param_value[i];
    }
    for (unsigned i = 0; i < synth_patch_snapshot_level_size; ++i)
        out[synth_patch_snapshot_offset_levels + i] = u7fromf11(s.level[i]);
    for (unsigned i = 0; i < synth_patch_snapshot_unipolar_size; ++i)
        out[synth_patch_snapshot_offset_unipolar + i] = u7fromf01e(s.unipolar[i]);
    for (unsigned i = 0; i < synth_patch_snapshot_trigger_size; ++i) {
        // A time after now (a clock that was read earlier) is an age of 0.
        const int32_t age = int32_t(uint32_t(now) - s.trigger_time[i]) / 16;
        // The division drops the remainder, so an age of 1000 is sent as 62 and read back as 992.
        // Ages of 2032 and more are all sent as 127.
        out[synth_patch_snapshot_offset_triggers + i] = uint8_t(age < 0 ? 0 : age > 127 ? 127 : age);
    }
    for (unsigned i = 0; i < synth_patch_snapshot_gate_size; ++i)
        out[synth_patch_snapshot_offset_gates + i] = s.gate[i] ? 1 : 0;
    out[synth_patch_snapshot_offset_load] = s.load;
    return synth_patch_snapshot_wire_size;
}

unsigned diffstream_parse(const uint8_t* data, unsigned size, uint8_t* image, unsigned image_size) {
    constexpr unsigned expect_skip = 0;
    // n is both the parser state and the bytes left in a run. A count fits one byte, so it cannot
    // collide with 0xFFFF, and a finished run arrives at 0, which is expect_skip.
    constexpr unsigned expect_count = 0xFFFF;
    unsigned n = expect_skip;
    unsigned w = 0;
    unsigned written = 0;
    for (unsigned i = 0; i < size; ++i) {
        const uint8_t v = data[i];
        if (n == expect_skip) {
            w += v;
            n = expect_count;
        } else if (n == expect_count) {
            // A count of 0 leads straight to the next skip, so empty runs just add distance: 255,
            // 0, 45, 1, v writes v at 300.
            n = v;
        } else {
            if (w >= image_size) break;
            image[w++] = v;
            ++written;
            --n;
        }
    }
    return written;
}

unsigned diffstream_write(const uint8_t* previous, const uint8_t* current, unsigned size, uint8_t* out,
                          unsigned capacity) {
    // A gap this short costs less inside a run than the two bytes of a new run header.
    constexpr unsigned max_inline_gap = 2;
    unsigned o = 0;
    unsigned pos = 0; // where the receiver's write position stands
    unsigned i = 0;
    while (true) {
        while (i < size && previous[i] == current[i]) ++i;
        if (i >= size) break;
        // Skip to i; gaps longer than 255 take empty runs.
        unsigned skip = i - pos;
        while (skip > 255) {
            if (o + 2 > capacity) return o;
            out[o++] = 255;
            out[o++] = 0;
            skip -= 255;
        }
        // Extent of the run: changed bytes and short gaps between them, at most 255.
        unsigned end = i + 1;
        unsigned last_changed = i;
        while (end < size && end - i < 255) {
            if (previous[end] != current[end]) {
                // With changes at 10 and 13 the run covers all four bytes; with changes at 10 and
                // 14 the scan stops at 13 and the run holds one byte.
                last_changed = end;
            } else if (end - last_changed > max_inline_gap) {
                break;
            }
            ++end;
        }
        // Counts up to the last change, which leaves out equal bytes scanned after it.
        const unsigned count = last_changed + 1 - i;
        if (o + 2 + count > capacity) return o;
        out[o++] = uint8_t(skip);
        out[o++] = uint8_t(count);
        for (unsigned k = 0; k < count; ++k) out[o++] = current[i + k];
        i += count;
        // Must match the parser's write position after the run, because the next skip is measured
        // from here.
        pos = i;
    }
    return o;
}

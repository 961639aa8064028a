// The editor's side of the feedback snapshots: the byte image kept across answers, to
// which each answer's difference stream is applied, and the record decoded from it.
//
// Plain C++17, fixed capacity, no allocation.
#pragma once

#include "link/snapshot.h"

#include <cstdint>

struct snapshot_receiver {
    // The device sends only what changed since its previous answer, so the image must
    // outlive patch changes and reconnections; only the decoded record is cleared.
    uint8_t image[synth_patch_snapshot_image_size];
    synth_patch_snapshot_t snapshot;

    snapshot_receiver() { reset(); }

    // Zeroes the image and the record (a new editor).
    void reset();
    // Zeroes the decoded record and keeps the image (patch change, bank operation).
    void clear();

    // Applies one answer (the bytes after the command code) and decodes the image with
    // now, the millisecond counter. Runs reaching past the image are cut off there.
    // Returns the number of image bytes written.
    unsigned process(const uint8_t* data, unsigned size, unsigned now);
};

// The entry of the record that carries the parameter byte at offset within the 960
// parameter bytes; its effective value goes to *value. False when the device does not
// report that parameter.
bool synth_patch_snapshot_find_param(const synth_patch_snapshot_t& snapshot, unsigned offset, uint8_t* value);

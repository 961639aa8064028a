/*
 * Keeps a byte image up to date from difference streams and decodes the whole of it into the
 * record after each one. Since the image survives clear(), the next process() fills the record
 * again even from a stream that changes little.
 */
#include "link/snapshot_receiver.h"

#include "model/metapatch.h"

#include <cstring>

void snapshot_receiver::reset() {
    std::memset(image, 0, sizeof image);
    clear();
}

void snapshot_receiver::clear() { snapshot = synth_patch_snapshot_t{}; }

unsigned snapshot_receiver::process(const uint8_t* data, unsigned size, unsigned now) {
    const unsigned written = data != nullptr ? diffstream_parse(data, size, image, sizeof image) : 0;
    // Runs even without data: the image stores trigger ages, so the times have to be worked out
    // again from now.
    synth_patch_snapshot_read(snapshot, image, now);
    return written;
}

bool synth_patch_snapshot_find_param(const synth_patch_snapshot_t& snapshot, unsigned offset, uint8_t* value) {
    // Unused entries carry offsets past the parameter bytes, which no caller asks for.
    if (offset >= synth_patch_param_size) return false;
    for (unsigned i = 0; i < synth_patch_snapshot_param_size; ++i) {
        if (snapshot.param_offset[i] != offset) continue;
        if (value != nullptr) *value = snapshot.param_value[i];
        return true;
    }
    return false;
}

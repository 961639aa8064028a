// Snapshot answers (length-prefixed difference streams) into the editor's receiver: the
// image never grows past its bytes, and the record is always what the image decodes to.
#include "link/snapshot_receiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct Guarded {
    snapshot_receiver receiver;
    uint8_t guard[256];
};
Guarded* g = new Guarded;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g->receiver.reset();
    std::memset(g->guard, 0xA5, sizeof g->guard);
    size_t pos = 0;
    unsigned now = 1000;
    while (pos < size) {
        const size_t len = data[pos++];
        const size_t n = len < size - pos ? len : size - pos;
        g->receiver.process(data + pos, unsigned(n), now += 30);
        synth_patch_snapshot_t fresh;
        synth_patch_snapshot_read(fresh, g->receiver.image, now);
        if (std::memcmp(fresh.param_offset, g->receiver.snapshot.param_offset, sizeof fresh.param_offset) != 0 ||
            std::memcmp(fresh.param_value, g->receiver.snapshot.param_value, sizeof fresh.param_value) != 0 ||
            fresh.load != g->receiver.snapshot.load)
            std::abort();
        pos += n;
    }
    for (uint8_t b : g->guard)
        if (b != 0xA5) std::abort();
    return 0;
}

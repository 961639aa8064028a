// Screen-contents packets (length-prefixed) into the display's frame assembler: whatever
// arrives, nothing past the assembler is written, and the picture changes only when a
// packet completes a frame that the assembler reports as an update.
#include "link/screen_assembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct Guarded {
    screen_assembler assembler;
    uint8_t guard[256];
};
Guarded* g = new Guarded;
uint8_t before[screen_image_size];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g->assembler.reset();
    std::memset(g->guard, 0xA5, sizeof g->guard);
    size_t pos = 0;
    while (pos + 2 <= size) {
        // Two length bytes, so packets can grow past the compressed buffer's room.
        const size_t len = size_t(data[pos]) | (size_t(data[pos + 1] & 0x0F) << 8);
        pos += 2;
        const size_t n = len < size - pos ? len : size - pos;
        std::memcpy(before, g->assembler.screen, sizeof before);
        const auto result = g->assembler.process(data + pos, unsigned(n));
        const bool changed = std::memcmp(before, g->assembler.screen, sizeof before) != 0;
        if (changed != (result == screen_assembler::updated)) std::abort();
        if (g->assembler.compressed_length > screen_compressed_capacity) std::abort();
        pos += n;
    }
    for (uint8_t b : g->guard)
        if (b != 0xA5) std::abort();
    return 0;
}

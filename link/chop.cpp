/*
 * Cuts a payload into flagged chunks and joins them again in a buffer the caller supplies. Chunks
 * carry no sequence number, so they must arrive in order.
 */
#include "link/chop.h"

unsigned chop_writer::process(uint8_t* out, unsigned capacity) {
    if (!read || capacity == 0) return 0;
    const unsigned left = unsigned(end - read);
    // One byte is kept for the flags: 10 bytes at capacity 5 go out as 4, 4 and 2.
    const unsigned n = left < capacity - 1 ? left : capacity - 1;
    if (n == 0) return 0;
    uint8_t flags = 0;
    if (!started) {
        flags |= chop_flag_first;
        started = true;
    }
    if (n == left) flags |= chop_flag_last;
    out[0] = flags;
    std::memcpy(out + 1, read, n);
    read += n;
    return n + 1;
}

bool chop_reader::process(const uint8_t* chunk, unsigned size) {
    if (!buffer || size == 0) return false;
    const uint8_t flags = chunk[0];
    if (flags & chop_flag_first) {
        fill = 0;
        collecting = true;
    }
    if (!collecting) return false;
    const unsigned n = size - 1;
    // Subtracting cannot wrap, since fill never exceeds capacity; adding n to fill could.
    if (n > capacity - fill) {
        // Completing it later would leave a hole in the payload.
        reset();
        return false;
    }
    if (n > 0) std::memcpy(buffer + fill, chunk + 1, n);
    fill += n;
    if (!(flags & chop_flag_last)) return false;
    collecting = false;
    if (fill > 0 && buffer[0] == chop_command_code) {
        // A chunk inside a chunk would feed the reader its own buffer.
        fill = 0;
        return false;
    }
    return true;
}

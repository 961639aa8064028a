#include "link/screen_assembler.h"

#include "link/heatshrink.h"
#include "link/snapshot.h"

#include <cstring>

void screen_assembler::reset() {
    std::memset(screen, 0, sizeof screen);
    compressed_length = 0;
    full_frame = false;
    assembling = false;
}

screen_assembler::result screen_assembler::process(const uint8_t* packet, unsigned size) {
    if (packet == nullptr || size < 2) return ignored;
    const uint8_t flags = packet[0];
    if (flags & remote_screen_flag_first) {
        compressed_length = 0;
        full_frame = (flags & remote_screen_flag_full) != 0;
        assembling = true;
    } else if (!assembling) {
        // Appending it to the previous frame's bytes would decode garbage.
        return dropped;
    }
    const unsigned data_size = size - 1;
    if (data_size > screen_compressed_capacity - compressed_length) {
        // A frame with a hole in it would decode to garbage as well: give it up, and
        // its remaining packets are dropped until the next first packet.
        assembling = false;
        compressed_length = 0;
        return dropped;
    }
    std::memcpy(compressed + compressed_length, packet + 1, data_size);
    compressed_length += data_size;
    if (!(flags & remote_screen_flag_last)) return pending;
    assembling = false;
    return finish();
}

screen_assembler::result screen_assembler::finish() {
    if (full_frame) {
        // One byte of room more than the screen tells a frame that is too long from
        // one that fits exactly; only an exact screen is taken.
        const unsigned n = heatshrink_decode(compressed, compressed_length, frame, screen_image_size + 1);
        if (n != screen_image_size) return dropped;
        if (std::memcmp(screen, frame, screen_image_size) == 0) return unchanged;
        std::memcpy(screen, frame, screen_image_size);
        return updated;
    }
    const unsigned n = heatshrink_decode(compressed, compressed_length, frame, screen_decode_capacity);
    // Filling the whole buffer means the list may have been cut short.
    if (n >= screen_decode_capacity) return dropped;
    if (n == 0) return unchanged;
    uint8_t before[screen_image_size];
    std::memcpy(before, screen, screen_image_size);
    diffstream_parse(frame, n, screen, screen_image_size);
    return std::memcmp(before, screen, screen_image_size) == 0 ? unchanged : updated;
}

bool screen_assembler::pixel(unsigned x, unsigned y) const {
    if (x >= screen_width || y >= screen_height) return false;
    const uint8_t column = screen[(y / 8) * screen_page_columns + screen_first_column + x];
    return ((column >> (y % 8)) & 1) != 0;
}

// The device's display as it reaches the editor: screen-contents packets that carry one
// compressed frame in pieces. A frame is either the whole screen image or a difference
// stream over the image kept from earlier frames.
//
// Plain C++17, fixed capacities, no allocation.
#pragma once

#include "link/remote_protocol.h" // packet flags

#include <cstdint>

// Screen image: 8 pages of 132 column bytes; bit j of a byte is row page * 8 + j of that
// column. Columns 2 to 129 are the 128 visible pixel columns.
constexpr unsigned screen_page_count = 8;
constexpr unsigned screen_page_columns = 132;
constexpr unsigned screen_image_size = screen_page_count * screen_page_columns; // 1056
constexpr unsigned screen_first_column = 2;
constexpr unsigned screen_width = 128;
constexpr unsigned screen_height = 64;
// Room for one frame's compressed bytes, and for its decoded form.
constexpr unsigned screen_compressed_capacity = 3171;
constexpr unsigned screen_decode_capacity = 3172;

struct screen_assembler {
    enum result : uint8_t {
        ignored,  // too short to be a packet
        pending,  // taken; the frame is not complete yet
        dropped,  // not taken, or it completed a frame that was thrown away
        updated,  // completed a frame that changed the screen image
        unchanged // completed a frame that left the image as it was
    };

    uint8_t screen[screen_image_size];
    uint8_t compressed[screen_compressed_capacity];
    uint8_t frame[screen_decode_capacity];
    uint32_t compressed_length;
    bool full_frame;
    // True from a first packet until its frame completes or is abandoned. Packets seen
    // while false belong to a frame whose first packet was lost.
    bool assembling;

    screen_assembler() { reset(); }

    // Dark screen, no frame in progress.
    void reset();

    // Takes one packet: the flags byte and the compressed bytes that follow it.
    result process(const uint8_t* packet, unsigned size);

    // Whether display pixel (x, y) is lit; false outside the 128 x 64 display.
    bool pixel(unsigned x, unsigned y) const;

private:
    result finish();
};

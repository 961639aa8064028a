#pragma once
// The frame of a live message: F0, the link identifier byte, the escaped
// payload, F7. Both directions use it.
#include <cstdint>

constexpr uint8_t remote_link_id = 0x71;
constexpr unsigned remote_packet_capacity = 4096;
// A whole live message (F0 ... F7) is built in a buffer of this size.
constexpr unsigned remote_message_capacity = 4096;

// One received live message after unescaping.
struct remote_packet_t {
    uint8_t data[remote_packet_capacity];
    uint32_t size;
};

// Writes F0 71 <escaped payload> F7 into `out` and returns the message length,
// or 0 when it would not fit in `capacity` bytes (nothing usable is written).
unsigned remote_frame_write(const uint8_t* payload, unsigned size, uint8_t* out, unsigned capacity);

// Takes the data bytes of a received SysEx message (between F0 and F7) and
// fills `packet` with the unescaped payload. Returns false for a message that
// is not ours (fewer than 2 data bytes, or not the link identifier) and for a
// payload longer than the packet, which is dropped rather than truncated.
bool remote_frame_read(const uint8_t* data, unsigned size, remote_packet_t& packet);

/*
 * Wraps a payload as an escaped SysEx message and unwraps a received one, checking the link
 * identifier first.
 */
#include "link/live_frame.h"
#include "link/midi_sysex.h"
#include "link/sysex8.h"

unsigned remote_frame_write(const uint8_t* payload, unsigned size, uint8_t* out, unsigned capacity) {
    const unsigned escaped = sysex8_assembled_size(payload, size);
    // Testing capacity < 3 first keeps the unsigned capacity - 3 from wrapping; the 3 bytes are
    // F0, the identifier and F7.
    if (capacity < 3 || escaped > capacity - 3) return 0;
    out[0] = midi_sysex_start;
    out[1] = remote_link_id;
    const unsigned n = sysex8_assemble(payload, size, out + 2);
    out[2 + n] = midi_sysex_end;
    return n + 3;
}

bool remote_frame_read(const uint8_t* data, unsigned size, remote_packet_t& packet) {
    if (size < 2 || data[0] != remote_link_id) return false;
    const unsigned n = sysex8_parse(data + 1, size - 1, packet.data, remote_packet_capacity);
    if (n == sysex8_overflow) {
        packet.size = 0;
        return false;
    }
    packet.size = n;
    return true;
}

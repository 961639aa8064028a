// Raw MIDI byte stream into the SysEx splitter, each message through the live
// frame reader.
#include "link/live_frame.h"
#include "link/midi_sysex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Gives each input byte to a 64-byte and a 4096-byte splitter, and aborts if a reported length or
// a decoded packet's size exceeds its bound.
static midi_sysex_buffer<64> small_splitter;
static midi_sysex_buffer<4096> splitter;
static remote_packet_t packet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both splitters are static, so bytes left from one input would otherwise alter how the next
    // is split.
    small_splitter.reset();
    splitter.reset();
    for (size_t i = 0; i < size; ++i) {
        small_splitter.process(data[i], [](const uint8_t*, unsigned n, bool) {
            if (n > 64) std::abort();
        });
        splitter.process(data[i], [](const uint8_t* d, unsigned n, bool error) {
            if (n > 4096) std::abort();
            // Messages flagged as errors get only the length check; packet is static, so its size
            // is tested only after a successful read.
            if (!error && remote_frame_read(d, n, packet) && packet.size > remote_packet_capacity) std::abort();
        });
    }
    return 0;
}

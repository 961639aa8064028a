// Arbitrary editor traffic into the simulated device: each input is a sequence of
// length-prefixed payloads sent as live messages (a length byte of 0 sends the rest
// as raw MIDI bytes instead). Whatever the device sends back must be well-framed
// SysEx of bounded size.
#include "sim/device.h"
#include "link/live_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void check(const uint8_t* m, unsigned n) {
    if (n < 2 || n > remote_message_capacity || m[0] != 0xF0 || m[n - 1] != 0xF7) std::abort();
    for (unsigned i = 1; i + 1 < n; ++i)
        if (m[i] & 0x80) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VRESimOptions options;
    options.random_patches = 2;
    static VRESimDevice* device = nullptr;
    if (!device) {
        device = new VRESimDevice(options);
        device->setOutput(check);
    }
    uint32_t now = 0;
    uint8_t message[remote_message_capacity];
    size_t pos = 0;
    while (pos < size) {
        const size_t len = data[pos++];
        if (len == 0) {
            device->receive(data + pos, unsigned(size - pos), now);
            break;
        }
        const size_t n = len < size - pos ? len : size - pos;
        const unsigned m = remote_frame_write(data + pos, unsigned(n), message, sizeof message);
        device->receive(message, m, now);
        pos += n;
        now += 7;
        device->process(now);
    }
    device->process(now + 100000);
    return 0;
}

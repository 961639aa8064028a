// Arbitrary streams into the decoder with a capacity from the input, and a
// round trip of the input through the encoder.
#include "link/heatshrink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const unsigned capacity = (unsigned(data[0]) << 8 | data[1]) % 8193;
    std::vector<uint8_t> out(capacity);
    const unsigned n = heatshrink_decode(data + 2, unsigned(size - 2), out.data(), capacity);
    if (n > capacity) std::abort();

    std::vector<uint8_t> packed(size * 9 / 8 + 8);
    bool complete = false;
    const unsigned m = heatshrink_encode(data, unsigned(size), packed.data(), unsigned(packed.size()), &complete);
    if (!complete) std::abort();
    std::vector<uint8_t> back(size + 1);
    if (heatshrink_decode(packed.data(), m, back.data(), unsigned(back.size())) != size ||
        std::memcmp(back.data(), data, size) != 0)
        std::abort();
    return 0;
}

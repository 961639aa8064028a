// Escaped bytes into the unescaper with a capacity taken from the input; the
// payload must come back through the escaper unchanged.
#include "link/sysex8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned capacity = (unsigned(data[0]) << 8 | data[1]) % 4097;
    data += 2;
    size -= 2;
    std::vector<uint8_t> out(capacity);
    const unsigned n = sysex8_parse(data, unsigned(size), out.data(), capacity);
    if (n == sysex8_overflow) return 0;
    if (n > capacity || n > size) std::abort();
    std::vector<uint8_t> escaped(2 * size_t(n));
    const unsigned m = sysex8_assemble(out.data(), n, escaped.data());
    std::vector<uint8_t> back(m);
    if (sysex8_parse(escaped.data(), m, back.data(), m) != n ||
        (n != 0 && std::memcmp(back.data(), out.data(), n) != 0))
        std::abort();
    return 0;
}

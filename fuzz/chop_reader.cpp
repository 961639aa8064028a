// A sequence of chunks (length-prefixed) into a small reassembly buffer; every
// completed payload must stay inside the buffer.
#include "link/chop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static chop_reader_buffered<300> reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader.reset();
    size_t pos = 0;
    while (pos < size) {
        const size_t len = data[pos++];
        const size_t n = len < size - pos ? len : size - pos;
        if (reader.process(data + pos, unsigned(n))) {
            if (reader.size() > 300 || (reader.size() > 0 && reader.data()[0] == chop_command_code)) std::abort();
        }
        pos += n;
    }
    return 0;
}

// Arbitrary patch bytes, coordinates, values and buffer sizes through the display
// texts: no text may run past its buffer, and every text ends inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/format.h"
#include "fuzz/patch_input.h"

namespace {

// The text goes into an allocation of exactly size bytes so that ASan sees any overrun.
void check(size_t size, int n, const char* text) {
    if (n < 0) __builtin_trap();
    if (size && std::strlen(text) != (size_t(n) < size ? size_t(n) : size - 1)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    // The patch lives in its own fixed-size buffer so that ASan sees any overrun.
    fuzz_patch_input input(in, size);
    uint8_t* data = input.data;
    const uint8_t* rest = input.rest;
    const size_t rest_size = input.rest_size;

    // Each record: section, instance, parameter, value, buffer size.
    for (size_t k = 0; k + 5 <= rest_size; k += 5) {
        const synth_metapatch_param_coords_t c{rest[k], rest[k + 1], rest[k + 2]};
        const uint8_t value = rest[k + 3];
        const size_t text_size = rest[k + 4] % 48;
        std::unique_ptr<char[]> text(text_size ? new char[text_size] : nullptr);
        check(text_size, synth_metapatch_param_format(text.get(), text_size, value, c, data), text.get());
        const synth_metapatch_type_t& type = synth_metapatch_types[value % synth_metapatch_type_count];
        check(text_size, synth_metapatch_type_value_format(text.get(), text_size, &type, value, c, data), text.get());
        if (type.format) check(text_size, type.format(text.get(), text_size, value, c, data), text.get());
    }
    return 0;
}

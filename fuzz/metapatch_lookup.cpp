// Arbitrary patch bytes and coordinates through every metapatch lookup, the accessor
// family and the value-source menu text: nothing may read or write outside the patch.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/metapatch.h"
#include "fuzz/patch_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    // The patch lives in its own fixed-size buffer so that ASan sees any overrun.
    fuzz_patch_input input(in, size);
    uint8_t* data = input.data;
    const uint8_t* rest = input.rest;
    const size_t rest_size = input.rest_size;

    for (size_t k = 0; k + 3 <= rest_size; k += 3) {
        const synth_metapatch_param_coords_t c{rest[k], rest[k + 1], rest[k + 2]};
        uint8_t* p = synth_patch_param(data, c);
        const synth_metapatch_param_t* param = synth_metapatch_param(data, c);
        if ((p == nullptr) != (param == nullptr)) __builtin_trap();
        if (p) {
            *p = synth_metapatch_type_unpack(param->type, synth_metapatch_type_pack(param->type, *p));
        }
        const synth_metapatch_module_coords_t mc{c.section, c.module};
        const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
        for (uint32_t h = 0; m && h < m->header_count; ++h) {
            const uint8_t n = synth_metapatch_header_param_count(m, &m->headers[h]);
            for (uint8_t i = 0; i < n; ++i)
                if (m->display_order[m->headers[h].first + i] >= m->param_count) __builtin_trap();
        }
        synth_metapatch_module_list_coords(c.param);
        synth_metapatch_module_list_value(mc);
        synth_metapatch_module_index(mc);
    }

    const synth_metapatch_type_t& vs = synth_metapatch_types[synth_metapatch_type_index_value_source];
    for (uint32_t order = 0; order < 256; ++order) {
        synth_metapatch_type_ordinal_value_format_data_t out{};
        out.use_default = 1;
        out.available = 1;
        vs.ordinal_value_format(&out, uint8_t(order), &vs, data);
        if (!std::memchr(out.name, 0, sizeof out.name) || !std::memchr(out.description, 0, sizeof out.description))
            __builtin_trap();
    }
    return 0;
}

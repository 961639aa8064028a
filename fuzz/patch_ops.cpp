// Arbitrary patch bytes and an arbitrary stream of edits through the transaction
// processor and the whole-patch operations: nothing may read or write outside the
// patch, and what they report must stay within its documented ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/autofill.h"
#include "model/cpu_load.h"
#include "model/metapatch.h"
#include "fuzz/patch_input.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/transaction.h"

namespace {

bool apply(uint8_t* data, const synth_patch_transaction_t& t) {
    synth_patch_update_t u;
    synth_patch_transaction_process(data, &t, 1, u);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    // The patch lives in its own fixed-size buffer so that ASan sees any overrun.
    fuzz_patch_input input(in, size);
    uint8_t* data = input.data;
    const uint8_t* rest = input.rest;
    const size_t rest_size = input.rest_size;

    synth_patch_update_t update;
    for (size_t k = 0; k + 5 <= rest_size; k += 5) {
        synth_patch_transaction_t t;
        t.kind = rest[k];
        if (t.kind == synth_patch_transaction_kind_whole_patch) continue; // its operand is a pointer
        t.op = {rest[k + 1], rest[k + 2], rest[k + 3], rest[k + 4]};
        const synth_metapatch_param_coords_t c = t.param_coords();
        const uint8_t* before = synth_patch_param(data, c);
        const uint8_t old = before ? *before : 0;
        synth_patch_transaction_process(data, &t, 1, update);
        // A set that changed a byte leaves a value of the parameter's type.
        const synth_metapatch_param_t* p = synth_metapatch_param(data, c);
        if (t.kind == synth_patch_transaction_kind_set_param && before && p && t.op.value != old) {
            const uint8_t v = *synth_patch_param(data, c);
            const synth_metapatch_type_t* type = p->type;
            if (v > 127) __builtin_trap();
            if (type->kind == synth_metapatch_type_kind_integer && (v < type->min || v > type->max)) __builtin_trap();
            if (type->kind == synth_metapatch_type_kind_ordinal && type->value_count && v >= type->value_count)
                __builtin_trap();
        }
    }
    for (const auto& m : update.modules)
        if (m.state > synth_patch_update_module_t::whole_module) __builtin_trap();

    const auto cb = [&](const synth_patch_transaction_t& t) { return apply(data, t); };
    for (uint8_t s = 0; s < synth_metapatch_section_size + 1; ++s) synth_patch_operation_compact_section(data, s, cb);
    synth_patch_operation_remove_matrix_mappings(data, cb);
    synth_patch_operation_autofill_matrix(data, cb);

    uint8_t out[synth_metapatch_mappings_using_source_max];
    for (unsigned s = 0; s < 256; s += 7)
        if (synth_metapatch_mappings_using_source(data, uint8_t(s), out) > 64) __builtin_trap();
    uint8_t to[synth_metapatch_section_mappings_instance_size];
    if (rest_size >= 3 && synth_metapatch_mappings_to_param(data, {rest[0], rest[1], rest[2]}, to) > 33)
        __builtin_trap();
    (void)synth_metapatch_cpu_load(data);
    (void)synth_metapatch_cpu_load_percent(data);

    synth_random_t r(size);
    synth_metapatch_init_random(data, r);
    return 0;
}

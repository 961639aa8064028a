// Display texts that need the patch: the euclidean proportion (which depends on the
// step count of its instance) and the one dispatch on kind that every view shares.
#include "model/format.h"

// Scales the pulse count with the unrounded step count and truncates once at the end. With v 64
// and a step byte of 32, x is 0.5 and the step count 0.25 * 62 + 2 = 17.5, so 8.75 prints as 8.
int synth_metapatch_type_euclidean_sequencer_proportion_format(char* text, size_t size, uint8_t v,
                                                               synth_metapatch_param_coords_t coords,
                                                               const uint8_t* data) {
    const float x = u7tof01e(v);
    // The step count is byte 2 of the same instance.
    const uint8_t* steps = data ? synth_patch_param(data, {coords.section, coords.module, 2}) : nullptr;
    // Reached without a patch, and also when the coordinates name no parameter 2 in the module the
    // instance holds.
    if (!steps)
        // Without the step count the number of pulses is unknown; the proportion is not.
        return synth_format_print(text, size, "%.0f%%", double(x * 100.0f));
    const uint8_t s = *steps < 127 ? *steps : 127;
    // Maps the byte onto 2 to 64 steps.
    const float step_count = u7tof01e(s) * 62.0f + 2.0f;
    return synth_format_print(text, size, "%u", unsigned(x * step_count));
}

int synth_metapatch_type_value_format(char* text, size_t size, const synth_metapatch_type_t* type, uint8_t value,
                                      synth_metapatch_param_coords_t coords, const uint8_t* data) {
    if (!type) return synth_format_print(text, size, "%s", "");
    // Tested before the kind, so the format functions called below receive values of 0 to 127
    // only.
    if (value >= synth_metapatch_value_invalid) return synth_format_print(text, size, "%s", synth_format_no_value);
    switch (type->kind) {
        case synth_metapatch_type_kind_continuous:
            if (type->format) return type->format(text, size, value, coords, data);
            return synth_format_print(text, size, "%u", unsigned(value));
        case synth_metapatch_type_kind_ordinal: {
            if (!type->values || value >= type->value_count)
                return synth_format_print(text, size, "%s", synth_format_no_value);
            // The hook reads the patch, so without data the table name below is used.
            if (type->ordinal_value_format && data) {
                synth_metapatch_type_ordinal_value_format_data_t shown = {};
                // Both flags are preset because the hook may return without writing; the entry
                // then keeps its own name.
                shown.use_default = 1;
                shown.available = 1;
                type->ordinal_value_format(&shown, value, type, data);
                if (!shown.use_default) {
                    // Bounds the "%s" read even if the hook filled the whole name field.
                    shown.name[sizeof shown.name - 1] = 0;
                    return synth_format_print(text, size, "%s", shown.name);
                }
            }
            const char* name = type->values[value].name;
            return synth_format_print(text, size, "%s", name ? name : "");
        }
        default:
            return synth_format_print(text, size, "%u", unsigned(value));
    }
}

// The value comes from the caller and is not read from data, so a value the patch does not hold
// can be shown too; data only selects the type and gives the format functions their context.
int synth_metapatch_param_format(char* text, size_t size, uint8_t value, synth_metapatch_param_coords_t coords,
                                 const uint8_t* data) {
    const synth_metapatch_param_t* param = data ? synth_metapatch_param(data, coords) : nullptr;
    if (!param) return synth_format_print(text, size, "%s", "");
    return synth_metapatch_type_value_format(text, size, param->type, value, coords, data);
}

/*
 * Walks the sections, instances and parameters of a patch in index order and returns at the first
 * byte that breaks a rule, so later problems stay unreported. Plain parameters are judged by their
 * type alone. A mapping's destination depends on which module the same patch holds at the target,
 * so the two destination bytes skip the type check and are resolved through the patch instead. The
 * patch is only read.
 */
#include "model/patch_check.h"

#include "model/ops_internal.h"

using namespace synth_ops;

namespace {

// Integer bounds are inclusive at both ends; ordinal values count from 0, so a type with 4 values
// takes 0 to 3.
bool in_range(const synth_metapatch_type_t* t, uint8_t v) {
    switch (t->kind) {
        case synth_metapatch_type_kind_integer:
            return v >= t->min && v <= t->max;
        case synth_metapatch_type_kind_ordinal:
            return v < t->value_count;
        default:
            return v <= 127;
    }
}

// The routing bytes of an assigned mapping, as the editor's edits keep them: the
// destination names an instance, and one of its module's destinations, or nothing
// (0 into a module without destinations, or the byte a module change leaves).
synth_patch_problem_t check_mapping(const uint8_t* data, const uint8_t* m, uint8_t& where) {
    // The byte is a flat index over the instances of all sections. It is bounded before the
    // lookup, which turns it into section and instance.
    const uint8_t module = m[mapping_destination_module];
    const synth_metapatch_module_t* dest =
        module < synth_metapatch_module_size ? synth_metapatch_module(data, synth_metapatch_module_list_coords(module))
                                             : nullptr;
    where = mapping_destination_module;
    if (!dest) return synth_patch_problem_mapping_destination;
    where = mapping_destination_param;
    const uint8_t param = m[mapping_destination_param];
    const uint32_t n = dest->mapping_destination_count;
    // With 5 destinations, 0 to 4 and 127 pass and 5 fails; with none, just 0 and 127 pass.
    if (param < n || param == no_destination_param || (n == 0 && param == 0)) return synth_patch_problem_none;
    return synth_patch_problem_mapping_param;
}

} // namespace

synth_patch_check_t synth_patch_check(const uint8_t* data) {
    synth_patch_check_t result;
    if (!data) {
        result.problem = synth_patch_problem_unknown_module;
        return result;
    }
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const bool mappings = s == synth_metapatch_section_id_mappings;
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(data, {s, j});
            // Set before the checks so that an early return already names the instance; param
            // stays 0 until a parameter is at fault.
            result.coords = {s, j, 0};
            if (!m) {
                result.problem = synth_patch_problem_unknown_module;
                return result;
            }
            const uint8_t* bytes = synth_metapatch_module_param(data, {s, j});
            // Skipped before the range check: a free slot may keep arbitrary leftover bytes.
            if (mappings && bytes[mapping_source] == synth_metapatch_type_value_source_none) continue;
            for (uint8_t i = 0; i < m->param_count; ++i) {
                // The destination is checked against the patch below, not the type's range.
                if (mappings && (i == mapping_destination_module || i == mapping_destination_param)) continue;
                if (in_range(m->params[i].type, bytes[i])) continue;
                result.coords.param = i;
                result.problem = synth_patch_problem_value_out_of_range;
                return result;
            }
            if (!mappings) continue;
            uint8_t where = 0;
            result.problem = check_mapping(data, bytes, where);
            result.coords.param = where;
            if (!result.valid()) return result;
        }
    }
    // On success the coordinates would still name the last instance visited, so they are cleared.
    result.coords = {};
    return result;
}

const char* synth_patch_problem_text(synth_patch_problem_t problem) {
    switch (problem) {
        case synth_patch_problem_none:
            return "valid";
        case synth_patch_problem_unknown_module:
            return "unknown module type";
        case synth_patch_problem_value_out_of_range:
            return "value out of range";
        case synth_patch_problem_mapping_destination:
            return "mapping into no module";
        case synth_patch_problem_mapping_param:
            return "mapping to a missing destination";
    }
    return "?";
}

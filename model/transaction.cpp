/*
 * Applies a list of edits to a patch's raw parameter bytes in place and notes in an update record
 * which instances or single parameters each edit touched. The processing loop hands every edit to
 * one operation, and these also work when called directly. A parameter edit clamps the value,
 * writes it, then repairs what depends on it: a new module type resets parameters and retargets
 * mappings. Moves and swaps carry the instance bytes first, then rewrite the bytes that refer to
 * instances by position, so references follow their module. The module table is only read; all
 * state lives in the caller's bytes and update record.
 */
#include "model/transaction.h"

#include <cstring>

#include "model/ops_internal.h"

namespace {

using namespace synth_ops;

// Gives null for a section outside the table, so a section number taken from a transaction can be
// tested before it indexes anything.
const synth_metapatch_section_t* section_record(uint8_t s) {
    return s < synth_metapatch_section_size ? &synth_metapatch.sections[s] : nullptr;
}

void mapping_updated(synth_patch_update_t& update, uint8_t j) {
    update[synth_metapatch_module_index({synth_metapatch_section_id_mappings, j})].module_updated();
}

// Caps every kind at 127 first, then narrows integers to min..max and ordinals to their value
// list. An ordinal with 5 values given 200 goes to 127, then to 4; with an empty list it becomes
// 0. Kinds without a case get only the cap at 127.
uint8_t clamp_to_type(const synth_metapatch_type_t* type, uint8_t value) {
    if (value >= 128) value = 127;
    switch (type->kind) {
        case synth_metapatch_type_kind_integer:
            if (value < type->min) value = type->min;
            if (value > type->max) value = type->max;
            break;
        case synth_metapatch_type_kind_ordinal:
            if (type->value_count == 0)
                value = 0;
            else if (value >= type->value_count)
                value = static_cast<uint8_t>(type->value_count - 1);
            break;
        default:
            break;
    }
    return value;
}

// The new destination param of a mapping into an instance whose module changed from
// old_m to new_m (either may be missing: no parameters, no destinations).
uint8_t retarget_destination_param(uint8_t d, const synth_metapatch_module_t* old_m,
                                   const synth_metapatch_module_t* new_m) {
    const uint32_t old_count = old_m ? old_m->mapping_destination_count : 0;
    const uint32_t new_count = new_m ? new_m->mapping_destination_count : 0;
    // An index already past the old list named no old destination, so there is nothing to
    // translate: it stays if the new list has that position and is dropped otherwise.
    if (d >= old_count) return d >= new_count ? no_destination_param : d;
    const uint8_t code = old_m->mapping_destinations[d];
    // Codes from this limit up name additional destinations, not parameters. They are matched by
    // code, because the same one can sit at another position in the new list: code at position 6
    // before and position 4 now turns 6 into 4.
    if (code >= synth_metapatch_additional_destination_first) {
        const uint32_t k = code - synth_metapatch_additional_destination_first;
        if (!new_m || k >= new_m->additional_destination_count) return no_destination_param;
        for (uint32_t j = 0; j < new_count; ++j)
            if (new_m->mapping_destinations[j] == code) return static_cast<uint8_t>(j);
        return no_destination_param;
    }
    // An ordinary parameter keeps its list position, provided the new module has an ordinary
    // parameter there too. Position 2 stays 2 unless the new list is shorter or holds an
    // additional destination at 2.
    if (d >= new_count) return no_destination_param;
    const uint8_t new_code = new_m->mapping_destinations[d];
    if (new_code >= synth_metapatch_additional_destination_first || new_code >= new_m->param_count)
        return no_destination_param;
    return d;
}

// Runs after the type byte has been written, so the lookup here finds the new module; the caller
// must have fetched old_m before that write. With no new module the other bytes of the instance
// stay as they were.
void change_module_type(uint8_t* data, synth_metapatch_module_coords_t mc, uint8_t* instance,
                        const synth_metapatch_module_t* old_m, synth_patch_update_t& update) {
    const synth_metapatch_module_t* new_m = synth_metapatch_module(data, mc);
    if (new_m) {
        // Starts at 1 because byte 0 is the type just set. A value survives only where both
        // modules have the same parameter type at the same index; elsewhere the old byte would be
        // read under a different meaning, so the default replaces it.
        for (uint8_t i = 1; i < new_m->param_count; ++i) {
            const bool keep = old_m && i < old_m->param_count && old_m->params[i].type == new_m->params[i].type;
            if (!keep) instance[i] = new_m->params[i].default_value;
        }
    }
    update[synth_metapatch_module_index(mc)].module_updated();

    const uint8_t list_value = synth_metapatch_module_list_value(mc);
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t* m = mapping(data, j);
        // Mappings with source byte 0 are passed over, so their destination param keeps its old
        // index through the type change.
        if (m[mapping_source] == 0 || m[mapping_destination_module] != list_value) continue;
        m[mapping_destination_param] = retarget_destination_param(m[mapping_destination_param], old_m, new_m);
        mapping_updated(update, j);
    }
}

// After a mapping's destination changed, keeps its destination inside what the patch
// offers: no module, no destination; fewer destinations, the last one.
void check_mapping_destination(const uint8_t* data, uint8_t* mapping) {
    // Both are references into the mapping, so the corrections below are written straight to the
    // patch. The module byte is range-checked before it is turned into coordinates. With 6
    // destinations, a param of 9 becomes 5.
    uint8_t& module = mapping[mapping_destination_module];
    uint8_t& param = mapping[mapping_destination_param];
    const synth_metapatch_module_t* dest =
        module < synth_metapatch_module_size ? synth_metapatch_module(data, synth_metapatch_module_list_coords(module))
                                             : nullptr;
    if (!dest) {
        module = 0;
        param = 0;
        return;
    }
    const uint32_t n = dest->mapping_destination_count;
    if (n == 0)
        param = 0;
    else if (param >= n)
        param = static_cast<uint8_t>(n - 1);
}

// Rewrites one value-source byte through a permutation of the modulator sources:
// vorig[p] = 12 + p, vmoved[p] the same after the move. Returns true when changed.
bool remap_value_source(uint8_t& byte, const uint8_t* vmoved) {
    // Must stop at the first match. With the first two modulators swapped, vmoved starts 13, 12: a
    // byte of 13 becomes 12 at p = 0, and going on would match 12 at p = 1 and turn it back into
    // 13.
    for (uint8_t p = 0; p < synth_metapatch_section_mod_instance_size; ++p) {
        const uint8_t vorig = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + p);
        if (byte == vmoved[p] && vorig != vmoved[p]) {
            byte = vorig;
            return true;
        }
    }
    return false;
}

// Applies the modulator permutation to every value-source byte: modulator inputs
// (param_updated) and mapping sources and sidechains (module_updated).
void remap_value_sources(uint8_t* data, const uint8_t* vmoved, synth_patch_update_t& update) {
    for (uint8_t j = 0; j < synth_metapatch_section_mod_instance_size; ++j) {
        const synth_metapatch_module_coords_t mc{synth_metapatch_section_id_mod, j};
        const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
        if (!m) continue;
        uint8_t* instance = synth_metapatch_module_param(data, mc);
        for (uint8_t i = 0; i < m->param_count; ++i) {
            if (m->params[i].type->style != synth_metapatch_type_style_value_source) continue;
            // An instance already marked whole by the move or swap stays whole; only instances
            // outside the moved range end up with a single-parameter entry.
            if (remap_value_source(instance[i], vmoved)) update[synth_metapatch_module_index(mc)].param_updated(i);
        }
    }
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t* m = mapping(data, j);
        // Both calls are made before the test, since joining them with || directly would skip the
        // sidechain whenever the source had changed.
        const bool a = remap_value_source(m[mapping_source], vmoved);
        const bool b = remap_value_source(m[mapping_sidechain], vmoved);
        if (a || b) mapping_updated(update, j);
    }
}

// Moves and swaps copy instances through a buffer of the largest module's size.
bool movable_pair(uint8_t section, uint8_t a, uint8_t b) {
    // The null test comes first so that no field of a missing section is read. Equal positions are
    // refused, which makes such a move or swap a no-op that records no update.
    const synth_metapatch_section_t* sec = section_record(section);
    return sec && sec->movable && sec->size <= synth_patch_module_max_param_size && a != b && a < sec->instance_count &&
           b < sec->instance_count;
}

} // namespace

void synth_patch_set_param(uint8_t* data, synth_metapatch_param_coords_t coords, uint8_t value,
                           synth_patch_update_t& update) {
    const synth_metapatch_module_coords_t mc = synth_metapatch_module_coords_of(coords);
    // Fetched before the write, as a change of the type byte makes the same lookup give another
    // module.
    const synth_metapatch_module_t* old_m = synth_metapatch_module(data, mc);
    if (!old_m || coords.param >= old_m->param_count) return;
    uint8_t* instance = synth_metapatch_module_param(data, mc);
    uint8_t& byte = instance[coords.param];
    // Compares the value before clamping. Asking for 9 on a 5-value ordinal that holds 4 therefore
    // stores 4 again and still records an update.
    if (value == byte) return;

    byte = clamp_to_type(old_m->params[coords.param].type, value);
    const uint8_t index = synth_metapatch_module_index(mc);

    if (coords.param == 0 && synth_metapatch.sections[coords.section].has_type_byte) {
        change_module_type(data, mc, instance, old_m, update);
        return;
    }
    // Mapping edits up to the destination param are recorded as a whole module, because the
    // destination check may alter a second byte besides the one asked for. A new source cannot
    // invalidate the destination, so it skips the check.
    if (coords.section == synth_metapatch_section_id_mappings && coords.param <= mapping_destination_param) {
        update[index].module_updated();
        if (coords.param == mapping_source) return;
        check_mapping_destination(data, instance);
        return;
    }
    update[index].param_updated(coords.param);
}

void synth_patch_reset_param(uint8_t* data, synth_metapatch_param_coords_t coords, synth_patch_update_t& update) {
    const synth_metapatch_param_t* p = synth_metapatch_param(data, coords);
    if (!p) return;
    // Goes through the normal set path, so resetting a type byte also resets parameters and
    // retargets mappings.
    synth_patch_set_param(data, coords, p->default_value, update);
}

void synth_patch_move_module(uint8_t* data, uint8_t section, uint8_t from, uint8_t to, synth_patch_update_t& update) {
    if (!movable_pair(section, from, to)) return;
    const synth_metapatch_section_t& sec = synth_metapatch.sections[section];
    const size_t size = sec.size;
    const int d = to > from ? 1 : -1;

    // 1. Rotate the instances' bytes.
    uint8_t saved[synth_patch_module_max_param_size];
    // The first shift overwrites the instance at from, so it is saved beforehand. Moving 1 to 3
    // turns A B C D into A C D B; positions outside from..to are neither copied nor marked.
    std::memcpy(saved, synth_metapatch_module_param(data, {section, from}), size);
    for (int p = from; p != to; p += d) {
        const uint8_t dst = static_cast<uint8_t>(p), src = static_cast<uint8_t>(p + d);
        std::memcpy(synth_metapatch_module_param(data, {section, dst}),
                    synth_metapatch_module_param(data, {section, src}), size);
        update[synth_metapatch_module_index({section, dst})].module_updated();
    }
    std::memcpy(synth_metapatch_module_param(data, {section, to}), saved, size);
    update[synth_metapatch_module_index({section, to})].module_updated();

    // 2. Mapping destinations follow the instances.
    const uint8_t count = sec.instance_count;
    // orig[p] is the list value of position p, and moved[p] is the one that the instance now at p
    // had before the move. Moving 1 to 3 gives moved = v0, v2, v3, v1, so a mapping to v1 matches
    // at p = 3 and becomes v3.
    uint8_t orig[synth_metapatch_section_module_max_size];
    uint8_t moved[synth_metapatch_section_module_max_size];
    for (uint8_t p = 0; p < count; ++p) orig[p] = moved[p] = synth_metapatch_module_list_value({section, p});
    for (int p = from; p != to; p += d) moved[p] = orig[p + d];
    moved[to] = orig[from];
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t* m = mapping(data, j);
        for (uint8_t p = 0; p < count; ++p) {
            if (m[mapping_destination_module] == moved[p] && orig[p] != moved[p]) {
                m[mapping_destination_module] = orig[p];
                mapping_updated(update, j);
                // One rewrite per mapping: in that example v2 becomes v1 at p = 1, and without the
                // break it would match again at p = 3 and end as v3.
                break;
            }
        }
    }

    // 3. Modulator outputs are named by position: value sources follow too.
    if (section != synth_metapatch_section_id_mod) return;
    // Same scheme as the destination tables. Moving modulator 0 to 2 gives 13, 14, 12, 15 and so
    // on, so a byte of 12 is found at p = 2 and becomes 14.
    uint8_t vmoved[synth_metapatch_section_mod_instance_size];
    for (uint8_t p = 0; p < synth_metapatch_section_mod_instance_size; ++p)
        vmoved[p] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + p);
    for (int p = from; p != to; p += d)
        vmoved[p] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + p + d);
    vmoved[to] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + from);
    // Comes after the bytes have moved, so inputs are rewritten, and updates recorded, at the
    // instances' new positions.
    remap_value_sources(data, vmoved, update);
}

void synth_patch_swap_module(uint8_t* data, uint8_t section, uint8_t a, uint8_t b, synth_patch_update_t& update) {
    if (!movable_pair(section, a, b)) return;
    const size_t size = synth_metapatch.sections[section].size;

    uint8_t* pa = synth_metapatch_module_param(data, {section, a});
    uint8_t* pb = synth_metapatch_module_param(data, {section, b});
    uint8_t tmp[synth_patch_module_max_param_size];
    std::memcpy(tmp, pa, size);
    std::memcpy(pa, pb, size);
    std::memcpy(pb, tmp, size);
    update[synth_metapatch_module_index({section, a})].module_updated();
    update[synth_metapatch_module_index({section, b})].module_updated();

    const uint8_t va = synth_metapatch_module_list_value({section, a});
    const uint8_t vb = synth_metapatch_module_list_value({section, b});
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t& dest = mapping(data, j)[mapping_destination_module];
        if (dest == va || dest == vb) {
            // Decides both directions in one assignment; two separate tests in a row would turn va
            // into vb and then back.
            dest = dest == va ? vb : va;
            mapping_updated(update, j);
        }
    }

    if (section != synth_metapatch_section_id_mod) return;
    // Identity except for the two swapped entries: with a = 0 and b = 3, entry 0 holds 15 and
    // entry 3 holds 12, so a byte of 12 becomes 15 and 15 becomes 12.
    uint8_t vmoved[synth_metapatch_section_mod_instance_size];
    for (uint8_t p = 0; p < synth_metapatch_section_mod_instance_size; ++p)
        vmoved[p] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + p);
    vmoved[a] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + b);
    vmoved[b] = static_cast<uint8_t>(synth_metapatch_type_value_source_mod1 + a);
    remap_value_sources(data, vmoved, update);
}

void synth_patch_transaction_process(uint8_t* data, const synth_patch_transaction_t* transactions, size_t count,
                                     synth_patch_update_t& update) {
    if (!data || !transactions) return;
    // Each edit works on the bytes the previous ones left, so positions in a later edit count from
    // the order after earlier moves.
    for (size_t i = 0; i < count; ++i) {
        const synth_patch_transaction_t& t = transactions[i];
        switch (t.kind) {
            case synth_patch_transaction_kind_whole_patch:
                if (t.patch) {
                    // memmove allows the source to overlap data. The bytes are copied as they are,
                    // without clamping.
                    std::memmove(data, t.patch, synth_patch_param_size);
                    update.update_all();
                }
                break;
            case synth_patch_transaction_kind_set_param:
                synth_patch_set_param(data, t.param_coords(), t.op.value, update);
                break;
            case synth_patch_transaction_kind_reset_param:
                synth_patch_reset_param(data, t.param_coords(), update);
                break;
            case synth_patch_transaction_kind_move_module:
                synth_patch_move_module(data, t.op.section, t.op.module, t.op.param, update);
                break;
            case synth_patch_transaction_kind_swap_module:
                synth_patch_swap_module(data, t.op.section, t.op.module, t.op.param, update);
                break;
            default:
                break;
        }
    }
}

// Takes no update record, so a caller that tracks changes has to mark them itself.
void synth_patch_clamp_to_types(uint8_t* data) {
    if (!data) return;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_coords_t mc{s, j};
            const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
            if (!m) continue;
            uint8_t* bytes = synth_metapatch_module_param(data, mc);
            // Bytes past the module's parameter count are not touched. Ordinals are skipped
            // because clamping would turn "no value" into a real one: 0x80 in a 5-value list would
            // become 4.
            for (uint8_t p = 0; p < m->param_count; ++p)
                if (m->params[p].type->kind != synth_metapatch_type_kind_ordinal)
                    bytes[p] = clamp_to_type(m->params[p].type, bytes[p]);
        }
    }
}

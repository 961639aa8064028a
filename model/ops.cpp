/*
 * Fills patches with default values, builds the default, test and bypass patches, and answers
 * questions about mapping rows. The initialisers write the patch bytes directly, while the
 * operations that edit take const data and hand their changes to a callback as transactions; a
 * false return from the callback ends the operation. A mapping row whose source is 0 counts as
 * free, which the slot search and the removal build on. The helpers at the end find parameters by
 * identifier and set up a module with its defaults.
 */
#include "model/ops.h"

#include <cstring>

#include "model/ops_internal.h"

using namespace synth_ops;

namespace {

const synth_metapatch_module_t& mapping_module() {
    return synth_metapatch.sections[synth_metapatch_section_id_mappings].modules[0];
}

uint8_t type_byte(const uint8_t* data, uint8_t section, uint8_t j) { return instance(data, section, j)[0]; }

// Module types the sensible patch and the empty test name.
constexpr uint8_t osc_type_sine = synth_metapatch_osc_sine_order;
constexpr uint8_t mod_type_lfo_simple = synth_metapatch_mod_lfo_simple_order;
constexpr uint8_t general_instance_general = synth_metapatch_general_general_order;

synth_metapatch_access_general_general_t patch_module(uint8_t* data) {
    return synth_metapatch_access_general_general_t(
        instance(data, synth_metapatch_section_id_general, general_instance_general));
}
uint8_t patch_color(const uint8_t* data) {
    return synth_metapatch_read_general_general_t(
               instance(data, synth_metapatch_section_id_general, general_instance_general))
        .color();
}

// module is a value of the module list and param an index into that module's mapping destinations,
// not a parameter number. The sidechain bytes are not written and keep what they held.
void write_mapping(uint8_t* data, uint8_t j, uint8_t source, uint8_t module, uint8_t param, uint8_t amount) {
    uint8_t* m = mapping(data, j);
    m[mapping_source] = source;
    m[mapping_destination_module] = module;
    m[mapping_destination_param] = param;
    m[mapping_amount] = amount;
}

} // namespace

void synth_metapatch_init(uint8_t* data) {
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& sec = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < sec.instance_count; ++j) {
            const synth_metapatch_module_coords_t mc{s, j};
            // The lookup can depend on the type byte already in data, and a slot without a module
            // keeps its bytes. Callers that need known contents clear the patch first, as
            // named_default does.
            const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
            if (!m) continue;
            uint8_t* bytes = instance(data, s, j);
            bytes[0] = m->params[0].default_value;
            // Byte 0 may have chosen another module (the type "none"): look it up again.
            m = synth_metapatch_module(data, mc);
            if (!m) continue;
            for (uint8_t i = 0; i < m->param_count; ++i) bytes[i] = m->params[i].default_value;
        }
    }
}

void synth_metapatch_init_sensible(uint8_t* data) {
    synth_metapatch_init(data);

    synth_metapatch_access_osc_sine_t osc(instance(data, synth_metapatch_section_id_osc, 0));
    osc.type(osc_type_sine);
    osc.pitch_source(1); // the controller
    osc.semitone(64);
    osc.fine(64);

    synth_metapatch_access_mod_lfo_simple_t mod(instance(data, synth_metapatch_section_id_mod, 0));
    mod.type(mod_type_lfo_simple);
    mod.rate(64);

    // Expression drives the oscillators; Control A the Matrix morph; Control B the
    // fine pitch, with MOD1 on the sidechain.
    write_mapping(data, 0, 1, 0, 0, 127);
    write_mapping(data, 1, 2, 5, 0, 127);
    write_mapping(data, 2, 3, 0, 3, 64);
    mapping(data, 2)[mapping_sidechain] = synth_metapatch_type_value_source_mod1;
    mapping(data, 2)[mapping_sidechain_amount] = 70;
}

namespace {

synth_patch_t named_default(const char* name) {
    synth_patch_t p;
    std::memset(&p, 0, sizeof p);
    // strncpy fills the rest of the field with zeros, and a name as long as the field gets no
    // terminator. synth_patch_is_empty compares the full field and depends on this padding.
    std::strncpy(p.name, name, synth_patch_name_size);
    synth_metapatch_init_sensible(p.param);
    return p;
}

} // namespace

synth_patch_t synth_patch_default() { return named_default(synth_patch_name_default); }

synth_patch_t synth_patch_test() { return named_default("(test)"); }

synth_patch_t synth_patch_bypass() {
    synth_patch_t p;
    std::memset(&p, 0, sizeof p);
    synth_metapatch_init(p.param);
    patch_module(p.param).volume(0);
    return p;
}

// Samples a few telling bytes, not the whole patch. A change of the LFO rate alone therefore goes
// unnoticed, while a new name or a module in the second oscillator slot makes the result false.
bool synth_patch_is_empty(const synth_patch_t& patch) {
    char name[synth_patch_name_size] = {};
    std::strncpy(name, synth_patch_name_default, synth_patch_name_size);
    if (std::memcmp(name, patch.name, synth_patch_name_size) != 0) return false;
    const uint8_t* d = patch.param;
    if (patch_color(d) != 0) return false;
    if (type_byte(d, synth_metapatch_section_id_osc, 0) != osc_type_sine) return false;
    if (type_byte(d, synth_metapatch_section_id_osc, 1) != 0) return false;
    if (type_byte(d, synth_metapatch_section_id_fx, 0) != 0) return false;
    const uint8_t mod0 = type_byte(d, synth_metapatch_section_id_mod, 0);
    if (mod0 != mod_type_lfo_simple && mod0 != 0) return false;
    if (type_byte(d, synth_metapatch_section_id_mod, 1) != 0) return false;
    const uint8_t m1 = mapping(d, 1)[mapping_source];
    if (m1 != 0 && m1 != 2 && m1 != 3) return false;
    // The sensible patch fills rows 0 to 2, so row 3 is the first one that a newly added mapping
    // takes.
    return mapping(d, 3)[mapping_source] == 0;
}

// False means that no row was free or that the callback refused a byte; bytes handed over before a
// refusal are not taken back. True also covers a destination that cannot be mapped, for which the
// callback is not called. All reads of data come before the first callback, so the callback may
// apply the edits to the same patch.
bool synth_patch_operation_add_mapping(const uint8_t* data, synth_metapatch_type_value_source_t source,
                                       synth_metapatch_param_coords_t destination, uint8_t amount,
                                       synth_patch_transaction_callback_t callback,
                                       synth_metapatch_type_value_source_t sidechain, uint8_t sidechain_amount) {
    const uint8_t slot = synth_metapatch_first_unassigned_mapping_slot(data);
    if (slot >= synth_metapatch_section_mappings_instance_size) return false;

    const synth_metapatch_module_t& mm = mapping_module();
    uint8_t bytes[mapping_size];
    for (uint8_t i = 0; i < mapping_size; ++i) bytes[i] = i < mm.param_count ? mm.params[i].default_value : 0;
    bytes[mapping_source] = source;
    bytes[mapping_destination_module] =
        synth_metapatch_module_list_value(synth_metapatch_module_coords_of(destination));

    // A destination that cannot be mapped is skipped, not an error.
    const synth_metapatch_module_t* dest = synth_metapatch_module(data, synth_metapatch_module_coords_of(destination));
    if (!dest) return true;
    uint32_t j = 0;
    while (j < dest->mapping_destination_count && dest->mapping_destinations[j] != destination.param) ++j;
    if (j == dest->mapping_destination_count) return true;
    // The row stores the position in the module's destination list. If that list were 0, 3, 5,
    // parameter 5 would be stored as 2.
    bytes[mapping_destination_param] = static_cast<uint8_t>(j);

    bytes[mapping_amount] = amount;
    // Without a sidechain both bytes keep the defaults of the mapping module, and sidechain_amount
    // is ignored.
    if (sidechain != 0) {
        bytes[mapping_sidechain] = sidechain;
        bytes[mapping_sidechain_amount] = sidechain_amount;
    }
    for (uint8_t i = 0; i < mapping_size; ++i) {
        if (!callback(synth_patch_transaction_t::set_param({synth_metapatch_section_id_mappings, slot, i}, bytes[i])))
            return false;
    }
    return true;
}

// Moves filled slots forward over empty ones and keeps their order. The callback has to apply each
// swap to the same data at once, since the next step reads the type bytes again. Types 0, 7, 0, 9
// become 7, 0, 0, 9 by swapping slots 0 and 1, then 7, 9, 0, 0 by swapping 1 and 3.
void synth_patch_operation_compact_section(const uint8_t* data, synth_metapatch_section_id_t section,
                                           synth_patch_transaction_callback_t callback) {
    if (section >= synth_metapatch_section_size) return;
    const synth_metapatch_section_t& sec = synth_metapatch.sections[section];
    if (!sec.movable) return;
    const auto holds_module = [&](uint8_t j) { return synth_metapatch_module(data, {section, j}) != nullptr; };
    for (uint8_t i = 0; i < sec.instance_count; ++i) {
        if (!holds_module(i) || type_byte(data, section, i) != 0) continue;
        for (uint8_t j = static_cast<uint8_t>(i + 1); j < sec.instance_count; ++j) {
            if (!holds_module(j) || type_byte(data, section, j) == 0) continue;
            if (!callback(synth_patch_transaction_t::swap_module(section, i, j))) return;
            break;
        }
    }
}

void synth_patch_operation_remove_matrix_mappings(const uint8_t* data, synth_patch_transaction_callback_t callback) {
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const uint8_t* m = mapping(data, i);
        // A row goes even if the macro is only its sidechain. Clearing the source is enough to
        // free it; the other bytes are not cleared.
        if (!is_macro_source(m[mapping_source]) && !is_macro_source(m[mapping_sidechain])) continue;
        if (!callback(
                synth_patch_transaction_t::set_param({synth_metapatch_section_id_mappings, i, mapping_source}, 0)))
            return;
    }
}

bool synth_patch_operation_has_mapping_with_source_or_sidechain(const uint8_t* data,
                                                                synth_metapatch_type_value_source_t source) {
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const uint8_t* m = mapping(data, i);
        // Free rows can still hold an old sidechain, as the removal above clears only the source,
        // so they are passed over.
        if (m[mapping_source] != 0 && (m[mapping_source] == source || m[mapping_sidechain] == source)) return true;
    }
    return false;
}

bool synth_metapatch_is_mapping_section_full(const uint8_t* data) {
    uint8_t used = 0;
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i)
        if (mapping(data, i)[mapping_source] != 0) ++used;
    return used > synth_metapatch_section_mappings_instance_size - 1;
}

// Returns the number of rows when none is free, so callers must check the result before using it
// as a row.
uint8_t synth_metapatch_first_unassigned_mapping_slot(const uint8_t* data) {
    uint8_t i = 0;
    while (i < synth_metapatch_section_mappings_instance_size && mapping(data, i)[mapping_source] != 0) ++i;
    return i;
}

uint8_t synth_metapatch_mappings_using_source(const uint8_t* data, synth_metapatch_type_value_source_t source,
                                              uint8_t (&out)[synth_metapatch_mappings_using_source_max]) {
    if (source == 0 || source >= synth_metapatch_type_value_source_size) return synth_metapatch_mappings_query_invalid;
    uint8_t n = 0;
    // Sources come first, then sidechains: a match as the source of row 4 and the sidechain of row
    // 1 gives 4, 1. A row using the source for both is listed twice, so n is not a count of
    // distinct rows.
    for (uint8_t byte : {mapping_source, mapping_sidechain})
        for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i)
            if (mapping(data, i)[byte] == source) out[n++] = i;
    return n;
}

uint8_t synth_metapatch_mappings_to_param(const uint8_t* data, synth_metapatch_param_coords_t coords,
                                          uint8_t (&out)[synth_metapatch_section_mappings_instance_size]) {
    const synth_metapatch_module_coords_t mc = synth_metapatch_module_coords_of(coords);
    const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
    // The invalid result marks a parameter that does not exist or cannot be a mapping destination,
    // as opposed to 0, which says that no row targets it.
    if (!m || coords.param >= m->param_count || !m->params[coords.param].type->mappable)
        return synth_metapatch_mappings_query_invalid;
    uint32_t j = 0;
    while (j < m->mapping_destination_count && m->mapping_destinations[j] != coords.param) ++j;
    if (j == m->mapping_destination_count) return synth_metapatch_mappings_query_invalid;
    const uint8_t list_value = synth_metapatch_module_list_value(mc);
    uint8_t n = 0;
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const uint8_t* mp = mapping(data, i);
        if (mp[mapping_source] != 0 && mp[mapping_destination_module] == list_value &&
            mp[mapping_destination_param] == j)
            out[n++] = i;
    }
    return n;
}

#include <atomic>
#include <cstring>

namespace synth_ops {

namespace {
std::atomic<uint32_t> misses{0};
} // namespace

// A null module and an unknown identifier both give 0xFF and add one to the miss count.
uint8_t param_index(const synth_metapatch_module_t* module, const char* identifier) {
    if (module)
        for (uint8_t i = 0; i < module->param_count; ++i)
            if (std::strcmp(module->params[i].identifier, identifier) == 0) return i;
    ++misses;
    return 0xFF;
}

uint32_t param_index_misses() { return misses.load(); }

// The type byte goes in first because the lookup reads it to find the module. Defaults then start
// at parameter 1, so that the type just set is not overwritten. A type without a module changes
// byte 0 alone.
void place_module(uint8_t* data, uint8_t section, uint8_t j, uint8_t type) {
    uint8_t* bytes = instance(data, section, j);
    bytes[0] = type;
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {section, j});
    if (!m) return;
    for (uint8_t i = 1; i < m->param_count; ++i) bytes[i] = m->params[i].default_value;
}

} // namespace synth_ops

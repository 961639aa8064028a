// Lookups over the metapatch tables, ordinal pack/unpack, and the value-source menu
// text. The tables themselves are generated (metapatch_tables.cpp).
#include "model/metapatch.h"

#include <cstdio>
#include <cstring>

namespace {

// Does no range check: pass only the generated type index constants.
const synth_metapatch_type_t& type_at(uint32_t index) { return synth_metapatch_types[index]; }

// Name of value v of a type, or null when v is not one of its values.
const char* value_name(const synth_metapatch_type_t& type, uint8_t v) {
    return v < type.value_count ? type.values[v].name : nullptr;
}

// Value 0 does not count as an input, so callers print no source name for it.
bool is_value_source_input(uint8_t v) { return v >= 1 && v < synth_metapatch_type_value_source_size; }

} // namespace

bool synth_metapatch_module_coords_valid(synth_metapatch_module_coords_t coords) {
    // The section test must come first, because it guards the index into the section table on the
    // next line.
    return coords.section < synth_metapatch_section_size &&
           coords.module < synth_metapatch.sections[coords.section].instance_count;
}

const synth_metapatch_module_t* synth_metapatch_section_module(synth_metapatch_section_id_t s, uint8_t instance_index,
                                                               const uint8_t* instance) {
    if (s >= synth_metapatch_section_size) return nullptr;
    const synth_metapatch_section_t& section = synth_metapatch.sections[s];
    if (instance_index >= section.instance_count) return nullptr;
    uint32_t index;
    // Three rules pick the record: the instance's first byte where the section has a type byte,
    // the instance's position where the section has several fixed modules, and otherwise the
    // single entry 0. Only the first rule reads instance, so null is accepted for the other two.
    if (section.has_type_byte) {
        if (!instance) return nullptr;
        index = instance[0];
    } else if (section.module_count > 1) {
        index = instance_index;
    } else {
        index = 0;
    }
    // The type byte comes from patch data and can hold any value, so it is checked here against
    // the module table; a byte of 9 in a section with 9 modules gives null.
    return index < section.module_count ? &section.modules[index] : nullptr;
}

const uint8_t* synth_metapatch_module_param(const uint8_t* data, synth_metapatch_module_coords_t coords) {
    if (!data || !synth_metapatch_module_coords_valid(coords)) return nullptr;
    return data + synth_metapatch_section_offsets[coords.section] +
           uint32_t(coords.module) * synth_metapatch.sections[coords.section].size;
}

uint8_t* synth_metapatch_module_param(uint8_t* data, synth_metapatch_module_coords_t coords) {
    // The static_cast selects the const overload; without it this function would call itself
    // forever. Casting const away again is sound because the caller passed writable bytes.
    return const_cast<uint8_t*>(synth_metapatch_module_param(static_cast<const uint8_t*>(data), coords));
}

const synth_metapatch_module_t* synth_metapatch_module(const uint8_t* data, synth_metapatch_module_coords_t coords) {
    const uint8_t* instance = synth_metapatch_module_param(data, coords);
    if (!instance) return nullptr;
    return synth_metapatch_section_module(coords.section, coords.module, instance);
}

const synth_metapatch_param_t* synth_metapatch_param(const uint8_t* data, synth_metapatch_param_coords_t coords) {
    const synth_metapatch_module_t* module = synth_metapatch_module(data, synth_metapatch_module_coords_of(coords));
    // The limit is that of the module the instance holds now. Changing a type byte can therefore
    // make the same coordinates start or stop resolving, so look them up again after such a
    // change.
    if (!module || coords.param >= module->param_count) return nullptr;
    return &module->params[coords.param];
}

const uint8_t* synth_patch_param(const uint8_t* data, synth_metapatch_param_coords_t coords) {
    // A parameter record is found only when data is non-null and the coordinates are valid, so the
    // pointer on the next line cannot be null before the offset is added.
    if (!synth_metapatch_param(data, coords)) return nullptr;
    return synth_metapatch_module_param(data, synth_metapatch_module_coords_of(coords)) + coords.param;
}

uint8_t* synth_patch_param(uint8_t* data, synth_metapatch_param_coords_t coords) {
    return const_cast<uint8_t*>(synth_patch_param(static_cast<const uint8_t*>(data), coords));
}

uint8_t synth_metapatch_module_index(synth_metapatch_module_coords_t coords) {
    // The table holds 0 past a section's instance count, which is also a real module index; the
    // check keeps the two apart by returning 0xFF.
    if (!synth_metapatch_module_coords_valid(coords)) return 0xFF;
    return synth_metapatch.module_index[coords.section][coords.module];
}

uint8_t synth_metapatch_module_list_value(synth_metapatch_module_coords_t coords) {
    if (!synth_metapatch_module_coords_valid(coords)) return 0xFF;
    return synth_metapatch.module_list_value_by_coords[coords.section][coords.module];
}

synth_metapatch_module_coords_t synth_metapatch_module_list_coords(uint8_t value) {
    if (value >= synth_metapatch_module_size) return {0xFF, 0xFF};
    return synth_metapatch.module_list_value_to_coords[value];
}

const synth_metapatch_type_t* synth_metapatch_type_find(const char* identifier) {
    if (!identifier) return nullptr;
    for (uint32_t i = 0; i < synth_metapatch_type_count; ++i) {
        if (std::strcmp(synth_metapatch_types[i].identifier, identifier) == 0) return &synth_metapatch_types[i];
    }
    return nullptr;
}

uint8_t synth_metapatch_type_pack(const synth_metapatch_type_t* type, uint8_t order) {
    if (!type || !type->values || !type->uid_to_order) return order;
    // An order outside the table has no uid to store, so it becomes the invalid marker and not
    // some other value's uid.
    if (order >= type->value_count) return synth_metapatch_value_invalid;
    return uint8_t(type->values[order].uid);
}

uint8_t synth_metapatch_type_unpack(const synth_metapatch_type_t* type, uint8_t uid) {
    // Must skip the same types as the pack function, or a byte would not survive a round trip
    // through a file.
    if (!type || !type->values || !type->uid_to_order) return uid;
    // The table has 128 entries: a stored byte of 128 or more never indexes it.
    if (uid >= synth_metapatch_uid_table_size) return uint8_t(synth_metapatch_uid_table_size);
    // An unknown uid reads as 128 from the table, the same result as the range check above and
    // equal to synth_metapatch_value_invalid.
    return type->uid_to_order[uid];
}

synth_patch_metadata_t synth_patch_metadata(const synth_patch_t* patch) {
    synth_patch_metadata_t m = synth_patch_metadata_default();
    if (!patch) return m;
    size_t n = 0;
    // The length is tested before the character because a 16-character name has no 0 inside its
    // field.
    while (n < synth_patch_name_size && patch->name[n] != 0) {
        m.name[n] = patch->name[n];
        ++n;
    }
    // Ends the copy over what is left of the default name. A patch whose name starts with 0 gets
    // an empty name here, not the default one.
    m.name[n] = 0;
    m.color = patch->param[synth_metapatch_section_general_offset + 1];
    return m;
}

synth_patch_metadata_t synth_patch_metadata_default() {
    synth_patch_metadata_t m{};
    // The size includes the terminating 0.
    std::memcpy(m.name, synth_patch_name_default, sizeof synth_patch_name_default);
    m.color = 0;
    return m;
}

// Counts up to the first entry that is not a parameter index, so anything after a filler is not
// counted.
uint8_t synth_metapatch_display_order_size(const synth_metapatch_module_t* module) {
    if (!module || !module->display_order) return 0;
    uint8_t n = 0;
    while (n < synth_metapatch_section_module_max_size && module->display_order[n] < module->param_count) ++n;
    return n;
}

// Unlike the size function above, this skips filler and repeats and reads on. With 4 parameters
// and a display order of 2, 0 and then filler, the result is 2, 0, 1, 3. The listed flags let each
// index in once, which also keeps n within the array.
size_t synth_metapatch_param_display_order(const synth_metapatch_module_t& module,
                                           uint8_t (&order)[synth_patch_module_max_param_size]) {
    bool listed[synth_patch_module_max_param_size] = {};
    size_t n = 0;
    for (size_t k = 0; module.display_order && k < synth_patch_module_max_param_size; ++k) {
        const uint8_t p = module.display_order[k];
        // The range test comes first so that a filler entry is never used to index listed.
        if (p >= module.param_count || listed[p]) continue;
        listed[p] = true;
        order[n++] = p;
    }
    for (uint8_t p = 0; p < module.param_count && p < synth_patch_module_max_param_size; ++p)
        if (!listed[p]) order[n++] = p;
    return n;
}

uint8_t synth_metapatch_header_param_count(const synth_metapatch_module_t* module,
                                           const synth_metapatch_adornment_header_t* header) {
    if (!header) return 0;
    const uint8_t shown = synth_metapatch_display_order_size(module);
    // Keeps the subtraction below from going under zero; a null module counts 0 positions and also
    // ends here. With 10 positions shown, a heading at 8 with count 4 has room for 2 and returns
    // 2.
    if (header->first >= shown) return 0;
    const uint8_t room = uint8_t(shown - header->first);
    return header->count < room ? header->count : room;
}

// Turns the entry into an instance of the mod section, reads which module the patch holds there,
// and builds a name and a short description from its bytes. Entries outside mod1 to mod16 leave
// out untouched.
void synth_metapatch_type_value_source_ordinal_value_format(synth_metapatch_type_ordinal_value_format_data_t* out,
                                                            uint8_t order, const synth_metapatch_type_t* type,
                                                            const uint8_t* data) {
    if (!out || order < synth_metapatch_type_value_source_mod1 || order > synth_metapatch_type_value_source_mod16)
        return;
    // Without a patch nothing is known about the slots: keep the entries as they are.
    if (!data) return;
    // Cleared before the lookups, so each early return below leaves the slot out of menus; it is
    // set again once a module is found.
    out->available = 0;
    const synth_metapatch_module_coords_t coords{synth_metapatch_section_id_mod,
                                                 uint8_t(order - synth_metapatch_type_value_source_mod1)};
    const synth_metapatch_module_t* module = synth_metapatch_module(data, coords);
    const uint8_t* b = synth_metapatch_module_param(data, coords);
    if (!module || !b || b[0] == synth_metapatch_mod_none_order) return;

    const synth_metapatch_type_t& sources = type_at(synth_metapatch_type_index_value_source);
    // The label comes from the caller's type when that has this entry, otherwise from the
    // value_source table. Input names below are always taken from value_source.
    const synth_metapatch_type_t& own = (type && order < type->value_count) ? *type : sources;
    out->available = 1;
    out->use_default = 0;
    // Several cases below may write nothing, and use_default is already off, so the description
    // must start as a valid empty string.
    out->description[0] = 0;
    std::snprintf(out->name, sizeof out->name, "%s (%s)", own.values[order].name, module->name);

    // Each case compares n with the highest byte it reads, so bytes beyond the module's own
    // parameters are never interpreted.
    const uint8_t n = module->param_count;
    char* d = out->description;
    const size_t size = sizeof out->description;
    switch (module->order) {
        case synth_metapatch_mod_xform_order:
        case synth_metapatch_mod_curve_order:
        case synth_metapatch_mod_quantize_order:
        case synth_metapatch_mod_smooth_order:
        case synth_metapatch_mod_latch_order:
        case synth_metapatch_mod_min_order:
        case synth_metapatch_mod_max_order:
        case synth_metapatch_mod_clamp_order:
        case synth_metapatch_mod_wrap_order:
        case synth_metapatch_mod_fold_order:
            if (n > 1 && is_value_source_input(b[1])) std::snprintf(d, size, "Using %s", value_name(sources, b[1]));
            break;
        case synth_metapatch_mod_lerp_order:
            // An unset input is shown as "0", so a missing first input gives "0 <> " and the
            // second one's name; with both unset the description stays empty.
            if (n > 2) {
                const bool a_ok = is_value_source_input(b[1]);
                const bool b_ok = is_value_source_input(b[2]);
                if (a_ok || b_ok)
                    std::snprintf(d, size, "%s <> %s", a_ok ? value_name(sources, b[1]) : "0",
                                  b_ok ? value_name(sources, b[2]) : "0");
            }
            break;
        case synth_metapatch_mod_morph_order:
            // For this module the source is read from byte 3, not byte 1.
            if (n > 3 && is_value_source_input(b[3])) std::snprintf(d, size, "Using %s", value_name(sources, b[3]));
            break;
        case synth_metapatch_mod_count_order:
        case synth_metapatch_mod_time_order: {
            const synth_metapatch_type_t& triggers = type_at(synth_metapatch_type_index_trigger_source);
            // These bytes index the trigger_source table, which has its own size; 0 is again
            // treated as no input.
            if (n > 1 && b[1] >= 1 && b[1] < triggers.value_count)
                std::snprintf(d, size, "On %s", value_name(triggers, b[1]));
            break;
        }
        case synth_metapatch_mod_lfo_order: {
            // An advanced LFO is told apart by its waveform shape (byte 3).
            const synth_metapatch_type_t& shapes = type_at(synth_metapatch_type_index_lfo_shape);
            // Shape 0 is accepted here, unlike the source bytes above, where 0 means no input.
            if (n > 3 && b[3] < shapes.value_count) std::snprintf(d, size, "%s", value_name(shapes, b[3]));
            break;
        }
        default:
            break;
    }
}

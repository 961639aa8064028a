// The metapatch: the static description of the patch structure (sections, module
// types, parameters, parameter types) and the records, coordinates and lookups that
// every other part of the program uses to reach patch bytes.
//
// Plain C++17, no allocation. The constant tables themselves, and every constant and
// accessor that follows from them, are generated at build time from
// model/schema/metapatch.txt.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Constants

// Generated: the sizes of the format (synth_patch_param_size, synth_metapatch_section_size,
// synth_metapatch_module_size, ...), section ids and layout
// (synth_metapatch_section_id_<section>, synth_metapatch_section_<section>_offset, _size,
// _instance_size, _module_count), module orders (synth_metapatch_<section>_<module>_order),
// type indices and kinds, and the values of value_source.
#include "model/metapatch_constants.h"

constexpr uint8_t synth_patch_name_size = 16;
constexpr uint32_t synth_patch_bank_size = 200;
inline constexpr char synth_patch_name_default[] = "(empty)";

// A byte of 0x80 or more is never a valid value: unset, or not recognised on read.
constexpr uint8_t synth_metapatch_value_invalid = 0x80;

// A section id is the index in the section table.
typedef uint8_t synth_metapatch_section_id_t;

// Offsets of the sections in the parameter bytes; instance j of section s starts at
// offset(s) + j * bytes per instance.
extern const uint32_t synth_metapatch_section_offsets[synth_metapatch_section_size];

// ---------------------------------------------------------------------------
// Patch records

struct synth_patch_t {
    uint8_t param[synth_patch_param_size];
    // Up to 16 characters; 0-terminated inside the field when shorter.
    char name[synth_patch_name_size];
    // Always 0: terminates a name of 16 characters.
    char name_end;
};
static_assert(sizeof(synth_patch_t) == 977, "a patch is 977 bytes");

struct synth_patch_metadata_t {
    char name[synth_patch_name_size + 1];
    uint8_t color; // order index of the patch colour (general parameter 1)
};

// ---------------------------------------------------------------------------
// Coordinates

struct synth_metapatch_module_coords_t {
    uint8_t section;
    uint8_t module; // instance index within the section
};

constexpr bool operator==(synth_metapatch_module_coords_t a, synth_metapatch_module_coords_t b) {
    return a.section == b.section && a.module == b.module;
}
constexpr bool operator!=(synth_metapatch_module_coords_t a, synth_metapatch_module_coords_t b) { return !(a == b); }

struct synth_metapatch_param_coords_t {
    uint8_t section;
    uint8_t module; // instance index within the section
    uint8_t param;  // parameter (byte) index within the instance
};

constexpr bool operator==(synth_metapatch_param_coords_t a, synth_metapatch_param_coords_t b) {
    return a.section == b.section && a.module == b.module && a.param == b.param;
}
constexpr bool operator!=(synth_metapatch_param_coords_t a, synth_metapatch_param_coords_t b) { return !(a == b); }

// Packed into a 32-bit word: section in the lowest byte, module next, param third.
constexpr uint32_t synth_metapatch_param_coords_pack(synth_metapatch_param_coords_t c) {
    return uint32_t(c.section) | (uint32_t(c.module) << 8) | (uint32_t(c.param) << 16);
}
constexpr synth_metapatch_param_coords_t synth_metapatch_param_coords_unpack(uint32_t w) {
    return {uint8_t(w & 0xFF), uint8_t((w >> 8) & 0xFF), uint8_t((w >> 16) & 0xFF)};
}
constexpr synth_metapatch_module_coords_t synth_metapatch_module_coords_of(synth_metapatch_param_coords_t c) {
    return {c.section, c.module};
}

// Position of a module instance in the display grouping.
struct synth_metapatch_presentation_coords_t {
    uint8_t section;  // presentation section 0 to 7
    uint8_t position; // 0 to 7 within it
};

// ---------------------------------------------------------------------------
// Function signatures carried by the records

struct synth_metapatch_type_t;
struct synth_metapatch_module_t;
struct synth_metapatch_type_ordinal_value_format_data_t;

// Writes the display text of a value into text (at most size - 1 characters and a
// terminating 0) and returns the length the full text would have.
typedef int (*synth_metapatch_type_format_t)(char* text, size_t size, uint8_t value,
                                             synth_metapatch_param_coords_t coords, const uint8_t* data);

// Adjusts how one ordinal value is shown in menus, given the patch (data may be null).
typedef void (*synth_metapatch_type_ordinal_value_format_t)(synth_metapatch_type_ordinal_value_format_data_t* out,
                                                            uint8_t order, const synth_metapatch_type_t* type,
                                                            const uint8_t* data);

// Processing load of one instance, in percent of the device's capacity.
typedef float (*synth_metapatch_module_cpu_load_t)(const uint8_t* instance, const synth_metapatch_module_t* module);

// ---------------------------------------------------------------------------
// Parameter types and ordinal values

// One of synth_metapatch_type_kind_continuous, _integer, _ordinal (generated).
typedef uint8_t synth_metapatch_type_kind_t;

// Presentation roles of a type.
constexpr uint8_t synth_metapatch_type_style_plain = 0;
constexpr uint8_t synth_metapatch_type_style_module_type = 1;
constexpr uint8_t synth_metapatch_type_style_checkbox = 2;
constexpr uint8_t synth_metapatch_type_style_list = 3;
constexpr uint8_t synth_metapatch_type_style_color = 4;
constexpr uint8_t synth_metapatch_type_style_list_with_both = 5;
constexpr uint8_t synth_metapatch_type_style_trigger_source = 10;
constexpr uint8_t synth_metapatch_type_style_value_source = 11;
constexpr uint8_t synth_metapatch_type_style_pitch_source = 12;
constexpr uint8_t synth_metapatch_type_style_gate_source = 13;
constexpr uint8_t synth_metapatch_type_style_dry_wet = 19;
constexpr uint8_t synth_metapatch_type_style_macro = 20;

// What patch element an ordinal value stands for.
constexpr uint8_t synth_metapatch_source_kind_none = 0x00;
constexpr uint8_t synth_metapatch_source_kind_param = 0x01;  // the parameter at (section, module, param)
constexpr uint8_t synth_metapatch_source_kind_module = 0x10; // the output of the module at (section, module)

struct synth_metapatch_source_coords_t {
    uint8_t section;
    uint8_t module;
    uint8_t param;
    uint8_t kind;
};

struct synth_metapatch_type_ordinal_value_t {
    const char* identifier;
    const char* name;
    const char* short_name;  // at most 8 characters
    const char* description; // may be null
    uint8_t group;           // index into the type's groups, or synth_metapatch_group_none
    uint8_t is_none;         // 1 on the value "none" of the module-type types
    uint8_t separator_before;
    uint8_t order;
    synth_metapatch_source_coords_t source;
    uint32_t uid; // stable identifier stored in files
};

struct synth_metapatch_type_ordinal_value_group_t {
    const char* identifier;
    const char* name;
    const char* short_name;  // may be null
    const char* description; // may be null
    uint8_t members[128];    // order indices of the member values
    uint32_t member_count;
};

struct synth_metapatch_type_ordinal_value_format_data_t {
    char name[64];
    char description[64];
    uint8_t use_default; // preset to 1: show the value's own name and description
    uint8_t available;   // preset to 1: 0 leaves the value out of menus
};

struct synth_metapatch_type_t {
    const char* identifier;
    synth_metapatch_type_format_t format; // null for ordinal and integer types
    const synth_metapatch_type_ordinal_value_group_t* groups;
    uint32_t group_count;
    synth_metapatch_type_ordinal_value_format_t ordinal_value_format; // null but for value_source
    uint8_t mappable;
    uint8_t bipolar;
    uint8_t min;
    uint8_t max;
    uint8_t style;
    synth_metapatch_type_kind_t kind;
    const synth_metapatch_type_ordinal_value_t* values;
    uint32_t value_count;
    // 128 entries: order index of the value whose uid is the index, or 128. Null when
    // the stored byte is the order itself.
    const uint8_t* uid_to_order;
    uint32_t neutral;
};

// The parameter types, in table order.
extern const synth_metapatch_type_t synth_metapatch_types[];
extern const uint32_t synth_metapatch_type_count;

// The type with this identifier, or null.
const synth_metapatch_type_t* synth_metapatch_type_find(const char* identifier);

// File form of an ordinal byte: the value's uid; a byte not below the value count
// packs to 0x80. Types without values or without a uid table keep the byte.
uint8_t synth_metapatch_type_pack(const synth_metapatch_type_t* type, uint8_t order);
// Memory form of a stored byte: the order index of the value with that uid, or 128
// when the byte is 128 or more or no value has that uid.
uint8_t synth_metapatch_type_unpack(const synth_metapatch_type_t* type, uint8_t uid);

// ---------------------------------------------------------------------------
// Value sources: one byte holding the order index of a value of type value_source. The
// values are generated: synth_metapatch_type_value_source_<value> (none, velenv, mod1 to
// mod16, macro1 to macro14, poly1 to poly3, constant, random, ...), _<group>_first and
// _<group>_last (controller, mods, macros, poly, other) and _size. Modulator instance j
// is value mod1 + j.
typedef uint8_t synth_metapatch_type_value_source_t;

// Makes the modulator entries MOD1..MOD16 describe what the patch holds there, and
// leaves empty modulator slots out of menus.
void synth_metapatch_type_value_source_ordinal_value_format(synth_metapatch_type_ordinal_value_format_data_t* out,
                                                            uint8_t order, const synth_metapatch_type_t* type,
                                                            const uint8_t* data);

// ---------------------------------------------------------------------------
// Modules, parameters, sections

struct synth_metapatch_param_t {
    const char* identifier;
    const char* name;
    const char* short_name;  // at most 8 characters
    const char* description; // may be null
    uint8_t randomizable;
    uint8_t cell;                       // generic layout: column = cell % 4, row = cell / 4
    uint8_t module_order;               // order index of the module the record belongs to
    uint8_t index;                      // byte index in the instance
    const synth_metapatch_type_t* type; // never null
    uint8_t default_value;              // memory form (order index for ordinal types)
};

struct synth_metapatch_adornment_header_t {
    const char* text;
    uint8_t first; // first display position under the heading
    uint8_t count; // number of display positions under it (may reach past the module's
                   // parameters: readers stop at the first filler 32)
    uint8_t reserved[2];
};

struct synth_metapatch_additional_destination_t {
    const char* identifier;
    const char* name;
    const char* short_name;
    const char* description; // may be null
    const synth_metapatch_type_t* type;
};

struct synth_metapatch_module_t {
    const char* identifier;
    const char* name;
    const char* short_name;  // at most 8 characters
    const char* description; // may be null
    const synth_metapatch_adornment_header_t* headers;
    uint32_t header_count;
    uint32_t lfo_or_envelope;                            // 1 on the LFO and envelope modulators; not consulted
    float cpu_load;                                      // static load in percent
    synth_metapatch_module_cpu_load_t cpu_load_function; // when set, replaces cpu_load
    const uint8_t* display_order;                        // 32 entries, parameter indices then filler 32s
    uint8_t section;
    uint8_t order; // index in the section's module table (the type byte's value)
    uint8_t reserved;
    uint8_t uid; // stable module type id in files; 255 where the section has no type byte
    const synth_metapatch_param_t* params;
    uint8_t param_count;
    const uint8_t* mapping_destinations; // menu order; below 32 a parameter index
    uint32_t mapping_destination_count;
    const synth_metapatch_additional_destination_t* additional_destinations;
    uint32_t additional_destination_count;
};

struct synth_metapatch_section_t {
    const char* identifier;
    const char* name;
    const synth_metapatch_module_t* modules;
    uint8_t module_count;
    uint8_t instance_count;
    uint8_t size; // bytes per instance
    uint8_t has_type_byte;
    uint8_t movable;
};

struct synth_metapatch_presentation_section_t {
    const char* name;
    synth_metapatch_module_coords_t modules[synth_metapatch_presentation_section_module_size];
    uint8_t count;
};

// The root record.
struct synth_metapatch_t {
    uint8_t version; // patch format version written into files
    const synth_metapatch_section_t* sections;
    synth_metapatch_module_coords_t module_coords[synth_metapatch_module_size]; // by module index
    // Module index by coordinates; 0 past a section's instance count.
    uint8_t module_index[synth_metapatch_section_size][synth_metapatch_section_module_max_size];
    const synth_metapatch_presentation_section_t* presentation_sections;
    synth_metapatch_presentation_coords_t presentation_coords[synth_metapatch_section_size]
                                                             [synth_metapatch_section_module_max_size];
    const synth_metapatch_type_ordinal_value_t* module_list_values;
    const synth_metapatch_module_coords_t* module_list_value_to_coords; // 64 entries
    uint8_t module_list_value_by_coords[synth_metapatch_section_size][synth_metapatch_section_module_max_size];
};

extern const synth_metapatch_t synth_metapatch;
extern const synth_metapatch_module_coords_t synth_metapatch_module_list_value_to_coords[synth_metapatch_module_size];

// ---------------------------------------------------------------------------
// Lookups. data is the 960 parameter bytes of a patch. Coordinates out of range
// (section >= 5, instance beyond the section, parameter beyond the module) give null.

// True when the section exists and the instance is below its instance count.
bool synth_metapatch_module_coords_valid(synth_metapatch_module_coords_t coords);

// Pointer to the parameter byte, or null when the instance has no module or the
// parameter index is not below the module's parameter count.
uint8_t* synth_patch_param(uint8_t* data, synth_metapatch_param_coords_t coords);
const uint8_t* synth_patch_param(const uint8_t* data, synth_metapatch_param_coords_t coords);

// The module record of the instance, or null.
const synth_metapatch_module_t* synth_metapatch_module(const uint8_t* data, synth_metapatch_module_coords_t coords);

// The parameter record, or null.
const synth_metapatch_param_t* synth_metapatch_param(const uint8_t* data, synth_metapatch_param_coords_t coords);

// First byte of the instance (whether or not it holds a module), or null for invalid
// coordinates.
uint8_t* synth_metapatch_module_param(uint8_t* data, synth_metapatch_module_coords_t coords);
const uint8_t* synth_metapatch_module_param(const uint8_t* data, synth_metapatch_module_coords_t coords);

// The module record an instance whose first byte is instance would hold in section s,
// by the section's rule (type byte, fixed instance, single module); null when none.
const synth_metapatch_module_t* synth_metapatch_section_module(synth_metapatch_section_id_t s, uint8_t instance_index,
                                                               const uint8_t* instance);

// Flat module index 0..63 of valid coordinates, or 0xFF.
uint8_t synth_metapatch_module_index(synth_metapatch_module_coords_t coords);
// Module list value 0..63 (what a mapping stores as destination module), or 0xFF.
uint8_t synth_metapatch_module_list_value(synth_metapatch_module_coords_t coords);
// Coordinates of a module list value; {0xFF, 0xFF} for a value of 64 or more.
synth_metapatch_module_coords_t synth_metapatch_module_list_coords(uint8_t value);

synth_patch_metadata_t synth_patch_metadata(const synth_patch_t* patch);
synth_patch_metadata_t synth_patch_metadata_default();

// ---------------------------------------------------------------------------
// Accessors: small value objects holding one byte pointer into a patch's parameter
// bytes. None checks ranges or clamps; use the lookups above for untrusted coordinates.

struct synth_metapatch_access_module_t {
    uint8_t* param;                       // first byte of the instance
    const synth_metapatch_module_t* meta; // null when the instance holds no module
};

// Any section by id; its instances' module records by the section's rule.
class synth_metapatch_access_section_t {
public:
    synth_metapatch_access_section_t(uint8_t* data, synth_metapatch_section_id_t id)
        : data_(data), id_(id), section_(&synth_metapatch.sections[id]) {}
    uint8_t* param() const { return data_; }
    const synth_metapatch_section_t* meta() const { return section_; }
    uint8_t* module_param(uint8_t j) const { return data_ + uint32_t(j) * section_->size; }
    synth_metapatch_access_module_t module(uint8_t j) const {
        uint8_t* p = module_param(j);
        return {p, synth_metapatch_section_module(id_, j, p)};
    }

private:
    uint8_t* data_;
    synth_metapatch_section_id_t id_;
    const synth_metapatch_section_t* section_;
};

// Generated: one accessor a module type (synth_metapatch_access_<section>_<module>_t, a
// member a parameter), one a section (synth_metapatch_access_<section>_t: module(j), and
// for general and mappings the modules by name), and synth_metapatch_access_t for the
// whole patch (its sections by id or by name).
#include "model/metapatch_access.h"

// ---------------------------------------------------------------------------
// Safe readers for display data

// Number of display positions under a heading that hold a parameter: a heading may
// reach past the end of its module's display order (onto the filler 32s).
uint8_t synth_metapatch_header_param_count(const synth_metapatch_module_t* module,
                                           const synth_metapatch_adornment_header_t* header);

// Number of leading display-order entries that are parameters (the rest are filler).
uint8_t synth_metapatch_display_order_size(const synth_metapatch_module_t* module);

// Every parameter index of the module once: display order first, then any the display
// order leaves out, in index order. Returns how many were written.
size_t synth_metapatch_param_display_order(const synth_metapatch_module_t& module,
                                           uint8_t (&order)[synth_patch_module_max_param_size]);

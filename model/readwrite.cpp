/*
 * Converts patches between their form in memory and the stored form used for single patches and
 * banks. In memory an ordinal parameter is its position in the value list; stored, it is that
 * value's uid, so a list can be reordered without changing old data. The pack and unpack functions
 * do this for one record, and the patch and bank functions add or check a two-byte header and find
 * the record's offset. Readers test the header before they write anything, so a refused input
 * leaves the target as it was. Buffers carry no length: the caller must provide the full size.
 */
#include "model/readwrite.h"

#include <cstring>

namespace {

constexpr uint8_t stored_no_value = synth_metapatch_value_invalid;

bool is_ordinal_with_values(const synth_metapatch_type_t* type) {
    return type->kind == synth_metapatch_type_kind_ordinal && type->values && type->value_count > 0;
}

// A position outside the list is stored as stored_no_value, which unpacking turns into the
// default. Other types pass unchanged, so their values must stay below stored_no_value to survive
// a round trip.
uint8_t pack_byte(const synth_metapatch_type_t* type, uint8_t byte) {
    if (!is_ordinal_with_values(type)) return byte;
    if (byte >= type->value_count) return stored_no_value;
    return uint8_t(type->values[byte].uid);
}

// The table is indexed without a bounds check, so it must cover each stored value below
// stored_no_value; callers filter out the rest.
uint8_t unpack_byte(const synth_metapatch_type_t* type, uint8_t stored) {
    if (type->kind == synth_metapatch_type_kind_ordinal && type->uid_to_order) return type->uid_to_order[stored];
    return stored;
}

// Older versions are accepted, newer ones refused.
bool header_ok(const uint8_t* in, uint8_t header) { return in[0] == header && in[1] <= synth_metapatch.version; }

} // namespace

// Copies up to the first 0 or the size limit and clears the rest of the field. A name that fills
// the field has no terminator, so readers must go by the size.
uint32_t synth_patch_copy_name(char* field, const uint8_t* source, uint32_t source_size) {
    uint32_t n = 0;
    const uint32_t limit = source_size < synth_patch_name_size ? source_size : synth_patch_name_size;
    while (n < limit && source[n] != 0) {
        field[n] = char(source[n]);
        ++n;
    }
    std::memset(field + n, 0, synth_patch_name_size - n);
    return n;
}

void synth_patch_pack(const synth_patch_t& patch, uint8_t* record) {
    synth_patch_copy_name(reinterpret_cast<char*>(record), reinterpret_cast<const uint8_t*>(patch.name),
                          synth_patch_name_size);
    record[synth_patch_name_size] = 0;
    uint8_t* stored = record + synth_patch_name_size + 1;
    // Copies the whole block first, so bytes that belong to no instance are carried over as well;
    // the loops then rewrite the instances.
    std::memcpy(stored, patch.param, synth_patch_param_size);

    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            const uint32_t offset = synth_metapatch_section_offsets[s] + uint32_t(j) * section.size;
            const uint8_t* memory = patch.param + offset;
            uint8_t* out = stored + offset;
            // The module comes from the in-memory type byte, before that byte is converted.
            const synth_metapatch_module_t* module = synth_metapatch_section_module(s, j, memory);
            for (uint8_t p = 0; p < section.size; ++p) {
                // Bytes that no parameter of the current module uses are marked as empty, so
                // leftovers from an earlier module are not stored.
                if (!module || p >= module->param_count)
                    out[p] = stored_no_value;
                else
                    out[p] = pack_byte(module->params[p].type, memory[p]);
            }
        }
    }
}

void synth_patch_unpack(synth_patch_t& patch, const uint8_t* record, uint8_t version) {
    (void)version; // versions 0 and 1 share one layout
    synth_patch_copy_name(patch.name, record, synth_patch_name_size);
    patch.name_end = 0;
    std::memcpy(patch.param, record + synth_patch_name_size + 1, synth_patch_param_size);

    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            uint8_t* bytes = patch.param + synth_metapatch_section_offsets[s] + uint32_t(j) * section.size;
            uint8_t start = 0;
            if (section.has_type_byte) {
                // The type byte has to be decoded before the module is known, so its description
                // is taken from the section's first module.
                const synth_metapatch_param_t& type_param = section.modules[0].params[0];
                bytes[0] =
                    bytes[0] >= stored_no_value ? type_param.default_value : unpack_byte(type_param.type, bytes[0]);
                start = 1;
            }
            const synth_metapatch_module_t* module = synth_metapatch_section_module(s, j, bytes);
            if (!module) {
                // With an unknown module the parameters cannot be interpreted and are cleared; the
                // type byte itself is kept.
                std::memset(bytes + start, 0, section.size - start);
                continue;
            }
            // The smaller of the two counts keeps the writes from running into the next instance.
            const uint8_t count = module->param_count < section.size ? module->param_count : section.size;
            for (uint8_t p = start; p < count; ++p) {
                const synth_metapatch_param_t& param = module->params[p];
                bytes[p] = bytes[p] >= stored_no_value ? param.default_value : unpack_byte(param.type, bytes[p]);
            }
            // Clears the empty markers, which would otherwise remain in memory as ordinary values.
            if (count < section.size) std::memset(bytes + count, 0, section.size - count);
        }
    }
}

uint32_t synth_patch_write(const synth_patch_t& patch, uint8_t* out) {
    out[0] = synth_patch_header_patch;
    out[1] = synth_metapatch.version;
    synth_patch_pack(patch, out + 2);
    // Pads the space behind the record up to the written size; synth_patch_read does not look at
    // it.
    std::memset(out + synth_patch_read_size, stored_no_value, synth_patch_write_size - synth_patch_read_size);
    return synth_patch_write_size;
}

bool synth_patch_read(synth_patch_t& patch, const uint8_t* in) {
    if (!header_ok(in, synth_patch_header_patch)) return false;
    synth_patch_unpack(patch, in + 2, in[1]);
    return true;
}

uint32_t synth_patch_bank_write(const synth_patch_t* patches, uint8_t* out) {
    out[0] = synth_patch_header_bank;
    out[1] = synth_metapatch.version;
    // Records follow the single header without gaps: record 3 starts at 2 + 3 *
    // synth_patch_record_size.
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i)
        synth_patch_pack(patches[i], out + 2 + i * synth_patch_record_size);
    std::memset(out + synth_patch_bank_read_size, stored_no_value,
                synth_patch_bank_write_size - synth_patch_bank_read_size);
    return synth_patch_bank_write_size;
}

bool synth_patch_bank_read(synth_patch_t* patches, const uint8_t* in) {
    if (!header_ok(in, synth_patch_header_bank)) return false;
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i)
        synth_patch_unpack(patches[i], in + 2 + i * synth_patch_record_size, in[1]);
    return true;
}

// Unpacks one record straight from its offset and leaves the rest of the bank alone. An index past
// the end is refused before the input is touched.
bool synth_patch_bank_read_patch(synth_patch_t& patch, uint32_t index, const uint8_t* in) {
    if (index >= synth_patch_bank_size || !header_ok(in, synth_patch_header_bank)) return false;
    synth_patch_unpack(patch, in + 2 + index * synth_patch_record_size, in[1]);
    return true;
}

bool synth_patch_read_metadata(const uint8_t* in, synth_patch_metadata_t& metadata) {
    if (!header_ok(in, synth_patch_header_patch)) return false;
    synth_patch_copy_name(metadata.name, in + 2, synth_patch_name_size);
    metadata.name[synth_patch_name_size] = 0;
    // Skips the header, the name and its zero byte, then takes the second parameter byte. It is
    // the raw stored byte, with no conversion from uid or default.
    metadata.color = in[2 + synth_patch_name_size + 1 + 1];
    return true;
}

#include "model/edit_ops.h"

#include <cstring>

#include "model/ops.h"
#include "model/ops_internal.h"

using namespace synth_ops;

namespace {

// A scratch copy of the patch that each transaction is applied to as it is listed, so that
// a later byte is compared with what the earlier ones left (a new source or destination
// module can move the bytes after it).
class scratch_patch {
public:
    scratch_patch(const uint8_t* data, synth_patch_transaction_list_t& out) : out_(out) {
        std::memcpy(bytes_, data, sizeof bytes_);
    }

    // Lists the set when it changes the byte.
    void set(synth_metapatch_param_coords_t c, uint8_t value) {
        const uint8_t* byte = synth_patch_param(bytes_, c);
        if (byte == nullptr || *byte == value) return;
        const synth_patch_transaction_t t = synth_patch_transaction_t::set_param(c, value);
        if (!out_.push(t)) return;
        synth_patch_update_t ignored;
        synth_patch_transaction_process(bytes_, &t, 1, ignored);
    }

private:
    uint8_t bytes_[synth_patch_param_size];
    synth_patch_transaction_list_t& out_;
};

} // namespace

uint8_t synth_patch_operation_create_mapping(const uint8_t* data, uint8_t source, uint8_t destination_module,
                                             uint8_t destination_index, synth_patch_transaction_list_t& out) {
    constexpr uint8_t none = synth_metapatch_section_mappings_instance_size;
    if (data == nullptr || source == 0) return none;
    const uint8_t slot = synth_metapatch_first_unassigned_mapping_slot(data);
    if (slot >= none) return none;
    const synth_metapatch_module_t& m = synth_metapatch.sections[synth_metapatch_section_id_mappings].modules[0];
    uint8_t bytes[mapping_size];
    for (uint8_t i = 0; i < mapping_size; ++i) bytes[i] = i < m.param_count ? m.params[i].default_value : 0;
    bytes[mapping_source] = source;
    bytes[mapping_destination_module] = destination_module;
    bytes[mapping_destination_param] = destination_index;
    bytes[mapping_amount] = 127;
    // A free slot may hold leftovers of an earlier mapping: every byte is written.
    for (uint8_t i = 0; i < mapping_size; ++i)
        out.push(synth_patch_transaction_t::set_param({synth_metapatch_section_id_mappings, slot, i}, bytes[i]));
    return slot;
}

void synth_patch_operation_reset_module(const uint8_t* data, synth_metapatch_module_coords_t coords,
                                        synth_patch_transaction_list_t& out) {
    if (data == nullptr || !synth_metapatch_module_coords_valid(coords)) return;
    const synth_metapatch_module_t* m = synth_metapatch_module(data, coords);
    if (m == nullptr || m->param_count == 0) return;
    scratch_patch scratch(data, out);
    if (synth_metapatch.sections[coords.section].has_type_byte != 0) {
        scratch.set({coords.section, coords.module, 0}, m->params[0].default_value);
        return;
    }
    for (uint8_t i = 0; i < m->param_count; ++i)
        scratch.set({coords.section, coords.module, i}, m->params[i].default_value);
}

void synth_patch_operation_set_mapping_destination(const uint8_t* data, uint8_t j, uint8_t destination_module,
                                                   uint8_t destination_index, synth_patch_transaction_list_t& out) {
    if (data == nullptr || j >= synth_metapatch_section_mappings_instance_size) return;
    scratch_patch scratch(data, out);
    scratch.set({synth_metapatch_section_id_mappings, j, mapping_destination_module}, destination_module);
    scratch.set({synth_metapatch_section_id_mappings, j, mapping_destination_param}, destination_index);
}

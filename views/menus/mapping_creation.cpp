#include "views/menus/mapping_creation.h"

#include "model/ops.h"

void VREMappingCreationBytes(uint8_t source, uint8_t destinationModule, uint8_t destinationIndex,
                             uint8_t (&bytes)[VREMappingByteCount]) {
    const synth_metapatch_module_t* meta = synth_metapatch_access_mappings_mapping_t(bytes).meta();
    for (uint8_t i = 0; i < VREMappingByteCount; ++i)
        bytes[i] = meta != nullptr && i < meta->param_count ? meta->params[i].default_value : 0;
    synth_metapatch_access_mappings_mapping_t m(bytes);
    m.source(source);
    m.destination_module(destinationModule);
    m.destination_param(destinationIndex);
    m.amount(127);
}

uint8_t VRECreateMapping(VREEditor& editor, uint8_t source, uint8_t destinationModule, uint8_t destinationIndex) {
    synth_patch_t* patch = editor.currentPatch();
    if (patch == nullptr) return synth_metapatch_section_mappings_instance_size;
    const uint8_t slot = synth_metapatch_first_unassigned_mapping_slot(patch->param);
    if (slot >= synth_metapatch_section_mappings_instance_size) return synth_metapatch_section_mappings_instance_size;
    uint8_t bytes[VREMappingByteCount];
    VREMappingCreationBytes(source, destinationModule, destinationIndex, bytes);
    for (uint8_t i = 0; i < VREMappingByteCount; ++i) {
        editor.pushTransaction(
            synth_patch_transaction_t::set_param({synth_metapatch_section_id_mappings, slot, i}, bytes[i]));
        if (i == 0) editor.setTransactionCoalescence(true);
    }
    editor.setTransactionCoalescence(false);
    return slot;
}

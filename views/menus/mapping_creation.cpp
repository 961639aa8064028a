/*
 * Lets the model pick the slot and write its transactions into a list, then hands that list to the
 * editor in one call.
 */
#include "views/menus/mapping_creation.h"

#include "model/edit_ops.h"

uint8_t VRECreateMapping(VREEditor& editor, uint8_t source, uint8_t destinationModule, uint8_t destinationIndex) {
    const synth_patch_t* patch = editor.currentPatch();
    // Having no patch gives the same answer as having no free slot.
    if (patch == nullptr) return synth_metapatch_section_mappings_instance_size;
    synth_patch_transaction_list_t list;
    const uint8_t slot =
        synth_patch_operation_create_mapping(patch->param, source, destinationModule, destinationIndex, list);
    if (slot < synth_metapatch_section_mappings_instance_size) editor.pushTransactions(list.items, list.count);
    return slot;
}

/*
 * Keeps a copy of one module's parameter bytes and turns it into transactions for another module.
 * Since it holds bytes and not a pointer, later edits to the source module do not change what is
 * pasted.
 */
#include "session/module_clipboard.h"

#include <cstring>

bool VREModuleClipboard::canCopy(synth_metapatch_module_coords_t coords) {
    // The section is bounded first because the next two tests index the table with it.
    return coords.section < synth_metapatch_section_size &&
           coords.module < synth_metapatch.sections[coords.section].instance_count &&
           synth_metapatch.sections[coords.section].movable;
}

bool VREModuleClipboard::copy(const uint8_t* param, synth_metapatch_module_coords_t coords) {
    if (param == nullptr || !canCopy(coords)) return false;
    const synth_metapatch_module_t* module = synth_metapatch_module(param, coords);
    const uint8_t* source = synth_metapatch_module_param(param, coords);
    if (module == nullptr || source == nullptr) return false;
    // The count is capped at the size of bytes, which is also the size of the list a paste fills.
    count = module->param_count < synth_patch_module_max_param_size ? module->param_count
                                                                    : synth_patch_module_max_param_size;
    std::memcpy(bytes, source, count);
    section = coords.section;
    valid = true;
    return true;
}

bool VREModuleClipboard::canPaste(synth_metapatch_module_coords_t coords) const {
    return valid && canCopy(coords) && coords.section == section;
}

unsigned VREModuleClipboard::pasteTransactions(
    synth_metapatch_module_coords_t coords,
    synth_patch_transaction_t (&list)[synth_patch_module_max_param_size]) const {
    if (!canPaste(coords)) return 0;
    // Byte i goes to parameter i: a count of 3 sets parameters 0, 1 and 2.
    for (uint8_t i = 0; i < count; ++i)
        list[i] = synth_patch_transaction_t::set_param({coords.section, coords.module, i}, bytes[i]);
    return count;
}

// The person at the device's knobs: edits, patch changes, focus, renames and saves
// made on the device, each reported to the editor as the device would.
#include "sim/device_internal.h"

#include "link/remote_protocol.h"

#include <algorithm>

// Stores the value in the current patch, limited to 127, then reports it in one of three forms:
// the whole module, a random run of its parameters, or the single parameter. The report is built
// from the patch, so the store has to come first. Returns false, with nothing changed or sent, if
// the device has vanished or the parameter does not exist.
bool VRESimDevice::userEdit(uint8_t module_index, uint8_t param, uint8_t value, uint32_t now, bool whole_module) {
    if (vanished_ || module_index >= synth_metapatch_module_size) return false;
    const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[module_index];
    uint8_t* byte = synth_patch_param(current_.param, {coords.section, coords.module, param});
    if (!byte) return false;
    *byte = value > 127 ? 127 : value;
    modified_ = true;
    // renderScreen reads these two to show the parameter just edited.
    last_module_ = module_index;
    last_param_ = param;
    if (whole_module) {
        uint8_t payload[remote_module_update_max_size];
        sendPayload(payload, remote_build_module_update_whole(current_.param, module_index, payload), now);
    } else if (options_.choices.edit_runs) {
        // Any run of the module's parameters that holds the one turned, in memory form.
        const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
        // Falls back to param + 1 when the module is unknown or lists fewer parameters, so count -
        // param below is at least 1.
        const unsigned count = module && module->param_count > param ? module->param_count : param + 1u;
        // The run always includes param: with param 3 and count 8, first lies in 0 to 3 and last
        // in 3 to 7.
        const unsigned first = rng_.rnd(param + 1u);
        const unsigned last = param + rng_.rnd(count - param);
        const uint8_t* bytes = synth_metapatch_module_param(current_.param, coords);
        uint8_t payload[remote_module_update_max_size];
        payload[0] = module_index;
        payload[1] = uint8_t(first);
        unsigned size = 2;
        for (unsigned i = first; i <= last && size < sizeof payload; ++i) payload[size++] = bytes[i];
        sendPayload(payload, size, now);
    } else {
        uint8_t payload[3];
        sendPayload(payload, remote_build_module_update_param(module_index, param, *byte, payload), now);
    }
    return true;
}

// Picks random modules until one has a continuous parameter, then moves that parameter through
// userEdit, which also reports it. The number of tries is bounded, so the search ends with false
// if no suitable module turns up.
bool VRESimDevice::userTurnRandomKnob(uint32_t now) {
    if (vanished_) return false;
    uint8_t candidates[synth_patch_module_max_param_size];
    for (unsigned attempt = 0; attempt < 4 * synth_metapatch_module_size; ++attempt) {
        const uint8_t index = uint8_t(rng_.rnd(synth_metapatch_module_size));
        const synth_metapatch_module_coords_t coords = synth_metapatch.module_coords[index];
        const synth_metapatch_module_t* module = synth_metapatch_module(current_.param, coords);
        if (!module) continue;
        unsigned count = 0;
        for (uint8_t p = 0; p < module->param_count; ++p)
            if (module->params[p].type->kind == synth_metapatch_type_kind_continuous) candidates[count++] = p;
        if (count == 0) continue;
        const uint8_t param = candidates[rng_.rnd(count)];
        const uint8_t* byte = synth_patch_param(current_.param, {coords.section, coords.module, param});
        const int step = int(rng_.rnd(16)) + 1;
        // Moves 1 to 16 steps either way and stops at the ends: 120 + 16 becomes 127, and 3 - 10
        // becomes 0 where a bare cast to uint8_t would give 249.
        const int value = (*byte & 0x7F) + (rng_.rnd_bool(2) ? step : -step);
        return userEdit(index, param, uint8_t(std::clamp(value, 0, 127)), now);
    }
    return false;
}

// Switches the patch first, then announces it, so a dump that follows describes the new patch.
// Options decide whether the announcement carries the number and whether the dump is sent unasked.
void VRESimDevice::userSelectPatch(unsigned index, uint32_t now) {
    if (vanished_ || index >= bank_size) return;
    select(index);
    uint8_t changed[2];
    unsigned size = remote_build_command(VRERemoteCommandSelectPatch, changed);
    if (options_.choices.changed_with_number) changed[size++] = uint8_t(index);
    sendPayload(changed, size, now);
    if (options_.choices.dump_unasked) sendDump(now);
}

void VRESimDevice::userFocus(uint8_t module_index, uint32_t now) {
    if (vanished_ || module_index >= synth_metapatch_module_size) return;
    focus_ = module_index;
    uint8_t payload[2];
    sendPayload(payload, remote_build_focus(module_index, payload), now);
}

// Reports current_.name rather than the argument, so the editor is told the name as the device
// holds it after setName.
void VRESimDevice::userRename(const char* name, uint32_t now) {
    if (vanished_) return;
    setName(name, synth_patch_name_size);
    modified_ = true;
    uint8_t payload[remote_patch_name_max_size];
    sendPayload(payload, remote_build_patch_name(current_.name, payload), now);
}

// Stores before reporting, so the editor hears of the save only after storeCurrent has run.
void VRESimDevice::userSave(uint32_t now) {
    if (vanished_) return;
    storeCurrent();
    sendSaved(now);
}

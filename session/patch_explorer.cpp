/*
 * Keeps the patches that comparing, mutating and blending return to, and the mode that lets one of
 * blending or comparing run at a time. Each begin method starts only from editing and its end
 * method returns there. The caller supplies the generation and checkpoint counts by which outdated
 * state is recognised.
 */
#include "session/patch_explorer.h"

#include "model/blend.h"

#include <cstring>

void VREPatchExplorer::rememberStored(const synth_patch_t& patch) {
    storedPatch = patch;
    storedKnown = true;
}

void VREPatchExplorer::saved(bool ours, const synth_patch_t& edited) {
    // Without a device edit since the save went out, the edited patch is what the slot holds;
    // otherwise a compare must wait until the stored version is known again.
    if (ours && !deviceEditedSinceSave)
        rememberStored(edited);
    else
        forgetStored();
}

void VREPatchExplorer::mutationApplied(uint32_t generation, unsigned historyPushes, const synth_patch_t& before,
                                       const uint8_t* after) {
    mutation.generation = generation;
    mutation.historyPushes = historyPushes;
    mutation.base = before;
    std::memcpy(mutation.result, after, synth_patch_param_size);
    mutation.valid = true;
}

// Here current is the parameter, the patch's bytes, and hides the mode member. With 7 checkpoints
// recorded, an edit that pushes an eighth makes this null.
const synth_patch_t* VREPatchExplorer::mutationBase(uint32_t generation, unsigned historyPushes,
                                                    const uint8_t* current) const {
    // Any edit since (a knob, a device change, a rename) took a checkpoint; an undo or a
    // whole new patch changed the generation; an edit joining a gesture that was already
    // open shows in the bytes.
    if (!mutation.valid || mutation.generation != generation || mutation.historyPushes != historyPushes ||
        std::memcmp(mutation.result, current, synth_patch_param_size) != 0)
        return nullptr;
    // Points into the explorer's own record, which the next mutationApplied() overwrites.
    return &mutation.base;
}

bool VREPatchExplorer::beginBlend(const uint8_t* original, const uint8_t* other, uint32_t generation) {
    if (current != VREExploreMode::editing || original == nullptr || other == nullptr) return false;
    // Both ends are copied because each step writes into the edited patch, which may be where
    // original points.
    std::memcpy(blend.original, original, synth_patch_param_size);
    std::memcpy(blend.other, other, synth_patch_param_size);
    blend.generation = generation;
    current = VREExploreMode::blending;
    return true;
}

bool VREPatchExplorer::blendStep(uint32_t generation, uint8_t amount, uint8_t* patch,
                                 synth_patch_update_t& changes) const {
    if (current != VREExploreMode::blending || blend.generation != generation || patch == nullptr) return false;
    synth_patch_blend_step(blend.original, blend.other, amount, patch, changes);
    return true;
}

bool VREPatchExplorer::endBlend() {
    if (current != VREExploreMode::blending) return false;
    current = VREExploreMode::editing;
    return true;
}

bool VREPatchExplorer::beginCompare() {
    if (current != VREExploreMode::editing || !storedKnown) return false;
    current = VREExploreMode::comparing;
    return true;
}

bool VREPatchExplorer::endCompare() {
    if (current != VREExploreMode::comparing) return false;
    current = VREExploreMode::editing;
    return true;
}

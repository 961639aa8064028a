#pragma once
// The patch explorer: what moving around a sound needs to remember between the user's
// steps. The stored version of the current slot (to compare with), the last mutation (so
// that rolling again replaces it instead of piling up undo steps) and a blend under way
// (the patch it started from and the other one, so every slider position is a point
// between the two and never a step from the previous position). Blending and comparing
// exclude each other and editing: the mode says which one runs. It owns no clock, no
// patch being edited and no port; the core applies and sends what it computes. Plain C++17.
#include "model/metapatch.h"
#include "model/transaction.h"

#include <cstdint>

enum class VREExploreMode : uint8_t {
    editing,   // the edited patch is on the device and takes edits
    blending,  // a blend slider is held: its positions are one gesture
    comparing, // the device plays the stored version; the edited patch takes no edits
};

class VREPatchExplorer {
public:
    VREExploreMode mode() const { return current; }

    // The stored version of the current slot: what the device holds in it, as last loaded
    // unmodified, exported or saved. Unknown after a dump of a modified patch.
    void rememberStored(const synth_patch_t& patch);
    void forgetStored() { storedKnown = false; }
    const synth_patch_t* stored() const { return storedKnown ? &storedPatch : nullptr; }
    // A save of the editor's went out, behind every edit before it.
    void saveSent() { deviceEditedSinceSave = false; }
    // A change made on the device came in.
    void deviceEdited() { deviceEditedSinceSave = true; }
    // A save was answered. The editor's own stored the edited patch as it is now, since no
    // edit is taken while the answer is awaited, unless a change made on the device came in
    // meanwhile: whether the device stored it, or our whole patch still arriving overwrote
    // it, cannot be told. One made on the device stored what the device played when it was
    // pressed, which the editor cannot tell either (edits and a compare's whole patch may
    // have crossed its answer on the wire). In both cases the stored version is not known.
    void saved(bool ours, const synth_patch_t& edited);

    // A mutation of before gave the parameters after, the history having taken
    // historyPushes checkpoints by then.
    void mutationApplied(uint32_t generation, unsigned historyPushes, const synth_patch_t& before,
                         const uint8_t* after);
    // The patch the last mutation started from, while it is still the last thing done to
    // the patch: the same generation, no checkpoint since, and current still its result.
    // Null otherwise.
    const synth_patch_t* mutationBase(uint32_t generation, unsigned historyPushes, const uint8_t* current) const;

    // Editing -> blending from original towards other; false in any other mode.
    bool beginBlend(const uint8_t* original, const uint8_t* other, uint32_t generation);
    // Moves current to amount percent between the original and the other patch, adding to
    // changes what differs from current. False, touching nothing, when no blend runs or the
    // patch it started from has been replaced since.
    bool blendStep(uint32_t generation, uint8_t amount, uint8_t* current, synth_patch_update_t& changes) const;
    // Blending -> editing; false when no blend ran.
    bool endBlend();

    // Editing -> comparing, when the stored version is known; false otherwise.
    bool beginCompare();
    // Comparing -> editing; false when not comparing.
    bool endCompare();

private:
    VREExploreMode current = VREExploreMode::editing;

    synth_patch_t storedPatch{};
    bool storedKnown = false;
    bool deviceEditedSinceSave = false;

    struct Mutation {
        uint32_t generation = 0;
        unsigned historyPushes = 0;
        synth_patch_t base{};
        uint8_t result[synth_patch_param_size]{};
        bool valid = false;
    } mutation;

    struct Blend {
        uint32_t generation = 0;
        uint8_t original[synth_patch_param_size]{};
        uint8_t other[synth_patch_param_size]{};
    } blend;
};

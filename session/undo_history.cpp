#include "session/undo_history.h"

void VREUndoHistory::push(const synth_patch_t& state) {
    if (position + 1 > slots - 1) {
        // Full: the oldest checkpoint goes by moving the ring's start, not by shifting 511 patches.
        base = (base + 1) % slots;
        position = slots - 2;
    }
    slot(position) = state;
    ++position;
    ++pushed;
    top = position;
}

const synth_patch_t* VREUndoHistory::undo(const synth_patch_t& current) {
    if (!canUndo()) return nullptr;
    if (position == top) slot(position) = current;
    --position;
    return &slot(position);
}

const synth_patch_t* VREUndoHistory::redo() {
    if (!canRedo()) return nullptr;
    ++position;
    return &slot(position);
}

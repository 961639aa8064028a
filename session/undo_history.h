#pragma once
// The editor's undo history: checkpoints of the whole patch in a ring of fixed size, so a
// long session drops its oldest step instead of growing. It holds states only; what counts
// as one step is the edit batcher's and the core's decision. Plain C++17.
#include "model/metapatch.h"

#include <memory>

class VREUndoHistory {
public:
    static constexpr unsigned slots = 512;

    // A checkpoint of the state before an edit; whatever could be redone is gone.
    void push(const synth_patch_t& state);
    void clear() { position = top = base = 0; }
    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < top; }
    // The state to go back to, or null. current is kept the first time, so that redo can
    // come back to it.
    const synth_patch_t* undo(const synth_patch_t& current);
    const synth_patch_t* redo();
    // Checkpoints below the current state.
    unsigned depth() const { return position; }
    // Checkpoints pushed since the start, counting on past the ring's size: whether anything
    // made a step since an earlier look.
    unsigned pushes() const { return pushed; }

private:
    synth_patch_t& slot(unsigned at) { return states[(base + at) % slots]; }

    // Position p lives at (base + p) % slots; up to top may be redone.
    std::unique_ptr<synth_patch_t[]> states{new synth_patch_t[slots]};
    unsigned base = 0;
    unsigned position = 0;
    unsigned top = 0;
    unsigned pushed = 0;
};

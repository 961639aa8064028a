#pragma once
// How the editor talks to its patch view: the frame holds one VREEditorView and calls it
// from the message thread. The view fans every call out to its columns, modules and
// widgets; it never calls back except through VREEditor.

#include "model/metapatch.h"
#include "link/snapshot.h"
#include "model/transaction.h"

class VREEditorView {
public:
    // A feedback snapshot arrived.
    virtual void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) = 0;
    // Feedback stopped: drop every live indication.
    virtual void clearFeedback() = 0;
    // The patch changed as recorded by update (whole patch after a load, undo or
    // randomize; single parameters after an edit).
    virtual void patchDidUpdate(const synth_patch_update_t& update) = 0;
    // The focused module changed.
    virtual void moduleDidFocus(synth_metapatch_module_coords_t coords) = 0;
    // The editor started or stopped its link to the device.
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    ~VREEditorView() = default;
};

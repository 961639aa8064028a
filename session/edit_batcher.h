#pragma once
// The edit batcher: the changes of the current patch that wait for the next 30 ms batch,
// the edits held back behind a whole patch still going out in chunks, what makes one undo
// step (a gesture, a run of the device's own changes), and whether the next propagation
// is a fresh load. It is told of edits and timer events and hands each due batch to its
// host; it owns no clock and no patch. Plain C++17.
#include "model/transaction.h"
#include "session/timers.h"

class VREEditBatcherHost {
public:
    // The batch is due (possibly empty): it goes to the views and the device.
    virtual void batchIsDue(const synth_patch_update_t& update) = 0;

protected:
    ~VREEditBatcherHost() = default;
};

class VREEditBatcher {
public:
    static constexpr unsigned periodMs = 30;

    VREEditBatcher(VREEditBatcherHost& host, VREScheduler& scheduler);

    // A local edit that changed something: whether it makes a new undo step (outside a
    // gesture always; within one only the first). Ends a run of the device's changes.
    bool localEditStartsStep();
    // A change made on the device: the first of a run makes the undo step.
    bool remoteEditStartsStep();
    void endRemoteRun() { remoteRun = false; }
    // Joins the batch; the batch is due periodMs after its first change.
    void add(const synth_patch_update_t& changes);

    void beginGesture();
    void endGesture();
    // The gesture going on (if any) makes a new step with its next change: the history it
    // made its step in may be gone.
    void endStep();

    // The batch goes out now, if one waits / even if none waits.
    void flushIfWaiting();
    void flush();
    void timerDidFire() { flush(); }
    // A whole patch supersedes the batch and ends a run of device changes.
    void dropBatch();

    // Changes that reach the device only after a whole patch going out in chunks.
    void defer(const synth_patch_update_t& update) { deferred.merge(update); }
    void dropDeferred() { deferred = synth_patch_update_t{}; }
    // The held-back changes, now cleared.
    synth_patch_update_t takeDeferred();

    // The next propagation is a fresh load: it sends a whole patch as stored and does not
    // count as a change.
    void setFreshLoad(bool on) { freshLoad = on; }
    bool isFreshLoad() const { return freshLoad; }

    // Everything of the patch left behind: batch, held-back changes, steps.
    void reset();

private:
    VREEditBatcherHost& host;
    VREScheduler& scheduler;
    synth_patch_update_t pending;
    synth_patch_update_t deferred;
    unsigned gestureDepth = 0;
    bool gestureStepTaken = false;
    bool remoteRun = false;
    bool freshLoad = false;
};

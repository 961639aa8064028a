/*
 * Collects edits into pending until a timer hands them to the host as one batch, and separately
 * tracks which edits open an undo step.
 */
#include "session/edit_batcher.h"

VREEditBatcher::VREEditBatcher(VREEditBatcherHost& h, VREScheduler& s) : host(h), scheduler(s) {}

bool VREEditBatcher::localEditStartsStep() {
    remoteRun = false;
    const bool starts = gestureDepth == 0 || !gestureStepTaken;
    if (gestureDepth > 0) gestureStepTaken = true;
    return starts;
}

bool VREEditBatcher::remoteEditStartsStep() {
    const bool starts = !remoteRun;
    remoteRun = true;
    return starts;
}

void VREEditBatcher::add(const synth_patch_update_t& changes) {
    pending.merge(changes);
    // Later changes do not restart the timer, so steady editing cannot put the batch off: changes
    // at 0 and 20 ms both leave at 30 ms.
    if (!scheduler.isTimerRunning(VRETimerId::transaction)) scheduler.startTimer(VRETimerId::transaction, periodMs);
}

void VREEditBatcher::beginGesture() {
    // Gestures can nest; only the outermost one allows a new step.
    if (gestureDepth++ == 0) gestureStepTaken = false;
}

void VREEditBatcher::endGesture() {
    if (gestureDepth > 0) --gestureDepth;
}

void VREEditBatcher::endStep() { gestureStepTaken = false; }

void VREEditBatcher::flushIfWaiting() {
    if (scheduler.isTimerRunning(VRETimerId::transaction)) flush();
}

void VREEditBatcher::flush() {
    scheduler.stopTimer(VRETimerId::transaction);
    // Copied and cleared before the call, so that changes the host adds during it land in the next
    // batch.
    const synth_patch_update_t update = pending;
    pending = synth_patch_update_t{};
    host.batchIsDue(update);
}

void VREEditBatcher::dropBatch() {
    scheduler.stopTimer(VRETimerId::transaction);
    pending = synth_patch_update_t{};
    remoteRun = false;
}

synth_patch_update_t VREEditBatcher::takeDeferred() {
    const synth_patch_update_t update = deferred;
    deferred = synth_patch_update_t{};
    return update;
}

void VREEditBatcher::reset() {
    dropBatch();
    dropDeferred();
    endStep();
    // gestureDepth is left alone, because an open gesture will still call endGesture().
    freshLoad = false;
}

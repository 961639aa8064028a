// The core's file-driven operations: a patch imported into the current slot, and the bank
// operations (import, reset, export) that the step machine carries out.
#include "session/session.h"

#include "model/ops.h"
#include "model/transaction.h"

#include <cstring>
#include <memory>

bool VRESession::importPatch(const synth_patch_t& imported) {
    if (!isReady()) return false;
    pushUndoCheckpoint();
    patch = imported;
    patch.name_end = 0;
    synth_patch_clamp_to_types(patch.param);
    // A fresh load: the device takes the patch as stored, and it does not count as modified.
    wholePatchDidChange(true, true);
    modified = false;
    importSaveWaiting = true;
    scheduler.startTimer(VRETimerId::saveAfterImport, savePeriodMs);
    refreshEnabled();
    commandStatusChanged();
    return true;
}

bool VRESession::prepareForBankOperation() {
    if (!isReady()) return false;
    // A save on its way (after naming a placeholder) goes out now; the editor then waits for
    // it, and the operation can start once it is done.
    if (scheduler.isTimerRunning(VRETimerId::saveAfterNaming)) {
        scheduler.stopTimer(VRETimerId::saveAfterNaming);
        saveNamedPatch();
        return false;
    }
    // Edits still waiting for their batch reach the device first: an export leaves the
    // current patch as it is, and the device must hold the same.
    if (scheduler.isTimerRunning(VRETimerId::transaction)) transactionTimerDidTick();
    for (auto id : {VRETimerId::snapshot, VRETimerId::presenter}) scheduler.stopTimer(id);
    transactionCoalescence = false;
    snapshot = synth_patch_snapshot_t{};
    clearFeedback();
    return true;
}

bool VRESession::importBank(const synth_patch_t* entries, bool resetting) {
    if (entries == nullptr || !prepareForBankOperation()) return false;
    const bool started = transfer.beginImport(entries, resetting);
    refreshEnabled();
    commandStatusChanged();
    return started;
}

bool VRESession::resetBank() {
    std::unique_ptr<synth_patch_t[]> defaults(new synth_patch_t[synth_patch_bank_size]);
    for (unsigned i = 0; i < synth_patch_bank_size; ++i) defaults[i] = synth_patch_default();
    return importBank(defaults.get(), true);
}

bool VRESession::exportBank() {
    if (!prepareForBankOperation()) return false;
    const bool started = transfer.beginExport();
    refreshEnabled();
    commandStatusChanged();
    return started;
}

void VRESession::cancelBankOperation() { transfer.cancel(); }

bool VRESession::bankSendChunked(const uint8_t* payload, unsigned size) {
    if (!chopWriter.is_done()) return false;
    sendRemoteCommandChopped(payload, size, false);
    return true;
}

void VRESession::bankStopChunked() {
    scheduler.stopTimer(VRETimerId::chop);
    chopWriter.reset();
}

void VRESession::bankEntriesDidChange(unsigned first, unsigned last) {
    for (unsigned i = first; i <= last && i < synth_patch_bank_size; ++i) {
        const synth_patch_metadata_t metadata = synth_patch_metadata(&transfer.entry(i));
        if (int(i) == patchNumber && transfer.operation() == VREBankOperation::exportBank) {
            // The device's stored entry; the list keeps showing the patch being edited, whose
            // name may differ from the stored one without the patch counting as modified (a
            // rename made on the device).
            savedMetadata = metadata;
        } else {
            bank[i] = metadata;
        }
    }
    listener.sessionBankDidChange();
}

void VRESession::bankProgressDidChange(const VREBankProgress& progress) {
    listener.sessionBankOperationDidProgress(progress);
}

void VRESession::bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) {
    if (outcome == VREBankOutcome::disconnected || !connected) {
        listener.sessionBankOperationDidEnd(operation, outcome);
        return;
    }
    clearFeedback();
    remoteEditGrouping = false;
    if (operation == VREBankOperation::import && unsigned(patchNumber) < transfer.index()) {
        // The device's entry under the current patch was replaced: the editor loads it afresh,
        // with no way back to what it held before.
        ++generation;
        patch = transfer.entry(unsigned(patchNumber));
        patch.name_end = 0;
        savedMetadata = bank[patchNumber];
        clearUndoHistory();
        scheduler.stopTimer(VRETimerId::transaction);
        pendingUpdate = synth_patch_update_t{};
        refreshEnabled();
        synth_patch_update_t all;
        all.update_all();
        freshLoad = true;
        propagateUpdate(all, true);
        updatePatchColor();
        modified = false;
    }
    refreshEnabled();
    restartSnapshotTimer();
    updateShowsPresenter();
    listener.sessionBankDidChange();
    commandStatusChanged();
    listener.sessionBankOperationDidEnd(operation, outcome);
}

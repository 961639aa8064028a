// The core's file-driven operations: a patch imported into the current slot, and the bank
// operations (import, reset, export) that the step machine carries out.
#include "session/session.h"

#include "model/ops.h"
#include "model/transaction.h"

#include <algorithm>
#include <memory>

bool VRESession::importPatch(const synth_patch_t& imported) {
    if (!takesEdits()) return false;
    loadPatch(imported, VREPatchLoad::import);
    modified = false;
    importSaveBegun();
    return true;
}

VRESession::BankStart VRESession::prepareForBankOperation() {
    if (!isReady()) return BankStart::refused;
    // A save on its way (after naming a placeholder) goes out now; the editor then waits for
    // it, and the operation starts once it is done.
    if (scheduler.isTimerRunning(VRETimerId::saveAfterNaming)) {
        scheduler.stopTimer(VRETimerId::saveAfterNaming);
        saveNamedPatch();
        return isReady() ? prepareForBankOperation() : BankStart::afterSave;
    }
    // The edited patch goes back to the device before the operation's traffic.
    setComparing(false);
    // Edits still waiting for their batch reach the device first: an export leaves the
    // current patch as it is, and the device must hold the same.
    batcher.flushIfWaiting();
    feedback.stop();
    batcher.endStep();
    feedback.clearShown();
    feedbackDidClear();
    return BankStart::now;
}

void VRESession::waitForSave(VREBankOperation operation, const synth_patch_t* entries, bool resetting, unsigned first,
                             unsigned count) {
    waitingOperation = operation;
    waitingResetting = resetting;
    waitingFirst = first;
    waitingCount = count;
    waitingEntries.reset();
    if (entries != nullptr) {
        waitingEntries.reset(new synth_patch_t[count]);
        std::copy(entries, entries + count, waitingEntries.get());
    }
    commandStatusChanged();
}

void VRESession::dropWaitingBankOperation(VREBankOutcome outcome) {
    const VREBankOperation operation = waitingOperation;
    if (operation == VREBankOperation::none) return;
    waitingOperation = VREBankOperation::none;
    waitingEntries.reset();
    commandStatusChanged();
    listener.sessionBankOperationDidEnd(operation, outcome);
}

void VRESession::resumeWhenReady() {
    if (!isReady()) return;
    if (waitingOperation != VREBankOperation::none) {
        const VREBankOperation operation = waitingOperation;
        const std::unique_ptr<synth_patch_t[]> entries = std::move(waitingEntries);
        waitingOperation = VREBankOperation::none;
        const bool started = operation == VREBankOperation::import
                                 ? startImport(waitingFirst, entries.get(), waitingCount, waitingResetting)
                                 : exportBank();
        // Ready, with no save in its naming delay: it starts; should it not, it is not left
        // hanging.
        if (!started && bankOperation() == VREBankOperation::none)
            listener.sessionBankOperationDidEnd(operation, VREBankOutcome::cancelled);
        if (!isReady()) return;
    }
    if (!patchAction) return;
    std::function<void()> action = std::move(patchAction);
    patchAction = nullptr;
    if (patchActionSlot == patchNumber) action();
}

bool VRESession::runForPatch(int slot, std::function<void()> action) {
    if (!action || !isConnected() || slot != patchNumber) {
        patchAction = nullptr;
        return false;
    }
    patchAction = std::move(action);
    patchActionSlot = slot;
    resumeWhenReady();
    return true;
}

bool VRESession::importBank(const synth_patch_t* entries, bool resetting) {
    return startImport(0, entries, synth_patch_bank_size, resetting);
}

bool VRESession::importBankRange(unsigned first, const synth_patch_t* patches, unsigned count) {
    return startImport(first, patches, count, false);
}

bool VRESession::startImport(unsigned first, const synth_patch_t* patches, unsigned count, bool resetting) {
    if (patches == nullptr || count == 0 || first >= synth_patch_bank_size || count > synth_patch_bank_size - first)
        return false;
    switch (prepareForBankOperation()) {
        case BankStart::refused:
            return false;
        case BankStart::afterSave:
            waitForSave(VREBankOperation::import, patches, resetting, first, count);
            return true;
        case BankStart::now:
            break;
    }
    if (first == 0 && count == synth_patch_bank_size)
        transfer.beginImport(patches, resetting);
    else
        transfer.beginImportRange(patches, first, count);
    return bankOperationBegun();
}

bool VRESession::resetBank() {
    std::unique_ptr<synth_patch_t[]> defaults(new synth_patch_t[synth_patch_bank_size]);
    for (unsigned i = 0; i < synth_patch_bank_size; ++i) defaults[i] = synth_patch_default();
    return importBank(defaults.get(), true);
}

bool VRESession::exportBank() {
    switch (prepareForBankOperation()) {
        case BankStart::refused:
            return false;
        case BankStart::afterSave:
            waitForSave(VREBankOperation::exportBank, nullptr, false);
            return true;
        case BankStart::now:
            break;
    }
    transfer.beginExport();
    return bankOperationBegun();
}

void VRESession::cancelBankOperation() {
    dropWaitingBankOperation(VREBankOutcome::cancelled);
    transfer.cancel();
}

void VRESession::bankEntriesDidChange(unsigned first, unsigned last) {
    for (unsigned i = first; i <= last && i < synth_patch_bank_size; ++i) {
        const synth_patch_metadata_t metadata = synth_patch_metadata(&transfer.entry(i));
        if (int(i) == patchNumber && transfer.operation() == VREBankOperation::exportBank) {
            // The device's stored entry; the list keeps showing the patch being edited, whose
            // name may differ from the stored one without the patch counting as modified (a
            // rename made on the device).
            savedMetadata = metadata;
            explorer.rememberStored(transfer.entry(i));
        } else {
            bank[i] = metadata;
            // Written into the current patch's slot: the stored entry, which the list shows again
            // when the patch is left (the device may change patch before the operation ends).
            if (int(i) == patchNumber) savedMetadata = metadata;
        }
    }
    listener.sessionBankDidChange();
}

void VRESession::bankProgressDidChange(const VREBankProgress& progress) {
    listener.sessionBankOperationDidProgress(progress);
}

void VRESession::bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) {
    if (outcome == VREBankOutcome::disconnected || !isConnected()) {
        listener.sessionBankOperationDidEnd(operation, outcome);
        return;
    }
    feedbackDidClear();
    batcher.endRemoteRun();
    const bool patchChanged = phaseAfterBankOperation == VRELinkPhase::awaitingPatch;
    bankOperationEnded();
    if (!patchChanged) {
        if (operation == VREBankOperation::import && unsigned(patchNumber) >= transfer.firstEntry() &&
            unsigned(patchNumber) < transfer.index()) {
            // The device's entry under the current patch was replaced: the editor loads it afresh,
            // with no way back to what it held before.
            savedMetadata = bank[patchNumber];
            loadPatch(transfer.entry(unsigned(patchNumber)), VREPatchLoad::freshLoad);
            modified = false;
        }
        feedback.restart();
        feedback.updatePresenter();
    }
    listener.sessionBankDidChange();
    commandStatusChanged();
    listener.sessionBankOperationDidEnd(operation, outcome);
    resumeWhenReady();
}

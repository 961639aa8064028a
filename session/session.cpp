#include "session/session.h"

#include "link/live_frame.h"
#include "link/remote_protocol.h"
#include "model/autofill.h"
#include "model/ops.h"
#include "model/patch_text.h"
#include "model/random.h"
#include "session/link_rules.h"

#include <cstring>
#include <initializer_list>

VRESession::VRESession(VRELinkPort& p, VREScheduler& s, VRESessionListener& l) : port(p), scheduler(s), listener(l) {}

// ---------------------------------------------------------------------------
// Lifecycle

void VRESession::start() {
    connect();
    tickCount = 0;
    scheduler.startTimer(VRETimerId::tick, tickPeriodMs);
    feedback.updatePresenter();
}

void VRESession::stop() {
    disconnect();
    stopAllTimers();
}

void VRESession::disconnect() {
    // A compare ends with the edited patch back on the device while the port is still open.
    endExploring(true);
    sendPendingSave();
    // The device leaves the operation as it does on Cancel, while the port is still open.
    transfer.abandon(true);
    closeLink();
}

void VRESession::stopAllTimers() {
    for (unsigned i = 0; i < VRETimerCount; ++i) scheduler.stopTimer(VRETimerId(i));
}

void VRESession::timerDidFire(VRETimerId id) {
    if (VRETimerIsOneShot(id)) scheduler.stopTimer(id);
    switch (id) {
        case VRETimerId::tick:
            tick();
            break;
        case VRETimerId::transaction:
            batcher.timerDidFire();
            break;
        case VRETimerId::snapshot:
            feedback.snapshotTimerDidFire();
            break;
        case VRETimerId::saveAfterImport:
            if (linkPhase == VRELinkPhase::importSaving) saveNow();
            break;
        case VRETimerId::saveAfterNaming:
            saveNamedPatch();
            break;
        case VRETimerId::presenter:
            feedback.presenterTimerDidFire();
            break;
        case VRETimerId::bankStep:
            transfer.stepTimerDidFire();
            break;
        case VRETimerId::bankWatchdog:
            transfer.watchdogDidFire();
            break;
        case VRETimerId::chunk:
            chunks.timerDidFire();
            break;
        case VRETimerId::saveWatchdog:
            saveUnanswered();
            break;
        case VRETimerId::handshake:
            // The handshake's, before the link starts.
            break;
    }
}

// ---------------------------------------------------------------------------
// The phase and its transitions

void VRESession::enterPhase(VRELinkPhase next) {
    linkPhase = next;
    refreshEnabled();
    commandStatusChanged();
}

void VRESession::refreshEnabled() {
    const bool ready = isReady();
    // A gesture whose end the views may never report (the editor went away under the mouse)
    // stops grouping here, so the next edit makes its own undo step.
    if (!ready) batcher.endStep();
    if (enabled == ready) return;
    enabled = ready;
    listener.sessionEnabledDidChange(enabled);
}

void VRESession::connect() {
    ++generation;
    // An operation of an earlier link cannot go on in this one, nor an action for its patch.
    transfer.abandon();
    dropWaitingBankOperation(VREBankOutcome::disconnected);
    patchAction = nullptr;
    phaseAfterBankOperation = VRELinkPhase::ready;
    lastRequestTick = 0;
    selection.reset();
    history.clear();
    endExploring(false);
    explorer.forgetStored();
    patch = synth_patch_t{};
    patchNumber = 0;
    // Nothing of an earlier link may leak into this one: stale pending changes would be echoed
    // to the device. The snapshot image stays: the device goes on sending what changed since
    // its previous answer, across connections, so only the decoded record starts afresh.
    modified = confirmDiscard = false;
    batcher.reset();
    feedback.clearShown();
    feedback.clearImage();
    chunks.stop();
    chunkReader.reset();
    scheduler.stopTimer(VRETimerId::saveWatchdog);
    enterPhase(VRELinkPhase::awaitingBank);
    requestBank();
}

void VRESession::closeLink() {
    ++generation;
    endExploring(false);
    linkPhase = VRELinkPhase::disconnected;
    transfer.abandon();
    dropWaitingBankOperation(VREBankOutcome::disconnected);
    patchAction = nullptr;
    scheduler.stopTimer(VRETimerId::saveWatchdog);
    enterPhase(VRELinkPhase::disconnected);
}

void VRESession::bankArrived() {
    if (linkPhase != VRELinkPhase::awaitingBank) return;
    enterPhase(VRELinkPhase::awaitingPatch);
    listener.sessionBankDidChange();
    requestPatch();
}

void VRESession::bankStale() {
    if (linkPhase != VRELinkPhase::awaitingPatch) return;
    enterPhase(VRELinkPhase::awaitingBank);
    requestBank();
}

void VRESession::leavePatch() {
    ++generation;
    // The device has left the patch or is about to: nothing goes back to it.
    endExploring(false);
    explorer.forgetStored();
    modified = false;
    // A save of the patch being left is settled by the change: its answer may never come
    // while no patch is loaded, and waiting for it would keep the editor from ever being ready.
    // A save scheduled for the patch being left must not hit the next one.
    for (auto id : {VRETimerId::saveAfterNaming, VRETimerId::saveAfterImport, VRETimerId::saveWatchdog})
        scheduler.stopTimer(id);
    feedback.stop();
    // The rest of an abandoned transfer is never sent; free the writer for the next one.
    chunks.stop();
    batcher.reset();
    feedback.clearShown();
    feedback.clearImage();
    feedbackDidClear();
    enterPhase(VRELinkPhase::awaitingPatch);
    listener.sessionBankDidChange();
}

void VRESession::dumpAccepted() { enterPhase(VRELinkPhase::ready); }

void VRESession::saveSent() {
    modified = false;
    deviceNamedDuringSave = false;
    saveRepeatsLeft = saveRepeats;
    scheduler.startTimer(VRETimerId::saveWatchdog, saveAnswerWaitMs);
    enterPhase(VRELinkPhase::saving);
    listener.sessionBankDidChange();
}

void VRESession::saveConfirmed() {
    if (linkPhase != VRELinkPhase::saving) return;
    scheduler.stopTimer(VRETimerId::saveWatchdog);
    ++confirmedSaves;
    enterPhase(VRELinkPhase::ready);
}

void VRESession::saveUnanswered() {
    if (linkPhase != VRELinkPhase::saving) return;
    if (saveRepeatsLeft > 0) {
        // Storing the same patch twice into the same slot does no harm; a lost request does.
        --saveRepeatsLeft;
        chunks.save();
        scheduler.startTimer(VRETimerId::saveWatchdog, saveAnswerWaitMs);
        return;
    }
    // Whether the device stored the patch is not known: the user may save again.
    modified = true;
    enterPhase(VRELinkPhase::ready);
    listener.sessionBankDidChange();
    listener.sessionSaveWasNotConfirmed();
    resumeWhenReady();
}

void VRESession::importSaveBegun() {
    scheduler.startTimer(VRETimerId::saveAfterImport, savePeriodMs);
    enterPhase(VRELinkPhase::importSaving);
}

bool VRESession::bankOperationBegun() {
    if (transfer.operation() == VREBankOperation::none) return false;
    phaseAfterBankOperation = VRELinkPhase::ready;
    enterPhase(VRELinkPhase::bankOperation);
    return true;
}

void VRESession::bankOperationEnded() {
    if (linkPhase != VRELinkPhase::bankOperation) return;
    if (phaseAfterBankOperation == VRELinkPhase::awaitingPatch) {
        bank[patchNumber] = savedMetadata;
        leavePatch();
        return;
    }
    enterPhase(VRELinkPhase::ready);
}

// ---------------------------------------------------------------------------
// The tick

void VRESession::tick() {
    if (tickCount % 10 == 0) {
        checkPortStillExists();
        if (uint32_t(tickCount - lastRequestTick) > 10) {
            if (linkPhase == VRELinkPhase::awaitingBank) {
                requestBank();
            } else if (linkPhase == VRELinkPhase::awaitingPatch && selection) {
                // Our selection may have been lost, so it goes again (a plain request alone
                // would bring the patch the device is on); and a device that sends the patch
                // only when asked is asked. A dump of another patch is dropped on arrival.
                sendSelectPatch(selection->awaited);
                requestPatch();
            } else if (linkPhase == VRELinkPhase::awaitingPatch) {
                requestPatch();
            }
        }
    }
    ++tickCount;
}

void VRESession::checkPortStillExists() {
    if (!isConnected()) return;
    if (!port.stillExists()) {
        // Nothing can reach the device any more.
        closeLink();
        listener.sessionDidDisconnect();
        return;
    }
    if (isReady()) sendKeepAlive();
}

// ---------------------------------------------------------------------------
// The current patch

synth_patch_metadata_t& VRESession::bankMetadataForPatch(int index) {
    return bank[index >= 0 && index < int(synth_patch_bank_size) ? index : 0];
}

const synth_patch_metadata_t& VRESession::bankMetadataForPatch(int index) const {
    return bank[index >= 0 && index < int(synth_patch_bank_size) ? index : 0];
}

void VRESession::bankSelectPatch(int index) {
    if (!isReady() || index == patchNumber || index < 0 || index >= int(synth_patch_bank_size)) return;
    // A Save pressed in the naming delay goes out before the selection, and the device stores
    // the slot being left; nothing is left to discard.
    sendPendingSave();
    if (modified && confirmDiscard && !listener.sessionAskDiscardChanges()) {
        // The list re-selects the current slot.
        listener.sessionBankDidChange();
        return;
    }
    bank[patchNumber] = savedMetadata;
    selection = Selection{index, patchNumber};
    patchNumber = index;
    leavePatch();
    sendSelectPatch(index);
    // Asked at once, a device that sends the patch only when asked answers without waiting for
    // the tick, and answers in order: whatever it sends before the patch, it sent before it
    // took the selection (a save made on it names the slot left). A device that sends the
    // patch by itself sends it twice; the second is not taken.
    requestPatch();
}

void VRESession::sendSelectPatch(int index) {
    uint8_t payload[2];
    if (const unsigned size = remote_build_select_patch(uint32_t(index), payload)) sendRemoteCommand(payload, size);
}

void VRESession::save() {
    // A second Save while the first is on its way would store twice.
    if (!isReady() || scheduler.isTimerRunning(VRETimerId::saveAfterNaming)) return;
    // The edited patch is what is saved, and what the device plays from now on.
    setComparing(false);
    if (VREPatchNameIsPlaceholder(patch.name)) {
        char name[synth_patch_name_size + 1];
        VREDefaultPatchName(patchNumber, name);
        setPatchName(name);
        sendRemotePatchNameUpdate();
        listener.sessionBankDidChange();
        commandStatusChanged();
        scheduler.startTimer(VRETimerId::saveAfterNaming, savePeriodMs);
        return;
    }
    saveNow();
}

bool VRESession::saveThen(std::function<void(bool saved)> done) {
    if (!isReady()) return false;
    save();
    // The naming delay is skipped, as when leaving the patch: the name goes out first.
    sendPendingSave();
    if (!isSavePending()) return false;
    const uint32_t before = confirmedSaves;
    const uint32_t asked = generation;
    runForPatch(patchNumber, [this, before, asked, done = std::move(done)] {
        // The patch was left and loaded again meanwhile: the answer is of no use any more.
        if (done && generation == asked) done(confirmedSaves != before);
    });
    return true;
}

void VRESession::saveNamedPatch() {
    // An undo during the naming delay can bring the placeholder name back. A patch stored
    // under it reads as empty to the device, whose bank export then drops its contents:
    // it is named again, and saved after another delay.
    if (VREPatchNameIsPlaceholder(patch.name))
        save();
    else
        saveNow();
}

void VRESession::sendPendingSave() {
    if (scheduler.isTimerRunning(VRETimerId::saveAfterNaming)) {
        scheduler.stopTimer(VRETimerId::saveAfterNaming);
        // An undo in the delay may have brought the placeholder back; the device's name update
        // goes out before the save, so the patch is not stored under it.
        if (VREPatchNameIsPlaceholder(patch.name)) {
            char name[synth_patch_name_size + 1];
            VREDefaultPatchName(patchNumber, name);
            setPatchName(name);
            sendRemotePatchNameUpdate();
            listener.sessionBankDidChange();
        }
        saveNow();
    } else if (linkPhase == VRELinkPhase::importSaving) {
        saveNow();
    }
    chunks.finishForSave();
}

void VRESession::saveNow() {
    // Without a loaded patch of ours there is nothing to save; a save on its way is not doubled.
    if (linkPhase != VRELinkPhase::ready && linkPhase != VRELinkPhase::importSaving) return;
    scheduler.stopTimer(VRETimerId::saveAfterImport);
    setComparing(false);
    // The device stores what the editor shows: the batch still waiting on its timer goes out
    // first, and a whole patch still going out in chunks (with the edits held back behind it)
    // is finished before the save request follows it.
    batcher.flushIfWaiting();
    explorer.saveSent();
    chunks.save();
    saveSent();
}

void VRESession::showPatchNameInBank() {
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
}

void VRESession::setPatchName(const char* name) {
    std::memset(patch.name, 0, sizeof patch.name);
    for (unsigned i = 0; i < synth_patch_name_size && name[i] != 0; ++i) patch.name[i] = name[i];
    showPatchNameInBank();
}

void VRESession::updatePatchColor() {
    const uint8_t* colour = synth_patch_param(patch.param, {0, 0, 1});
    if (colour == nullptr) return;
    bank[patchNumber].color = *colour;
    listener.sessionPatchColourDidChange(*colour);
}

// ---------------------------------------------------------------------------
// Feedback and focus

bool VRESession::snapshotRequestDue() {
    switch (linkPhase) {
        case VRELinkPhase::ready:
            sendCommand(VRERemoteCommandSnapshot);
            return true;
        case VRELinkPhase::importSaving:
        case VRELinkPhase::bankOperation:
            return true;
        default:
            return false;
    }
}

void VRESession::screenRequestDue() {
    if (isReady()) sendCommand(VRERemoteCommandScreenContents);
}

void VRESession::updateRemoteFollowsFocus() {
    if (listener.sessionSettings().remoteFollowsFocus) sendRemoteFocus(focusedModule);
}

void VRESession::focusOnModule(synth_metapatch_module_coords_t coords) {
    focusedModule = coords;
    propagateFocus();
}

void VRESession::propagateFocus() {
    if (listener.sessionSettings().remoteFollowsFocus) sendRemoteFocus(focusedModule);
    listener.sessionFocusDidChange(focusedModule);
    commandStatusChanged();
}

// ---------------------------------------------------------------------------
// Pending changes

void VRESession::batchIsDue(const synth_patch_update_t& update) {
    propagateUpdate(update, true);
    if (!update.empty()) modified = true;
    commandStatusChanged();
}

void VRESession::propagateUpdate(const synth_patch_update_t& update, bool send) {
    const bool wasModified = modified;
    const auto general = update[0];
    if (general.is_whole_module() || general.state == 1) updatePatchColor();
    uint8_t wholeModule = 0;
    if (update.whole_module_update_count(&wholeModule) == 1) focusOnModule(synth_metapatch.module_coords[wholeModule]);
    updateCPULoad();
    if (send) sendRemoteUpdate(update);
    listener.sessionPatchDidUpdate(update);
    if (!update.empty() && !batcher.isFreshLoad()) modified = true;
    batcher.setFreshLoad(false);
    // The list shows "(modified)".
    if (modified != wasModified) listener.sessionBankDidChange();
}

// ---------------------------------------------------------------------------
// Sending

void VRESession::sendRemoteCommand(const uint8_t* payload, unsigned size) {
    if (!isConnected()) return;
    uint8_t message[remote_message_capacity];
    const unsigned length = remote_frame_write(payload, size, message, sizeof message);
    if (length != 0) port.send(message, length);
}

void VRESession::sendCommand(uint8_t code) {
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(code, payload));
}

void VRESession::chunksDidGoOut() {
    // These edits are in the editor's patch already: they go out even if the editor has
    // stopped being ready since (a save is waiting behind them).
    const synth_patch_update_t update = batcher.takeDeferred();
    if (!update.empty()) sendUpdateNow(update);
}

void VRESession::requestBank() {
    sendCommand(VRERemoteCommandBank);
    lastRequestTick = tickCount;
}

void VRESession::requestPatch() {
    sendCommand(VRERemoteCommandPatch);
    lastRequestTick = tickCount;
}

void VRESession::sendRemoteFocus(synth_metapatch_module_coords_t coords) {
    if (!isReady()) return;
    uint8_t payload[2];
    if (const unsigned size = remote_build_focus(synth_metapatch_module_index(coords), payload))
        sendRemoteCommand(payload, size);
}

void VRESession::sendRemotePatchNameUpdate() {
    uint8_t payload[remote_patch_name_max_size];
    sendRemoteCommand(payload, remote_build_patch_name(patch.name, payload));
}

void VRESession::sendKeepAlive() {
    if (isReady()) sendRemoteCommand(nullptr, 0);
}

void VRESession::sendRemoteUpdate(const synth_patch_update_t& update) {
    const bool saveWaits = linkPhase == VRELinkPhase::saving || linkPhase == VRELinkPhase::importSaving;
    // A change made on the device while our whole patch is still arriving is overwritten by
    // it there: it goes back after the whole patch, before the save waiting behind it.
    if (saveWaits && chunks.isSending()) {
        batcher.defer(update);
        return;
    }
    // Once it has gone out, a change reported while the save waits may still have been made
    // before the whole patch reached the device, and overwritten by it: it goes back as when
    // ready (after the save request; the device holds it again, unstored).
    if (!isReady() && !saveWaits) return;
    sendUpdateNow(update);
}

void VRESession::sendUpdateNow(const synth_patch_update_t& update) {
    if (!isPatchReceived()) return;
    if (update.is_whole_patch()) {
        // The whole patch carries every held-back change as well.
        batcher.dropDeferred();
        uint8_t payload[remote_whole_patch_size];
        const unsigned size = remote_build_whole_patch(patch.param, batcher.isFreshLoad(), payload);
        chunks.send(payload, size, true);
        return;
    }
    if (chunks.isSending()) {
        batcher.defer(update);
        return;
    }
    // A batch that changed most of the patch (a blend, a wide mutation) is fewer bytes as the
    // whole patch; nothing else is going out in chunks, and later batches wait behind it.
    remote_build_update(patch.param, update, [this](const uint8_t* payload, unsigned size, bool chunked) {
        if (chunked)
            chunks.send(payload, size, false);
        else
            sendRemoteCommand(payload, size);
    });
}

// ---------------------------------------------------------------------------
// Editing and undo

void VRESession::pushTransaction(const synth_patch_transaction_t& transaction) { pushTransactions(&transaction, 1); }

bool VRESession::pushTransactions(const synth_patch_transaction_t* list, unsigned count) {
    if (!takesEdits() || list == nullptr || count == 0) return false;
    const synth_patch_t before = patch;
    synth_patch_update_t changes;
    synth_patch_transaction_process(patch.param, list, count, changes);
    if (changes.empty()) return false;
    if (batcher.localEditStartsStep()) history.push(before);
    batcher.add(changes);
    return true;
}

void VRESession::undo() {
    if (canUndo()) restoreCheckpoint(history.undo(patch));
}

void VRESession::redo() {
    if (canRedo()) restoreCheckpoint(history.redo());
}

void VRESession::restoreCheckpoint(const synth_patch_t* state) {
    if (state != nullptr) loadPatch(*state, VREPatchLoad::undoRedo);
}

void VRESession::loadPatch(const synth_patch_t& incoming, VREPatchLoad kind) {
    ++generation;
    endExploring(false);
    switch (kind) {
        case VREPatchLoad::deviceDump:
        case VREPatchLoad::freshLoad:
            // No way back to what the editor held before.
            history.clear();
            batcher.endStep();
            break;
        case VREPatchLoad::import:
        case VREPatchLoad::paste:
        case VREPatchLoad::parameters:
            history.push(patch);
            break;
        case VREPatchLoad::undoRedo:
            break;
    }
    patch = incoming;
    patch.name_end = 0;
    // Stored into the slot as it is.
    if (kind == VREPatchLoad::freshLoad) explorer.rememberStored(patch);
    // Every interpreted byte of outside data is brought into its type's range.
    if (kind == VREPatchLoad::import) synth_patch_clamp_to_types(patch.param);
    // The whole patch supersedes whatever batch was waiting.
    batcher.dropBatch();
    showPatchNameInBank();
    // A fresh load: the device takes the patch as stored, and it does not count as modified.
    batcher.setFreshLoad(kind == VREPatchLoad::deviceDump || kind == VREPatchLoad::freshLoad ||
                         kind == VREPatchLoad::import);
    synth_patch_update_t all;
    all.update_all();
    // The device's own patch is not sent back.
    propagateUpdate(all, kind != VREPatchLoad::deviceDump);
    updatePatchColor();
    // The device keeps its name for new parameters, and has the name of what it sent or stored.
    if (kind == VREPatchLoad::undoRedo || kind == VREPatchLoad::import || kind == VREPatchLoad::paste)
        sendRemotePatchNameUpdate();
    listener.sessionBankDidChange();
    commandStatusChanged();
}

bool VRESession::pasteToCurrentPatch(const synth_patch_t& pasted) {
    if (!takesEdits()) return false;
    loadPatch(pasted, VREPatchLoad::paste);
    return true;
}

bool VRESession::resetCurrentPatch() {
    if (!takesEdits()) return false;
    loadPatch(synth_patch_default(), VREPatchLoad::paste);
    return true;
}

bool VRESession::randomizeCurrentPatch(uint64_t seed) {
    if (!takesEdits()) return false;
    synth_patch_t next = patch;
    synth_random_t random(seed);
    synth_metapatch_init_random(next.param, random);
    loadPatch(next, VREPatchLoad::parameters);
    return true;
}

template <typename Operation>
bool VRESession::applyPatchOperation(Operation&& operation) {
    if (!takesEdits()) return false;
    history.push(patch);
    synth_patch_update_t changes;
    operation(patch.param, [&](const synth_patch_transaction_t& t) {
        synth_patch_transaction_process(patch.param, &t, 1, changes);
        return true;
    });
    // A local edit ends a run of the device's changes; changes made through transactions
    // join the batch already waiting, so nothing is sent twice.
    batcher.endRemoteRun();
    batcher.add(changes);
    batcher.flush();
    return true;
}

bool VRESession::compactCurrentPatch() {
    return applyPatchOperation([](uint8_t* data, synth_patch_transaction_callback_t callback) {
        for (uint8_t s :
             {synth_metapatch_section_id_fx, synth_metapatch_section_id_mod, synth_metapatch_section_id_mappings})
            synth_patch_operation_compact_section(data, s, callback);
    });
}

bool VRESession::autofillMatrix() {
    return applyPatchOperation([](uint8_t* data, synth_patch_transaction_callback_t callback) {
        synth_patch_operation_autofill_matrix(data, callback);
    });
}

bool VRESession::unmapMatrix() {
    return applyPatchOperation([](uint8_t* data, synth_patch_transaction_callback_t callback) {
        synth_patch_operation_remove_matrix_mappings(data, callback);
    });
}

bool VRESession::renameCurrentPatch(const char* utf8Name) {
    if (!takesEdits() || utf8Name == nullptr || synth_utf8_character_count(utf8Name) < 2) return false;
    history.push(patch);
    synth_patch_set_name_utf8(patch.name, utf8Name);
    patch.name_end = 0;
    // A new name is an edit like any other: the device marks its patch modified too.
    modified = true;
    showPatchNameInBank();
    sendRemotePatchNameUpdate();
    listener.sessionBankDidChange();
    commandStatusChanged();
    return true;
}

void VRESession::copyModule(synth_metapatch_module_coords_t coords) {
    if (clipboard.copy(patch.param, coords)) commandStatusChanged();
}

bool VRESession::pasteToModule(synth_metapatch_module_coords_t coords) {
    if (!takesEdits() || !clipboard.canPaste(coords) || synth_metapatch_module(patch.param, coords) == nullptr)
        return false;
    synth_patch_transaction_t list[synth_patch_module_max_param_size];
    const unsigned count = clipboard.pasteTransactions(coords, list);
    if (count == 0) return false;
    pushTransactions(list, count);
    return true;
}

// ---------------------------------------------------------------------------
// Receiving

void VRESession::processRemoteResponse(const uint8_t* payload, unsigned size) {
    switch (VREClassifyRemotePayload(linkPhase, payload, size)) {
        case VRERemoteAction::ignore:
            break;
        case VRERemoteAction::chunk:
            // A reassembled payload is never itself a chunk; handling it as one would feed
            // the reader its own buffer.
            if (chunkReader.process(payload + 1, size - 1) && chunkReader.size() > 0 &&
                chunkReader.data()[0] != VRERemoteCommandChunk)
                processRemoteResponse(chunkReader.data(), chunkReader.size());
            break;
        case VRERemoteAction::screenContents:
            listener.sessionScreenContentsDidArrive(payload + 1, size - 1);
            break;
        case VRERemoteAction::bank:
            receiveBank(payload, size);
            break;
        case VRERemoteAction::patchDump:
            receivePatchDump(payload, size);
            break;
        case VRERemoteAction::patchChanged:
            receivePatchChanged();
            break;
        case VRERemoteAction::savedBeforeTheChange:
            receiveSavedBeforeTheChange(payload, size);
            break;
        case VRERemoteAction::saved:
            receiveSaved(payload, size);
            break;
        case VRERemoteAction::focus:
            receiveFocus(payload, size);
            break;
        case VRERemoteAction::snapshot:
            receiveSnapshot(payload, size);
            break;
        case VRERemoteAction::patchName:
            receivePatchName(payload, size);
            break;
        case VRERemoteAction::bankOperation:
            transfer.received(payload, size);
            break;
        case VRERemoteAction::moduleUpdate:
            receiveModuleUpdate(payload, size);
            break;
    }
}

void VRESession::receiveBank(const uint8_t* payload, unsigned size) {
    if (!remote_parse_bank_metadata(payload, size, bank)) return;
    bankArrived();
}

void VRESession::receivePatchDump(const uint8_t* payload, unsigned size) {
    // Also refuses a patch number outside the bank, which would index past its entries.
    remote_patch_dump_t dump;
    if (!remote_parse_patch_dump(payload, size, dump)) return;
    // After a selection of ours, a dump of another patch left the device before it took the
    // selection (a patch changed on the device meanwhile): the device answers the selection
    // next. Taking the older dump would leave the editor on another patch than the device's.
    if (selection && dump.number != selection->awaited) return;
    selection.reset();
    patchNumber = dump.number;
    modified = dump.modified;
    confirmDiscard = dump.confirm_discard;
    // A modified patch's name and colour are not what the slot stores: the entry the bank
    // reported stays the one restored when the patch is left.
    const synth_patch_metadata_t stored = bank[patchNumber];
    dumpAccepted();
    feedbackDidClear();
    loadPatch(dump.patch, VREPatchLoad::deviceDump);
    savedMetadata = modified ? stored : bank[patchNumber];
    // A modified patch is not what the slot stores, and what it stores is not known.
    if (modified)
        explorer.forgetStored();
    else
        explorer.rememberStored(patch);

    propagateFocus();
    feedback.restart();
    feedback.updatePresenter();
    updateRemoteFollowsFocus();
    resumeWhenReady();
}

void VRESession::receivePatchChanged() {
    if (linkPhase == VRELinkPhase::bankOperation) {
        // The operation goes on; the device's patch is fetched after it.
        phaseAfterBankOperation = VRELinkPhase::awaitingPatch;
        return;
    }
    bank[patchNumber] = savedMetadata;
    leavePatch();
}

void VRESession::receiveSaved(const uint8_t* payload, unsigned size) {
    char name[synth_patch_name_size + 1];
    bool hasName = false;
    if (!remote_parse_saved(payload, size, name, hasName)) return;
    feedback.restart();
    if (deviceNamedDuringSave && linkPhase == VRELinkPhase::saving) {
        // The device's user renamed while our save was on its way, and that name went back
        // after the request: the device stored one of the two names, and has ours now.
        if (!hasName) {
            // Which one is not known; stored again, it is the one both sides show.
            deviceNamedDuringSave = false;
            chunks.save();
            scheduler.startTimer(VRETimerId::saveWatchdog, saveAnswerWaitMs);
            return;
        }
        savedMetadata = bank[patchNumber];
        std::memcpy(savedMetadata.name, name, sizeof savedMetadata.name);
        modified = std::strncmp(name, patch.name, synth_patch_name_size) != 0;
    } else {
        if (hasName) setPatchName(name);
        savedMetadata = bank[patchNumber];
    }
    explorer.saved(linkPhase == VRELinkPhase::saving, patch);
    saveConfirmed();
    listener.sessionBankDidChange();
    commandStatusChanged();
    resumeWhenReady();
}

void VRESession::receiveSavedBeforeTheChange(const uint8_t* payload, unsigned size) {
    char name[synth_patch_name_size + 1];
    bool hasName = false;
    if (!remote_parse_saved(payload, size, name, hasName)) return;
    if (selection && hasName) {
        // Saved on the device before it took our selection (the patch is asked for with it,
        // and the device answers in order): the name is the stored one of the slot left.
        std::memcpy(bank[selection->leftSlot].name, name, sizeof bank[selection->leftSlot].name);
        listener.sessionBankDidChange();
        return;
    }
    // The slot is not known (the device changed patch by itself, perhaps more than once, and
    // saved before sending it), or the name is not: the bank is read again, then the patch.
    bankStale();
}

void VRESession::receiveFocus(const uint8_t* payload, unsigned size) {
    uint8_t index = 0;
    if (remote_parse_focus(payload, size, index)) focusOnModule(synth_metapatch.module_coords[index]);
}

void VRESession::receiveSnapshot(const uint8_t* payload, unsigned size) {
    const uint8_t* diff = nullptr;
    unsigned diffSize = 0;
    if (!remote_parse_snapshot(payload, size, diff, diffSize)) return;
    // Without a patch to show it with, the answer only goes into the image.
    if (!feedback.receive(diff, diffSize, scheduler.nowMs(), isPatchReceived())) return;
    updateCPULoad();
    listener.sessionSnapshotDidUpdate(feedback.snapshot());
}

void VRESession::receivePatchName(const uint8_t* payload, unsigned size) {
    // The name is zero-filled past what the payload carries.
    char name[synth_patch_name_size + 1];
    if (!remote_parse_patch_name(payload, size, name)) return;
    setPatchName(name);
    // Sent back, as the device's knobs are: a name of ours on its way when the device's user
    // renamed lands after the rename there, and each side would keep the other's name.
    sendRemotePatchNameUpdate();
    if (linkPhase == VRELinkPhase::saving) deviceNamedDuringSave = true;
    updatePatchColor();
    listener.sessionBankDidChange();
}

void VRESession::receiveModuleUpdate(const uint8_t* payload, unsigned size) {
    remote_module_update_t update;
    if (!remote_parse_module_update(payload, size, update)) return;
    explorer.deviceEdited();
    // A change made on the device ends a compare: the edited patch goes back, and the change
    // is taken into it (when it fits) and sent after it.
    setComparing(false);
    if (!remote_module_update_accept(patch.param, update)) return;
    if (batcher.remoteEditStartsStep()) history.push(patch);
    synth_patch_update_t changes;
    remote_module_update_apply(patch.param, update, changes);
    batcher.add(changes);
}

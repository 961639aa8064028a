#include "session/session.h"

#include "session/link_rules.h"
#include "link/live_frame.h"
#include "model/autofill.h"
#include "model/ops.h"
#include "model/patch_text.h"
#include "model/random.h"
#include "link/remote_protocol.h"

#include <cstring>
#include <initializer_list>

VRESession::VRESession(VRELinkPort& p, VREScheduler& s, VRESessionListener& l) : port(p), scheduler(s), listener(l) {}

// ---------------------------------------------------------------------------
// Lifecycle

void VRESession::start() {
    connect();
    tickCount = 0;
    scheduler.startTimer(VRETimerId::tick, tickPeriodMs);
    updateShowsPresenter();
    chopWriter.reset();
    chopReader.reset();
    deferredUpdate = synth_patch_update_t{};
}

void VRESession::stop() {
    disconnect();
    stopAllTimers();
}

void VRESession::stopAllTimers() {
    for (unsigned i = 0; i < VRETimerCount; ++i) scheduler.stopTimer(VRETimerId(i));
}

void VRESession::connect() {
    ++generation;
    connected = true;
    bankReceived = patchReceived = savePending = false;
    // An operation of an earlier link cannot go on in this one.
    transfer.abandon();
    importSaveWaiting = false;
    lastRequestTick = 0;
    awaitedPatch = leftPatch = -1;
    transactionCoalescence = false;
    clearUndoHistory();
    patch = synth_patch_t{};
    patchNumber = 0;
    remoteEditGrouping = false;
    // Nothing of an earlier link may leak into this one: stale pending changes would be echoed
    // to the device. The snapshot image stays: the device goes on sending what changed since
    // its previous answer, across connections, so only the decoded record starts afresh.
    modified = confirmDiscard = freshLoad = false;
    pendingUpdate = synth_patch_update_t{};
    deferredUpdate = synth_patch_update_t{};
    snapshot = synth_patch_snapshot_t{};
    snapshots.clear();
    chopWriter.reset();
    chopReader.reset();
    saveAfterChop = false;
    refreshEnabled();
    commandStatusChanged();
    requestBank();
}

void VRESession::disconnect() {
    ++generation;
    connected = bankReceived = patchReceived = false;
    importSaveWaiting = false;
    transfer.abandon();
    refreshEnabled();
    commandStatusChanged();
}

VRELinkPhase VRESession::phase() const {
    if (!connected) return VRELinkPhase::disconnected;
    if (!bankReceived) return VRELinkPhase::awaitingBank;
    if (!patchReceived) return VRELinkPhase::awaitingPatch;
    if (transfer.operation() != VREBankOperation::none) return VRELinkPhase::bankOperation;
    if (importSaveWaiting) return VRELinkPhase::importSaving;
    if (savePending) return VRELinkPhase::saving;
    return VRELinkPhase::ready;
}

void VRESession::refreshEnabled() {
    const bool ready = isReady();
    // A gesture whose end the views may never report (the editor went away under the mouse)
    // ends here, so the next edit makes its own undo step.
    if (!ready) {
        transactionCoalescence = false;
        // A gesture going on when readiness returns starts a new undo step (the history
        // may have been cleared meanwhile).
        gestureStepTaken = false;
    }
    if (enabled == ready) return;
    enabled = ready;
    listener.sessionEnabledDidChange(enabled);
}

void VRESession::timerDidFire(VRETimerId id) {
    if (VRETimerIsOneShot(id)) scheduler.stopTimer(id);
    switch (id) {
        case VRETimerId::tick:
            timerCallback();
            break;
        case VRETimerId::transaction:
            transactionTimerDidTick();
            break;
        case VRETimerId::snapshot:
            snapshotTimerDidTick();
            break;
        case VRETimerId::saveAfterImport:
            importSaveWaiting = false;
            saveNow();
            refreshEnabled();
            commandStatusChanged();
            break;
        case VRETimerId::saveAfterNaming:
            saveNamedPatch();
            break;
        case VRETimerId::presenter:
            presenterTimerDidTick();
            break;
        case VRETimerId::bankStep:
            startBankOperation();
            break;
        case VRETimerId::bankWatchdog:
            transfer.watchdogDidFire();
            break;
        case VRETimerId::chop:
            chopTimerDidTick();
            break;
    }
}

void VRESession::timerCallback() {
    if (tickCount % 10 == 0) {
        checkDevicesStillExist();
        if (connected && uint32_t(tickCount - lastRequestTick) > 10) {
            if (!bankReceived)
                requestBank();
            else if (!patchReceived && awaitedPatch >= 0) {
                // Our selection may have been lost, so it goes again (a plain request alone
                // would bring the patch the device is on); and a device that sends the patch
                // only when asked is asked. A dump of another patch is dropped on arrival.
                sendSelectPatch(awaitedPatch);
                requestPatch();
            } else if (!patchReceived)
                requestPatch();
        }
    }
    ++tickCount;
}

void VRESession::checkDevicesStillExist() {
    if (!connected) return;
    if (!port.stillExists()) {
        disconnect();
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
    if (modified && confirmDiscard && !listener.sessionAskDiscardChanges()) {
        // The list re-selects the current slot.
        listener.sessionBankDidChange();
        return;
    }
    bank[patchNumber] = savedMetadata;
    leftPatch = patchNumber;
    patchNumber = index;
    prepareForPatchChange();
    awaitedPatch = index;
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

void VRESession::prepareForPatchChange() {
    ++generation;
    patchReceived = false;
    modified = false;
    // A save of the patch being left is settled by the change: its answer may never come
    // while no patch is loaded, and a pending flag would keep the editor from ever being ready.
    savePending = false;
    importSaveWaiting = false;
    for (auto id : {VRETimerId::transaction, VRETimerId::snapshot, VRETimerId::presenter, VRETimerId::chop,
                    // A save scheduled for the patch being left must not hit the next one.
                    VRETimerId::saveAfterNaming, VRETimerId::saveAfterImport})
        scheduler.stopTimer(id);
    // The rest of an abandoned transfer is never sent; free the writer for the next one.
    chopWriter.reset();
    saveAfterChop = false;
    transactionCoalescence = false;
    deferredUpdate = synth_patch_update_t{};
    pendingUpdate = synth_patch_update_t{};
    snapshot = synth_patch_snapshot_t{};
    snapshots.clear();
    clearFeedback();
    refreshEnabled();
    commandStatusChanged();
    listener.sessionBankDidChange();
}

void VRESession::save() {
    // A second Save while the first is on its way would store twice.
    if (!isReady() || scheduler.isTimerRunning(VRETimerId::saveAfterNaming)) return;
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

void VRESession::saveNamedPatch() {
    // An undo during the naming delay can bring the placeholder name back. A patch stored
    // under it reads as empty to the device, whose bank export then drops its contents:
    // it is named again, and saved after another delay.
    if (VREPatchNameIsPlaceholder(patch.name))
        save();
    else
        saveNow();
}

void VRESession::saveNow() {
    // Without a loaded patch there is nothing of ours to save; a save on its way is not doubled.
    if (!connected || !patchReceived || savePending) return;
    // The device stores what the editor shows: the batch still waiting on its timer goes out
    // first, and a whole patch still going out in chunks (with the edits held back behind it)
    // is finished before the save request follows it.
    if (scheduler.isTimerRunning(VRETimerId::transaction)) transactionTimerDidTick();
    savePending = true;
    modified = false;
    if (chopWriter.is_done()) {
        uint8_t payload[1];
        sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSave, payload));
    } else {
        saveAfterChop = true;
    }
    refreshEnabled();
    listener.sessionBankDidChange();
    commandStatusChanged();
}

void VRESession::showPatchNameInBank() {
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
}

void VRESession::setPatchName(const char* name) {
    std::memset(patch.name, 0, sizeof patch.name);
    patch.name_end = 0;
    for (unsigned i = 0; i < synth_patch_name_size && name[i] != 0; ++i) patch.name[i] = name[i];
    showPatchNameInBank();
}

void VRESession::updatePatchColor() {
    const uint8_t* colour = synth_patch_param(patch.param, {0, 0, 1});
    if (colour == nullptr) return;
    bank[patchNumber].color = *colour;
    listener.sessionPatchColorDidChange(*colour);
}

// ---------------------------------------------------------------------------
// Feedback and focus

void VRESession::updateFeedbackSpeed() {
    feedbackEnabled = VRESnapshotPeriodMs(listener.sessionSettings().feedbackSpeed) != 0 && feedbackActive;
    if (scheduler.isTimerRunning(VRETimerId::snapshot)) {
        scheduler.stopTimer(VRETimerId::snapshot);
        restartSnapshotTimer();
    } else if (feedbackEnabled) {
        restartSnapshotTimer();
    }
}

void VRESession::restartSnapshotTimer() {
    const int period = VRESnapshotPeriodMs(listener.sessionSettings().feedbackSpeed);
    if (period == 0) {
        scheduler.stopTimer(VRETimerId::snapshot);
        clearFeedback();
        return;
    }
    scheduler.startTimer(VRETimerId::snapshot, unsigned(period));
}

void VRESession::snapshotTimerDidTick() {
    if (patchReceived && !savePending)
        sendRemoteSnapshotRequest();
    else
        scheduler.stopTimer(VRETimerId::snapshot);
}

void VRESession::activeWindowStatusDidChange(bool active) {
    feedbackActive = active || !listener.sessionSettings().feedbackFreezesWhenInactive;
    updateFeedbackSpeed();
}

void VRESession::clearFeedback() { listener.sessionFeedbackDidClear(); }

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

void VRESession::updateShowsPresenter() {
    if (listener.sessionSettings().showsPresenter) {
        if (!scheduler.isTimerRunning(VRETimerId::presenter))
            scheduler.startTimer(VRETimerId::presenter, presenterPeriodMs);
    } else {
        scheduler.stopTimer(VRETimerId::presenter);
    }
}

void VRESession::presenterTimerDidTick() { sendRemoteScreenContentsRequest(); }

// ---------------------------------------------------------------------------
// Pending changes

void VRESession::transactionTimerDidTick() {
    scheduler.stopTimer(VRETimerId::transaction);
    const synth_patch_update_t update = pendingUpdate;
    propagateUpdate(update, true);
    if (!update.empty()) modified = true;
    pendingUpdate = synth_patch_update_t{};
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
    if (!update.empty() && !freshLoad) modified = true;
    freshLoad = false;
    // The list shows "(modified)".
    if (modified != wasModified) listener.sessionBankDidChange();
}

// ---------------------------------------------------------------------------
// Sending

void VRESession::sendRemoteCommand(const uint8_t* payload, unsigned size) {
    if (!connected) return;
    uint8_t message[remote_message_capacity];
    const unsigned length = remote_frame_write(payload, size, message, sizeof message);
    if (length != 0) port.send(message, length);
}

void VRESession::sendRemoteCommandChopped(const uint8_t* payload, unsigned size, bool force) {
    if (!chopWriter.is_done() && !force) return;
    if (!chopWriter.reset(payload, size)) return;
    chopTimerDidTick();
    if (!chopWriter.is_done()) scheduler.startTimer(VRETimerId::chop, chopPeriodMs);
}

void VRESession::chopTimerDidTick() {
    uint8_t chunk[1 + 128];
    chunk[0] = VRERemoteCommandChunk;
    if (const unsigned n = chopWriter.process(chunk + 1, 128)) sendRemoteCommand(chunk, 1 + n);
    if (chopWriter.is_done()) {
        scheduler.stopTimer(VRETimerId::chop);
        flushDeferredUpdate();
        if (saveAfterChop) {
            saveAfterChop = false;
            uint8_t payload[1];
            sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSave, payload));
        }
    }
}

void VRESession::requestBank() {
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandBank, payload));
    lastRequestTick = tickCount;
}

void VRESession::requestPatch() {
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandPatch, payload));
    lastRequestTick = tickCount;
}

void VRESession::sendRemoteFocus(synth_metapatch_module_coords_t coords) {
    if (!isReady()) return;
    uint8_t payload[2];
    if (const unsigned size = remote_build_focus(synth_metapatch_module_index(coords), payload))
        sendRemoteCommand(payload, size);
}

void VRESession::sendRemoteSnapshotRequest() {
    if (!isReady()) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSnapshot, payload));
}

void VRESession::sendRemotePatchNameUpdate() {
    uint8_t payload[remote_patch_name_max_size];
    sendRemoteCommand(payload, remote_build_patch_name(patch.name, payload));
}

void VRESession::sendRemoteScreenContentsRequest() {
    if (!isReady()) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandScreenContents, payload));
}

void VRESession::sendKeepAlive() {
    if (isReady()) sendRemoteCommand(nullptr, 0);
}

void VRESession::sendRemoteUpdate(const synth_patch_update_t& update) {
    if (!isReady()) return;
    sendUpdateNow(update);
}

void VRESession::sendUpdateNow(const synth_patch_update_t& update) {
    if (!connected || !patchReceived) return;
    if (update.is_whole_patch()) {
        // The whole patch carries every held-back change as well.
        deferredUpdate = synth_patch_update_t{};
        uint8_t payload[remote_whole_patch_size];
        const unsigned size = remote_build_whole_patch(patch.param, freshLoad, payload);
        sendRemoteCommandChopped(payload, size, true);
        return;
    }
    if (!chopWriter.is_done()) {
        deferredUpdate.merge(update);
        return;
    }
    remote_build_update(patch.param, update,
                        [this](const uint8_t* payload, unsigned size, bool) { sendRemoteCommand(payload, size); });
}

void VRESession::flushDeferredUpdate() {
    if (deferredUpdate.empty()) return;
    const synth_patch_update_t update = deferredUpdate;
    deferredUpdate = synth_patch_update_t{};
    // These edits are in the editor's patch already: they go out even if the editor has
    // stopped being ready since (a save is waiting behind them).
    sendUpdateNow(update);
}

// ---------------------------------------------------------------------------
// Editing and undo

void VRESession::pushTransaction(const synth_patch_transaction_t& transaction) { pushTransactions(&transaction, 1); }

bool VRESession::pushTransactions(const synth_patch_transaction_t* list, unsigned count) {
    if (!isReady() || list == nullptr || count == 0) return false;
    const synth_patch_t before = patch;
    synth_patch_update_t changes;
    synth_patch_transaction_process(patch.param, list, count, changes);
    if (changes.empty()) return false;
    remoteEditGrouping = false;
    // Within a gesture only its first change makes the undo step.
    if (!transactionCoalescence && !(gestureDepth > 0 && gestureStepTaken)) {
        pushUndoCheckpointOf(before);
        gestureStepTaken = gestureDepth > 0;
    }
    pendingUpdate.merge(changes);
    if (!scheduler.isTimerRunning(VRETimerId::transaction))
        scheduler.startTimer(VRETimerId::transaction, transactionPeriodMs);
    return true;
}

void VRESession::beginEditGesture() {
    if (gestureDepth++ == 0) gestureStepTaken = false;
}

void VRESession::endEditGesture() {
    if (gestureDepth > 0) --gestureDepth;
}

synth_patch_t& VRESession::undoSlot(unsigned position) { return undoHistory[(undoBase + position) % undoSlots]; }

void VRESession::pushUndoCheckpoint() { pushUndoCheckpointOf(patch); }

void VRESession::pushUndoCheckpointOf(const synth_patch_t& state) {
    if (undoPosition + 1 > undoSlots - 1) {
        // Full: the oldest checkpoint goes by moving the ring's start, not by shifting 511 patches.
        undoBase = (undoBase + 1) % undoSlots;
        undoPosition = undoSlots - 2;
    }
    undoSlot(undoPosition) = state;
    ++undoPosition;
    undoTop = undoPosition;
}

void VRESession::undo() {
    if (!canUndo()) return;
    // The first undo keeps the state it leaves, so that redo can come back to it.
    if (undoPosition == undoTop) undoSlot(undoPosition) = patch;
    --undoPosition;
    restoreCheckpoint(undoPosition);
}

void VRESession::redo() {
    if (!canRedo()) return;
    ++undoPosition;
    restoreCheckpoint(undoPosition);
}

void VRESession::restoreCheckpoint(unsigned position) {
    patch = undoSlot(position);
    patch.name_end = 0;
    wholePatchDidChange(true);
}

void VRESession::wholePatchDidChange(bool sendName, bool asFreshLoad) {
    ++generation;
    remoteEditGrouping = false;
    // The whole patch supersedes whatever batch was waiting.
    scheduler.stopTimer(VRETimerId::transaction);
    pendingUpdate = synth_patch_update_t{};
    showPatchNameInBank();
    synth_patch_update_t all;
    all.update_all();
    freshLoad = asFreshLoad;
    propagateUpdate(all, true);
    updatePatchColor();
    if (sendName) sendRemotePatchNameUpdate();
    listener.sessionBankDidChange();
    commandStatusChanged();
}

bool VRESession::pasteToCurrentPatch(const synth_patch_t& pasted) {
    if (!isReady()) return false;
    pushUndoCheckpoint();
    patch = pasted;
    patch.name_end = 0;
    wholePatchDidChange(true);
    return true;
}

bool VRESession::resetCurrentPatch() {
    if (!isReady()) return false;
    pushUndoCheckpoint();
    patch = synth_patch_default();
    wholePatchDidChange(true);
    return true;
}

bool VRESession::randomizeCurrentPatch(uint64_t seed) {
    if (!isReady()) return false;
    pushUndoCheckpoint();
    synth_random_t random(seed);
    synth_metapatch_init_random(patch.param, random);
    // The device learns the parameters; the name stays as it is there.
    wholePatchDidChange(false);
    return true;
}

template <typename Operation>
bool VRESession::applyPatchOperation(Operation&& operation) {
    if (!isReady()) return false;
    pushUndoCheckpoint();
    remoteEditGrouping = false;
    synth_patch_update_t changes;
    operation(patch.param, [&](const synth_patch_transaction_t& t) {
        synth_patch_transaction_process(patch.param, &t, 1, changes);
        return true;
    });
    // Changes made through transactions join the batch already waiting, so nothing is sent twice.
    pendingUpdate.merge(changes);
    scheduler.stopTimer(VRETimerId::transaction);
    transactionTimerDidTick();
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
    if (!isReady() || utf8Name == nullptr || synth_utf8_character_count(utf8Name) < 2) return false;
    pushUndoCheckpoint();
    synth_patch_set_name_utf8(patch.name, utf8Name);
    patch.name_end = 0;
    showPatchNameInBank();
    sendRemotePatchNameUpdate();
    listener.sessionBankDidChange();
    commandStatusChanged();
    return true;
}

bool VRESession::canCopyModule(synth_metapatch_module_coords_t coords) const {
    return coords.section < synth_metapatch_section_size &&
           coords.module < synth_metapatch.sections[coords.section].instance_count &&
           synth_metapatch.sections[coords.section].movable;
}

void VRESession::copyModule(synth_metapatch_module_coords_t coords) {
    if (!canCopyModule(coords)) return;
    const synth_metapatch_module_t* module = synth_metapatch_module(patch.param, coords);
    const uint8_t* bytes = synth_metapatch_module_param(patch.param, coords);
    if (module == nullptr || bytes == nullptr) return;
    const uint8_t count = module->param_count < synth_patch_module_max_param_size ? module->param_count
                                                                                  : synth_patch_module_max_param_size;
    std::memcpy(moduleClipboard.bytes, bytes, count);
    moduleClipboard.section = coords.section;
    moduleClipboard.count = count;
    moduleClipboard.valid = true;
    commandStatusChanged();
}

bool VRESession::canPasteToModule(synth_metapatch_module_coords_t coords) const {
    return canCopyModule(coords) && moduleClipboard.valid && coords.section == moduleClipboard.section;
}

bool VRESession::pasteToModule(synth_metapatch_module_coords_t coords) {
    if (!canPasteToModule(coords) || synth_metapatch_module(patch.param, coords) == nullptr) return false;
    // Byte by byte, as the user would set them, and one undo step.
    synth_patch_transaction_t list[synth_patch_module_max_param_size];
    for (uint8_t i = 0; i < moduleClipboard.count; ++i)
        list[i] = synth_patch_transaction_t::set_param({coords.section, coords.module, i}, moduleClipboard.bytes[i]);
    pushTransactions(list, moduleClipboard.count);
    return true;
}

// ---------------------------------------------------------------------------
// Receiving

void VRESession::processRemoteResponse(const uint8_t* payload, unsigned size) {
    const VRELinkState state{connected, bankReceived, patchReceived};
    switch (VREClassifyRemotePayload(state, payload, size)) {
        case VRERemoteAction::ignore:
            break;
        case VRERemoteAction::chunk:
            // A reassembled payload is never itself a chunk; handling it as one would feed
            // the reader its own buffer.
            if (chopReader.process(payload + 1, size - 1) && chopReader.size() > 0 &&
                chopReader.data()[0] != VRERemoteCommandChunk)
                processRemoteResponse(chopReader.data(), chopReader.size());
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
            bankOperationDidReceive(payload, size);
            break;
        case VRERemoteAction::moduleUpdate:
            receiveModuleUpdate(payload, size);
            break;
    }
}

void VRESession::receiveBank(const uint8_t* payload, unsigned size) {
    if (!remote_parse_bank_metadata(payload, size, bank)) return;
    bankReceived = true;
    commandStatusChanged();
    listener.sessionBankDidChange();
    requestPatch();
}

void VRESession::receivePatchDump(const uint8_t* payload, unsigned size) {
    // Also refuses a patch number outside the bank, which would index past its entries.
    remote_patch_dump_t dump;
    if (!remote_parse_patch_dump(payload, size, dump)) return;
    // After a selection of ours, a dump of another patch left the device before it took the
    // selection (a patch changed on the device meanwhile): the device answers the selection
    // next. Taking the older dump would leave the editor on another patch than the device's.
    if (awaitedPatch >= 0 && dump.number != awaitedPatch) return;
    awaitedPatch = leftPatch = -1;
    ++generation;
    patch = dump.patch;
    patch.name_end = 0;
    patchNumber = dump.number;
    modified = dump.modified;
    confirmDiscard = dump.confirm_discard;

    // A modified patch's name and colour are not what the slot stores: the entry the bank
    // reported stays the one restored when the patch is left.
    const synth_patch_metadata_t stored = bank[patchNumber];
    showPatchNameInBank();
    updatePatchColor();

    transactionCoalescence = false;
    savedMetadata = modified ? stored : bank[patchNumber];
    // A new current patch settles whatever save was on its way.
    savePending = false;

    scheduler.stopTimer(VRETimerId::transaction);
    pendingUpdate = synth_patch_update_t{};
    clearUndoHistory();

    patchReceived = true;
    refreshEnabled();
    clearFeedback();

    synth_patch_update_t all;
    all.update_all();
    freshLoad = true;
    propagateUpdate(all, false);

    propagateFocus();
    restartSnapshotTimer();
    updateShowsPresenter();
    updateRemoteFollowsFocus();
    commandStatusChanged();
    listener.sessionBankDidChange();
}

void VRESession::receivePatchChanged() {
    bank[patchNumber] = savedMetadata;
    prepareForPatchChange();
}

void VRESession::receiveSaved(const uint8_t* payload, unsigned size) {
    char name[synth_patch_name_size + 1];
    bool hasName = false;
    if (!remote_parse_saved(payload, size, name, hasName)) return;
    savePending = false;
    restartSnapshotTimer();
    if (hasName) setPatchName(name);
    savedMetadata = bank[patchNumber];
    refreshEnabled();
    listener.sessionBankDidChange();
    commandStatusChanged();
}

void VRESession::receiveSavedBeforeTheChange(const uint8_t* payload, unsigned size) {
    char name[synth_patch_name_size + 1];
    bool hasName = false;
    if (!remote_parse_saved(payload, size, name, hasName)) return;
    if (leftPatch >= 0 && hasName) {
        // Saved on the device before it took our selection (the patch is asked for with it,
        // and the device answers in order): the name is the stored one of the slot left.
        std::memcpy(bank[leftPatch].name, name, sizeof bank[leftPatch].name);
        listener.sessionBankDidChange();
        return;
    }
    // The slot is not known (the device changed patch by itself, perhaps more than once, and
    // saved before sending it), or the name is not: the bank is read again, then the patch.
    bankReceived = false;
    requestBank();
}

void VRESession::receiveFocus(const uint8_t* payload, unsigned size) {
    uint8_t index = 0;
    if (remote_parse_focus(payload, size, index)) focusOnModule(synth_metapatch.module_coords[index]);
}

void VRESession::receiveSnapshot(const uint8_t* payload, unsigned size) {
    const uint8_t* diff = nullptr;
    unsigned diffSize = 0;
    if (!remote_parse_snapshot(payload, size, diff, diffSize)) return;
    // The device sends differences from what it sent last, so every answer is applied to the
    // image, also one arriving before the bank or the patch; frozen feedback, or no patch to
    // show it with, only stops showing it, else the image would go stale.
    snapshots.process(diff, diffSize, scheduler.nowMs());
    if (!feedbackEnabled || !bankReceived || !patchReceived) return;
    snapshot = snapshots.snapshot;
    updateCPULoad();
    listener.sessionSnapshotDidUpdate(snapshot);
}

void VRESession::receivePatchName(const uint8_t* payload, unsigned size) {
    // The name is zero-filled past what the payload carries.
    char name[synth_patch_name_size + 1];
    if (!remote_parse_patch_name(payload, size, name)) return;
    setPatchName(name);
    updatePatchColor();
    listener.sessionBankDidChange();
}

void VRESession::receiveModuleUpdate(const uint8_t* payload, unsigned size) {
    remote_module_update_t update;
    if (!remote_parse_module_update(payload, size, update) || !remote_module_update_accept(patch.param, update)) return;
    if (!remoteEditGrouping) pushUndoCheckpoint();
    remoteEditGrouping = true;
    remote_module_update_apply(patch.param, update, pendingUpdate);
    if (!scheduler.isTimerRunning(VRETimerId::transaction))
        scheduler.startTimer(VRETimerId::transaction, transactionPeriodMs);
}

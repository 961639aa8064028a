#include "session.h"

#include "link_rules.h"
#include "live_frame.h"
#include "remote_protocol.h"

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
    connected = true;
    bankReceived = patchReceived = savePending = false;
    bankOp = BankOperation::none;
    lastRequestTick = 0;
    transactionCoalescence = false;
    clearUndoHistory();
    patch = synth_patch_t{};
    patchNumber = 0;
    remoteEditGrouping = false;
    // Nothing of an earlier link may leak into this one: stale pending changes would be echoed
    // to the device, a stale snapshot image would corrupt the next difference stream.
    modified = confirmDiscard = freshLoad = false;
    pendingUpdate = synth_patch_update_t{};
    deferredUpdate = synth_patch_update_t{};
    snapshot = synth_patch_snapshot_t{};
    std::memset(snapshotImage, 0, sizeof snapshotImage);
    chopWriter.reset();
    chopReader.reset();
    refreshEnabled();
    commandStatusChanged();
    requestBank();
}

void VRESession::disconnect() {
    connected = bankReceived = patchReceived = false;
    bankOp = BankOperation::none;
    refreshEnabled();
    commandStatusChanged();
}

bool VRESession::isReady() const {
    return connected && bankReceived && patchReceived && !savePending && bankOp == BankOperation::none;
}

void VRESession::refreshEnabled() {
    const bool ready = isReady();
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
        case VRETimerId::saveAfterNaming:
            saveNow();
            break;
        case VRETimerId::presenter:
            presenterTimerDidTick();
            break;
        case VRETimerId::bankStep:
            startBankOperation();
            break;
        case VRETimerId::bankWatchdog:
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
            else if (!patchReceived)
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
    patchNumber = index;
    prepareForPatchChange();
    uint8_t payload[2];
    if (const unsigned size = remote_build_select_patch(uint32_t(index), payload)) sendRemoteCommand(payload, size);
}

void VRESession::prepareForPatchChange() {
    patchReceived = false;
    modified = false;
    // A save of the patch being left is settled by the change: its answer may never come
    // while no patch is loaded, and a pending flag would keep the editor from ever being ready.
    savePending = false;
    for (auto id : {VRETimerId::transaction, VRETimerId::snapshot, VRETimerId::presenter, VRETimerId::chop,
                    // A save scheduled for the patch being left must not hit the next one.
                    VRETimerId::saveAfterNaming, VRETimerId::saveAfterImport})
        scheduler.stopTimer(id);
    // The rest of an abandoned transfer is never sent; free the writer for the next one.
    chopWriter.reset();
    transactionCoalescence = false;
    deferredUpdate = synth_patch_update_t{};
    pendingUpdate = synth_patch_update_t{};
    snapshot = synth_patch_snapshot_t{};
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

void VRESession::saveNow() {
    // Without a loaded patch there is nothing of ours to save; a save on its way is not doubled.
    if (!connected || !patchReceived || savePending) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSave, payload));
    savePending = true;
    modified = false;
    refreshEnabled();
    listener.sessionBankDidChange();
    commandStatusChanged();
}

void VRESession::setPatchName(const char* name) {
    std::memset(patch.name, 0, sizeof patch.name);
    patch.name_end = 0;
    for (unsigned i = 0; i < synth_patch_name_size && name[i] != 0; ++i) patch.name[i] = name[i];
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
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
    sendRemoteUpdate(update);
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
    patch = dump.patch;
    patch.name_end = 0;
    patchNumber = dump.number;
    modified = dump.modified;
    confirmDiscard = dump.confirm_discard;

    // A modified patch's name and colour are not what the slot stores: the entry the bank
    // reported stays the one restored when the patch is left.
    const synth_patch_metadata_t stored = bank[patchNumber];
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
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

void VRESession::receiveFocus(const uint8_t* payload, unsigned size) {
    uint8_t index = 0;
    if (remote_parse_focus(payload, size, index)) focusOnModule(synth_metapatch.module_coords[index]);
}

void VRESession::receiveSnapshot(const uint8_t* payload, unsigned size) {
    const uint8_t* diff = nullptr;
    unsigned diffSize = 0;
    if (!remote_parse_snapshot(payload, size, diff, diffSize)) return;
    // The device sends differences from what it sent last, so every answer is applied to the
    // image; frozen feedback only stops showing it, else the image would go stale on thawing.
    diffstream_parse(diff, diffSize, snapshotImage, sizeof snapshotImage);
    if (!feedbackEnabled) return;
    synth_patch_snapshot_read(snapshot, snapshotImage, scheduler.nowMs());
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

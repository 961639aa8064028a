// The editor's side of the wire: framing and sending live messages, chunked sends,
// the receive path from the MIDI thread to the message thread, and the handling of
// every payload the device sends.
#include "editor_component.h"

#include "link_rules.h"

#include "remote_protocol.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Sending

void VREEditorComponent::sendRemoteCommand(const uint8_t* payload, unsigned size) {
    // Without an open output the command is dropped silently, and so is one for which the framing
    // gives length 0. MidiMessage adds nothing to the bytes, so the frame has to be a complete
    // SysEx message.
    if (!midiOutput) return;
    uint8_t message[remote_message_capacity];
    const unsigned length = remote_frame_write(payload, size, message, sizeof message);
    if (length == 0) return;
    midiOutput->sendMessageNow(juce::MidiMessage(message, int(length)));
}

// Starts a send in pieces. While another is unfinished the new payload is dropped, unless force is
// set, which replaces the old one midway.
void VREEditorComponent::sendRemoteCommandChopped(const uint8_t* payload, unsigned size, bool force) {
    if (!chopWriter.is_done() && !force) return;
    if (!chopWriter.reset(payload, size)) return;
    // The first piece goes out at once and the timer sends the rest every 10 ms; a payload that
    // fits in one piece never starts it.
    chopTimerDidTick();
    if (!chopWriter.is_done()) chopTimer.startTimer(10);
}

// Sends one piece per call: the chunk command byte and up to 128 bytes from the writer, so 129 at
// most before framing.
void VREEditorComponent::chopTimerDidTick() {
    uint8_t chunk[1 + 128];
    chunk[0] = VRERemoteCommandChunk;
    if (const unsigned n = chopWriter.process(chunk + 1, 128)) sendRemoteCommand(chunk, 1 + n);
    if (chopWriter.is_done()) {
        // Stopped before the flush, because the held-back changes may have grown into a whole
        // patch, whose send starts this timer again.
        chopTimer.stopTimer();
        flushDeferredUpdate();
    }
}

void VREEditorComponent::requestBank() {
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandBank, payload));
    // The tick is noted even when no output is open and nothing was sent.
    lastRequestTick = tickCount;
}

void VREEditorComponent::requestPatch() {
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandPatch, payload));
    lastRequestTick = tickCount;
}

void VREEditorComponent::sendRemoteFocus(synth_metapatch_module_coords_t coords) {
    if (!isReady()) return;
    uint8_t payload[2];
    if (const unsigned size = remote_build_focus(synth_metapatch_module_index(coords), payload))
        sendRemoteCommand(payload, size);
}

void VREEditorComponent::sendRemoteSnapshotRequest() {
    if (!isReady()) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSnapshot, payload));
}

void VREEditorComponent::sendRemotePatchNameUpdate() {
    uint8_t payload[remote_patch_name_max_size];
    sendRemoteCommand(payload, remote_build_patch_name(patch.name, payload));
}

void VREEditorComponent::sendRemoteScreenContentsRequest() {
    if (!isReady()) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandScreenContents, payload));
}

// The keep-alive is a frame with an empty payload.
void VREEditorComponent::sendKeepAlive() {
    if (isReady()) sendRemoteCommand(nullptr, 0);
}

// An update says which parameters changed, while the values are read from patch.param when the
// message is built. A whole patch goes in pieces, a smaller update goes at once, or waits while
// pieces are still being sent.
void VREEditorComponent::sendRemoteUpdate(const synth_patch_update_t& update) {
    if (!isReady()) return;
    if (update.is_whole_patch()) {
        // The whole patch carries every held-back change as well.
        deferredUpdate = synth_patch_update_t{};
        uint8_t payload[remote_whole_patch_size];
        const unsigned size = remote_build_whole_patch(patch.param, freshLoad, payload);
        // Forced, because a whole patch still on its way was built from older values and this one
        // replaces it.
        sendRemoteCommandChopped(payload, size, true);
        return;
    }
    if (!chopWriter.is_done()) {
        // The remaining pieces were built before this change and could put the old value back, so
        // it waits for the last one. A parameter changed twice meanwhile goes out once, with its
        // latest value.
        deferredUpdate.merge(update);
        return;
    }
    remote_build_update(patch.param, update,
                        [this](const uint8_t* payload, unsigned size, bool) { sendRemoteCommand(payload, size); });
}

void VREEditorComponent::flushDeferredUpdate() {
    if (deferredUpdate.empty()) return;
    // Copied and cleared before sending, since sendRemoteUpdate itself writes to deferredUpdate.
    const synth_patch_update_t update = deferredUpdate;
    deferredUpdate = synth_patch_update_t{};
    sendRemoteUpdate(update);
}

// ---------------------------------------------------------------------------
// Receiving

void VREEditorComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    // Runs on the MIDI thread, so it only checks the frame and queues the packet; the editor's
    // state is left to handleAsyncUpdate.
    if (!message.isSysEx()) return;
    packet_t packet;
    // Too short, another sender, or a payload over 4096 bytes: dropped.
    if (!remote_frame_read(message.getSysExData(), unsigned(message.getSysExDataSize()), packet)) return;
    // Queued before the trigger, so the call that follows finds the packet.
    receiveQueue.push(packet);
    triggerAsyncUpdate();
}

void VREEditorComponent::handleAsyncUpdate() {
    packet_t packet;
    // JUCE may merge several triggers into one call, so the queue is emptied each time: three
    // packets can arrive with a single call.
    while (receiveQueue.pop(packet)) {
        ++handledPackets;
        processRemoteResponse(packet.data, packet.size);
    }
}

void VREEditorComponent::processRemoteResponse(const uint8_t* payload, unsigned size) {
    // Built anew for each payload, so a bank handled earlier in the same pass already counts for
    // the next packet. The receive methods below rely on this classification and do not check the
    // link state themselves.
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
            presenterDidReceive(payload + 1, size - 1);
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

void VREEditorComponent::receiveBank(const uint8_t* payload, unsigned size) {
    // Parsed into a local array first, so a payload that is refused leaves the present bank
    // untouched.
    synth_patch_metadata_t entries[synth_patch_bank_size];
    if (!remote_parse_bank_metadata(payload, size, entries)) return;
    std::memcpy(bank, entries, sizeof bank);
    bankReceived = true;
    commandStatusChanged();
    updateBankList();
    // The bank comes before the patch: its arrival is what asks for the patch dump.
    requestPatch();
}

void VREEditorComponent::receivePatchDump(const uint8_t* payload, unsigned size) {
    // Also refuses a patch number outside the bank, which would index past its entries.
    remote_patch_dump_t dump;
    if (!remote_parse_patch_dump(payload, size, dump)) return;
    patch = dump.patch;
    patch.name_end = 0;
    patchNumber = dump.number;
    modified = dump.modified;
    confirmDiscard = dump.confirm_discard;

    // The list entry takes the dump's name, which may differ from the one the bank message gave.
    // The copy brings no terminator, so the next line adds it.
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
    updatePatchColor();

    transactionCoalescence = false;
    // Taken after the name is in the entry; this is the copy receivePatchChanged puts back when
    // the patch is left.
    savedMetadata = bank[patchNumber];
    setEnabled(true);
    repaint();

    transactionTimer.stopTimer();
    // The undo steps belong to the patch just replaced and would bring its values into this one.
    clearUndoHistory();
    updateBankList();

    patchReceived = true;
    clearFeedback();

    synth_patch_update_t all;
    all.update_all();
    // Set before the update is propagated, because sendRemoteUpdate passes it along with a whole
    // patch.
    freshLoad = true;
    propagateUpdate(all, false);

    propagateFocus();
    restartSnapshotTimer();
    updateShowsPresenter();
    updateRemoteFollowsFocus();
    commandStatusChanged();
    updateBankList();
}

void VREEditorComponent::receivePatchChanged() {
    // Undoes what unsaved edits did to the list entry. patchNumber is still the slot being left:
    // if slot 5 was renamed but not saved and the device goes to 9, entry 5 gets its saved name
    // back, and 9 arrives with the next dump.
    bank[patchNumber] = savedMetadata;
    prepareForPatchChange();
    // Until that dump arrives, payloads are classified as if no patch were loaded.
    patchReceived = false;
    snapshotTimer.stopTimer();
}

void VREEditorComponent::receiveSaved(const uint8_t* payload, unsigned size) {
    char name[synth_patch_name_size + 1];
    bool hasName = false;
    if (!remote_parse_saved(payload, size, name, hasName)) return;
    savePending = false;
    restartSnapshotTimer();
    // The name is applied before savedMetadata is copied, so a later patch change restores the
    // name as saved. A message without one keeps the present name.
    if (hasName) setPatchName(name);
    savedMetadata = bank[patchNumber];
    setEnabled(true);
    repaint();
    updateBankList();
    commandStatusChanged();
}

void VREEditorComponent::receiveFocus(const uint8_t* payload, unsigned size) {
    uint8_t index = 0;
    if (remote_parse_focus(payload, size, index)) focusOnModule(synth_metapatch.module_coords[index]);
}

void VREEditorComponent::receiveSnapshot(const uint8_t* payload, unsigned size) {
    if (!feedbackEnabled) return;
    // The bytes after the command are parsed into snapshotImage, which lives on between messages;
    // the snapshot is then read from the whole image, with the arrival time in milliseconds.
    diffstream_parse(payload + 1, size - 1, snapshotImage, sizeof snapshotImage);
    synth_patch_snapshot_read(snapshot, snapshotImage, unsigned(juce::Time::getMillisecondCounter()));
    updateCPULoad();
}

void VREEditorComponent::receivePatchName(const uint8_t* payload, unsigned size) {
    // The name is zero-filled past what the payload carries.
    char name[synth_patch_name_size + 1];
    if (!remote_parse_patch_name(payload, size, name)) return;
    // savedMetadata is left alone here, so this name is lost again if the patch is changed before
    // a save.
    setPatchName(name);
    updatePatchColor();
    updateBankList();
    repaint();
}

void VREEditorComponent::receiveModuleUpdate(const uint8_t* payload, unsigned size) {
    remote_module_update_t update;
    // Both checks come before the checkpoint, so a refused update leaves no empty undo step.
    if (!remote_parse_module_update(payload, size, update) || !remote_module_update_accept(patch.param, update)) return;
    // Taken before the values change, and once per group: three updates arriving while the flag is
    // set are undone in one step.
    if (!remoteEditGrouping) pushUndoCheckpoint();
    remoteEditGrouping = true;
    remote_module_update_apply(patch.param, update, pendingUpdate);
    // Started only when idle, since restarting would push the tick back with every update. Changes
    // at 0, 10 and 20 ms are all gathered in pendingUpdate by the tick at about 30 ms.
    if (!transactionTimer.isTimerRunning()) transactionTimer.startTimer(30);
}

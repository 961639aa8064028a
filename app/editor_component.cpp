#include "editor_component.h"

#include "commands.h"
#include "link_rules.h"
#include "lookandfeel.h"
#include "message_box.h"

#include "remote_protocol.h"

#include <cstring>

VREEditorComponent::VREEditorComponent(VREShared& s) : shared(s) {
    transactionTimer.callback = [this] { transactionTimerDidTick(); };
    snapshotTimer.callback = [this] { snapshotTimerDidTick(); };
    saveAfterImportTimer.callback = [this] {
        saveAfterImportTimer.stopTimer();
        saveNow();
    };
    presenterTimer.callback = [this] { presenterTimerDidTick(); };
    saveAfterNamingTimer.callback = [this] {
        saveAfterNamingTimer.stopTimer();
        saveNow();
    };
    bankStepTimer.callback = [this] {
        bankStepTimer.stopTimer();
        startBankOperation();
    };
    bankWatchdogTimer.callback = [this] { bankWatchdogTimer.stopTimer(); };
    chopTimer.callback = [this] { chopTimerDidTick(); };
    layoutTimer.callback = [this] {
        layoutTimer.stopTimer();
        performResized();
    };

    bankView.bankEntry = [this](int index) -> const synth_patch_metadata_t& { return bankMetadataForPatch(index); };
    bankView.onSelectPatch = [this](int index) { bankSelectPatch(index); };
    addAndMakeVisible(bankView);
    updateBankList();

    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(this);
}

VREEditorComponent::~VREEditorComponent() {
    stopTimer();
    for (auto* timer : {&transactionTimer, &snapshotTimer, &saveAfterImportTimer, &presenterTimer,
                        &saveAfterNamingTimer, &bankStepTimer, &bankWatchdogTimer, &chopTimer, &layoutTimer})
        timer->stopTimer();
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
    cancelPendingUpdate();
}

// ---------------------------------------------------------------------------
// Lifecycle

void VREEditorComponent::start() {
    if (!connect()) {
        notifyDisconnected();
        return;
    }
    tickCount = 0;
    startTimer(100);
    patchViewStart();
    if (isShowing()) grabKeyboardFocus();
    updateShowsPresenter();
    chopWriter.reset();
    chopReader.reset();
    deferredUpdate = synth_patch_update_t{};
}

void VREEditorComponent::stop() {
    patchViewStop();
    disconnect();
    stopTimer();
    for (auto* timer : {&transactionTimer, &snapshotTimer, &saveAfterImportTimer, &presenterTimer,
                        &saveAfterNamingTimer, &bankStepTimer, &bankWatchdogTimer, &chopTimer, &layoutTimer})
        timer->stopTimer();
}

bool VREEditorComponent::connect() {
    auto* store = settings();
    if (store == nullptr) return false;
    const juce::String inputId = store->getValue(VRESettingsKeyMIDIInputPort);
    midiInput = inputId.isNotEmpty() ? VREMidiPorts::openInput(inputId, this) : nullptr;
    if (!midiInput) return false;
    const juce::String outputId = store->getValue(VRESettingsKeyMIDIOutputPort);
    midiOutput = outputId.isNotEmpty() ? VREMidiPorts::openOutput(outputId) : nullptr;
    if (!midiOutput) {
        midiInput.reset();
        return false;
    }
    connected = true;
    bankReceived = patchReceived = savePending = false;
    bankOperation = BankOperation::none;
    setEnabled(false);
    lastRequestTick = 0;
    transactionCoalescence = false;
    clearUndoHistory();
    patch = synth_patch_t{};
    patchNumber = 0;
    remoteEditGrouping = false;
    receiveQueue.clear();
    commandStatusChanged();
    midiInput->start();
    requestBank();
    return true;
}

void VREEditorComponent::disconnect() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
    connected = bankReceived = patchReceived = false;
    bankOperation = BankOperation::none;
    commandStatusChanged();
}

void VREEditorComponent::notifyDisconnected() {
    if (onDisconnected) onDisconnected();
}

void VREEditorComponent::detachRenderer() {}

bool VREEditorComponent::isReady() const {
    return connected && bankReceived && patchReceived && !savePending && bankOperation == BankOperation::none;
}

void VREEditorComponent::timerCallback() {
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

void VREEditorComponent::checkDevicesStillExist() {
    auto* store = settings();
    if (store == nullptr) return;
    auto present = [](const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier) {
        for (const auto& device : devices)
            if (device.identifier == identifier) return true;
        return false;
    };
    if (!present(VREMidiPorts::getAvailableInputDevices(), store->getValue(VRESettingsKeyMIDIInputPort)) ||
        !present(VREMidiPorts::getAvailableOutputDevices(), store->getValue(VRESettingsKeyMIDIOutputPort))) {
        disconnect();
        notifyDisconnected();
        return;
    }
    if (isReady()) sendKeepAlive();
}

// ---------------------------------------------------------------------------
// The current patch

synth_patch_metadata_t& VREEditorComponent::bankMetadataForPatch(int index) {
    return bank[index >= 0 && index < int(synth_patch_bank_size) ? index : 0];
}

void VREEditorComponent::bankSelectPatch(int index) {
    if (!isReady() || index == patchNumber || index < 0 || index >= int(synth_patch_bank_size)) return;
    if (modified && confirmDiscard &&
        !VREAskYesNo("Discard changes?", "Do you want to discard the changes made to the current patch?")) {
        updateBankList();
        return;
    }
    bank[patchNumber] = savedMetadata;
    updateBankList();
    patchNumber = index;
    prepareForPatchChange();
    uint8_t payload[2];
    if (const unsigned size = remote_build_select_patch(uint32_t(index), payload)) sendRemoteCommand(payload, size);
}

void VREEditorComponent::prepareForPatchChange() {
    patchReceived = false;
    modified = false;
    transactionTimer.stopTimer();
    snapshotTimer.stopTimer();
    presenterTimer.stopTimer();
    chopTimer.stopTimer();
    // A save scheduled for the patch being left must not hit the next one.
    saveAfterNamingTimer.stopTimer();
    saveAfterImportTimer.stopTimer();
    // The rest of an abandoned transfer is never sent; free the writer for the next one.
    chopWriter.reset();
    deferredUpdate = synth_patch_update_t{};
    pendingUpdate = synth_patch_update_t{};
    snapshot = synth_patch_snapshot_t{};
    clearFeedback();
    commandStatusChanged();
    setEnabled(false);
    updateBankList();
    repaint();
}

void VREEditorComponent::save() {
    if (VREPatchNameIsPlaceholder(patch.name)) {
        char name[synth_patch_name_size + 1];
        VREDefaultPatchName(patchNumber, name);
        setPatchName(name);
        sendRemotePatchNameUpdate();
        updateBankList();
        commandStatusChanged();
        saveAfterNamingTimer.startTimer(500);
        return;
    }
    saveNow();
}

void VREEditorComponent::saveNow() {
    // Without a loaded patch there is nothing of ours to save.
    if (!connected || !patchReceived) return;
    uint8_t payload[1];
    sendRemoteCommand(payload, remote_build_command(VRERemoteCommandSave, payload));
    savePending = true;
    modified = false;
    setEnabled(false);
    updateBankList();
}

void VREEditorComponent::setPatchName(const char* name) {
    std::memset(patch.name, 0, sizeof patch.name);
    patch.name_end = 0;
    for (unsigned i = 0; i < synth_patch_name_size && name[i] != 0; ++i) patch.name[i] = name[i];
    std::memcpy(bank[patchNumber].name, patch.name, synth_patch_name_size);
    bank[patchNumber].name[synth_patch_name_size] = 0;
}

void VREEditorComponent::updatePatchColor() {
    const uint8_t* colour = synth_patch_param(patch.param, {0, 0, 1});
    if (colour != nullptr) {
        bank[patchNumber].color = *colour;
        shared.setColourSchemeColor(VREColourSchemeColorFromPatchColor(*colour));
    }
}

// ---------------------------------------------------------------------------
// Feedback and focus

VREFeedbackSpeed VREEditorComponent::feedbackSpeed() const {
    auto* store = settings();
    return store != nullptr ? VRESettingsReadFeedbackSpeed(*store) : VREFeedbackSpeedNormal;
}

void VREEditorComponent::setFeedbackSpeed(VREFeedbackSpeed speed) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(speed)));
    commandStatusChanged();
    updateFeedbackSpeed();
}

void VREEditorComponent::updateFeedbackSpeed() {
    feedbackEnabled = feedbackSpeed() != VREFeedbackSpeedOff && feedbackActive;
    if (snapshotTimer.isTimerRunning()) {
        snapshotTimer.stopTimer();
        restartSnapshotTimer();
    } else if (feedbackEnabled) {
        restartSnapshotTimer();
    }
}

void VREEditorComponent::restartSnapshotTimer() {
    const int period = VRESnapshotPeriodMs(feedbackSpeed());
    if (period == 0) {
        snapshotTimer.stopTimer();
        clearFeedback();
        return;
    }
    snapshotTimer.startTimer(period);
}

void VREEditorComponent::snapshotTimerDidTick() {
    if (patchReceived && !savePending)
        sendRemoteSnapshotRequest();
    else
        snapshotTimer.stopTimer();
}

bool VREEditorComponent::feedbackFreezesWhenInactive() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false);
}

void VREEditorComponent::setFeedbackFreezesWhenInactive(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackFreezeWhenInactive, juce::var(on));
    commandStatusChanged();
}

void VREEditorComponent::activeWindowStatusDidChange(bool active) {
    feedbackActive = active || !feedbackFreezesWhenInactive();
    updateFeedbackSpeed();
}

bool VREEditorComponent::remoteFollowsFocus() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyRemoteFollowsFocus, false);
}

void VREEditorComponent::setRemoteFollowsFocus(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyRemoteFollowsFocus, juce::var(on));
    commandStatusChanged();
    updateRemoteFollowsFocus();
}

void VREEditorComponent::updateRemoteFollowsFocus() {
    if (remoteFollowsFocus()) sendRemoteFocus(focusedModule);
}

void VREEditorComponent::focusOnModule(synth_metapatch_module_coords_t coords) {
    focusedModule = coords;
    propagateFocus();
}

void VREEditorComponent::propagateFocus() {
    if (remoteFollowsFocus()) sendRemoteFocus(focusedModule);
    patchViewModuleDidFocus(focusedModule);
    commandStatusChanged();
}

void VREEditorComponent::updateShowsPresenter() {
    auto* store = settings();
    if (store != nullptr && store->getBoolValue(VRESettingsKeyShowPresenter, false)) {
        if (!presenterTimer.isTimerRunning()) presenterTimer.startTimer(30);
    } else {
        presenterTimer.stopTimer();
    }
}

void VREEditorComponent::presenterTimerDidTick() { sendRemoteScreenContentsRequest(); }

// ---------------------------------------------------------------------------
// Pending changes

void VREEditorComponent::transactionTimerDidTick() {
    transactionTimer.stopTimer();
    const synth_patch_update_t update = pendingUpdate;
    propagateUpdate(update, true);
    if (!update.empty()) modified = true;
    pendingUpdate = synth_patch_update_t{};
    commandStatusChanged();
}

void VREEditorComponent::propagateUpdate(const synth_patch_update_t& update, bool send) {
    const auto general = update[0];
    if (general.is_whole_module() || general.state == 1) updatePatchColor();
    uint8_t wholeModule = 0;
    if (update.whole_module_update_count(&wholeModule) == 1) focusOnModule(synth_metapatch.module_coords[wholeModule]);
    updateCPULoad();
    if (send) sendRemoteUpdate(update);
    patchViewDidUpdate(update);
    if (!update.empty() && !freshLoad) modified = true;
    freshLoad = false;
}

void VREEditorComponent::patchViewDidUpdate(const synth_patch_update_t&) { updateBankList(); }

// ---------------------------------------------------------------------------
// Frame

void VREEditorComponent::resized() {
    bankView.setBounds(getLocalBounds());
    layoutTimer.startTimer(200);
}

void VREEditorComponent::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREEditorComponent::updateBankList() { bankView.update(connected, isReady(), patchNumber, patch.name, modified); }

void VREEditorComponent::commandStatusChanged() {
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
}

// ---------------------------------------------------------------------------
// Commands that land on the link

void VREEditorComponent::getAllCommands(juce::Array<juce::CommandID>& commands) {
    commands.addArray({VRECommandIDDisconnect, VRECommandIDSavePatch, VRECommandIDFreezeFeedbackWhenInactive,
                       VRECommandIDFeedbackNormal, VRECommandIDFeedbackSlow, VRECommandIDFeedbackOff,
                       VRECommandIDNextPatch, VRECommandIDPreviousPatch});
}

void VREEditorComponent::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    const auto speed = feedbackSpeed();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    switch (commandID) {
        case VRECommandIDDisconnect:
            result.setInfo("Disconnect", "Disconnect from the Velorin", "File", 0);
            result.addDefaultKeypress('.', ctrl);
            result.setActive(connected);
            break;
        case VRECommandIDSavePatch:
            result.setInfo("Save Patch", "Save the currently edited patch to the Velorin", "File", 0);
            result.addDefaultKeypress('s', ctrl);
            result.setActive(isReady());
            break;
        case VRECommandIDPreviousPatch:
            result.setInfo("Previous patch", "Select the previous patch in the bank", "View", 0);
            result.addDefaultKeypress(juce::KeyPress::upKey, ctrl);
            result.setActive(isReady() && patchNumber > 0);
            break;
        case VRECommandIDNextPatch:
            result.setInfo("Next patch", "Select the next patch in the bank", "View", 0);
            result.addDefaultKeypress(juce::KeyPress::downKey, ctrl);
            result.setActive(isReady() && patchNumber < int(synth_patch_bank_size) - 1);
            break;
        case VRECommandIDFreezeFeedbackWhenInactive:
            result.setInfo("Freeze feedback when inactive", "Lightens the load when the editor is not in use", "View",
                           0);
            result.setTicked(feedbackFreezesWhenInactive());
            break;
        case VRECommandIDFeedbackNormal:
            result.setInfo("Show real-time feedback", "Show real-time feedback from the Velorin", "View", 0);
            result.setTicked(speed == VREFeedbackSpeedNormal);
            break;
        case VRECommandIDFeedbackSlow:
            result.setInfo("Slow down feedback", "Slow down real-time feedback from the Velorin", "View", 0);
            result.setTicked(speed == VREFeedbackSpeedSlow);
            break;
        case VRECommandIDFeedbackOff:
            result.setInfo("Disable feedback", "Disable real-time feedback from the Velorin", "View", 0);
            result.setTicked(speed == VREFeedbackSpeedOff);
            break;
        default:
            break;
    }
}

bool VREEditorComponent::perform(const InvocationInfo& info) {
    switch (info.commandID) {
        case VRECommandIDDisconnect:
            disconnect();
            notifyDisconnected();
            return true;
        case VRECommandIDSavePatch:
            save();
            return true;
        case VRECommandIDPreviousPatch:
            if (patchNumber > 0) bankSelectPatch(patchNumber - 1);
            return true;
        case VRECommandIDNextPatch:
            if (patchNumber < int(synth_patch_bank_size) - 1) bankSelectPatch(patchNumber + 1);
            return true;
        case VRECommandIDFreezeFeedbackWhenInactive:
            setFeedbackFreezesWhenInactive(!feedbackFreezesWhenInactive());
            return true;
        case VRECommandIDFeedbackNormal:
            setFeedbackSpeed(VREFeedbackSpeedNormal);
            return true;
        case VRECommandIDFeedbackSlow:
            setFeedbackSpeed(VREFeedbackSpeedSlow);
            return true;
        case VRECommandIDFeedbackOff:
            setFeedbackSpeed(VREFeedbackSpeedOff);
            return true;
        default:
            return false;
    }
}

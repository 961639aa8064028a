#include "editor_component.h"

#include "commands.h"
#include "lookandfeel.h"
#include "message_box.h"

VREEditorComponent::VREEditorComponent(VREShared& s) : shared(s) {
    for (unsigned i = 0; i < VRETimerCount; ++i)
        timers[i].callback = [this, i] { session.timerDidFire(VRETimerId(i)); };
    layoutTimer.callback = [this] { layoutTimer.stopTimer(); };

    bankView.bankEntry = [this](int index) -> const synth_patch_metadata_t& { return bankMetadataForPatch(index); };
    bankView.onSelectPatch = [this](int index) { bankSelectPatch(index); };
    addAndMakeVisible(bankView);
    updateBankList();

    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(this);
}

VREEditorComponent::~VREEditorComponent() {
    for (auto& timer : timers) timer.stopTimer();
    layoutTimer.stopTimer();
    closePorts();
    cancelPendingUpdate();
}

// ---------------------------------------------------------------------------
// Lifecycle

void VREEditorComponent::start() {
    if (!connect()) {
        notifyDisconnected();
        return;
    }
    session.start();
    // The core reports changes only; the component starts from its state.
    setEnabled(session.isEnabled());
    if (isShowing()) grabKeyboardFocus();
}

void VREEditorComponent::stop() {
    session.stop();
    closePorts();
    layoutTimer.stopTimer();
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
    // Cleared before the input starts, so that nothing of an earlier link is handled.
    receiveQueue.clear();
    midiInput->start();
    return true;
}

void VREEditorComponent::disconnect() {
    session.disconnect();
    closePorts();
}

void VREEditorComponent::closePorts() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
}

void VREEditorComponent::notifyDisconnected() {
    if (onDisconnected) onDisconnected();
}

void VREEditorComponent::detachRenderer() {}

// ---------------------------------------------------------------------------
// What the core reaches

void VREEditorComponent::send(const uint8_t* message, unsigned size) {
    if (midiOutput) midiOutput->sendMessageNow(juce::MidiMessage(message, int(size)));
}

bool VREEditorComponent::stillExists() {
    auto* store = settings();
    if (store == nullptr) return false;
    auto present = [](const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier) {
        for (const auto& device : devices)
            if (device.identifier == identifier) return true;
        return false;
    };
    return present(VREMidiPorts::getAvailableInputDevices(), store->getValue(VRESettingsKeyMIDIInputPort)) &&
           present(VREMidiPorts::getAvailableOutputDevices(), store->getValue(VRESettingsKeyMIDIOutputPort));
}

uint32_t VREEditorComponent::nowMs() const { return juce::Time::getMillisecondCounter(); }

void VREEditorComponent::startTimer(VRETimerId id, unsigned periodMs) {
    timers[unsigned(id)].startTimer(int(periodMs));
}

void VREEditorComponent::stopTimer(VRETimerId id) { timers[unsigned(id)].stopTimer(); }

bool VREEditorComponent::isTimerRunning(VRETimerId id) const { return timers[unsigned(id)].isTimerRunning(); }

VRESessionSettings VREEditorComponent::sessionSettings() {
    VRESessionSettings result;
    if (auto* store = settings()) {
        result.feedbackSpeed = VRESettingsReadFeedbackSpeed(*store);
        result.feedbackFreezesWhenInactive = store->getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false);
        result.remoteFollowsFocus = store->getBoolValue(VRESettingsKeyRemoteFollowsFocus, false);
        result.showsPresenter = store->getBoolValue(VRESettingsKeyShowPresenter, false);
    }
    return result;
}

void VREEditorComponent::sessionEnabledDidChange(bool on) {
    setEnabled(on);
    repaint();
}

void VREEditorComponent::sessionPatchColorDidChange(uint8_t colour) {
    shared.setColourSchemeColor(VREColourSchemeColorFromPatchColor(colour));
}

void VREEditorComponent::sessionDidDisconnect() {
    closePorts();
    notifyDisconnected();
}

bool VREEditorComponent::sessionAskDiscardChanges() {
    return VREAskYesNo("Discard changes?", "Do you want to discard the changes made to the current patch?");
}

// ---------------------------------------------------------------------------
// Receiving

void VREEditorComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    if (!message.isSysEx()) return;
    packet_t packet;
    // Too short, another sender, or a payload over 4096 bytes: dropped.
    if (!remote_frame_read(message.getSysExData(), unsigned(message.getSysExDataSize()), packet)) return;
    receiveQueue.push(packet);
    triggerAsyncUpdate();
}

void VREEditorComponent::handleAsyncUpdate() {
    // At most one queue's worth per call, so that a peer sending without pause cannot hold
    // the message thread; what is left waits for the next call.
    packet_t packet;
    for (unsigned i = 0; i < receiveQueueSize && receiveQueue.pop(packet); ++i) {
        ++handledPackets;
        session.processRemoteResponse(packet.data, packet.size);
    }
    if (!receiveQueue.empty()) triggerAsyncUpdate();
}

// ---------------------------------------------------------------------------
// Feedback and focus settings

VREFeedbackSpeed VREEditorComponent::feedbackSpeed() const {
    auto* store = settings();
    return store != nullptr ? VRESettingsReadFeedbackSpeed(*store) : VREFeedbackSpeedNormal;
}

void VREEditorComponent::setFeedbackSpeed(VREFeedbackSpeed speed) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(speed)));
    commandStatusChanged();
    session.updateFeedbackSpeed();
}

bool VREEditorComponent::feedbackFreezesWhenInactive() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false);
}

void VREEditorComponent::setFeedbackFreezesWhenInactive(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyFeedbackFreezeWhenInactive, juce::var(on));
    commandStatusChanged();
}

bool VREEditorComponent::remoteFollowsFocus() const {
    auto* store = settings();
    return store != nullptr && store->getBoolValue(VRESettingsKeyRemoteFollowsFocus, false);
}

void VREEditorComponent::setRemoteFollowsFocus(bool on) {
    if (auto* store = settings()) store->setValue(VRESettingsKeyRemoteFollowsFocus, juce::var(on));
    commandStatusChanged();
    session.updateRemoteFollowsFocus();
}

// ---------------------------------------------------------------------------
// Frame

void VREEditorComponent::resized() {
    bankView.setBounds(getLocalBounds());
    layoutTimer.startTimer(200);
}

void VREEditorComponent::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREEditorComponent::updateBankList() {
    bankView.update(isConnected(), isReady(), currentPatchNumber(), session.patchRecord().name, isModified());
}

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
            result.setActive(isConnected());
            break;
        case VRECommandIDSavePatch:
            result.setInfo("Save Patch", "Save the currently edited patch to the Velorin", "File", 0);
            result.addDefaultKeypress('s', ctrl);
            result.setActive(isReady());
            break;
        case VRECommandIDPreviousPatch:
            result.setInfo("Previous patch", "Select the previous patch in the bank", "View", 0);
            result.addDefaultKeypress(juce::KeyPress::upKey, ctrl);
            result.setActive(isReady() && currentPatchNumber() > 0);
            break;
        case VRECommandIDNextPatch:
            result.setInfo("Next patch", "Select the next patch in the bank", "View", 0);
            result.addDefaultKeypress(juce::KeyPress::downKey, ctrl);
            result.setActive(isReady() && currentPatchNumber() < int(synth_patch_bank_size) - 1);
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
            if (currentPatchNumber() > 0) bankSelectPatch(currentPatchNumber() - 1);
            return true;
        case VRECommandIDNextPatch:
            if (currentPatchNumber() < int(synth_patch_bank_size) - 1) bankSelectPatch(currentPatchNumber() + 1);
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

/*
 * Joins the editor core to the two chosen MIDI ports. What the core sends goes straight to the
 * output port; SysEx that arrives is unpacked on the MIDI thread, queued, and handed to the core
 * on the message thread by an asynchronous update. Starting opens both ports or neither, and each
 * way of ending the link goes through closePorts. Settings are written to the store before the
 * core is told to follow them.
 */
#include "app/session_host.h"

#include "app/message_box.h"
#include "link/live_frame.h"
#include "tools/tool_text.h"

VRELinkStatus VRELinkStatusText(const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output) {
    // Both ends must be the simulator; one paired with another port is shown by its name like the
    // rest.
    if (input.identifier == VREMidiPortSimulatorIdentifier && output.identifier == VREMidiPortSimulatorIdentifier)
        return {"Linked to " + juce::String(VREMidiPortSimulatorName) + " (simulated, not a real synth)",
                juce::String(VREMidiPortSimulatorName) + " (simulated)"};
    // Port names come from the system or the command line: shown as text, never as controls.
    auto shown = [](const juce::String& name) {
        const std::string bytes = name.toStdString();
        return juce::String::fromUTF8(velorin_tool_printable(bytes.c_str(), bytes.size()).c_str());
    };
    // The raw names are compared before escaping: "A" and "A" give "Linked to A", while "A" and
    // "B" give "Linked to A / B".
    const juce::String names =
        input.name == output.name ? shown(input.name) : shown(input.name) + " / " + shown(output.name);
    return {"Linked to " + names, names};
}

VRESessionHost::VRESessionHost(VREShared& s, VRESessionScreen& sc) : shared(s), screen(sc) {
    scheduler.onTimer = [this](VRETimerId id) { core.timerDidFire(id); };
}

VRESessionHost::~VRESessionHost() {
    // Timers stop first because their callback uses core, which is declared after scheduler and so
    // destroyed before it.
    scheduler.stopAll();
    closePorts();
    // Cancelled after the input is closed; the other way round, a message arriving in between
    // could post a new update.
    cancelPendingUpdate();
}

bool VRESessionHost::start() {
    JUCE_ASSERT_MESSAGE_THREAD
    const VREEditorSettings chosen = settings();
    const juce::String inputId = chosen.port(true).identifier;
    // An empty identifier means no port was chosen and ends the same way as a port that fails to
    // open.
    midiInput = inputId.isNotEmpty() ? VREMidiPorts::openInput(inputId, this) : nullptr;
    if (!midiInput) return false;
    const juce::String outputId = chosen.port(false).identifier;
    midiOutput = outputId.isNotEmpty() ? VREMidiPorts::openOutput(outputId) : nullptr;
    if (!midiOutput) {
        // The input is open but not yet started, so releasing it is enough to leave nothing open.
        midiInput.reset();
        return false;
    }
    // Cleared before the input starts, so that nothing of an earlier link is handled.
    receiveQueue.clear();
    midiInput->start();
    // The input is already running here, so an answer to anything the core sends at once can be
    // received.
    core.start();
    const juce::String notice = VREMidiPorts::takeSimulatorBankNotice();
    if (notice.isNotEmpty()) VREShowWarningBox("Simulator bank", notice);
    return true;
}

juce::MidiDeviceInfo VRESessionHost::linkedInput() const {
    return midiInput ? midiInput->getDeviceInfo() : juce::MidiDeviceInfo();
}

juce::MidiDeviceInfo VRESessionHost::linkedOutput() const {
    return midiOutput ? midiOutput->getDeviceInfo() : juce::MidiDeviceInfo();
}

void VRESessionHost::stop() {
    JUCE_ASSERT_MESSAGE_THREAD
    core.stop();
    // Closed after the core has stopped, because send drops messages silently once midiOutput is
    // null.
    closePorts();
}

void VRESessionHost::disconnect() {
    JUCE_ASSERT_MESSAGE_THREAD
    core.disconnect();
    closePorts();
    // Reported last, so the handler finds linkedInput and linkedOutput already empty.
    if (onDisconnected) onDisconnected();
}

// May be called repeatedly, as when the destructor follows stop: a null input is skipped and
// resetting an empty pointer does nothing.
void VRESessionHost::closePorts() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
}

void VRESessionHost::setFeedbackSpeed(VREFeedbackSpeed speed) {
    // Written first: the call to the core carries no value, and sessionSettings hands out what is
    // stored.
    settings().setFeedbackSpeed(speed);
    commandStatusChanged();
    core.updateFeedbackSpeed();
}

void VRESessionHost::setFeedbackFreezesWhenInactive(bool on) {
    // The core is not called here; it gets the new value the next time it asks for
    // sessionSettings.
    settings().setFeedbackFreezesWhenInactive(on);
    commandStatusChanged();
}

void VRESessionHost::setRemoteFollowsFocus(bool on) {
    settings().setRemoteFollowsFocus(on);
    commandStatusChanged();
    core.updateRemoteFollowsFocus();
}

void VRESessionHost::commandStatusChanged() {
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
}

// ---------------------------------------------------------------------------
// What the core reaches

void VRESessionHost::send(const uint8_t* message, unsigned size) {
    if (midiOutput) midiOutput->sendMessageNow(juce::MidiMessage(message, int(size)));
}

// Looks up the identifiers from the settings, not those of the open ports, in fresh listings; one
// missing port is enough for false.
bool VRESessionHost::stillExists() {
    auto present = [](const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier) {
        for (const auto& device : devices)
            if (device.identifier == identifier) return true;
        return false;
    };
    const VREEditorSettings chosen = settings();
    return present(VREMidiPorts::getAvailableInputDevices(), chosen.port(true).identifier) &&
           present(VREMidiPorts::getAvailableOutputDevices(), chosen.port(false).identifier);
}

void VRESessionHost::sessionPatchColourDidChange(uint8_t colour) {
    shared.setColourSchemeColor(VREColourSchemeColorFromPatchColor(colour));
    screen.showBank();
}

// The core itself reports this, so unlike disconnect it does not call back into the core.
void VRESessionHost::sessionDidDisconnect() {
    closePorts();
    if (onDisconnected) onDisconnected();
}

void VRESessionHost::sessionSaveWasNotConfirmed() {
    VREShowWarningBox("Save not confirmed",
                      "The device did not confirm the save. The patch may not be stored; save it again.");
}

// ---------------------------------------------------------------------------
// Receiving

void VRESessionHost::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    // Runs on the MIDI thread, so it touches only the queue and the update trigger, never the core
    // or the screen. JUCE's SysEx data leaves out the F0 and F7 bytes: a 4-byte message F0 7D 01
    // F7 is read as 2 bytes.
    if (!message.isSysEx()) return;
    remote_packet_t packet;
    // Too short, another sender, or a payload over 4096 bytes: dropped.
    if (!remote_frame_read(message.getSysExData(), unsigned(message.getSysExDataSize()), packet)) return;
    receiveQueue.push(packet);
    // Several triggers before the update runs are merged into one call, which is why the receiver
    // loops over the queue.
    triggerAsyncUpdate();
}

void VRESessionHost::handleReceivedMessages() {
    JUCE_ASSERT_MESSAGE_THREAD
    // At most one queue's worth per call, so that a peer sending without pause cannot hold
    // the message thread; what is left waits for the next call.
    remote_packet_t packet;
    // The count is tested before pop, so at the limit no packet is taken out and lost.
    for (unsigned i = 0; i < remote_receive_queue_size && receiveQueue.pop(packet); ++i) {
        ++handledPackets;
        core.processRemoteResponse(packet.data, packet.size);
    }
    // The triggers for the packets still queued may already be used up by this call, so without a
    // new one they would wait until another message arrives.
    if (!receiveQueue.empty()) triggerAsyncUpdate();
}

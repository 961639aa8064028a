/*
 * Runs the connection screen: it lists the MIDI ports, opens the chosen pair and waits for a
 * handshake to show whether the device matches the editor. Incoming messages arrive on the MIDI
 * thread, are copied into a queue and are handed to the handshake on the message thread. When the
 * handshake ends, the ports are closed again, and a match is reported through onConnected. The
 * cancel method is the common way back to the idle screen, from a running attempt or from none.
 */
#include "app/connection_component.h"

#include "app/commands.h"
#include "app/message_box.h"
#include "app/settings.h"
#include "session/link_rules.h"

namespace {
const char* const deviceName = "Velorin";
// The lists are refreshed twice a second, so a device plugged in while the screen is idle shows up
// without any action.
constexpr int lookupPeriodMs = 500;

juce::String idleTitle() { return juce::String("PLEASE CONNECT YOUR ") + deviceName; }

juce::String idleMessage() {
    return juce::String("Please connect your ") + deviceName +
           ", turn it on, select the relevant MIDI input and output ports below, and click \"Connect\".\n"
           "The ports should be named \"" +
           deviceName + "\".";
}

juce::Array<juce::MidiDeviceInfo> availableDevices(bool input) {
    return input ? VREMidiPorts::getAvailableInputDevices() : VREMidiPorts::getAvailableOutputDevices();
}

juce::MidiDeviceInfo commandLinePort(bool input) {
    return input ? VREMidiPorts::preferredInput() : VREMidiPorts::preferredOutput();
}

// The port to open: the one the command line named when it is wanted and present, else the
// chosen one, else the first device carrying the chosen name (default "Velorin"); an empty
// identifier when none is there.
juce::MidiDeviceInfo findPort(const VREEditorSettings& settings, bool input, bool fromCommandLine) {
    const auto devices = availableDevices(input);
    const VREEditorSettings::Port chosen = settings.port(input);
    // Empty when the command line has no say; the loop then skips it and goes on to the stored
    // identifier. The wanted identifiers form the outer loop, so their priority beats the order of
    // the devices.
    const juce::String preferred = fromCommandLine ? commandLinePort(input).identifier : juce::String();
    for (const juce::String& wanted : {preferred, chosen.identifier})
        for (const auto& device : devices)
            if (wanted.isNotEmpty() && device.identifier == wanted) return device;
    // Reached when no identifier matched, for example when the device now appears under a
    // different one.
    const juce::String name = chosen.name.isNotEmpty() ? chosen.name : juce::String(deviceName);
    for (const auto& device : devices)
        if (device.name == name) return device;
    return {};
}
} // namespace

VREConnectionComponent::VREConnectionComponent(VREShared& s) : shared(s) {
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setFont(juce::Font(13.0f, juce::Font::bold));
    messageLabel.setJustificationType(juce::Justification::centredTop);
    for (auto* title : {&inputTitle, &outputTitle}) {
        title->setJustificationType(juce::Justification::topLeft);
        title->setFont(juce::Font(12.0f, juce::Font::bold).withExtraKerningFactor(-0.04f));
    }
    inputTitle.setText("INPUT", juce::dontSendNotification);
    outputTitle.setText("OUTPUT", juce::dontSendNotification);
    connectButton.onClick = [this] { connect(); };
    cancelButton.onClick = [this] { cancel(); };
    inputList.onChange = [this] { listChoiceChanged(inputList, true); };
    outputList.onChange = [this] { listChoiceChanged(outputList, false); };

    for (auto* child : std::initializer_list<juce::Component*>{&titleLabel, &messageLabel, &inputTitle, &outputTitle,
                                                               &connectButton, &inputList, &outputList})
        addAndMakeVisible(child);
    // Added hidden: it shares its bounds with the Connect button, so one of the two is shown at a
    // time.
    addChildComponent(cancelButton);
    showIdle();

    scheduler.onTimer = [this](VRETimerId id) {
        if (id == VRETimerId::handshake) handshake.timerDidFire();
    };
    handshake.onEnd = [this](VREHandshakeState how) { handshakeDidEnd(how); };
    // The timer keeps running during an attempt, but the lists are hidden then and the ports
    // already picked, so the lookup is skipped.
    lookupTimer.callback = [this] {
        if (!isWaiting()) lookupDevices();
    };

    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(this);
}

// The ports are closed before the pending update is cancelled; the other way round, a late MIDI
// message could queue a new update for an object being destroyed.
VREConnectionComponent::~VREConnectionComponent() {
    lookupTimer.stopTimer();
    handshake.cancel();
    closePorts();
    cancelPendingUpdate();
}

// A true result from connect() means only that an attempt is under way. Without one, cancel() puts
// the screen in its idle state.
void VREConnectionComponent::start(bool autoConnect) {
    lookupDevices();
    if (!(autoConnect && connect())) cancel();
    lookupTimer.startTimer(lookupPeriodMs);
    if (isShowing()) grabKeyboardFocus();
}

void VREConnectionComponent::stop() {
    cancel();
    lookupTimer.stopTimer();
}

// Lays out a centred block of 400 by 220, taking the title from the top and the rest from the
// bottom up. The message gets what is left: 220 less 48, 20, 10, 22, 16, 5, 22 and 16 is 61
// pixels.
void VREConnectionComponent::resized() {
    auto area = getLocalBounds().withSizeKeepingCentre(400, 220);
    titleLabel.setBounds(area.removeFromTop(48));
    auto buttons = area.removeFromBottom(20);
    const auto buttonBounds = buttons.removeFromRight(65).withSizeKeepingCentre(65, 20);
    connectButton.setBounds(buttonBounds);
    cancelButton.setBounds(buttonBounds);
    area.removeFromBottom(10);
    outputList.setBounds(area.removeFromBottom(22));
    outputTitle.setBounds(area.removeFromBottom(16));
    area.removeFromBottom(5);
    inputList.setBounds(area.removeFromBottom(22));
    inputTitle.setBounds(area.removeFromBottom(16));
    messageLabel.setBounds(area);
}

void VREConnectionComponent::lookupDevices() {
    updateList(inputList, true);
    updateList(outputList, false);
    // A missing port is listed under id -1 and an empty selection has id 0, so both keep the
    // button disabled.
    connectButton.setEnabled(inputList.getSelectedId() > 0 && outputList.getSelectedId() > 0);
}

// Rebuilds the list and selects the stored port by identifier, then by name. Item ids are the
// device index plus one, because JUCE reserves 0 for no selection; listChoiceChanged turns them
// back.
void VREConnectionComponent::updateList(juce::ComboBox& list, bool input) {
    const VREEditorSettings settings(shared.settings());
    const VREEditorSettings::Port chosen = settings.port(input);
    const auto devices = availableDevices(input);

    auto fill = [&] {
        list.clear(juce::dontSendNotification);
        for (int i = 0; i < devices.size(); ++i) list.addItem(devices[i].name, i + 1);
    };

    fill();
    bool selected = false;
    for (int i = 0; i < devices.size() && !selected; ++i)
        if (devices[i].identifier == chosen.identifier) {
            list.setSelectedId(i + 1, juce::sendNotificationAsync);
            selected = true;
        }
    if (!selected) {
        fill();
        const juce::String name = chosen.name.isNotEmpty() ? chosen.name : juce::String(deviceName);
        for (int i = 0; i < devices.size() && !selected; ++i)
            if (devices[i].name == name) {
                // The notification comes later and runs listChoiceChanged, which hands the
                // identifier of the port found by name to the settings.
                list.setSelectedId(i + 1, juce::sendNotificationAsync);
                selected = true;
            }
    }
    // A list item needs a text: with no stored name the list simply shows nothing.
    if (!selected && chosen.name.isNotEmpty()) {
        // Shows the name of a chosen port that is absent, as a disabled item. Its negative id
        // makes listChoiceChanged ignore it, and no notification is sent, so the stored choice is
        // kept.
        list.addItem(chosen.name, -1);
        list.setItemEnabled(-1, false);
        list.setSelectedId(-1, juce::dontSendNotification);
    }
    list.setColour(juce::ComboBox::textColourId,
                   findColour(juce::ComboBox::textColourId).withAlpha(selected ? 1.0f : 0.5f));
}

void VREConnectionComponent::listChoiceChanged(juce::ComboBox& list, bool input) {
    const int id = list.getSelectedId();
    if (id <= 0) return;
    const auto devices = availableDevices(input);
    // The devices are read afresh and may be fewer than when the list was filled: id 3 with two
    // devices left gives 2 >= 2 and is ignored.
    if (id - 1 >= devices.size()) return;
    VREEditorSettings(shared.settings()).choosePort(input, devices[id - 1].identifier, devices[id - 1].name);
}

// Opens both ports and starts the handshake, or returns false with neither port open. The result
// of the handshake comes later, in handshakeDidEnd.
bool VREConnectionComponent::connect() {
    auto* file = shared.settings();
    if (file == nullptr) return false;
    const VREEditorSettings settings(file);
    // The command line picks the first connection only: after that, the user's choice wins.
    attemptFromCommandLine = !commandLinePairUsed;
    // Set before anything can fail, so a command line port that is absent is not tried again on
    // the next attempt.
    commandLinePairUsed = true;
    inputPort = findPort(settings, true, attemptFromCommandLine);
    if (inputPort.identifier.isNotEmpty()) midiInput = VREMidiPorts::openInput(inputPort.identifier, this);
    if (!midiInput) return false;
    outputPort = findPort(settings, false, attemptFromCommandLine);
    if (outputPort.identifier.isNotEmpty()) midiOutput = VREMidiPorts::openOutput(outputPort.identifier);
    if (!midiOutput) {
        // Releases the input so that a failed attempt does not keep hold of a port.
        midiInput.reset();
        return false;
    }
    showWaiting();
    // Cleared before the input starts, so that nothing of an earlier attempt is taken.
    received.clear();
    // The input listens before the handshake begins, so even a quick answer to the first request
    // is heard.
    midiInput->start();
    handshake.start();
    // The Connect command changes its name with isWaiting(), so menus and buttons must be told.
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
    return true;
}

void VREConnectionComponent::closePorts() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
}

// Also serves as a plain reset when nothing is running: start, stop and handshakeDidEnd all rely
// on that.
void VREConnectionComponent::cancel() {
    // The input is closed first: no answer can come in any more, and one already noted is
    // dropped with the handshake.
    closePorts();
    handshake.cancel();
    received.clear();
    // Drops an update queued before the input closed; with the port gone, no new one can follow.
    cancelPendingUpdate();
    showIdle();
    lookupDevices();
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
}

void VREConnectionComponent::send(const uint8_t* message, unsigned size) {
    if (midiOutput) midiOutput->sendMessageNow(juce::MidiMessage(message, int(size)));
}

// Called on the MIDI thread, so it touches neither the handshake nor the screen; it only copies
// the message into the queue. JUCE gives the SysEx data without its F0 and F7 bytes.
void VREConnectionComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    VREHandshakeMessage copy;
    // Too long to be an answer, or more than the queue holds before the message thread
    // comes: dropped, and the next request asks again.
    if (!message.isSysEx() || !copy.assign(message.getSysExData(), unsigned(message.getSysExDataSize()))) return;
    if (received.push(copy)) triggerAsyncUpdate();
}

// Several messages may lead to a single call, hence the loop. A message that the handshake does
// not accept as an answer is passed over and the next one is tried.
void VREConnectionComponent::handleAsyncUpdate() {
    JUCE_ASSERT_MESSAGE_THREAD
    VREHandshakeMessage message;
    // An answer ends the handshake (its end may close the ports and clear the queue).
    while (received.pop(message))
        if (handshake.receive(message.data, message.size)) break;
}

void VREConnectionComponent::handshakeDidEnd(VREHandshakeState how) {
    const bool fromCommandLine = attemptFromCommandLine;
    // Frees the ports before onConnected, because the editor opens them itself. The inputPort and
    // outputPort descriptions survive this and are used below.
    cancel();
    if (how != VREHandshakeState::matching) {
        VREShowWarningBox(juce::String("Please update your ") + deviceName,
                          juce::String("Connection with the ") + deviceName +
                              " could be established, but its version does not match that of the editor.\n\n"
                              "Please download the latest update from the " +
                              deviceName + " web site and apply it to your device.");
        return;
    }
    // The editor opens the ports by their stored identifiers: a pair that the command line
    // named answered, so it becomes the chosen pair. A pair found by name stays unstored.
    VREEditorSettings settings(shared.settings());
    if (fromCommandLine)
        for (const bool input : {true, false}) {
            const auto& port = input ? inputPort : outputPort;
            // Each side is judged alone: if the command line named just the input, only the input
            // is stored. A side that fell back to another port, or is stored already, is skipped.
            if (port.identifier.isEmpty() || port.identifier != commandLinePort(input).identifier ||
                settings.port(input).identifier == port.identifier)
                continue;
            settings.choosePort(input, port.identifier, port.name);
        }
    // Kept last: the window reacts by switching to the editor, which calls stop() on this
    // component before the callback returns.
    if (onConnected) onConnected();
}

void VREConnectionComponent::showIdle() {
    titleLabel.setText(idleTitle().toUpperCase(), juce::dontSendNotification);
    messageLabel.setText(idleMessage(), juce::dontSendNotification);
    for (auto* child :
         std::initializer_list<juce::Component*>{&inputList, &outputList, &inputTitle, &outputTitle, &connectButton})
        child->setVisible(true);
    cancelButton.setVisible(false);
}

void VREConnectionComponent::showWaiting() {
    titleLabel.setText("CONNECTING...", juce::dontSendNotification);
    messageLabel.setText(juce::String("Waiting for a response from the ") + deviceName + "...",
                         juce::dontSendNotification);
    for (auto* child :
         std::initializer_list<juce::Component*>{&inputList, &outputList, &inputTitle, &outputTitle, &connectButton})
        child->setVisible(false);
    cancelButton.setVisible(true);
}

void VREConnectionComponent::getAllCommands(juce::Array<juce::CommandID>& commands) {
    commands.add(VRECommandIDConnect);
}

// One command both starts and cancels, so its text follows the state while the key stays the same.
void VREConnectionComponent::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    if (commandID != VRECommandIDConnect) return;
    if (isWaiting())
        result.setInfo("Cancel Connect", "Cancel the current connection attempt", "File", 0);
    else
        result.setInfo("Connect", juce::String("Connect to the ") + deviceName, "File", 0);
    result.addDefaultKeypress('r', juce::ModifierKeys::commandModifier);
}

bool VREConnectionComponent::perform(const InvocationInfo& info) {
    if (info.commandID != VRECommandIDConnect) return false;
    if (isWaiting())
        cancel();
    else
        connect();
    // True even when connect() fails: the command was handled here and must not travel further
    // along the chain.
    return true;
}

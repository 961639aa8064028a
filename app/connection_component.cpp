#include "app/connection_component.h"

#include "app/commands.h"
#include "session/link_rules.h"
#include "app/message_box.h"
#include "link/remote_protocol.h"
#include "app/settings.h"

namespace {
const char* const deviceName = "Velorin";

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

const char* identifierKey(bool input) { return input ? VRESettingsKeyMIDIInputPort : VRESettingsKeyMIDIOutputPort; }
const char* nameKey(bool input) { return input ? VRESettingsKeyMIDIInputPortName : VRESettingsKeyMIDIOutputPortName; }

// The port to open: the one the command line named when present, else the stored one,
// else the first device carrying the stored name (default "Velorin"); an empty
// identifier when none is there.
juce::MidiDeviceInfo findPort(juce::PropertiesFile& settings, bool input) {
    const auto devices = availableDevices(input);
    const juce::String identifier = settings.getValue(identifierKey(input));
    const juce::MidiDeviceInfo preferred = input ? VREMidiPorts::preferredInput() : VREMidiPorts::preferredOutput();
    for (const juce::String& wanted : {preferred.identifier, identifier})
        for (const auto& device : devices)
            if (wanted.isNotEmpty() && device.identifier == wanted) return device;
    const juce::String name = settings.getValue(nameKey(input), deviceName);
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
    addChildComponent(cancelButton);
    showIdle();

    if (auto* manager = shared.applicationCommandManager()) manager->registerAllCommandsForTarget(this);
}

VREConnectionComponent::~VREConnectionComponent() {
    stopTimer();
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
    cancelPendingUpdate();
}

void VREConnectionComponent::start(bool autoConnect) {
    lookupDevices();
    if (!(autoConnect && connect())) cancel();
    startTimer(500);
    if (isShowing()) grabKeyboardFocus();
}

void VREConnectionComponent::stop() {
    cancel();
    stopTimer();
}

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

void VREConnectionComponent::timerCallback() {
    if (waiting.load())
        sendEditorRequest();
    else
        lookupDevices();
}

void VREConnectionComponent::lookupDevices() {
    updateInputs();
    updateOutputs();
    connectButton.setEnabled(inputList.getSelectedId() > 0 && outputList.getSelectedId() > 0);
}

void VREConnectionComponent::updateInputs() { updateList(inputList, true); }

void VREConnectionComponent::updateOutputs() { updateList(outputList, false); }

void VREConnectionComponent::updateList(juce::ComboBox& list, bool input) {
    auto* settings = shared.settings();
    const auto devices = availableDevices(input);
    const juce::String identifier = settings ? settings->getValue(identifierKey(input)) : juce::String();

    auto fill = [&] {
        list.clear(juce::dontSendNotification);
        for (int i = 0; i < devices.size(); ++i) list.addItem(devices[i].name, i + 1);
    };

    fill();
    bool selected = false;
    for (int i = 0; i < devices.size() && !selected; ++i)
        if (devices[i].identifier == identifier) {
            list.setSelectedId(i + 1, juce::sendNotificationAsync);
            selected = true;
        }
    if (!selected) {
        fill();
        const juce::String name = settings ? settings->getValue(nameKey(input), deviceName) : juce::String(deviceName);
        for (int i = 0; i < devices.size() && !selected; ++i)
            if (devices[i].name == name) {
                list.setSelectedId(i + 1, juce::sendNotificationAsync);
                selected = true;
            }
    }
    if (!selected) {
        const juce::String storedName = settings ? settings->getValue(nameKey(input)) : juce::String();
        // A list item needs a text: with no stored name the list simply shows nothing.
        if (storedName.isNotEmpty()) {
            list.addItem(storedName, -1);
            list.setItemEnabled(-1, false);
            list.setSelectedId(-1, juce::dontSendNotification);
        }
    }
    list.setColour(juce::ComboBox::textColourId,
                   findColour(juce::ComboBox::textColourId).withAlpha(selected ? 1.0f : 0.5f));
}

void VREConnectionComponent::listChoiceChanged(juce::ComboBox& list, bool input) {
    const int id = list.getSelectedId();
    if (id <= 0) return;
    const auto devices = availableDevices(input);
    if (id - 1 >= devices.size()) return;
    if (auto* settings = shared.settings()) {
        settings->setValue(identifierKey(input), devices[id - 1].identifier);
        settings->setValue(nameKey(input), devices[id - 1].name);
    }
}

bool VREConnectionComponent::connect() {
    auto* settings = shared.settings();
    if (settings == nullptr) return false;
    inputPort = findPort(*settings, true);
    if (inputPort.identifier.isNotEmpty()) midiInput = VREMidiPorts::openInput(inputPort.identifier, this);
    if (!midiInput) return false;
    outputPort = findPort(*settings, false);
    if (outputPort.identifier.isNotEmpty()) midiOutput = VREMidiPorts::openOutput(outputPort.identifier);
    if (!midiOutput) {
        midiInput.reset();
        return false;
    }
    showWaiting();
    answered = false;
    versionMismatch = false;
    waiting = true;
    midiInput->start();
    sendEditorRequest();
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
    return true;
}

void VREConnectionComponent::cancel() {
    if (midiInput) midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
    // The input is closed: no answer can come in any more, and one already noted must
    // not connect.
    waiting = false;
    answered = false;
    cancelPendingUpdate();
    showIdle();
    lookupDevices();
    if (auto* manager = shared.applicationCommandManager()) manager->commandStatusChanged();
}

void VREConnectionComponent::sendEditorRequest() {
    if (!midiOutput) return;
    uint8_t request[remote_handshake_request_size];
    const unsigned size = remote_build_handshake_request(request);
    midiOutput->sendMessageNow(juce::MidiMessage(request, int(size)));
}

void VREConnectionComponent::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) {
    if (!waiting.load() || !message.isSysEx()) return;
    const auto result = VRECheckHandshakeAnswer(message.getSysExData(), unsigned(message.getSysExDataSize()));
    if (result == VREHandshakeResult::notAnAnswer) return;
    versionMismatch = result == VREHandshakeResult::mismatching;
    answered = true;
    triggerAsyncUpdate();
}

void VREConnectionComponent::handleAsyncUpdate() {
    if (!answered.exchange(false) || !waiting.load()) return;
    const bool mismatch = versionMismatch.load();
    cancel();
    if (mismatch) {
        VREShowWarningBox(juce::String("Please update your ") + deviceName,
                          juce::String("Connection with the ") + deviceName +
                              " could be established, but its version does not match that of the editor.\n\n"
                              "Please download the latest update from the " +
                              deviceName + " web site and apply it to your device.");
        return;
    }
    // The editor opens the ports by their stored identifiers: a pair that the command line
    // named answered, so it becomes the chosen pair. A pair found by name stays unstored.
    if (auto* settings = shared.settings())
        for (const bool input : {true, false}) {
            const auto& port = input ? inputPort : outputPort;
            const auto preferred = input ? VREMidiPorts::preferredInput() : VREMidiPorts::preferredOutput();
            if (port.identifier.isEmpty() || port.identifier != preferred.identifier ||
                settings->getValue(identifierKey(input)) == port.identifier)
                continue;
            settings->setValue(identifierKey(input), port.identifier);
            settings->setValue(nameKey(input), port.name);
        }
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

void VREConnectionComponent::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    if (commandID != VRECommandIDConnect) return;
    if (waiting.load())
        result.setInfo("Cancel Connect", "Cancel the current connection attempt", "File", 0);
    else
        result.setInfo("Connect", juce::String("Connect to the ") + deviceName, "File", 0);
    result.addDefaultKeypress('r', juce::ModifierKeys::commandModifier);
}

bool VREConnectionComponent::perform(const InvocationInfo& info) {
    if (info.commandID != VRECommandIDConnect) return false;
    if (waiting.load())
        cancel();
    else
        connect();
    return true;
}

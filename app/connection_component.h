#pragma once

#include "app/shared.h"

#include "app/commands.h"
#include "app/ports.h"

#include <atomic>
#include <functional>
#include <memory>

// The screen shown while no device is linked: the user picks the two MIDI ports, the
// screen greets the device every 500 ms until it answers, checks its version and hands
// over to the editor through onConnected.
class VREConnectionComponent : public juce::Component,
                               public juce::Timer,
                               public juce::MidiInputCallback,
                               public juce::AsyncUpdater,
                               public juce::ApplicationCommandTarget {
public:
    explicit VREConnectionComponent(VREShared& shared);
    ~VREConnectionComponent() override;

    std::function<void()> onConnected;

    // autoConnect: only for the first screen after the program starts.
    void start(bool autoConnect);
    void stop();

    bool connect();
    void cancel();
    void lookupDevices();
    void updateInputs();
    void updateOutputs();
    void sendEditorRequest();

    bool isWaiting() const { return waiting.load(); }

    void resized() override;
    void timerCallback() override;
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // For tests and screenshots.
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getMessageLabel() { return messageLabel; }
    juce::ComboBox& getInputList() { return inputList; }
    juce::ComboBox& getOutputList() { return outputList; }
    juce::TextButton& getConnectButton() { return connectButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    struct PortList;

    void updateList(juce::ComboBox& list, bool input);
    void listChoiceChanged(juce::ComboBox& list, bool input);
    void showIdle();
    void showWaiting();

    VREShared& shared;
    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::Label inputTitle;
    juce::Label outputTitle;
    juce::TextButton connectButton{"CONNECT"};
    juce::TextButton cancelButton{"CANCEL"};
    juce::ComboBox inputList;
    juce::ComboBox outputList;
    std::unique_ptr<VREMidiInputPort> midiInput;
    std::unique_ptr<VREMidiOutputPort> midiOutput;
    // The ports of the current attempt.
    juce::MidiDeviceInfo inputPort;
    juce::MidiDeviceInfo outputPort;
    // Read and written by the MIDI thread as well.
    std::atomic<bool> waiting{false};
    std::atomic<bool> versionMismatch{false};
    // Set by the MIDI thread with the answer; an update that finds it clear (the attempt
    // was cancelled meanwhile) does nothing.
    std::atomic<bool> answered{false};
};

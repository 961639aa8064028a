#pragma once

#include "app/shared.h"
#include "views/common/timer.h"

#include "app/commands.h"
#include "app/framework_scheduler.h"
#include "app/ports.h"
#include "link/fifo.h"
#include "session/handshake.h"

#include <functional>
#include <memory>

// The screen shown while no device is linked: the user picks the two MIDI ports, the
// screen greets the device (the handshake, repeated every 500 ms until it answers), checks
// its version and hands over to the editor through onConnected.
class VREConnectionComponent : public juce::Component,
                               public juce::MidiInputCallback,
                               public juce::AsyncUpdater,
                               public juce::ApplicationCommandTarget,
                               private VRELinkPort {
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

    bool isWaiting() const { return handshake.isWaiting(); }

    void resized() override;
    // The MIDI thread keeps what may be the answer; the message thread hands it over.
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
    // VRELinkPort: the request goes out on the output of the attempt.
    void send(const uint8_t* message, unsigned size) override;
    bool stillExists() override { return true; }

    void updateList(juce::ComboBox& list, bool input);
    void listChoiceChanged(juce::ComboBox& list, bool input);
    void handshakeDidEnd(VREHandshakeState how);
    void closePorts();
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
    // The first attempt takes the pair the command line named; every later one the lists'.
    bool commandLinePairUsed = false;
    bool attemptFromCommandLine = false;

    VREFrameworkScheduler scheduler;
    VREHandshake handshake{*this, scheduler};
    // The lists follow the system's devices while the screen is idle.
    VRETimer lookupTimer;
    // From the MIDI thread to the message thread, without locks.
    fifo_buffered<VREHandshakeMessage, 16, fifo_atomic_index_t> received;
};

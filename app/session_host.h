#pragma once
// The application's host of the editor core. It opens the two ports chosen in the settings,
// carries what the MIDI thread receives to the message thread through a fixed queue, runs
// the core's timers on the framework's, answers the core's questions (the settings, "discard
// changes?") and passes on to the screen what it must show. Everything but the MIDI
// callback runs on the message thread.
#include "app/framework_scheduler.h"
#include "app/ports.h"
#include "app/settings.h"
#include "app/shared.h"
#include "link/receive_queue.h"
#include "session/session.h"

#include <functional>
#include <memory>

// What the status bar says the editor is linked to: "Linked to Velorin Simulator (simulated,
// not a real synth)" for the built-in device, else "Linked to " and the port's name (both
// names, input first, when they differ), its control bytes and invalid UTF-8 escaped; brief is
// the same without "Linked to " and the simulator's explanation shortened.
struct VRELinkStatus {
    juce::String full;
    juce::String brief;
};
VRELinkStatus VRELinkStatusText(const juce::MidiDeviceInfo& input, const juce::MidiDeviceInfo& output);

// What the screen shows of the link.
class VRESessionScreen {
public:
    // The bank list or the current patch's entry (names, colours, selection, modified).
    virtual void showBank() = 0;
    virtual void showPatchUpdate(const synth_patch_update_t& update) = 0;
    virtual void showFocus(synth_metapatch_module_coords_t coords) = 0;
    virtual void showEnabled(bool on) = 0;
    virtual void showSnapshot(const synth_patch_snapshot_t& snapshot) = 0;
    virtual void clearFeedback() = 0;
    // The load figure, from the current snapshot and patch.
    virtual void showLoad() = 0;
    virtual void showScreenContents(const uint8_t* data, unsigned size) = 0;
    virtual void showBankProgress(const VREBankProgress& progress) = 0;
    virtual void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) = 0;
    // "Discard changes?" before the link leaves a modified patch; true to leave it.
    virtual bool askDiscardChanges() = 0;
    // The device plays the stored sound (edits are off), or the edited one again.
    virtual void showComparing(bool on) = 0;
    // The link's phase may have changed (it is the core's phase()).
    virtual void showPhase() {}

protected:
    ~VRESessionScreen() = default;
};

class VRESessionHost : public juce::MidiInputCallback,
                       private juce::AsyncUpdater,
                       private VRELinkPort,
                       private VRESessionListener {
public:
    VRESessionHost(VREShared& shared, VRESessionScreen& screen);
    ~VRESessionHost() override;

    // Back to the connection screen: after the user's Disconnect, or when a port vanished.
    std::function<void()> onDisconnected;

    // Opens the chosen ports and starts the core; false, with nothing open, when either port
    // cannot be opened.
    bool start();
    // Stops the core and closes the ports.
    void stop();
    // The user's Disconnect: ends the link, closes the ports and reports it.
    void disconnect();

    // The ports open now (empty while none is).
    juce::MidiDeviceInfo linkedInput() const;
    juce::MidiDeviceInfo linkedOutput() const;

    VRESession& session() { return core; }
    const VRESession& session() const { return core; }
    VREEditorSettings settings() const { return VREEditorSettings(shared.settings()); }

    // Settings the core follows: each is written, the commands are refreshed, the core follows.
    void setFeedbackSpeed(VREFeedbackSpeed speed);
    void setFeedbackFreezesWhenInactive(bool on);
    void setRemoteFollowsFocus(bool on);
    void commandStatusChanged();

    // The MIDI thread queues; the message thread hands the queue to the core.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleReceivedMessages();
    // Packets taken out of the receive queue since construction (message thread).
    unsigned handledPacketCount() const { return handledPackets; }

private:
    void handleAsyncUpdate() override { handleReceivedMessages(); }
    void closePorts();

    // VRELinkPort
    void send(const uint8_t* message, unsigned size) override;
    bool stillExists() override;
    // VRESessionListener
    VRESessionSettings sessionSettings() override { return settings().sessionSettings(); }
    void sessionBankDidChange() override { screen.showBank(); }
    void sessionPatchDidUpdate(const synth_patch_update_t& update) override { screen.showPatchUpdate(update); }
    void sessionEnabledDidChange(bool on) override { screen.showEnabled(on); }
    void sessionCommandStatusDidChange() override {
        commandStatusChanged();
        screen.showPhase();
    }
    void sessionPatchColourDidChange(uint8_t colour) override;
    void sessionFocusDidChange(synth_metapatch_module_coords_t coords) override { screen.showFocus(coords); }
    void sessionDidDisconnect() override;
    bool sessionAskDiscardChanges() override { return screen.askDiscardChanges(); }
    void sessionSaveWasNotConfirmed() override;
    void sessionCompareDidChange(bool on) override {
        screen.showComparing(on);
        commandStatusChanged();
    }
    void sessionFeedbackDidClear() override { screen.clearFeedback(); }
    void sessionSnapshotDidUpdate(const synth_patch_snapshot_t& snapshot) override { screen.showSnapshot(snapshot); }
    void sessionLoadShouldUpdate() override { screen.showLoad(); }
    void sessionScreenContentsDidArrive(const uint8_t* data, unsigned size) override {
        screen.showScreenContents(data, size);
    }
    void sessionBankOperationDidProgress(const VREBankProgress& progress) override {
        screen.showBankProgress(progress);
    }
    void sessionBankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override {
        screen.bankOperationDidEnd(operation, outcome);
    }

    VREShared& shared;
    VRESessionScreen& screen;
    std::unique_ptr<VREMidiInputPort> midiInput;
    std::unique_ptr<VREMidiOutputPort> midiOutput;
    remote_receive_queue_t receiveQueue;
    unsigned handledPackets = 0;
    VREFrameworkScheduler scheduler;
    VRESession core{*this, scheduler, *this};
};

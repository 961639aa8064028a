#pragma once

#include "interim_bank_view.h"
#include "shared.h"

#include "ports.h"
#include "settings.h"

#include "live_frame.h"
#include "metapatch.h"
#include "receive_queue.h"
#include "session.h"
#include "snapshot.h"
#include "transaction.h"

#include <functional>
#include <memory>

// The editor screen. The live link itself is the plain core (VRESession); this component
// hosts it: it opens the ports, turns the framework's timers and the MIDI thread's messages
// into the core's events, and shows what the core reports. The operations keep their usual
// names as thin forwards.
class VREEditorComponent : public juce::Component,
                           public juce::MidiInputCallback,
                           public juce::AsyncUpdater,
                           public juce::ApplicationCommandTarget,
                           private VRELinkPort,
                           private VREScheduler,
                           private VRESessionListener {
public:
    // One received live message after unescaping.
    using packet_t = remote_packet_t;
    static constexpr unsigned receiveQueueSize = remote_receive_queue_size;

    explicit VREEditorComponent(VREShared& shared);
    ~VREEditorComponent() override;

    std::function<void()> onDisconnected;

    // Lifecycle (the main window).
    void start();
    void stop();
    bool connect();
    void disconnect();
    void notifyDisconnected();
    void activeWindowStatusDidChange(bool active) { session.activeWindowStatusDidChange(active); }
    // Detaches hardware rendering from the window before the window goes away.
    void detachRenderer();

    bool isReady() const { return session.isReady(); }
    bool isConnected() const { return session.isConnected(); }
    bool isBankReceived() const { return session.isBankReceived(); }
    bool isPatchReceived() const { return session.isPatchReceived(); }
    bool isSavePending() const { return session.isSavePending(); }
    bool isModified() const { return session.isModified(); }

    void bankSelectPatch(int index) { session.bankSelectPatch(index); }
    void save() { session.save(); }
    void saveNow() { session.saveNow(); }

    synth_patch_t* currentPatch() { return session.currentPatch(); }
    int currentPatchNumber() const { return session.currentPatchNumber(); }
    int bankCurrentPatchNumber() const { return session.currentPatchNumber(); }
    synth_patch_metadata_t& bankMetadataForPatch(int index) { return session.bankMetadataForPatch(index); }

    // Feedback polling: the setters write the settings, then the core follows.
    VREFeedbackSpeed feedbackSpeed() const;
    void setFeedbackSpeed(VREFeedbackSpeed speed);
    bool feedbackFreezesWhenInactive() const;
    void setFeedbackFreezesWhenInactive(bool on);
    bool isFeedbackEnabled() const { return session.isFeedbackEnabled(); }
    const synth_patch_snapshot_t& currentSnapshot() const { return session.currentSnapshot(); }

    // Focus.
    bool remoteFollowsFocus() const;
    void setRemoteFollowsFocus(bool on);
    void focusOnModule(synth_metapatch_module_coords_t coords) { session.focusOnModule(coords); }
    synth_metapatch_module_coords_t focusedModuleCoords() const { return session.focusedModuleCoords(); }

    void updateShowsPresenter() { session.updateShowsPresenter(); }

    // Receiving: the MIDI thread queues, the message thread handles.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void processRemoteResponse(const uint8_t* payload, unsigned size) { session.processRemoteResponse(payload, size); }

    void resized() override;
    void paint(juce::Graphics& g) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // For tests.
    VRESession& getSession() { return session; }
    VREInterimBankView& getBankView() { return bankView; }
    // Packets taken out of the receive queue since construction (message thread).
    unsigned getHandledPacketCount() const { return handledPackets; }

private:
    // VRELinkPort
    void send(const uint8_t* message, unsigned size) override;
    bool stillExists() override;
    // VREScheduler
    uint32_t nowMs() const override;
    void startTimer(VRETimerId id, unsigned periodMs) override;
    void stopTimer(VRETimerId id) override;
    bool isTimerRunning(VRETimerId id) const override;
    // VRESessionListener
    VRESessionSettings sessionSettings() override;
    void sessionBankDidChange() override { updateBankList(); }
    void sessionEnabledDidChange(bool on) override;
    void sessionCommandStatusDidChange() override { commandStatusChanged(); }
    void sessionPatchColorDidChange(uint8_t colour) override;
    void sessionDidDisconnect() override;
    bool sessionAskDiscardChanges() override;

    void closePorts();
    void commandStatusChanged();
    void updateBankList();
    juce::PropertiesFile* settings() const { return shared.settings(); }

    VREShared& shared;

    std::unique_ptr<VREMidiInputPort> midiInput;
    std::unique_ptr<VREMidiOutputPort> midiOutput;
    unsigned handledPackets = 0;

    remote_receive_queue_t receiveQueue;

    // The core's timers, by id.
    VRETimer timers[VRETimerCount];
    VRETimer layoutTimer;

    VRESession session{*this, *this, *this};

    VREInterimBankView bankView;
};

#pragma once

#include "interim_bank_view.h"
#include "shared.h"

#include "ports.h"
#include "settings.h"

#include "chop.h"
#include "fifo.h"
#include "live_frame.h"
#include "metapatch.h"
#include "snapshot.h"
#include "transaction.h"

#include <functional>
#include <memory>

// The editor screen and its live link with one device: opens the ports, learns the bank
// and the current patch, watches the ports, repeats lost requests, follows the device's
// own notifications and polls real-time feedback.
class VREEditorComponent : public juce::Component,
                           public juce::Timer,
                           public juce::MidiInputCallback,
                           public juce::AsyncUpdater,
                           public juce::ApplicationCommandTarget {
public:
    // One received live message after unescaping.
    using packet_t = remote_packet_t;
    static constexpr unsigned receiveQueueSize = 64;
    static constexpr unsigned chunkBufferSize = 8192;

    enum class BankOperation : uint8_t {
        none,
        import, // also a bank reset
        exportBank,
    };

    explicit VREEditorComponent(VREShared& shared);
    ~VREEditorComponent() override;

    std::function<void()> onDisconnected;

    // Lifecycle (the main window).
    void start();
    void stop();
    bool connect();
    void disconnect();
    void notifyDisconnected();
    void activeWindowStatusDidChange(bool active);
    // Detaches hardware rendering from the window before the window goes away.
    void detachRenderer();

    bool isReady() const;
    bool isConnected() const { return connected; }
    bool isBankReceived() const { return bankReceived; }
    bool isPatchReceived() const { return patchReceived; }
    bool isSavePending() const { return savePending; }
    bool isModified() const { return modified; }

    // The tick, every 100 ms.
    void timerCallback() override;
    void checkDevicesStillExist();

    // Requests and patch handling.
    void requestBank();
    void requestPatch();
    void bankSelectPatch(int index);
    void prepareForPatchChange();
    void save();
    void saveNow();

    synth_patch_t* currentPatch() { return &patch; }
    int currentPatchNumber() const { return patchNumber; }
    int bankCurrentPatchNumber() const { return patchNumber; }
    synth_patch_metadata_t& bankMetadataForPatch(int index);

    // Feedback polling.
    VREFeedbackSpeed feedbackSpeed() const;
    void setFeedbackSpeed(VREFeedbackSpeed speed);
    void updateFeedbackSpeed();
    void restartSnapshotTimer();
    void snapshotTimerDidTick();
    bool feedbackFreezesWhenInactive() const;
    void setFeedbackFreezesWhenInactive(bool on);
    bool isFeedbackEnabled() const { return feedbackEnabled; }
    const synth_patch_snapshot_t& currentSnapshot() const { return snapshot; }
    const uint8_t* snapshotImageData() const { return snapshotImage; }

    // Focus.
    bool remoteFollowsFocus() const;
    void setRemoteFollowsFocus(bool on);
    void updateRemoteFollowsFocus();
    void focusOnModule(synth_metapatch_module_coords_t coords);
    void propagateFocus();
    synth_metapatch_module_coords_t focusedModuleCoords() const { return focusedModule; }

    // Screen contents polling.
    void updateShowsPresenter();
    void presenterTimerDidTick();

    // The pipeline's end that the link needs: pending changes, their propagation and the
    // messages that carry them.
    void transactionTimerDidTick();
    void propagateUpdate(const synth_patch_update_t& update, bool send);

    // Sending.
    void sendRemoteCommand(const uint8_t* payload, unsigned size);
    void sendRemoteCommandChopped(const uint8_t* payload, unsigned size, bool force);
    void chopTimerDidTick();
    void sendRemoteFocus(synth_metapatch_module_coords_t coords);
    void sendRemoteSnapshotRequest();
    void sendRemotePatchNameUpdate();
    void sendRemoteScreenContentsRequest();
    void sendRemoteUpdate(const synth_patch_update_t& update);
    void sendKeepAlive();

    // Receiving: the MIDI thread queues, the message thread handles.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void processRemoteResponse(const uint8_t* payload, unsigned size);

    void resized() override;
    void paint(juce::Graphics& g) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // For tests.
    VREInterimBankView& getBankView() { return bankView; }
    bool isChunkedSendInProgress() const { return !chopWriter.is_done(); }
    bool isSaveAfterNamingScheduled() const { return saveAfterNamingTimer.isTimerRunning(); }
    bool isSnapshotPolling() const { return snapshotTimer.isTimerRunning(); }
    unsigned getTickCount() const { return tickCount; }
    unsigned getLastRequestTick() const { return lastRequestTick; }
    // Packets taken out of the receive queue since construction (message thread).
    unsigned getHandledPacketCount() const { return handledPackets; }

private:
    void receiveBank(const uint8_t* payload, unsigned size);
    void receivePatchDump(const uint8_t* payload, unsigned size);
    void receivePatchChanged();
    void receiveSaved(const uint8_t* payload, unsigned size);
    void receiveFocus(const uint8_t* payload, unsigned size);
    void receiveSnapshot(const uint8_t* payload, unsigned size);
    void receivePatchName(const uint8_t* payload, unsigned size);
    void receiveModuleUpdate(const uint8_t* payload, unsigned size);
    void flushDeferredUpdate();
    void setPatchName(const char* name);
    void commandStatusChanged();
    void updateBankList();
    void updatePatchColor();
    juce::PropertiesFile* settings() const { return shared.settings(); }

    // Seams for the parts that later screens fill in; the link already calls them.
    void clearFeedback() {}
    void updateCPULoad() {}
    void pushUndoCheckpoint() {}
    void clearUndoHistory() {}
    void presenterDidReceive(const uint8_t*, unsigned) {}
    void bankOperationDidReceive(const uint8_t*, unsigned) {}
    void startBankOperation() {}
    void performResized() {}
    void patchViewStart() {}
    void patchViewStop() {}
    void patchViewModuleDidFocus(synth_metapatch_module_coords_t) {}
    void patchViewDidUpdate(const synth_patch_update_t&);

    VREShared& shared;

    std::unique_ptr<VREMidiInputPort> midiInput;
    std::unique_ptr<VREMidiOutputPort> midiOutput;
    bool connected = false;
    bool bankReceived = false;
    bool patchReceived = false;
    bool savePending = false;
    bool modified = false;
    bool confirmDiscard = false;
    BankOperation bankOperation = BankOperation::none;
    int patchNumber = 0;
    synth_patch_t patch{};
    synth_patch_metadata_t bank[synth_patch_bank_size]{};
    synth_patch_metadata_t savedMetadata{};
    unsigned tickCount = 0;
    unsigned lastRequestTick = 0;
    unsigned handledPackets = 0;
    bool feedbackActive = true;
    bool feedbackEnabled = false;
    synth_metapatch_module_coords_t focusedModule{};

    // Pipeline state the link touches.
    synth_patch_update_t pendingUpdate;
    // Module updates held back while a chunked transfer is going out, so that they reach
    // the device after it (a whole patch arriving later would overwrite them).
    synth_patch_update_t deferredUpdate;
    bool transactionCoalescence = false;
    bool remoteEditGrouping = false;
    bool freshLoad = false;

    synth_patch_snapshot_t snapshot{};
    uint8_t snapshotImage[synth_patch_snapshot_image_size]{};

    chop_writer_buffered<chunkBufferSize> chopWriter;
    chop_reader_buffered<chunkBufferSize> chopReader;
    fifo_buffered<packet_t, receiveQueueSize, fifo_atomic_index_t> receiveQueue;

    VRETimer transactionTimer;
    VRETimer snapshotTimer;
    VRETimer saveAfterImportTimer;
    VRETimer presenterTimer;
    VRETimer saveAfterNamingTimer;
    VRETimer bankStepTimer;
    VRETimer bankWatchdogTimer;
    VRETimer chopTimer;
    VRETimer layoutTimer;

    VREInterimBankView bankView;
};

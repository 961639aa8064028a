#pragma once
// The editor's live link with one device, as plain C++: link state and readiness, the
// 100 ms tick with its repeats and keep-alive, bank and patch intake, selection, saving,
// the device's notifications, feedback and screen polling, focus, and the dispatch of
// every received payload. It reaches the world through three small interfaces: the port
// (framed bytes out, and whether the ports still exist), the scheduler (named timers and
// the time) and the listener (what the screen must show). The application hosts it on
// the framework's timers; tests host it on a virtual clock beside the simulated device.
#include "session/bank_transfer.h"
#include "link/chop.h"
#include "model/metapatch.h"
#include "link/snapshot.h"
#include "link/snapshot_receiver.h"
#include "session/timers.h"
#include "model/transaction.h"

#include <cstdint>
#include <memory>

// What the core reads of the user's settings, on every use.
struct VRESessionSettings {
    int feedbackSpeed = 0; // 0 normal, 1 slow, anything else off
    bool feedbackFreezesWhenInactive = false;
    bool remoteFollowsFocus = false;
    bool showsPresenter = false;
};

// The two open ports as the core sees them.
class VRELinkPort {
public:
    // One framed SysEx message, F0 to F7.
    virtual void send(const uint8_t* message, unsigned size) = 0;
    // False once either chosen port has left the system's lists.
    virtual bool stillExists() = 0;

protected:
    ~VRELinkPort() = default;
};

// What the screen must show. Every call is on the thread that drives the core.
class VRESessionListener {
public:
    virtual VRESessionSettings sessionSettings() = 0;
    // The bank list or the current patch's entry changed (names, colours, selection, modified).
    virtual void sessionBankDidChange() {}
    // Propagated changes of the current patch, for the patch view.
    virtual void sessionPatchDidUpdate(const synth_patch_update_t&) {}
    virtual void sessionEnabledDidChange(bool) {}
    virtual void sessionCommandStatusDidChange() {}
    // The patch's colour byte, for the accent colour.
    virtual void sessionPatchColorDidChange(uint8_t) {}
    virtual void sessionFocusDidChange(synth_metapatch_module_coords_t) {}
    // A port vanished: the link is closed; the host returns to the connection screen.
    virtual void sessionDidDisconnect() {}
    // "Discard changes?" before leaving a modified patch; true to go on.
    virtual bool sessionAskDiscardChanges() { return true; }
    virtual void sessionFeedbackDidClear() {}
    virtual void sessionSnapshotDidUpdate(const synth_patch_snapshot_t&) {}
    // The load meter's figure may have changed: after every snapshot (currentSnapshot() is
    // already the new one) and every propagated change of the patch.
    virtual void sessionLoadShouldUpdate() {}
    // The data of one 0x88 packet (flags first), for the presenter.
    virtual void sessionScreenContentsDidArrive(const uint8_t*, unsigned) {}
    // A bank operation moved on (the help line and the progress window).
    virtual void sessionBankOperationDidProgress(const VREBankProgress&) {}
    // A bank operation ended; after a finished export the device's bank is in bankTransfer().
    virtual void sessionBankOperationDidEnd(VREBankOperation, VREBankOutcome) {}

protected:
    ~VRESessionListener() = default;
};

// The link's phase: exactly one at a time. The editor takes edits only while ready.
enum class VRELinkPhase : uint8_t {
    disconnected,
    awaitingBank,  // connected; the bank's names are asked for
    awaitingPatch, // the bank is in; the current (or the selected) patch is asked for
    ready,
    saving,        // a save went out; its answer is awaited
    importSaving,  // an imported patch waits for its save
    bankOperation, // a bank import, reset or export runs
};

class VRESession : private VREBankTransferHost {
public:
    static constexpr unsigned chunkBufferSize = 8192;
    static constexpr unsigned tickPeriodMs = 100;
    static constexpr unsigned transactionPeriodMs = 30;
    static constexpr unsigned savePeriodMs = 500;
    static constexpr unsigned presenterPeriodMs = 30;
    static constexpr unsigned chopPeriodMs = 10;

    using BankOperation = VREBankOperation;

    VRESession(VRELinkPort& port, VREScheduler& scheduler, VRESessionListener& listener);

    // Lifecycle: the host opens the ports, then calls connect(); it closes them after
    // disconnect().
    void start();
    void stop();
    void connect();
    void disconnect();
    void timerDidFire(VRETimerId id);

    VRELinkPhase phase() const;
    bool isReady() const { return phase() == VRELinkPhase::ready; }
    // Bumped whenever the current patch is replaced as a whole (a load, a device dump, an
    // import, a paste, a reset or randomisation, an undo or redo), left, and on connect and
    // disconnect: an answer to a question asked earlier compares it before it acts.
    uint32_t patchGeneration() const { return generation; }
    bool isEnabled() const { return enabled; }
    bool isConnected() const { return connected; }
    bool isBankReceived() const { return bankReceived; }
    bool isPatchReceived() const { return patchReceived; }
    bool isSavePending() const { return savePending; }
    bool isModified() const { return modified; }
    bool isConfirmDiscard() const { return confirmDiscard; }
    BankOperation bankOperation() const { return transfer.operation(); }

    // The tick, every 100 ms.
    void timerCallback();
    void checkDevicesStillExist();

    void requestBank();
    void requestPatch();
    void bankSelectPatch(int index);
    void prepareForPatchChange();
    void save();
    void saveNow();

    synth_patch_t* currentPatch() { return &patch; }
    const synth_patch_t& patchRecord() const { return patch; }
    int currentPatchNumber() const { return patchNumber; }
    synth_patch_metadata_t& bankMetadataForPatch(int index);
    const synth_patch_metadata_t& bankMetadataForPatch(int index) const;

    // Feedback polling; the host writes the settings, then calls these.
    void updateFeedbackSpeed();
    void restartSnapshotTimer();
    void snapshotTimerDidTick();
    void activeWindowStatusDidChange(bool active);
    bool isFeedbackEnabled() const { return feedbackEnabled; }
    const synth_patch_snapshot_t& currentSnapshot() const { return snapshot; }
    const uint8_t* snapshotImageData() const { return snapshots.image; }

    // Focus.
    void updateRemoteFollowsFocus();
    void focusOnModule(synth_metapatch_module_coords_t coords);
    void propagateFocus();
    synth_metapatch_module_coords_t focusedModuleCoords() const { return focusedModule; }

    void updateShowsPresenter();
    void presenterTimerDidTick();

    // The pipeline's end that the link needs.
    void transactionTimerDidTick();
    void propagateUpdate(const synth_patch_update_t& update, bool send);

    // Editing: every edit of the current patch comes in as a transaction, is applied at once,
    // recorded for undo (unless a gesture is being coalesced) and reaches the device and the
    // views with the next 30 ms batch.
    static constexpr unsigned undoSlots = 512;
    void pushTransaction(const synth_patch_transaction_t& transaction);
    // The transactions as one undo step; false, pushing nothing, when not ready or when they
    // change nothing.
    bool pushTransactions(const synth_patch_transaction_t* list, unsigned count);
    // A gesture (a drag, a held key): everything pushed until its end is one undo step, and
    // a gesture that changes nothing makes none. Gestures nest; the outermost end counts.
    void beginEditGesture();
    void endEditGesture();
    void setTransactionCoalescence(bool on) { transactionCoalescence = on; }
    bool isTransactionCoalescence() const { return transactionCoalescence; }
    void pushUndoCheckpoint();
    void clearUndoHistory() { undoPosition = undoTop = undoBase = 0; }
    void undo();
    void redo();
    bool canUndo() const { return isReady() && undoPosition > 0; }
    bool canRedo() const { return isReady() && undoPosition < undoTop; }
    unsigned undoPositionForTests() const { return undoPosition; }

    // Whole-patch edits, each one undo step. False (nothing changed) when not ready or, for a
    // paste, when the text is not a patch.
    bool pasteToCurrentPatch(const synth_patch_t& pasted);
    bool resetCurrentPatch();
    bool randomizeCurrentPatch(uint64_t seed);
    bool compactCurrentPatch();
    bool autofillMatrix();
    bool unmapMatrix();
    // Names of fewer than two characters change nothing; only whole UTF-8 characters within
    // 16 bytes are kept.
    bool renameCurrentPatch(const char* utf8Name);

    // A patch read from a file replaces the current patch as a freshly loaded one (the
    // device gets it whole, one undo step back to the old one) and is saved into the current
    // slot 500 ms later, unless the patch changes first; every interpreted byte is brought
    // into its type's range. The editor waits for that save. False when not ready.
    bool importPatch(const synth_patch_t& imported);

    // Bank operations: the editor is not ready while one runs. False when not ready.
    // entries: 200 patches.
    bool importBank(const synth_patch_t* entries, bool resetting = false);
    // 200 default patches.
    bool resetBank();
    bool exportBank();
    // Ends the operation at once and tells the device; an import keeps what the device
    // stored (bankTransfer().index() entries), an export drops its partial bank.
    void cancelBankOperation();
    // Watchdog repeats without an answer before an operation gives up; 0 (the editor, whose
    // user can cancel) never gives up.
    void setBankRepeatLimit(unsigned repeats) { transfer.setMaxRepeats(repeats); }
    const VREBankTransfer& bankTransfer() const { return transfer; }
    bool hasExportedBank() const { return transfer.hasExportedBank(); }

    // The module clipboard: one module's parameter bytes, pasted by position into a module of
    // the same section.
    bool canCopyModule(synth_metapatch_module_coords_t coords) const;
    void copyModule(synth_metapatch_module_coords_t coords);
    bool canPasteToModule(synth_metapatch_module_coords_t coords) const;
    bool pasteToModule(synth_metapatch_module_coords_t coords);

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

    // One received payload (unescaped, command code first).
    void processRemoteResponse(const uint8_t* payload, unsigned size);

    bool isChunkedSendInProgress() const { return !chopWriter.is_done(); }
    bool isTimerRunning(VRETimerId id) const { return scheduler.isTimerRunning(id); }
    unsigned getTickCount() const { return tickCount; }
    unsigned getLastRequestTick() const { return lastRequestTick; }

private:
    // The naming delay has ended: saves, or names the patch again if an undo took the name away.
    void saveNamedPatch();
    // The tick sends the selection again until its dump arrives.
    void sendSelectPatch(int index);
    void receiveBank(const uint8_t* payload, unsigned size);
    void receivePatchDump(const uint8_t* payload, unsigned size);
    void receivePatchChanged();
    void receiveSaved(const uint8_t* payload, unsigned size);
    void receiveSavedBeforeTheChange(const uint8_t* payload, unsigned size);
    void receiveFocus(const uint8_t* payload, unsigned size);
    void receiveSnapshot(const uint8_t* payload, unsigned size);
    void receivePatchName(const uint8_t* payload, unsigned size);
    void receiveModuleUpdate(const uint8_t* payload, unsigned size);
    void flushDeferredUpdate();
    // Sends an update already applied to the patch, ready or not, as long as the patch is ours.
    void sendUpdateNow(const synth_patch_update_t& update);
    // The whole patch was replaced: views, device and the bank entry follow.
    void wholePatchDidChange(bool sendName, bool asFreshLoad = false);
    // The bank entry of the current slot shows the patch's name.
    void showPatchNameInBank();
    // Applies operation's transactions to the patch as one undo step and propagates them.
    template <typename Operation>
    bool applyPatchOperation(Operation&& operation);
    void restoreCheckpoint(unsigned position);
    void setPatchName(const char* name);
    void updatePatchColor();
    void clearFeedback();
    // The editor takes input exactly while it is ready.
    void refreshEnabled();
    void commandStatusChanged() { listener.sessionCommandStatusDidChange(); }
    void stopAllTimers();

    void updateCPULoad() { listener.sessionLoadShouldUpdate(); }
    // Seams that the bank transfer fills in.
    void bankOperationDidReceive(const uint8_t* payload, unsigned size) { transfer.received(payload, size); }
    void startBankOperation() { transfer.stepTimerDidFire(); }
    // Stops what would disturb a bank operation and starts it.
    bool prepareForBankOperation();

    // VREBankTransferHost
    void bankSend(const uint8_t* payload, unsigned size) override { sendRemoteCommand(payload, size); }
    bool bankSendChunked(const uint8_t* payload, unsigned size) override;
    void bankStopChunked() override;
    void bankEntriesDidChange(unsigned first, unsigned last) override;
    void bankProgressDidChange(const VREBankProgress& progress) override;
    void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override;

    VRELinkPort& port;
    VREScheduler& scheduler;
    VRESessionListener& listener;

    bool connected = false;
    bool enabled = false;
    bool bankReceived = false;
    bool patchReceived = false;
    bool savePending = false;
    bool modified = false;
    bool confirmDiscard = false;
    // Between a patch import and its save.
    bool importSaveWaiting = false;
    int patchNumber = 0;
    // A patch the editor selected whose dump has not arrived, or -1.
    int awaitedPatch = -1;
    // The patch that selection left, or -1.
    int leftPatch = -1;
    synth_patch_t patch{};
    synth_patch_metadata_t bank[synth_patch_bank_size]{};
    synth_patch_metadata_t savedMetadata{};
    unsigned tickCount = 0;
    unsigned lastRequestTick = 0;
    bool feedbackActive = true;
    bool feedbackEnabled = false;
    synth_metapatch_module_coords_t focusedModule{};

    synth_patch_update_t pendingUpdate;
    // Module updates held back while a chunked transfer is going out, so that they reach
    // the device after it (a whole patch arriving later would overwrite them).
    synth_patch_update_t deferredUpdate;
    bool transactionCoalescence = false;
    bool remoteEditGrouping = false;
    unsigned gestureDepth = 0;
    // The gesture going on has made its undo step.
    bool gestureStepTaken = false;
    uint32_t generation = 0;
    bool freshLoad = false;

    // Checkpoints below the current state: undoPosition of them; up to undoTop may be redone.
    // A ring: position p lives at (undoBase + p) % undoSlots.
    std::unique_ptr<synth_patch_t[]> undoHistory{new synth_patch_t[undoSlots]};
    unsigned undoBase = 0;
    unsigned undoPosition = 0;
    unsigned undoTop = 0;
    synth_patch_t& undoSlot(unsigned position);
    void pushUndoCheckpointOf(const synth_patch_t& state);
    // The device's save waits for a whole patch still going out in chunks.
    bool saveAfterChop = false;

    struct ModuleClipboard {
        uint8_t bytes[synth_patch_module_max_param_size] = {};
        uint8_t section = 0;
        uint8_t count = 0;
        bool valid = false;
    } moduleClipboard;

    // The image every answer is applied to, and the snapshot last shown (frozen feedback
    // keeps showing it while the image follows the device).
    snapshot_receiver snapshots;
    synth_patch_snapshot_t snapshot{};

    chop_writer_buffered<chunkBufferSize> chopWriter;
    chop_reader_buffered<chunkBufferSize> chopReader;

    VREBankTransfer transfer{*this, scheduler};
};

#pragma once
// The editor's live link with one device, as plain C++: link state and readiness, the
// 100 ms tick with its repeats and keep-alive, bank and patch intake, selection, saving,
// the device's notifications, feedback and screen polling, focus, and the dispatch of
// every received payload. It reaches the world through three small interfaces: the port
// (framed bytes out, and whether the ports still exist), the scheduler (named timers and
// the time) and the listener (what the screen must show). The application hosts it on
// the framework's timers; tests host it on a virtual clock beside the simulated device.
#include "link/chop.h"
#include "link/snapshot.h"
#include "model/metapatch.h"
#include "model/mutate.h"
#include "model/transaction.h"
#include "session/bank_transfer.h"
#include "session/chunk_sender.h"
#include "session/edit_batcher.h"
#include "session/feedback_poller.h"
#include "session/link_rules.h"
#include "session/module_clipboard.h"
#include "session/patch_explorer.h"
#include "session/timers.h"
#include "session/undo_history.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
    virtual void sessionPatchColourDidChange(uint8_t) {}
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
    // The device never confirmed a save, sent again once: the editor is ready again and the
    // patch counts as modified, since the device may or may not have stored it.
    virtual void sessionSaveWasNotConfirmed() {}
    // The device began or stopped playing the stored version of the current slot
    // (isComparing()); edits are refused while it does.
    virtual void sessionCompareDidChange(bool) {}

protected:
    ~VRESessionListener() = default;
};

// How a patch comes to replace the current one as a whole.
enum class VREPatchLoad : uint8_t {
    deviceDump, // the device's own patch: nothing is sent back, the history starts over
    freshLoad,  // stored into the device's slot (a bank import): sent whole as stored, the
                // history starts over
    undoRedo,   // a checkpoint of the history: sent whole with its name
    import,     // read from a file: sent whole as stored, one undo step back
    paste,      // an edit (paste, reset): sent whole with its name, one undo step back
    parameters, // new parameters, the name kept (randomisation): one undo step back
};

class VRESession : private VREBankTransferHost,
                   private VREEditBatcherHost,
                   private VREChunkSenderHost,
                   private VREFeedbackPollerHost {
public:
    static constexpr unsigned tickPeriodMs = 100;
    static constexpr unsigned transactionPeriodMs = VREEditBatcher::periodMs;
    static constexpr unsigned savePeriodMs = 500;
    // How long a save waits for the device's answer, and how often it is sent again before
    // the editor gives up waiting.
    static constexpr unsigned saveAnswerWaitMs = 5000;
    static constexpr unsigned saveRepeats = 1;
    static constexpr unsigned undoSlots = VREUndoHistory::slots;

    using BankOperation = VREBankOperation;

    VRESession(VRELinkPort& port, VREScheduler& scheduler, VRESessionListener& listener);

    // Lifecycle: the host opens the ports, then calls start(); it closes them after stop()
    // or disconnect(). Both still send through the open ports: a save the user asked for goes
    // out, and a bank operation is ended on the device.
    void start();
    void stop();
    void disconnect();
    void timerDidFire(VRETimerId id);

    // The link's state is the phase; the rest are questions to it.
    VRELinkPhase phase() const { return linkPhase; }
    bool isReady() const { return linkPhase == VRELinkPhase::ready; }
    bool isConnected() const { return linkPhase != VRELinkPhase::disconnected; }
    bool isBankReceived() const { return isConnected() && linkPhase != VRELinkPhase::awaitingBank; }
    bool isPatchReceived() const { return VREPhaseHasPatch(linkPhase); }
    bool isSavePending() const { return linkPhase == VRELinkPhase::saving; }
    // The editor takes input (what it last told the listener).
    bool isEnabled() const { return enabled; }
    bool isModified() const { return modified; }
    bool isConfirmDiscard() const { return confirmDiscard; }
    // The operation running, or the one waiting for a save to be answered.
    BankOperation bankOperation() const {
        return transfer.operation() != VREBankOperation::none ? transfer.operation() : waitingOperation;
    }
    // Bumped whenever the current patch is replaced as a whole (a load, a device dump, an
    // import, a paste, a reset or randomisation, an undo or redo), left, and on connect and
    // disconnect: an answer to a question asked earlier compares it before it acts.
    uint32_t patchGeneration() const { return generation; }

    void bankSelectPatch(int index);
    // Saves once a placeholder name has been replaced by the slot's (after 500 ms, or at once
    // when the editor leaves the patch or the device first).
    void save();
    // Saves at once (while ready, or while an import waits for its save).
    void saveNow();
    // Saves at once, a placeholder name replaced by the slot's first (as when the patch is
    // left), then calls done(true) once the device confirmed the save or done(false) once the
    // editor gave up waiting (the patch then counts as modified). Never called when the patch
    // is left or the link ends first, or when another runForPatch action takes its place.
    // False, with nothing sent, when not ready.
    bool saveThen(std::function<void(bool saved)> done);

    synth_patch_t* currentPatch() { return &patch; }
    const synth_patch_t& patchRecord() const { return patch; }
    int currentPatchNumber() const { return patchNumber; }
    synth_patch_metadata_t& bankMetadataForPatch(int index);
    const synth_patch_metadata_t& bankMetadataForPatch(int index) const;

    // Feedback polling; the host writes the settings, then calls these.
    void updateFeedbackSpeed() { feedback.updateSpeed(); }
    void activeWindowStatusDidChange(bool active) { feedback.activeWindowStatusDidChange(active); }
    void updateShowsPresenter() { feedback.updatePresenter(); }
    bool isFeedbackEnabled() const { return feedback.isEnabled(); }
    const synth_patch_snapshot_t& currentSnapshot() const { return feedback.snapshot(); }
    const uint8_t* snapshotImageData() const { return feedback.imageData(); }

    // Focus.
    void updateRemoteFollowsFocus();
    void focusOnModule(synth_metapatch_module_coords_t coords);
    synth_metapatch_module_coords_t focusedModuleCoords() const { return focusedModule; }

    // The views and the device follow a change of the current patch.
    void propagateUpdate(const synth_patch_update_t& update, bool send);

    // Editing: every edit of the current patch comes in as transactions, is applied at once,
    // recorded for undo and reaches the device and the views with the next 30 ms batch.
    void pushTransaction(const synth_patch_transaction_t& transaction);
    // The transactions as one undo step; false, pushing nothing, when not ready, while
    // comparing, or when they change nothing.
    bool pushTransactions(const synth_patch_transaction_t* list, unsigned count);
    // A gesture (a drag, a held key): everything pushed until its end is one undo step, and
    // a gesture that changes nothing makes none. Gestures nest; the outermost end counts.
    void beginEditGesture() { batcher.beginGesture(); }
    void endEditGesture() { batcher.endGesture(); }
    void undo();
    void redo();
    bool canUndo() const { return takesEdits() && history.canUndo(); }
    bool canRedo() const { return takesEdits() && history.canRedo(); }
    unsigned undoPositionForTests() const { return history.depth(); }

    // Whole-patch edits, each one undo step. False (nothing changed) when not ready, while
    // comparing or, for a paste, when the text is not a patch.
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
    // slot 500 ms later (at once when the editor leaves the device first), unless the device
    // changes patch first; every interpreted byte is brought into its type's range. The
    // editor waits for that save. False when not ready or while comparing.
    bool importPatch(const synth_patch_t& imported);

    // Bank operations: the editor is not ready while one runs. False when not ready. Asked for
    // while a save waits out its naming delay, the save goes out at once and the operation
    // starts once the editor is ready again (true); leaving the device first ends it as
    // disconnected, and cancelBankOperation() as cancelled, without anything written.
    // entries: 200 patches.
    bool importBank(const synth_patch_t* entries, bool resetting = false);
    // count patches written into the slots first to first + count - 1, as an import does;
    // the other slots keep their patches. False when not ready or the range is not in the bank.
    bool importBankRange(unsigned first, const synth_patch_t* patches, unsigned count);
    // 200 default patches.
    bool resetBank();
    bool exportBank();
    // Ends the operation at once and tells the device; an import keeps what the device
    // stored (bankTransfer().index() entries), an export drops its partial bank. An operation
    // still waiting for a save ends without starting.
    void cancelBankOperation();
    // Watchdog repeats without an answer before an operation gives up; 0 (the editor, whose
    // user can cancel) never gives up.
    void setBankRepeatLimit(unsigned repeats) { transfer.setMaxRepeats(repeats); }
    const VREBankTransfer& bankTransfer() const { return transfer; }
    bool hasExportedBank() const { return transfer.hasExportedBank(); }

    // Exploring a sound. A mutation by amount percent (see synth_patch_mutate) drawn from
    // seed: one undo step, its changes in the next 30 ms batch. False when edits are not
    // taken, a blend runs, or it changes nothing.
    bool mutateCurrentPatch(uint8_t amount, uint64_t seed, const synth_patch_mutate_options_t& options = {});
    // Rolls the dice again: while the last mutation is still the last thing done to the
    // patch (no edit, undo or new patch since), a new one is drawn from the patch it started
    // from and takes its place in the same undo step; otherwise as mutateCurrentPatch.
    bool mutateCurrentPatchAgain(uint8_t amount, uint64_t seed, const synth_patch_mutate_options_t& options = {});
    // A blend slider towards another patch. Every position sets the current patch to that
    // point between the patch as it was at the start and other; the positions reach the
    // device with the 30 ms batches and the whole drag is one undo step. Leaving the patch,
    // replacing it (an undo, a paste, a device dump) or the link ending ends the blend; a
    // position after that changes nothing (false), and endBlend() is still safe to call.
    // While a save is answered positions change nothing; those after it make a new step.
    bool beginBlend(const synth_patch_t& other);
    bool setBlendAmount(uint8_t amount);
    void endBlend();
    bool isBlending() const { return explorer.mode() == VREExploreMode::blending; }
    // Comparing: the device plays the stored version of the current slot, then the edited
    // patch again, whole and byte for byte. While it compares the editor takes no edits.
    // Saving, a change made on the device, a bank operation and disconnecting end it with
    // the edited patch back on the device first; leaving the patch (on either side) or a
    // vanished port ends it with nothing sent.
    bool canCompare() const;
    bool setComparing(bool on);
    bool toggleCompare() { return setComparing(!isComparing()); }
    bool isComparing() const { return explorer.mode() == VREExploreMode::comparing; }
    // The current slot as the device stores it (last loaded unmodified, exported, or saved
    // by the editor); null when not known, as after a dump of a modified patch or a save
    // made on the device.
    const synth_patch_t* storedPatch() const { return isPatchReceived() ? explorer.stored() : nullptr; }

    // The module clipboard.
    bool canCopyModule(synth_metapatch_module_coords_t coords) const { return VREModuleClipboard::canCopy(coords); }
    void copyModule(synth_metapatch_module_coords_t coords);
    bool canPasteToModule(synth_metapatch_module_coords_t coords) const { return clipboard.canPaste(coords); }
    // One undo step.
    bool pasteToModule(synth_metapatch_module_coords_t coords);

    // An action for the patch in slot, such as a bank row's context-menu choice made while the
    // row's patch, just selected, is still on its way. It runs at once when the editor is ready
    // on that slot, otherwise once it is (the patch loaded, a save answered, a bank operation
    // over); it is dropped when the editor ends up ready on another patch, when the link ends,
    // or when another action replaces it. False when it was dropped at once.
    bool runForPatch(int slot, std::function<void()> action);

    // One received payload (unescaped, command code first).
    void processRemoteResponse(const uint8_t* payload, unsigned size);

    bool isChunkedSendInProgress() const { return chunks.isSending(); }
    bool isTimerRunning(VRETimerId id) const { return scheduler.isTimerRunning(id); }
    unsigned getTickCount() const { return tickCount; }
    unsigned getLastRequestTick() const { return lastRequestTick; }

private:
    // A selection of ours whose dump has not arrived.
    struct Selection {
        int awaited;  // the slot selected
        int leftSlot; // the slot it left
    };

    // The phase changes only through these transitions; each tells the listener what
    // follows from it (enabled, command status).
    void connect();            // any phase -> awaiting the bank
    void closeLink();          // any phase -> disconnected
    void bankArrived();        // awaiting the bank -> awaiting the patch
    void bankStale();          // awaiting the patch -> awaiting the bank (its names are read again)
    void leavePatch();         // a selection sent, or a patch change on the device -> awaiting the patch
    void dumpAccepted();       // awaiting the patch -> ready
    void saveSent();           // ready or import saving -> saving
    void saveConfirmed();      // saving -> ready
    void saveUnanswered();     // saving -> saving (sent again), or ready (given up, modified)
    void importSaveBegun();    // ready -> import saving
    bool bankOperationBegun(); // ready -> bank operation
    void bankOperationEnded(); // bank operation -> ready, or awaiting the patch changed meanwhile
    void enterPhase(VRELinkPhase next);

    // The 100 ms tick: the port watch, keep-alives, repeated requests.
    void tick();
    void checkPortStillExists();
    void requestBank();
    void requestPatch();
    // The tick sends the selection again until its dump arrives.
    void sendSelectPatch(int index);
    // The naming delay has ended: saves, or names the patch again if an undo took the name away.
    void saveNamedPatch();
    // Before the editor leaves the patch or the device: a save the user asked for (still in
    // its naming delay, or an import's, or waiting behind a whole patch) goes out now.
    void sendPendingSave();

    // Ready and not comparing: edits of the current patch are taken.
    bool takesEdits() const { return isReady() && !isComparing(); }
    // A blend ends and a compare ends; with deviceFollows the edited patch goes back to the
    // device at once (the link is about to end).
    void endExploring(bool deviceFollows);
    // New parameter bytes as a local edit with its changes: undo and batch as for
    // transactions. False when they change nothing.
    bool applyLocalChanges(const uint8_t* param, const synth_patch_update_t& changes);
    // The parameters as one whole patch, replacing what is going out in chunks.
    void sendWholeParameters(const uint8_t* param);

    // The one way a patch replaces the current one as a whole: views, device, bank entry,
    // history and generation follow by its kind.
    void loadPatch(const synth_patch_t& incoming, VREPatchLoad kind);
    // Applies operation's transactions to the patch as one undo step and propagates them.
    template <typename Operation>
    bool applyPatchOperation(Operation&& operation);
    void restoreCheckpoint(const synth_patch_t* state);
    // The bank entry of the current slot shows the patch's name.
    void showPatchNameInBank();
    void setPatchName(const char* name);
    void updatePatchColor();
    void propagateFocus();
    // The editor takes input exactly while it is ready.
    void refreshEnabled();
    void commandStatusChanged() { listener.sessionCommandStatusDidChange(); }
    void stopAllTimers();

    // Sending.
    void sendRemoteCommand(const uint8_t* payload, unsigned size);
    void sendCommand(uint8_t code);
    void sendRemoteFocus(synth_metapatch_module_coords_t coords);
    void sendRemotePatchNameUpdate();
    void sendKeepAlive();
    void sendRemoteUpdate(const synth_patch_update_t& update);
    // Sends an update already applied to the patch, ready or not, as long as the patch is ours.
    void sendUpdateNow(const synth_patch_update_t& update);

    // Receiving.
    void receiveBank(const uint8_t* payload, unsigned size);
    void receivePatchDump(const uint8_t* payload, unsigned size);
    void receivePatchChanged();
    void receiveSaved(const uint8_t* payload, unsigned size);
    void receiveSavedBeforeTheChange(const uint8_t* payload, unsigned size);
    void receiveFocus(const uint8_t* payload, unsigned size);
    void receiveSnapshot(const uint8_t* payload, unsigned size);
    void receivePatchName(const uint8_t* payload, unsigned size);
    void receiveModuleUpdate(const uint8_t* payload, unsigned size);

    void updateCPULoad() { listener.sessionLoadShouldUpdate(); }
    enum class BankStart : uint8_t { now, afterSave, refused };
    // Stops what would disturb a bank operation, or sends a save still in its naming delay
    // (the operation then waits for the editor to be ready again).
    BankStart prepareForBankOperation();
    void waitForSave(VREBankOperation operation, const synth_patch_t* entries, bool resetting, unsigned first = 0,
                     unsigned count = synth_patch_bank_size);
    // An import of a range or of the whole bank (first 0, count 200).
    bool startImport(unsigned first, const synth_patch_t* patches, unsigned count, bool resetting);
    // Ends the operation waiting for a save without starting it.
    void dropWaitingBankOperation(VREBankOutcome outcome);
    // Called where the editor may have become ready: starts the bank operation waiting for a
    // save, and runs (or drops) the action waiting for the patch.
    void resumeWhenReady();

    // VREBankTransferHost
    void bankSend(const uint8_t* payload, unsigned size) override { sendRemoteCommand(payload, size); }
    bool bankSendChunked(const uint8_t* payload, unsigned size) override { return chunks.send(payload, size, false); }
    void bankStopChunked() override { chunks.stop(); }
    void bankEntriesDidChange(unsigned first, unsigned last) override;
    void bankProgressDidChange(const VREBankProgress& progress) override;
    void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override;

    // VREEditBatcherHost
    void batchIsDue(const synth_patch_update_t& update) override;

    // VREChunkSenderHost
    void chunkSend(const uint8_t* payload, unsigned size) override { sendRemoteCommand(payload, size); }
    void chunksDidGoOut() override;

    // VREFeedbackPollerHost
    int feedbackSpeed() override { return listener.sessionSettings().feedbackSpeed; }
    bool feedbackFreezesWhenInactive() override { return listener.sessionSettings().feedbackFreezesWhenInactive; }
    bool showsPresenter() override { return listener.sessionSettings().showsPresenter; }
    bool snapshotRequestDue() override;
    void screenRequestDue() override;
    void feedbackDidClear() override { listener.sessionFeedbackDidClear(); }

    VRELinkPort& port;
    VREScheduler& scheduler;
    VRESessionListener& listener;

    VRELinkPhase linkPhase = VRELinkPhase::disconnected;
    // Where a bank operation ends: ready, or awaiting the patch when the device changed
    // patch under it.
    VRELinkPhase phaseAfterBankOperation = VRELinkPhase::ready;
    bool enabled = false;
    bool modified = false;
    bool confirmDiscard = false;
    uint32_t generation = 0;
    int patchNumber = 0;
    std::optional<Selection> selection;
    synth_patch_t patch{};
    synth_patch_metadata_t bank[synth_patch_bank_size]{};
    // The current slot's entry as stored, restored to the list when the patch is left.
    synth_patch_metadata_t savedMetadata{};
    unsigned tickCount = 0;
    unsigned lastRequestTick = 0;
    unsigned saveRepeatsLeft = 0;
    // Saves the device confirmed, for saveThen's answer.
    uint32_t confirmedSaves = 0;
    // The device's user renamed the patch while our save awaited its answer.
    bool deviceNamedDuringSave = false;
    synth_metapatch_module_coords_t focusedModule{};

    VREUndoHistory history;
    VREEditBatcher batcher{*this, scheduler};
    VREChunkSender chunks{*this, scheduler};
    VREFeedbackPoller feedback{*this, scheduler};
    VREModuleClipboard clipboard;
    VREPatchExplorer explorer;
    // Reassembles chunked payloads from the device.
    chop_reader_buffered<VREChunkSender::bufferSize> chunkReader;
    VREBankTransfer transfer{*this, scheduler};
    // A bank operation asked for while a save was in its naming delay, and its entries.
    VREBankOperation waitingOperation = VREBankOperation::none;
    bool waitingResetting = false;
    std::unique_ptr<synth_patch_t[]> waitingEntries;
    unsigned waitingFirst = 0, waitingCount = synth_patch_bank_size;
    // runForPatch's action and its slot.
    std::function<void()> patchAction;
    int patchActionSlot = -1;
};

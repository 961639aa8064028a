#pragma once

#include "views/advanced/advanced_view.h"
#include "views/editor_interface.h"
#include "views/feedback/cpu_load_component.h"
#include "views/feedback/value_meter_component.h"
#include "views/frame/bank_component.h"
#include "views/frame/status_bar.h"
#include "views/frame/frame_layout.h"
#include "views/presenter/presenter_view_component.h"
#include "app/editor_files.h"
#include "app/editor_dialogs.h"
#include "app/shared.h"

#include "app/ports.h"
#include "app/settings.h"

#include "link/live_frame.h"
#include "model/metapatch.h"
#include "link/receive_queue.h"
#include "session/session.h"
#include "link/snapshot.h"
#include "model/transaction.h"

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
                           public VREEditor,
                           public VREBankComponentDelegate,
                           public juce::FileDragAndDropTarget,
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

    void save() { session.save(); }
    void saveNow() { session.saveNow(); }

    const synth_patch_t* currentPatch() const override { return &session.patchRecord(); }
    int currentPatchNumber() const override { return session.currentPatchNumber(); }

    // The bank list's view of the editor.
    synth_patch_metadata_t& bankMetadataForPatch(int index) override { return session.bankMetadataForPatch(index); }
    void bankSelectPatch(int index) override { session.bankSelectPatch(index); }
    int bankCurrentPatchNumber() const override { return session.currentPatchNumber(); }
    void bankShowPopupMenuForPatch(int index, const juce::MouseEvent&) override {
        dialogs.showBankMenu(index, bankList);
    }
    void bankMovePatch(int, int) override {}
    juce::String bankExportCurrentPatchToTemporaryFile() override {
        return files.bankExportCurrentPatchToTemporaryFile();
    }
    // What a choice of the bank list's menu does (editor_dialogs.h).
    void performBankMenuChoice(int row, int choice) { dialogs.performBankMenuChoice(row, choice); }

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
    void focusOnModule(synth_metapatch_module_coords_t coords) override { session.focusOnModule(coords); }
    synth_metapatch_module_coords_t focusedModuleCoords() const { return session.focusedModuleCoords(); }

    // The device's display under the bank list ("ShowPresenter").
    bool showsPresenter() const;
    void setShowsPresenter(bool on);
    void updateShowsPresenter();
    // Hardware rendering through OpenGL unless "UseSoftwareRenderer" is set.
    bool usesSoftwareRenderer() const;
    void setUsesSoftwareRenderer(bool on);
    void updateRenderer();
    bool hasRenderer() const;
    // The component the renderer draws: the window once the editor is in one.
    const juce::Component* rendererTarget() const;
    // The stored appearance, clamped.
    VREAppearance appearance() const;
    void setAppearance(VREAppearance value);

    // VREEditor: the help line of the status bar, and edits forwarded to the core.
    void showHelp(const juce::String& title, const juce::String& text) override { statusBar.showHelp(title, text); }
    void hideHelp() override { statusBar.hideHelp(); }
    const juce::String& getHelpTitle() const { return statusBar.getHelpTitle(); }
    const juce::String& getHelpText() const { return statusBar.getHelpText(); }
    void pushTransaction(synth_patch_transaction_t transaction) override { session.pushTransaction(transaction); }
    bool pushTransactions(const synth_patch_transaction_t* list, unsigned count) override {
        return session.pushTransactions(list, count);
    }
    void beginEditGesture() override { session.beginEditGesture(); }
    void endEditGesture() override { session.endEditGesture(); }
    void copyModule(synth_metapatch_module_coords_t coords) override { session.copyModule(coords); }
    bool pasteToModule(synth_metapatch_module_coords_t coords) override { return session.pasteToModule(coords); }
    bool canCopyModule(synth_metapatch_module_coords_t coords) override { return session.canCopyModule(coords); }
    bool canPasteToModule(synth_metapatch_module_coords_t coords) override { return session.canPasteToModule(coords); }

    // Patch-level edits, each one undo step.
    void undo() { session.undo(); }
    void redo() { session.redo(); }
    // The clipboard, and the rename prompt (editor_dialogs.h).
    void copyCurrentPatch() { dialogs.copyCurrentPatch(); }
    bool pasteToCurrentPatch() { return dialogs.pasteToCurrentPatch(); }
    bool renameCurrentPatch() { return dialogs.renameCurrentPatch(); }
    void resetCurrentPatch() { session.resetCurrentPatch(); }
    void randomizeCurrentPatch();
    void compactCurrentPatch() { session.compactCurrentPatch(); }
    void autofillMatrix() { session.autofillMatrix(); }
    void unmapMatrix() { session.unmapMatrix(); }

    // Receiving: the MIDI thread queues, the message thread handles.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void processRemoteResponse(const uint8_t* payload, unsigned size) { session.processRemoteResponse(payload, size); }

    // Files: patches and banks (editor_files.h); the editor is the drop zone for bank files.
    VREEditorFiles& getFiles() { return files; }
    void importToCurrentPatch() { files.importToCurrentPatch(); }
    bool importPatchFromFilename(const juce::String& path) { return files.importPatchFromFilename(path); }
    void exportCurrentPatch() { files.exportCurrentPatch(); }
    void importBank() { files.importBank(); }
    bool importBankFromFilename(const juce::String& path) { return files.importBankFromFilename(path); }
    void exportBank() { files.exportBank(); }
    void resetBank() { files.resetBank(); }
    bool isInterestedInFileDrag(const juce::StringArray& names) override { return files.isInterestedInFileDrag(names); }
    void fileDragEnter(const juce::StringArray&, int, int) override { files.fileDragEnter(); }
    void fileDragExit(const juce::StringArray&) override { files.fileDragExit(); }
    void filesDropped(const juce::StringArray& names, int, int) override { files.filesDropped(names); }

    // Resizing waits until it has paused for 200 ms before laying out the heavy patch view.
    void resized() override;
    void performResized();
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress&) override { return false; }
    void paintOverChildren(juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // One row of the command table: texts, default key, and when the command is enabled and
    // ticked (null: always enabled, never ticked).
    struct Command {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        const char* category;
        int key; // 0: no default key
        int modifiers;
        bool (*enabled)(const VREEditorComponent&);
        bool (*ticked)(const VREEditorComponent&);
        void (*perform)(VREEditorComponent&);
    };
    // The editor's commands in the order they are registered.
    static const Command* findCommand(juce::CommandID id);

    // For tests.
    VRESession& getSession() { return session; }
    VREBankComponent& getBankList() { return bankList; }
    VREStatusBarComponent& getStatusBar() { return statusBar; }
    VREAdvancedViewComponent& getPatchView() { return patchView; }
    juce::Component& getViewContainer() { return viewContainer; }
    VREPresenterViewComponent& getPresenter() { return presenter; }
    VRECPULoadComponent& getLoadMeter() { return loadMeter; }
    // In the order they join the status bar: "D", "C", "B", "A", "V", "PB".
    static constexpr int inputMeterCount = 6;
    VREValueMeterComponent& getInputMeter(int index) { return *inputMeters[index]; }
    bool isLayoutPending() const { return layoutTimer.isTimerRunning(); }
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
    void sessionPatchDidUpdate(const synth_patch_update_t& update) override { patchView.patchDidUpdate(update); }
    void sessionFocusDidChange(synth_metapatch_module_coords_t coords) override { patchView.moduleDidFocus(coords); }
    void sessionFeedbackDidClear() override;
    void sessionSnapshotDidUpdate(const synth_patch_snapshot_t& s) override;
    void sessionLoadShouldUpdate() override { updateCPULoad(); }
    void sessionScreenContentsDidArrive(const uint8_t* data, unsigned size) override {
        presenter.didReceiveScreenContentsPacket(data, size);
    }
    void sessionEnabledDidChange(bool on) override;
    void sessionCommandStatusDidChange() override { commandStatusChanged(); }
    void sessionPatchColorDidChange(uint8_t colour) override;
    void sessionDidDisconnect() override;
    bool sessionAskDiscardChanges() override { return dialogs.askDiscardChanges(); }
    void sessionBankOperationDidProgress(const VREBankProgress& p) override { files.bankOperationDidProgress(p); }
    void sessionBankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override {
        files.bankOperationDidEnd(operation, outcome);
    }
    void sessionSaveWasNotConfirmed() override;

    static const Command commandTable[];
    static const int commandTableSize;
    // The focused module, when the patch has a module there.
    bool focusedModuleExists() const;

    // Holds the patch view; disabled, it draws the 50 % overlay over it.
    // Holds the patch view and is the drop zone for one patch file.
    class EditorViewContainer : public juce::Component, public juce::FileDragAndDropTarget {
    public:
        explicit EditorViewContainer(VREEditorComponent& e) : editor(e) { setOpaque(true); }
        void resized() override;
        void paint(juce::Graphics& g) override;
        void paintOverChildren(juce::Graphics& g) override;
        void enablementChanged() override { repaint(); }
        bool isInterestedInFileDrag(const juce::StringArray& names) override;
        void fileDragEnter(const juce::StringArray&, int, int) override;
        void fileDragExit(const juce::StringArray&) override;
        void filesDropped(const juce::StringArray& names, int, int) override;
        bool isPatchDragOver() const { return patchDrag; }

    private:
        VREEditorComponent& editor;
        bool patchDrag = false;
    };
    void enableRenderer();
    void disableRenderer();
    void closePorts();
    void commandStatusChanged();
    void updateBankList();
    // The status bar's feedback: the six levels, and the load figure the meter is set to show.
    void updateInputMeters(const synth_patch_snapshot_t& snapshot);
    void updateCPULoad();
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

    // The frame's children, in the order they are made.
    EditorViewContainer viewContainer{*this};
    VREAdvancedViewComponent patchView{*this};
    VREPresenterViewComponent presenter;
    VREBankComponent bankList{*this};
    VREStatusBarComponent statusBar;
    VRECPULoadComponent loadMeter{*this};
    juce::Component meterSpacer;
    // "D", "C", "B", "A", "V", "PB", placed from the right.
    std::unique_ptr<VREValueMeterComponent> inputMeters[inputMeterCount];

    // The OpenGL context while hardware rendering is on.
    struct Renderer;
    std::unique_ptr<Renderer> renderer;
    bool laidOut = false;
    VREEditorFiles files{*this, session};
    VREEditorDialogs dialogs{*this, *this, session, files};
};

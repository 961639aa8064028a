#pragma once

#include "app/editor_commands.h"
#include "app/editor_dialogs.h"
#include "app/editor_files.h"
#include "app/editor_library.h"
#include "app/explore_window.h"
#include "app/session_host.h"
#include "app/shared.h"
#include "views/advanced/advanced_view.h"
#include "views/editor_interface.h"
#include "views/feedback/cpu_load_component.h"
#include "views/feedback/value_meter_component.h"
#include "views/frame/bank_component.h"
#include "views/frame/status_bar.h"
#include "views/library/library_panel.h"
#include "views/presenter/presenter_view_component.h"

#include <memory>

// Whether an OpenGL renderer's name (GL_RENDERER) is that of a software rasteriser (llvmpipe,
// softpipe, swrast, in any case): the processor would then do the drawing OpenGL was meant to
// take off it, and more of it than software rendering does.
bool VREIsSoftwareRasteriser(const juce::String& renderer);
// Replaces that rule in the editor's decision, for tests that need OpenGL on any machine; an
// empty rule restores it.
void VRESetSoftwareRasteriserRule(std::function<bool(const juce::String& renderer)> rule);

// The editor screen: the bank list, the patch view, the device's display and the status
// bar with its meters, laid out in the window; the drop zones for patch and bank files; the
// renderer. The link itself is the host's (session_host.h), the commands are their own
// target (editor_commands.h) and the dialogs their own (editor_dialogs.h).
class VREEditorComponent : public juce::Component,
                           public VREEditor,
                           public VREBankComponentDelegate,
                           public VRELibraryPanelDelegate,
                           public juce::FileDragAndDropTarget,
                           private VRESessionScreen,
                           private VREEditorScreenActions {
public:
    explicit VREEditorComponent(VREShared& shared);
    ~VREEditorComponent() override;

    // Starts the link on the chosen ports; without them the host reports a disconnection.
    void start();
    void stop();
    // Detaches hardware rendering from the window before the window goes away.
    void detachRenderer();

    VRESessionHost& getHost() { return host; }
    const VRESessionHost& getHost() const { return host; }
    VREEditorCommands& getCommands() { return commands; }
    VREEditorDialogs& getDialogs() { return dialogs; }
    VREEditorFiles& getFiles() { return files; }
    VREEditorLibrary& getLibrary() { return library; }

    // VREEditor: what the views read and edit, through the core.
    const synth_patch_t* currentPatch() const override { return &host.session().patchRecord(); }
    int currentPatchNumber() const override { return host.session().currentPatchNumber(); }
    uint32_t patchGeneration() const override { return host.session().patchGeneration(); }
    void focusOnModule(synth_metapatch_module_coords_t coords) override;
    void showHelp(const juce::String& title, const juce::String& text) override { statusBar.showHelp(title, text); }
    void hideHelp() override { statusBar.hideHelp(); }
    void pushTransaction(synth_patch_transaction_t transaction) override {
        host.session().pushTransaction(transaction);
    }
    bool pushTransactions(const synth_patch_transaction_t* list, unsigned count) override {
        return host.session().pushTransactions(list, count);
    }
    void beginEditGesture() override { host.session().beginEditGesture(); }
    void endEditGesture() override { host.session().endEditGesture(); }
    void copyModule(synth_metapatch_module_coords_t coords) override { host.session().copyModule(coords); }
    bool pasteToModule(synth_metapatch_module_coords_t coords) override { return host.session().pasteToModule(coords); }
    bool canCopyModule(synth_metapatch_module_coords_t coords) override { return host.session().canCopyModule(coords); }
    bool canPasteToModule(synth_metapatch_module_coords_t coords) override {
        return host.session().canPasteToModule(coords);
    }

    // The bank list's view of the editor.
    synth_patch_metadata_t& bankMetadataForPatch(int index) override {
        return host.session().bankMetadataForPatch(index);
    }
    // Asks first, when the device wants leaving an edited patch confirmed (editor_dialogs.h).
    void bankSelectPatch(int index) override { dialogs.selectPatch(index); }
    int bankCurrentPatchNumber() const override { return host.session().currentPatchNumber(); }
    bool bankCurrentPatchIsModified() const override {
        return host.session().isPatchReceived() && host.session().isModified();
    }
    // The window's title: the current patch, marked "*" while it holds unsaved edits.
    juce::String windowTitle() const;
    // The title may have changed.
    std::function<void()> onTitleChanged;
    // Called once, at the end of the first paint of the whole editor linked and ready (its
    // bank and patch on screen), for start-up timings.
    std::function<void()> onReadyPainted;
    void bankShowPopupMenuForPatch(int index, const juce::MouseEvent&) override {
        // At the row that was clicked, not at the list's corner.
        dialogs.showBankMenu(index, bankList.getRowScreenArea(index));
    }
    void bankMovePatch(int, int) override {}
    juce::String bankExportCurrentPatchToTemporaryFile() override {
        return files.bankExportCurrentPatchToTemporaryFile();
    }
    void bankShowLibrary() override { setShowsLibrary(true); }
    void bankDropLibraryEntry(int row, int64_t id) override { library.storeIntoSlot(row, id); }
    void bankDropLibraryEntries(int row, const std::vector<int64_t>& ids) override { library.sendToSlots(ids, row); }

    // The Library panel's view of the editor.
    VRELibrary* panelLibrary() override { return library.library(); }
    std::optional<int64_t> panelCurrentEntry() override { return library.currentEntry(); }
    void panelSearchFailed(const VRESqliteError& error) override { library.searchFailed(error); }
    void panelAudition(int64_t id) override { library.audition(id); }
    void panelShowBank() override { setShowsLibrary(false); }
    int panelCurrentSlot() override;
    void panelSaveBank(const std::vector<int64_t>& ids) override { library.saveBank(ids); }
    void panelSendToSlots(const std::vector<int64_t>& ids, int first) override { library.sendToSlots(ids, first); }
    // While a result is dragged the bank list comes over the panel to take the drop.
    void panelDragDidStart() override;
    void panelDragDidEnd() override;

    // The device's display under the bank list, and hardware rendering through OpenGL unless
    // the settings ask for software: each setter writes the setting, then the screen follows.
    void setShowsPresenter(bool on) override;
    // 1, 2 or 3 screen pixels per pixel of the device's display: the bank column widens to it.
    void setPresenterScale(int scale) override;
    // The mapping strip folded to its row of buttons, its height the columns'.
    void setFoldsMappings(bool on) override;
    void setUsesSoftwareRenderer(bool on) override;
    void showExplore() override;
    bool mutateAgain() override;
    // The Explore window, once shown.
    VREExploreWindow* getExploreWindow() { return exploreWindow.get(); }
    // The Library panel in the bank column's place: the window's width is the module columns'.
    void setShowsLibrary(bool on) override;
    bool showsLibrary() const { return libraryPanel.isVisible(); }
    bool hasRenderer() const;
    // The OpenGL context named its renderer: a software rasteriser turns hardware rendering off
    // for the rest of the run (the setting is left alone) and the View menu says so.
    void rendererDidReport(const juce::String& name);
    // The software rasteriser OpenGL found, when it found one.
    const juce::String& foundSoftwareRasteriser() const { return softwareRasteriser; }
    bool rendersInSoftwareForRasteriser() const override { return softwareRasteriser.isNotEmpty(); }
    // The component the renderer draws: the window once the editor is in one.
    const juce::Component* rendererTarget() const;

    // The editor is the drop zone for bank files (editor_files.h).
    bool isInterestedInFileDrag(const juce::StringArray& names) override { return files.isInterestedInFileDrag(names); }
    void fileDragEnter(const juce::StringArray&, int, int) override { files.fileDragEnter(); }
    void fileDragExit(const juce::StringArray&) override { files.fileDragExit(); }
    void filesDropped(const juce::StringArray& names, int, int) override { files.filesDropped(names); }

    void resized() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress&) override { return false; }
    void paintOverChildren(juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    // For tests.
    VREBankComponent& getBankList() { return bankList; }
    VRELibraryPanel& getLibraryPanel() { return libraryPanel; }
    VREStatusBarComponent& getStatusBar() { return statusBar; }
    VREAdvancedViewComponent& getPatchView() { return patchView; }
    juce::Component& getViewContainer() { return viewContainer; }
    VREPresenterViewComponent& getPresenter() { return presenter; }
    VRECPULoadComponent& getLoadMeter() { return loadMeter; }
    // In the order they join the status bar: "D", "C", "B", "A", "V", "PB".
    static constexpr int inputMeterCount = 6;
    VREValueMeterComponent& getInputMeter(int index) { return *inputMeters[index]; }

private:
    // VRESessionScreen
    void showBank() override {
        bankList.update();
        if (onTitleChanged) onTitleChanged();
        if (libraryPanel.isVisible()) libraryPanel.currentPatchDidChange();
    }
    void showPatchUpdate(const synth_patch_update_t& update) override;
    void showPhase() override { library.phaseDidChange(); }
    void showFocus(synth_metapatch_module_coords_t coords) override { patchView.moduleDidFocus(coords); }
    void showEnabled(bool on) override;
    void showSnapshot(const synth_patch_snapshot_t& snapshot) override;
    void clearFeedback() override;
    void showLoad() override;
    void showScreenContents(const uint8_t* data, unsigned size) override {
        presenter.didReceiveScreenContentsPacket(data, size);
    }
    void showBankProgress(const VREBankProgress& progress) override { files.bankOperationDidProgress(progress); }
    void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override {
        files.bankOperationDidEnd(operation, outcome);
    }
    bool askDiscardChanges() override { return dialogs.askDiscardChanges(); }
    void showComparing(bool on) override;
    // VREEditorScreenActions
    VREEditorDialogs& editorDialogs() override { return dialogs; }
    VREEditorFiles& editorFiles() override { return files; }
    VREEditorLibrary& editorLibrary() override { return library; }

    // Holds the patch view and is the drop zone for one patch file or library result; disabled,
    // it draws the 50 % overlay over it.
    class EditorViewContainer : public juce::Component,
                                public juce::FileDragAndDropTarget,
                                public juce::DragAndDropTarget {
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
        // A library result: auditioned as a double click does.
        bool isInterestedInDragSource(const SourceDetails& details) override;
        void itemDragEnter(const SourceDetails&) override;
        void itemDragExit(const SourceDetails&) override;
        void itemDropped(const SourceDetails& details) override;
        bool isPatchDragOver() const { return patchDrag; }
        // Veiled, with a line that says the device plays the stored sound.
        void setComparing(bool on);

    private:
        VREEditorComponent& editor;
        bool patchDrag = false;
        bool comparing = false;
    };
    void updateShowsPresenter();
    void updateFoldsMappings();
    void updateShowsLibrary();
    void updateRenderer();
    // The rendering item's name or tick may have changed.
    void renderingItemChanged();
    void enableRenderer();
    void disableRenderer();

    VREShared& shared;
    VRESessionHost host{shared, *this};

    // The frame's children, in the order they are made.
    EditorViewContainer viewContainer{*this};
    VREAdvancedViewComponent patchView{*this};
    VREPresenterViewComponent presenter;
    VREBankComponent bankList{*this};
    VRELibraryPanel libraryPanel{*this};
    bool draggingResult = false;
    VREStatusBarComponent statusBar;
    VRECPULoadComponent loadMeter{*this};
    juce::Component meterSpacer;
    // "D", "C", "B", "A", "V", "PB", placed from the right.
    std::unique_ptr<VREValueMeterComponent> inputMeters[inputMeterCount];

    // The OpenGL context while hardware rendering is on.
    struct Renderer;
    std::unique_ptr<Renderer> renderer;
    uint32_t rendererGeneration = 0;
    juce::String softwareRasteriser;
    bool libraryOpenQueued = false;
    bool readyPainted = false;
    VREEditorFiles files{*this, host};
    VREEditorDialogs dialogs{*this, *this, host.session(), files};
    VREEditorLibrary library{*this, host};
    VREEditorCommands commands{shared, host, *this};
    // Made when first shown; it acts on the host, so it goes first.
    std::unique_ptr<VREExploreWindow> exploreWindow;
};

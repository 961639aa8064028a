#pragma once
// The editor's file flows: patches imported from and exported to files, the bank imported,
// exported and reset through the core's bank transfer with its progress window, the editor
// as the drop zone for bank files, and the temporary file of a patch dragged out of the
// window. The rules themselves (names, reading, writing) are plain functions (file_flows.h);
// this is what the user sees of them.
#include "library/library.h"
#include "session/file_flows.h"
#include "session/session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The patch a question was asked about, for its answer to check: the slot and the core's count
// of replaced patches.
struct VREAskedPatch {
    int number;
    uint32_t generation;

    static VREAskedPatch current(const VRESession& session) {
        return {session.currentPatchNumber(), session.patchGeneration()};
    }
    // Still ready, on the same slot, and not replaced since.
    bool stillLoaded(const VRESession& session) const {
        return session.isReady() && session.currentPatchNumber() == number && session.patchGeneration() == generation;
    }
};

// Every file chooser goes through here, so that tests can answer them: with a handler
// installed nothing is shown.
struct VREFileChooserRequest {
    juce::String title;
    juce::String patterns;
    juce::File initial;
    bool save = false;
    bool folder = false; // a folder is chosen, not a file
};
// Called with the chosen file, or a default File when the chooser was cancelled.
using VREFileChosen = std::function<void(const juce::File&)>;
// Answers through chosen, now or later (or never: the chooser was abandoned).
using VREFileChooserHandler = std::function<void(const VREFileChooserRequest&, VREFileChosen chosen)>;
void VRESetFileChooserHandler(VREFileChooserHandler handler);
// Opens the chooser and returns at once; chosen holds the answer.
void VREChooseFile(const VREFileChooserRequest& request, VREFileChosen chosen);

// A file's name, or its whole path, as messages show them: control bytes and invalid UTF-8
// escaped.
juce::String VREShownFileName(const juce::String& path);
juce::String VREShownPath(const std::string& path);

// Shown during a bank operation: the progress bar and a Cancel button. It cannot be dragged.
class VREEditorProgressWindow : public juce::AlertWindow {
public:
    VREEditorProgressWindow();

    double progress = 0.0;
    std::function<void()> onCancel;

    void mouseDown(const juce::MouseEvent&) override {}
    void mouseDrag(const juce::MouseEvent&) override {}
    juce::TextButton& getCancelButton() { return cancel; }

private:
    // Unnamed: the window would write a custom component's name above it.
    juce::TextButton cancel;
};

class VREEditorFiles {
public:
    // editor: the component the progress window is shown over; it may be disabled while
    // an operation runs, so the window lives in its parent.
    VREEditorFiles(juce::Component& editor, VRESession& session);
    ~VREEditorFiles();

    // The help line, when the frame has one.
    std::function<void(const juce::String& title, const juce::String& text)> showHelp;
    std::function<void()> hideHelp;
    // Patches read or written here, for the library; sightings[i] goes with patches[i].
    std::function<void(const std::vector<synth_patch_t>& patches, const std::vector<VRELibrarySighting>& sightings)>
        onPatchesMet;

    void importToCurrentPatch();
    // Reads the file, then asks "Import 'FILE' into slot N, replacing 'NAME'?"; yes imports it
    // into the patch it was asked for (stored there 500 ms later), if still loaded. False, with a
    // warning, when the file is not a patch; false when the editor is not ready.
    bool importPatchFromFilename(const juce::String& path);
    void exportCurrentPatch();
    // The current patch in a new file of the private temporary folder; empty on failure.
    juce::String bankExportCurrentPatchToTemporaryFile();

    void importBank();
    // Asks first: an import replaces every patch on the device. The question defaults to
    // keeping the bank and offers to export it first. False when the file could not be read as
    // a bank (with a warning); true when the question was put.
    bool importBankFromFilename(const juce::String& path);
    void exportBank();
    // Asks first, as an import does.
    void resetBank();
    // Writes the patches into the slots from first on through the bank transfer, with the
    // progress window; the user has agreed. False when the core could not start it.
    bool sendToSlots(unsigned first, const std::vector<synth_patch_t>& patches);
    void cancelBankOperation() { session.cancelBankOperation(); }
    // A finished export that has not been written yet.
    bool hasUnsavedExport() const { return !unsavedExport.empty(); }

    // What the core reports.
    void bankOperationDidProgress(const VREBankProgress& progress);
    void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome);

    // The editor as the drop zone for one bank file.
    bool isInterestedInFileDrag(const juce::StringArray& files) const;
    void fileDragEnter();
    void fileDragExit();
    void filesDropped(const juce::StringArray& files);
    bool isBankDragOver() const { return bankDrag; }

    VREEditorProgressWindow& getProgressWindow() { return progressWindow; }

private:
    void showProgressWindow(const juce::String& title, const juce::String& message);
    void hideProgressWindow();
    // Asks for a file and writes the unsaved export there, until it is written or the user
    // gives up; what is not written is kept for the next Export Bank.
    void saveExport();
    void met(const synth_patch_t& patch, VRELibrarySource source, const juce::String& path, int slot = -1);
    // The non-empty entries of a bank.
    void metBank(const synth_patch_t* bank, VRELibrarySource source, const juce::String& path);

    juce::Component& editor;
    VRESession& session;
    VREEditorProgressWindow progressWindow;
    std::vector<synth_patch_t> unsavedExport;
    bool bankDrag = false;
    bool resetting = false;
    // The import running writes a run of slots, not the whole bank.
    bool sendingRun = false;
    // The chooser for an exported bank is open.
    bool savingExport = false;
    // The last export's patches have been added to the library (with the file's path once
    // written, without when the user kept no file).
    bool exportMet = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VREEditorFiles)
};

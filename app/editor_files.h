#pragma once
// The editor's file flows: patches imported from and exported to files, the bank imported,
// exported and reset through the core's bank transfer with its progress window, the editor
// as the drop zone for bank files, and the temporary file of a patch dragged out of the
// window. The rules themselves (names, reading, writing) are plain functions (file_flows.h);
// this is what the user sees of them.
#include "app/session_host.h"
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
    // What a save writes: a typed name without the kind's extension gets it (VRESaveFileName).
    VREFileKind kind = VREFileKind::patch;
};
// Called with the chosen file, or a default File when the chooser was cancelled.
using VREFileChosen = std::function<void(const juce::File&)>;
// Answers through chosen, now or later (or never: the chooser was abandoned).
using VREFileChooserHandler = std::function<void(const VREFileChooserRequest&, VREFileChosen chosen)>;
void VRESetFileChooserHandler(VREFileChooserHandler handler);
// Opens the chooser and returns at once; chosen holds the answer. A save is handed the path
// VRESaveFileName makes of what was typed: when that adds the extension and names a file
// that exists, the user is asked before it is replaced (the chooser only asked about the name
// as typed); a name that writes nothing is refused with a warning and answers as a cancel.
void VREChooseFile(const VREFileChooserRequest& request, VREFileChosen chosen);

// The chooser patterns of a kind: the files a save of that kind writes, in lower and upper
// case (the file system tells them apart, and a typed extension keeps its case).
juce::String VREFilePatterns(VREFileKind kind);
// Where a chooser for kind starts (the settings' chooserFolder), with name inside it when given.
juce::File VREChooserStart(const VREEditorSettings& settings, VREFileKind kind, const juce::String& name = {});
// "Unable to write the file 'PATH': REASON." with the path's control bytes and invalid UTF-8 escaped.
juce::String VREUnwritableMessage(const juce::String& path, const std::string& reason);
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
    VREEditorFiles(juce::Component& editor, VRESessionHost& host);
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
    // Asks for the file first, then fetches the bank from the device and writes it there; a
    // cancelled chooser sends nothing. A write that fails offers another file; what is not
    // written is kept for the next Export Bank.
    void exportBank();
    // Asks first, as an import does.
    void resetBank();
    // Writes the patches into the slots from first on through the bank transfer, with the
    // progress window; the user has agreed. False when the core could not start it.
    bool sendToSlots(unsigned first, const std::vector<synth_patch_t>& patches);
    void cancelBankOperation() { session.cancelBankOperation(); }
    // A finished export that has not been written yet.
    bool hasUnsavedExport() const { return !unsavedExport.empty(); }

    // File > Open Recent: the patch and bank files last opened or written, most recent first,
    // each opened as an import would (its questions included) while the editor is ready, and
    // "Clear Recent". Empty when there are none.
    juce::PopupMenu openRecentMenu();
    // Opens the recent file at path as its kind's import does; a file that has gone is removed
    // from the list, and the user told.
    void openRecent(const juce::String& path);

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
    // The chooser of a bank export's file, in the folder last used for banks.
    VREFileChooserRequest exportBankRequest() const;
    // Asks for the file of a new export, then starts it.
    void chooseExportFile();
    // Writes the unsaved export into path; on failure asks whether to choose another file.
    void writeExport(const juce::String& path);
    // Adds the fetched bank to the library without a file, once: the user kept none.
    void metExportWithoutFile();
    VREEditorSettings settings() const { return host.settings(); }
    void met(const synth_patch_t& patch, VRELibrarySource source, const juce::String& path, int slot = -1);
    // The non-empty entries of a bank.
    void metBank(const synth_patch_t* bank, VRELibrarySource source, const juce::String& path);

    juce::Component& editor;
    VRESessionHost& host;
    VRESession& session;
    VREEditorProgressWindow progressWindow;
    std::vector<synth_patch_t> unsavedExport;
    // Where the export running goes, chosen before it started.
    juce::String exportPath;
    bool bankDrag = false;
    bool resetting = false;
    // The import running writes a run of slots, not the whole bank.
    bool sendingRun = false;
    // The chooser for an exported bank, or for the file of a new export, is open.
    bool savingExport = false;
    // The last export's patches have been added to the library (with the file's path once
    // written, without when the user kept no file).
    bool exportMet = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VREEditorFiles)
};

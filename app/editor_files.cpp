#include "app/editor_files.h"

#include "app/message_box.h"
#include "model/ops.h"

#include <ctime>

namespace {

VREFileChooserHandler& chooserHandler() {
    static VREFileChooserHandler instance;
    return instance;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

const char* const bankPatterns = "*.velorin-bank";

} // namespace

void VRESetFileChooserHandler(VREFileChooserHandler handler) { chooserHandler() = std::move(handler); }

juce::File VREChooseFile(const VREFileChooserRequest& request) {
    if (chooserHandler()) return chooserHandler()(request);
    juce::FileChooser chooser(request.title, request.initial, request.patterns, true);
    if (request.save) {
        if (!chooser.browseForFileToSave(true)) return {};
    } else if (!chooser.browseForFileToOpen()) {
        return {};
    }
    return chooser.getResult();
}

// ---------------------------------------------------------------------------

VREEditorProgressWindow::VREEditorProgressWindow()
    : juce::AlertWindow("Please wait...", "   ", juce::MessageBoxIconType::NoIcon, nullptr) {
    addProgressBarComponent(progress);
    cancel.setButtonText("Cancel");
    cancel.setSize(100, 24);
    cancel.onClick = [this] {
        if (onCancel) onCancel();
    };
    addCustomComponent(&cancel);
}

// ---------------------------------------------------------------------------

VREEditorFiles::VREEditorFiles(juce::Component& e, VRESession& s) : editor(e), session(s) {
    progressWindow.onCancel = [this] { cancelBankOperation(); };
}

VREEditorFiles::~VREEditorFiles() { hideProgressWindow(); }

void VREEditorFiles::importToCurrentPatch() {
    const juce::File file = VREChooseFile({"Import patch", "*.velorin-patch;*.velorin-patch.syx;*.syx", {}, false});
    if (file != juce::File()) importPatchFromFilename(file.getFullPathName());
}

bool VREEditorFiles::importPatchFromFilename(const juce::String& path) {
    synth_patch_t patch{};
    switch (VREReadPatchFile(path.toRawUTF8(), patch)) {
        case VREFileReadResult::unreadable:
            VREShowWarningBox("Import failed", VREMessageUnreadable);
            return false;
        case VREFileReadResult::invalid:
            VREShowWarningBox("Import failed", VREMessageNotPatch);
            return false;
        case VREFileReadResult::ok:
            break;
    }
    return session.importPatch(patch);
}

void VREEditorFiles::exportCurrentPatch() {
    const synth_patch_metadata_t& entry = session.bankMetadataForPatch(session.currentPatchNumber());
    const std::string name = VREDefaultPatchFileName(entry.name, session.currentPatchNumber(), localTimeNow(), false);
    const juce::File initial = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                   .getChildFile(juce::String::fromUTF8(name.c_str()));
    const juce::File file = VREChooseFile({"Export patch", "*.velorin-patch", initial, true});
    if (file == juce::File()) return;
    if (!VREWritePatchFile(file.getFullPathName().toRawUTF8(), session.patchRecord()))
        VREShowWarningBox("Export failed", VREMessageUnwritable);
}

juce::String VREEditorFiles::bankExportCurrentPatchToTemporaryFile() {
    const std::string folder = VREPrivateTemporaryFolder();
    if (folder.empty()) return {};
    const synth_patch_metadata_t& entry = session.bankMetadataForPatch(session.currentPatchNumber());
    const std::string path =
        folder + "/" + VREDefaultPatchFileName(entry.name, session.currentPatchNumber(), localTimeNow(), true);
    if (!VREWritePatchFile(path.c_str(), session.patchRecord())) return {};
    return juce::String::fromUTF8(path.c_str());
}

void VREEditorFiles::importBank() {
    const juce::File file = VREChooseFile({"Import bank", bankPatterns, {}, false});
    if (file != juce::File()) importBankFromFilename(file.getFullPathName());
}

bool VREEditorFiles::importBankFromFilename(const juce::String& path) {
    std::vector<synth_patch_t> bank(synth_patch_bank_size);
    switch (VREReadBankFile(path.toRawUTF8(), bank.data())) {
        case VREFileReadResult::unreadable:
            VREShowWarningBox("Import failed", VREMessageUnreadable);
            return false;
        case VREFileReadResult::invalid:
            VREShowWarningBox("Import failed", VREMessageNotBank);
            return false;
        case VREFileReadResult::ok:
            break;
    }
    // Every patch on the device is replaced: as for a reset, the user says so first.
    if (!VREAskYesNo("Import bank", "Replace the whole bank on the Velorin?")) return false;
    resetting = false;
    if (!session.importBank(bank.data(), false)) return false;
    showProgressWindow("Importing bank...", " ");
    return true;
}

void VREEditorFiles::exportBank() {
    if (hasUnsavedExport() &&
        VREAskYesNo("Export bank", "The last exported bank has not been saved. Save it instead of exporting again?")) {
        saveExport();
        return;
    }
    if (!session.exportBank()) return;
    resetting = false;
    showProgressWindow("Exporting bank...", "  ");
}

void VREEditorFiles::resetBank() {
    if (!VREAskYesNo("Reset bank", "Are you sure?")) return;
    resetting = true;
    if (!session.resetBank()) return;
    showProgressWindow("Resetting bank...", " ");
}

void VREEditorFiles::showProgressWindow(const juce::String& title, const juce::String& message) {
    progressWindow.progress = 0.0;
    progressWindow.setMessage(message);
    progressWindow.setName(title);
    if (showHelp) showHelp(title, {});
    // The editor is disabled during the operation, and so would be its children: the window
    // goes beside it, over it, so that Cancel stays usable.
    juce::Component* host = editor.getParentComponent() != nullptr ? editor.getParentComponent() : &editor;
    if (progressWindow.getParentComponent() != host) host->addChildComponent(progressWindow);
    const juce::Rectangle<int> area = host == &editor ? editor.getLocalBounds() : editor.getBounds();
    progressWindow.setBounds(juce::Rectangle<int>(350, 130).withCentre(area.getCentre()));
    progressWindow.setVisible(true);
    progressWindow.toFront(false);
}

void VREEditorFiles::hideProgressWindow() {
    progressWindow.setVisible(false);
    if (auto* parent = progressWindow.getParentComponent()) parent->removeChildComponent(&progressWindow);
}

void VREEditorFiles::bankOperationDidProgress(const VREBankProgress& p) {
    progressWindow.progress = p.fraction;
    progressWindow.setMessage({});
    const juce::String title = p.operation == VREBankOperation::exportBank
                                   ? "Exporting bank..."
                                   : (p.resetting ? "Resetting bank..." : "Importing bank...");
    if (p.entry > 0 && showHelp) showHelp(title, "Patch " + juce::String(p.entry) + "/" + juce::String(p.total));
}

void VREEditorFiles::bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) {
    hideProgressWindow();
    if (hideHelp) hideHelp();
    if (operation == VREBankOperation::exportBank && outcome == VREBankOutcome::finished) {
        const synth_patch_t* bank = session.bankTransfer().bankData();
        unsavedExport.assign(bank, bank + synth_patch_bank_size);
        saveExport();
        return;
    }
    if (operation == VREBankOperation::import && outcome == VREBankOutcome::cancelled)
        VREShowWarningBox(resetting ? "Reset cancelled" : "Import cancelled",
                          juce::String(session.bankTransfer().index()) + " of " + juce::String(synth_patch_bank_size) +
                              " patches were written to the Velorin.");
}

void VREEditorFiles::saveExport() {
    while (hasUnsavedExport()) {
        const juce::File file = VREChooseFile({"Export bank", bankPatterns, {}, true});
        // Kept: the next Export Bank offers it again.
        if (file == juce::File()) return;
        if (VREWriteBankFile(file.getFullPathName().toRawUTF8(), unsavedExport.data())) {
            unsavedExport.clear();
            return;
        }
        VREShowWarningBox("Export failed", VREMessageUnwritable);
        if (!VREAskYesNo("Export bank", "Save the exported bank in another file?")) return;
    }
}

bool VREEditorFiles::isInterestedInFileDrag(const juce::StringArray& files) const {
    return files.size() == 1 && editor.isEnabled() && VREIsBankFileName(files[0].toStdString());
}

void VREEditorFiles::fileDragEnter() {
    bankDrag = true;
    if (showHelp) showHelp("Import bank", "Release the mouse button to replace the bank of your Velorin");
    editor.repaint();
}

void VREEditorFiles::fileDragExit() {
    bankDrag = false;
    if (hideHelp) hideHelp();
    editor.repaint();
}

void VREEditorFiles::filesDropped(const juce::StringArray& files) {
    fileDragExit();
    if (files.size() == 1 && editor.isEnabled()) importBankFromFilename(files[0]);
}

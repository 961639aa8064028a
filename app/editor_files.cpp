#include "app/editor_files.h"

#include "app/message_box.h"
#include "model/ops.h"
#include "tools/tool_text.h"
#include "views/frame/bank_component.h"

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

const char* const VREMessageImportTargetLeft =
    "The Velorin changed patch while the file was being chosen: nothing was imported.";
const char* const VREMessageBankBusy = "The Velorin was busy or no longer connected: the bank was not changed.";

// Every patch on the device is replaced: the question says so, Return and Escape keep the
// bank, and the bank can be exported first.
enum { replaceAll, exportFirst, keepBank };
VREChoiceQuestion replaceBankQuestion(const juce::String& title, const juce::String& message,
                                      const juce::String& replace) {
    VREChoiceQuestion q;
    q.title = title;
    q.message = message + "\n\nAll " + juce::String(synth_patch_bank_size) +
                " patches on the Velorin will be replaced. This cannot be undone.";
    q.buttons = {replace, "Export the bank first...", "Cancel"};
    q.defaultButton = keepBank;
    q.escapeButton = keepBank;
    return q;
}

} // namespace

juce::String VREShownFileName(const juce::String& path) {
    const std::string name = juce::File(path).getFileName().toStdString();
    return juce::String::fromUTF8(velorin_tool_printable(name.c_str(), name.size()).c_str());
}

juce::String VREShownPath(const std::string& path) {
    return juce::String::fromUTF8(velorin_tool_printable(path.c_str(), path.size()).c_str());
}

void VRESetFileChooserHandler(VREFileChooserHandler handler) { chooserHandler() = std::move(handler); }

void VREChooseFile(const VREFileChooserRequest& request, VREFileChosen chosen) {
    if (chooserHandler()) {
        chooserHandler()(request, std::move(chosen));
        return;
    }
    auto chooser = std::make_shared<juce::FileChooser>(request.title, request.initial, request.patterns, true);
    const int flags =
        (request.folder ? juce::FileBrowserComponent::canSelectDirectories
                        : juce::FileBrowserComponent::canSelectFiles) |
        (request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                      : juce::FileBrowserComponent::openMode);
    juce::FileChooser& shown = *chooser;
    shown.launchAsync(flags, [chooser, chosen = std::move(chosen)](const juce::FileChooser& answered) mutable {
        const juce::File file = answered.getResult();
        // The chooser is still finishing this call: it goes once the call has returned.
        juce::MessageManager::callAsync([finished = std::move(chooser)] {});
        if (chosen) chosen(file);
    });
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
    if (!session.isReady()) return;
    const VREAskedPatch target = VREAskedPatch::current(session);
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile({"Import patch", "*.velorin-patch;*.velorin-patch.syx;*.syx", {}, false},
                  [self, target](const juce::File& file) {
                      if (self == nullptr || file == juce::File()) return;
                      // The file goes into the patch it was chosen for, or nowhere: the device
                      // may have changed patch (and the editor its slot) while the chooser was open.
                      if (!target.stillLoaded(self->session)) {
                          VREShowWarningBox("Import failed", VREMessageImportTargetLeft);
                          return;
                      }
                      self->importPatchFromFilename(file.getFullPathName());
                  });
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
    met(patch, VRELibrarySource::fileImport, path);
    if (!session.isReady()) return false;
    // The import is stored into the slot: the patch there goes, so the user says so first.
    const VREAskedPatch target = VREAskedPatch::current(session);
    const juce::String replaced = VREPatchNameText(session.bankMetadataForPatch(target.number).name);
    const juce::String question = "Import " + VREShownFileName(path).quoted('\'') + " into slot " +
                                  juce::String(target.number + 1) + ", replacing " + replaced.quoted('\'') + "?";
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskYesNo("Import patch", question, [self, target, patch](bool yes) {
        if (self == nullptr || !yes) return;
        if (!target.stillLoaded(self->session)) {
            VREShowWarningBox("Import failed", VREMessageImportTargetLeft);
            return;
        }
        self->session.importPatch(patch);
    });
    return true;
}

void VREEditorFiles::exportCurrentPatch() {
    const int number = session.currentPatchNumber();
    const synth_patch_metadata_t& entry = session.bankMetadataForPatch(number);
    const std::string name = VREDefaultPatchFileName(entry.name, number, localTimeNow(), false);
    const juce::File initial = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                   .getChildFile(juce::String::fromUTF8(name.c_str()));
    // The patch as the user asked for it: the device may replace it while the chooser is open,
    // and the file is named after this one.
    const synth_patch_t patch = session.patchRecord();
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile({"Export patch", "*.velorin-patch", initial, true}, [self, patch](const juce::File& file) {
        if (file == juce::File()) return;
        if (!VREWritePatchFile(file.getFullPathName().toRawUTF8(), patch))
            VREShowWarningBox("Export failed", VREMessageUnwritable);
        else if (self != nullptr)
            self->met(patch, VRELibrarySource::fileExport, file.getFullPathName());
    });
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
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile({"Import bank", bankPatterns, {}, false}, [self](const juce::File& file) {
        if (self != nullptr && file != juce::File()) self->importBankFromFilename(file.getFullPathName());
    });
}

bool VREEditorFiles::importBankFromFilename(const juce::String& path) {
    auto bank = std::make_shared<std::vector<synth_patch_t>>(synth_patch_bank_size);
    switch (VREReadBankFile(path.toRawUTF8(), bank->data())) {
        case VREFileReadResult::unreadable:
            VREShowWarningBox("Import failed", VREMessageUnreadable);
            return false;
        case VREFileReadResult::invalid:
            VREShowWarningBox("Import failed", VREMessageNotBank);
            return false;
        case VREFileReadResult::ok:
            break;
    }
    metBank(bank->data(), VRELibrarySource::fileImport, path);
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskChoice(replaceBankQuestion("Import bank", "Import the bank " + VREShownFileName(path).quoted('\'') + "?",
                                     "Import and Replace All"),
                 [self, bank](int answer) {
                     if (self == nullptr) return;
                     if (answer == exportFirst) return self->exportBank();
                     if (answer != replaceAll) return;
                     // The whole bank is replaced, so only a link that can take it now matters.
                     if (!self->session.isReady()) {
                         VREShowWarningBox("Import failed", VREMessageBankBusy);
                         return;
                     }
                     self->resetting = false;
                     self->sendingRun = false;
                     if (self->session.importBank(bank->data(), false))
                         self->showProgressWindow("Importing bank...", " ");
                 });
    return true;
}

void VREEditorFiles::exportBank() {
    juce::WeakReference<VREEditorFiles> self(this);
    auto start = [self] {
        if (self == nullptr || !self->session.exportBank()) return;
        self->resetting = false;
        self->showProgressWindow("Exporting bank...", "  ");
    };
    if (!hasUnsavedExport()) {
        start();
        return;
    }
    VREAskYesNo("Export bank", "The last exported bank has not been saved. Save it instead of exporting again?",
                [self, start](bool yes) {
                    if (self == nullptr) return;
                    if (yes)
                        self->saveExport();
                    else
                        start();
                });
}

void VREEditorFiles::resetBank() {
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskChoice(replaceBankQuestion("Reset bank", "Reset every slot of the bank to the initial patch?", "Reset All"),
                 [self](int answer) {
                     if (self == nullptr) return;
                     if (answer == exportFirst) return self->exportBank();
                     if (answer != replaceAll) return;
                     if (!self->session.isReady()) {
                         VREShowWarningBox("Reset failed", VREMessageBankBusy);
                         return;
                     }
                     self->resetting = true;
                     self->sendingRun = false;
                     if (self->session.resetBank()) self->showProgressWindow("Resetting bank...", " ");
                 });
}

bool VREEditorFiles::sendToSlots(unsigned first, const std::vector<synth_patch_t>& patches) {
    if (patches.empty() || !session.importBankRange(first, patches.data(), unsigned(patches.size()))) return false;
    resetting = false;
    sendingRun = true;
    showProgressWindow("Sending to slots...", " ");
    return true;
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
    const juce::String title =
        p.operation == VREBankOperation::exportBank
            ? "Exporting bank..."
            : (p.resetting ? "Resetting bank..." : (sendingRun ? "Sending to slots..." : "Importing bank..."));
    if (p.entry > 0 && showHelp) showHelp(title, "Patch " + juce::String(p.entry) + "/" + juce::String(p.total));
}

void VREEditorFiles::bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) {
    hideProgressWindow();
    if (hideHelp) hideHelp();
    if (operation == VREBankOperation::exportBank && outcome == VREBankOutcome::finished) {
        const synth_patch_t* bank = session.bankTransfer().bankData();
        unsavedExport.assign(bank, bank + synth_patch_bank_size);
        // The library has it once a file does (with its path), or once the user keeps none.
        exportMet = false;
        saveExport();
        return;
    }
    if (operation == VREBankOperation::import && !resetting && onPatchesMet) {
        // The slots the device stored are saves into them: the slots' histories show them. A
        // whole bank from a file leaves out its default entries, as its import into the
        // library did.
        const VREBankTransfer& t = session.bankTransfer();
        std::vector<synth_patch_t> patches;
        std::vector<VRELibrarySighting> sightings;
        for (unsigned i = t.firstEntry(); i < t.index() && i < t.endEntry(); ++i) {
            if (!sendingRun && synth_patch_is_empty(t.entry(i))) continue;
            patches.push_back(t.entry(i));
            VRELibrarySighting sighting;
            sighting.source = VRELibrarySource::deviceSave;
            sighting.slot = int(i);
            sightings.push_back(sighting);
        }
        if (!patches.empty()) onPatchesMet(patches, sightings);
    }
    if (operation == VREBankOperation::import && outcome == VREBankOutcome::cancelled) {
        const VREBankTransfer& t = session.bankTransfer();
        VREShowWarningBox(resetting ? "Reset cancelled" : (sendingRun ? "Sending cancelled" : "Import cancelled"),
                          juce::String(t.index() - t.firstEntry()) + " of " +
                              juce::String(t.endEntry() - t.firstEntry()) + " patches were written to the Velorin.");
    }
}

void VREEditorFiles::saveExport() {
    // One chooser at a time: a second Export Bank answered while one is open adds nothing.
    if (!hasUnsavedExport() || savingExport) return;
    savingExport = true;
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile({"Export bank", bankPatterns, {}, true}, [self](const juce::File& file) {
        if (self == nullptr) return;
        self->savingExport = false;
        if (!self->hasUnsavedExport()) return;
        const auto metWithoutFile = [self] {
            if (self->exportMet) return;
            self->exportMet = true;
            self->metBank(self->unsavedExport.data(), VRELibrarySource::bankExport, {});
        };
        // Kept: the next Export Bank offers it again.
        if (file == juce::File()) return metWithoutFile();
        if (VREWriteBankFile(file.getFullPathName().toRawUTF8(), self->unsavedExport.data())) {
            self->exportMet = true;
            self->metBank(self->unsavedExport.data(), VRELibrarySource::bankExport, file.getFullPathName());
            self->unsavedExport.clear();
            return;
        }
        metWithoutFile();
        VREShowWarningBox("Export failed", VREMessageUnwritable);
        VREAskYesNo("Export bank", "Save the exported bank in another file?", [self](bool again) {
            if (self != nullptr && again) self->saveExport();
        });
    });
}

void VREEditorFiles::met(const synth_patch_t& patch, VRELibrarySource source, const juce::String& path, int slot) {
    if (!onPatchesMet) return;
    VRELibrarySighting sighting;
    sighting.source = source;
    sighting.path = path.toStdString();
    sighting.slot = slot;
    onPatchesMet({patch}, {sighting});
}

void VREEditorFiles::metBank(const synth_patch_t* bank, VRELibrarySource source, const juce::String& path) {
    if (!onPatchesMet) return;
    std::vector<synth_patch_t> patches;
    std::vector<VRELibrarySighting> sightings;
    for (unsigned i = 0; i < synth_patch_bank_size; ++i) {
        // Default entries are no one's sound.
        if (synth_patch_is_empty(bank[i])) continue;
        patches.push_back(bank[i]);
        VRELibrarySighting sighting;
        sighting.source = source;
        sighting.path = path.toStdString();
        sighting.slot = int(i);
        sightings.push_back(sighting);
    }
    onPatchesMet(patches, sightings);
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

/*
 * Carries out the editor's file flows: each entry point gathers a file name or an answer through
 * an asynchronous box, and the rest of the flow runs in that box's callback. Because the editor
 * may have gone or the device may have changed by then, callbacks hold a weak reference and check
 * the session again before they send anything. Bank transfers start here but finish in
 * bankOperationDidEnd, which tells the kinds of run apart by flags set when the run started. A
 * fetched bank stays in memory until it is written, and patches read, written or stored are handed
 * to the library through onPatchesMet.
 */
#include "app/editor_files.h"

#include "app/message_box.h"
#include "model/ops.h"
#include "tools/tool_text.h"
#include "views/frame/bank_component.h"

#include <ctime>
#include <optional>
#include <utility>

namespace {

// A local static is built at the first call, so a handler can be installed however early the
// program does it. It starts out empty, which makes VREChooseFile open the real chooser.
VREFileChooserHandler& chooserHandler() {
    static VREFileChooserHandler instance;
    return instance;
}

std::tm localTimeNow() {
    // localtime_r fills the caller's own struct, where localtime would return a buffer shared by
    // the whole process.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The Open Recent items' identifiers, above the program's commands (0x2000 on).
constexpr int recentMenuFirstId = 0x7000;

// Used at both points where an import can lose its target: after the chooser, and again after the
// question about replacing the slot.
const char* const VREMessageImportTargetLeft =
    "The Velorin changed patch while the file was being chosen: nothing was imported.";
const char* const VREMessageBankBusy = "The Velorin was busy or no longer connected: the bank was not changed.";

// Outside text as the boxes show it: control bytes and invalid UTF-8 escaped.
juce::String shown(const juce::String& text) {
    const std::string bytes = text.toStdString();
    return juce::String::fromUTF8(velorin_tool_printable(bytes.c_str(), bytes.size()).c_str());
}

juce::String shownFileName(const juce::String& path) { return VREShownFileName(path); }

// The name an exported bank is offered under: the local time, so that exports never collide.
juce::String defaultBankFileName() {
    char time[32];
    const std::tm now = localTimeNow();
    std::string name = "VelorinBank";
    // The stamp takes 17 characters plus the terminator, which fits in the 32 bytes. When strftime
    // returns 0 the buffer's contents are unspecified, so the name then goes without a stamp
    // instead of using them.
    if (std::strftime(time, sizeof time, "-%Y-%m-%d-%Hh%M", &now) > 0) name += time;
    return juce::String::fromUTF8((name + VREFileExtensionBank).c_str());
}

// The save's path from what was typed, asking before a file the typed name did not name is
// replaced; a default File when nothing is to be written.
void finishSave(const VREFileChooserRequest& request, const juce::File& typed, VREFileChosen chosen) {
    if (!chosen) return;
    // A default File means the chooser was cancelled. It is passed on, not dropped, because
    // callers such as chooseExportFile clear their state in the answer.
    if (typed == juce::File()) return chosen(typed);
    const std::string path = VRESaveFileName(typed.getFullPathName().toStdString(), request.kind);
    if (path.empty()) {
        VREShowWarningBox(request.title, "No file name was given: nothing was written.");
        // Answering as a cancel lets the caller finish its flow without a case of its own for a
        // refused name.
        return chosen({});
    }
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    // If the path is unchanged, the chooser has already asked about overwriting it. If the ending
    // was added, "sound" has become another file, which the chooser never checked; only when that
    // one exists is a second question needed.
    if (file == typed || !file.exists()) return chosen(file);
    VREAskYesNo(request.title, shownFileName(file.getFullPathName()).quoted('\'') + " already exists. Replace it?",
                [file, chosen](bool yes) { chosen(yes ? file : juce::File()); });
}

// Every patch on the device is replaced: the question says so, Return and Escape keep the
// bank, and the bank can be exported first.
enum { replaceAll, exportFirst, keepBank };
VREChoiceQuestion replaceBankQuestion(const juce::String& title, const juce::String& message,
                                      const juce::String& replace) {
    VREChoiceQuestion q;
    q.title = title;
    q.message = message + "\n\nAll " + juce::String(synth_patch_bank_size) +
                " patches on the Velorin will be replaced. This cannot be undone.";
    // The order must match the enum above: the answer is compared with replaceAll (0), exportFirst
    // (1) and keepBank (2), which are the positions of these buttons. Moving a button without its
    // enumerator would make a harmless choice replace the bank.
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

// An empty handler brings the real chooser back, since VREChooseFile tests the stored function
// before calling it.
void VRESetFileChooserHandler(VREFileChooserHandler handler) { chooserHandler() = std::move(handler); }

// Builds one list in lower case and then the same in upper case, joined by semicolons: four
// patterns for a patch, two for a bank.
juce::String VREFilePatterns(VREFileKind kind) {
    // A patch save keeps a typed ".syx", so patch files are listed by either ending.
    const juce::StringArray endings = kind == VREFileKind::patch ? juce::StringArray{VREFileExtensionPatch, ".syx"}
                                                                 : juce::StringArray{VRESaveExtension(kind)};
    juce::StringArray patterns;
    for (const juce::String& ending : endings) patterns.add("*" + ending);
    for (const juce::String& ending : endings) patterns.add("*" + ending.toUpperCase());
    return patterns.joinIntoString(";");
}

juce::File VREChooserStart(const VREEditorSettings& settings, VREFileKind kind, const juce::String& name) {
    const juce::File folder(juce::String::fromUTF8(settings.chooserFolder(kind).c_str()));
    // Without a name the chooser opens on the folder itself; with one, the save field is filled in
    // as well.
    return name.isEmpty() ? folder : folder.getChildFile(name);
}

juce::String VREUnwritableMessage(const juce::String& path, const std::string& reason) {
    juce::String message = "Unable to write the file " + shown(path).quoted('\'');
    // The reason is outside text too, so it is escaped like the path. With no reason the sentence
    // closes right after the quoted path.
    if (!reason.empty()) message << ": " << shown(juce::String::fromUTF8(reason.c_str()));
    return message + ".";
}

void VREChooseFile(const VREFileChooserRequest& request, VREFileChosen chosen) {
    // The wrapping comes before the choice between handler and chooser, so an installed handler's
    // answer goes through the same naming and overwrite rules as a real one. The request is
    // captured by copy because the answer may come after the caller's request is gone. Folder
    // choices skip this: they have no ending to add.
    if (request.save && !request.folder)
        chosen = [request, next = std::move(chosen)](const juce::File& typed) { finishSave(request, typed, next); };
    if (chooserHandler()) {
        chooserHandler()(request, std::move(chosen));
        return;
    }
    // launchAsync returns before the user answers, so the chooser must outlive this function. Its
    // own callback holds the shared pointer that keeps it alive, and that ring is broken in the
    // callback by moving the pointer out.
    auto chooser = std::make_shared<juce::FileChooser>(request.title, request.initial, request.patterns, true);
    const int flags =
        (request.folder ? juce::FileBrowserComponent::canSelectDirectories
                        : juce::FileBrowserComponent::canSelectFiles) |
        (request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                      : juce::FileBrowserComponent::openMode);
    juce::FileChooser& shown = *chooser;
    shown.launchAsync(flags, [chooser, chosen = std::move(chosen)](const juce::FileChooser& answered) mutable {
        // getResult gives a default File when nothing was chosen, which is the cancel value the
        // rest of the code expects.
        const juce::File file = answered.getResult();
        // The chooser is still finishing this call: it goes once the call has returned.
        juce::MessageManager::callAsync([finished = std::move(chooser)] {});
        if (chosen) chosen(file);
    });
}

// ---------------------------------------------------------------------------

VREEditorProgressWindow::VREEditorProgressWindow()
    : juce::AlertWindow("Please wait...", "   ", juce::MessageBoxIconType::NoIcon, nullptr) {
    // The bar keeps a reference to progress and follows its value, so updating the number is all a
    // progress report has to do.
    addProgressBarComponent(progress);
    cancel.setButtonText("Cancel");
    cancel.setSize(100, 24);
    cancel.onClick = [this] {
        // The handler is looked up at each click, so onCancel can be set after the window is
        // built, as VREEditorFiles does in its constructor.
        if (onCancel) onCancel();
    };
    addCustomComponent(&cancel);
}

// ---------------------------------------------------------------------------

VREEditorFiles::VREEditorFiles(juce::Component& e, VRESessionHost& h) : editor(e), host(h), session(h.session()) {
    // Cancel only asks the session to stop. The window stays up until the session reports the end
    // and bankOperationDidEnd hides it.
    progressWindow.onCancel = [this] { cancelBankOperation(); };
}

// The window may still be a child of the editor's parent, which this object does not own, so it is
// detached here. The bank operation itself is not cancelled.
VREEditorFiles::~VREEditorFiles() { hideProgressWindow(); }

void VREEditorFiles::importToCurrentPatch() {
    if (!session.isReady()) return;
    // Taken before the chooser opens, so that the answer is compared with the patch the user was
    // looking at when they asked.
    const VREAskedPatch target = VREAskedPatch::current(session);
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile(
        {"Import patch", VREFilePatterns(VREFileKind::patch), VREChooserStart(settings(), VREFileKind::patch), false},
        [self, target](const juce::File& file) {
            if (self == nullptr || file == juce::File()) return;
            self->settings().folderWasUsed(file.getFullPathName().toStdString(), VREFileKind::patch);
            // The file goes into the patch it was chosen for, or nowhere: the device
            // may have changed patch (and the editor its slot) while the chooser was open.
            if (!target.stillLoaded(self->session)) {
                VREShowWarningBox("Import failed", VREMessageImportTargetLeft);
                return;
            }
            // From here the flow is the same as for a recent file: the file is read, then a fresh
            // target is taken for the question that follows.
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
    // The file has proved to be a patch, so it enters Open Recent and the library whatever happens
    // next: a session that is not ready, or a "no" to the question, does not undo this.
    settings().addRecentFile(path.toStdString(), VREFileKind::patch);
    met(patch, VRELibrarySource::fileImport, path);
    if (!session.isReady()) return false;
    // The import is stored into the slot: the patch there goes, so the user says so first.
    const VREAskedPatch target = VREAskedPatch::current(session);
    // Looked up now, so the question names what the slot holds when it is asked. Patch numbers
    // count from 0 and the user sees them from 1: number 0 is shown as slot 1.
    const juce::String replaced = VREPatchNameText(session.bankMetadataForPatch(target.number).name);
    const juce::String question = "Import " + VREShownFileName(path).quoted('\'') + " into slot " +
                                  juce::String(target.number + 1) + ", replacing " + replaced.quoted('\'') + "?";
    juce::WeakReference<VREEditorFiles> self(this);
    // The patch is captured by value, since the local one is gone before the answer arrives. The
    // target is checked once more because the device can change patch while the question is open.
    VREAskYesNo("Import patch", question, [self, target, patch](bool yes) {
        if (self == nullptr || !yes) return;
        if (!target.stillLoaded(self->session)) {
            VREShowWarningBox("Import failed", VREMessageImportTargetLeft);
            return;
        }
        self->session.importPatch(patch);
    });
    // True means that the question was put, not that the patch was imported.
    return true;
}

void VREEditorFiles::exportCurrentPatch() {
    // Number, name and patch all come from what the session holds at this moment, so the suggested
    // file name and the contents belong together.
    const int number = session.currentPatchNumber();
    const synth_patch_metadata_t& entry = session.bankMetadataForPatch(number);
    const std::string name = VREDefaultPatchFileName(entry.name, number, localTimeNow(), false);
    const juce::File initial = VREChooserStart(settings(), VREFileKind::patch, juce::String::fromUTF8(name.c_str()));
    // The patch as the user asked for it: the device may replace it while the chooser is open,
    // and the file is named after this one.
    const synth_patch_t patch = session.patchRecord();
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile({"Export patch", VREFilePatterns(VREFileKind::patch), initial, true, false, VREFileKind::patch},
                  [self, patch](const juce::File& file) {
                      if (file == juce::File()) return;
                      const juce::String path = file.getFullPathName();
                      // The write needs only the captured patch, so it goes ahead even if the
                      // editor has closed. Only the settings and the library notice depend on
                      // self.
                      if (self != nullptr) self->settings().folderWasUsed(path.toStdString(), VREFileKind::patch);
                      std::string why;
                      if (!VREWritePatchFile(path.toRawUTF8(), patch, &why)) {
                          VREShowWarningBox("Export failed", VREUnwritableMessage(path, why));
                      } else if (self != nullptr) {
                          self->settings().addRecentFile(path.toStdString(), VREFileKind::patch);
                          self->met(patch, VRELibrarySource::fileExport, path);
                      }
                  });
}

// Asks nothing and shows no warning. The file is not added to Open Recent, to the library or to
// the last used folders, as the user did not pick it.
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
    VREChooseFile(
        {"Import bank", VREFilePatterns(VREFileKind::bank), VREChooserStart(settings(), VREFileKind::bank), false},
        [self](const juce::File& file) {
            if (self == nullptr || file == juce::File()) return;
            self->settings().folderWasUsed(file.getFullPathName().toStdString(), VREFileKind::bank);
            self->importBankFromFilename(file.getFullPathName());
        });
}

bool VREEditorFiles::importBankFromFilename(const juce::String& path) {
    // The bank is shared so that copying the callback does not copy every patch, and so that it
    // lives until the question is answered. It has its full size from the start because the reader
    // fills it through a bare pointer.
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
    settings().addRecentFile(path.toStdString(), VREFileKind::bank);
    metBank(bank->data(), VRELibrarySource::fileImport, path);
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskChoice(replaceBankQuestion("Import bank", "Import the bank " + VREShownFileName(path).quoted('\'') + "?",
                                     "Import and Replace All"),
                 [self, bank](int answer) {
                     if (self == nullptr) return;
                     // The import ends here and is not taken up again after the export: the user
                     // has to start it anew.
                     if (answer == exportFirst) return self->exportBank();
                     if (answer != replaceAll) return;
                     // The whole bank is replaced, so only a link that can take it now matters.
                     if (!self->session.isReady()) {
                         VREShowWarningBox("Import failed", VREMessageBankBusy);
                         return;
                     }
                     // Both flags are set before the start, so that reports of this run are read
                     // as a whole-bank import and not as whatever ran last.
                     self->resetting = false;
                     self->sendingRun = false;
                     if (self->session.importBank(bank->data(), false))
                         self->showProgressWindow("Importing bank...", " ");
                 });
    return true;
}

// An unsaved export is offered first because a new one would overwrite it. Answering no does not
// discard it yet: it is replaced only when another export finishes, so cancelling the next chooser
// still leaves it in memory.
void VREEditorFiles::exportBank() {
    if (!hasUnsavedExport()) {
        chooseExportFile();
        return;
    }
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskYesNo("Export bank", "The last exported bank has not been saved. Save it instead of exporting again?",
                [self](bool yes) {
                    if (self == nullptr) return;
                    if (yes)
                        self->saveExport();
                    else
                        self->chooseExportFile();
                });
}

VREFileChooserRequest VREEditorFiles::exportBankRequest() const {
    return {"Export bank",
            VREFilePatterns(VREFileKind::bank),
            VREChooserStart(settings(), VREFileKind::bank, defaultBankFileName()),
            true,
            false,
            VREFileKind::bank};
}

void VREEditorFiles::chooseExportFile() {
    // The file first: a chooser cancelled after a whole transfer would have wasted it.
    if (savingExport || session.bankOperation() != VREBankOperation::none) return;
    // Held only while the chooser is open and cleared first thing in the answer, a cancel
    // included; otherwise later exports would be turned away.
    savingExport = true;
    juce::WeakReference<VREEditorFiles> self(this);
    VREChooseFile(exportBankRequest(), [self](const juce::File& file) {
        if (self == nullptr) return;
        self->savingExport = false;
        if (file == juce::File()) return;
        self->settings().folderWasUsed(file.getFullPathName().toStdString(), VREFileKind::bank);
        // The link may have been lost, or be busy, by the time the file is chosen.
        if (!self->session.isReady() || !self->session.exportBank()) {
            VREShowWarningBox("Export failed",
                              "The Velorin was busy or no longer connected: the bank was not exported.");
            return;
        }
        // bankOperationDidEnd takes the path from here once the transfer is over. It is set only
        // when the export has started, so a refused start leaves no path behind.
        self->exportPath = file.getFullPathName();
        self->resetting = false;
        self->showProgressWindow("Exporting bank...", "  ");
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
                     // A reset is reported as an import operation, so this flag is what gives it
                     // its own titles and keeps its initial patches out of the library.
                     self->resetting = true;
                     self->sendingRun = false;
                     if (self->session.resetBank()) self->showProgressWindow("Resetting bank...", " ");
                 });
}

bool VREEditorFiles::sendToSlots(unsigned first, const std::vector<synth_patch_t>& patches) {
    // The flags below change only once the session has accepted the run, so a refused call cannot
    // relabel an operation that is already going. An empty list is turned down before the session
    // is asked.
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
    // Added without being shown, so that it is placed first and appears in its final position. The
    // test also moves the window when the editor has been given another parent since the last run.
    if (progressWindow.getParentComponent() != host) host->addChildComponent(progressWindow);
    // The bounds must be in the coordinates of the component that holds the window: the editor's
    // own when it is the holder, its parent's otherwise.
    const juce::Rectangle<int> area = host == &editor ? editor.getLocalBounds() : editor.getBounds();
    // Beside the editor it is drawn as the editor is, at the window's zoom.
    progressWindow.setTransform(host == &editor ? juce::AffineTransform() : editor.getTransform());
    // With an area of 1000 by 600 at the origin the centre is 500, 300, which puts the window's
    // corner at 325, 235.
    progressWindow.setBounds(juce::Rectangle<int>(350, 130).withCentre(area.getCentre()));
    progressWindow.setVisible(true);
    // Raised above its siblings without taking the keyboard focus.
    progressWindow.toFront(false);
}

// Does no harm when the window is already hidden or was never attached, so both the destructor and
// the end of an operation can call it.
void VREEditorFiles::hideProgressWindow() {
    progressWindow.setVisible(false);
    if (auto* parent = progressWindow.getParentComponent()) parent->removeChildComponent(&progressWindow);
}

void VREEditorFiles::bankOperationDidProgress(const VREBankProgress& p) {
    progressWindow.progress = p.fraction;
    progressWindow.setMessage({});
    // The operation is tested first because starting an export leaves sendingRun as the last run
    // set it. The flag means something only for imports.
    const juce::String title =
        p.operation == VREBankOperation::exportBank
            ? "Exporting bank..."
            : (p.resetting ? "Resetting bank..." : (sendingRun ? "Sending to slots..." : "Importing bank..."));
    // No patch is counted yet while entry is 0, so the help line keeps the title it was given at
    // the start.
    if (p.entry > 0 && showHelp) showHelp(title, "Patch " + juce::String(p.entry) + "/" + juce::String(p.total));
}

void VREEditorFiles::bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) {
    hideProgressWindow();
    if (hideHelp) hideHelp();
    if (operation == VREBankOperation::exportBank) {
        // Only a whole bank is written, and only into the file chosen for this export.
        const juce::String path = std::exchange(exportPath, {});
        if (outcome == VREBankOutcome::disconnected || outcome == VREBankOutcome::noAnswer)
            VREShowWarningBox("Export failed",
                              "The Velorin stopped answering or was disconnected during the export: "
                              "nothing was written.");
        // A cancelled export ends here without a box, and an earlier unsaved export is left as it
        // was.
        if (outcome != VREBankOutcome::finished) return;
        const synth_patch_t* bank = session.bankTransfer().bankData();
        // Copied out of the session's transfer, so that the bank can wait for a file for as long
        // as the user takes.
        unsavedExport.assign(bank, bank + synth_patch_bank_size);
        // The library has it once a file does (with its path), or once the user keeps none.
        exportMet = false;
        if (path.isEmpty())
            saveExport();
        else
            writeExport(path);
        return;
    }
    if (operation == VREBankOperation::import && !resetting && onPatchesMet) {
        // The slots the device stored are saves into them: the slots' histories show them. A
        // whole bank from a file leaves out its default entries, as its import into the
        // library did.
        const VREBankTransfer& t = session.bankTransfer();
        std::vector<synth_patch_t> patches;
        std::vector<VRELibrarySighting> sightings;
        // Runs up to index and not to the end of the range, so that a run that stopped early
        // reports only what was stored. With first 10, end 14 and index 12, slots 10 and 11 are
        // reported.
        for (unsigned i = t.firstEntry(); i < t.index() && i < t.endEntry(); ++i) {
            // In a run sent to chosen slots an empty patch counts as well: it was put there on
            // purpose and belongs in that slot's history.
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
        // The counts are relative to the first slot: first 10, end 14 and index 12 read as "2 of
        // 4". Patches already written stay on the device. Other outcomes of an import or reset
        // show no box here.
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
    VREChooseFile(exportBankRequest(), [self](const juce::File& file) {
        if (self == nullptr) return;
        self->savingExport = false;
        // Checked again, because the export could have been written or cleared while the chooser
        // was open.
        if (!self->hasUnsavedExport()) return;
        // Kept: the next Export Bank offers it again.
        if (file == juce::File()) return self->metExportWithoutFile();
        self->settings().folderWasUsed(file.getFullPathName().toStdString(), VREFileKind::bank);
        self->writeExport(file.getFullPathName());
    });
}

void VREEditorFiles::writeExport(const juce::String& path) {
    std::string why;
    if (VREWriteBankFile(path.toRawUTF8(), unsavedExport.data(), &why)) {
        exportMet = true;
        // Must come before the clear below, as metBank reads the patches from that same buffer. It
        // is called even if the bank was already reported without a file, so that the library
        // learns the path.
        metBank(unsavedExport.data(), VRELibrarySource::bankExport, path);
        unsavedExport.clear();
        settings().addRecentFile(path.toStdString(), VREFileKind::bank);
        return;
    }
    // The fetched bank stays until it is written somewhere or another export replaces it.
    metExportWithoutFile();
    // Saying yes returns to saveExport, which opens a chooser and comes back here, so the user can
    // try files until one is written or they stop.
    juce::WeakReference<VREEditorFiles> self(this);
    VREAskYesNo("Export failed",
                VREUnwritableMessage(path, why) +
                    "\n\nSave the exported bank in another file? If not, it is kept: the next Export Bank offers "
                    "to save it.",
                [self](bool again) {
                    if (self != nullptr && again) self->saveExport();
                });
}

// Called after a cancelled chooser and after each failed write, and the flag makes only the first
// of these count. bankOperationDidEnd lowers it for every newly fetched bank.
void VREEditorFiles::metExportWithoutFile() {
    if (exportMet) return;
    exportMet = true;
    metBank(unsavedExport.data(), VRELibrarySource::bankExport, {});
}

juce::PopupMenu VREEditorFiles::openRecentMenu() {
    juce::PopupMenu menu;
    const VRERecentFiles recent = settings().recentFiles();
    if (recent.entries().empty()) return menu;
    // Read once, when the menu is built: the file items are greyed out together if the device is
    // not ready, while Clear Recent stays usable.
    const bool ready = session.isReady();
    juce::WeakReference<VREEditorFiles> self(this);
    // A menu picks only items with an identifier; these act through their actions, and stay
    // clear of the command identifiers that share the menu bar.
    int id = recentMenuFirstId;
    for (const VRERecentFile& entry : recent.entries()) {
        const juce::String path = juce::String::fromUTF8(entry.path.c_str());
        juce::PopupMenu::Item item(shownFileName(path) + "  (" +
                                   shown(juce::File(path).getParentDirectory().getFullPathName()) + ")");
        // Identifiers run on from the first: three files take 0x7000 to 0x7002 and Clear Recent
        // gets 0x7003.
        item.setID(id++);
        item.setEnabled(ready);
        // The path is captured and not the position, as the list may have changed by the time the
        // item is picked. openRecent looks it up again.
        item.setAction([self, path] {
            if (self != nullptr) self->openRecent(path);
        });
        menu.addItem(std::move(item));
    }
    menu.addSeparator();
    juce::PopupMenu::Item clear("Clear Recent");
    clear.setID(id);
    clear.setAction([self] {
        if (self != nullptr) self->settings().setRecentFiles({});
    });
    menu.addItem(std::move(clear));
    return menu;
}

void VREEditorFiles::openRecent(const juce::String& path) {
    VREEditorSettings stored = settings();
    // A local copy: what choose does to it reaches the settings only through setRecentFiles. When
    // the file is still there nothing is stored here, and the import adds it to the list once it
    // has been read.
    VRERecentFiles recent = stored.recentFiles();
    const std::string wanted = path.toStdString();
    const auto& entries = recent.entries();
    size_t index = 0;
    while (index < entries.size() && entries[index].path != wanted) ++index;
    // Cleared, or dropped, since the menu was built.
    if (index == entries.size()) return;
    const std::optional<VRERecentFile> entry = recent.choose(index);
    if (!entry) {
        stored.setRecentFiles(recent);
        VREShowWarningBox("Open Recent", shownFileName(path).quoted('\'') + " is no longer in " +
                                             shown(juce::File(path).getParentDirectory().getFullPathName()) +
                                             ": it was removed from Open Recent.");
        return;
    }
    if (entry->kind == VREFileKind::bank)
        importBankFromFilename(path);
    else
        importPatchFromFilename(path);
}

void VREEditorFiles::met(const synth_patch_t& patch, VRELibrarySource source, const juce::String& path, int slot) {
    if (!onPatchesMet) return;
    VRELibrarySighting sighting;
    sighting.source = source;
    sighting.path = path.toStdString();
    sighting.slot = slot;
    // One patch and one sighting, keeping the two lists the same length as onPatchesMet expects.
    onPatchesMet({patch}, {sighting});
}

// The bank must point at synth_patch_bank_size entries. Skipped entries do not shift the
// numbering: if only entries 0 and 5 hold sounds, two patches go out, with slots 0 and 5.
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
    // Only the name is judged while dragging; the contents are read at the drop. A disabled editor
    // refuses, which keeps a drop from starting an import during a bank operation.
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
    // The drop ends the drag, so the highlight and the help line are cleared before any box opens.
    fileDragExit();
    // The conditions are tested again as the editor may have been disabled since the drag began. A
    // file that is not a bank gets the import's own warning.
    if (files.size() == 1 && editor.isEnabled()) importBankFromFilename(files[0]);
}

/*
 * Keeps one library connection for the message thread and moves the slow work, opening the file
 * and importing a folder, onto threads of their own. The opening thread fills a shared state that
 * openDidFinish() takes over, while the import thread opens a second connection to the same path
 * and reports through another shared state that a timer polls. Patches met or added in the editor
 * are written through writes(), which turns a database error into a warning or, for a damaged
 * file, into a close and one reopening. Actions that wait for an answer or for the device hold a
 * weak reference and check the session again before they act.
 */
#include "app/editor_library.h"

#include "app/message_box.h"
#include "views/frame/bank_component.h"
#include "views/library/library_logic.h"

#include <chrono>
#include <mutex>

// What the import thread shares with the message thread.
struct VREEditorLibrary::Import {
    // Raised on the message thread; importPaths gets a pointer to it and the thread itself never
    // clears it.
    std::atomic<bool> cancel{false};
    // Set last, after the result or the failure is stored, so whoever sees it true finds the
    // outcome in place.
    std::atomic<bool> done{false};
    std::atomic<size_t> filesDone{0}, filesTotal{0};
    std::mutex mutex;
    VRELibraryImportResult result; // under mutex, complete once done
    // Empty means importPaths returned and result holds the outcome, which can carry a failure of
    // its own.
    std::string failure;           // the library did not open or failed
};

// What the opening thread hands to the message thread.
struct VREEditorLibrary::Opening {
    // Moves into library_ only when the open went well; otherwise it goes away with the last share
    // of this state.
    std::unique_ptr<VRELibrary> library;
    VRELibraryOpenResult result;
};

VREEditorLibrary::VREEditorLibrary(juce::Component& e, VRESessionHost& h) : editor(e), host(h), session(h.session()) {
    // The callbacks here capture a plain this: the window and the timer are members, and the
    // destructor stops the timer first.
    importWindow.onCancel = [this] {
        // Only asks: importing stays set and the window stays up until the thread reports done.
        if (importing) importing->cancel = true;
        importWindow.setMessage("Cancelling...");
    };
    importTimer.callback = [this] {
        if (!importing) return;
        // The total is 0 until the first report, hence the guard on the division below. With 30 of
        // 120 files done the bar stands at 0.25.
        const size_t total = importing->filesTotal, done = importing->filesDone;
        importWindow.progress = total > 0 ? double(done) / double(total) : 0.0;
        // After Cancel the count is no longer shown, or the next tick would overwrite
        // "Cancelling...".
        if (!importing->cancel && total > 0)
            importWindow.setMessage("File " + juce::String(done) + " of " + juce::String(total));
        if (importing->done) importDidFinish();
    };
}

// Both threads are joined because destroying a joinable std::thread terminates the program. The
// cancel flag goes up before the join to shorten the wait; an open has no such flag and is waited
// out. A result message still queued then finds its weak reference null.
VREEditorLibrary::~VREEditorLibrary() {
    importTimer.stopTimer();
    if (importing) importing->cancel = true;
    if (importThread.joinable()) importThread.join();
    if (openThread.joinable()) openThread.join();
    importWindow.setVisible(false);
    if (auto* parent = importWindow.getParentComponent()) parent->removeChildComponent(&importWindow);
}

// The strings are captured by value and this object is not, so the box can still come after the
// library object is gone.
void VREEditorLibrary::tell(const juce::String& title, const juce::String& message) {
    // Never from inside the core's call or a paint: the box comes once this call is over.
    juce::MessageManager::callAsync([title, message] { VREShowWarningBox(title, message); });
}

void VREEditorLibrary::open() { openAt(VRELibraryDefaultPath()); }

void VREEditorLibrary::openAt(const std::string& path) {
    // Records that an open was asked for, not that it worked: after a failed open a further call
    // does nothing.
    if (opened) return;
    opened = true;
    path_ = path;
    startOpening();
}

// Serves the first open and the one after damage. From here until openDidFinish() takes the
// result, opening is non-null and isOpening() says so.
void VREEditorLibrary::startOpening() {
    if (opening) return;
    // An earlier thread has to be joined before openThread is assigned again, since assigning over
    // a joinable std::thread terminates the program.
    if (openThread.joinable()) openThread.join();
    opening = std::make_shared<Opening>();
    juce::WeakReference<VREEditorLibrary> self(this);
    // The thread works on a copy of the path and a share of the state and reads no member of this
    // object. The weak reference is made on the message thread and tested only there.
    openThread = std::thread([self, state = opening, path = path_]() mutable {
        // One library object serves one thread at a time: made and checked here, then used
        // only on the message thread.
        state->library = std::make_unique<VRELibrary>();
        state->result = state->library->open(path);
        // Both are moved rather than copied, so the thread keeps no share of the library once the
        // message is posted.
        juce::MessageManager::callAsync([self = std::move(self), state = std::move(state)] {
            if (self != nullptr) self->openDidFinish(state);
        });
    });
}

void VREEditorLibrary::openDidFinish(const std::shared_ptr<Opening>& state) {
    // Only the open asked for last is taken.
    if (state != opening) return;
    // The state parameter is the message's own share, so the result outlives this reset.
    opening.reset();
    // Posting the message was the thread's last act, so this join is short.
    if (openThread.joinable()) openThread.join();
    const VRELibraryOpenResult& result = state->result;
    // Has to come before keep() below, which would find no library and drop the waiting patches.
    if (result.ok) library_ = std::move(state->library);
    // The lists are emptied whatever the outcome: patches met before an open that failed are not
    // held for later.
    std::vector<synth_patch_t> patches = std::move(waitingPatches);
    std::vector<VRELibrarySighting> sightings = std::move(waitingSightings);
    waitingPatches.clear();
    waitingSightings.clear();
    if (result.ok) keep(patches, sightings);
    // A file can be set aside and the open still succeed with a new library, so this is tested
    // before ok, and one warning at most is given.
    if (!result.setAsidePath.empty())
        tell("Library set aside", "The patch library could not be used (" +
                                      juce::String::fromUTF8(result.reason.c_str()) + "). It was kept as " +
                                      VREShownPath(result.setAsidePath).quoted('\'') +
                                      " and a new library was started.");
    else if (!result.ok)
        tell("Library not opened", "The patch library " + VREShownPath(path_).quoted('\'') +
                                       " could not be opened: " + juce::String::fromUTF8(result.reason.c_str()));
    // Called after a failed open too, so the listener learns that the opening is over.
    if (onChanged) onChanged();
}

// Does nothing for an error that is not damage, or when library_ is already gone, so a second
// report of the same damage that arrives while the file is closed has no effect.
void VREEditorLibrary::failed(const VRESqliteError& error) {
    if (!VRELibraryIsDamage(error) || !library_) return;
    // Nothing more goes into a damaged file; it is never written over. Opened afresh, it is
    // checked, and set aside when it cannot be used.
    library_->closeDamaged();
    // From here library() is null, and while the file is being reopened keep() puts patches on the
    // waiting lists.
    library_.reset();
    juce::String message = "The patch library file is damaged (" + juce::String::fromUTF8(error.what()) +
                           "). Nothing more is written to it.";
    // The flag is never cleared, so a file that passes the check and fails again is not reopened
    // in a loop. As opened stays true, openAt() does not bring the library back either.
    if (!reopenedAfterDamage) {
        reopenedAfterDamage = true;
        message << " It is checked now and, if it cannot be used, kept aside and a new library started.";
        startOpening();
    } else {
        message << " The library stays closed until the editor starts again.";
    }
    tell("Library damaged", message);
    if (onChanged) onChanged();
}

void VREEditorLibrary::searchFailed(const VRESqliteError& error) {
    if (!VRELibraryIsDamage(error)) return;
    juce::WeakReference<VREEditorLibrary> self(this);
    // Put off because failed() destroys library_, which the caller may still be reading from. The
    // error is copied, as the caller's reference does not last until then.
    juce::MessageManager::callAsync([self, error] {
        if (self != nullptr) self->failed(error);
    });
}

// True means write() ran without a database error. The library is tested here, so the callers'
// lambdas use library_ without a check of their own.
bool VREEditorLibrary::writes(const std::function<void()>& write) {
    if (!library()) return false;
    try {
        write();
    } catch (const VRESqliteError& e) {
        // For damage only failed() speaks, so the user gets one box and not two.
        if (VRELibraryIsDamage(e))
            failed(e);
        else
            tell("Library not written",
                 "The patch could not be added to the library: " + juce::String::fromUTF8(e.what()));
        return false;
    }
    if (onChanged) onChanged();
    return true;
}

// An empty answer covers no open library, no patch received, no such entry and a failed read
// alike.
std::optional<int64_t> VREEditorLibrary::currentEntry() {
    if (!library() || !session.isPatchReceived()) return std::nullopt;
    try {
        return library_->find(session.patchRecord());
    } catch (const VRESqliteError&) {
        // Said when a write meets it: this runs inside the panel's paints.
        return std::nullopt;
    }
}

void VREEditorLibrary::keep(const std::vector<synth_patch_t>& patches,
                            const std::vector<VRELibrarySighting>& sightings) {
    // The two lists run in parallel, so unequal lengths are refused as a whole. The setting is
    // asked before anything is queued, and again when openDidFinish() hands the queued patches
    // back here.
    if (patches.empty() || patches.size() != sightings.size() || !host.settings().keepsEveryPatch()) return;
    // Covers the time before openAt() and the time of an open. After an open that failed neither
    // holds, and writes() below returns false without a word.
    if (!library() && (!opened || isOpening())) {
        // Met before the library opened (a device's first dump comes that early): kept with
        // the time it was met once the open ends.
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // When the lists are full the earliest patches stay and later ones are dropped: with two
        // places left, five patches leave their first two here.
        for (size_t i = 0; i < patches.size() && waitingPatches.size() < waitingCapacity; ++i) {
            waitingPatches.push_back(patches[i]);
            waitingSightings.push_back(sightings[i]);
            // A time the caller gave is left alone; only 0 is replaced.
            if (waitingSightings.back().timeMs == 0) waitingSightings.back().timeMs = now;
        }
        return;
    }
    // The batch goes in as one call, so onChanged runs once and not for each patch.
    writes([&] { library_->addAll(patches, sightings); });
}

// Unlike keep(), this does not queue: while the library is still opening, writes() finds none and
// the answer is false.
bool VREEditorLibrary::addCurrentPatch() {
    if (!session.isPatchReceived()) return false;
    VRELibrarySighting sighting;
    sighting.source = VRELibrarySource::manual;
    sighting.slot = session.currentPatchNumber();
    return writes([&] { library_->add(session.patchRecord(), sighting); });
}

// To be called once the randomized patch is in place, as it notes the generation of that moment.
// becameReady() compares it after a save, and a changed generation no longer counts as the random
// patch.
void VREEditorLibrary::currentPatchWasRandomized() { randomizedGeneration = session.patchGeneration(); }

bool VREEditorLibrary::audition(int64_t id) {
    if (!session.isReady() || !library()) return false;
    std::optional<synth_patch_t> patch;
    try {
        patch = library_->patch(id);
    } catch (const VRESqliteError& e) {
        // Closes the library if the file is damaged. After either kind of error patch is empty and
        // the answer is false.
        failed(e);
    }
    if (!patch) return false;
    return session.pasteToCurrentPatch(*patch);
}

void VREEditorLibrary::storeIntoSlot(int slot, int64_t id) {
    if (slot < 0 || slot >= int(synth_patch_bank_size) || !library()) return;
    std::optional<synth_patch_t> patch;
    try {
        // Read before the question is asked, so a yes stores the patch that was named even if the
        // library changes or closes meanwhile.
        patch = library_->patch(id);
    } catch (const VRESqliteError& e) {
        failed(e);
    }
    if (!patch) return;
    const juce::String name = VREPatchNameText(patch->name);
    const juce::String old = VREPatchNameText(session.bankMetadataForPatch(slot).name);
    juce::String question =
        "Store " + name.quoted('\'') + " into slot " + juce::String(slot + 1) + ", replacing " + old.quoted('\'') + "?";
    // Only a move to another slot is announced as losing edits: with slot and current patch both 4
    // this is false even when the patch is modified.
    const bool leavesEdits = slot != session.currentPatchNumber() && session.isModified();
    if (leavesEdits) question += " The changes to the patch being edited will be discarded.";
    // The generation and slot at the time of asking, compared again when the answer comes.
    const uint32_t generation = session.patchGeneration();
    const int current = session.currentPatchNumber();
    juce::WeakReference<VREEditorLibrary> self(this);
    VREAskYesNo("Store patch", question, [self, slot, patch, generation, current](bool yes) {
        if (self == nullptr || !yes) return;
        VRESession& s = self->session;
        // The question was about the editor as it was: another patch since, or a link that
        // cannot take it now, and nothing is stored.
        if (!s.isReady() || s.patchGeneration() != generation || s.currentPatchNumber() != current) {
            VREShowWarningBox("Store failed", "The Velorin changed patch or was busy: nothing was stored.");
            return;
        }
        // Set before the slot is selected, because becameReady() looks for it when the device has
        // loaded that slot.
        self->pendingStore = PendingStore{slot, *patch};
        // The slot is loaded already, so no change of phase would come to carry the store on.
        if (slot == current) {
            self->storeWhenLoaded();
            return;
        }
        // The user already agreed to leave the edited patch.
        if (self->selectDiscardingChanges) self->selectDiscardingChanges(slot);
        // Still ready on another slot means the selection did not take hold. The store is dropped
        // here, or a later ready would pick it up. When the session is not ready the load is under
        // way and the store keeps waiting.
        if (s.isReady() && s.currentPatchNumber() != slot) {
            self->pendingStore.reset();
            VREShowWarningBox("Store failed",
                              "The Velorin did not go to slot " + juce::String(slot + 1) + ": nothing was stored.");
        }
    });
}

void VREEditorLibrary::storeWhenLoaded() {
    if (!pendingStore) return;
    const PendingStore store = *pendingStore;
    // Cleared before the checks, so a store is tried once whatever comes of it.
    pendingStore.reset();
    if (!session.isReady() || session.currentPatchNumber() != store.slot) {
        VREShowWarningBox("Store failed", "The Velorin went to another patch: nothing was stored.");
        return;
    }
    // The way a patch file goes into a slot: loaded whole, then saved there.
    session.importPatch(store.patch);
}

void VREEditorLibrary::phaseDidChange() {
    const VRELinkPhase now = session.phase();
    if (now == lastPhase) return;
    const VRELinkPhase before = lastPhase;
    // Noted for phases other than ready too, so before is the phase that came directly ahead of
    // ready and tells a save from a dump.
    lastPhase = now;
    if (now != VRELinkPhase::ready) return;
    // The core turns ready before it takes a dump's patch in: what follows waits until the
    // core's call is over, and is dropped if the editor is no longer ready by then.
    juce::WeakReference<VREEditorLibrary> self(this);
    juce::MessageManager::callAsync([self, before] {
        if (self != nullptr) self->becameReady(before);
    });
}

void VREEditorLibrary::becameReady(VRELinkPhase before) {
    if (!session.isReady()) return;
    if (pendingStore) storeWhenLoaded();
    const uint32_t generation = session.patchGeneration();
    VRELibrarySighting sighting;
    sighting.slot = session.currentPatchNumber();
    // Leaving the saving phase counts as a save only if the patch is no longer modified; otherwise
    // nothing is kept.
    if (before == VRELinkPhase::saving && !session.isModified()) {
        sighting.source = VRELibrarySource::deviceSave;
        // A generation of 0 stands for no randomize and must not match.
        if (generation == randomizedGeneration && randomizedGeneration != 0) {
            // A random patch the user saved is one they kept.
            VRELibrarySighting kept = sighting;
            kept.source = VRELibrarySource::randomizeKept;
            // The same patch goes in twice, once for each sighting: saved on the device, and
            // random but kept.
            keep({session.patchRecord(), session.patchRecord()}, {sighting, kept});
        } else {
            keep(session.patchRecord(), sighting);
        }
    } else if (before == VRELinkPhase::awaitingPatch && generation != keptGeneration) {
        // Only a generation not seen at the last ready gets here: after a save at generation 7 a
        // dump still at 7 is skipped, while one at 8 is kept.
        sighting.source = VRELibrarySource::deviceDump;
        keep(session.patchRecord(), sighting);
    }
    keptGeneration = generation;
}

void VREEditorLibrary::chooseFolderToImport() {
    juce::WeakReference<VREEditorLibrary> self(this);
    VREFileChooserRequest request{"Import folder into library", "*", {}, false};
    request.folder = true;
    VREChooseFile(request, [self](const juce::File& folder) {
        if (self != nullptr && folder != juce::File()) self->importFolder(folder);
    });
}

bool VREEditorLibrary::importFolder(const juce::File& folder) {
    // An empty path means openAt() has not been called, so there is no file to import into.
    if (importing || path_.empty()) return false;
    if (importThread.joinable()) importThread.join();
    importing = std::make_shared<Import>();
    // The thread holds its own share and does not read the importing member, which the message
    // thread resets.
    auto state = importing;
    const std::string path = path_;
    const std::string root = folder.getFullPathName().toStdString();
    // Its own connection: one library object serves one thread.
    importThread = std::thread([state, path, root] {
        VRELibrary own;
        try {
            // The editor's own connection has the file open: an unusable one is its to set aside.
            const VRELibraryOpenResult opened = own.open(path, false);
            if (!opened.ok) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->failure = opened.reason;
            } else {
                // The long import runs without the mutex; only handing over the result takes it.
                VRELibraryImportResult result = own.importPaths(
                    {root},
                    [&](const VRELibraryImportProgress& p) {
                        state->filesTotal = p.filesTotal;
                        state->filesDone = p.filesDone;
                    },
                    &state->cancel);
                std::lock_guard<std::mutex> lock(state->mutex);
                state->result = std::move(result);
            }
        } catch (const VRESqliteError& e) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->failure = e.what();
        }
        // Reached after a finished import, a refused open and a database error alike; without it
        // the timer would poll on.
        state->done = true;
    });

    importWindow.progress = 0.0;
    importWindow.setName("Importing into the library...");
    importWindow.setMessage("Looking for patch files...");
    juce::Component* parent = editor.getParentComponent() != nullptr ? editor.getParentComponent() : &editor;
    if (importWindow.getParentComponent() != parent) parent->addChildComponent(importWindow);
    // Bounds are relative to the component that holds the window. An editor of 1000 by 600 at (20,
    // 40) in its parent has its centre at (520, 340), which puts the window at (345, 275).
    const juce::Rectangle<int> area = parent == &editor ? editor.getLocalBounds() : editor.getBounds();
    importWindow.setBounds(juce::Rectangle<int>(350, 130).withCentre(area.getCentre()));
    importWindow.setVisible(true);
    importWindow.toFront(false);
    importTimer.startTimer(50);
    return true;
}

void VREEditorLibrary::importDidFinish() {
    importTimer.stopTimer();
    // Waits until the thread's own library object is gone as well, since done is set before that
    // object is destroyed.
    if (importThread.joinable()) importThread.join();
    // This share keeps the result alive while isImporting() already answers false, so onChanged
    // below may start another import.
    const std::shared_ptr<Import> state = std::move(importing);
    importing.reset();
    importWindow.setVisible(false);
    if (auto* parent = importWindow.getParentComponent()) parent->removeChildComponent(&importWindow);
    // Runs for failed and cancelled imports too, as patches may have been added before they
    // stopped.
    if (onChanged) onChanged();

    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->failure.empty()) {
        VREShowWarningBox("Import failed",
                          "The library could not be written: " + juce::String::fromUTF8(state->failure.c_str()));
        return;
    }
    const VRELibraryImportResult& r = state->result;
    juce::String message;
    // Unlike state->failure above, this one comes with counts, so the message goes on to tell what
    // was added before the stop.
    if (!r.failure.empty())
        message << "The library could not be written (" << juce::String::fromUTF8(r.failure.c_str())
                << "): the import stopped. ";
    // With added 1, known 3 and files 2 this reads "1 patch added, 3 already in the library, from
    // 2 files."
    message << (r.cancelled ? "Cancelled. " : "") << int(r.added) << (r.added == 1 ? " patch" : " patches")
            << " added, " << int(r.known) << " already in the library, from " << int(r.files)
            << (r.files == 1 ? " file" : " files") << ".";
    if (r.emptyEntries > 0) message << " " << int(r.emptyEntries) << " empty bank entries were left out.";
    if (!r.skipped.empty()) {
        message << "\n\n" << int(r.skipped.size()) << (r.skipped.size() == 1 ? " file" : " files") << " skipped:";
        // At most eight files are named: for 11 skipped, eight lines and "... and 3 more".
        const size_t shown = std::min<size_t>(r.skipped.size(), 8);
        for (size_t i = 0; i < shown; ++i)
            message << "\n"
                    << VREShownFileName(juce::String::fromUTF8(r.skipped[i].path.c_str())).quoted('\'') << ": "
                    << juce::String::fromUTF8(r.skipped[i].reason.c_str());
        if (shown < r.skipped.size()) message << "\n... and " << int(r.skipped.size() - shown) << " more";
    }
    VREShowWarningBox(!r.failure.empty() ? "Import failed"
                      : r.cancelled      ? "Import cancelled"
                                         : "Import finished",
                      message);
}

void VREEditorLibrary::saveBank(const std::vector<int64_t>& ids) {
    if (!library() || ids.empty()) return;
    VRELibraryBank bank;
    try {
        bank = library_->makeBank(ids);
    } catch (const VRESqliteError& e) {
        VREShowWarningBox("Make bank failed", "The library could not be read: " + juce::String::fromUTF8(e.what()));
        failed(e);
        return;
    }
    if (bank.used == 0) {
        VREShowWarningBox("Make bank failed", "The selected patches are no longer in the library.");
        return;
    }
    // Shared with the chooser's callback, which runs after this call and writes the file even if
    // this object is gone; only the settings need self.
    auto patches = std::make_shared<std::vector<synth_patch_t>>(std::move(bank.patches));
    juce::WeakReference<VREEditorLibrary> self(this);
    VREChooseFile(
        {"Make bank", VREFilePatterns(VREFileKind::bank),
         VREChooserStart(host.settings(), VREFileKind::bank, "LibraryBank" + juce::String(VREFileExtensionBank)), true,
         false, VREFileKind::bank},
        [self, patches](const juce::File& file) {
            if (file == juce::File()) return;
            const juce::String path = file.getFullPathName();
            // The folder is remembered even when the write fails, the recent file only when it
            // succeeds.
            if (self != nullptr) self->host.settings().folderWasUsed(path.toStdString(), VREFileKind::bank);
            std::string why;
            if (!VREWriteBankFile(path.toRawUTF8(), patches->data(), &why))
                VREShowWarningBox("Make bank failed", VREUnwritableMessage(path, why));
            else if (self != nullptr)
                self->host.settings().addRecentFile(path.toStdString(), VREFileKind::bank);
        });
}

void VREEditorLibrary::sendToSlots(const std::vector<int64_t>& ids, int firstSlot) {
    if (!library() || ids.empty()) return;
    VRELibraryBank bank;
    try {
        bank = library_->makeBank(ids);
    } catch (const VRESqliteError& e) {
        VREShowWarningBox("Sending failed", "The library could not be read: " + juce::String::fromUTF8(e.what()));
        failed(e);
        return;
    }
    const VRELibrarySlotRun run = VRELibrarySlotRunFrom(firstSlot, bank.used);
    if (run.count == 0) return;
    // Copies just the patches that will be sent, without the bank's empty entries and those past
    // its end.
    auto patches = std::make_shared<std::vector<synth_patch_t>>(bank.patches.begin(), bank.patches.begin() + run.count);
    juce::String question = "Replace " + juce::String(VRELibrarySlotRunText(run)) + " on the Velorin?";
    if (run.leftOut == 1)
        question << " The last patch does not fit into the bank and is left out.";
    else if (run.leftOut > 1)
        question << " The last " << run.leftOut << " patches do not fit into the bank and are left out.";
    const int current = session.currentPatchNumber();
    // The run is half open: first 10 and count 3 touch the edited patch in slots 10, 11 and 12,
    // not 13.
    if (current >= run.first && current < run.first + run.count && session.isModified())
        question << " The changes to the patch being edited will be discarded.";
    const uint32_t generation = session.patchGeneration();
    const unsigned first = unsigned(run.first);
    juce::WeakReference<VREEditorLibrary> self(this);
    VREAskYesNo("Send to slots", question, [self, patches, first, generation, current](bool yes) {
        if (self == nullptr || !yes) return;
        VRESession& s = self->session;
        // The question was about the editor as it was (its edits, its slot).
        if (!s.isReady() || s.patchGeneration() != generation || s.currentPatchNumber() != current) {
            VREShowWarningBox("Sending failed", "The Velorin changed patch or was busy: nothing was sent.");
            return;
        }
        // An unset sendRun counts as a refusal.
        if (!self->sendRun || !self->sendRun(first, *patches))
            VREShowWarningBox("Sending failed", "The Velorin was busy or no longer connected: nothing was sent.");
    });
}

#pragma once
// The patch library as the editor uses it: opened after the first paint on a thread of its
// own (the check of every page, a migration, a set-aside take their time), then used on the
// message thread; filled with the
// patches that pass through the editor (when the setting allows) and by hand, searched by the
// Library panel, a result auditioned as the current patch or stored into a slot of the device
// once the user agrees, and a folder imported on a thread of its own with a progress window.
// Writes on the message thread are single patches or one bank's batch.
#include "app/editor_files.h"
#include "app/session_host.h"
#include "library/library.h"
#include "views/common/timer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class VREEditorLibrary {
public:
    VREEditorLibrary(juce::Component& editor, VRESessionHost& host);
    ~VREEditorLibrary();

    // The library or what is in it changed: the panel searches again.
    std::function<void()> onChanged;
    // Selects a slot, the user having agreed to leave the edited patch (the dialogs').
    std::function<void(int slot)> selectDiscardingChanges;
    // Writes patches into the slots from first on through the bank transfer (the files').
    std::function<bool(unsigned first, const std::vector<synth_patch_t>& patches)> sendRun;

    // Opens the library at its usual place (once; later calls do nothing) on a thread, and
    // returns at once: the library is there once the message thread has had the result. A
    // file that was set aside, or a library that did not open, is told in a warning.
    void open();
    void openAt(const std::string& path);
    bool isOpening() const { return opening != nullptr; }
    // Null while not open.
    VRELibrary* library() { return library_ && library_->isOpen() ? library_.get() : nullptr; }
    const std::string& path() const { return path_; }

    // The entry of the patch being edited, when the library holds it.
    std::optional<int64_t> currentEntry();

    // Patches met by the editor: kept when the setting says so. sightings[i] goes with patches[i].
    void keep(const std::vector<synth_patch_t>& patches, const std::vector<VRELibrarySighting>& sightings);
    void keep(const synth_patch_t& patch, const VRELibrarySighting& sighting) {
        keep(std::vector<synth_patch_t>(1, patch), std::vector<VRELibrarySighting>(1, sighting));
    }
    // "Add to Library": the current patch, whatever the setting. False when it could not be.
    bool addCurrentPatch();
    // The current patch was randomized: once saved, it is kept as a random patch the user kept.
    void currentPatchWasRandomized();

    // The entry becomes the current patch (one undo step back; the slot keeps its patch until
    // the user saves). False, changing nothing, when the editor is not ready.
    bool audition(int64_t id);
    // Asks "Store NAME into slot N, replacing OLD?"; yes stores it there as an imported patch,
    // selecting the slot first when it is not the current one.
    void storeIntoSlot(int slot, int64_t id);

    // "Make Bank": the entries, in order, as the first slots of a bank file (the rest empty),
    // written where the save chooser says.
    void saveBank(const std::vector<int64_t>& ids);
    // Asks "Replace slots N-M on the Velorin?"; yes sends the entries into them, in order,
    // through the bank transfer. Entries past the end of the bank are left out, and said.
    void sendToSlots(const std::vector<int64_t>& ids, int firstSlot);

    // The core's phase may have moved: device dumps and confirmed saves are kept, and a store
    // waiting for its slot goes on.
    void phaseDidChange();

    // "Import Folder into Library...": a folder chooser, then importFolder.
    void chooseFolderToImport();
    // Reads the folder tree on a thread, with the progress window and Cancel; says at the end
    // how many were added and skipped, and why. False when an import already runs.
    bool importFolder(const juce::File& folder);
    bool isImporting() const { return importing != nullptr; }
    VREEditorProgressWindow& getImportWindow() { return importWindow; }

    // A read of the panel's failed; a damaged file is handled as a failed write's, once the
    // panel is done with the library.
    void searchFailed(const VRESqliteError& error);

private:
    struct Import;
    struct Opening;
    void startOpening();
    void openDidFinish(const std::shared_ptr<Opening>& state);
    // A database failure met past the open: a damaged file is closed, said, and opened afresh
    // once (which checks it and sets it aside).
    void failed(const VRESqliteError& error);
    void importDidFinish();
    void tell(const juce::String& title, const juce::String& message);
    void storeWhenLoaded();
    void becameReady(VRELinkPhase before);
    bool writes(const std::function<void()>& write);

    juce::Component& editor;
    VRESessionHost& host;
    VRESession& session;
    std::unique_ptr<VRELibrary> library_;
    std::string path_;
    bool opened = false;
    bool reopenedAfterDamage = false;
    std::shared_ptr<Opening> opening;
    std::thread openThread;
    // The patch generation a randomize made; 0 when none.
    uint32_t randomizedGeneration = 0;

    // Patches met while the library was still opening, kept once it is open; no more than a
    // few banks' worth, as the open takes a moment and nothing else fills it.
    static constexpr size_t waitingCapacity = 4 * synth_patch_bank_size;
    std::vector<synth_patch_t> waitingPatches;
    std::vector<VRELibrarySighting> waitingSightings;

    VRELinkPhase lastPhase = VRELinkPhase::disconnected;
    uint32_t keptGeneration = 0;
    // A result waiting for its slot to be loaded before it is stored there.
    struct PendingStore {
        int slot;
        synth_patch_t patch;
    };
    std::optional<PendingStore> pendingStore;

    std::shared_ptr<Import> importing;
    std::thread importThread;
    VREEditorProgressWindow importWindow;
    VRETimer importTimer;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VREEditorLibrary)
};

// The patch library: every patch the user has met, kept once, with its names, where and
// when it was met and the user's own marks (favourite, rating, tags, note), found again by
// name, module type, tag and more. Plain C++ on SQLite (library/sqlite.h).
//
// A patch is identified by the fingerprint of its stored form without the name: the
// 960 parameter bytes as patch files store them, where bytes past a module's parameters
// are always the "no value" byte. The same sound under two names is one entry with two
// names; a different colour is a different entry, as the colour is stored in the
// patch's bytes.
//
// Every write is one transaction; a bulk import commits whole files only, so a process
// ended in the middle leaves each file's patches all there or all absent. Several
// processes may use one library at once (WAL, a busy timeout, write transactions that
// take the lock at their start). Database failures past opening throw VRESqliteError.
#pragma once

#include "library/sqlite.h"
#include "model/metapatch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a patch was met. The values are stored: never renumber them.
enum class VRELibrarySource : uint8_t {
    bankExport = 1,    // the device's bank exported into a file (path, slot)
    fileImport = 2,    // a patch, bank or SysEx file read (path; slot inside a bank)
    deviceSave = 3,    // saved into a slot of the device (slot)
    clipboard = 4,     // copied or pasted
    randomizeKept = 5, // a random patch the user kept
    manual = 6,        // added by hand
    fileExport = 7,    // written into a patch file by the editor (path)
    deviceDump = 8,    // loaded from the device's slot (slot)
};

// The word used for a source in the tool's output and options ("file-import"), and back.
const char* VRELibrarySourceName(VRELibrarySource source);
std::optional<VRELibrarySource> VRELibrarySourceFromName(const std::string& name);
// Every source's word, in the order of their values.
std::vector<std::string> VRELibrarySourceNames();
// The source a typed word names: its whole word, or a part of it between dashes that no other
// source's word has ("import", "save", "bank"); any case. nullopt when none or several.
std::optional<VRELibrarySource> VRELibrarySourceFromWord(const std::string& word);
// True for the failures of a damaged file or one that is not a database (SQLITE_CORRUPT,
// SQLITE_NOTADB): the file is left as it is, and the next open checks it and sets it aside.
bool VRELibraryIsDamage(const VRESqliteError& error);

struct VRELibrarySighting {
    VRELibrarySource source = VRELibrarySource::manual;
    std::string path;   // the file, for file imports and bank exports
    int slot = -1;      // 0 to 199 for device saves and bank entries; -1 when none
    int64_t timeMs = 0; // milliseconds since 1970; 0 takes the library's clock
};

struct VRELibraryOpenResult {
    bool ok = false;
    // Set when the file at the path did not open as a library (not a database, damaged
    // anywhere, as a quick check of every page finds, or made by a newer version): it was
    // renamed to this path and a fresh library started.
    std::string setAsidePath;
    std::string reason; // why it was set aside, or why the library did not open
};

struct VRELibraryAddResult {
    int64_t id = 0;
    bool added = false; // false when the patch was already known
};

struct VRELibraryEntry {
    int64_t id = 0;
    std::string name;   // the first name it was met under
    uint8_t colour = 0; // order index of the patch colour
    float load = 0;     // estimated processing load, percent
    int64_t firstMetMs = 0;
    int64_t lastMetMs = 0;
    bool favourite = false;
    int rating = 0; // 0 (none) to 5
    std::string note;
    std::vector<std::string> tags; // sorted
};

enum class VRELibrarySort : uint8_t { name, dateMet, rating, load };
enum class VRELibraryNameMatch : uint8_t {
    prefix,    // every word of the text starts a word of one of the patch's names
    substring, // every word appears anywhere in one of the patch's names
};

struct VRELibraryQuery {
    std::string text; // words, any case; empty matches every patch
    VRELibraryNameMatch match = VRELibraryNameMatch::substring;
    // Module types the patch must all use: "fx/granular_processor", an identifier
    // ("granular_processor") or a name ("Granular processor") in any section.
    std::vector<std::string> modules;
    std::vector<std::string> tags; // all of them set on the patch
    bool favouritesOnly = false;
    int minRating = 0;
    std::optional<float> minLoad, maxLoad;
    // Met from this source (when given) and within [metFromMs, metToMs].
    std::optional<VRELibrarySource> source;
    std::optional<int64_t> metFromMs, metToMs;
    VRELibrarySort sort = VRELibrarySort::name;
    bool descending = false;
};

struct VRELibraryImportProgress {
    size_t filesDone = 0;
    size_t filesTotal = 0;
    const std::string* path = nullptr; // the file being read
};

struct VRELibraryImportResult {
    size_t files = 0;        // files read
    size_t patches = 0;      // patches found in them
    size_t added = 0;        // new to the library
    size_t known = 0;        // already in it
    size_t emptyEntries = 0; // default entries of bank files, not kept
    struct Skipped {
        std::string path;
        std::string reason;
    };
    std::vector<Skipped> skipped; // files and folders not read, with why
    bool cancelled = false;
    // Set when the library could not be written: the import stopped there, and the counts are
    // of the files committed before (the batch that failed was rolled back whole).
    std::string failure;
};

struct VRELibrarySlotSave {
    int64_t patchId = 0;
    std::string name; // the name it was saved under
    int64_t timeMs = 0;
};

struct VRELibraryStats {
    int64_t patches = 0, names = 0, sightings = 0, tags = 0, favourites = 0, rated = 0;
    std::vector<std::pair<VRELibrarySource, int64_t>> bySource; // sightings per source
};

// A bank built from library entries (Make Bank, library export).
struct VRELibraryBank {
    std::vector<synth_patch_t> patches; // 200: the entries in order from slot 0, then empty slots
    size_t used = 0;                    // slots filled from the entries
    std::vector<int64_t> missing;       // ids no longer in the library, left out
};

// The fingerprint of a patch (SHA-256 of its stored parameter bytes).
std::array<uint8_t, 32> VRELibraryFingerprint(const synth_patch_t& patch);

// $XDG_DATA_HOME/velorin-editor/library.sqlite, or ~/.local/share/velorin-editor/... when
// XDG_DATA_HOME is unset or not an absolute path.
std::string VRELibraryDefaultPath();

// One object serves one thread; processes and threads that share a library each open their own.
class VRELibrary {
public:
    using Clock = std::function<int64_t()>; // milliseconds since 1970

    // The clock stamps sightings that bring no time of their own.
    explicit VRELibrary(Clock clock = {});

    // Opens the library at path, creating it (and its folder) when missing and bringing
    // an older schema up to date. A file that is not a library this version can use is
    // renamed aside (never overwritten) and a fresh library started; the result says so.
    // setAside false leaves such a file where it is and does not open (a second connection
    // of a process whose first one has the file open).
    VRELibraryOpenResult open(const std::string& path, bool setAside = true);
    void close();
    // Closes a library found damaged: nothing more is written into its file, not even the
    // WAL's pages that a last close moves into it.
    void closeDamaged();
    bool isOpen() const { return db_.isOpen(); }
    // The connection, for what the library has no call of its own for (checks, diagnostics).
    VRESqliteDatabase& database() { return db_; }

    VRELibraryAddResult add(const synth_patch_t& patch, const VRELibrarySighting& sighting);
    // Several patches in one transaction (a whole bank export): all kept or none.
    // sightings[i] goes with patches[i]; both have the same length.
    std::vector<VRELibraryAddResult> addAll(const std::vector<synth_patch_t>& patches,
                                            const std::vector<VRELibrarySighting>& sightings);

    // Reads every file under the paths (folders recursively, symbolic links followed,
    // each folder once) and adds the patches of patch files, bank files (their non-default
    // entries) and SysEx files (every patch they hold). Files are committed in batches,
    // each file whole; a batch's files are read before its transaction, so that other
    // writers wait only while it writes. progress is called before each file; cancel is read
    // between files. A database failure ends the import with result.failure set.
    VRELibraryImportResult importPaths(const std::vector<std::string>& paths,
                                       const std::function<void(const VRELibraryImportProgress&)>& progress = {},
                                       const std::atomic<bool>* cancel = nullptr);

    // One page of the results (offset, limit), and how many there are. A module word or
    // tag that names nothing matches no patch. Given the count (a view has it for its scroll
    // bar), a search that matches much of the library is answered by walking in order.
    std::vector<VRELibraryEntry> search(const VRELibraryQuery& query, int64_t offset, int64_t limit,
                                        std::optional<int64_t> total = std::nullopt);
    int64_t count(const VRELibraryQuery& query);

    std::optional<VRELibraryEntry> entry(int64_t id);
    // The entry holding this patch's sound, whatever its name.
    std::optional<int64_t> find(const synth_patch_t& patch);
    // The patch as stored, under its shown name.
    std::optional<synth_patch_t> patch(int64_t id);
    std::vector<std::string> names(int64_t id);
    std::vector<VRELibrarySighting> sightings(int64_t id);
    // The patches saved into a slot of the device, newest first.
    std::vector<VRELibrarySlotSave> slotHistory(int slot);
    // The patch a slot of the device held when last seen (loaded from it, saved into it or
    // exported with the bank), with the name it had then; nullopt when never seen.
    std::optional<VRELibrarySlotSave> lastSeenInSlot(int slot);

    // The user's marks; false when there is no such patch (or the tag is empty).
    bool setFavourite(int64_t id, bool favourite);
    bool setRating(int64_t id, int rating);            // 0 to 5
    bool setNote(int64_t id, const std::string& note); // at most noteMaxSize bytes
    bool addTag(int64_t id, const std::string& tag);
    bool removeTag(int64_t id, const std::string& tag);

    VRELibraryStats stats();

    // The patches of these entries, in their order, as the first slots of a bank; the slots
    // after them hold default patches, which a transfer sends as empty slots. Entries past
    // the bank's 200 slots are left out.
    VRELibraryBank makeBank(const std::vector<int64_t>& ids);

    // The module types a --module word names, as "section/module"; empty when none.
    static std::vector<std::string> moduleTypesNamed(const std::string& word);

    // Patches per import transaction: a batch ends at the first file boundary past it.
    void setImportBatchPatches(size_t patches) { importBatchPatches_ = patches ? patches : 1; }
    static constexpr int ratingMax = 5;
    static constexpr size_t tagMaxSize = 64;
    static constexpr size_t noteMaxSize = 4096;
    // Names kept per patch; later ones are still in its sightings.
    static constexpr int namesMax = 64;

private:
    void openOrThrow(const std::string& path);
    void ensureModuleTypes();
    VRELibraryAddResult addInTransaction(const synth_patch_t& patch, const VRELibrarySighting& sighting);
    int64_t now() const;
    // A prepared statement kept for the library's life, reset and ready for parameters.
    VRESqliteStatement& statement(const char* sql);

    Clock clock_;
    size_t importBatchPatches_ = 2000;
    VRESqliteDatabase db_;
    std::vector<std::pair<const char*, std::unique_ptr<VRESqliteStatement>>> statements_;
    // Module type row ids by section and module order, read once per opening.
    int64_t moduleTypeIds_[synth_metapatch_section_size][256] = {};
};

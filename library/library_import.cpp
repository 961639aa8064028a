// Bulk import: a walk over folders that never loops or blocks, files read through the
// file module with a size cap, and commits in batches that end between files.
#include "library/library.h"

#include "files/file_io.h"
#include "link/midi_sysex.h"
#include "link/patch_sysex.h"
#include "link/remote_protocol.h"
#include "model/ops.h"
#include "model/readwrite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A SysEx file of 200 patches is well under this; anything larger is not one of ours.
constexpr size_t import_file_max_size = 4 * 1024 * 1024;
// Deeper folder trees are not followed: a guard beside the loop check.
constexpr int walk_depth_max = 64;

// Gathers the files in the order of the roots given, the entries of each folder sorted by name, so
// equal trees import in equal order. Paths that cannot be followed land in skipped with a reason
// and do not stop the walk.
struct walk {
    std::vector<std::string> files;
    std::vector<VRELibraryImportResult::Skipped> skipped;
    // Device and inode identify a folder whatever path leads to it. The set is shared by all
    // roots, so overlapping roots walk a folder once; a plain file named twice is still listed
    // twice.
    std::set<std::pair<dev_t, ino_t>> folders_seen;
    const std::atomic<bool>* cancel = nullptr;

    void visit(const std::string& path, int depth) {
        if (cancel && cancel->load()) return;
        struct stat st;
        // stat follows symbolic links, so a linked folder is entered like a real one, which is why
        // the loop check is needed. A dangling link fails here and is reported.
        if (::stat(path.c_str(), &st) != 0) {
            skipped.push_back({path, std::strerror(errno)});
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Every other kind of node goes to the file module, which refuses what is not
            // a regular file without opening it for long.
            files.push_back(path);
            return;
        }
        if (!folders_seen.insert({st.st_dev, st.st_ino}).second) return; // a link back into the tree
        // Roots have depth 0, so folders at depth 63 are still opened and one at depth 64 is
        // reported instead.
        if (depth >= walk_depth_max) {
            skipped.push_back({path, "the folders nest too deeply"});
            return;
        }
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            skipped.push_back({path, std::strerror(errno)});
            return;
        }
        // The names are collected and the folder closed before the recursion, so a deep tree holds
        // one folder handle at a time rather than one per level.
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.push_back(e->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        // back() needs a non-empty path; stat has already failed for an empty one.
        const std::string prefix = path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) visit(prefix + name, depth + 1);
    }
};

struct found_patch {
    synth_patch_t patch;
    // The entry's index in a bank file, or -1 when the patch came from a patch file or a SysEx
    // stream.
    int slot;
};

// Every patch in a stream of SysEx messages, in order.
void read_sysex_patches(const std::vector<uint8_t>& bytes, std::vector<found_patch>& out) {
    auto splitter = std::make_unique<midi_sysex_buffer<4096>>();
    // One reader serves the entire stream, so what it has gathered carries over from one message
    // to the next.
    auto reader = std::make_unique<synth_patch_sysex_reader>();
    auto patch = std::make_unique<synth_patch_t>();
    for (uint8_t byte : bytes) {
        splitter->process(byte, [&](const uint8_t* d, unsigned n, bool error) {
            // Three manufacturer bytes, a model and a data code come first, so a message of 6
            // bytes leaves the reader exactly one byte.
            if (error || n < 6) return;
            if (std::memcmp(d, VREManufacturerId, 3) != 0) return;
            if (d[3] < synth_patch_sysex_model_first || d[3] > synth_patch_sysex_model_last) return;
            if (d[4] != synth_patch_sysex_data_code) return;
            if (reader->process(d + 5, n - 5, *patch)) out.push_back({*patch, -1});
        });
    }
}

// The patches of one file, or why none were read.
std::string read_patches(const std::string& path, std::vector<found_patch>& out, size_t& empty_entries) {
    // Tries bank, then single patch, then SysEx. An empty return string means success.
    std::vector<uint8_t> data;
    const vre_file_result r = vre_file_read(path.c_str(), import_file_max_size, data);
    if (!r.ok) return r.reason;
    const uint8_t version = data.size() >= 2 ? data[1] : 0;
    if (data.size() >= synth_patch_bank_read_size && data[0] == synth_patch_header_bank) {
        if (version > synth_metapatch.version) return "a bank file of a newer version";
        auto patch = std::make_unique<synth_patch_t>();
        for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
            synth_patch_bank_read_patch(*patch, i, data.data());
            // Empty entries are counted but keep their index: with entries 0 and 2 filled and 1
            // empty, the slots are 0 and 2. A bank with nothing but empty entries still succeeds,
            // with no patches.
            if (synth_patch_is_empty(*patch))
                ++empty_entries;
            else
                out.push_back({*patch, int(i)});
        }
        return {};
    }
    if (data.size() >= synth_patch_write_size && data[0] == synth_patch_header_patch) {
        auto patch = std::make_unique<synth_patch_t>();
        if (!synth_patch_read(*patch, data.data())) return "a patch file of a newer version";
        out.push_back({*patch, -1});
        return {};
    }
    // The emptiness test below relies on the caller passing in a cleared vector.
    read_sysex_patches(data, out);
    if (out.empty()) return "not a patch, bank or SysEx file holding a patch";
    return {};
}

} // namespace

VRELibraryImportResult VRELibrary::importPaths(const std::vector<std::string>& paths,
                                               const std::function<void(const VRELibraryImportProgress&)>& progress,
                                               const std::atomic<bool>* cancel) {
    VRELibraryImportResult result;
    walk w;
    w.cancel = cancel;
    for (const std::string& path : paths) w.visit(path, 0);
    result.skipped = std::move(w.skipped);

    // A batch's files are read and parsed first, then written in one transaction: the write
    // lock is held only while writing, so that the editor's own writes wait that long at most.
    struct read_file {
        const std::string* path;
        std::vector<found_patch> patches;
        size_t empty_entries = 0;
    };
    std::vector<read_file> batch;
    size_t batch_patches = 0;
    const auto write_batch = [&] {
        if (batch.empty()) return true;
        size_t patches = 0, added = 0, known = 0, empty = 0;
        try {
            VRESqliteTransaction t(db_);
            const int64_t time = now();
            for (const read_file& f : batch) {
                empty += f.empty_entries;
                for (const found_patch& found : f.patches) {
                    VRELibrarySighting sighting;
                    sighting.source = VRELibrarySource::fileImport;
                    sighting.path = *f.path;
                    sighting.slot = found.slot;
                    sighting.timeMs = time;
                    const VRELibraryAddResult r = addInTransaction(found.patch, sighting);
                    ++patches;
                    ++(r.added ? added : known);
                }
            }
            t.commit();
        } catch (const VRESqliteError& e) {
            // Rolled back whole: none of the batch's files count.
            result.failure = e.what();
            return false;
        }
        result.files += batch.size();
        result.patches += patches;
        result.added += added;
        result.known += known;
        result.emptyEntries += empty;
        batch.clear();
        batch_patches = 0;
        return true;
    };

    VRELibraryImportProgress p;
    p.filesTotal = w.files.size();
    for (const std::string& path : w.files) {
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        if (progress) {
            p.path = &path;
            progress(p);
        }
        ++p.filesDone;
        read_file f{&path, {}, 0};
        const std::string why = read_patches(path, f.patches, f.empty_entries);
        if (!why.empty()) {
            result.skipped.push_back({path, why});
            continue;
        }
        batch_patches += f.patches.size();
        batch.push_back(std::move(f));
        if (batch_patches >= importBatchPatches_ && !write_batch()) return result;
    }
    if (!write_batch()) return result;
    if (cancel && cancel->load()) result.cancelled = true;
    return result;
}

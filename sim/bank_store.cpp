/*
 * Fills, reads and writes the array of patches that serves as the device's bank. Whether a path is
 * set steers both directions: load gives the path up when the file cannot be used, and from then
 * on save leaves the disk alone and still returns true. When load returns false without that,
 * because the file does not exist yet, the path stays and the next save creates the file. The
 * caller is expected to call fill after a load that returned false.
 */
#include "sim/bank_store.h"

#include "model/random.h"
#include "model/readwrite.h"

#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

void VRESimBankStore::fill(uint32_t seed, unsigned random_patches) {
    static const char* const first[] = {"Glass",  "Amber", "Dust",  "Iron", "Velvet", "Solar", "Hollow", "Frost",
                                        "Copper", "Neon",  "Drift", "Silk", "Storm",  "Lunar", "Rust",   "Echo"};
    static const char* const second[] = {"Pad",   "Bell", "Lead",  "Bass", "Pluck", "Keys", "Choir", "Swell",
                                         "Drone", "Arp",  "Brass", "Wash", "Sweep", "Tine", "Reed",  "Pulse"};
    synth_random_t random(seed);
    for (unsigned i = 0; i < size; ++i) {
        patches_[i] = synth_patch_default();
        if (i < random_patches) {
            synth_metapatch_init_random(patches_[i].param, random);
            char name[32];
            std::snprintf(name, sizeof name, "%s %s", first[random.rnd(16)], second[random.rnd(16)]);
            std::memset(patches_[i].name, 0, sizeof patches_[i].name);
            // The field was zeroed first, so a shorter name is padded with zeros and a longer one
            // is cut at synth_patch_name_size.
            std::memcpy(patches_[i].name, name, std::min<size_t>(std::strlen(name), synth_patch_name_size));
            patches_[i].name_end = 0;
        }
    }
}

bool VRESimBankStore::load() {
    if (path_.empty()) return false;
    std::vector<uint8_t> bytes;
    const vre_file_result r = vre_file_read(path_.c_str(), synth_patch_bank_write_size, bytes);
    std::string why;
    if (!r.ok && r.error_number == ENOENT) {
        // No file yet: the first save creates it, unless there is no folder to hold it.
        const size_t slash = path_.find_last_of('/');
        // "bank.bin" gives ".", "/bank.bin" gives "/" and "a/bank.bin" gives "a".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
        why = "neither the file nor its folder exists";
    } else if (!r.ok) {
        why = r.reason;
    } else if (bytes.size() < synth_patch_bank_read_size) {
        // The length is tested before the header, so the branches below look at bytes[0] and
        // bytes[1] only in a file of sufficient size.
        why = "it is too short for a bank file (" + std::to_string(bytes.size()) + " bytes; a bank file has " +
              std::to_string(synth_patch_bank_write_size) + ")";
    } else if (bytes[0] != synth_patch_header_bank) {
        why = "it is not a bank file";
    } else if (bytes[1] > synth_metapatch.version) {
        why = "it was written by a newer version (format " + std::to_string(bytes[1]) + "; this one reads up to " +
              std::to_string(synth_metapatch.version) + ")";
    } else if (synth_patch_bank_read(patches_, bytes.data())) {
        return true;
    } else {
        why = "it is not a valid bank file";
    }
    // The message quotes the path, so it is built before the path is cleared. With the path empty,
    // save returns before it touches error_, which keeps this reason readable for the rest of the
    // run.
    error_ = path_ + ": " + why;
    path_.clear();
    return false;
}

bool VRESimBankStore::save() {
    if (path_.empty()) return true;
    std::vector<uint8_t> bytes(synth_patch_bank_write_size);
    synth_patch_bank_write(patches_, bytes.data());
    const vre_file_result r = vre_file_write(path_.c_str(), bytes.data(), bytes.size());
    // A good write wipes the text of an earlier failure; after a failed one the path stays, so the
    // next save tries again.
    error_ = r.ok ? std::string() : path_ + ": " + r.reason;
    return r.ok;
}

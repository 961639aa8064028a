#include "bank_store.h"

#include "random.h"
#include "readwrite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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
            std::memcpy(patches_[i].name, name, std::min<size_t>(std::strlen(name), synth_patch_name_size));
            patches_[i].name_end = 0;
        }
    }
}

bool VRESimBankStore::load() {
    if (path_.empty()) return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < synth_patch_bank_read_size) return false;
    return synth_patch_bank_read(patches_, bytes.data());
}

void VRESimBankStore::save() const {
    if (path_.empty()) return;
    std::vector<uint8_t> bytes(synth_patch_bank_write_size);
    synth_patch_bank_write(patches_, bytes.data());
    // Write aside and rename, so a crash never leaves half a bank.
    const std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return;
    }
    std::rename(temp.c_str(), path_.c_str());
}

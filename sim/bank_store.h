// The simulated device's patch slots and the file that keeps them across runs.
// Plain C++17.
#pragma once

#include "metapatch.h"

#include <cstdint>
#include <string>

class VRESimBankStore {
public:
    static constexpr unsigned size = synth_patch_bank_size;

    // path may be empty: the bank then lives in memory only.
    explicit VRESimBankStore(std::string path) : path_(std::move(path)) {}

    // Every slot the default patch, the first random_patches slots seeded random patches
    // with names that read like a demo bank.
    void fill(uint32_t seed, unsigned random_patches);
    // Reads the bank file. False when there is no path, no file or one that does not read.
    bool load();
    // Writes the bank file; nothing without a path.
    void save() const;

    // index must be below size.
    synth_patch_t& operator[](unsigned index) { return patches_[index]; }
    const synth_patch_t& operator[](unsigned index) const { return patches_[index]; }

private:
    std::string path_;
    synth_patch_t patches_[size];
};

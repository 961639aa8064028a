// The simulated device's patch slots and the file that keeps them across runs.
// Plain C++17.
#pragma once

#include "model/metapatch.h"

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
    // Reads the bank file. False when there is no path, no file yet (the first save
    // creates it) or one that cannot be used. A file that exists but does not read as a
    // bank is never written over: the store forgets its path and error() says why.
    bool load();
    // Writes the bank file, replacing it only when complete; true without a path. On
    // failure the bank stays in memory and error() says why.
    bool save();

    // Why the file could not be read or written ("PATH: reason"), or empty.
    const std::string& error() const { return error_; }

    // index must be below size.
    synth_patch_t& operator[](unsigned index) { return patches_[index]; }
    const synth_patch_t& operator[](unsigned index) const { return patches_[index]; }

private:
    std::string path_;
    std::string error_;
    synth_patch_t patches_[size];
};

// Patches, files and fresh folders for the library tests.
#pragma once

#include "library/library.h"
#include "link/patch_sysex.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/readwrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// The parameters depend on the seed alone, not on the name. The import test relies on this: seed 1
// named "One" and again "Uno" must count as one known patch.
inline synth_patch_t test_patch(uint64_t seed, const char* name) {
    synth_patch_t patch = synth_patch_default();
    synth_random_t random(seed);
    synth_metapatch_init_random(patch.param, random);
    synth_patch_copy_name(patch.name, reinterpret_cast<const uint8_t*>(name), uint32_t(std::strlen(name)));
    return patch;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A fatal assertion needs a void function and leaves only this one; the calling test runs on.
    ASSERT_TRUE(f.good()) << path;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> record_file(const synth_patch_t& patch) {
    std::vector<uint8_t> bytes(synth_patch_write_size);
    synth_patch_write(patch, bytes.data());
    return bytes;
}

inline std::vector<uint8_t> sysex_file(const std::vector<synth_patch_t>& patches) {
    std::vector<uint8_t> bytes;
    // One scratch buffer serves all patches; only the n bytes written for each are appended, so
    // the messages follow one another without padding.
    std::vector<uint8_t> one(synth_patch_sysex_file_capacity);
    for (const synth_patch_t& p : patches) {
        const size_t n = synth_patch_sysex_write_file(p, one.data(), one.size());
        bytes.insert(bytes.end(), one.begin(), one.begin() + long(n));
    }
    return bytes;
}

// A bank of count patches from seed on; the rest default (empty) entries.
inline std::vector<uint8_t> bank_file(uint64_t seed, unsigned count) {
    std::vector<synth_patch_t> bank(synth_patch_bank_size, synth_patch_default());
    // Entry i gets seed + i and the name "Bank i+1", so "Bank 3" sits in slot 2. The count must
    // not exceed synth_patch_bank_size, as the index is not checked.
    for (unsigned i = 0; i < count; ++i) bank[i] = test_patch(seed + i, ("Bank " + std::to_string(i + 1)).c_str());
    std::vector<uint8_t> bytes(synth_patch_bank_write_size);
    synth_patch_bank_write(bank.data(), bytes.data());
    return bytes;
}

// A fresh folder, removed with everything in it.
class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char templ[] = "/tmp/vre-library-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        // Runs before a derived fixture's members are destroyed, so a library may still have its
        // file open; POSIX allows removing it then.
        const std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

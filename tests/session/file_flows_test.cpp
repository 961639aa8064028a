// The editor's file rules: default names, patch and bank files read in every form and
// refused when they are not what they claim, and the private folder of dragged-out patches.
#include "session/file_flows.h"
#include "model/ops.h"
#include "link/patch_sysex.h"
#include "model/random.h"
#include "model/readwrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that gives each test an empty folder of its own and removes it with its contents
// afterwards, so tests can reuse file names without meeting each other's files.
class FileFlowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a
        // writable array and not a pointer to a literal. The assertion in SetUp is fatal: without
        // a folder the test body does not run.
        char pattern[] = "/tmp/vre-file-flows-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Runs even when SetUp failed; dir is then still empty and the command has no path to remove.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Puts the bytes into a file of the test's folder and returns its full path. The stream is a
    // temporary, so it is flushed and closed at the end of that statement, before a caller opens
    // the path. An existing file of the same name is truncated, which lets the loops below write
    // one name again and again.
    std::string write(const std::string& name, const Bytes& data) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path;
    }

    std::string dir;
};

// A patch with random parameters and a name of its own, so that a reader which hands back a
// default or zeroed patch is caught. The fixed seed makes it the same patch in each run. The name
// field is cleared first, so no byte of the default name survives behind the 11 copied ones.
synth_patch_t somePatch() {
    synth_patch_t p = synth_patch_default();
    synth_random_t random(17);
    synth_metapatch_init_random(p.param, random);
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, "Glass Bells", 11);
    return p;
}

// The patch in its serialised form, used both as the content of a record file and as the measure
// of equality in same().
Bytes recordOf(const synth_patch_t& p) {
    Bytes r(synth_patch_write_size);
    synth_patch_write(p, r.data());
    return r;
}

// The writer gets a buffer of the largest size a file can need and returns the length used; the
// buffer is then cut to it, so no unused tail ends up in the test file.
Bytes sysexOf(const synth_patch_t& p) {
    Bytes out(synth_patch_sysex_file_capacity);
    out.resize(synth_patch_sysex_write_file(p, out.data(), out.size()));
    return out;
}

// Compares the serialised records and not the structs, so padding, or anything else a record does
// not carry, cannot make two equal patches differ.
bool same(const synth_patch_t& a, const synth_patch_t& b) { return recordOf(a) == recordOf(b); }

// A fixed time for the expected names. tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5
// give 2024-03-05, and 14 and 7 give 14h07.
std::tm when() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    return t;
}

} // namespace

TEST_F(FileFlowsTest, DefaultNamesLoseForbiddenCharactersAndFallBackToTheNumberAndTime) {
    // Forbidden characters are dropped, not replaced: "a/b\c:d?e*" becomes "abcde". If nothing
    // usable is left, the name is built from the number plus one, so 11 gives VelorinPatch12, and
    // it carries the time even where withTime is false. The degree sign goes as a whole two-byte
    // UTF-8 character, while the é, also two bytes, stays. ".." counts as no name, since it would
    // mean the parent folder.
    const struct {
        const char* name;
        int number;
        bool withTime;
        const char* expected;
    } cases[] = {
        {"Glass Bells", 3, false, "Glass Bells.velorin-patch"},
        {"Glass Bells", 3, true, "Glass Bells-2024-03-05-14h07.velorin-patch"},
        {"a/b\\c:d?e*", 0, false, "abcde.velorin-patch"},
        {"\"#@,;:<>*|?\\/'()", 11, false, "VelorinPatch12-2024-03-05-14h07.velorin-patch"},
        {"$^&\xC2\xB0", 0, false, "VelorinPatch1-2024-03-05-14h07.velorin-patch"},
        {"20\xC2\xB0 C\xC3\xA9", 0, false, "20 C\xC3\xA9.velorin-patch"},
        {"..", 199, false, "VelorinPatch200-2024-03-05-14h07.velorin-patch"},
        {"tab\there", 0, false, "tabhere.velorin-patch"},
        {"", 4, false, "VelorinPatch5-2024-03-05-14h07.velorin-patch"},
    };
    for (const auto& c : cases) {
        // One byte longer than the 16 that strncpy may copy and zeroed beforehand, so the name is
        // terminated even when it fills the field, as the row of 16 forbidden characters does.
        char field[17] = {};
        std::strncpy(field, c.name, 16);
        EXPECT_EQ(VREDefaultPatchFileName(field, c.number, when(), c.withTime), c.expected) << c.name;
    }
    // A full 16-character name has no terminating 0 within the field.
    char full[16];
    std::memcpy(full, "ABCDEFGHIJKLMNOP", 16);
    EXPECT_EQ(VREDefaultPatchFileName(full, 0, when(), false), "ABCDEFGHIJKLMNOP.velorin-patch");
}

TEST_F(FileFlowsTest, PatchFilesAreReadInEitherFormAndRefusedOtherwise) {
    const synth_patch_t patch = somePatch();
    const Bytes record = recordOf(patch);
    const Bytes sysex = sysexOf(patch);
    // A universal message and a message of ours with another code come first.
    const uint8_t before[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0xF0, 0x00, 0x56, 0x52, 0x70, 0x20, 0x01, 0x00, 0xF7};
    // The reader has to step over complete messages that are not part of a patch and still find
    // the patch behind them.
    Bytes otherFirst(sizeof before + sysex.size());
    std::memcpy(otherFirst.data(), before, sizeof before);
    std::memcpy(otherFirst.data() + sizeof before, sysex.data(), sysex.size());
    // The last message's flags byte (byte 6) without the last flag.
    Bytes noLastFlag = sysex;
    // SysEx data bytes stay below 0x80, so 0xF0 can only be the start of a message, and the last
    // one found starts the last message.
    size_t lastStart = 0;
    for (size_t i = 0; i < noLastFlag.size(); ++i)
        if (noLastFlag[i] == 0xF0) lastStart = i;
    // Clears bit 1 and leaves the other flags. The patch is complete all the same, so the reader
    // must not depend on that bit to know it has everything.
    noLastFlag[lastStart + 6] &= uint8_t(~2u);
    // Reading needs no more than the first synth_patch_read_size bytes of a written record. This
    // is the shortest form accepted; the same record with one byte less is among the refused files
    // below.
    const Bytes shortest(record.begin(), record.begin() + synth_patch_read_size);

    const struct {
        const char* what;
        Bytes data;
    } good[] = {
        {"record", record},
        {"record of 979 bytes", shortest},
        {"sysex", sysex},
        {"sysex after other messages", otherFirst},
        {"sysex whose last message lacks the last flag", noLastFlag},
    };
    for (const auto& c : good) {
        // Starts zeroed for each case, so a patch read in the round before cannot pass for this
        // one.
        synth_patch_t read{};
        EXPECT_EQ(VREReadPatchFile(write("p.syx", c.data).c_str(), read), VREFileReadResult::ok) << c.what;
        EXPECT_TRUE(same(read, patch)) << c.what;
    }

    Bytes random(3000);
    uint32_t x = 7;
    // A small generator with a fixed seed: x wraps at 32 bits, which is defined for unsigned
    // numbers, and bits 16 to 23 become the byte. The noise is thus the same in each run and a
    // failure can be repeated.
    for (auto& b : random) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    Bytes bank(synth_patch_bank_write_size, 0x80);
    bank[0] = 'B';
    // The two refusals differ: invalid means the content was looked at and is no patch, while
    // unreadable covers files that are not taken in at all, such as one a single byte over
    // VREPatchFileMaxSize. The bank file is expected to end as the oversized one does.
    const struct {
        const char* what;
        Bytes data;
        VREFileReadResult expected;
    } bad[] = {
        {"empty", {}, VREFileReadResult::invalid},
        {"record cut short", Bytes(record.begin(), record.begin() + synth_patch_read_size - 1),
         VREFileReadResult::invalid},
        {"sysex cut short", Bytes(sysex.begin(), sysex.begin() + long(sysex.size() / 2)), VREFileReadResult::invalid},
        {"random bytes", random, VREFileReadResult::invalid},
        {"a bank file", bank, VREFileReadResult::unreadable},
        {"just over the bound", Bytes(VREPatchFileMaxSize + 1, 'P'), VREFileReadResult::unreadable},
    };
    for (const auto& c : bad) {
        // A refused file must leave the caller's patch untouched. The patch gets known contents
        // first and is compared byte for byte after the call, so a reader that fills it in before
        // it has finished checking fails here.
        synth_patch_t read = synth_patch_test();
        const synth_patch_t before = read;
        EXPECT_EQ(VREReadPatchFile(write("bad.velorin-patch", c.data).c_str(), read), c.expected) << c.what;
        EXPECT_EQ(std::memcmp(&read, &before, sizeof read), 0) << c.what << ": changed the patch";
    }
    // A missing file and a folder in place of a file both count as unreadable, not as invalid
    // content.
    synth_patch_t read{};
    EXPECT_EQ(VREReadPatchFile((dir + "/missing.velorin-patch").c_str(), read), VREFileReadResult::unreadable);
    EXPECT_EQ(VREReadPatchFile(dir.c_str(), read), VREFileReadResult::unreadable) << "a folder";
}

TEST_F(FileFlowsTest, AWrittenPatchOrBankReadsBack) {
    const synth_patch_t patch = somePatch();
    const std::string path = dir + "/out.velorin-patch";
    ASSERT_TRUE(VREWritePatchFile(path.c_str(), patch));
    synth_patch_t read{};
    ASSERT_EQ(VREReadPatchFile(path.c_str(), read), VREFileReadResult::ok);
    EXPECT_TRUE(same(read, patch));
    // The reason for a failure is an optional last argument, left out in the call above. Missing
    // folders on the way are not created, so this write fails, and it must say why.
    std::string why;
    EXPECT_FALSE(VREWritePatchFile((dir + "/no/such/folder.velorin-patch").c_str(), patch, &why));
    EXPECT_FALSE(why.empty());

    // The bank functions take a bare pointer without a count, so the arrays on both sides must
    // hold all 200 patches. One slot differs from the rest, which shows that patches come back in
    // their own places.
    std::vector<synth_patch_t> bank(200, synth_patch_default());
    bank[7] = patch;
    const std::string bankPath = dir + "/out.velorin-bank";
    ASSERT_TRUE(VREWriteBankFile(bankPath.c_str(), bank.data()));
    struct stat st;
    ASSERT_EQ(::stat(bankPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(synth_patch_bank_write_size));
    std::vector<synth_patch_t> back(200);
    ASSERT_EQ(VREReadBankFile(bankPath.c_str(), back.data()), VREFileReadResult::ok);
    EXPECT_TRUE(same(back[7], patch));
    EXPECT_TRUE(same(back[0], bank[0]));

    // A truncated bank, a patch file and an oversized file are not banks.
    std::ifstream in(bankPath, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One byte less than a bank needs for reading.
    EXPECT_EQ(VREReadBankFile(
                  write("cut.velorin-bank", Bytes(data.begin(), data.begin() + synth_patch_bank_read_size - 1)).c_str(),
                  back.data()),
              VREFileReadResult::invalid);
    EXPECT_EQ(VREReadBankFile(write("p.velorin-bank", recordOf(patch)).c_str(), back.data()),
              VREFileReadResult::invalid);
    // The file just read back had exactly synth_patch_bank_write_size bytes, so a single byte more
    // is already over the bound and is refused as unreadable.
    data.push_back(0);
    EXPECT_EQ(VREReadBankFile(write("big.velorin-bank", data).c_str(), back.data()), VREFileReadResult::unreadable);
}

// The end of the name decides: ".velorin-bank" followed by ".bak" is no bank, and "syx" without a
// dot is a plain name, not an ending.
TEST_F(FileFlowsTest, FileKindsGoByTheirEndingsIgnoringCase) {
    EXPECT_TRUE(VREIsPatchFileName("a.velorin-patch"));
    EXPECT_TRUE(VREIsPatchFileName("a.VELORIN-PATCH.syx"));
    EXPECT_TRUE(VREIsPatchFileName("a.SYX"));
    EXPECT_FALSE(VREIsPatchFileName("a.velorin-bank"));
    EXPECT_FALSE(VREIsPatchFileName("syx"));
    EXPECT_TRUE(VREIsBankFileName("b.Velorin-Bank"));
    EXPECT_FALSE(VREIsBankFileName("b.velorin-bank.bak"));
}

TEST_F(FileFlowsTest, SaveNamesGetTheKindsExtensionWhenTheyHaveNone) {
    // An ending that suits the kind is kept as typed, capitals included; after any other the
    // kind's own is added, so "bass.txt" becomes "bass.txt.velorin-patch". Dots and spaces at the
    // end go first: "bass. " turns into "bass" and then "bass.velorin-patch". Only the part behind
    // the last slash is looked at, so a dot in a folder's name does not count. If trimming leaves
    // nothing of that part, as with "..", the result is empty and the caller has nothing to write.
    const struct {
        const char* typed;
        VREFileKind kind;
        const char* written; // "" for nothing to write
    } cases[] = {
        {"/home/u/bass", VREFileKind::patch, "/home/u/bass.velorin-patch"},
        {"/home/u/bass.velorin-patch", VREFileKind::patch, "/home/u/bass.velorin-patch"},
        {"/home/u/Bass.VELORIN-Patch", VREFileKind::patch, "/home/u/Bass.VELORIN-Patch"},
        {"/home/u/bass.syx", VREFileKind::patch, "/home/u/bass.syx"}, // a patch file is SysEx
        {"/home/u/bass.velorin-patch.syx", VREFileKind::patch, "/home/u/bass.velorin-patch.syx"},
        {"/home/u/bass.txt", VREFileKind::patch, "/home/u/bass.txt.velorin-patch"},
        {"/home/u/Pad 1.5", VREFileKind::patch, "/home/u/Pad 1.5.velorin-patch"},
        {"/home/u/bass.velorin-bank", VREFileKind::patch, "/home/u/bass.velorin-bank.velorin-patch"},
        {"/home/u/bass. ", VREFileKind::patch, "/home/u/bass.velorin-patch"},
        {"/home/u/bass.velorin", VREFileKind::patch, "/home/u/bass.velorin.velorin-patch"},
        {"bass", VREFileKind::patch, "bass.velorin-patch"},                     // a bare name
        {"/home/u.v/bass", VREFileKind::patch, "/home/u.v/bass.velorin-patch"}, // a dot in a folder
        {"/home/u/.velorin-patch/x", VREFileKind::patch, "/home/u/.velorin-patch/x.velorin-patch"},
        {"/home/u/all", VREFileKind::bank, "/home/u/all.velorin-bank"},
        {"/home/u/all.Velorin-Bank", VREFileKind::bank, "/home/u/all.Velorin-Bank"},
        {"/home/u/all.syx", VREFileKind::bank, "/home/u/all.syx.velorin-bank"}, // a bank is no SysEx
        {"/home/u/all.velorin-bank.bak", VREFileKind::bank, "/home/u/all.velorin-bank.bak.velorin-bank"},
        {"/home/u/dump", VREFileKind::sysex, "/home/u/dump.syx"},
        {"/home/u/dump.SYX", VREFileKind::sysex, "/home/u/dump.SYX"},
        {"/home/u/dump.velorin-patch", VREFileKind::sysex, "/home/u/dump.velorin-patch.syx"},
        {"/home/u/", VREFileKind::patch, ""}, // a folder
        {"/home/u/..", VREFileKind::bank, ""},
        {"/home/u/ . ", VREFileKind::sysex, ""},
        {"", VREFileKind::patch, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRESaveFileName(c.typed, c.kind), c.written) << "\"" << c.typed << "\" kind " << int(c.kind);
}

TEST_F(FileFlowsTest, DraggedOutPatchesGoToAPrivateFolder) {
    const std::string folder = VREPrivateTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder would fail the check for a
    // directory.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Exactly the owner's rights and none for group or others; together with the owner check
    // below, this is what makes the folder private.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The template's placeholder must have been replaced in the returned path.
    EXPECT_EQ(folder.find("XXXXXX"), std::string::npos);
    // A second call gives the same folder and not a new one for each drag.
    EXPECT_EQ(VREPrivateTemporaryFolder(), folder) << "reused";
    // Made anew when it has gone.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    // The remembered path is stale now, so the function has to notice that the folder is gone. The
    // new name is not compared with the old one; only its existence and its rights matter.
    const std::string again = VREPrivateTemporaryFolder();
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(::lstat(again.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::rmdir(again.c_str());
}

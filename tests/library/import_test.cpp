// Bulk import of a folder tree with every kind of file a user's folders hold.
#include "tests/library/library_support.h"

#include <atomic>
#include <map>

#include <sys/stat.h>

namespace {

class LibraryImport : public LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        ASSERT_TRUE(library.open(path("library.sqlite")).ok);
        ASSERT_EQ(::mkdir(path("tree").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(path("tree/sub").c_str(), 0700), 0);
    }
    std::map<std::string, std::string> skipped_reasons(const VRELibraryImportResult& r) {
        std::map<std::string, std::string> reasons;
        for (const auto& s : r.skipped) reasons[s.path.substr(dir.size() + 1)] = s.reason;
        return reasons;
    }
    VRELibrary library;
};

TEST_F(LibraryImport, ReadsGoodFilesAndSaysWhyOthersWereSkipped) {
    write_bytes(path("tree/one.velorin-patch"), sysex_file({test_patch(1, "One")}));
    write_bytes(path("tree/sub/two.velorin-patch"), record_file(test_patch(2, "Two")));
    // Several patches in one SysEx file, one of them already met as a patch file.
    write_bytes(path("tree/sub/set.syx"),
                sysex_file({test_patch(3, "Three"), test_patch(4, "Four"), test_patch(1, "Uno")}));
    write_bytes(path("tree/bank.velorin-bank"), bank_file(10, 5)); // 195 default entries
    std::vector<uint8_t> cut = bank_file(20, 3);
    cut.resize(1000);
    write_bytes(path("tree/cut.velorin-bank"), cut);
    write_bytes(path("tree/notes.txt"), {'h', 'i', '\n'});
    // Huge: refused by its size before a byte is read (a sparse file costs no disk).
    write_bytes(path("tree/huge.syx"), {0xF0});
    ASSERT_EQ(::truncate(path("tree/huge.syx").c_str(), 64 << 20), 0);
    ASSERT_EQ(::mkfifo(path("tree/pipe.syx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", path("tree/sub/device.syx").c_str()), 0);
    ASSERT_EQ(::symlink("..", path("tree/sub/loop").c_str()), 0);          // back to tree
    ASSERT_EQ(::symlink("nowhere", path("tree/dangling.syx").c_str()), 0); // points at nothing

    std::vector<size_t> progress;
    const VRELibraryImportResult r = library.importPaths(
        {path("tree")}, [&](const VRELibraryImportProgress& p) { progress.push_back(p.filesDone); });
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.files, 4u);
    EXPECT_EQ(r.patches, 10u);
    EXPECT_EQ(r.added, 9u);
    EXPECT_EQ(r.known, 1u);
    EXPECT_EQ(r.emptyEntries, 195u);
    const auto reasons = skipped_reasons(r);
    EXPECT_EQ(reasons.size(), 6u);
    EXPECT_EQ(reasons.count("tree/cut.velorin-bank"), 1u);
    EXPECT_EQ(reasons.count("tree/notes.txt"), 1u);
    EXPECT_NE(reasons.at("tree/huge.syx").find("large"), std::string::npos) << reasons.at("tree/huge.syx");
    EXPECT_EQ(reasons.count("tree/pipe.syx"), 1u);
    EXPECT_EQ(reasons.count("tree/sub/device.syx"), 1u);
    EXPECT_EQ(reasons.count("tree/dangling.syx"), 1u);
    // The loop is walked once: the files behind it are not read twice.
    EXPECT_EQ(progress.size(), 9u);
    EXPECT_EQ(library.stats().patches, 9);
    VRELibraryQuery q;
    q.text = "uno";
    ASSERT_EQ(library.search(q, 0, 10).size(), 1u);
    EXPECT_EQ(library.search(q, 0, 10)[0].name, "One");

    // Bank entries keep their slot; a second import of the same files adds nothing.
    q.text = "Bank 3";
    const auto bank3 = library.search(q, 0, 10);
    ASSERT_EQ(bank3.size(), 1u);
    const auto seen = library.sightings(bank3[0].id);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].slot, 2);
    EXPECT_EQ(seen[0].path, path("tree/bank.velorin-bank"));
    const VRELibraryImportResult again = library.importPaths({path("tree")});
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.known, 10u);
    EXPECT_EQ(library.stats().sightings, 10);
}

TEST_F(LibraryImport, CancelStopsBetweenFilesKeepingWholeFiles) {
    for (int i = 0; i < 6; ++i)
        write_bytes(path("tree/p" + std::to_string(i) + ".velorin-patch"), sysex_file({test_patch(50 + i, "P")}));
    std::atomic<bool> cancel{false};
    const VRELibraryImportResult r = library.importPaths(
        {path("tree")},
        [&](const VRELibraryImportProgress& p) {
            if (p.filesDone == 3) cancel = true;
        },
        &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.files, 4u); // the file being read when Cancel came is finished
    EXPECT_EQ(library.stats().patches, 4);
}

// A batch that cannot be written ends the import: it is rolled back whole, and the counts
// are of the files committed before it.
TEST_F(LibraryImport, AFailedBatchIsRolledBackAndNotCounted) {
    for (int i = 0; i < 5; ++i)
        write_bytes(path("tree/p" + std::to_string(i) + ".velorin-patch"),
                    sysex_file({test_patch(70 + uint64_t(i), i == 2 ? "Poison" : "Fine")}));
    // The third file's patch cannot be written.
    library.database().exec(
        "CREATE TEMP TRIGGER poison BEFORE INSERT ON patch_name WHEN new.name = 'Poison' BEGIN "
        "SELECT RAISE(ABORT, 'poisoned'); END");
    library.setImportBatchPatches(2);
    const VRELibraryImportResult r = library.importPaths({path("tree")});
    EXPECT_NE(r.failure.find("poisoned"), std::string::npos) << r.failure;
    EXPECT_EQ(r.files, 2u);
    EXPECT_EQ(r.patches, 2u);
    EXPECT_EQ(r.added, 2u);
    EXPECT_EQ(library.stats().patches, 2);
    EXPECT_EQ(library.stats().sightings, 2);
}

// Files are read while no write lock is held: another connection (the editor's) writes at
// once between them, instead of waiting for the batch's commit.
TEST_F(LibraryImport, OtherWritersAreNotHeldUpWhileFilesAreRead) {
    for (int i = 0; i < 6; ++i)
        write_bytes(path("tree/p" + std::to_string(i) + ".velorin-patch"),
                    sysex_file({test_patch(80 + uint64_t(i), "F")}));
    VRELibrary editor;
    ASSERT_TRUE(editor.open(path("library.sqlite")).ok);
    editor.database().exec("PRAGMA busy_timeout = 50"); // a held lock fails at once
    library.setImportBatchPatches(4);
    int written = 0;
    const VRELibraryImportResult r = library.importPaths({path("tree")}, [&](const VRELibraryImportProgress& p) {
        if (p.filesDone == 0) return;
        EXPECT_NO_THROW(editor.add(test_patch(900 + uint64_t(p.filesDone), "Editor"), {})) << p.filesDone;
        ++written;
    });
    EXPECT_TRUE(r.failure.empty()) << r.failure;
    EXPECT_EQ(written, 5);
    EXPECT_EQ(library.stats().patches, 11);
}

} // namespace

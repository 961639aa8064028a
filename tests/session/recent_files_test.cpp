// The Open Recent list and the choosers' start folders: order and capacity, missing files
// dropped when chosen, the fallback folders, and the stored text (round trip, and bad text
// loading as empty).
#include "session/recent_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<std::string> paths(const VRERecentFiles& r) {
    // Keeps the order of the list, most recent first, so a comparison checks order and content
    // together. The kinds are left out and checked separately.
    std::vector<std::string> out;
    for (const VRERecentFile& f : r.entries()) out.push_back(f.path);
    return out;
}

std::string numbered(int i) { return "/p/" + std::to_string(i) + ".velorin-patch"; }

} // namespace

TEST(RecentFiles, MostRecentFirstEachFileOnceAtMostTen) {
    struct Case {
        const char* what;
        std::vector<std::string> added;
        std::vector<std::string> expected;
    };
    std::vector<std::string> twelve, lastTen;
    for (int i = 1; i <= 12; ++i) twelve.push_back(numbered(i));
    // Adding 1 to 12 pushes out 1 and 2, the oldest, and leaves 12 down to 3: ten entries, newest
    // first.
    for (int i = 12; i >= 3; --i) lastTen.push_back(numbered(i));
    const Case cases[] = {
        {"order", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
        {"a second use moves it first", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},
        {"the same twice", {"/a", "/a"}, {"/a"}},
        {"not absolute or empty: ignored", {"/a", "b.velorin-patch", "", "./c"}, {"/a"}},
        {"the oldest drop past ten", twelve, lastTen},
        {"names differing in case are different files", {"/a/X", "/a/x"}, {"/a/x", "/a/X"}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so nothing carries over from the case before.
        VRERecentFiles r;
        for (const std::string& p : c.added) r.add(p, VREFileKind::patch);
        EXPECT_EQ(paths(r), c.expected) << c.what;
    }
    // A file used again as another kind keeps one entry, of the kind it was last used as.
    VRERecentFiles r;
    r.add("/f", VREFileKind::patch);
    r.add("/g", VREFileKind::bank);
    // The path alone identifies an entry. Matching on path and kind together would leave three
    // entries here; instead /f moves to the front with its new kind and /g falls to second place.
    r.add("/f", VREFileKind::sysex);
    ASSERT_EQ(r.entries().size(), 2u);
    EXPECT_EQ(r.entries()[0].kind, VREFileKind::sysex);
    EXPECT_EQ(r.entries()[1].kind, VREFileKind::bank);
}

TEST(RecentFiles, AMissingFileIsDroppedWhenChosen) {
    VRERecentFiles r;
    // The last one added comes first, so the indexes are 0 for /also-gone, 1 for /here and 2 for
    // /gone.
    for (const char* p : {"/gone", "/here", "/also-gone"}) r.add(p, VREFileKind::bank);
    const std::set<std::string> existing = {"/here"};
    // Stands in for the file system, so the test decides which files exist and touches no disk.
    const auto exists = [&](const std::string& p) { return existing.count(p) > 0; };

    const std::optional<VRERecentFile> here = r.choose(1, exists);
    ASSERT_TRUE(here.has_value());
    EXPECT_EQ(here->path, "/here");
    EXPECT_EQ(here->kind, VREFileKind::bank);
    EXPECT_EQ(paths(r), (std::vector<std::string>{"/also-gone", "/here", "/gone"})); // choosing alone moves nothing

    // A missing file gives no result and leaves the list, which moves the later entries up by one.
    // That is why /gone, at index 2 before, is chosen as index 1 below.
    EXPECT_FALSE(r.choose(0, exists).has_value());
    EXPECT_EQ(paths(r), (std::vector<std::string>{"/here", "/gone"}));
    EXPECT_FALSE(r.choose(5, exists).has_value()); // past the end: nothing changes
    EXPECT_EQ(r.entries().size(), 2u);
    EXPECT_FALSE(r.choose(1, exists).has_value());
    EXPECT_EQ(paths(r), (std::vector<std::string>{"/here"}));
}

TEST(RecentFiles, StoredTextReadsBackWhateverThePathHolds) {
    VRERecentFiles r;
    // The stored form is one line per entry, a kind letter, a space and the path. These paths hold
    // what could upset that: backslashes, line breaks, and spaces inside and at the end.
    const std::vector<std::string> odd = {"/home/u/My Patches/Pad #1.velorin-patch",
                                          "/back\\slash\\",
                                          "/line\nbreak\r\n",
                                          "/ünï cødé/ŝ.syx",
                                          "/trailing space ",
                                          "/p b/x"};
    for (const std::string& p : odd) r.add(p, VREFileKind::patch);
    // Eight entries in all, below the limit of ten, so none is pushed out before the comparison
    // and every kind passes through the text.
    r.add("/banks/all.velorin-bank", VREFileKind::bank);
    r.add("/dumps/d.syx", VREFileKind::sysex);
    const VRERecentFiles back = VRERecentFiles::fromText(r.toText());
    ASSERT_EQ(back.entries().size(), r.entries().size()) << r.toText();
    for (size_t i = 0; i < r.entries().size(); ++i) {
        EXPECT_EQ(back.entries()[i].path, r.entries()[i].path);
        EXPECT_EQ(back.entries()[i].kind, r.entries()[i].kind);
    }
    EXPECT_EQ(VRERecentFiles::fromText("").entries().size(), 0u);
    EXPECT_EQ(paths(VRERecentFiles::fromText("p /a")), (std::vector<std::string>{"/a"})); // no final line break
}

TEST(RecentFiles, BadStoredTextLoadsAsEmpty) {
    std::string eleven;
    // Each line is valid by itself. The text fails only because eleven entries are one more than
    // the list can hold.
    for (int i = 0; i < 11; ++i) eleven += "p " + numbered(i) + "\n";
    // One bad line spoils the whole text: the case with the empty line starts with two good
    // entries, and they are not kept either. The text with a zero byte gives its length, 7,
    // because a plain literal would end after "p /a".
    const std::string bad[] = {
        "garbage",
        "x /a\n",         // no such kind
        "p a\n",          // not absolute
        "p  /a\n",        // " /a" is not absolute either
        "p\n",            //
        "p \n",           // an empty path
        "p /a\\q\n",      // no such escape
        "p /a\\",         // an escape cut short
        "p /a\r\n",       // a raw carriage return is never written
        "p /a\nb /b\n\n", // an empty line
        std::string("p /a\0b\n", 7),
        eleven, // more than ever written
        "p /" + std::string(70000, 'x') + "\n",
        "/a\n",
        "\xff\xfe p /a",
    };
    for (const std::string& text : bad) {
        EXPECT_TRUE(VRERecentFiles::fromText(text).entries().empty()) << text.substr(0, 40);
        // The folders use the same line format, so each text must fail there too, and for each
        // kind. The eleven valid lines fail as well, since they name one kind more than once.
        for (int k = 0; k < VREFileKindCount; ++k)
            EXPECT_TRUE(VRELastFolders::fromText(text).remembered(VREFileKind(k)).empty()) << text.substr(0, 40);
    }
    // The same file twice in the list, or two folders for one kind, are never written.
    EXPECT_TRUE(VRERecentFiles::fromText("p /a\nb /a\n").entries().empty());
    // Two patch lines are fine in the recent list, but the folders hold one per kind, so a second
    // line for the same kind makes the text invalid.
    EXPECT_TRUE(VRELastFolders::fromText("p /a\np /b\n").remembered(VREFileKind::patch).empty());
}

TEST(LastFolders, ChoosersStartInTheLastFolderElseDocumentsElseHome) {
    struct Case {
        const char* what;
        const char* usedFile; // "" for none
        std::set<std::string> folders;
        const char* home;
        const char* expected;
    };
    // The home folder ending in a slash must not give "/home/u//Documents", which the set lacks.
    // For the relative path the set does hold "sounds", so the result is the home folder only
    // because that path was not remembered.
    const Case cases[] = {
        {"first time, with Documents", "", {"/home/u", "/home/u/Documents"}, "/home/u", "/home/u/Documents"},
        {"first time, no Documents", "", {"/home/u"}, "/home/u", "/home/u"},
        {"home given with a slash", "", {"/home/u/", "/home/u/Documents"}, "/home/u/", "/home/u/Documents"},
        {"the last folder",
         "/mnt/sounds/pad.velorin-patch",
         {"/mnt/sounds", "/home/u/Documents"},
         "/home/u",
         "/mnt/sounds"},
        {"the last folder has gone",
         "/mnt/sounds/pad.velorin-patch",
         {"/home/u/Documents"},
         "/home/u",
         "/home/u/Documents"},
        {"a file at the root", "/pad.velorin-patch", {"/"}, "/home/u", "/"},
        {"a relative path is not remembered", "sounds/pad.velorin-patch", {"sounds", "/home/u"}, "/home/u", "/home/u"},
    };
    for (const Case& c : cases) {
        VRELastFolders last;
        if (*c.usedFile) last.usedFile(c.usedFile, VREFileKind::patch);
        const auto isFolder = [&](const std::string& p) { return c.folders.count(p) > 0; };
        // The remembered folder is checked again at each use, so one that has gone gives way to
        // Documents and then to home.
        EXPECT_EQ(last.startFolder(VREFileKind::patch, c.home, isFolder), c.expected) << c.what;
        // The other kinds keep their own folders.
        EXPECT_EQ(last.startFolder(VREFileKind::bank, "/nowhere", isFolder), "/nowhere") << c.what;
    }
}

TEST(LastFolders, EachKindKeepsItsFolderThroughTheStoredText) {
    VRELastFolders last;
    last.usedFile("/a/b/patch.velorin-patch", VREFileKind::patch);
    last.usedFile("/banks\\odd\nname/all.velorin-bank", VREFileKind::bank);
    // A second patch from the same folder replaces the remembered entry. Writing it as another
    // line would make the stored text invalid, and it would then load as empty.
    last.usedFile("/a/b/patch2.velorin-patch", VREFileKind::patch);
    const VRELastFolders back = VRELastFolders::fromText(last.toText());
    EXPECT_EQ(back.remembered(VREFileKind::patch), "/a/b");
    EXPECT_EQ(back.remembered(VREFileKind::bank), "/banks\\odd\nname");
    EXPECT_EQ(back.remembered(VREFileKind::sysex), "");
}

// The defaults look at the real file system: a folder is no file and a file no folder.
TEST(LastFolders, ExistenceChecksTellFilesFromFolders) {
    // A writable array, because mkdtemp replaces the X characters in place; the finished name is
    // read back from it below.
    char pattern[] = "/tmp/vre-recent-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/p.velorin-patch";
    // The unnamed stream closes at the end of this statement, so the file exists with its content
    // before the first check.
    std::ofstream(file) << "x";
    EXPECT_TRUE(VREFileExists(file));
    EXPECT_FALSE(VREFileExists(dir));
    EXPECT_FALSE(VREFileExists(dir + "/missing"));
    EXPECT_TRUE(VREFolderExists(dir));
    EXPECT_FALSE(VREFolderExists(file));
    EXPECT_FALSE(VREFolderExists(""));

    VRERecentFiles r;
    r.add(file, VREFileKind::patch);
    r.add(dir + "/missing", VREFileKind::patch);
    // Added last, the missing file stands at index 0. The default check drops it, the real file
    // moves up, and the same index then succeeds.
    EXPECT_FALSE(r.choose(0).has_value());
    ASSERT_TRUE(r.choose(0).has_value());
    EXPECT_EQ(VREHomeFolder()[0], '/');
    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
}

// The library on a real database in a fresh folder: what counts as one patch, what a
// search finds, the user's marks, and a file that does not open as a library.
#include "tests/library/library_support.h"

#include "library/rename.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr int64_t t0 = 1'700'000'000'000;

class Library : public LibraryFolder {
protected:
    // The base SetUp runs first because path() needs the folder it prepares. A failed ASSERT in
    // SetUp keeps the test body from running on a library that did not open.
    void SetUp() override {
        LibraryFolder::SetUp();
        const VRELibraryOpenResult r = library.open(path("library.sqlite"));
        ASSERT_TRUE(r.ok) << r.reason;
        // Nothing was at this path before, so a set-aside here would mean that open took its own
        // new file for an unusable one.
        ASSERT_TRUE(r.setAsidePath.empty());
    }
    // Builds the sighting passed to add. The slot stays -1 when the patch was not met in a slot,
    // and the fields not set here keep their defaults.
    VRELibrarySighting at(int64_t time, VRELibrarySource source = VRELibrarySource::manual, int slot = -1) {
        VRELibrarySighting s;
        s.source = source;
        s.timeMs = time;
        s.slot = slot;
        return s;
    }
    // Runs the query from offset 0 with a limit far above what these tests store, so the result is
    // the whole match and not one page. The names come back in the order search gave them, which
    // the callers compare as well.
    std::vector<std::string> names_found(const VRELibraryQuery& q) {
        std::vector<std::string> names;
        for (const VRELibraryEntry& e : library.search(q, 0, 1000)) names.push_back(e.name);
        return names;
    }

    // Declared before library, so it has its value before the constructor that receives the lambda
    // runs. The lambda reads the member at each call, so a changed clock is seen at once.
    int64_t clock = t0;
    VRELibrary library{[this] { return clock; }};
};

// ---------------------------------------------------------------------------
// What counts as the same patch

struct FingerprintCase {
    // One change made to a copy of a patch. The field same tells whether the copy must still have
    // the fingerprint of the original.
    const char* what;
    std::function<void(synth_patch_t&)> change;
    bool same;
};

// Names and unused bytes must not split a patch into two entries, while any byte that is a
// parameter must. The rows for volume and colour pick a second value when the first is already
// there, so the byte is sure to change whatever test_patch produced.
TEST_F(Library, FingerprintDecidesWhatIsOnePatch) {
    const FingerprintCase cases[] = {
        {"the same sound under another name",
         [](synth_patch_t& p) { synth_patch_copy_name(p.name, reinterpret_cast<const uint8_t*>("Other"), 5); }, true},
        // The general module has 8 parameters in a 16-byte instance.
        {"a byte past the general module's parameters", [](synth_patch_t& p) { p.param[8] = 99; }, true},
        {"a byte past an empty oscillator's type byte",
         [](synth_patch_t& p) {
             // Each oscillator instance takes 20 bytes and starts with its type byte, so slot 2
             // starts at osc + 40 and its byte 5 is osc + 45. Only slots with type 0 are touched,
             // since the same byte in a filled slot may be a parameter.
             const uint32_t osc = synth_metapatch_section_offsets[synth_metapatch_section_id_osc];
             for (uint32_t j = 0; j < 3; ++j)
                 if (p.param[osc + j * 20] == 0) p.param[osc + j * 20 + 5] = 42;
         },
         true},
        {"the volume", [](synth_patch_t& p) { p.param[0] = p.param[0] == 100 ? 101 : 100; }, false},
        {"the colour", [](synth_patch_t& p) { p.param[1] = p.param[1] == 3 ? 4 : 3; }, false},
    };
    for (const FingerprintCase& c : cases) {
        SCOPED_TRACE(c.what);
        synth_patch_t base = test_patch(7, "Warm Pad");
        // An empty oscillator slot, so that its bytes past the type byte are unused.
        base.param[synth_metapatch_section_offsets[synth_metapatch_section_id_osc] + 2 * 20] = 0;
        // Copied after the slot was emptied, so both patches have the empty slot and c.change is
        // the only difference between them.
        synth_patch_t changed = base;
        c.change(changed);
        EXPECT_EQ(VRELibraryFingerprint(base) == VRELibraryFingerprint(changed), c.same);
    }
}

// Adding a known sound again must extend the entry, not make another: the name and the last time
// are added, while the first name, the first time and the stored bytes stay.
TEST_F(Library, OneEntryKeepsEveryNameItWasMetUnder) {
    const synth_patch_t a = test_patch(1, "Warm Pad");
    synth_patch_t b = a;
    synth_patch_copy_name(b.name, reinterpret_cast<const uint8_t*>("Pad 2"), 5);
    // Together with the new name this makes b differ from a in two ways that the fingerprint
    // leaves out.
    b.param[8] = 77; // unused byte
    const VRELibraryAddResult first = library.add(a, at(t0));
    const VRELibraryAddResult second = library.add(b, at(t0 + 5));
    EXPECT_TRUE(first.added);
    EXPECT_FALSE(second.added);
    EXPECT_EQ(first.id, second.id);
    // Names are listed in the order they were met, and the first one is the name the entry shows.
    EXPECT_EQ(library.names(first.id), (std::vector<std::string>{"Warm Pad", "Pad 2"}));
    const auto e = library.entry(first.id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "Warm Pad");
    EXPECT_EQ(e->firstMetMs, t0);
    EXPECT_EQ(e->lastMetMs, t0 + 5);
    EXPECT_EQ(library.stats().patches, 1);

    // The stored patch is the sound as it was added, under its first name.
    const auto back = library.patch(first.id);
    ASSERT_TRUE(back);
    // Compares the whole parameter array, unused bytes included, so the 77 that b carries at byte
    // 8 must not have replaced what a stored there.
    EXPECT_EQ(0, std::memcmp(back->param, a.param, sizeof a.param));
    EXPECT_STREQ(back->name, "Warm Pad");

    // Found again by its sound under any name; another sound is not there.
    EXPECT_EQ(library.find(b), first.id);
    // Changes the volume to a value it did not have, which makes this a different sound to find.
    synth_patch_t other = a;
    other.param[0] = a.param[0] == 100 ? 101 : 100;
    EXPECT_FALSE(library.find(other));
}

TEST_F(Library, NamesPastTheLimitAreOnlyInTheSightings) {
    synth_patch_t p = test_patch(5, "Name 0");
    int64_t id = 0;
    // The parameters stay the same, so every round lands on one entry under a new name. With the
    // limit at 64 the loop runs 67 times, from "Name 0" to "Name 66"; the last three go past the
    // limit.
    for (int i = 0; i < VRELibrary::namesMax + 3; ++i) {
        const std::string name = "Name " + std::to_string(i);
        synth_patch_copy_name(p.name, reinterpret_cast<const uint8_t*>(name.data()), uint32_t(name.size()));
        id = library.add(p, at(t0 + i)).id;
    }
    const std::vector<std::string> names = library.names(id);
    ASSERT_EQ(names.size(), size_t(VRELibrary::namesMax));
    // The names met first are kept and later ones are turned away, so the last one kept is number
    // 63.
    EXPECT_EQ(names.back(), "Name 63");
    // The limit holds for names only: all 67 sightings are recorded.
    EXPECT_EQ(library.sightings(id).size(), size_t(VRELibrary::namesMax + 3));
    VRELibraryQuery q;
    q.text = "Name 63";
    EXPECT_EQ(library.count(q), 1);
    // "Name 64" was met but not kept as a name, so a text search cannot find the patch by it.
    q.text = "Name 64";
    EXPECT_EQ(library.count(q), 0);
}

// Words under three letters are compared on every name: a patch matching by several of its
// names is one result, one matching by a later name only is found, and LIKE's wildcards in
// the typed text are plain characters.
TEST_F(Library, ShortWordsFindEachPatchOnceByAnyOfItsNames) {
    // This sound gets three names below, "Warm Pad", "Pad 2" and "Dark_1", and results show it
    // under the first of them whichever name matched.
    synth_patch_t p = test_patch(9, "Warm Pad");
    const int64_t id = library.add(p, at(t0)).id;
    for (const char* name : {"Pad 2", "Dark_1"}) {
        synth_patch_copy_name(p.name, reinterpret_cast<const uint8_t*>(name), uint32_t(std::strlen(name)));
        library.add(p, at(t0));
    }
    library.add(test_patch(10, "Bell 50%"), at(t0));
    library.add(test_patch(11, "Other"), at(t0));
    // Words in one text must all occur in the same name. "d dark" fits "Dark_1", which holds both;
    // "e dark" finds nothing, since no name has an e together with dark. "_" finds only the patch
    // with "Dark_1", where a LIKE wildcard would have matched every name.
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"a", {"Warm Pad"}}, {"PA", {"Warm Pad"}},     {"2", {"Warm Pad"}},          {"k_", {"Warm Pad"}},
        {"%", {"Bell 50%"}}, {"_", {"Warm Pad"}},      {"r", {"Other", "Warm Pad"}}, {"a k", {"Warm Pad"}},
        {"e dark", {}},      {"d dark", {"Warm Pad"}}, {"e", {"Bell 50%", "Other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VRELibraryQuery q;
        q.text = c.text;
        EXPECT_EQ(names_found(q), c.names);
        // A count that added up matching names instead of patches would fail here: "a" occurs in
        // all three names of one patch, and the total must be 1.
        const int64_t total = library.count(q);
        EXPECT_EQ(total, int64_t(c.names.size()));
        std::vector<std::string> walked;
        for (const VRELibraryEntry& e : library.search(q, 0, 1000, total)) walked.push_back(e.name);
        EXPECT_EQ(walked, c.names);
    }
    // Confirms that the three names sit on one entry, without which the single results above would
    // prove nothing.
    EXPECT_EQ(library.names(id).size(), 3u);
}

TEST_F(Library, FileFormsOfOnePatchAreOneEntry) {
    // The record form's padding past its 979 bytes means nothing; the SysEx form is the same patch.
    const synth_patch_t p = test_patch(3, "Glass");
    std::vector<uint8_t> record = record_file(p);
    // Byte 1000 lies in the padding, so this file differs from a plain record of the same patch
    // without changing its sound.
    record[1000] = 0x11;
    write_bytes(path("a.velorin-patch"), record);
    write_bytes(path("b.velorin-patch"), sysex_file({p}));
    // Whichever of the two files is read first adds the patch, and the other one then counts as
    // known, so the check does not depend on the order of the folder. The folder also holds the
    // open database, so only the patch counts are compared.
    const VRELibraryImportResult r = library.importPaths({dir});
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.known, 1u);
    EXPECT_EQ(library.stats().patches, 1);
}

// ---------------------------------------------------------------------------
// Finding

class LibrarySearch : public Library {
protected:
    // Stores six patches whose names, modules, marks, sources and times differ enough for each
    // search criterion to pick out its own subset. The base SetUp has to open the library first.
    void SetUp() override {
        Library::SetUp();
        struct Seed {
            const char* name;
            bool granular; // an effect slot holds the granular processor
            const char* tag;
            bool favourite;
            int rating;
            VRELibrarySource source;
        };
        // Row order sets the times: "Warm Pad" is met at t0 + 1000 and "Ünder Water" at t0 + 6000.
        // Changing or moving a row changes the expected lists of the tests below.
        const Seed seeds[] = {
            {"Warm Pad", true, "pads", true, 5, VRELibrarySource::deviceSave},
            {"Warmth Lead", false, "leads", false, 3, VRELibrarySource::fileImport},
            {"Cold Pad", false, "pads", false, 0, VRELibrarySource::fileImport},
            {"Swarm Bass", true, nullptr, true, 4, VRELibrarySource::clipboard},
            {"Bell 50%", false, nullptr, false, 1, VRELibrarySource::manual},
            {"Ünder Water", false, "fx", false, 0, VRELibrarySource::randomizeKept},
        };
        // The number of the granular processor is looked up by its identifier, so the test does
        // not depend on its place in the module table.
        const synth_metapatch_section_t& fx = synth_metapatch.sections[synth_metapatch_section_id_fx];
        uint8_t granular = 0;
        for (uint8_t m = 0; m < fx.module_count; ++m)
            if (std::strcmp(fx.modules[m].identifier, "granular_processor") == 0) granular = m;
        // Type 0 marks an empty slot, so 0 can stand for not found here.
        ASSERT_NE(granular, 0);
        int64_t time = t0;
        for (size_t i = 0; i < std::size(seeds); ++i) {
            const Seed& s = seeds[i];
            // A different seed for each row gives different sounds; equal ones would merge into
            // one entry.
            synth_patch_t p = test_patch(100 + i, s.name);
            // No effect module but the granular one where wanted, so the module filter is exact.
            for (uint32_t j = 0; j < fx.instance_count; ++j) {
                uint8_t* instance =
                    p.param + synth_metapatch_section_offsets[synth_metapatch_section_id_fx] + j * fx.size;
                // Clears the type byte along with the parameters, which leaves the slot empty.
                // This has to come before the granular type is written into the first effect slot
                // below.
                std::memset(instance, 0, fx.size);
            }
            if (s.granular) p.param[synth_metapatch_section_offsets[synth_metapatch_section_id_fx]] = granular;
            // Advanced before the add, so no two patches share a time and sorting by date has one
            // right answer.
            time += 1000;
            const int64_t id = library.add(p, at(time, s.source, s.source == VRELibrarySource::deviceSave ? 7 : -1)).id;
            ids[s.name] = id;
            if (s.tag) {
                ASSERT_TRUE(library.addTag(id, s.tag));
            }
            if (s.favourite) {
                ASSERT_TRUE(library.setFavourite(id, true));
            }
            // Set for every row, 0 included, so 0 must be accepted as a rating.
            ASSERT_TRUE(library.setRating(id, s.rating));
        }
    }
    // Entry ids by seed name, for tests that work on one patch directly.
    std::map<std::string, int64_t> ids;
};

// The callback fills in a default query, so whatever a row leaves alone does not narrow the
// search.
struct SearchCase {
    const char* what;
    std::function<void(VRELibraryQuery&)> query;
    std::vector<std::string> names; // in name order
};

TEST_F(LibrarySearch, FindsByEveryCriterion) {
    using Q = VRELibraryQuery;
    const SearchCase cases[] = {
        // Case is folded for ASCII letters only: "Ü" sorts after them.
        {"everything", [](Q&) {}, {"Bell 50%", "Cold Pad", "Swarm Bass", "Warm Pad", "Warmth Lead", "Ünder Water"}},
        {"substring inside a word", [](Q& q) { q.text = "arm"; }, {"Swarm Bass", "Warm Pad", "Warmth Lead"}},
        {"substring, any case", [](Q& q) { q.text = "WARM"; }, {"Swarm Bass", "Warm Pad", "Warmth Lead"}},
        {"prefix of a word",
         [](Q& q) {
             // A prefix is matched at the start of a word. "Swarm Bass" contains warm and is found
             // by the substring rows above, but none of its words starts with it.
             q.text = "warm";
             q.match = VRELibraryNameMatch::prefix;
         },
         {"Warm Pad", "Warmth Lead"}},
        {"prefix of a later word",
         [](Q& q) {
             // Any word of the name may match, not just the first: here it is "Pad" in both
             // results.
             q.text = "pa";
             q.match = VRELibraryNameMatch::prefix;
         },
         {"Cold Pad", "Warm Pad"}},
        {"two words in one name", [](Q& q) { q.text = "pad warm"; }, {"Warm Pad"}},
        {"a short substring", [](Q& q) { q.text = "ll"; }, {"Bell 50%"}},
        {"a word with FTS syntax is plain text", [](Q& q) { q.text = "50%"; }, {"Bell 50%"}},
        {"a quote and an operator are plain text", [](Q& q) { q.text = "\"pad\" OR"; }, {}},
        {"diacritics in a prefix",
         [](Q& q) {
             // The plain letter u finds "Ü", so a user need not type the diacritic.
             q.text = "under";
             q.match = VRELibraryNameMatch::prefix;
         },
         {"Ünder Water"}},
        {"module identifier", [](Q& q) { q.modules = {"granular_processor"}; }, {"Swarm Bass", "Warm Pad"}},
        {"module with its section", [](Q& q) { q.modules = {"fx/granular_processor"}; }, {"Swarm Bass", "Warm Pad"}},
        {"a module word that names nothing", [](Q& q) { q.modules = {"no_such_module"}; }, {}},
        {"tag", [](Q& q) { q.tags = {"pads"}; }, {"Cold Pad", "Warm Pad"}},
        {"tag, other case", [](Q& q) { q.tags = {"PADS"}; }, {"Cold Pad", "Warm Pad"}},
        {"unknown tag", [](Q& q) { q.tags = {"nothing"}; }, {}},
        {"favourites", [](Q& q) { q.favouritesOnly = true; }, {"Swarm Bass", "Warm Pad"}},
        {"rating at least 4", [](Q& q) { q.minRating = 4; }, {"Swarm Bass", "Warm Pad"}},
        {"source", [](Q& q) { q.source = VRELibrarySource::fileImport; }, {"Cold Pad", "Warmth Lead"}},
        {"a randomize kept", [](Q& q) { q.source = VRELibrarySource::randomizeKept; }, {"Ünder Water"}},
        {"date range",
         [](Q& q) {
             // Both ends belong to the range: "Warmth Lead" was met at exactly t0 + 2000 and "Cold
             // Pad" at exactly t0 + 3000.
             q.metFromMs = t0 + 2000;
             q.metToMs = t0 + 3000;
         },
         {"Cold Pad", "Warmth Lead"}},
        {"combined: text, module, favourite",
         [](Q& q) {
             // Criteria narrow each other. The text alone also finds "Warmth Lead", which has no
             // granular processor and is no favourite.
             q.text = "warm";
             q.modules = {"granular_processor"};
             q.favouritesOnly = true;
         },
         {"Swarm Bass", "Warm Pad"}},
        {"combined: word prefix, module, rating",
         [](Q& q) {
             q.text = "warm";
             q.match = VRELibraryNameMatch::prefix;
             // Modules can also be asked for in this form, with a capital and a space, besides the
             // identifier used in the rows above.
             q.modules = {"Granular processor"};
             // The minimum itself counts, so the patch rated 5 passes.
             q.minRating = 5;
         },
         {"Warm Pad"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        VRELibraryQuery q;
        c.query(q);
        EXPECT_EQ(names_found(q), c.names);
        // The count is a separate call and must agree with the rows of the search for every
        // criterion.
        const int64_t total = library.count(q);
        EXPECT_EQ(total, int64_t(c.names.size()));
        // With the count given, a search matching much of the library walks in order: same rows.
        std::vector<std::string> walked;
        for (const VRELibraryEntry& e : library.search(q, 0, 1000, total)) walked.push_back(e.name);
        EXPECT_EQ(walked, c.names);
    }
}

TEST_F(LibrarySearch, LoadRangeSortsAndPages) {
    VRELibraryQuery all;
    all.sort = VRELibrarySort::load;
    const std::vector<VRELibraryEntry> by_load = library.search(all, 0, 100);
    ASSERT_EQ(by_load.size(), 6u);
    // Equal loads may stand side by side, so only a falling pair is an error.
    for (size_t i = 1; i < by_load.size(); ++i) EXPECT_LE(by_load[i - 1].load, by_load[i].load);

    VRELibraryQuery range = all;
    // The bounds are the loads of the second and fourth rows, and both rows are included, which
    // makes three. This relies on the first and fifth rows having loads other than the bounds.
    range.minLoad = by_load[1].load;
    range.maxLoad = by_load[3].load;
    EXPECT_EQ(library.count(range), 3);

    // Pages put together give the whole list, in order, whatever the sort.
    for (VRELibrarySort sort : {VRELibrarySort::name, VRELibrarySort::dateMet, VRELibrarySort::rating}) {
        VRELibraryQuery q;
        q.sort = sort;
        q.descending = true;
        const std::vector<VRELibraryEntry> whole = library.search(q, 0, 100);
        std::vector<int64_t> paged;
        // Two pages, at offsets 0 and 4, give four rows and then two. "Cold Pad" and "Ünder Water"
        // are both rated 0, so equal sort values need a steady order, or a row could appear on
        // both pages and another on none.
        for (int64_t offset = 0; offset < 6; offset += 4)
            for (const VRELibraryEntry& e : library.search(q, offset, 4)) paged.push_back(e.id);
        ASSERT_EQ(paged.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(paged[i], whole[i].id);
    }
    VRELibraryQuery rated;
    rated.sort = VRELibrarySort::rating;
    rated.descending = true;
    EXPECT_EQ(library.search(rated, 0, 1).at(0).name, "Warm Pad");
    VRELibraryQuery newest;
    newest.sort = VRELibrarySort::dateMet;
    newest.descending = true;
    // The last seed has the latest time.
    EXPECT_EQ(library.search(newest, 0, 1).at(0).name, "Ünder Water");
}

TEST_F(LibrarySearch, MarksAreKeptAndUserTextIsData) {
    const int64_t id = ids["Cold Pad"];
    // Closes a quoted SQL string and adds a statement of its own. It must be stored and read back
    // as plain text.
    const std::string hostile = "x'); DROP TABLE patch; --";
    EXPECT_TRUE(library.addTag(id, hostile));
    EXPECT_TRUE(library.setNote(id, hostile));
    EXPECT_FALSE(library.setRating(id, 6));
    // One byte over the limit is refused as a whole. The check of the note further down shows that
    // the earlier note is still there, neither replaced nor cut.
    EXPECT_FALSE(library.setNote(id, std::string(VRELibrary::noteMaxSize + 1, 'n')));
    EXPECT_FALSE(library.addTag(id, ""));
    // No entry has this id, so the call must report failure instead of leaving a mark that belongs
    // to nothing.
    EXPECT_FALSE(library.addTag(999999, "pads"));
    EXPECT_FALSE(library.setFavourite(999999, true));
    const auto e = library.entry(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->note, hostile);
    EXPECT_EQ(e->tags, (std::vector<std::string>{"pads", hostile}));
    EXPECT_TRUE(library.removeTag(id, "pads"));
    // The tag is already gone, and removing nothing is reported as false.
    EXPECT_FALSE(library.removeTag(id, "pads"));
    EXPECT_EQ(library.entry(id)->tags, std::vector<std::string>{hostile});
    // All six patches are still in the table, so the text above did not run as a statement.
    EXPECT_EQ(library.stats().patches, 6);
}

// Of five sightings three belong to the history of slot 12: the save at t0 + 4 went to slot 13 and
// the one at t0 + 5 is not a save.
TEST_F(Library, SlotHistoryListsEarlierSavesNewestFirst) {
    const synth_patch_t v1 = test_patch(1, "Lead v1");
    const synth_patch_t v2 = test_patch(2, "Lead v2");
    library.add(v1, at(t0 + 1, VRELibrarySource::deviceSave, 12));
    library.add(v2, at(t0 + 2, VRELibrarySource::deviceSave, 12));
    library.add(v1, at(t0 + 3, VRELibrarySource::deviceSave, 12)); // put back
    library.add(v2, at(t0 + 4, VRELibrarySource::deviceSave, 13));
    library.add(v2, at(t0 + 5, VRELibrarySource::fileImport, 12)); // a bank file's slot 12, not a save
    const std::vector<VRELibrarySlotSave> h = library.slotHistory(12);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].name, "Lead v1");
    EXPECT_EQ(h[0].timeMs, t0 + 3);
    EXPECT_EQ(h[1].name, "Lead v2");
    EXPECT_EQ(h[2].timeMs, t0 + 1);
    // A patch put back is listed again as its own save, though both rows name the same entry.
    EXPECT_EQ(h[0].patchId, h[2].patchId);
}

TEST_F(Library, ASlotLastSeenIsItsNewestSaveDumpOrExportNotAFilesSlot) {
    const synth_patch_t v1 = test_patch(1, "Pad dumped");
    const synth_patch_t v2 = test_patch(2, "Pad saved");
    const synth_patch_t v3 = test_patch(3, "Pad exported");
    // A slot nobody has seen gives an empty result, not an entry with default values.
    EXPECT_FALSE(library.lastSeenInSlot(7)) << "never seen";
    library.add(v1, at(t0 + 1, VRELibrarySource::deviceDump, 7));
    EXPECT_EQ(library.lastSeenInSlot(7)->name, "Pad dumped");
    library.add(v2, at(t0 + 2, VRELibrarySource::deviceSave, 7));
    EXPECT_EQ(library.lastSeenInSlot(7)->name, "Pad saved");
    library.add(v3, at(t0 + 3, VRELibrarySource::bankExport, 7));
    library.add(v1, at(t0 + 4, VRELibrarySource::fileImport, 7)); // slot 7 of some bank file
    // This sighting and the one before it are newer than the export, so they would win if the
    // source or the slot were ignored.
    library.add(v1, at(t0 + 5, VRELibrarySource::deviceSave, 8));
    const auto seen = library.lastSeenInSlot(7);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "Pad exported");
    EXPECT_EQ(seen->timeMs, t0 + 3);
    // Compares the sound as well as the name, since the id has to lead to the patch that was
    // exported.
    EXPECT_EQ(VRELibraryFingerprint(*library.patch(seen->patchId)), VRELibraryFingerprint(v3));
}

// A bank made of entries holds them in the order given from slot 0, under their shown names;
// the slots after them are empty, ids that name nothing are left out and said, and entries
// past 200 do not fit.
TEST_F(Library, MakeBankFillsSlotsInOrderAndLeavesTheRestEmpty) {
    std::vector<int64_t> ids;
    std::vector<synth_patch_t> patches;
    // Three more than a bank's 200 slots. The ids are kept in the same order as the patches, so
    // index i means the same patch in both lists.
    for (int i = 0; i < 203; ++i) {
        patches.push_back(test_patch(uint64_t(100 + i), ("Made " + std::to_string(i)).c_str()));
        ids.push_back(library.add(patches.back(), at(t0 + i)).id);
    }
    // Compares names too, because a bank slot carries the name the entry shows as well as its
    // sound.
    auto sameSound = [](const synth_patch_t& a, const synth_patch_t& b) {
        return std::memcmp(a.param, b.param, synth_patch_param_size) == 0 && std::string(a.name) == b.name;
    };
    // A missing id leaves no gap: for ids 1, 999999 and 3 the patches 1 and 3 go to slots 0 and 1,
    // used is 2, and 999999 is listed as missing.
    const struct {
        const char* what;
        std::vector<int64_t> ids;
        std::vector<int> expected; // index into patches per filled slot
        std::vector<int64_t> missing;
    } cases[] = {
        {"three in a chosen order", {ids[7], ids[2], ids[5]}, {7, 2, 5}, {}},
        {"a vanished id between", {ids[1], 999999, ids[3]}, {1, 3}, {999999}},
        {"nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VRELibraryBank bank = library.makeBank(c.ids);
        // The bank has its full number of slots even when nothing was asked for, and used tells
        // where the empty ones begin.
        ASSERT_EQ(bank.patches.size(), size_t(synth_patch_bank_size));
        ASSERT_EQ(bank.used, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(sameSound(bank.patches[i], patches[size_t(c.expected[i])])) << "slot " << i;
        for (size_t i = c.expected.size(); i < synth_patch_bank_size; ++i)
            ASSERT_TRUE(synth_patch_is_empty(bank.patches[i])) << "slot " << i;
        EXPECT_EQ(bank.missing, c.missing);
    }
    // More than a bank holds: the first 200, in order.
    const VRELibraryBank full = library.makeBank(ids);
    EXPECT_EQ(full.used, size_t(synth_patch_bank_size));
    EXPECT_TRUE(sameSound(full.patches[199], patches[199]));
    // The three entries that did not fit exist in the library, so they are not listed as missing.
    EXPECT_TRUE(full.missing.empty());
}

// ---------------------------------------------------------------------------
// Files that do not open as a library

// A library of a few hundred patches, closed (so checkpointed into the file itself).
void make_library(const std::string& p) {
    VRELibrary l;
    ASSERT_TRUE(l.open(p).ok);
    std::vector<synth_patch_t> patches;
    // One default sighting for each patch, matched by position, so both lists need the same
    // length.
    std::vector<VRELibrarySighting> sightings(300);
    for (int i = 0; i < 300; ++i) patches.push_back(test_patch(uint64_t(i) + 1, ("Kept " + std::to_string(i)).c_str()));
    l.addAll(patches, sightings);
}

struct OpenCase {
    const char* what;
    // Writes the file to be opened at the given path. Its bytes are read again before the open, to
    // compare with what was set aside.
    std::function<void(const std::string& path)> make;
    bool setAside; // false: the file opens as a library as it is
};

TEST_F(LibraryFolder, UnusableFileIsSetAsideAndAFreshLibraryStarts) {
    const OpenCase cases[] = {
        // An empty file is an empty database: nothing in it to keep.
        {"empty file", [](const std::string& p) { write_bytes(p, {}); }, false},
        {"not a database",
         [](const std::string& p) {
             std::vector<uint8_t> text(5000, 'x');
             write_bytes(p, text);
         },
         true},
        {"damaged schema page",
         [](const std::string& p) {
             make_library(p);
             // Now the first page past its header is noise.
             std::vector<uint8_t> bytes = read_bytes(p);
             ASSERT_GT(bytes.size(), 4096u);
             // Leaves the 100 bytes of the SQLite header as they are, so the file still looks like
             // a database and fails only when the schema is read.
             for (size_t i = 100; i < 4096; ++i) bytes[i] = uint8_t(i * 37);
             write_bytes(p, bytes);
         },
         true},
        // Opening reads the first page only: the damage further on is found by the check.
        {"damaged data pages",
         [](const std::string& p) {
             make_library(p);
             std::vector<uint8_t> bytes = read_bytes(p);
             // Makes sure the noise fits in the file and lands well inside it. With 90 pages it
             // starts at page offset 60 and covers four pages.
             ASSERT_GT(bytes.size(), 60u * 4096);
             // Past the tables' first pages, which the schema's steps made first.
             const size_t from = bytes.size() / 4096 * 2 / 3 * 4096;
             for (size_t i = from; i < from + 4 * 4096; ++i) bytes[i] = uint8_t(i * 131 + 7);
             write_bytes(p, bytes);
         },
         true},
        {"truncated file",
         [](const std::string& p) {
             make_library(p);
             std::vector<uint8_t> bytes = read_bytes(p);
             // Cuts at a page boundary: 91 pages become 45. Each page left is whole, and what is
             // wrong is that the rest are gone.
             bytes.resize(bytes.size() / 2 / 4096 * 4096);
             write_bytes(p, bytes);
         },
         true},
        {"a newer schema",
         [](const std::string& p) {
             // A sound database, written without the library, whose version number is above those
             // the library knows. It has to be kept for the program that can read it.
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(db, "CREATE TABLE future (x); PRAGMA user_version = 999", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         },
         true},
    };
    // The name of a set-aside file holds the clock's time as local time. With the zone fixed to
    // UTC, t0 gives the suffix used below on any machine.
    setenv("TZ", "UTC", 1);
    tzset();
    int n = 0;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("lib" + std::to_string(n++) + ".sqlite");
        c.make(p);
        // Read before the open, since afterwards a different file is at this path.
        const std::vector<uint8_t> before = read_bytes(p);
        // A file already at the first name chosen is not replaced either.
        const std::string taken = p + ".unreadable-20231114-221320";
        // Takes the name that open would choose first, so it has to go on to the same name with
        // "-1" added.
        write_bytes(taken, {'k'});
        VRELibrary library([] { return t0; });
        const VRELibraryOpenResult r = library.open(p);
        ASSERT_TRUE(r.ok) << r.reason;
        if (c.setAside) {
            EXPECT_FALSE(r.reason.empty());
            EXPECT_EQ(r.setAsidePath, taken + "-1");
            // The old file must survive byte for byte, damage included, so that something may
            // still be recovered from it.
            EXPECT_EQ(read_bytes(r.setAsidePath), before);
        } else {
            EXPECT_TRUE(r.setAsidePath.empty()) << r.reason;
        }
        EXPECT_EQ(read_bytes(taken), std::vector<uint8_t>{'k'});
        EXPECT_EQ(library.stats().patches, 0);
        EXPECT_TRUE(library.add(test_patch(2, "Two"), {}).added);
        // Every page of the fresh library is sound, whatever the old file held.
        VRESqliteStatement check(library.database(), "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
    }
}

// A second connection of the editor (its import's) never moves the file the first has open.
TEST_F(LibraryFolder, AnOpenThatMaySetNothingAsideLeavesAnUnusableFile) {
    const std::string p = path("library.sqlite");
    const std::vector<uint8_t> junk(5000, 'j');
    write_bytes(p, junk);
    VRELibrary library;
    // With false as the second argument an unusable file makes the open fail, with a reason and no
    // library, where the default would move the file and start a new one.
    const VRELibraryOpenResult r = library.open(p, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_TRUE(r.setAsidePath.empty());
    EXPECT_FALSE(library.isOpen());
    EXPECT_EQ(read_bytes(p), junk);
}

// The set-aside moves a file without ever replacing one, with hard links or, where the
// filesystem has none, with the kernel's rename that refuses to replace.
TEST_F(LibraryFolder, SettingAsideNeverReplacesAFile) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "rename");
        // The two rounds use different names, "a" and "b", so files left by the first cannot
        // affect the second.
        const std::string from = path(hardLinks ? "a" : "b"), to = from + ".aside", taken = from + ".taken";
        write_bytes(from, {'1'});
        write_bytes(taken, {'2'});
        // Cleared so that the value checked below can only come from this call.
        errno = 0;
        EXPECT_FALSE(VRERenameWithoutReplacing(from, taken, hardLinks));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(read_bytes(taken), std::vector<uint8_t>{'2'});
        // A refused move must leave the source in place too, or the user's file would be lost.
        EXPECT_EQ(read_bytes(from), std::vector<uint8_t>{'1'});
        EXPECT_TRUE(VRERenameWithoutReplacing(from, to, hardLinks));
        EXPECT_EQ(read_bytes(to), std::vector<uint8_t>{'1'});
        // After a move the old name must be gone. With hard links this takes a step of its own,
        // since a new link leaves the old name standing.
        EXPECT_NE(::access(from.c_str(), F_OK), 0);
    }
}

// Two writers on one file (editor and tool) need WAL, and the cascades need foreign keys,
// which are per connection.
TEST_F(LibraryFolder, OpenTurnsOnWalAndForeignKeys) {
    // The file exists before the open that is checked, so the settings must hold for an existing
    // library and not just for one being created. WAL is stored in the file, while the other two
    // settings belong to the connection.
    make_library(path("library.sqlite"));
    VRELibrary library;
    ASSERT_TRUE(library.open(path("library.sqlite")).ok);
    const struct {
        const char* pragma;
        std::string value;
    } cases[] = {{"PRAGMA journal_mode", "wal"}, {"PRAGMA foreign_keys", "1"}, {"PRAGMA busy_timeout", "10000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pragma);
        VRESqliteStatement s(library.database(), c.pragma);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnText(0), c.value);
    }
}

TEST(LibrarySources, EverySourceHasOneWordAndUnambiguousPartsNameIt) {
    const std::vector<std::string> names = VRELibrarySourceNames();
    // A new source has to be counted here. The loop then takes each name to its source and back,
    // and also checks that the full name works where a part of one would.
    ASSERT_EQ(names.size(), 8u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto source = VRELibrarySourceFromName(name);
        ASSERT_TRUE(source);
        EXPECT_EQ(VRELibrarySourceName(*source), name);
        EXPECT_EQ(VRELibrarySourceFromWord(name), source);
    }
    // A part is accepted when it points to one source, in any case of letters. "device" could mean
    // a save or a dump, so it gives nothing rather than a guess; an empty word gives nothing
    // either.
    const struct {
        const char* word;
        std::optional<VRELibrarySource> source;
    } cases[] = {
        {"import", VRELibrarySource::fileImport},
        {"SAVE", VRELibrarySource::deviceSave},
        {"bank", VRELibrarySource::bankExport},
        {"dump", VRELibrarySource::deviceDump},
        {"export", std::nullopt},
        {"device", std::nullopt},
        {"file", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"port", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(VRELibrarySourceFromWord(c.word), c.source);
    }
}

TEST_F(LibraryFolder, ReopeningKeepsTheLibraryAndItsFolderIsMade) {
    // Neither of the two folders exists yet, so open must make both levels.
    const std::string p = path("deeper/still/library.sqlite");
    {
        // The inner scope closes the first library before the second opens, so the patch must come
        // from the file.
        VRELibrary library;
        ASSERT_TRUE(library.open(p).ok);
        library.add(test_patch(1, "One"), {});
    }
    VRELibrary library;
    const VRELibraryOpenResult r = library.open(p);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.setAsidePath.empty());
    EXPECT_EQ(library.stats().patches, 1);
}

TEST(LibraryPath, FollowsXdgDataHome) {
    const char* old_data = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. The pointer itself is
    // used later only to tell whether the variable was set.
    const std::string saved = old_data ? old_data : "";
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(VRELibraryDefaultPath(), "/data/here/velorin-editor/library.sqlite");
    setenv("XDG_DATA_HOME", "relative", 1); // a relative one is ignored, by the XDG rules
    // The default folder is built from HOME, so it needs a known value for the expected path.
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(VRELibraryDefaultPath(), "/home/u/.local/share/velorin-editor/library.sqlite");
    // The environment is shared by the whole process, so later tests must find the variable as it
    // was, unset if it was unset.
    if (old_data)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", saved_home.c_str(), 1);
}

} // namespace

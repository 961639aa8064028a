// The Library panel's plain rules: what a typed search asks of the library, the row texts,
// and the pages a virtual list fetches.
#include "views/library/library_logic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// One row of the search table: what is typed and the query parts it must become. The name match
// has no column because every row expects the same one.
struct SearchCase {
    const char* typed;
    const char* text;
    std::vector<std::string> modules;
    std::vector<std::string> tags;
    bool favourites;
};

// Words that are no filter are joined again with single blanks to form the name text. A filter's
// key is matched without regard to case while its value keeps the case typed, so TAG:Warm gives
// the tag Warm. Both has: and module: fill the module list, and a quoted value may contain a
// blank.
TEST(LibraryLogic, TypedSearchBecomesAQuery) {
    const SearchCase cases[] = {
        {"", "", {}, {}, false},
        {"  warm   pad ", "warm pad", {}, {}, false},
        {"pad tag:warm", "pad", {}, {"warm"}, false},
        {"TAG:Warm has:granular_processor", "", {"granular_processor"}, {"Warm"}, false},
        {"module:\"Granular processor\" bass", "bass", {"Granular processor"}, {}, false},
        // A filter still being typed asks nothing yet.
        {"lead tag:", "lead", {}, {}, false},
        {"fav lead", "lead", {}, {}, true},
        // Only the whole word is the favourites switch.
        {"favourite", "favourite", {}, {}, false},
        // An unclosed quote runs to the end.
        {"\"deep bass", "deep bass", {}, {}, false},
        {"tag:a tag:b module:x", "", {"x"}, {"a", "b"}, false},
        // The history's word is no name.
        {"slot:12 pad", "pad", {}, {}, false},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const VRELibraryQuery q = VRELibraryQueryFromSearch(c.typed);
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.modules, c.modules);
        EXPECT_EQ(q.tags, c.tags);
        EXPECT_EQ(q.favouritesOnly, c.favourites);
        // Results follow typing: a partial word matches inside names.
        EXPECT_EQ(q.match, VRELibraryNameMatch::substring);
    }
}

// The filter words past names and tags: each sets its part of the query, and a value that is
// not one (yet) sets nothing.
TEST(LibraryLogic, FilterWordsSetRatingLoadSourceDatesSortAndPrefix) {
    // The expected times below are UTC midnights, so the process is put in that zone before a date
    // is parsed; elsewhere a local midnight would differ by the zone's offset. tzset makes the C
    // library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // Both values are in milliseconds. A day is 24 * 60 * 60 * 1000 = 86,400,000, and until:
    // includes its whole day, so until:2026-01-01 ends at jan1 + day - 1 = 1,767,311,999,999, one
    // before the next midnight.
    static constexpr int64_t day = 86'400'000, jan1 = 1'767'225'600'000; // 2026-01-01 00:00 UTC
    using Q = VRELibraryQuery;
    const struct {
        const char* typed;
        // A row changes only the fields its words should set; an empty function says that the
        // query keeps its defaults, as for rating:6 or the unfinished load:<.
        std::function<void(Q&)> expected; // from the default query
    } cases[] = {
        {"rating:3", [](Q& q) { q.minRating = 3; }},
        {"RATING:5+", [](Q& q) { q.minRating = 5; }},
        {"rating:6", [](Q&) {}},
        {"rating:", [](Q&) {}},
        {"load:<50", [](Q& q) { q.maxLoad = 50.0f; }},
        {"load:<=12.5", [](Q& q) { q.maxLoad = 12.5f; }},
        {"load:>20", [](Q& q) { q.minLoad = 20.0f; }},
        {"load:20-50", [](Q& q) { q.minLoad = 20.0f, q.maxLoad = 50.0f; }},
        {"load:<", [](Q&) {}},
        {"load:<5x", [](Q&) {}},
        {"load:50", [](Q&) {}},
        {"source:import", [](Q& q) { q.source = VRELibrarySource::fileImport; }},
        {"source:file-import", [](Q& q) { q.source = VRELibrarySource::fileImport; }},
        {"source:Save", [](Q& q) { q.source = VRELibrarySource::deviceSave; }},
        {"source:dump", [](Q& q) { q.source = VRELibrarySource::deviceDump; }},
        {"source:bank", [](Q& q) { q.source = VRELibrarySource::bankExport; }},
        {"source:randomize", [](Q& q) { q.source = VRELibrarySource::randomizeKept; }},
        {"source:export", [](Q&) {}}, // the bank's or a file's: not yet said
        {"source:imp", [](Q&) {}},
        {"since:2026-01-01", [](Q& q) { q.metFromMs = jan1; }},
        {"until:2026-01-01", [](Q& q) { q.metToMs = jan1 + day - 1; }},
        {"until:2026-01-31", [](Q& q) { q.metToMs = jan1 + 31 * day - 1; }},
        {"since:2026-1-1", [](Q&) {}},
        {"since:2026-13-01", [](Q&) {}},
        {"sort:load", [](Q& q) { q.sort = VRELibrarySort::load; }},
        {"sort:date", [](Q& q) { q.sort = VRELibrarySort::dateMet, q.descending = true; }},
        {"sort:-date", [](Q& q) { q.sort = VRELibrarySort::dateMet; }},
        {"sort:Rating", [](Q& q) { q.sort = VRELibrarySort::rating, q.descending = true; }},
        {"sort:-name", [](Q& q) { q.descending = true; }},
        {"sort:lo", [](Q&) {}},
        {"^war pad", [](Q& q) { q.text = "war pad", q.match = VRELibraryNameMatch::prefix; }},
        {"pad ^", [](Q& q) { q.text = "pad", q.match = VRELibraryNameMatch::prefix; }},
        {"bass rating:2 load:<30 source:save since:2026-01-01 sort:rating tag:x",
         [](Q& q) {
             q.text = "bass";
             q.minRating = 2;
             q.maxLoad = 30.0f;
             q.source = VRELibrarySource::deviceSave;
             q.metFromMs = jan1;
             q.sort = VRELibrarySort::rating;
             q.descending = true;
             q.tags = {"x"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Q want;
        c.expected(want);
        const Q q = VRELibraryQueryFromSearch(c.typed);
        // Comparing the fields a row did not set catches refused words with side effects: rating:6
        // must leave the rating alone and must not fall back into the name text either.
        EXPECT_EQ(q.text, want.text);
        EXPECT_EQ(q.match, want.match);
        EXPECT_EQ(q.tags, want.tags);
        EXPECT_EQ(q.minRating, want.minRating);
        EXPECT_EQ(q.minLoad, want.minLoad);
        EXPECT_EQ(q.maxLoad, want.maxLoad);
        EXPECT_EQ(q.source, want.source);
        EXPECT_EQ(q.metFromMs, want.metFromMs);
        EXPECT_EQ(q.metToMs, want.metToMs);
        // Date and rating sort downwards when named plainly, and a minus turns them round:
        // sort:date expects descending, sort:-date does not. Name goes the other way, so
        // sort:-name descends.
        EXPECT_EQ(q.sort, want.sort);
        EXPECT_EQ(q.descending, want.descending);
    }
}

TEST(LibraryLogic, ASlotWordAsksForThatSlotsHistory) {
    const struct {
        const char* typed;
        // Slots are typed from 1 and returned from 0, so slot:200, the last one, gives 199. A
        // number outside 1 to 200, trailing letters or a number too long for an int must give no
        // value, not a clamped slot.
        std::optional<int> slot; // from 0
    } cases[] = {
        {"", std::nullopt},
        {"slot:1", 0},
        {"SLOT:200 pad", 199},
        {"slot:201", std::nullopt},
        {"slot:0", std::nullopt},
        {"slot:", std::nullopt},
        {"slot:1x", std::nullopt},
        {"slot:-3", std::nullopt},
        {"slot:99999999999", std::nullopt},
        {"slot:4 slot:9", 8}, // the last one typed
        {"myslot:4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(VRELibraryHistorySlotFromSearch(c.typed), c.slot);
    }
}

TEST(LibraryLogic, ARunOfPatchesSentFromASlotStopsAtTheEndOfTheBank) {
    const struct {
        int first;
        size_t patches;
        // Patches that go and patches left out add up to the number asked for. From index 190
        // there are 200 - 190 = 10 slots left, so 15 patches give a count of 10 and leave out 5.
        // The text counts slots from 1, hence 191-200.
        int count, leftOut;
        const char* text;
    } cases[] = {
        {9, 15, 15, 0, "slots 10-24"}, {0, 1, 1, 0, "slot 1"},           {190, 15, 10, 5, "slots 191-200"},
        {199, 3, 1, 2, "slot 200"},    {0, 250, 200, 50, "slots 1-200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VRELibrarySlotRun run = VRELibrarySlotRunFrom(c.first, c.patches);
        EXPECT_EQ(run.first, c.first);
        EXPECT_EQ(run.count, c.count);
        EXPECT_EQ(run.leftOut, c.leftOut);
        EXPECT_EQ(VRELibrarySlotRunText(run), c.text);
    }
    // No slot to start from: nothing goes.
    EXPECT_EQ(VRELibrarySlotRunFrom(-1, 4).count, 0);
    EXPECT_EQ(VRELibrarySlotRunFrom(200, 4).count, 0);
}

// Loads are rounded to a whole percent and held between 0 and 999: 12.4 shows 12, 12.6 shows 13,
// -3 shows 0 and 5000 shows 999.
TEST(LibraryLogic, RowTexts) {
    struct Case {
        std::vector<std::string> tags;
        float load;
        int64_t count;
        const char* tagsText;
        const char* loadText;
        const char* countText;
    };
    const Case cases[] = {
        {{}, 0.0f, 0, "", "0 %", "No patch found"},
        {{"warm"}, 12.4f, 1, "#warm", "12 %", "1 patch"},
        {{"pad", "warm"}, 12.6f, 999, "#pad #warm", "13 %", "999 patches"},
        {{"a"}, -3.0f, 1000, "#a", "0 %", "1,000 patches"},
        {{}, 5000.0f, 123456789, "", "999 %", "123,456,789 patches"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VRELibraryTagsText(c.tags), c.tagsText);
        EXPECT_EQ(VRELibraryLoadText(c.load), c.loadText);
        EXPECT_EQ(VRELibraryCountText(c.count), c.countText);
    }
}

// A fake library of `size` rows named by their index, recording each fetch.
struct FakeResults {
    // Read at each fetch, so a test can shrink the library after the pages have been told its
    // size.
    int64_t size;
    std::vector<std::pair<int64_t, int64_t>> fetches;
    // The returned function holds a pointer to this object, so the object must stay in place for
    // as long as the pages may fetch through it.
    VRELibraryResultPages::Fetch fetch() {
        return [this](int64_t offset, int64_t limit) {
            fetches.push_back({offset, limit});
            std::vector<VRELibraryEntry> rows;
            for (int64_t i = offset; i < std::min(size, offset + limit); ++i) {
                VRELibraryEntry e;
                e.id = i + 1;
                e.name = std::to_string(i);
                rows.push_back(e);
            }
            return rows;
        };
    }
};

TEST(LibraryLogic, PagesAreFetchedAsRowsAreShownAndFewAreKept) {
    constexpr int64_t page = VRELibraryResultPages::pageSize;
    FakeResults results{100000, {}};
    VRELibraryResultPages pages;
    pages.reset(results.size, results.fetch());
    EXPECT_TRUE(results.fetches.empty()) << "nothing is read before a row is shown";

    // Rows of one page come from one fetch of that page.
    for (int64_t i = page; i < 2 * page; ++i) ASSERT_EQ(pages.row(i)->name, std::to_string(i));
    ASSERT_EQ(results.fetches.size(), 1u);
    // The pair is offset and limit: the second page starts one page size in and is one page long,
    // so both are equal.
    EXPECT_EQ(results.fetches[0], std::make_pair(page, page));

    // Scrolling through the whole list keeps only a few pages.
    for (int64_t i = 0; i < results.size; i += 97) ASSERT_EQ(pages.row(i)->id, i + 1);
    EXPECT_LE(pages.pagesHeld(), VRELibraryResultPages::pagesKept);
    EXPECT_EQ(pages.row(results.size - 1)->name, std::to_string(results.size - 1));

    // The page in use stays while others come and go.
    pages.row(0);
    // Page 0 is loaded by now, so with the record cleared any later fetch at offset 0 is a reload.
    results.fetches.clear();
    for (int64_t p = 0; p < 20; ++p) {
        // Row 0 is touched again before each jump, which keeps page 0 recently used when another
        // page needs room.
        pages.row(0);
        pages.row(p * page * 10);
    }
    for (const auto& f : results.fetches) EXPECT_NE(f.first, 0) << "the page in use was dropped";

    // Out of range, and a page that came back short (the library shrank since the count).
    EXPECT_EQ(pages.row(-1), nullptr);
    EXPECT_EQ(pages.row(results.size), nullptr);
    // The fetch function sees this new size, while the reset below still announces a full page.
    // Rows 0 to 9 arrive, and row 10 is null although it lies under the announced count. The reset
    // must also forget the old rows, since page 0 was held with its row 10 until now.
    results.size = 10;
    pages.reset(page, results.fetch());
    EXPECT_NE(pages.row(9), nullptr);
    EXPECT_EQ(pages.row(10), nullptr);
    pages.reset(0, results.fetch());
    EXPECT_EQ(pages.row(0), nullptr);
}

} // namespace

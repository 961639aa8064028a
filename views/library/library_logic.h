#pragma once
// The Library panel's plain logic: what the search field's text asks of the library, the
// texts of a result row, and the pages of results a virtual list fetches as rows are shown.
#include "library/library.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The search field's words. Plain words match names (anywhere in a word, so a word still
// being typed already matches); a word starting with "^" makes them match the beginnings of
// words instead. "tag:WORD" and "module:WORD" (or "has:WORD") filter by tag and by a module
// type used, "fav" alone keeps favourites, "rating:3" patches rated three stars or more,
// "load:<50", "load:>20" and "load:20-50" by estimated load (percent), "source:import" by
// where a patch was met (a source's word or an unambiguous part of it), "since:2026-01-01"
// and "until:2026-02-01" by the day it was met (the local clock's days, both ends included).
// "sort:name|date|rating|load" orders the results (dates newest first, ratings best first;
// "sort:-date" turns it round). A value may be quoted to hold spaces
// ("module:\"Granular processor\""). A filter word whose value is not (yet) one is left out.
// "slot:N" (N from 1) asks for the history of slot N instead of a search.
VRELibraryQuery VRELibraryQueryFromSearch(const std::string& text);
// The search field's words as the field's tooltip lists them.
extern const char* const VRELibrarySearchSyntax;
// The slot (from 0) whose history the search asks for: the last "slot:N" word with N a slot
// of the bank; nullopt for a plain search.
std::optional<int> VRELibraryHistorySlotFromSearch(const std::string& text);

// Where a run of patches goes when sent into the device from a slot on: the slots that hold
// them (the bank ends at 200, so the last ones may not fit).
struct VRELibrarySlotRun {
    int first = 0;
    int count = 0;   // slots written
    int leftOut = 0; // patches past the end of the bank
};
VRELibrarySlotRun VRELibrarySlotRunFrom(int first, size_t patches);
// "slot 10", "slots 10-24": as the user counts them, from 1.
std::string VRELibrarySlotRunText(const VRELibrarySlotRun& run);
// "2026-12-18 14:03": a moment as the local clock showed it.
std::string VRELibraryTimeText(int64_t timeMs);

// "#warm #pad": the tags as a row shows them.
std::string VRELibraryTagsText(const std::vector<std::string>& tags);
// "12 %": the estimated load, rounded to a whole percent.
std::string VRELibraryLoadText(float load);
// "12,345 patches", "1 patch", "No patch found".
std::string VRELibraryCountText(int64_t count);

// The results of one search, fetched a page at a time as rows are asked for, with only the
// most recently used pages kept, so that a list of 100,000 results holds a few pages.
class VRELibraryResultPages {
public:
    // offset, limit -> the rows there.
    using Fetch = std::function<std::vector<VRELibraryEntry>(int64_t offset, int64_t limit)>;

    static constexpr int64_t pageSize = 64;
    static constexpr size_t pagesKept = 8;

    // A new search with this many results; forgets every page.
    void reset(int64_t total, Fetch fetch);
    int64_t total() const { return total_; }
    // The row, fetching its page when it is not kept; null past the end or when the page
    // came back short (the library changed since the count).
    const VRELibraryEntry* row(int64_t index);
    size_t pagesHeld() const { return pages.size(); }

private:
    struct Page {
        std::vector<VRELibraryEntry> rows;
        uint64_t used = 0;
    };
    int64_t total_ = 0;
    Fetch fetch;
    std::map<int64_t, Page> pages;
    uint64_t useCount = 0;
};

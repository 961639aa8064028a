/*
 * Turns typed search text into a library query, formats values for display, and caches result rows
 * by page. Text is first cut into words; the query parser and the slot parser each walk the same
 * words and pick out what concerns them. Values are checked for length and characters before they
 * are converted, so half typed input is ignored instead of throwing. The page cache knows nothing
 * of queries: it holds a total and a fetch function, and is reset for each new search.
 */
#include "views/library/library_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Splits on spaces, keeping quoted runs whole (the quotes are dropped).
std::vector<std::string> searchWords(const std::string& text) {
    // A quote may open in the middle of a word: module:"Granular processor" comes out as the one
    // word module:Granular processor. A quote left open takes in the rest of the text.
    std::vector<std::string> words;
    std::string word;
    // any tells an empty quoted word, which is pushed, from the gap between two spaces, which is
    // not.
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// Only s is lowered for the comparison, so prefix has to be given in lower case. rest keeps the
// typed case (TAG:Warm gives Warm) and is left alone when there is no match.
bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    rest = s.substr(p.size());
    return true;
}

} // namespace

namespace {

// A plain number (digits, one point at most) of six characters at most, or nothing.
std::optional<float> number(const std::string& text) {
    // Six characters of digits and a point cannot leave the range of a float, so stof has nothing
    // to throw on.
    if (text.empty() || text.size() > 6) return std::nullopt;
    size_t dot = 0;
    for (char c : text)
        if (c == '.')
            ++dot;
        else if (c < '0' || c > '9')
            return std::nullopt;
    if (dot > 1 || text == ".") return std::nullopt;
    return std::stof(text);
}

// "YYYY-MM-DD" as the local clock's first (or last) millisecond of that day.
std::optional<int64_t> localDay(const std::string& text, bool endOfDay) {
    // The fixed length and the digit check come first, so the stoi calls below get digits alone.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::tm t{};
    t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(text.substr(8, 2));
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31) return std::nullopt;
    // A day's end is the next midnight less one millisecond, which also holds for days of 23 or 25
    // hours when the clocks change.
    if (endOfDay) ++t.tm_mday; // mktime carries it into the next month
    // -1 lets mktime find out whether summer time applies on that day; the 0 from t{} would put
    // summer days an hour off.
    t.tm_isdst = -1;
    const std::time_t start = std::mktime(&t);
    if (start == std::time_t(-1)) return std::nullopt;
    return int64_t(start) * 1000 - (endOfDay ? 1 : 0);
}

struct SortWord {
    const char* word;
    VRELibrarySort sort;
    bool descending; // the order the word means alone; "sort:-WORD" turns it round
};
constexpr SortWord sortWords[] = {
    {"name", VRELibrarySort::name, false},
    {"date", VRELibrarySort::dateMet, true},  // newest first
    {"rating", VRELibrarySort::rating, true}, // best first
    {"load", VRELibrarySort::load, false},    // lightest first
};

} // namespace

const char* const VRELibrarySearchSyntax =
    "Words match any part of a name; ^word matches the start of a word.\n"
    "tag:warm, has:granular_processor (or module:\"Granular processor\"), fav\n"
    "rating:3 (three stars or more), load:<50, load:>20, load:20-50\n"
    "source:import (save, dump, bank, clipboard, randomize, manual, file-export)\n"
    "since:2026-01-01, until:2026-02-01\n"
    "sort:name, sort:date (newest first), sort:rating (best first), sort:load; sort:-date reverses\n"
    "slot:12 lists the saves into slot 12";

// A word with a known prefix is used up even when its value is unusable, so a half typed "rating:"
// is not searched for as a name. Tags and modules add up over several words, while for the other
// filters the last usable word wins.
VRELibraryQuery VRELibraryQueryFromSearch(const std::string& text) {
    VRELibraryQuery q;
    q.match = VRELibraryNameMatch::substring;
    std::string names;
    for (const std::string& typed : searchWords(text)) {
        std::string word = typed, value;
        if (startsWith(word, "tag:", value)) {
            if (!value.empty()) q.tags.push_back(value);
        } else if (startsWith(word, "module:", value) || startsWith(word, "has:", value)) {
            if (!value.empty()) q.modules.push_back(value);
        } else if (startsWith(word, "slot:", value)) {
            // The history's word, not a name.
        } else if (startsWith(word, "rating:", value)) {
            // "3+" means the same as "3", as minRating is a lower bound already.
            if (value.size() == 2 && value[1] == '+') value.pop_back();
            if (value.size() == 1 && value[0] >= '0' && value[0] <= char('0' + VRELibrary::ratingMax))
                q.minRating = value[0] - '0';
        } else if (startsWith(word, "load:", value)) {
            // The search starts at 1 so that a dash in front is not taken for the middle of a
            // range.
            const size_t dash = value.find('-', 1);
            if (!value.empty() && (value[0] == '<' || value[0] == '>')) {
                // An equals sign is skipped: "<=50" and "<50" set the same limit.
                if (const auto n = number(value.substr(value.size() > 1 && value[1] == '=' ? 2 : 1)))
                    (value[0] == '<' ? q.maxLoad : q.minLoad) = *n;
            } else if (dash != std::string::npos) {
                // Both ends have to read as numbers; "20-" changes neither limit.
                const auto low = number(value.substr(0, dash)), high = number(value.substr(dash + 1));
                if (low && high) {
                    q.minLoad = *low;
                    q.maxLoad = *high;
                }
            }
        } else if (startsWith(word, "source:", value)) {
            if (const auto source = VRELibrarySourceFromWord(value)) q.source = *source;
        } else if (startsWith(word, "since:", value)) {
            if (const auto ms = localDay(value, false)) q.metFromMs = *ms;
        } else if (startsWith(word, "until:", value)) {
            if (const auto ms = localDay(value, true)) q.metToMs = *ms;
        } else if (startsWith(word, "sort:", value)) {
            const bool reversed = !value.empty() && value[0] == '-';
            std::string rest;
            // An empty rest asks for the whole word: "sort:names" leaves "s" over and sets
            // nothing.
            for (const SortWord& s : sortWords)
                if (startsWith(value.substr(reversed ? 1 : 0), s.word, rest) && rest.empty()) {
                    q.sort = s.sort;
                    // Unequal flips the word's own order: date is descending, so "-date" gives
                    // true != true, ascending.
                    q.descending = s.descending != reversed;
                }
        } else if (word == "fav" || word == "FAV" || word == "Fav") {
            q.favouritesOnly = true;
        } else {
            // "^warm": the name words match the beginnings of words.
            if (!word.empty() && word[0] == '^') {
                // The match mode belongs to the whole query, so one "^" word changes how the plain
                // words beside it match too. A bare "^" switches it without adding a name.
                q.match = VRELibraryNameMatch::prefix;
                word.erase(0, 1);
                if (word.empty()) continue;
            }
            if (!names.empty()) names += ' ';
            names += word;
        }
    }
    q.text = names;
    return q;
}

std::optional<int> VRELibraryHistorySlotFromSearch(const std::string& text) {
    std::optional<int> slot;
    for (const std::string& word : searchWords(text)) {
        std::string value;
        // Three characters at most, all digits by the next check, keep stoi from throwing.
        if (!startsWith(word, "slot:", value) || value.empty() || value.size() > 3) continue;
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        const int n = std::stoi(value);
        // Typed slots count from 1, so "slot:12" gives 11. A number outside the bank leaves an
        // earlier slot word in force.
        if (n >= 1 && n <= int(synth_patch_bank_size)) slot = n - 1;
    }
    return slot;
}

VRELibrarySlotRun VRELibrarySlotRunFrom(int first, size_t patches) {
    VRELibrarySlotRun run;
    if (first < 0 || first >= int(synth_patch_bank_size)) {
        // count stays 0 here, which tells the caller that nothing can be sent. The cap at the
        // bank's size, here and below, keeps the cast to int in range.
        run.leftOut = int(std::min<size_t>(patches, synth_patch_bank_size));
        return run;
    }
    run.first = first;
    // In a bank of 200, 15 patches from first 190 find room for 10: count is 10 and leftOut 5.
    const size_t room = synth_patch_bank_size - size_t(first);
    run.count = int(std::min(patches, room));
    run.leftOut = int(std::min<size_t>(patches - size_t(run.count), synth_patch_bank_size));
    return run;
}

std::string VRELibrarySlotRunText(const VRELibrarySlotRun& run) {
    if (run.count <= 1) return "slot " + std::to_string(run.first + 1);
    return "slots " + std::to_string(run.first + 1) + "-" + std::to_string(run.first + run.count);
}

std::string VRELibraryTimeText(int64_t timeMs) {
    const std::time_t seconds = std::time_t(timeMs / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string VRELibraryTagsText(const std::vector<std::string>& tags) {
    std::string out;
    for (const std::string& tag : tags) {
        if (!out.empty()) out += ' ';
        out += '#';
        out += tag;
    }
    return out;
}

std::string VRELibraryLoadText(float load) {
    // NaN, infinite and negative loads show as 0 %.
    if (!std::isfinite(load) || load < 0) load = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", double(std::min(load, 999.0f)));
    return text;
}

std::string VRELibraryCountText(int64_t count) {
    if (count <= 0) return "No patch found";
    if (count == 1) return "1 patch";
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits is left: in 12345 that is at i = 2. The
        // test for i > 0 keeps one from leading 123.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + " patches";
}

void VRELibraryResultPages::reset(int64_t total, Fetch f) {
    total_ = total > 0 ? total : 0;
    fetch = std::move(f);
    // Pages are keyed by offset alone, so rows kept from the last search would pass for rows of
    // the new one.
    pages.clear();
}

// The pointer leads into a kept page, and a later call may drop that page to make room. Copy
// whatever has to outlast the next call.
const VRELibraryEntry* VRELibraryResultPages::row(int64_t index) {
    if (index < 0 || index >= total_ || !fetch) return nullptr;
    // Rounds down to the start of the page: index 130 lies in the page from 128, at place 2.
    const int64_t first = index - index % pageSize;
    auto found = pages.find(first);
    if (found == pages.end()) {
        // The page with the lowest use number goes before the new one comes in, so no more than
        // pagesKept are held.
        if (pages.size() >= pagesKept) {
            auto oldest = pages.begin();
            for (auto i = pages.begin(); i != pages.end(); ++i)
                if (i->second.used < oldest->second.used) oldest = i;
            pages.erase(oldest);
        }
        // A short or empty page is kept like a full one, so a failed fetch is not repeated at each
        // repaint.
        found = pages.emplace(first, Page{fetch(first, pageSize), 0}).first;
    }
    found->second.used = ++useCount;
    const size_t at = size_t(index - first);
    return at < found->second.rows.size() ? &found->second.rows[at] : nullptr;
}

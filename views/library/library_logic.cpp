#include "views/library/library_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Splits on spaces, keeping quoted runs whole (the quotes are dropped).
std::vector<std::string> searchWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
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

bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    if (s.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    rest = s.substr(p.size());
    return true;
}

} // namespace

VRELibraryQuery VRELibraryQueryFromSearch(const std::string& text) {
    VRELibraryQuery q;
    q.match = VRELibraryNameMatch::substring;
    std::string names;
    for (const std::string& word : searchWords(text)) {
        std::string value;
        if (startsWith(word, "tag:", value)) {
            if (!value.empty()) q.tags.push_back(value);
        } else if (startsWith(word, "module:", value) || startsWith(word, "has:", value)) {
            if (!value.empty()) q.modules.push_back(value);
        } else if (startsWith(word, "slot:", value)) {
            // The history's word, not a name.
        } else if (word == "fav" || word == "FAV" || word == "Fav") {
            q.favouritesOnly = true;
        } else {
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
        if (!startsWith(word, "slot:", value) || value.empty() || value.size() > 3) continue;
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        const int n = std::stoi(value);
        if (n >= 1 && n <= int(synth_patch_bank_size)) slot = n - 1;
    }
    return slot;
}

VRELibrarySlotRun VRELibrarySlotRunFrom(int first, size_t patches) {
    VRELibrarySlotRun run;
    if (first < 0 || first >= int(synth_patch_bank_size)) {
        run.leftOut = int(std::min<size_t>(patches, synth_patch_bank_size));
        return run;
    }
    run.first = first;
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
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + " patches";
}

void VRELibraryResultPages::reset(int64_t total, Fetch f) {
    total_ = total > 0 ? total : 0;
    fetch = std::move(f);
    pages.clear();
}

const VRELibraryEntry* VRELibraryResultPages::row(int64_t index) {
    if (index < 0 || index >= total_ || !fetch) return nullptr;
    const int64_t first = index - index % pageSize;
    auto found = pages.find(first);
    if (found == pages.end()) {
        if (pages.size() >= pagesKept) {
            auto oldest = pages.begin();
            for (auto i = pages.begin(); i != pages.end(); ++i)
                if (i->second.used < oldest->second.used) oldest = i;
            pages.erase(oldest);
        }
        found = pages.emplace(first, Page{fetch(first, pageSize), 0}).first;
    }
    found->second.used = ++useCount;
    const size_t at = size_t(index - first);
    return at < found->second.rows.size() ? &found->second.rows[at] : nullptr;
}

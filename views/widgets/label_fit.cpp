/*
 * Fits a label by asking the caller's measure about one candidate text after another. VREFitLabel
 * drives it: the full text goes through the sizes first, then each round splits the current text
 * into words, swaps one for its table form in matching case and tries the sizes again, and at last
 * characters are dropped from the end. Positions and lengths are counted in UTF-8 bytes, so a cut
 * has to land on the start of a character. Nothing is kept between calls except the constant
 * default table.
 */
#include "views/widgets/label_fit.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const ellipsis = "\xE2\x80\xA6";

// The separators are ASCII, so none of them can match a byte inside a multi-byte UTF-8 character.
bool is_separator(char c) { return c == ' ' || c == '.' || c == '/' || c == '-' || c == '_'; }

bool equal_ignoring_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together, or "VOL" would match the table word "VOLUME".
    return i == a.size() && b[i] == 0;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// A short form in the case of the word it replaces: capitals for capitals, small letters
// for small letters, a capital first for a capitalised word; for any other mix ("MTXalt")
// as the table writes it.
std::string in_case_of(const std::string& original, const char* short_form) {
    std::string out(short_form);
    bool lower = false, upper = false, upperAfterFirst = false;
    for (size_t i = 0; i < original.size(); ++i) {
        lower = lower || is_lower(original[i]);
        upper = upper || is_upper(original[i]);
        upperAfterFirst = upperAfterFirst || (i > 0 && is_upper(original[i]));
    }
    // "Damping" is capitalised, "DAMPING" is not because a capital follows the first letter.
    const bool capitalised = !original.empty() && is_upper(original[0]) && !upperAfterFirst;
    if (upper && lower && !capitalised) return out;
    // "DAMPING" gives "DAMP" and "damping" gives "damp"; "Damping" is lowered here and gets its
    // capital back below, as "Damp".
    for (char& c : out)
        c = char(upper && !lower ? std::toupper(static_cast<unsigned char>(c))
                                 : std::tolower(static_cast<unsigned char>(c)));
    if (capitalised && lower && !out.empty()) out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

struct Word {
    size_t start;
    size_t length;
};

// Byte ranges of the runs between separators: "V.FOLLOW" gives {0, 1} and {2, 6}. They hold only
// for the text passed in, so they are computed again after each replacement.
std::vector<Word> words_of(const std::string& text) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        if (i > start) out.push_back({start, i - start});
    }
    return out;
}

// The largest size from normal down to floor at which text fits, or a negative number.
float fitting_size(const std::string& text, float width, const VRETextMeasure& measure, float normal, float floor) {
    for (float size = normal;; size -= 0.5f) {
        // The last step is clamped so the floor itself is tried: from 10 down to 8.8 the sizes are
        // 10, 9.5, 9 and 8.8.
        if (size < floor) size = floor;
        if (measure(text, size) <= width) return size;
        if (size <= floor) return -1.0f;
    }
}

// The start of the UTF-8 character before position end.
size_t previous_character(const std::string& text, size_t end) {
    // end must be above 0, or the subtraction wraps. Continuation bytes have the form 10xxxxxx and
    // are stepped over back to the lead byte.
    size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

} // namespace

const std::vector<VRELabelAbbreviation>& VRELabelAbbreviations() {
    static const std::vector<VRELabelAbbreviation> table = {
        {"ATTACK", "ATK"},     {"AMOUNT", "AMT"},    {"BALANCE", "BAL"},   {"BITCRUSH", "CRUSH"},
        {"DAMPING", "DAMP"},   {"DECAY", "DEC"},     {"DEPTH", "DPT"},     {"DISTANCE", "DIST"},
        {"EXPRESSION", "EXP"}, {"FEEDBACK", "FDBK"}, {"FOLLOW", "FOL"},    {"FREQUENCY", "FREQ"},
        {"FRICTION", "FRIC"},  {"LOOKAHD", "LOOK"},  {"LOWPASS", "LP"},    {"MATRIX", "MTX"},
        {"OVRFLOW", "OVFL"},   {"PARAM", "PAR"},     {"PEAKFRQ", "PKFRQ"}, {"PEAKGAIN", "PKGAIN"},
        {"POSITION", "POS"},   {"RANDOM", "RND"},    {"RELEASE", "REL"},   {"RESONANCE", "RES"},
        {"SELFMOD", "SMOD"},   {"SMOOTH", "SMTH"},   {"SUSTAIN", "SUS"},   {"THRESHOLD", "THRS"},
        {"TOPOLOGY", "TOPO"},  {"VELOCITY", "VEL"},  {"VOLUME", "VOL"},    {"WAVETBL", "WTBL"},
        {"CURVE", "CRV"},      {"VELENV", "VENV"},   {"MTXalt", "MTX2"},   {"PATCH", "PTCH"},
    };
    return table;
}

VREFittedLabel VREFitLabel(const std::string& text, float width, const VRETextMeasure& measure, float normalSize,
                           float floorSize, const std::vector<VRELabelAbbreviation>& table) {
    VREFittedLabel out;
    // fitting_size would otherwise raise its first size to a floor above the normal size.
    floorSize = std::min(floorSize, normalSize);
    out.fontSize = floorSize;
    // Calling an empty std::function throws, so this case returns before anything is measured.
    if (!measure || text.empty()) {
        out.fontSize = normalSize;
        return out;
    }
    if (const float size = fitting_size(text, width, measure, normalSize, floorSize); size > 0.0f) {
        out.fontSize = size;
        out.text = text;
        return out;
    }

    // Abbreviate one word at a time, the longest first, until the text fits.
    std::string current = text;
    // Each round makes the text strictly shorter, because a short form counts only when it has
    // fewer bytes than its word, so the loop ends even if a short form is itself in the table.
    for (;;) {
        const std::vector<Word> words = words_of(current);
        const Word* longest = nullptr;
        const char* replacement = nullptr;
        // "DAMPING POSITION" becomes "DAMPING POS" in the first round and "DAMP POS" in the
        // second. Among words of equal length the first one wins, since only a greater length
        // replaces the choice.
        for (const Word& w : words) {
            const std::string word = current.substr(w.start, w.length);
            for (const VRELabelAbbreviation& a : table)
                if (equal_ignoring_case(word, a.word) && std::string(a.short_form).size() < word.size() &&
                    (longest == nullptr || w.length > longest->length)) {
                    longest = &w;
                    replacement = a.short_form;
                }
        }
        if (longest == nullptr) break;
        current = current.substr(0, longest->start) +
                  in_case_of(current.substr(longest->start, longest->length), replacement) +
                  current.substr(longest->start + longest->length);
        if (const float size = fitting_size(current, width, measure, normalSize, floorSize); size > 0.0f) {
            out.fontSize = size;
            out.text = current;
            out.shortened = true;
            return out;
        }
    }

    // Cut at the floor size.
    out.shortened = true;
    // Works on the abbreviated text, which is known not to fit, so at least one character goes at
    // once. Separators left at the end are dropped too: "DAMP POS" can become "DAMP…" but not
    // "DAMP …". The last pass has end at 0 and measures the ellipsis alone.
    for (size_t end = current.size(); end > 0;) {
        end = previous_character(current, end);
        std::string cut = current.substr(0, end);
        while (!cut.empty() && is_separator(cut.back())) cut.pop_back();
        cut += ellipsis;
        if (measure(cut, floorSize) <= width) {
            out.text = cut;
            return out;
        }
    }
    return out;
}

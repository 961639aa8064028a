#include "views/widgets/typed_value.h"

#include "model/format.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/widget_logic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Longer texts are no value anyone types; refusing them keeps the work bounded.
constexpr size_t typed_text_limit = 64;

enum class Dimension { none, any, percent, frequency, time, decibel, semitone, cent, bit, factor, ratio };

// How the number was written: without a unit, with "k" alone, or with a unit.
enum class UnitForm { bare, kilo, given };

struct Quantity {
    double value = 0.0; // in the dimension's base unit (Hz, s); as written when bare
    Dimension dimension = Dimension::none;
    double scale = 1.0; // the written unit in base units (0.001 for ms), 1 for compound times
    UnitForm form = UnitForm::bare;
};

struct Unit {
    const char* word;
    Dimension dimension;
    double scale;
};

const Unit units[] = {
    {"%", Dimension::percent, 1.0},        {"hz", Dimension::frequency, 1.0},
    {"khz", Dimension::frequency, 1000.0}, {"ms", Dimension::time, 0.001},
    {"s", Dimension::time, 1.0},           {"sec", Dimension::time, 1.0},
    {"secs", Dimension::time, 1.0},        {"second", Dimension::time, 1.0},
    {"seconds", Dimension::time, 1.0},     {"m", Dimension::time, 60.0},
    {"min", Dimension::time, 60.0},        {"mins", Dimension::time, 60.0},
    {"h", Dimension::time, 3600.0},        {"hr", Dimension::time, 3600.0},
    {"hours", Dimension::time, 3600.0},    {"hour", Dimension::time, 3600.0},
    {"db", Dimension::decibel, 1.0},       {"st", Dimension::semitone, 1.0},
    {"semi", Dimension::semitone, 1.0},    {"semitones", Dimension::semitone, 1.0},
    {"cent", Dimension::cent, 1.0},        {"cents", Dimension::cent, 1.0},
    {"ct", Dimension::cent, 1.0},          {"bit", Dimension::bit, 1.0},
    {"bits", Dimension::bit, 1.0},         {"x", Dimension::factor, 1.0},
};

// Words before a number that give its sign (a pan's side, a fade's direction) or say
// nothing ("Every" of a period, "Velocity =").
struct Lead {
    const char* word;
    double sign;
};
const Lead leads[] = {
    {"fade-out", -1.0}, {"fade out", -1.0}, {"fade-in", 1.0}, {"fade in", 1.0}, {"velocity =", 1.0}, {"every", 1.0},
    {"left", -1.0},     {"right", 1.0},     {"out", -1.0},    {"in", 1.0},      {"l", -1.0},         {"r", 1.0},
};

// Whole texts that stand for a quantity.
struct Word {
    const char* word;
    Quantity quantity;
};
const Word words[] = {
    {"center", {0.0, Dimension::any, 1.0, UnitForm::given}},
    {"centre", {0.0, Dimension::any, 1.0, UnitForm::given}},
    {"every second", {1.0, Dimension::time, 1.0, UnitForm::given}},
    {"every day", {86400.0, Dimension::time, 1.0, UnitForm::given}},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

// Lower case, no leading or trailing space, every run of white space one space.
std::string normalised(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return out;
}

class Reader {
public:
    explicit Reader(const std::string& s) : s(s) {}

    void skipSpaces() {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    bool atEnd() const { return i >= s.size(); }
    char peek() const { return i < s.size() ? s[i] : '\0'; }

    // A word that ends where a number or the text may start.
    bool take(const char* word) {
        const std::string w(word);
        if (s.compare(i, w.size(), w) != 0) return false;
        const char next = i + w.size() < s.size() ? s[i + w.size()] : '\0';
        if (is_letter(next)) return false;
        i += w.size();
        return true;
    }

    // [+-] then inf, 0x hexadecimal or a decimal with '.' or ','.
    bool number(double& value) {
        size_t j = i;
        double sign = 1.0;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) sign = s[j++] == '-' ? -1.0 : 1.0;
        if (s.compare(j, 3, "inf") == 0) {
            i = j + 3;
            value = sign * std::numeric_limits<double>::infinity();
            return true;
        }
        if (s.compare(j, 2, "0x") == 0 && j + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[j + 2]))) {
            j += 2;
            double v = 0.0;
            while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) {
                const char c = s[j++];
                v = v * 16.0 + (is_digit(c) ? c - '0' : c - 'a' + 10);
            }
            i = j;
            value = sign * v;
            return true;
        }
        std::string digits;
        while (j < s.size() && is_digit(s[j])) digits += s[j++];
        if (j + 1 < s.size() && (s[j] == '.' || s[j] == ',') && is_digit(s[j + 1])) {
            digits += '.';
            ++j;
            while (j < s.size() && is_digit(s[j])) digits += s[j++];
        }
        if (digits.empty() || digits == ".") return false;
        if (digits.size() > 24) return false;
        i = j;
        value = sign * std::strtod(digits.c_str(), nullptr);
        return true;
    }

    // A unit after a number: "%", ":1", "k" or a word of the table. False for anything else;
    // none leaves form bare.
    bool unit(Quantity& q) {
        if (peek() == '%') {
            ++i;
            q = {0.0, Dimension::percent, 1.0, UnitForm::given};
            return true;
        }
        if (peek() == ':') {
            if (s.compare(i, 2, ":1") != 0 || (i + 2 < s.size() && is_digit(s[i + 2]))) return false;
            i += 2;
            q = {0.0, Dimension::ratio, 1.0, UnitForm::given};
            return true;
        }
        size_t j = i;
        while (j < s.size() && is_letter(s[j])) ++j;
        const std::string w = s.substr(i, j - i);
        if (w.empty()) {
            q = {};
            return true;
        }
        if (w == "k") {
            i = j;
            q = {0.0, Dimension::none, 1000.0, UnitForm::kilo};
            return true;
        }
        for (const Unit& u : units)
            if (w == u.word) {
                i = j;
                q = {0.0, u.dimension, u.scale, UnitForm::given};
                return true;
            }
        return false;
    }

    // What may follow a quantity: nothing, a part in parentheses ("60 (C3)"), or after a
    // bare list number a name ("01. Male").
    bool tailAllowed(bool bare) const {
        if (i >= s.size()) return true;
        if (s[i] == '(' && s.back() == ')') return true;
        return bare && s.compare(i, 2, ". ") == 0 && i + 2 < s.size() && is_letter(s[i + 2]);
    }

    size_t position() const { return i; }
    void skipOneSpace() {
        if (peek() == ' ') ++i;
    }

private:
    const std::string& s;
    size_t i = 0;
};

// The quantity a normalised text states, or nothing.
std::optional<Quantity> quantity_of(const std::string& s) {
    for (const Word& w : words)
        if (s == w.word) return w.quantity;
    Reader r(s);
    double sign = 1.0;
    for (const Lead& l : leads)
        if (r.take(l.word)) {
            sign = l.sign;
            break;
        }
    r.skipSpaces();
    Quantity total;
    int terms = 0;
    for (;;) {
        double v = 0.0;
        if (!r.number(v)) return std::nullopt;
        r.skipSpaces();
        Quantity u;
        if (!r.unit(u)) return std::nullopt;
        // Only times combine ("2m30s"), and every part then has its unit.
        if (terms > 0 && u.dimension != Dimension::time) return std::nullopt;
        if (terms == 0) {
            total = u;
            total.value = v * (u.form == UnitForm::given ? u.scale : 1.0);
        } else {
            total.value += v * u.scale;
            total.scale = 1.0;
        }
        ++terms;
        r.skipSpaces();
        if (u.dimension != Dimension::time || !(is_digit(r.peek()) || r.peek() == '.')) break;
        if (std::isinf(v)) return std::nullopt;
    }
    if (!r.tailAllowed(total.form == UnitForm::bare)) return std::nullopt;
    if (std::isnan(total.value)) return std::nullopt;
    total.value *= sign;
    return total;
}

// The texts that name a shown value: the text, the part in its trailing parentheses and
// the name after a leading list number ("01. Male" -> "male").
std::vector<std::string> aliases_of(const std::string& shown) {
    std::vector<std::string> out{shown};
    if (!shown.empty() && shown.back() == ')') {
        const size_t open = shown.rfind('(');
        if (open != std::string::npos) out.push_back(normalised(shown.substr(open + 1, shown.size() - open - 2)));
    }
    size_t k = 0;
    while (k < shown.size() && is_digit(shown[k])) ++k;
    if (k > 0 && k + 1 < shown.size() && shown[k] == '.' && shown[k + 1] == ' ') out.push_back(shown.substr(k + 2));
    return out;
}

struct Candidate {
    int value = 0;
    std::string shown; // normalised
    std::vector<std::string> names;
    std::optional<Quantity> quantity; // filled only when the text is read as a number
};

// Of the values, the one nearest current (the lower on a tie).
int nearest_to_current(const std::vector<int>& values, int current) {
    int best = values.front();
    for (int v : values)
        if (std::abs(v - current) < std::abs(best - current)) best = v;
    return best;
}

std::vector<Candidate> candidates_of(const synth_metapatch_type_t* type, synth_metapatch_param_coords_t coords,
                                     const uint8_t* data) {
    std::vector<Candidate> out;
    const VREParamRange range = VREParamRangeFor(type);
    const bool ordinal = type->kind == synth_metapatch_type_kind_ordinal;
    for (int v = range.minimum; v <= range.maximum; ++v) {
        if (ordinal && !VREOrdinalValueAvailable(type, uint8_t(v), data)) continue;
        char text[256];
        const int n = synth_metapatch_type_value_format(text, sizeof text, type, uint8_t(v), coords, data);
        Candidate c;
        c.value = v;
        c.shown = normalised(n > 0 ? std::string(text) : std::string());
        c.names = aliases_of(c.shown);
        if (ordinal && type->values != nullptr && uint32_t(v) < type->value_count) {
            const synth_metapatch_type_ordinal_value_t& value = type->values[v];
            for (const char* name : {value.name, value.short_name, value.identifier})
                if (name != nullptr && *name != 0) c.names.push_back(normalised(name));
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The unit a bare number is read in: the smallest unit the display shows in the
// dimension of the current value's text (of the nearest value with a unit when the
// current text has none): Hz on a cutoff, ms on a time.
std::optional<Quantity> reference_unit(const std::vector<Candidate>& candidates, int current) {
    const Quantity* nearest = nullptr;
    int distance = 0;
    for (const Candidate& c : candidates) {
        if (!c.quantity || c.quantity->dimension == Dimension::any) continue;
        const int d = std::abs(c.value - current);
        if (nearest == nullptr || d < distance) {
            nearest = &*c.quantity;
            distance = d;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    Quantity unit = *nearest;
    for (const Candidate& c : candidates)
        if (c.quantity && c.quantity->dimension == unit.dimension) unit.scale = std::min(unit.scale, c.quantity->scale);
    return unit;
}

std::optional<int> nearest_quantity(const std::vector<Candidate>& candidates, Quantity typed, int current) {
    const std::optional<Quantity> reference = reference_unit(candidates, current);
    if (!reference) return std::nullopt; // the display shows no numbers
    if (typed.form != UnitForm::given) {
        typed.dimension = reference->dimension;
        typed.value *= typed.form == UnitForm::kilo ? 1000.0 : reference->scale;
    }
    std::vector<const Candidate*> fitting;
    bool dimensionShown = false;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    bool plusInfinity = false;
    bool minusInfinity = false;
    for (const Candidate& c : candidates) {
        if (!c.quantity) continue;
        const Quantity& q = *c.quantity;
        if (q.dimension != typed.dimension && q.dimension != Dimension::any) continue;
        dimensionShown = dimensionShown || q.dimension == typed.dimension;
        fitting.push_back(&c);
        if (std::isinf(q.value)) {
            (q.value > 0 ? plusInfinity : minusInfinity) = true;
        } else {
            lowest = std::min(lowest, q.value);
            highest = std::max(highest, q.value);
        }
    }
    if (!dimensionShown) return std::nullopt;
    // Past the finite values towards an infinite one: the infinite one.
    double target = typed.value;
    if (plusInfinity && target > highest) target = std::numeric_limits<double>::infinity();
    if (minusInfinity && target < lowest) target = -std::numeric_limits<double>::infinity();
    double best = std::numeric_limits<double>::infinity();
    std::vector<int> winners;
    for (const Candidate* c : fitting) {
        const double v = c->quantity->value;
        double d;
        if (std::isinf(target) || std::isinf(v))
            d = v == target ? 0.0 : std::numeric_limits<double>::infinity();
        else
            d = std::fabs(v - target);
        if (std::isinf(d) && !std::isinf(best)) continue;
        // Shown values are rounded: equal within a hair count as equal.
        const double hair = std::isinf(target) ? 0.0 : 1e-9 * std::max(1.0, std::fabs(target));
        if (d < best - hair) {
            best = d;
            winners.clear();
        }
        if (d <= best + hair) winners.push_back(c->value);
    }
    // An infinite target with no infinite value shown: the finite end on its side.
    if (std::isinf(best)) {
        winners.clear();
        for (const Candidate* c : fitting) {
            const double v = c->quantity->value;
            if (std::isinf(v)) continue;
            if (v == (target > 0 ? highest : lowest)) winners.push_back(c->value);
        }
    }
    if (winners.empty()) return std::nullopt;
    return nearest_to_current(winners, current);
}

} // namespace

std::optional<int> VRETypedValue(const std::string& text, const synth_metapatch_type_t* type,
                                 synth_metapatch_param_coords_t coords, const uint8_t* data, int current) {
    if (type == nullptr || text.size() > typed_text_limit) return std::nullopt;
    const std::string typed = normalised(text);
    if (typed.empty()) return std::nullopt;
    std::vector<Candidate> candidates = candidates_of(type, coords, data);
    if (candidates.empty()) return std::nullopt;

    std::vector<int> named;
    for (const Candidate& c : candidates)
        for (const std::string& name : c.names)
            if (name == typed) {
                named.push_back(c.value);
                break;
            }
    if (!named.empty()) return nearest_to_current(named, current);

    if (type->kind == synth_metapatch_type_kind_ordinal) {
        std::vector<int> started;
        for (const Candidate& c : candidates)
            for (const std::string& name : c.names)
                if (name.compare(0, typed.size(), typed) == 0) {
                    started.push_back(c.value);
                    break;
                }
        if (started.size() == 1) return started.front();
    }

    const std::optional<Quantity> quantity = quantity_of(typed);
    if (!quantity) return std::nullopt;
    for (Candidate& c : candidates) c.quantity = quantity_of(c.shown);
    return nearest_quantity(candidates, *quantity, current);
}

// Every type of the metapatch against its display: each continuous type swept over its
// whole range, tiny buffers, and the per-parameter text the views and the tool share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "model/format.h"
#include "model/ops.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Reads a display text back into a number on the type's scale, so that consecutive
// bytes can be compared. Units are brought to one base (seconds, hertz).
double scale_of(const std::string& t) {
    if (t == "Center") return 0.0;
    if (t == "Current") // bouncing ball: keep the current height, below every percentage
        return -1.0;
    if (t == "Every second") return 1.0;
    if (t == "Every day") return 86400.0;
    if (t == "inf:1") return INFINITY;
    if (t == "-inf dB") return -INFINITY;
    if (starts_with(t, "Fade-out ")) return -scale_of(t.substr(9));
    if (starts_with(t, "Fade-in ")) return scale_of(t.substr(8));
    if (starts_with(t, "L ")) return -scale_of(t.substr(2));
    if (starts_with(t, "R ")) return scale_of(t.substr(2));
    if (starts_with(t, "0x")) return double(std::strtol(t.c_str() + 2, nullptr, 16));
    if (starts_with(t, "Main ")) { // "Main m / a Aux": the balance leans by a - m
        char* end = nullptr;
        const double main = std::strtod(t.c_str() + 5, &end);
        const double aux = std::strtod(end + 3, nullptr);
        return aux - main;
    }
    if (starts_with(t, "Every ")) { // "Every 1h5m", "Every 4m41s", "Every 1.09s"
        double seconds = 0.0;
        const char* p = t.c_str() + 6;
        while (*p) {
            char* end = nullptr;
            const double n = std::strtod(p, &end);
            seconds += n * (*end == 'h' ? 3600.0 : *end == 'm' ? 60.0 : 1.0);
            p = *end ? end + 1 : end;
        }
        return seconds;
    }
    char* end = nullptr;
    const double n = std::strtod(t.c_str(), &end);
    const std::string unit = end;
    if (unit == " ms") return n / 1000.0;
    if (unit == " kHz") return n * 1000.0;
    return n;
}

// Scales that are not ordered (named waveforms and equations, labelled choices).
const std::set<std::string> unordered_types = {"va_waveform", "chaotic_map_equation",
                                               "cellular_automaton_initial_state", "velenv_velocity"};
// Scales that fall as the byte rises.
const std::set<std::string> falling_types = {"bitcrusher_depth"};

std::string printed(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The texts of the types that look a byte up in a list, worked out from the lists
// themselves with integer arithmetic (byte / 128 times a small count is exact).
const char* const wavetable_names[20] = {
    "01. Male",    "02. Female",  "03. Choir",   "04. Space voice", "05. Tampura", "06. Shamus", "07. Swept string",
    "08. Bowed",   "09. Cello",   "10. Vibes",   "11. Slap",        "12. Piano",   "13. Organ!", "14. Waves!",
    "15. Digital", "16. Drone 1", "17. Drone 2", "18. Metallic",    "19. Fantasy", "20. Bell"};
const unsigned automaton_rules[94] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
                                      18,  19,  22,  23,  24,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,
                                      37,  38,  40,  41,  42,  43,  44,  45,  46,  50,  51,  54,  56,  57,  58,  60,
                                      62,  72,  73,  74,  76,  77,  78,  90,  94,  102, 104, 105, 106, 108, 110, 122,
                                      126, 128, 130, 132, 134, 136, 138, 140, 142, 146, 150, 152, 154, 156, 158, 160,
                                      162, 164, 168, 170, 172, 178, 184, 188, 190, 200, 204, 220, 222, 232};

std::string expected_text(const std::string& type, unsigned v) {
    if (type == "artin_wtbl_wavetable") // wavetable ceil(20 v / 128) - 1: a byte on a boundary opens the lower one
        return wavetable_names[v == 0 ? 0 : v == 127 ? 19 : (20 * v + 127) / 128 - 1];
    if (type == "cellular_automaton_rule") return printed("%u", automaton_rules[v == 127 ? 93 : 93 * v / 128]);
    if (type == "va_waveform") {
        static const char* const names[5] = {"Sine", "Tri.", "Saw", "Sqr.", "Pulse"};
        if (v == 127) return "Pulse";
        if (v % 32 == 0) return names[v / 32];
        const double f = (v % 32) / 32.0;
        return printed("%s/%s %02.0f/%02.0f", names[v / 32], names[v / 32 + 1], 100.0 - f * 100.0, f * 100.0);
    }
    if (type == "chaotic_map_equation") {
        static const char* const names[4] = {"Duff.", "Ggbr.", "Bern.", "Henon"};
        const unsigned zone = 5 * v / 128;
        const float f = float(5 * v % 128) / 128.0f;
        if (v <= 25) return printed("Duffing (b=%.2f)", double(0.2f * f));
        if (v == 127) return "Henon (a=1.40)";
        if (v >= 102) return printed("Henon (a=%.2f)", double(1.4f + (1.0f - 1.4f) * f));
        if (v == 51) return "Gingerbreadman";
        if (v == 76) return "Bernoulli";
        return printed("%s/%s %02.0f/%02.0f", names[zone - 1], names[zone], double((1.0f - f) * 100.0f),
                       double(f * 100.0f));
    }
    if (type == "velenv_velocity")
        return v == 0     ? "Follow velocity"
               : v == 1   ? "Min. velocity"
               : v == 127 ? "Max. velocity"
                          : printed("Velocity = %u", v);
    if (type == "cellular_automaton_initial_state")
        return v < 32 ? printed("Cell %u only", v) : printed("Random (seed %u)", v - 32);
    return {};
}

std::string shown(synth_metapatch_type_format_t format, uint8_t v) {
    char text[256];
    format(text, sizeof text, v, {}, nullptr);
    return text;
}

} // namespace

TEST(FormatTypes, EveryContinuousTypeShowsEveryByte) {
    int continuous = 0;
    for (uint32_t k = 0; k < synth_metapatch_type_count; ++k) {
        const synth_metapatch_type_t& type = synth_metapatch_types[k];
        if (type.kind != synth_metapatch_type_kind_continuous) continue;
        ++continuous;
        SCOPED_TRACE(type.identifier);
        ASSERT_NE(type.format, nullptr);
        const bool ordered = !unordered_types.count(type.identifier);
        const double direction = falling_types.count(type.identifier) ? -1.0 : 1.0;
        double previous = -INFINITY;
        for (int v = 0; v < 128; ++v) {
            char text[64];
            std::memset(text, 0x7F, sizeof text);
            const int n = type.format(text, sizeof text, uint8_t(v), {}, nullptr);
            ASSERT_GT(n, 0) << "byte " << v;
            ASSERT_LT(n, 32) << "byte " << v << ": " << text; // fits a knob's popup
            ASSERT_EQ(std::strlen(text), size_t(n)) << "byte " << v;
            const std::string expected = expected_text(type.identifier, unsigned(v));
            if (!expected.empty()) {
                EXPECT_EQ(text, expected) << "byte " << v;
            }
            if (ordered) {
                const double value = direction * scale_of(text);
                EXPECT_GE(value, previous) << "byte " << v << ": " << text;
                previous = value;
            }
        }
    }
    EXPECT_GT(continuous, 50);
}

TEST(FormatTypes, TinyBuffersGetATerminatedPrefixAndNothingMore) {
    for (uint32_t k = 0; k < synth_metapatch_type_count; ++k) {
        const synth_metapatch_type_t& type = synth_metapatch_types[k];
        if (!type.format) continue;
        SCOPED_TRACE(type.identifier);
        for (uint8_t v : {0, 1, 63, 64, 126, 127}) {
            const std::string full = shown(type.format, v);
            for (size_t size = 0; size <= full.size() + 1; ++size) {
                char text[64];
                std::memset(text, 0x7F, sizeof text);
                const int n = type.format(size ? text : nullptr, size, v, {}, nullptr);
                EXPECT_EQ(n, int(full.size())) << "byte " << int(v) << " size " << size;
                for (size_t i = size; i < sizeof text; ++i) {
                    ASSERT_EQ(text[i], 0x7F) << "byte " << int(v) << " size " << size << " wrote at " << i;
                }
                if (size) {
                    EXPECT_EQ(std::string(text), full.substr(0, size - 1)) << "byte " << int(v);
                }
            }
        }
    }
}

namespace {

// A patch to read texts from: the sensible default.
struct FormatParamTest : ::testing::Test {
    synth_patch_t patch = synth_patch_default();
    uint8_t* data = patch.param;

    std::string text_of(synth_metapatch_param_coords_t c) {
        const uint8_t* byte = synth_patch_param(data, c);
        EXPECT_NE(byte, nullptr);
        return text_of(c, byte ? *byte : 0);
    }
    std::string text_of(synth_metapatch_param_coords_t c, uint8_t value) {
        char text[256];
        const int n = synth_metapatch_param_format(text, sizeof text, value, c, data);
        EXPECT_EQ(size_t(n), std::strlen(text));
        return text;
    }
    // Instance j of section s, set to the module with this identifier; its coordinates.
    synth_metapatch_module_coords_t put_module(uint8_t s, uint8_t j, const char* identifier) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t m = 0; m < section.module_count; ++m) {
            if (std::strcmp(section.modules[m].identifier, identifier) != 0) continue;
            uint8_t* instance = synth_metapatch_module_param(data, {s, j});
            for (uint8_t p = 0; p < section.modules[m].param_count; ++p)
                instance[p] = section.modules[m].params[p].default_value;
            instance[0] = m;
            return {s, j};
        }
        ADD_FAILURE() << "no module " << identifier;
        return {s, j};
    }
    // Byte index of the parameter with this identifier in the instance's module.
    uint8_t param_index(synth_metapatch_module_coords_t c, const char* identifier) {
        const synth_metapatch_module_t* module = synth_metapatch_module(data, c);
        for (uint8_t p = 0; module && p < module->param_count; ++p)
            if (std::strcmp(module->params[p].identifier, identifier) == 0) return p;
        ADD_FAILURE() << "no parameter " << identifier;
        return 0;
    }
};

} // namespace

TEST_F(FormatParamTest, EachKindByItsOwnRule) {
    // Continuous: the type's format function (general volume).
    const synth_metapatch_param_coords_t volume = {0, 0, param_index({0, 0}, "volume")};
    EXPECT_EQ(text_of(volume, 64), "50%");
    // Ordinal: the value's name (the patch colour).
    EXPECT_EQ(text_of({0, 0, 1}, 2), "Orange");
    // Integer: the number.
    const synth_metapatch_module_coords_t seq = put_module(3, 4, "stepsequencer");
    const synth_metapatch_param_coords_t steps = {3, 4, param_index(seq, "steps")};
    ASSERT_EQ(synth_metapatch_param(data, steps)->type->kind, synth_metapatch_type_kind_integer);
    EXPECT_EQ(text_of(steps, 12), "12");
    // Bytes that hold no value.
    EXPECT_EQ(text_of({0, 0, 1}, 9), "(no value)");
    EXPECT_EQ(text_of({0, 0, 1}, 0x80), "(no value)");
    EXPECT_EQ(text_of(volume, 0x80), "(no value)");
    // Coordinates that name no parameter.
    EXPECT_EQ(text_of({1, 2, 1}, 5), ""); // empty oscillator slot
    EXPECT_EQ(text_of({7, 0, 0}, 5), "");
    char text[8] = "x";
    EXPECT_EQ(synth_metapatch_param_format(text, sizeof text, 5, {0, 0, 1}, nullptr), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(FormatParamTest, OrdinalBytesShowTheNameOfTheValueAtThatOrder) {
    // In memory an ordinal byte is the order index, not the uid stored in files.
    int ordinal = 0;
    for (uint32_t k = 0; k < synth_metapatch_type_count; ++k) {
        const synth_metapatch_type_t& type = synth_metapatch_types[k];
        if (type.kind != synth_metapatch_type_kind_ordinal) continue;
        ++ordinal;
        SCOPED_TRACE(type.identifier);
        ASSERT_NE(type.values, nullptr);
        for (uint32_t v = 0; v < 128; ++v) {
            char text[256];
            synth_metapatch_type_value_format(text, sizeof text, &type, uint8_t(v), {}, data);
            // Modulator entries of the value sources describe the patch (tested above).
            const bool describes_patch = type.ordinal_value_format && v >= synth_metapatch_type_value_source_mod1 &&
                                         v < synth_metapatch_type_value_source_mod1 + 16;
            if (v >= type.value_count) {
                EXPECT_STREQ(text, "(no value)") << "byte " << v;
            } else if (!describes_patch) {
                ASSERT_EQ(type.values[v].order, v);
                EXPECT_STREQ(text, type.values[v].name) << "byte " << v;
            }
        }
    }
    EXPECT_GT(ordinal, 10);
}

TEST_F(FormatParamTest, ValueSourcesNameTheModulatorTheyRead) {
    const synth_metapatch_module_coords_t lfo = put_module(3, 2, "lfo_simple");
    const synth_metapatch_param_coords_t source = {4, 0, 0}; // mapping 1's source
    ASSERT_EQ(synth_metapatch_param(data, source)->type->style, synth_metapatch_type_style_value_source);
    const std::string expected = std::string("MOD3 (") + synth_metapatch_module(data, lfo)->name + ")";
    EXPECT_EQ(text_of(source, synth_metapatch_type_value_source_mod1 + 2), expected);
    // A value source that names no modulator keeps its own name.
    EXPECT_EQ(text_of(source, synth_metapatch_type_value_source_none), "None");
}

TEST_F(FormatParamTest, EuclideanProportionCountsPulsesOfItsSteps) {
    const synth_metapatch_module_coords_t euclid = put_module(3, 5, "euclidean_sequencer");
    ASSERT_EQ(param_index(euclid, "steps"), 2);
    const synth_metapatch_param_coords_t proportion = {3, 5, param_index(euclid, "beats")};
    data[synth_metapatch_section_offsets[3] + 5 * 20 + 2] = 127; // 64 steps
    EXPECT_EQ(text_of(proportion, 64), "32");
    EXPECT_EQ(text_of(proportion, 127), "64");
    data[synth_metapatch_section_offsets[3] + 5 * 20 + 2] = 0; // 2 steps
    EXPECT_EQ(text_of(proportion, 64), "1");
    EXPECT_EQ(text_of(proportion, 127), "2");
    // Without a patch, or where the instance holds no steps, the proportion itself.
    char text[32];
    synth_metapatch_type_euclidean_sequencer_proportion_format(text, sizeof text, 64, proportion, nullptr);
    EXPECT_STREQ(text, "50%");
    synth_metapatch_type_euclidean_sequencer_proportion_format(text, sizeof text, 64, {1, 2, 3}, data);
    EXPECT_STREQ(text, "50%");
    synth_metapatch_type_euclidean_sequencer_proportion_format(text, sizeof text, 64, {9, 9, 3}, data);
    EXPECT_STREQ(text, "50%");
}

TEST(FormatParam, NamesAreShownAsTheyStand) {
    // Value names go through "%s": a '%' in a name is printed, never interpreted.
    static const synth_metapatch_type_ordinal_value_t values[] = {
        {"dry", "100% dry", "Dry", nullptr, 255, 0, 0, 0, {}, 0},
        {"odd", "%s%n%d", "Odd", nullptr, 255, 0, 0, 1, {}, 1},
    };
    synth_metapatch_type_t type = {};
    type.identifier = "fixture";
    type.kind = synth_metapatch_type_kind_ordinal;
    type.values = values;
    type.value_count = 2;
    type.max = 1;
    char text[32];
    EXPECT_EQ(synth_metapatch_type_value_format(text, sizeof text, &type, 0, {}, nullptr), 8);
    EXPECT_STREQ(text, "100% dry");
    EXPECT_EQ(synth_metapatch_type_value_format(text, sizeof text, &type, 1, {}, nullptr), 6);
    EXPECT_STREQ(text, "%s%n%d");
    EXPECT_EQ(synth_metapatch_type_value_format(text, 4, &type, 0, {}, nullptr), 8);
    EXPECT_STREQ(text, "100");
}

// Values typed into a focused parameter widget: texts per display type, bad input that
// must change nothing, and every shown value read back to a value that shows it.
#include "model/format.h"
#include "model/ops.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/typed_value.h"
#include "views/widgets/widget_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

const synth_metapatch_type_t* type(const char* identifier) { return synth_metapatch_type_find(identifier); }

std::string shown(const synth_metapatch_type_t* t, int value, const uint8_t* data = nullptr) {
    char text[256];
    synth_metapatch_type_value_format(text, sizeof text, t, uint8_t(value), {}, data);
    return text;
}

constexpr int refused = -1;

struct TypedCase {
    const char* type;
    int current;
    const char* text;
    int expected; // raw value, or refused
};

void check(const TypedCase& c, const uint8_t* data = nullptr) {
    const synth_metapatch_type_t* t = type(c.type);
    ASSERT_NE(t, nullptr) << c.type;
    const std::optional<int> got = VRETypedValue(c.text, t, {}, data, c.current);
    if (c.expected == refused) {
        EXPECT_FALSE(got.has_value()) << c.type << " \"" << c.text << "\" gave " << *got << " (" << shown(t, *got)
                                      << ")";
        return;
    }
    ASSERT_TRUE(got.has_value()) << c.type << " \"" << c.text << "\" was refused";
    EXPECT_EQ(*got, c.expected) << c.type << " \"" << c.text << "\" gave \"" << shown(t, *got) << "\", expected \""
                                << shown(t, c.expected) << "\"";
}

} // namespace

// A table of texts per display type. Bad input is refused, so the caller changes nothing.
TEST(TypedValue, TextsPerDisplayType) {
    const TypedCase cases[] = {
        // Frequencies: Hz, kHz, a thousands "k"; a bare number is hertz even while kHz shows.
        {"filter_cutoff", 0, "440 Hz", 62},      // 440.50 Hz
        {"filter_cutoff", 0, "440HZ", 62},       //
        {"filter_cutoff", 100, "440", 62},       //
        {"filter_cutoff", 0, "1.2k", 79},        // 1.18 kHz is nearer than 1.25 kHz
        {"filter_cutoff", 0, "1.2 kHz", 79},     //
        {"filter_cutoff", 0, "1,2k", 79},        // a decimal comma
        {"filter_cutoff", 0, "30k", 127},        // past the top: the top
        {"filter_cutoff", 127, "0", 0},          // below the bottom: the bottom
        {"filter_cutoff", 0, "250 ms", refused}, // a unit the display never shows
        {"filter_cutoff", 0, "12 dB", refused},  //
        {"filter_cutoff", 0, "5 %", refused},    //
        {"lfo_rate", 0, "3.4 Hz", 65},           // 3.46 Hz beats 3.26 Hz
        {"lfo_rate", 0, ".5", 33},               // 0.50 Hz
        // Times: ms and s; a bare number is milliseconds even while seconds show.
        {"envelope_time", 0, "250 ms", 52},   // 257 ms beats 241 ms
        {"envelope_time", 127, "250", 52},    //
        {"envelope_time", 0, "1.5 s", 85},    // 1.508 s
        {"envelope_time", 0, "1.5s", 85},     //
        {"envelope_time", 0, "0.25 s", 52},   //
        {"envelope_time", 0, "1 min", 127},   // past the top
        {"envelope_time", 64, "0 ms", 0},     // the instant
        {"delay_time", 0, "15.7 ms", 2},      //
        {"delay_time", 0, "1k", 127},         // "k" is thousands of seconds: the top
        {"slow_lfo_period", 0, "2m30s", 56},  // a period in minutes and seconds
        {"slow_lfo_period", 0, "2m 30s", 56}, //
        {"slow_lfo_period", 0, "150 s", 56},  //
        {"slow_lfo_period", 0, "150", 56},    // bare: the smallest unit shown, seconds
        {"slow_lfo_period", 0, "every day", 127},
        {"slow_lfo_period", 0, "1 ms", 0},       // below the fastest: "Every second"
        {"slow_lfo_period", 0, "2m30", refused}, // every part of a time needs its unit
        {"lfo_fade", 64, "Fade-out 250 ms", 38}, // 257 ms
        {"lfo_fade", 64, "-250 ms", 38},         // a negative time is a fade-out
        {"lfo_fade", 0, "250ms", 90},            // a positive one a fade-in
        // Percentages, pans, signs.
        {"default", 0, "50%", 64},        //
        {"default", 0, "50", 64},         //
        {"default", 0, "150%", 127},      //
        {"default", 127, "-12", 0},       //
        {"default", 0, "50 Hz", refused}, //
        {"pan", 64, "L 20%", 51},         //
        {"pan", 64, "l20", 51},           //
        {"pan", 64, "-20", 51},           //
        {"pan", 64, "20", 77},            //
        {"pan", 0, "center", 64},         //
        {"pan", 0, "0", 64},              //
        {"envelope_time_influence", 0, "+50%", 96},
        // Decibels, ratios, the infinite ends.
        {"compressor_threshold", 127, "-12", 71},   // two bytes show -12 dB: the one nearer the current
        {"compressor_threshold", 0, "-12", 70},     //
        {"compressor_threshold", 127, "-6 dB", 88}, // -5.86 dB beats -6.16 dB
        {"compressor_threshold", 127, "-100", 0},   // below the last finite step: -inf
        {"compressor_threshold", 127, "-inf", 0},   //
        {"compressor_threshold", 0, "+6 dB", 127},
        {"compressor_ratio", 0, "4:1", 85},  // 3.97:1 beats 4.06:1
        {"compressor_ratio", 0, "4", 85},    //
        {"compressor_ratio", 0, "100", 127}, // past the finite ratios: inf:1
        {"compressor_ratio", 0, "inf", 127}, //
        {"compressor_ratio", 0, "4:2", refused},
        // Pitch, numbers, lists.
        {"pitch_absolute", 0, "60", 60},  //
        {"pitch_absolute", 0, "c#3", 61}, // the note in parentheses
        {"pitch_absolute", 0, "C-2", 0},  //
        {"pitch_absolute", 0, "H3", refused},
        {"pitch_semitone", 64, "-12", 52}, //
        {"pitch_semitone", 64, "-12 st", 52},
        {"pitch_semitone", 64, "-12 cents", refused},
        {"pitch_fine", 64, "50 cents", 96}, //
        {"hexadecimal_sequencer_digit", 0, "0xA", 80},
        {"hexadecimal_sequencer_digit", 0, "10", 80},
        {"hexadecimal_sequencer_digit", 127, "0x0", 7}, // eight bytes show 0x0: the one nearest
        {"artin_wtbl_wavetable", 0, "cello", 52},       // a list name without its number
        {"artin_wtbl_wavetable", 0, "09. Cello", 52},   //
        {"artin_wtbl_wavetable", 0, "9", 52},           // its number
        {"artin_wtbl_wavetable", 0, "Cell", refused},   // no prefix on a knob
        {"bitcrusher_depth", 0, "8 bits", 68},          // 8.03 bits
        {"velenv_velocity", 0, "min. velocity", 1},     //
        {"velenv_velocity", 0, "64", 64},               //
        {"param", 0, "12", 12},                         // an integer: its number
        {"param", 0, "99", 64},                         // past the top: the top
        {"param", 0, "2.6", 3},                         //
        {"modal_resonator_voice_count", 2, "0", 1},     // below the bottom: the bottom
        // Ordinals: a name, short name or identifier in any case, or the start of one name.
        {"lfo_shape", 0, "square", 2},  //
        {"lfo_shape", 0, "TRI/SAW", 1}, // the short name
        {"lfo_shape", 0, "stepped_triangle", 3},
        {"lfo_shape", 0, "tri", 1},     // starts one name only
        {"lfo_shape", 0, "s", refused}, // starts Sine, Square and Stepped triangle
        {"lfo_shape", 0, "2", refused}, // an ordinal is chosen by name
        {"lfo_shape", 0, "Squares", refused},
        // Bad input.
        {"filter_cutoff", 5, "", refused},      //
        {"filter_cutoff", 5, "   ", refused},   //
        {"filter_cutoff", 5, "abc", refused},   //
        {"filter_cutoff", 5, "1.2.3", refused}, //
        {"filter_cutoff", 5, "--5", refused},   //
        {"filter_cutoff", 5, "5 5", refused},   //
        {"filter_cutoff", 5, "nan", refused},   //
        {"envelope_time", 5, "1e3", refused},   //
        {"pan", 64, "L", refused},              //
        {"bus_balance", 64, "50", refused},     // a display that shows no single number
    };
    for (const TypedCase& c : cases) check(c);
}

TEST(TypedValue, RefusesOverLongTextsAndMissingTypes) {
    EXPECT_FALSE(VRETypedValue(std::string(65, '1'), type("param"), {}, nullptr, 0).has_value());
    EXPECT_FALSE(VRETypedValue(std::string(200, ' ') + "1", type("param"), {}, nullptr, 0).has_value());
    EXPECT_FALSE(VRETypedValue("1", nullptr, {}, nullptr, 0).has_value());
}

// Every value of every type, as shown, reads back to a value that shows the same, from
// either end; and with units squeezed against the number and in capitals, to one whose
// display states the same quantity.
TEST(TypedValue, EveryShownValueReadsBack) {
    for (uint32_t i = 0; i < synth_metapatch_type_count; ++i) {
        const synth_metapatch_type_t* t = &synth_metapatch_types[i];
        const VREParamRange range = VREParamRangeFor(t);
        for (int v = range.minimum; v <= range.maximum; ++v) {
            const std::string text = shown(t, v);
            for (int current : {range.minimum, range.maximum, v}) {
                const std::optional<int> got = VRETypedValue(text, t, {}, nullptr, current);
                ASSERT_TRUE(got.has_value()) << t->identifier << " \"" << text << "\"";
                EXPECT_EQ(shown(t, *got), text) << t->identifier << " from " << current;
                if (current == v) {
                    EXPECT_EQ(*got, v) << t->identifier << " \"" << text << "\" moved";
                }
            }
        }
    }
}

std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The same texts with units squeezed against their numbers and in capitals no longer match
// a shown text, so they go through the numbers; where the display states a number they
// still read back to the value that shows them.
TEST(TypedValue, NumbersReadBackWithoutTheShownSpacing) {
    const char* const numeric[] = {"filter_cutoff",
                                   "lfo_rate",
                                   "envelope_time",
                                   "delay_time",
                                   "pan",
                                   "lfo_fade",
                                   "slow_lfo_period",
                                   "pitch_fine",
                                   "default",
                                   "bidirectional",
                                   "compressor_threshold",
                                   "compressor_ratio",
                                   "bitcrusher_depth",
                                   "glide_time",
                                   "pitch_semitone",
                                   "compressor_attack_time"};
    for (const char* identifier : numeric) {
        const synth_metapatch_type_t* t = type(identifier);
        ASSERT_NE(t, nullptr) << identifier;
        for (int v = 0; v <= 127; ++v) {
            const std::string text = squeezed(shown(t, v));
            if (text.find_first_of("0123456789") == std::string::npos) continue; // a word ("Center")
            const std::optional<int> got = VRETypedValue(text, t, {}, nullptr, v);
            ASSERT_TRUE(got.has_value()) << identifier << " \"" << text << "\"";
            EXPECT_EQ(squeezed(shown(t, *got)), text) << identifier << " \"" << text << "\"";
        }
    }
}

// Ordinal names adjusted to the patch (value sources named after the modules in their
// slots) read back too, and values no menu offers cannot be typed.
TEST(TypedValue, OrdinalNamesFollowThePatch) {
    const synth_patch_t patch = synth_patch_default();
    const synth_metapatch_type_t* t = type("value_source");
    ASSERT_NE(t, nullptr);
    int offered = 0;
    for (int v = 0; v < int(t->value_count); ++v) {
        const std::string text = shown(t, v, patch.param);
        const std::optional<int> got = VRETypedValue(text, t, {}, patch.param, 0);
        if (!VREOrdinalValueAvailable(t, uint8_t(v), patch.param)) continue;
        ++offered;
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(shown(t, *got, patch.param), text);
    }
    EXPECT_GT(offered, 0);
}

// The euclidean beats show a count out of the instance's steps, read from the patch: the
// same text means a different byte with other steps, and a percentage without a patch.
TEST(TypedValue, ADisplayThatDependsOnThePatchReadsThePatch) {
    const synth_metapatch_type_t* t = type("euclidean_sequencer_proportion");
    ASSERT_NE(t, nullptr);
    const synth_metapatch_param_coords_t beats{synth_metapatch_section_id_mod, 0, 1};
    synth_patch_t patch = synth_patch_default();
    // The first modulator slot becomes a euclidean sequencer.
    uint8_t* slotType = synth_patch_param(patch.param, {beats.section, beats.module, 0});
    ASSERT_NE(slotType, nullptr);
    for (int v = 0; v < 128; ++v) {
        *slotType = uint8_t(v);
        const synth_metapatch_module_t* m = synth_metapatch_module(patch.param, {beats.section, beats.module});
        if (m != nullptr && m->identifier != nullptr && std::string(m->identifier) == "euclidean_sequencer") break;
    }
    const auto shownIn = [&](int v) {
        char text[64];
        synth_metapatch_type_value_format(text, sizeof text, t, uint8_t(v), beats, patch.param);
        return std::string(text);
    };
    for (const uint8_t steps : {uint8_t(29), uint8_t(127)}) { // 16 and 64 steps
        uint8_t* stepsByte = synth_patch_param(patch.param, {beats.section, beats.module, 2});
        ASSERT_NE(stepsByte, nullptr);
        *stepsByte = steps;
        const std::optional<int> five = VRETypedValue("5", t, beats, patch.param, 0);
        ASSERT_TRUE(five.has_value()) << int(steps);
        EXPECT_EQ(shownIn(*five), "5") << int(steps);
        EXPECT_EQ(VRETypedValue("99", t, beats, patch.param, 0), 127) << int(steps); // past the last beat
    }
    EXPECT_EQ(shown(t, 64), "50%");
    EXPECT_EQ(VRETypedValue("50%", t, beats, nullptr, 0), 64);
}

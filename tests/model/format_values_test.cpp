// The display text of each format family at its ends, its centre and its named points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include "model/format.h"

namespace {

// One expected text: a formatter, the byte handed to it and the exact string it must produce. The
// family name is carried only so that a failure can say which formatter was wrong.
struct text_case {
    const char* family;
    synth_metapatch_type_format_t format;
    uint8_t value;
    const char* text;
};

// Expands to the first two initialisers of a text_case, so FN(pan) gives "pan" and
// synth_metapatch_type_pan_format. The operands are stringised and pasted without being used
// alone, which is why a keyword such as default or a token such as 25percent, neither of them a
// valid identifier, can still be passed.
#define FN(name) #name, synth_metapatch_type_##name##_format

// Formats one byte into a local buffer and returns it as a string, so callers compare contents and
// not pointers. The fourth and fifth arguments stay empty, so the text under test comes from the
// byte alone.
std::string shown(synth_metapatch_type_format_t format, uint8_t value) {
    char text[256];
    const int n = format(text, sizeof text, value, {}, nullptr);
    // The return value must be the length of the text without its terminator. It is checked here,
    // so every text compared in this file has its length checked too.
    EXPECT_EQ(n, int(std::string(text).size()));
    return text;
}

// Runs a table of cases through shown(). EXPECT is used instead of ASSERT, so one wrong text does
// not hide those after it, and the byte is cast to int because a uint8_t would be printed as a
// character.
void expect_texts(const text_case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(shown(cases[i].format, cases[i].value), cases[i].text)
            << cases[i].family << " byte " << int(cases[i].value);
}

} // namespace

// The percentage families divide by 128, yet byte 127 must still read as the full amount. Byte 126
// gives 126/128 = 98.4, shown as 98%, while 127 is shown as 100% instead of 99%.
TEST(FormatValues, Percentages) {
    // The two-sided families measure from 64 in steps of 1/64. Byte 63 is -1/64 = -1.56%, shown as
    // -2%; 96 is 32/64 = 50%; 126 is 62/64 = 96.9%, shown as 97%. Bus balance holds one side at
    // 100 while the other falls: at 96 Main is down to (128 - 96)/64 = 50.
    const text_case cases[] = {
        {FN(default), 0, "0%"},
        {FN(default), 64, "50%"},
        {FN(default), 126, "98%"},
        {FN(default), 127, "100%"},
        // Exact halves round as the C library does (to even).
        {FN(default), 16, "12%"},
        {FN(default), 48, "38%"},
        {FN(macro), 64, "50%"},
        {FN(compressor_makeup_gain), 127, "100%"},
        {FN(25percent), 64, "12%"},
        {FN(25percent), 127, "25%"},
        {FN(gain), 64, "200%"},
        {FN(gain), 127, "400%"},
        {FN(arpeggiator_gate), 32, "50%"},
        {FN(arpeggiator_gate), 127, "200%"},
        {FN(bidirectional), 0, "-100%"},
        {FN(bidirectional), 63, "-2%"},
        {FN(bidirectional), 64, "0%"},
        {FN(bidirectional), 126, "97%"},
        {FN(bidirectional), 127, "100%"},
        {FN(mapping_amount), 96, "50%"},
        {FN(envelope_time_influence), 0, "-100%"},
        {FN(envelope_time_influence), 64, "0%"},
        {FN(envelope_time_influence), 65, "+2%"},
        {FN(envelope_time_influence), 127, "+100%"},
        {FN(pan), 0, "L 100%"},
        {FN(pan), 63, "L 2%"},
        {FN(pan), 64, "Center"},
        {FN(pan), 96, "R 50%"},
        {FN(pan), 127, "R 100%"},
        {FN(bus_balance), 0, "Main 100 / 0 Aux"},
        {FN(bus_balance), 64, "Main 100 / 100 Aux"},
        {FN(bus_balance), 96, "Main 50 / 100 Aux"},
        {FN(bus_balance), 127, "Main 0 / 100 Aux"},
        {FN(bouncing_ball_initial_height), 0, "Current"},
        {FN(bouncing_ball_initial_height), 1, "1%"},
        {FN(bouncing_ball_initial_height), 127, "100%"},
    };
    // std::size needs the array itself, so the count follows the table when rows are added or
    // removed.
    expect_texts(cases, std::size(cases));
}

// These families turn a byte into a note, an interval, a frequency or a count, so the rows pin the
// unit, the number of decimals and the rounding as well as the value.
TEST(FormatValues, PitchAndNumbers) {
    // Note names put C3 at 60: the octave is byte / 12 - 2, so 127 is 10 * 12 + 7, or G8. The
    // cutoff doubles every 12 bytes, from 660 Hz at 69 to 1.32 kHz at 81, where the unit changes
    // to kHz. Bit depth falls as 16 - 15 * byte / 128, so 119 gives 2.05 "bits" and 120 gives 1.94
    // "bit": the singular starts below two.
    const text_case cases[] = {
        {FN(pitch_absolute), 0, "0 (C-2)"},
        {FN(pitch_absolute), 60, "60 (C3)"},
        {FN(pitch_absolute), 69, "69 (A3)"},
        {FN(pitch_absolute), 127, "127 (G8)"},
        {FN(pitch_absolute_nomap), 61, "61 (C#3)"},
        {FN(pitch_semitone), 0, "-64 st"},
        {FN(pitch_semitone), 64, "0 st"},
        {FN(pitch_semitone), 127, "63 st"},
        {FN(pitch_fine), 0, "-100 cents"},
        {FN(pitch_fine), 64, "0 cents"},
        {FN(pitch_temperament), 127, "100 cents"},
        {FN(pitch_octave), 0, "-12.0 st"},
        {FN(pitch_octave), 64, "0.0 st"},
        {FN(pitch_octave), 96, "6.0 st"},
        {FN(pitch_octave), 127, "12.0 st"},
        {FN(filter_cutoff), 0, "12.26 Hz"},
        {FN(filter_cutoff), 69, "660.00 Hz"},
        {FN(filter_cutoff), 76, "988.88 Hz"},
        {FN(filter_cutoff), 81, "1.32 kHz"},
        {FN(filter_cutoff), 127, "18.82 kHz"},
        {FN(counter_steps), 0, "2"},
        {FN(counter_steps), 1, "2"},
        {FN(counter_steps), 2, "2"},
        {FN(counter_steps), 127, "127"},
        {FN(debounce_time), 0, "0 ms"},
        {FN(debounce_time), 127, "127 ms"},
        {FN(hexadecimal_sequencer_digit), 0, "0x0"},
        {FN(hexadecimal_sequencer_digit), 80, "0xA"},
        {FN(hexadecimal_sequencer_digit), 127, "0xF"},
        {FN(fm_operator_scale), 0, "1"},
        {FN(fm_operator_scale), 64, "50"}, // 50.5, to even
        {FN(fm_operator_scale), 127, "100"},
        {FN(tonewheel_organ_drawbar), 0, "0.0"},
        {FN(tonewheel_organ_drawbar), 64, "4.0"},
        {FN(tonewheel_organ_drawbar), 127, "8.0"},
        {FN(arpeggiator_offset), 0, "-8"},
        {FN(arpeggiator_offset), 64, "0"},
        {FN(arpeggiator_offset), 71, "0"}, // 0.875: below one step
        {FN(arpeggiator_offset), 72, "1"},
        {FN(arpeggiator_offset), 76, "2"}, // 1.5
        {FN(arpeggiator_offset), 84, "2"}, // 2.5, to even
        {FN(arpeggiator_offset), 127, "8"},
        {FN(velenv_velocity), 0, "Follow velocity"},
        {FN(velenv_velocity), 1, "Min. velocity"},
        {FN(velenv_velocity), 64, "Velocity = 64"},
        {FN(velenv_velocity), 127, "Max. velocity"},
        {FN(bitcrusher_depth), 0, "16.00 bits"},
        {FN(bitcrusher_depth), 119, "2.05 bits"},
        {FN(bitcrusher_depth), 120, "1.94 bit"},
        {FN(bitcrusher_depth), 127, "1.00 bit"},
        {FN(bitcrusher_reduction), 0, "1.00x"},
        {FN(bitcrusher_reduction), 64, "24.50x"},
        {FN(bitcrusher_reduction), 127, "48.00x"},
    };
    expect_texts(cases, std::size(cases));
}

// Times and rates change unit and precision as they grow, so the rows sit on both sides of those
// changes as well as at the ends.
TEST(FormatValues, RatesAndTimes) {
    // Delay and chorus times divide by 127, not 128: byte 64 of the delay is 1000 * 64 / 127 =
    // 503.9, shown as 504 ms, and 127 lands exactly on 1.000 s. The LFO fade reads the envelope
    // time curve at twice the distance from 64, so 32 and 96 both show the 522 ms that
    // envelope_time shows at 64, one as a fade-out and the other as a fade-in.
    const text_case cases[] = {
        {FN(lfo_rate), 0, "0.07 Hz"},
        {FN(lfo_rate), 64, "3.26 Hz"},
        {FN(lfo_rate), 127, "149.98 Hz"}, // the device's interpolation stops short of e[256]
        {FN(chorus_rate), 64, "1.01 Hz"},
        {FN(chorus_rate), 127, "14.80 Hz"},
        {FN(slow_lfo_period), 0, "Every second"},
        {FN(slow_lfo_period), 1, "Every 1.09s"},
        {FN(slow_lfo_period), 64, "Every 5m7s"},
        {FN(slow_lfo_period), 126, "Every 22h5m"},
        {FN(slow_lfo_period), 127, "Every day"},
        // The first step reads exactly 2 ms in single precision: shown as 0.
        {FN(envelope_time), 0, "0 ms"},
        {FN(envelope_time), 1, "2 ms"},
        {FN(envelope_time), 64, "522 ms"},
        {FN(envelope_time), 96, "2.452 s"},
        {FN(envelope_time), 127, "8.000 s"},
        {FN(lfo_fade), 0, "Fade-out 8.000 s"},
        {FN(lfo_fade), 32, "Fade-out 522 ms"},
        {FN(lfo_fade), 64, "Fade-in 0 ms"},
        {FN(lfo_fade), 96, "Fade-in 522 ms"},
        {FN(lfo_fade), 127, "Fade-in 8.000 s"},
        {FN(delay_time), 0, "0.00 ms"},
        {FN(delay_time), 1, "7.87 ms"},
        {FN(delay_time), 2, "15.7 ms"},
        {FN(delay_time), 64, "504 ms"},
        {FN(delay_time), 127, "1.000 s"},
        {FN(chorus_time), 0, "0.00 ms"},
        {FN(chorus_time), 25, "5.22 ms"},
        {FN(chorus_time), 127, "26.5 ms"},
        {FN(chorus_modulation_amount), 127, "6.50 ms"},
        {FN(pitch_shifter_time), 0, "20 ms"},
        {FN(pitch_shifter_time), 127, "1.000 s"},
        {FN(glide_time), 0, "0 ms"},
        {FN(glide_time), 32, "101 ms"},
        {FN(glide_time), 96, "606 ms"},
        {FN(glide_time), 127, "5.000 s"},
    };
    expect_texts(cases, std::size(cases));
}

// Compressor and noise gate texts, where the end bytes often have a wording of their own, such as
// "inf:1" and "-inf dB".
TEST(FormatValues, Dynamics) {
    // The threshold follows -60 * (1 - byte / 128)^2: byte 64 gives -60 / 4 = -15 dB and 96 gives
    // -60 / 16 = -3.75 dB, but byte 0 reads -inf and not -60. Knee width and hysteresis are
    // squares as well, so half way up they show a quarter of their maximum: 18 / 4 = 4.5 and 24 /
    // 4 = 6.
    const text_case cases[] = {
        {FN(compressor_attack_time), 0, "0.00 ms"},
        {FN(compressor_attack_time), 1, "0.03 ms"},
        {FN(compressor_attack_time), 127, "1.0 s"},
        {FN(compressor_release_time), 0, "1.00 ms"},
        {FN(compressor_release_time), 64, "550 ms"},
        {FN(compressor_release_time), 127, "3.0 s"},
        {FN(noise_gate_attack_time), 0, "0.10 ms"},
        {FN(noise_gate_attack_time), 127, "150 ms"},
        {FN(noise_gate_hold_time), 0, "1.00 ms"},
        {FN(noise_gate_hold_time), 127, "1.0 s"},
        {FN(noise_gate_release_time), 0, "0.10 ms"},
        {FN(noise_gate_release_time), 127, "1.0 s"},
        {FN(compressor_ratio), 0, "1:1"},
        {FN(compressor_ratio), 32, "1.50:1"},
        {FN(compressor_ratio), 64, "2.00:1"},
        {FN(compressor_ratio), 96, "5.00:1"},
        {FN(compressor_ratio), 126, "60:1"},
        {FN(compressor_ratio), 127, "inf:1"},
        {FN(compressor_threshold), 0, "-inf dB"},
        {FN(compressor_threshold), 64, "-15 dB"},
        {FN(compressor_threshold), 96, "-3.75 dB"},
        {FN(compressor_threshold), 127, "0 dB"},
        {FN(compressor_knee_width), 0, "0.0 dB"},
        {FN(compressor_knee_width), 64, "4.5 dB"},
        {FN(compressor_knee_width), 127, "18.0 dB"},
        {FN(noise_gate_hysteresis), 64, "6.0 dB"},
        {FN(noise_gate_hysteresis), 127, "24.0 dB"},
    };
    expect_texts(cases, std::size(cases));
}

// These families split the byte range into zones or table entries, so the rows sit at the zone
// borders, where an index or a blend share could slip by one.
TEST(FormatValues, ChaosSequencersAndWaveforms) {
    // The chaotic map has zones 128 / 5 = 25.6 bytes wide: 64 is (64 - 51.2) / 25.6 = 50% into its
    // blend, and 96 is 75% into the next. The waveform zones are 32 bytes wide, so byte 1 is 1/32,
    // shown as 97/03. Random seeds count from byte 32, which makes 127 seed 95.
    const text_case cases[] = {
        {FN(logistic_map_r), 0, "2.00000"},
        {FN(logistic_map_r), 64, "3.54409"},
        {FN(logistic_map_r), 127, "3.99990"},
        {FN(tent_map_mu), 0, "1.000"},
        {FN(tent_map_mu), 64, "1.414"},
        {FN(tent_map_mu), 127, "1.999"},
        {FN(chaotic_map_equation), 0, "Duffing (b=0.00)"},
        {FN(chaotic_map_equation), 25, "Duffing (b=0.20)"},
        {FN(chaotic_map_equation), 26, "Duff./Ggbr. 98/02"},
        {FN(chaotic_map_equation), 51, "Gingerbreadman"},
        {FN(chaotic_map_equation), 64, "Ggbr./Bern. 50/50"},
        {FN(chaotic_map_equation), 76, "Bernoulli"},
        {FN(chaotic_map_equation), 96, "Bern./Henon 25/75"},
        {FN(chaotic_map_equation), 102, "Henon (a=1.01)"},
        {FN(chaotic_map_equation), 127, "Henon (a=1.40)"},
        {FN(cellular_automaton_cell), 0, "0"},
        {FN(cellular_automaton_cell), 64, "16"},
        {FN(cellular_automaton_cell), 127, "31"},
        {FN(cellular_automaton_rule), 0, "0"},
        {FN(cellular_automaton_rule), 64, "58"},
        {FN(cellular_automaton_rule), 127, "232"},
        {FN(cellular_automaton_initial_state), 0, "Cell 0 only"},
        {FN(cellular_automaton_initial_state), 31, "Cell 31 only"},
        {FN(cellular_automaton_initial_state), 32, "Random (seed 0)"},
        {FN(cellular_automaton_initial_state), 127, "Random (seed 95)"},
        {FN(euclidean_sequencer_steps), 0, "2"},
        {FN(euclidean_sequencer_steps), 64, "33"},
        {FN(euclidean_sequencer_steps), 127, "64"},
        {FN(artin_wtbl_wavetable), 0, "01. Male"},
        {FN(artin_wtbl_wavetable), 64, "10. Vibes"},
        {FN(artin_wtbl_wavetable), 127, "20. Bell"},
        {FN(va_waveform), 0, "Sine"},
        {FN(va_waveform), 1, "Sine/Tri. 97/03"},
        {FN(va_waveform), 16, "Sine/Tri. 50/50"},
        {FN(va_waveform), 32, "Tri."},
        {FN(va_waveform), 64, "Saw"},
        {FN(va_waveform), 96, "Sqr."},
        {FN(va_waveform), 112, "Sqr./Pulse 50/50"},
        {FN(va_waveform), 127, "Pulse"},
    };
    expect_texts(cases, std::size(cases));
}

TEST(FormatValues, BytesPastTheRangeStayInsideTheirTables) {
    // A byte of 128 or more marks a value that was never set; the texts may be anything
    // but must come from inside the tables.
    // Texts of the lists and curves read inside their range.
    std::set<std::string> waveforms, rates, periods;
    // Collects the texts that the 128 valid bytes can give. The second loop accepts only members
    // of these sets, so a read outside a table shows up as an unknown text.
    for (int v = 0; v < 128; ++v) {
        waveforms.insert(shown(synth_metapatch_type_va_waveform_format, uint8_t(v)));
        rates.insert(shown(synth_metapatch_type_lfo_rate_format, uint8_t(v)));
        periods.insert(shown(synth_metapatch_type_slow_lfo_period_format, uint8_t(v)));
    }
    // v is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int v = 128; v < 256; ++v) {
        // For these two families the expectation is stricter: every byte past the range must give
        // the text of the last entry, the same one that byte 127 gives.
        EXPECT_EQ(shown(synth_metapatch_type_artin_wtbl_wavetable_format, uint8_t(v)), "20. Bell");
        EXPECT_EQ(shown(synth_metapatch_type_cellular_automaton_rule_format, uint8_t(v)), "232");
        EXPECT_TRUE(waveforms.count(shown(synth_metapatch_type_va_waveform_format, uint8_t(v)))) << v;
        EXPECT_TRUE(rates.count(shown(synth_metapatch_type_lfo_rate_format, uint8_t(v)))) << v;
        EXPECT_TRUE(periods.count(shown(synth_metapatch_type_slow_lfo_period_format, uint8_t(v)))) << v;
        // The Henon zone reads its two-point table between 1.4 and 1.0.
        const std::string equation = shown(synth_metapatch_type_chaotic_map_equation_format, uint8_t(v));
        // rfind with position 0 tests for a prefix. It has to be an ASSERT, because the next line
        // skips the nine characters of "Henon (a=" and would otherwise parse something else or
        // start past the end of a shorter text.
        ASSERT_EQ(equation.rfind("Henon (a=", 0), 0u) << v << ": " << equation;
        // strtod stops at the closing bracket, so "Henon (a=1.40)" yields 1.4.
        const double a = std::strtod(equation.c_str() + 9, nullptr);
        EXPECT_GE(a, 1.0) << v;
        EXPECT_LE(a, 1.4) << v;
    }
}

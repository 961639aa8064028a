// The format functions of the continuous types. Texts and rounding follow the device's
// own display: single-precision arithmetic, printed with the C library's rounding.
#include "model/format.h"

#include <cmath>

namespace {

// Position 0..1 of a byte on a linear scale.
float linear(uint8_t v) { return float(v) / 127.0f; }

// f is already in percent, not a fraction: each caller multiplies its 0..1 or -1..1 position by
// the full-scale figure first.
int percent(char* text, size_t size, float f) { return synth_format_print(text, size, "%.0f%%", double(f)); }

// Times from a few microseconds up to one second.
int time_ladder(char* text, size_t size, float t) {
    // The unit and decimals are chosen from the unrounded seconds, so precision falls as the time
    // grows: byte 1 of the delay time is 1/127 s and reads "7.87 ms", byte 2 reads "15.7 ms", byte
    // 13 reads "102 ms" and byte 127 reads "1.000 s".
    const float ms = t * 1000.0f;
    if (t < 0.01f) return synth_format_print(text, size, "%.2f ms", double(ms));
    if (t < 0.1f) return synth_format_print(text, size, "%.1f ms", double(ms));
    if (t < 1.0f) return synth_format_print(text, size, "%.0f ms", double(ms));
    return synth_format_print(text, size, "%.3f s", double(t));
}

// Unlike time_ladder, this keeps whole milliseconds all the way up to one second.
int short_time_ladder(char* text, size_t size, float t) {
    if (t < 1.0f) return synth_format_print(text, size, "%.0f ms", double(t * 1000.0f));
    return synth_format_print(text, size, "%.3f s", double(t));
}

// Attack, hold and release times of the dynamics processors.
int dynamics_ladder(char* text, size_t size, float t) {
    // Seconds are split off first; below that the decimals shrink so that about three digits
    // remain, as in "5.50 ms", "55.0 ms" and "550 ms".
    if (t >= 1.0f) return synth_format_print(text, size, "%.1f s", double(t));
    const float m = t * 1000.0f;
    if (m < 10.0f) return synth_format_print(text, size, "%.2f ms", double(m));
    if (m < 100.0f) return synth_format_print(text, size, "%.1f ms", double(m));
    return synth_format_print(text, size, "%.0f ms", double(m));
}

// The limit is tested before rounding: 660 gives "660.00 Hz" and 1320 gives "1.32 kHz".
int hertz(char* text, size_t size, float f) {
    if (f < 1000.0f) return synth_format_print(text, size, "%.2f Hz", double(f));
    return synth_format_print(text, size, "%.2f kHz", double(f * 0.001f));
}

// Dynamics curves: four points read at x01 * 3.
int dynamics_table(char* text, size_t size, uint8_t v, const float (&points)[5]) {
    // The fifth point repeats the fourth, the layout synth_format_table_read expects for n = 3.
    // Taking the array by reference makes the compiler reject a table of another length.
    return dynamics_ladder(text, size, synth_format_table_read(points, 3, u7tof01e(v)));
}

// Two names and their crossfade proportions in percent.
int crossfade(char* text, size_t size, const char* a, const char* b, float f) {
    // f is the share of b, so f = 0.05 prints "95/05" after the names; %02.0f pads a single digit
    // to two.
    return synth_format_print(text, size, "%s/%s %02.0f/%02.0f", a, b, double((1.0f - f) * 100.0f), double(f * 100.0f));
}

// Index into a list of count entries, kept inside it.
size_t bounded(size_t i, size_t count) { return i < count ? i : count - 1; }

} // namespace

// Supplies the signature shared by the format functions, and the body follows each use.
// Coordinates and patch data stay unnamed, so a function defined this way depends on the byte
// alone; one that needs the patch must be written out in full.
#define SYNTH_FORMAT_DEFINE(name)                                                                                \
    int synth_metapatch_type_##name##_format(char* text, size_t size, uint8_t v, synth_metapatch_param_coords_t, \
                                             const uint8_t*)

SYNTH_FORMAT_DEFINE(default) { return percent(text, size, u7tof01e(v) * 100.0f); }
SYNTH_FORMAT_DEFINE(25percent) { return percent(text, size, u7tof01e(v) * 25.0f); }
// Unity gain sits a quarter of the way up: position 0.25 reads "100%".
SYNTH_FORMAT_DEFINE(gain) { return percent(text, size, u7tof01e(v) * 400.0f); }
SYNTH_FORMAT_DEFINE(arpeggiator_gate) { return percent(text, size, u7tof01e(v) * 200.0f); }
SYNTH_FORMAT_DEFINE(bidirectional) { return percent(text, size, u7tof11(v) * 100.0f); }

// Zero has its own branch because "%+.0f%%" would print it as "+0%".
SYNTH_FORMAT_DEFINE(envelope_time_influence) {
    const float y = u7tof11(v) * 100.0f;
    if (y != 0.0f) return synth_format_print(text, size, "%+.0f%%", double(y));
    return synth_format_print(text, size, "0%%");
}

// The letter replaces the sign, so the left side is negated before printing: -0.25 reads "L 25%".
SYNTH_FORMAT_DEFINE(pan) {
    const float y = u7tof11(v) * 100.0f;
    if (y < 0.0f) return synth_format_print(text, size, "L %.0f%%", double(-y));
    if (y > 0.0f) return synth_format_print(text, size, "R %.0f%%", double(y));
    return synth_format_print(text, size, "Center");
}

SYNTH_FORMAT_DEFINE(bus_balance) {
    const float b = u7tof11(v);
    return synth_format_print(text, size, "Main %.0f / %.0f Aux", double((1.0f - dsp_clamp01(b)) * 100.0f),
                              double(dsp_clamp01(b + 1.0f) * 100.0f));
}

// Octaves are numbered from -2, so byte 60 reads "60 (C3)": 60 % 12 is 0, and 60 / 12 - 2 is 3.
// Byte 0 reads "0 (C-2)" and byte 127 reads "127 (G8)".
SYNTH_FORMAT_DEFINE(pitch_absolute) {
    static const char* const notes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return synth_format_print(text, size, "%d (%s%d)", int(v), notes[v % 12], int(v / 12) - 2);
}

SYNTH_FORMAT_DEFINE(pitch_semitone) { return synth_format_print(text, size, "%d st", u7toi7(v)); }

SYNTH_FORMAT_DEFINE(pitch_fine) { return synth_format_print(text, size, "%.0f cents", double(u7tof11(v) * 100.0f)); }

SYNTH_FORMAT_DEFINE(pitch_octave) { return synth_format_print(text, size, "%.1f st", double(u7tof11(v) * 12.0f)); }

// Every 12 bytes double the frequency: byte 69 reads "660.00 Hz" and byte 81 reads "1.32 kHz".
SYNTH_FORMAT_DEFINE(filter_cutoff) {
    // 1.5 x 48000 x the frequency of note v relative to the sample rate.
    return hertz(text, size, 660.0f * std::pow(2.0f, (float(v) - 69.0f) / 12.0f));
}

// Bytes 0 and 1 both read as 2, the smallest count shown.
SYNTH_FORMAT_DEFINE(counter_steps) { return synth_format_print(text, size, "%d", v < 2 ? 2 : int(v)); }
SYNTH_FORMAT_DEFINE(debounce_time) { return synth_format_print(text, size, "%u ms", unsigned(v)); }

// Eight neighbouring bytes share a digit: 0 to 7 read "0x0" and 120 to 127 read "0xF".
SYNTH_FORMAT_DEFINE(hexadecimal_sequencer_digit) {
    return synth_format_print(text, size, "0x%X", unsigned((v >> 3) & 31));
}

SYNTH_FORMAT_DEFINE(fm_operator_scale) {
    return synth_format_print(text, size, "%.0f", double(u7tof01e(v) * 99.0f + 1.0f));
}

SYNTH_FORMAT_DEFINE(tonewheel_organ_drawbar) {
    return synth_format_print(text, size, "%.1f", double(u7tof01e(v) * 8.0f));
}

// Anything strictly between -1 and 1 reads "0", so 0.875 is not rounded up to 1 and a small
// negative value does not print as "-0". Outside that band the value is rounded normally.
SYNTH_FORMAT_DEFINE(arpeggiator_offset) {
    const float y = u7tof11(v) * 8.0f;
    if (y > -1.0f && y < 1.0f) return synth_format_print(text, size, "0");
    return synth_format_print(text, size, "%.0f", double(y));
}

SYNTH_FORMAT_DEFINE(velenv_velocity) {
    switch (v) {
        case 0:
            return synth_format_print(text, size, "Follow velocity");
        case 1:
            return synth_format_print(text, size, "Min. velocity");
        case 127:
            return synth_format_print(text, size, "Max. velocity");
        default:
            return synth_format_print(text, size, "Velocity = %d", int(v));
    }
}

SYNTH_FORMAT_DEFINE(bouncing_ball_initial_height) {
    if (v == 0) return synth_format_print(text, size, "Current");
    return percent(text, size, u7tof01e(v) * 100.0f);
}

// The scale falls as the byte rises, from 16 bits towards 1: halfway gives "8.50 bits". The plural
// starts at 2, so 1.5 reads "1.50 bit".
SYNTH_FORMAT_DEFINE(bitcrusher_depth) {
    const float d = dsp_lerp(16.0f, 1.0f, u7tof01e(v));
    return synth_format_print(text, size, "%.2f bit%s", double(d), d >= 2.0f ? "s" : "");
}

SYNTH_FORMAT_DEFINE(bitcrusher_reduction) {
    return synth_format_print(text, size, "%.2fx", double(u7tof01e(v) * 47.0f + 1.0f));
}

SYNTH_FORMAT_DEFINE(lfo_rate) { return hertz(text, size, synth_format_lfo_rate(linear(v))); }
// Uses the lower 70% of the LFO rate curve, which ends near 14.8 Hz instead of 150 Hz.
SYNTH_FORMAT_DEFINE(chorus_rate) { return hertz(text, size, synth_format_lfo_rate(linear(v) * 0.7f)); }

SYNTH_FORMAT_DEFINE(slow_lfo_period) {
    // Larger bytes mean slower: the byte runs the rate curve backwards.
    const float x = v >= 127 ? 0.0f : float(127 - v) / 127.0f;
    const float f = synth_format_slow_lfo_rate(x);
    // Must stay ahead of the division below, which needs a rate above zero.
    if (f <= 0.0f) return synth_format_print(text, size, "(disabled)");
    // The table entries are truncated, so the top rate can fall just short of 1 Hz; the lower
    // limit still catches it, where the general path would print "Every 1.00s".
    if (f >= 0.99212599f) return synth_format_print(text, size, "Every second");
    const float t = 1.0f / f;
    // Hours are not wrapped but minutes are. A period of 3725 s gives h = 1, m = 62 % 60 = 2 and s
    // = 5, shown as "Every 1h2m" with the seconds dropped.
    const int h = int(t / 3600.0f);
    const int m = int(t / 60.0f) % 60;
    const float s = t - 3600.0f * float(h) - 60.0f * float(m);
    // Compares the hour alone: truncating the slowest table entry to 49 makes its period about
    // 87652 s, or 24 h 20 min, and the minutes would otherwise show.
    if (h == 24) return synth_format_print(text, size, "Every day");
    if (h != 0) return synth_format_print(text, size, "Every %dh%dm", h, m);
    if (m != 0) return synth_format_print(text, size, "Every %dm%ds", m, int(s));
    return synth_format_print(text, size, "Every %.2fs", double(s));
}

// Also supplies the time part of the lfo_fade text, so a change of wording here shows there too.
SYNTH_FORMAT_DEFINE(envelope_time) {
    const float t = synth_format_envelope_seconds(linear(v));
    if (t < 1.0f)
        // The shortest step reads exactly the 2 ms minimum: shown as an instant.
        return synth_format_print(text, size, "%.0f ms", double((t <= 0.002f ? 0.0f : t) * 1000.0f));
    return synth_format_print(text, size, "%.3f s", double(t));
}

// The sign picks the direction and the magnitude is turned back into a byte for the envelope time
// function, so both displays share one curve. Zero counts as a fade-in. The empty coordinates and
// null patch are fine because that function ignores both.
SYNTH_FORMAT_DEFINE(lfo_fade) {
    const float f = u7tof11(v);
    char time[32];
    synth_metapatch_type_envelope_time_format(time, sizeof time, u7fromf01e(f < 0.0f ? -f : f), {}, nullptr);
    return synth_format_print(text, size, f < 0.0f ? "Fade-out %s" : "Fade-in %s", time);
}

SYNTH_FORMAT_DEFINE(delay_time) { return time_ladder(text, size, linear(v)); }
SYNTH_FORMAT_DEFINE(chorus_time) { return time_ladder(text, size, linear(v) * 0.0265f); }
SYNTH_FORMAT_DEFINE(chorus_modulation_amount) { return time_ladder(text, size, linear(v) * 0.0065f); }
// The offset keeps the shortest time at 20 ms; byte 127 reaches one second.
SYNTH_FORMAT_DEFINE(pitch_shifter_time) { return short_time_ladder(text, size, linear(v) * 0.98f + 0.02f); }
SYNTH_FORMAT_DEFINE(glide_time) { return short_time_ladder(text, size, synth_format_glide_seconds(linear(v))); }

SYNTH_FORMAT_DEFINE(compressor_attack_time) {
    static const float points[5] = {1e-05f, 0.001f, 0.01f, 1.0f, 1.0f};
    // Byte 0 shows "0.00 ms"; the table's first point would show "0.01 ms".
    if (v == 0) return dynamics_ladder(text, size, 0.0f);
    return dynamics_table(text, size, v, points);
}

// With n = 3 the points lie a third of the travel apart: 1 ms, 100 ms, 1 s and 3 s. Byte 0 has no
// special case here, unlike the attack time.
SYNTH_FORMAT_DEFINE(compressor_release_time) {
    static const float points[5] = {0.001f, 0.1f, 1.0f, 3.0f, 3.0f};
    return dynamics_table(text, size, v, points);
}

SYNTH_FORMAT_DEFINE(noise_gate_attack_time) {
    static const float points[5] = {0.0001f, 0.05f, 0.1f, 0.15f, 0.15f};
    return dynamics_table(text, size, v, points);
}

SYNTH_FORMAT_DEFINE(noise_gate_hold_time) {
    static const float points[5] = {0.001f, 0.01f, 0.1f, 1.0f, 1.0f};
    return dynamics_table(text, size, v, points);
}

SYNTH_FORMAT_DEFINE(noise_gate_release_time) {
    static const float points[5] = {0.0001f, 0.005f, 0.1f, 1.0f, 1.0f};
    return dynamics_table(text, size, v, points);
}

SYNTH_FORMAT_DEFINE(compressor_ratio) {
    // The top point stands for an infinite ratio (a limiter).
    static const float points[6] = {1.0f, 1.5f, 2.0f, 5.0f, 64.0f, 64.0f};
    // Four segments, so the inner points fall at quarters: position 0.25 reads "1.50:1", 0.5 reads
    // "2.00:1" and 0.75 reads "5.00:1".
    const float r = synth_format_table_read(points, 4, u7tof01e(v));
    if (r >= 64.0f) return synth_format_print(text, size, "inf:1");
    // Ratios this close to one drop their decimals, so "1.00:1" does not appear.
    if (r < 1.01f) return synth_format_print(text, size, "1:1");
    if (r < 10.0f) return synth_format_print(text, size, "%.2f:1", double(r));
    return synth_format_print(text, size, "%.0f:1", double(r));
}

// t is the distance below 0 dB, kept positive, with the minus sign in the format text. Squaring
// gives finer steps near 0 dB: position 0.5 gives 0.25 * 60 and reads "-15 dB", while 0.75 reads
// "-3.75 dB". Both ends are handled first, so neither "-0.00 dB" nor "-60 dB" is printed.
SYNTH_FORMAT_DEFINE(compressor_threshold) {
    const float a = 1.0f - u7tof01e(v);
    const float t = dsp_lerp(0.0f, 60.0f, a * a);
    if (t == 0.0f) return synth_format_print(text, size, "0 dB");
    if (t >= 60.0f) return synth_format_print(text, size, "-inf dB");
    if (t < 10.0f) return synth_format_print(text, size, "-%.2f dB", double(t));
    return synth_format_print(text, size, "-%.0f dB", double(t));
}

// Squared for finer steps at the narrow end: the middle position reads "4.5 dB", not 9.
SYNTH_FORMAT_DEFINE(compressor_knee_width) {
    const float x = u7tof01e(v);
    return synth_format_print(text, size, "%.1f dB", double(dsp_lerp(0.0f, 18.0f, x * x)));
}

SYNTH_FORMAT_DEFINE(noise_gate_hysteresis) {
    const float x = u7tof01e(v);
    return synth_format_print(text, size, "%.1f dB", double(dsp_lerp(0.0f, 24.0f, x * x)));
}

// Points 4 and 5 are equal, so positions 0.5 to 0.625 form a plateau at 3.54409. Five decimals are
// needed to tell neighbouring points apart.
SYNTH_FORMAT_DEFINE(logistic_map_r) {
    static const float points[10] = {2.0f,     2.5f,       3.0f,       3.4494901f, 3.54409f,
                                     3.54409f, 3.5699501f, 3.8284299f, 3.9999001f, 3.9999001f};
    return synth_format_print(text, size, "%.5f", double(synth_format_table_read(points, 8, u7tof01e(v))));
}

SYNTH_FORMAT_DEFINE(tent_map_mu) {
    static const float points[4] = {1.0f, 1.4142135f, 1.999f, 1.999f};
    return synth_format_print(text, size, "%.3f", double(synth_format_table_read(points, 2, u7tof01e(v))));
}

SYNTH_FORMAT_DEFINE(chaotic_map_equation) {
    // Five zones: Duffing, three crossfades through Gingerbreadman and Bernoulli, Henon.
    static const float duffing_b[3] = {0.0f, 0.2f, 0.2f};
    static const float henon_a[3] = {1.4f, 1.0f, 1.0f};
    static const char* const names[4] = {"Duff.", "Ggbr.", "Bern.", "Henon"};
    // The whole part of s is the zone and the fraction is the position inside it: s = 2.4 gives d
    // = 2 and f = 0.4, shown as "Ggbr./Bern. 60/40".
    const float s = u7tof01e(v) * 5.0f;
    const int d = int(s);
    const float f = s - float(d);
    if (v <= 25)
        return synth_format_print(text, size, "Duffing (b=%.2f)", double(synth_format_table_read(duffing_b, 1, f)));
    if (v >= 102)
        return synth_format_print(text, size, "Henon (a=%.2f)", double(synth_format_table_read(henon_a, 1, f)));
    // These two bytes show a single map's name in place of a crossfade, so they must be tested
    // before the pair is chosen.
    if (v == 51) return synth_format_print(text, size, "Gingerbreadman");
    if (v == 76) return synth_format_print(text, size, "Bernoulli");
    // Zone 1 starts at the first pair. The d < 1 test keeps d - 1 from wrapping to a huge size_t,
    // and the bound of 3 keeps pair + 1 inside the four names.
    const size_t pair = d < 1 ? 0 : bounded(size_t(d - 1), 3);
    return crossfade(text, size, names[pair], names[pair + 1], f);
}

SYNTH_FORMAT_DEFINE(cellular_automaton_cell) {
    return synth_format_print(text, size, "%.0f", double(u7tof01e(v) * 31.0f));
}

SYNTH_FORMAT_DEFINE(cellular_automaton_rule) {
    // The factor is the last index, 94 - 1, and the cast truncates: position 0.5 gives 46.5 and
    // picks entry 46.
    const size_t i = bounded(size_t(u7tof01e(v) * 93.0f), synth_format_cellular_automaton_rule_count);
    return synth_format_print(text, size, "%u", unsigned(synth_format_cellular_automaton_rules[i]));
}

// Bytes 0 to 31 name a single starting cell; from 32 on, the excess is the seed, so 32 is seed 0
// and 127 is seed 95.
SYNTH_FORMAT_DEFINE(cellular_automaton_initial_state) {
    if (v >= 32) return synth_format_print(text, size, "Random (seed %u)", unsigned(v - 32));
    return synth_format_print(text, size, "Cell %u only", unsigned(v));
}

// Spans 2 to 64 steps, and the cast truncates rather than rounds.
SYNTH_FORMAT_DEFINE(euclidean_sequencer_steps) {
    return synth_format_print(text, size, "%u", unsigned(u7tof01e(v) * 62.0f + 2.0f));
}

SYNTH_FORMAT_DEFINE(artin_wtbl_wavetable) {
    // There is no bound check here: the lookup relies on the index function staying within 0..19.
    return synth_format_print(text, size, "%s", synth_format_wavetable_names[synth_format_wavetable_index(v)]);
}

SYNTH_FORMAT_DEFINE(va_waveform) {
    static const char* const names[5] = {"Sine", "Tri.", "Saw", "Sqr.", "Pulse"};
    // Tested first because 127 is not a multiple of 32 and would otherwise read as a crossfade.
    // Bytes 0, 32, 64 and 96 give the other four pure waveforms.
    if (v >= 127) return synth_format_print(text, size, "%s", names[4]);
    if (v % 32 == 0) return synth_format_print(text, size, "%s", names[v / 32]);
    const float s = u7tof01e(v) * 4.0f;
    // The bound of 4 keeps n at 3 or less, so names[n + 1] exists. Position 0.375 gives s = 1.5
    // and reads "Tri./Saw 50/50".
    const size_t n = bounded(size_t(s), 4);
    return crossfade(text, size, names[n], names[n + 1], s - float(n));
}

// The device's conversion curves and lookup tables, as the format functions read them.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "model/format.h"

uint8_t u7fromf01e(float f) {
    if (f >= 0.9921875f) return 127;
    if (!(f > 0.0f)) // also catches NaN
        return 0;
    return uint8_t(f * 128.0f);
}

uint8_t u7fromf11(float f) {
    if (f >= 0.984375f) return 127;
    const float s = (f / 2.0f + 0.5f) * 128.0f;
    if (!(s > 0.0f)) return 0;
    return uint8_t(s);
}

namespace {

// The device builds its tables offline in double precision and stores them in their
// own width; the same is done here once, on first use.
struct curve_tables {
    uint32_t lfo[dsp_lfo_rate_table_size];
    uint32_t slow_lfo[dsp_lfo_rate_table_size];
    float envelope[dsp_envelope_increment_size + 1];
    float glide[dsp_smoother_table_seconds_size + 1];

    curve_tables() {
        const double cycle = 4294967296.0; // 2^32: one cycle as a 32-bit fraction
        for (size_t k = 0; k < dsp_lfo_rate_table_size; ++k) {
            const double x = double(k) / 256.0;
            const double hz = std::pow(2250.0, x) / 15.0;
            lfo[k] = uint32_t(std::llround(cycle * hz / 1000.0));
            const double slow_hz = std::pow(86400.0, x) / 86400.0;
            slow_lfo[k] = uint32_t(cycle * slow_hz / 1000.0);
        }

        // The 0.175th power of the time runs linearly between the two limits.
        const double exponent = 0.175;
        const double lo = std::pow(double(dsp_envelope_time_min_milliseconds), exponent);
        const double hi = std::pow(double(dsp_envelope_time_max_milliseconds), exponent);
        for (size_t i = 0; i < dsp_envelope_increment_size; ++i) {
            const double y = double(i) / 256.0;
            const double ms = std::pow(lo + (hi - lo) * y, 1.0 / exponent);
            envelope[i] = float(1.0 / ms);
        }
        envelope[dsp_envelope_increment_size] = envelope[dsp_envelope_increment_size - 1];

        // Piecewise linear through these (position, seconds) points.
        static const double knots[][2] = {{0.0, 0.0}, {0.25, 0.1}, {0.5, 0.25}, {0.75, 0.5}, {1.0, 5.0}};
        const size_t last = dsp_smoother_table_seconds_size - 1;
        for (size_t k = 0; k <= last; ++k) {
            const double x = double(k) / double(last);
            size_t seg = 0;
            while (seg < 3 && x > knots[seg + 1][0]) ++seg;
            const double t = (x - knots[seg][0]) / (knots[seg + 1][0] - knots[seg][0]);
            glide[k] = float(knots[seg][1] + (knots[seg + 1][1] - knots[seg][1]) * t);
        }
        glide[dsp_smoother_table_seconds_size] = glide[last];
    }
};

const curve_tables& tables() {
    static const curve_tables t;
    return t;
}

float clamp_position(float x) { return dsp_clamp01(x); }

} // namespace

const uint32_t* dsp_lfo_rate_table() { return tables().lfo; }
const uint32_t* dsp_slow_lfo_rate_table() { return tables().slow_lfo; }
const float* dsp_envelope_increment() { return tables().envelope; }
const float* dsp_smoother_table_seconds() { return tables().glide; }

float synth_format_table_read(const float* points, size_t n, float x) {
    const float s = clamp_position(x) * float(n);
    size_t i = size_t(s);
    if (i > n) i = n;
    return points[i] + (points[i + 1] - points[i]) * (s - float(i));
}

float synth_format_lfo_table_rate(const uint32_t* table, float x) {
    const uint32_t p = uint32_t(65535.0f * clamp_position(x));
    const uint32_t i = p >> 8;
    const uint32_t r = p & 0xFF;
    // i stays below 256 (p <= 65535), so e[i + 1] is always inside the table. The
    // step times r is done in 64 bits: for the steepest last entries it passes 2^31.
    const uint64_t step = uint64_t((table[i + 1] - table[i]) >> 1) * r;
    const uint32_t increment = table[i] + uint32_t(step >> 7);
    return float(increment) / 4294967295.0f * 1000.0f;
}

float synth_format_lfo_rate(float x) { return synth_format_lfo_table_rate(dsp_lfo_rate_table(), x); }
float synth_format_slow_lfo_rate(float x) { return synth_format_lfo_table_rate(dsp_slow_lfo_rate_table(), x); }

float synth_format_envelope_seconds(float x) {
    const float e = synth_format_table_read(dsp_envelope_increment(), dsp_envelope_increment_size - 1, x);
    return 1.0f / (e * 1000.0f);
}

float synth_format_glide_seconds(float x) {
    return synth_format_table_read(dsp_smoother_table_seconds(), dsp_smoother_table_seconds_size - 1, x);
}

const uint8_t synth_format_cellular_automaton_rules[synth_format_cellular_automaton_rule_count] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  18,  19,  22,
    23,  24,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,  38,  40,  41,  42,  43,
    44,  45,  46,  50,  51,  54,  56,  57,  58,  60,  62,  72,  73,  74,  76,  77,  78,  90,  94,
    102, 104, 105, 106, 108, 110, 122, 126, 128, 130, 132, 134, 136, 138, 140, 142, 146, 150, 152,
    154, 156, 158, 160, 162, 164, 168, 170, 172, 178, 184, 188, 190, 200, 204, 220, 222, 232,
};

const char* const synth_format_wavetable_names[synth_format_wavetable_count] = {
    "01. Male",    "02. Female",  "03. Choir",   "04. Space voice", "05. Tampura", "06. Shamus", "07. Swept string",
    "08. Bowed",   "09. Cello",   "10. Vibes",   "11. Slap",        "12. Piano",   "13. Organ!", "14. Waves!",
    "15. Digital", "16. Drone 1", "17. Drone 2", "18. Metallic",    "19. Fantasy", "20. Bell",
};

uint8_t synth_format_wavetable_index(uint8_t v) {
    // The small offset keeps the top byte on the last table; truncation keeps byte 0
    // on the first. The clamp holds for bytes past 127 too.
    const float n = u7tof01e(v) * float(synth_format_wavetable_count) - 0.007874016f;
    if (!(n > 0.0f)) return 0;
    const size_t i = size_t(n);
    return uint8_t(i < synth_format_wavetable_count ? i : synth_format_wavetable_count - 1);
}

int synth_format_print(char* text, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(size ? text : nullptr, size, format, args);
    va_end(args);
    if (n < 0 && size) text[0] = 0;
    return n;
}

// Conversions between a parameter byte and the device's floating-point controls.
// All arithmetic is single precision, as on the device; integer conversions truncate.
// Shared by the value display and the feedback snapshot. Plain C++17.
#pragma once

#include <cstdint>

// v / 128, with 127 reaching exactly 1.
inline float u7tof01e(uint8_t v) { return v < 127 ? float(v) / 128.0f : 1.0f; }
// -1..1 centred on 64, with 127 reaching exactly 1.
inline float u7tof11(uint8_t v) { return v < 127 ? (float(v) / 128.0f - 0.5f) * 2.0f : 1.0f; }
inline int u7toi7(uint8_t v) { return int(v) - 64; }
// Inverse of u7tof01e; values below 0 give 0.
uint8_t u7fromf01e(float f);
// Inverse of u7tof11; values below -1 give 0.
uint8_t u7fromf11(float f);

inline float dsp_lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float dsp_clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

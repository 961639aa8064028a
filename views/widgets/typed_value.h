#pragma once
// A value typed into a focused knob, spinner or selector, read the way the widget shows
// its values, so that a musician can type what the display would say. Plain C++, no JUCE.
//
// The text is compared with what every value of the parameter shows (the same format
// functions the widget draws with), so each display type is understood without a parser
// of its own and a curve is inverted by picking the shown value nearest the typed one:
// - The shown text itself, case and spaces aside ("Sine", "Every day", "-inf dB"), the
//   part of it in parentheses ("C#3" for "61 (C#3)"), or an ordinal value's name, short
//   name or identifier. A text that starts exactly one ordinal name also picks it ("tri").
// - Otherwise a number with an optional unit: %, Hz, kHz, k (thousands of the base unit:
//   "1.2k" is 1.2 kHz), ms, s, m and h (minutes and hours, also combined: "2m30s"), dB, st,
//   cents, bit(s), x, ":1"; "inf"; 0x for hexadecimal; "L 20" and "R 20" for a pan; "-"
//   or "out" for a fade-out. A number without a unit is read in the smallest unit the
//   display uses for the kind of quantity it shows now: "440" on a cutoff is 440 Hz even
//   while it shows kHz, "250" on a time is 250 ms, "-12" on a threshold is -12 dB. The
//   value whose shown quantity is nearest wins.
// - Where several values show the same, the one nearest the current value wins, so
//   typing what is shown changes nothing.
//
// Out of range clamps: a number beyond the last shown value picks that end (30k on a
// cutoff whose top is 20 kHz gives the top; 100 dB below the finite thresholds gives
// "-inf dB"), as a musician typing past the end wants the end. Refused (no value: the
// caller changes nothing): an empty or over-long text, a text that is no number and no
// shown name, a unit the parameter never shows ("250 ms" on a cutoff), a number on a
// display that shows no numbers, and a parameter without a type.
#include "model/metapatch.h"

#include <cstdint>
#include <optional>
#include <string>

// The raw value (order index for an ordinal) text stands for, or nothing. current is the
// parameter's value now; data is the patch (may be null; some displays depend on it).
std::optional<int> VRETypedValue(const std::string& text, const synth_metapatch_type_t* type,
                                 synth_metapatch_param_coords_t coords, const uint8_t* data, int current);

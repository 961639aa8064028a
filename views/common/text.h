#pragma once
// The model's C strings as the framework's text: one null-safe UTF-8 conversion, and the text
// of a byte that names no value, for views and the application alike.

#include "model/format.h"

#include <juce_core/juce_core.h>

#include <string>

// A UTF-8 C string; null reads as empty.
inline juce::String VREText(const char* s) { return s != nullptr ? juce::String::fromUTF8(s) : juce::String(); }
inline juce::String VREText(const std::string& s) { return juce::String::fromUTF8(s.c_str()); }

// What a byte that names no value shows, as the device shows it.
inline juce::String VRENoValueText() { return juce::String(synth_format_no_value); }

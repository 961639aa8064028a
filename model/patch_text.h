#pragma once
// A patch as text: the name rules (UTF-8, at most 16 bytes, whole characters only) and the
// patch clipboard's form (standard Base64 of the 1024-byte patch record).
#include "model/metapatch.h"

#include <cstdint>
#include <string>

// Copies text into a 16-byte name field: as many whole UTF-8 characters as fit in 16 bytes,
// the rest zero. A character that the limit would cut is left out, so the field never ends
// in half a character. Returns the bytes used.
uint32_t synth_patch_set_name_utf8(char* field, const char* text);

// Bytes of a stored name worth showing: up to its first 0 (at most 16), less a last
// character that was cut short (names from files and devices may end in one).
uint32_t synth_patch_name_shown_size(const char* field);

// A stored name as text that is safe to show: whole UTF-8 characters as they are, a last
// character cut short left out, control bytes and stray bytes written as \xNN.
std::string synth_patch_name_display(const char* field);

// Number of UTF-8 characters in text (bytes that start a character).
uint32_t synth_utf8_character_count(const char* text);

std::string synth_base64_encode(const uint8_t* data, uint32_t size);
// Standard alphabet with '=' padding; white space is skipped. False on any other
// character, a bad length or more than capacity bytes.
bool synth_base64_decode(const std::string& text, uint8_t* out, uint32_t capacity, uint32_t& size);

// The clipboard text of a patch.
std::string synth_patch_clipboard_text(const synth_patch_t& patch);
// Reads a clipboard text: Base64 of at least the bytes a patch record needs, that reads as
// a patch. Every interpreted byte is brought into its type's range. False, leaving patch
// untouched, for anything else.
bool synth_patch_from_clipboard_text(const std::string& text, synth_patch_t& patch);

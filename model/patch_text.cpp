/*
 * Converts patch names and whole patches to and from text. Names live in a fixed field, padded
 * with zeros and without a terminator when full, so the name functions work by length and step
 * through whole characters to avoid splitting a UTF-8 sequence. For the clipboard a patch is
 * written as a record and put into base64; the way back decodes, checks the length, parses and
 * clamps before the caller's patch is touched.
 */
#include "model/patch_text.h"

#include "model/readwrite.h"
#include "model/transaction.h"

#include <cstring>

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a continuation or invalid byte.
uint32_t sequence_length(uint8_t lead) {
    // The leading one bits decide: 0xC3 gives 2, 0xE2 gives 3, and 0xA9, a continuation byte,
    // gives 0.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Whether bytes [at, at + n) hold a lead byte and n - 1 continuation bytes, within limit.
bool whole_character(const uint8_t* s, uint32_t at, uint32_t n, uint32_t limit) {
    if (n == 0 || at + n > limit) return false;
    for (uint32_t k = 1; k < n; ++k)
        if ((s[at + k] & 0xC0) != 0x80) return false;
    return true;
}

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decode_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

uint32_t synth_patch_set_name_utf8(char* field, const char* text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    uint32_t n = 0;
    while (text != nullptr && s[n] != 0) {
        // The bytes up to the terminating zero are counted first, so a sequence the text cuts
        // short is not read past its end. With 15 bytes stored, a two-byte character would need 17
        // and is dropped whole.
        const uint32_t len = sequence_length(s[n]);
        // Stops at the 16-byte limit or at bytes that are not a whole character.
        uint32_t available = 0;
        while (available < len && s[n + available] != 0) ++available;
        if (len == 0 || available < len || n + len > synth_patch_name_size || !whole_character(s, n, len, n + len))
            break;
        n += len;
    }
    if (n > 0) std::memcpy(field, text, n);
    std::memset(field + n, 0, synth_patch_name_size - n);
    return n;
}

uint32_t synth_patch_name_shown_size(const char* field) {
    const auto* s = reinterpret_cast<const uint8_t*>(field);
    uint32_t end = 0;
    while (end < synth_patch_name_size && s[end] != 0) ++end;
    // Walk whole characters; a last one that does not fit in end is cut.
    uint32_t n = 0;
    while (n < end) {
        const uint32_t len = sequence_length(s[n]);
        if (len == 0) {
            ++n; // a stray byte is shown (escaped by whoever draws it), not a cut character
            continue;
        }
        // A field holding "ab" and a lone 0xC3 has end 3; the character would need 4, so the
        // result is 2.
        if (!whole_character(s, n, len, end)) break;
        n += len;
    }
    return n;
}

std::string synth_patch_name_display(const char* field) {
    static const char hex[] = "0123456789ABCDEF";
    const auto* s = reinterpret_cast<const uint8_t*>(field);
    const uint32_t size = field != nullptr ? synth_patch_name_shown_size(field) : 0;
    std::string text;
    for (uint32_t n = 0; n < size;) {
        const uint32_t len = sequence_length(s[n]);
        if (len > 1 && whole_character(s, n, len, size)) {
            text.append(field + n, len);
            n += len;
            continue;
        }
        if (len == 1 && s[n] >= 0x20 && s[n] != 0x7F) {
            text += char(s[n]);
        } else {
            // Control bytes, 0x7F and stray bytes become visible escapes: 0x9F is written as \x9F,
            // high digit first.
            text += "\\x";
            text += hex[s[n] >> 4];
            text += hex[s[n] & 15];
        }
        ++n;
    }
    return text;
}

// Counts the bytes that are not continuation bytes: "né" has three bytes and gives 2. A null text
// gives 0.
uint32_t synth_utf8_character_count(const char* text) {
    uint32_t count = 0;
    for (const auto* s = reinterpret_cast<const uint8_t*>(text); text != nullptr && *s != 0; ++s)
        count += (*s & 0xC0) != 0x80;
    return count;
}

std::string synth_base64_encode(const uint8_t* data, uint32_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (uint32_t i = 0; i < size; i += 3) {
        const uint32_t rest = size - i;
        // Missing bytes count as zero bits: the single byte 0xFF gives digits 63 and 48, then
        // padding, so "/w==".
        const uint32_t v = uint32_t(data[i]) << 16 | (rest > 1 ? uint32_t(data[i + 1]) << 8 : 0) |
                           (rest > 2 ? uint32_t(data[i + 2]) : 0);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += rest > 1 ? alphabet[v >> 6 & 63] : '=';
        out += rest > 2 ? alphabet[v & 63] : '=';
    }
    return out;
}

// Whitespace is skipped and padding may be left out, but no digit may follow a '='. On false, out
// and size may hold the groups decoded so far.
bool synth_base64_decode(const std::string& text, uint8_t* out, uint32_t capacity, uint32_t& size) {
    size = 0;
    uint32_t bits = 0, count = 0, padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int d = decode_digit(c);
        if (d < 0 || padding > 0) return false;
        bits = bits << 6 | uint32_t(d);
        if (++count % 4 == 0) {
            if (size + 3 > capacity) return false;
            out[size++] = uint8_t(bits >> 16);
            out[size++] = uint8_t(bits >> 8);
            out[size++] = uint8_t(bits);
            bits = 0;
        }
    }
    const uint32_t tail = count % 4;
    // One leftover digit carries 6 bits, less than a byte. Padding, if present, must complete the
    // group: "/w==" passes, "/w=" does not.
    if (tail == 1 || padding > 2 || (padding > 0 && (tail + padding) % 4 != 0)) return false;
    if (tail > 1) {
        const uint32_t extra = tail - 1;
        if (size + extra > capacity) return false;
        // Lines the leftover digits up as in a full group: for "/w", 0xFF0 shifted by 12 is
        // 0xFF0000, and its top byte is 0xFF.
        bits <<= 6 * (4 - tail);
        out[size++] = uint8_t(bits >> 16);
        if (extra > 1) out[size++] = uint8_t(bits >> 8);
    }
    return true;
}

std::string synth_patch_clipboard_text(const synth_patch_t& patch) {
    uint8_t record[synth_patch_write_size];
    const uint32_t size = synth_patch_write(patch, record);
    return synth_base64_encode(record, size);
}

bool synth_patch_from_clipboard_text(const std::string& text, synth_patch_t& patch) {
    // The buffer caps the text: a record that decodes to more than the write size is refused, one
    // between the read and write sizes goes on to parsing.
    uint8_t record[synth_patch_write_size] = {};
    uint32_t size = 0;
    if (!synth_base64_decode(text, record, sizeof record, size) || size < synth_patch_read_size) return false;
    synth_patch_t read{};
    if (!synth_patch_read(read, record)) return false;
    synth_patch_clamp_to_types(read.param);
    read.name_end = 0;
    patch = read;
    return true;
}

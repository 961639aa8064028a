#include "tools/tool_text.h"

#include <cstring>

namespace {

void escape_byte(std::string& out, unsigned char b) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when it is not one.
size_t utf8_length(const unsigned char* p, size_t left) {
    const unsigned char b = p[0];
    size_t n;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;  // no overlong forms
        if (b == 0xED) high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < n || p[1] < low || p[1] > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return n;
}

// C1 controls, line and paragraph separators, and bidirectional controls.
bool is_unsafe_character(const unsigned char* p, size_t n) {
    if (n == 2) return p[0] == 0xC2 && p[1] < 0xA0;
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x80) return p[2] >= 0xA8 && p[2] <= 0xAE; // U+2028 to U+202E
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x81) return p[2] >= 0xA6 && p[2] <= 0xA9; // U+2066 to U+2069
    return false;
}

} // namespace

std::string velorin_tool_printable(const char* text, size_t size) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b == '\t' || b == '\n' || b == '\r' || b == '\\') {
            out += '\\';
            out += b == '\t' ? 't' : b == '\n' ? 'n' : b == '\r' ? 'r' : '\\';
            ++i;
            continue;
        }
        const size_t n = utf8_length(p + i, size - i);
        if (n == 0 || b < 0x20 || b == 0x7F || is_unsafe_character(p + i, n)) {
            for (size_t k = 0; k < (n ? n : 1); ++k) escape_byte(out, p[i + k]);
            i += n ? n : 1;
            continue;
        }
        out.append(text + i, n);
        i += n;
    }
    return out;
}

std::string velorin_tool_printable(const char* text) { return velorin_tool_printable(text, std::strlen(text)); }

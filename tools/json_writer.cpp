/*
 * Writes JSON straight to a FILE as the calls come, building nothing in memory. Every key and
 * value first passes through before_value(), which works out the separator from three flags.
 * Nesting is not checked, so the caller must pair begin and end calls and follow each key with one
 * value.
 */
#include "tools/json_writer.h"

#include <cstdlib>
#include <cinttypes>

void velorin_json_writer::before_value() {
    // The comma and new line were already placed before the key.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_) std::fputs(pending_newline_ ? "," : ", ", out_);
    if (pending_newline_) {
        std::fputc('\n', out_);
        pending_newline_ = false;
    }
    first_ = false;
}

void velorin_json_writer::begin_object() {
    before_value();
    std::fputc('{', out_);
    first_ = true;
}

void velorin_json_writer::end_object() {
    std::fputc('}', out_);
    // The closed container is itself an element of its parent, so a sibling after it needs a
    // comma. That is why one flag serves every depth.
    first_ = false;
}

void velorin_json_writer::begin_array() {
    before_value();
    std::fputc('[', out_);
    first_ = true;
}

void velorin_json_writer::end_array() {
    std::fputc(']', out_);
    first_ = false;
}

void velorin_json_writer::key(const char* name) {
    before_value();
    put_string(name);
    std::fputs(": ", out_);
    after_key_ = true;
}

void velorin_json_writer::put_string(const char* s) {
    std::fputc('"', out_);
    // Read as unsigned, since a negative char from 0x80 up would pass the control character test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            std::fputc('\\', out_);
            std::fputc(c, out_);
        } else if (c == '\n') {
            std::fputs("\\n", out_);
        } else if (c == '\t') {
            std::fputs("\\t", out_);
        } else if (c < 0x20) {
            std::fprintf(out_, "\\u%04x", unsigned(c));
        } else {
            std::fputc(c, out_);
        }
    }
    std::fputc('"', out_);
}

void velorin_json_writer::text(const char* s) {
    if (!s) {
        null();
        return;
    }
    before_value();
    put_string(s);
}

void velorin_json_writer::number(int64_t v) {
    before_value();
    std::fprintf(out_, "%" PRId64, v);
}

void velorin_json_writer::number(float v) {
    before_value();
    char buf[64];
    // Fixed notation: the tables' numbers are small percentages.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        // For 0.5 the first try gives "0", the second "0.5", which reads back equal and ends the
        // loop. If none does, the text with nine decimals is used.
        std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    std::fputs(buf, out_);
}

void velorin_json_writer::boolean(bool v) {
    before_value();
    std::fputs(v ? "true" : "false", out_);
}

void velorin_json_writer::null() {
    before_value();
    std::fputs("null", out_);
}

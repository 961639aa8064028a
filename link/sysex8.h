#pragma once
// Escape code that carries 8-bit payload bytes in 7-bit SysEx data bytes.
// Most bytes pass unchanged; only the two escape bytes and bytes with the top
// bit set cost a second byte.
#include <cstdint>

constexpr uint8_t sysex8_escape_literal = 0x61; // next byte is taken as it is
constexpr uint8_t sysex8_escape_high = 0x62;    // next byte gets the top bit set

// Returned by sysex8_parse when the unescaped form does not fit the output.
constexpr unsigned sysex8_overflow = ~0u;

struct sysex8_assembler {
    uint8_t* begin;
    uint8_t* pos;

    explicit sysex8_assembler(uint8_t* out) : begin(out), pos(out) {}

    void encode(uint8_t b) {
        if (b == sysex8_escape_literal || b == sysex8_escape_high) {
            *pos++ = sysex8_escape_literal;
            *pos++ = b;
        } else if (b & 0x80) {
            *pos++ = sysex8_escape_high;
            *pos++ = uint8_t(b & 0x7F);
        } else {
            *pos++ = b;
        }
    }
    void process(uint8_t b) { encode(b); }
    void process(const uint8_t* data, unsigned size) {
        for (unsigned i = 0; i < size; ++i) encode(data[i]);
    }
    unsigned size() const { return unsigned(pos - begin); }
};

struct sysex8_parser {
    uint8_t pending = 0; // escape byte waiting for its operand, 0 when none

    void reset() { pending = 0; }

    template <typename Sink>
    void process(uint8_t byte, Sink&& sink) {
        if (pending == sysex8_escape_literal) {
            pending = 0;
            sink(byte);
        } else if (pending == sysex8_escape_high) {
            pending = 0;
            sink(uint8_t(byte | 0x80));
        } else if (byte == sysex8_escape_literal || byte == sysex8_escape_high) {
            pending = byte;
        } else {
            sink(byte);
        }
    }
};

// Number of bytes the escaped form of the payload takes (at most 2 * size).
unsigned sysex8_assembled_size(const uint8_t* data, unsigned size);

// Writes the escaped form of `size` payload bytes; `out` needs room for
// sysex8_assembled_size (2 * size is always enough). Returns the bytes written.
unsigned sysex8_assemble(const uint8_t* data, unsigned size, uint8_t* out);

// Unescapes `size` bytes into `out`, which holds `capacity` bytes. Returns the
// bytes written, or sysex8_overflow when the payload is longer than `capacity`
// (then only the first `capacity` bytes were written). A trailing lone escape
// byte is dropped.
unsigned sysex8_parse(const uint8_t* data, unsigned size, uint8_t* out, unsigned capacity);

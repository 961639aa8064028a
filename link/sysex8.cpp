/*
 * Sizes, writes and reads the escaped byte form, leaving the escape rules for writing and reading
 * to the assembler and parser structs in the header. The size count repeats the assembler's
 * conditions and must change with them.
 */
#include "link/sysex8.h"

unsigned sysex8_assembled_size(const uint8_t* data, unsigned size) {
    unsigned n = size;
    for (unsigned i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b & 0x80) || b == sysex8_escape_literal || b == sysex8_escape_high) ++n;
    }
    return n;
}

unsigned sysex8_assemble(const uint8_t* data, unsigned size, uint8_t* out) {
    sysex8_assembler assembler(out);
    assembler.process(data, size);
    return assembler.size();
}

unsigned sysex8_parse(const uint8_t* data, unsigned size, uint8_t* out, unsigned capacity) {
    sysex8_parser parser;
    unsigned written = 0;
    bool overflow = false;
    // Overflow is raised only by a byte that finds no room, so a payload of exactly capacity bytes
    // still returns its length.
    for (unsigned i = 0; i < size && !overflow; ++i) {
        parser.process(data[i], [&](uint8_t b) {
            if (written < capacity)
                out[written++] = b;
            else
                overflow = true;
        });
    }
    return overflow ? sysex8_overflow : written;
}

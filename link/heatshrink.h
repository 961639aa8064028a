#pragma once
// LZSS stream compression with a 256-byte window and back-references of up to
// 16 bytes. Both sides start from a window of 256 zero bytes. The parameters
// are fixed: the device decodes exactly this stream.
#include <cstdint>

constexpr unsigned heatshrink_window_bits = 8;
constexpr unsigned heatshrink_lookahead_bits = 4;
constexpr unsigned heatshrink_window_size = 1u << heatshrink_window_bits;       // 256
constexpr unsigned heatshrink_lookahead_size = 1u << heatshrink_lookahead_bits; // 16
constexpr unsigned heatshrink_decoder_input_size = 32;
constexpr unsigned heatshrink_min_match = 2;

// Result codes.
constexpr int heatshrink_ok = 0;          // sink: taken; finish: all output produced
constexpr int heatshrink_poll_empty = 0;  // nothing more for now
constexpr int heatshrink_poll_more = 1;   // output full, more pending
constexpr int heatshrink_finish_more = 1; // keep polling
constexpr int heatshrink_sink_full = 1;   // decoder input buffer full
constexpr int heatshrink_error_null = -1;
constexpr int heatshrink_error_misuse = -2;
constexpr int heatshrink_error_state = -3;

struct heatshrink_encoder {
    uint16_t input_size;       // bytes staged in the input area
    uint16_t match_scan_index; // scan position within the input area
    uint16_t match_length;
    uint16_t match_distance;
    uint16_t outgoing_bits;
    uint8_t outgoing_bits_count;
    uint8_t finishing;
    uint8_t state;
    uint8_t current_byte;
    uint8_t bit_mask;
    int16_t index[2 * heatshrink_window_size];  // previous position of the same byte, or -1
    uint8_t buffer[2 * heatshrink_window_size]; // backlog, then input area
};

struct heatshrink_decoder {
    uint16_t input_size;
    uint16_t input_index;
    uint16_t output_count; // bytes of the pending back-reference still to copy
    uint16_t output_index; // distance of the pending back-reference
    uint16_t head_index;
    uint8_t state;
    uint8_t current_byte;
    uint8_t bit_mask; // next bit of current_byte to read, 0 when used up
    uint8_t input[heatshrink_decoder_input_size];
    uint8_t window[heatshrink_window_size];
};

void heatshrink_encoder_reset(heatshrink_encoder* hse);
int heatshrink_encoder_sink(heatshrink_encoder* hse, const uint8_t* in, unsigned size, unsigned* taken);
int heatshrink_encoder_poll(heatshrink_encoder* hse, uint8_t* out, unsigned capacity, unsigned* written);
int heatshrink_encoder_finish(heatshrink_encoder* hse);

void heatshrink_decoder_reset(heatshrink_decoder* hsd);
int heatshrink_decoder_sink(heatshrink_decoder* hsd, const uint8_t* in, unsigned size, unsigned* taken);
int heatshrink_decoder_poll(heatshrink_decoder* hsd, uint8_t* out, unsigned capacity, unsigned* written);
int heatshrink_decoder_finish(heatshrink_decoder* hsd);

// Compresses `size` bytes into `out` and returns the bytes written. Stops when
// `out` is full; `complete`, when given, tells whether the whole stream fit
// (false means the output is truncated and must not be used).
unsigned heatshrink_encode(const uint8_t* in, unsigned size, uint8_t* out, unsigned capacity, bool* complete = nullptr);

// Decompresses into `out` and returns the bytes written, never more than
// `capacity`. A stream that decodes to more stops at `capacity`: pass one byte
// more than expected to detect that.
unsigned heatshrink_decode(const uint8_t* in, unsigned size, uint8_t* out, unsigned capacity);

/*
 * Compresses bytes into a bit stream of literals and back-references and expands it again, with
 * one resumable state machine per direction. The encoder stages input until its area is full or
 * finish is called; poll then indexes the buffer, searches for matches, emits tokens and slides
 * the window. The decoder reads tokens from a small input buffer and copies back-references out of
 * a ring window. All progress sits in the caller's struct, so a poll stopped by a full output
 * resumes in the next call.
 */
#include "link/heatshrink.h"

#include <cstring>

namespace {

enum encoder_state : uint8_t {
    hse_not_full,
    hse_filled,
    hse_search,
    hse_emit_tag,
    hse_emit_literal,
    hse_emit_distance,
    hse_emit_length,
    hse_save_backlog,
    hse_flush_bits,
    hse_done,
};

enum decoder_state : uint8_t {
    hsd_tag_bit,
    hsd_literal,
    hsd_distance_high,
    hsd_distance_low,
    hsd_length_high,
    hsd_length_low,
    hsd_copy_backref,
};

constexpr unsigned input_offset = heatshrink_window_size;
// Bits of a field above the 8 that one read takes.
constexpr unsigned distance_high_bits = heatshrink_window_bits > 8 ? heatshrink_window_bits - 8 : 0;
// With 8 window bits and 4 lookahead bits both high parts are 0 and the low parts are 8 and 4, so
// the decoder passes over its two high states.
constexpr unsigned distance_low_bits = heatshrink_window_bits - distance_high_bits;
constexpr unsigned length_high_bits = heatshrink_lookahead_bits > 8 ? heatshrink_lookahead_bits - 8 : 0;
constexpr unsigned length_low_bits = heatshrink_lookahead_bits - length_high_bits;

struct output {
    uint8_t* buf;
    unsigned capacity;
    unsigned* written;
    bool full() const { return *written >= capacity; }
    void put(uint8_t b) { buf[(*written)++] = b; }
};

// Appends up to 8 bits, most significant first; the caller made sure one
// output byte is free.
void push_bits(heatshrink_encoder* hse, unsigned count, unsigned bits, output& out) {
    // bit_mask marks the next free bit of current_byte. With mask 0x20, the 4 bits 1011 set 0x20,
    // 0x08 and 0x04 and leave the mask at 0x02. As count is at most 8, one call completes at most
    // one byte.
    for (int i = int(count) - 1; i >= 0; --i) {
        if (bits & (1u << i)) hse->current_byte |= hse->bit_mask;
        hse->bit_mask >>= 1;
        if (hse->bit_mask == 0) {
            out.put(hse->current_byte);
            hse->current_byte = 0;
            hse->bit_mask = 0x80;
        }
    }
}

// Chains each position to the previous one with the same byte value, across backlog and staged
// input. The 0xFF fill makes the entries of last -1, the end of a chain. Bytes 5, 7, 5 at
// positions 0 to 2 get -1, -1, 0.
void build_index(heatshrink_encoder* hse) {
    int16_t last[256];
    std::memset(last, 0xFF, sizeof last);
    const unsigned end = input_offset + hse->input_size;
    for (unsigned i = 0; i < end; ++i) {
        const uint8_t v = hse->buffer[i];
        hse->index[i] = last[v];
        last[v] = int16_t(i);
    }
}

uint8_t step_search(heatshrink_encoder* hse) {
    const unsigned msi = hse->match_scan_index;
    const unsigned staged = hse->input_size;
    // While more input may come, a search needs 16 staged bytes ahead, or a match could be cut
    // short. With 256 staged, position 240 is still searched and 241 goes to the backlog step.
    // When finishing, the scan runs to the last byte.
    if (hse->finishing) {
        if (msi >= staged) return hse_flush_bits;
    } else if (msi + heatshrink_lookahead_size > staged) {
        return hse_save_backlog;
    }
    const unsigned end = input_offset + msi;
    const int start = int(end) - int(heatshrink_window_size);
    const unsigned left = staged - msi;
    const unsigned max_len = left < heatshrink_lookahead_size ? left : heatshrink_lookahead_size;
    const uint8_t* buf = hse->buffer;

    unsigned best_len = 0;
    int best_pos = -1;
    // Follows the chain from the nearest earlier occurrence back to at most 256 bytes. Only a
    // strictly longer match replaces the best, so the smallest distance wins a tie. A match may
    // run past end into the bytes being matched, which works because the decoder copies byte by
    // byte.
    for (int pos = hse->index[end]; pos >= 0 && pos >= start; pos = hse->index[pos]) {
        // Only a candidate that agrees at best_len can be longer.
        if (buf[pos + best_len] != buf[end + best_len]) continue;
        unsigned len = 1;
        while (len < max_len && buf[pos + len] == buf[end + len]) ++len;
        if (len > best_len) {
            best_len = len;
            best_pos = pos;
            // Stopping here also keeps best_len below max_len, so the quick test above never reads
            // past the staged bytes.
            if (len == max_len) break;
        }
    }
    // A back-reference takes 1 + 8 + 4 = 13 bits and a literal 9, so two bytes already pay off: 13
    // bits against 18. Otherwise match_length 0 tells the tag step to emit a literal.
    if (best_len >= heatshrink_min_match) {
        hse->match_length = uint16_t(best_len);
        hse->match_distance = uint16_t(end - unsigned(best_pos));
    } else {
        hse->match_length = 0;
        hse->match_scan_index = uint16_t(msi + 1);
    }
    return hse_emit_tag;
}

// Moves the 256 bytes before the scan position into the backlog and keeps the
// staged bytes that were not scanned yet at the start of the input area.
void save_backlog(heatshrink_encoder* hse) {
    const unsigned msi = hse->match_scan_index;
    const unsigned keep = input_offset + hse->input_size - msi;
    // The areas overlap, so memmove is needed. With 256 staged bytes and scan position 241, 271
    // bytes move down: the first 256 become the backlog and the 15 unscanned ones start the input
    // area, leaving room for 241 more.
    std::memmove(hse->buffer, hse->buffer + msi, keep);
    hse->input_size = uint16_t(hse->input_size - msi);
    hse->match_scan_index = 0;
}

bool bits_available(const heatshrink_decoder* hsd, unsigned count) {
    unsigned in_byte = 0;
    for (uint8_t m = hsd->bit_mask; m; m >>= 1) ++in_byte;
    return in_byte + 8u * unsigned(hsd->input_size - hsd->input_index) >= count;
}

// Reads `count` bits (at most 8), or returns -1 without consuming anything
// when not enough input is there yet.
int get_bits(heatshrink_decoder* hsd, unsigned count) {
    // Checking the whole count first keeps a field from being half read. As count is at most 8, a
    // shortage means no whole byte is left unread, so the next sink finds all 32 bytes of the
    // input buffer free.
    if (!bits_available(hsd, count)) return -1;
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (hsd->bit_mask == 0) {
            hsd->current_byte = hsd->input[hsd->input_index++];
            // Apart from a reset, this is the only place where sink regains room, once the last
            // staged byte is loaded.
            if (hsd->input_index == hsd->input_size) hsd->input_index = hsd->input_size = 0;
            hsd->bit_mask = 0x80;
        }
        value = (value << 1) | ((hsd->current_byte & hsd->bit_mask) ? 1u : 0u);
        hsd->bit_mask >>= 1;
    }
    return int(value);
}

// Each decoded byte also enters the window, so later back-references can reach it. head_index may
// wrap at 65536, a multiple of 256, so the masked position stays right.
void push_window(heatshrink_decoder* hsd, output& out, uint8_t c) {
    out.put(c);
    hsd->window[hsd->head_index & (heatshrink_window_size - 1)] = c;
    hsd->head_index = uint16_t(hsd->head_index + 1);
}

} // namespace

void heatshrink_encoder_reset(heatshrink_encoder* hse) {
    if (!hse) return;
    std::memset(hse, 0, sizeof *hse);
    hse->bit_mask = 0x80;
    hse->state = hse_not_full;
}

int heatshrink_encoder_sink(heatshrink_encoder* hse, const uint8_t* in, unsigned size, unsigned* taken) {
    if (!hse || !in || !taken) return heatshrink_error_null;
    *taken = 0;
    // Input is taken only while staging: a full area must first be polled until empty, and after
    // finish nothing more is accepted.
    if (hse->finishing || hse->state != hse_not_full) return heatshrink_error_misuse;
    const unsigned room = heatshrink_window_size - hse->input_size;
    const unsigned n = size < room ? size : room;
    std::memcpy(hse->buffer + input_offset + hse->input_size, in, n);
    hse->input_size = uint16_t(hse->input_size + n);
    *taken = n;
    if (n == room) hse->state = hse_filled;
    return heatshrink_ok;
}

int heatshrink_encoder_poll(heatshrink_encoder* hse, uint8_t* out_buf, unsigned capacity, unsigned* written) {
    if (!hse || !out_buf || !written) return heatshrink_error_null;
    if (capacity == 0) return heatshrink_error_misuse;
    *written = 0;
    output out{out_buf, capacity, written};
    for (;;) {
        switch (hse->state) {
            case hse_not_full:
                return heatshrink_poll_empty;
            case hse_filled:
                build_index(hse);
                hse->state = hse_search;
                break;
            case hse_search:
                hse->state = step_search(hse);
                break;
            case hse_emit_tag:
                if (out.full()) return heatshrink_poll_more;
                if (hse->match_length == 0) {
                    push_bits(hse, 1, 1, out);
                    hse->state = hse_emit_literal;
                } else {
                    push_bits(hse, 1, 0, out);
                    hse->state = hse_emit_distance;
                }
                break;
            case hse_emit_literal:
                if (out.full()) return heatshrink_poll_more;
                // The search already moved the scan position past this literal, hence the - 1.
                push_bits(hse, 8, hse->buffer[input_offset + hse->match_scan_index - 1], out);
                hse->state = hse_search;
                break;
            case hse_emit_distance:
                if (out.full()) return heatshrink_poll_more;
                // Distances 1 to 256 are stored as 0 to 255 to fit 8 bits; lengths are also stored
                // less one, so 16 becomes 15 in 4 bits.
                push_bits(hse, heatshrink_window_bits, hse->match_distance - 1u, out);
                hse->state = hse_emit_length;
                break;
            case hse_emit_length:
                if (out.full()) return heatshrink_poll_more;
                push_bits(hse, heatshrink_lookahead_bits, hse->match_length - 1u, out);
                hse->match_scan_index = uint16_t(hse->match_scan_index + hse->match_length);
                hse->match_length = 0;
                hse->state = hse_search;
                break;
            case hse_save_backlog:
                save_backlog(hse);
                hse->state = hse_not_full;
                break;
            case hse_flush_bits:
                // A partly filled byte goes out padded with at most 7 zero bits. The decoder takes
                // the first as a back-reference tag, but the 6 left cannot make an 8-bit distance,
                // so padding yields no output. Sixteen zero bytes as the whole input give 0
                // 00000000 1111, stored as 0x00 0x78.
                if (hse->bit_mask != 0x80) {
                    if (out.full()) return heatshrink_poll_more;
                    out.put(hse->current_byte);
                    hse->current_byte = 0;
                    hse->bit_mask = 0x80;
                }
                hse->state = hse_done;
                return heatshrink_poll_empty;
            case hse_done:
                return heatshrink_poll_empty;
            default:
                return heatshrink_error_state;
        }
    }
}

int heatshrink_encoder_finish(heatshrink_encoder* hse) {
    if (!hse) return heatshrink_error_null;
    hse->finishing = 1;
    // Starts work on a partly filled area; in other states the flag alone lets the scan reach the
    // last byte. The caller polls on until the done state is reached.
    if (hse->state == hse_not_full) hse->state = hse_filled;
    return hse->state == hse_done ? heatshrink_ok : heatshrink_finish_more;
}

void heatshrink_decoder_reset(heatshrink_decoder* hsd) {
    if (!hsd) return;
    std::memset(hsd, 0, sizeof *hsd);
    hsd->state = hsd_tag_bit;
}

int heatshrink_decoder_sink(heatshrink_decoder* hsd, const uint8_t* in, unsigned size, unsigned* taken) {
    if (!hsd || !in || !taken) return heatshrink_error_null;
    const unsigned room = heatshrink_decoder_input_size - hsd->input_size;
    if (room == 0) {
        *taken = 0;
        return heatshrink_sink_full;
    }
    const unsigned n = size < room ? size : room;
    std::memcpy(hsd->input + hsd->input_size, in, n);
    hsd->input_size = uint16_t(hsd->input_size + n);
    *taken = n;
    return heatshrink_ok;
}

int heatshrink_decoder_poll(heatshrink_decoder* hsd, uint8_t* out_buf, unsigned capacity, unsigned* written) {
    if (!hsd || !out_buf || !written) return heatshrink_error_null;
    if (capacity == 0) return heatshrink_error_misuse;
    *written = 0;
    output out{out_buf, capacity, written};
    for (;;) {
        // Each completed step changes the state, so an unchanged one means that output room or
        // input has run out.
        const uint8_t before = hsd->state;
        switch (hsd->state) {
            case hsd_tag_bit: {
                const int bit = get_bits(hsd, 1);
                if (bit == 1)
                    hsd->state = hsd_literal;
                else if (bit == 0)
                    hsd->state = distance_high_bits ? hsd_distance_high : hsd_distance_low;
                break;
            }
            case hsd_literal:
                if (!out.full()) {
                    const int c = get_bits(hsd, 8);
                    if (c >= 0) {
                        push_window(hsd, out, uint8_t(c));
                        hsd->state = hsd_tag_bit;
                    }
                }
                break;
            case hsd_distance_high: {
                const int v = get_bits(hsd, distance_high_bits);
                if (v >= 0) {
                    hsd->output_index = uint16_t(unsigned(v) << 8);
                    hsd->state = hsd_distance_low;
                }
                break;
            }
            case hsd_distance_low: {
                const int v = get_bits(hsd, distance_low_bits);
                if (v >= 0) {
                    hsd->output_index = uint16_t((hsd->output_index | unsigned(v)) + 1);
                    hsd->state = length_high_bits ? hsd_length_high : hsd_length_low;
                }
                break;
            }
            case hsd_length_high: {
                const int v = get_bits(hsd, length_high_bits);
                if (v >= 0) {
                    hsd->output_count = uint16_t(unsigned(v) << 8);
                    hsd->state = hsd_length_low;
                }
                break;
            }
            case hsd_length_low: {
                const int v = get_bits(hsd, length_low_bits);
                if (v >= 0) {
                    hsd->output_count = uint16_t((hsd->output_count | unsigned(v)) + 1);
                    hsd->state = hsd_copy_backref;
                }
                break;
            }
            case hsd_copy_backref:
                while (hsd->output_count > 0 && !out.full()) {
                    // The head moves with each byte, so a distance shorter than the count repeats
                    // fresh output: distance 1 and count 16 write the same byte 16 times.
                    const uint8_t c = hsd->window[(hsd->head_index - hsd->output_index) & (heatshrink_window_size - 1)];
                    push_window(hsd, out, c);
                    --hsd->output_count;
                }
                if (hsd->output_count == 0) {
                    // The low step ORs into output_index, so it must be zero when no high step
                    // sets it.
                    hsd->output_index = 0;
                    hsd->state = hsd_tag_bit;
                }
                break;
            default:
                return heatshrink_error_state;
        }
        if (hsd->state == before) return out.full() ? heatshrink_poll_more : heatshrink_poll_empty;
    }
}

int heatshrink_decoder_finish(heatshrink_decoder* hsd) {
    if (!hsd) return heatshrink_error_null;
    if (hsd->state == hsd_copy_backref && hsd->output_count > 0) return heatshrink_finish_more;
    return hsd->input_size > hsd->input_index ? heatshrink_finish_more : heatshrink_ok;
}

unsigned heatshrink_encode(const uint8_t* in, unsigned size, uint8_t* out, unsigned capacity, bool* complete) {
    if (size == 0) { // an empty stream has no tokens and no padding byte
        if (complete) *complete = true;
        return 0;
    }
    heatshrink_encoder hse;
    heatshrink_encoder_reset(&hse);
    unsigned taken_total = 0;
    unsigned written_total = 0;
    bool ok = in && out;
    while (ok) {
        if (taken_total < size) {
            unsigned taken = 0;
            if (heatshrink_encoder_sink(&hse, in + taken_total, size - taken_total, &taken) < 0) {
                ok = false;
                break;
            }
            taken_total += taken;
        }
        // finish must come before the last poll, or the final bytes would stay staged and
        // unencoded.
        if (taken_total == size) heatshrink_encoder_finish(&hse);
        int res = heatshrink_poll_more;
        while (res == heatshrink_poll_more) {
            if (written_total == capacity) // output full with more to come: truncated
                break;
            unsigned written = 0;
            res = heatshrink_encoder_poll(&hse, out + written_total, capacity - written_total, &written);
            written_total += written;
        }
        // poll_more here means that the capacity ran out; a stream that fits exactly ends with
        // poll_empty and counts as complete.
        if (res != heatshrink_poll_empty) {
            ok = false;
            break;
        }
        if (taken_total == size) break;
    }
    if (ok) ok = heatshrink_encoder_finish(&hse) == heatshrink_ok;
    if (complete) *complete = ok;
    return written_total;
}

unsigned heatshrink_decode(const uint8_t* in, unsigned size, uint8_t* out, unsigned capacity) {
    if (!in || !out || capacity == 0) return 0;
    heatshrink_decoder hsd;
    heatshrink_decoder_reset(&hsd);
    unsigned taken_total = 0;
    unsigned written_total = 0;
    while (taken_total < size) {
        unsigned taken = 0;
        heatshrink_decoder_sink(&hsd, in + taken_total, size - taken_total, &taken);
        taken_total += taken;
        int res = heatshrink_poll_more;
        while (res == heatshrink_poll_more && written_total < capacity) {
            unsigned written = 0;
            res = heatshrink_decoder_poll(&hsd, out + written_total, capacity - written_total, &written);
            written_total += written;
        }
        // Input that ends inside a token, as zero padding does, ends the loop without an error;
        // the caller can judge only by the returned length.
        if (written_total == capacity || res < 0 || (taken == 0 && res == heatshrink_poll_empty)) break;
    }
    return written_total;
}

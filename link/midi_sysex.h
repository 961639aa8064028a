#pragma once
// Cuts a raw MIDI byte stream (such as a ".syx" file) into SysEx messages.
#include <cstdint>

inline bool midi_status_is_valid(uint8_t byte) { return (byte & 0x80) != 0; }

constexpr uint8_t midi_sysex_start = 0xF0;
constexpr uint8_t midi_sysex_end = 0xF7;
constexpr uint8_t midi_reset = 0xFF;

struct midi_sysex_parser {
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t fill = 0;
    // Set after an overflow has been reported: the rest of that message is
    // skipped up to its end, so its tail is never delivered as a message of
    // its own.
    bool discarding = false;

    midi_sysex_parser(uint8_t* buffer_, unsigned capacity_) : buffer(buffer_), capacity(capacity_) {}

    void reset() {
        fill = 0;
        discarding = false;
    }

    // callback(const uint8_t* data, unsigned size, bool error) gets the data
    // bytes of each message, without F0 and F7.
    template <typename Callback>
    void process(uint8_t byte, Callback&& callback) {
        if (byte == midi_sysex_start) {
            reset();
        } else if (byte == midi_sysex_end) {
            if (!discarding) callback(static_cast<const uint8_t*>(buffer), unsigned(fill), false);
            reset();
        } else if (byte == midi_reset) {
            if (!discarding) callback(static_cast<const uint8_t*>(buffer), unsigned(fill), true);
            reset();
        } else if (midi_status_is_valid(byte)) {
            // Other status bytes (real-time messages) neither end nor enter a message.
        } else if (discarding) {
        } else if (fill < capacity) {
            buffer[fill++] = byte;
        } else {
            callback(static_cast<const uint8_t*>(buffer), unsigned(fill), true);
            fill = 0;
            discarding = true;
        }
    }
};

// A parser with its own zeroed buffer of N bytes.
template <unsigned N>
struct midi_sysex_buffer {
    uint8_t storage[N] = {};
    midi_sysex_parser parser{storage, N};

    midi_sysex_buffer() = default;
    midi_sysex_buffer(const midi_sysex_buffer&) = delete;
    midi_sysex_buffer& operator=(const midi_sysex_buffer&) = delete;

    void reset() { parser.reset(); }

    template <typename Callback>
    void process(uint8_t byte, Callback&& callback) {
        parser.process(byte, static_cast<Callback&&>(callback));
    }
};

#pragma once
// Chunked transfer: a long payload travels as chunks of a flags byte followed
// by up to 127 payload bytes, each in its own live message.
#include <cstdint>
#include <cstring>

constexpr uint8_t chop_flag_first = 0x01;
constexpr uint8_t chop_flag_last = 0x02;
// Command code of a chunk message; a reassembled payload never starts with it.
constexpr uint8_t chop_command_code = 0x80;
// A chunk as sent in one message: the flags byte and up to 127 payload bytes.
constexpr unsigned chop_chunk_size = 128;

struct chop_writer {
    const uint8_t* read = nullptr;
    const uint8_t* end = nullptr;
    bool started = false;

    void reset(const uint8_t* data, unsigned size) {
        read = data;
        end = data ? data + size : data;
        started = false;
    }
    void reset() {
        read = end = nullptr;
        started = false;
    }
    bool is_done() const { return read == end; }

    // Writes the next chunk (flags and up to capacity - 1 bytes) and returns
    // its length, or 0 when there is nothing to write.
    unsigned process(uint8_t* out, unsigned capacity);
};

struct chop_reader {
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t fill = 0;
    // True between a first chunk and the chunk that completes or spoils it.
    // Chunks outside a payload belong to one whose first chunk was lost.
    bool collecting = false;

    void reset(uint8_t* buffer_, unsigned capacity_) {
        buffer = buffer_;
        capacity = capacity_;
        reset();
    }
    void reset() {
        fill = 0;
        collecting = false;
    }

    // Adds one chunk (flags byte and data); true when it completed a payload,
    // which data() and size() then give.
    bool process(const uint8_t* chunk, unsigned size);

    const uint8_t* data() const { return buffer; }
    unsigned size() const { return fill; }
};

template <unsigned N>
struct chop_writer_buffered {
    uint8_t buffer[N] = {};
    chop_writer writer;

    // Copies the payload so the caller's buffer need not outlive the call.
    // A payload longer than the buffer is refused and leaves nothing to send.
    bool reset(const uint8_t* data, unsigned size) {
        if (size > N || (size > 0 && !data)) {
            writer.reset();
            return false;
        }
        if (size > 0) std::memcpy(buffer, data, size);
        writer.reset(buffer, size);
        return true;
    }
    void reset() { writer.reset(); }
    bool is_done() const { return writer.is_done(); }
    unsigned process(uint8_t* out, unsigned capacity) { return writer.process(out, capacity); }
};

template <unsigned N>
struct chop_reader_buffered {
    uint8_t buffer[N] = {};
    chop_reader reader;

    chop_reader_buffered() { reader.reset(buffer, N); }
    chop_reader_buffered(const chop_reader_buffered&) = delete;
    chop_reader_buffered& operator=(const chop_reader_buffered&) = delete;

    void reset() { reader.reset(); }
    bool process(const uint8_t* chunk, unsigned size) { return reader.process(chunk, size); }
    const uint8_t* data() const { return reader.data(); }
    unsigned size() const { return reader.size(); }
};

/*
 * Checks the three layers that carry 8-bit data over MIDI SysEx: the sysex8 escaping, the live
 * frame around it, and the parser that splits a byte stream into messages. Escaping puts 0x62
 * before a byte whose top bit was removed and 0x61 before a literal 0x61 or 0x62. A live frame is
 * 0xF0, the marker 0x71, the escaped payload and 0xF7. The helpers wrap the calls in vectors, and
 * the tests concentrate on exact capacities, where a message must be refused or reported rather
 * than cut short silently.
 */
#include "link/live_frame.h"
#include "link/midi_sysex.h"
#include "link/sysex8.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {

bytes assemble(const bytes& payload) {
    // In the worst case every byte needs an escape and the size doubles. The extra byte keeps the
    // buffer from being empty when the payload is.
    bytes out(2 * payload.size() + 1);
    out.resize(sysex8_assemble(payload.data(), unsigned(payload.size()), out.data()));
    return out;
}

bytes parse(const bytes& escaped) {
    // Unescaping never makes data longer, so the input size is room enough.
    bytes out(escaped.size() + 1);
    const unsigned n = sysex8_parse(escaped.data(), unsigned(escaped.size()), out.data(), unsigned(out.size()));
    EXPECT_NE(n, sysex8_overflow);
    out.resize(n);
    return out;
}

struct split_result {
    bytes data;
    bool error;
    bool operator==(const split_result& o) const { return data == o.data && error == o.error; }
};

// One buffer takes the whole stream byte by byte, since a message builds up across calls. Each
// message is copied inside the callback, so nothing depends on its pointer later.
template <unsigned N>
std::vector<split_result> split(const bytes& stream) {
    auto buffer = std::make_unique<midi_sysex_buffer<N>>();
    std::vector<split_result> messages;
    for (uint8_t b : stream)
        buffer->process(b, [&](const uint8_t* d, unsigned n, bool error) {
            messages.push_back({bytes(d, d + n), error});
        });
    return messages;
}

} // namespace

TEST(Sysex8, EscapesTheExampleBytes) {
    struct example {
        bytes payload;
        bytes escaped;
    };
    // In the first example 0x80 loses its top bit and becomes 0x62 0x00, the literal 0x61 becomes
    // 0x61 0x61, and 0x05 passes through. 0xE1 becomes 0x62 0x61 with no second escape, because an
    // operand is never escaped itself.
    const example examples[] = {
        {{0x80, 0x61, 0x05}, {0x62, 0x00, 0x61, 0x61, 0x05}},
        {{0xE1}, {0x62, 0x61}},
        {{0xE2}, {0x62, 0x62}},
        {{0x62}, {0x61, 0x62}},
        {{0x00, 0x60, 0x63, 0x7F, 0xFF}, {0x00, 0x60, 0x63, 0x7F, 0x62, 0x7F}},
        {{}, {}},
    };
    for (const auto& e : examples) {
        EXPECT_EQ(assemble(e.payload), e.escaped);
        // The size computed in advance must agree with what assemble really wrote.
        EXPECT_EQ(sysex8_assembled_size(e.payload.data(), unsigned(e.payload.size())), e.escaped.size());
        EXPECT_EQ(parse(e.escaped), e.payload);
    }
}

TEST(Sysex8, ReadsEscapeOperandsLiterallyAndDropsATrailingEscape) {
    EXPECT_EQ(parse({0x05, 0x62}), (bytes{0x05}));
    EXPECT_EQ(parse({0x05, 0x61}), (bytes{0x05}));
    // The second 0x61 is the operand of the first, not a new escape; otherwise the result would be
    // empty.
    EXPECT_EQ(parse({0x61, 0x61}), (bytes{0x61}));
    EXPECT_EQ(parse({0x62, 0x61, 0x62, 0x62}), (bytes{0xE1, 0xE2}));
    // An escape before a byte that needed none is accepted and yields that byte.
    EXPECT_EQ(parse({0x61, 0x05}), (bytes{0x05}));
}

TEST(Sysex8, RoundTripsRandomPayloads) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 500; ++round) {
        // Lengths run from 0 to 299, so the empty payload can come up too.
        bytes payload(rng() % 300);
        for (auto& b : payload) b = uint8_t(rng());
        const bytes escaped = assemble(payload);
        ASSERT_LE(escaped.size(), 2 * payload.size());
        // No escaped byte has its top bit set, so 0xF0 or 0xF7 can't turn up inside a message and
        // end it early.
        for (uint8_t b : escaped) ASSERT_LT(b, 0x80);
        ASSERT_EQ(parse(escaped), payload);
    }
}

TEST(Sysex8, ParseNeverWritesPastItsCapacity) {
    const bytes escaped = {0x01, 0x62, 0x02, 0x03, 0x04}; // four payload bytes
    // The fifth byte stays as a guard even when all four payload bytes fit.
    uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // The bytes that fit are written before the overflow is reported, so the output holds a
    // partial result that callers must not use as a payload.
    EXPECT_EQ(sysex8_parse(escaped.data(), unsigned(escaped.size()), out, 3), sysex8_overflow);
    EXPECT_EQ(out[2], 0x03);
    EXPECT_EQ(out[3], 0xAA);
    EXPECT_EQ(sysex8_parse(escaped.data(), unsigned(escaped.size()), out, 4), 4u);
    EXPECT_EQ(out[1], 0x82);
    EXPECT_EQ(out[4], 0xAA);
    EXPECT_EQ(sysex8_parse(escaped.data(), unsigned(escaped.size()), out, 0), sysex8_overflow);
    // With no input, zero capacity is enough: the result is an empty payload, not an overflow.
    EXPECT_EQ(sysex8_parse(escaped.data(), 0, out, 0), 0u);
}

TEST(LiveFrame, WritesTheFrame) {
    uint8_t out[16];
    // A null payload is allowed when its size is 0.
    ASSERT_EQ(remote_frame_write(nullptr, 0, out, sizeof out), 3u);
    EXPECT_EQ(bytes(out, out + 3), (bytes{0xF0, 0x71, 0xF7}));

    const uint8_t chunk[] = {0x80, 0x03, 0x61};
    // Two of the three payload bytes need an escape, which makes five bytes; 0xF0, the marker and
    // 0xF7 bring the frame to eight.
    ASSERT_EQ(remote_frame_write(chunk, 3, out, sizeof out), 8u);
    EXPECT_EQ(bytes(out, out + 8), (bytes{0xF0, 0x71, 0x62, 0x00, 0x03, 0x61, 0x61, 0xF7}));
    // Refuses rather than overruns a buffer that is one byte short.
    EXPECT_EQ(remote_frame_write(chunk, 3, out, 7), 0u);
}

TEST(LiveFrame, ReadsOnlyOurMessagesAndDropsOversizedOnes) {
    auto packet = std::make_unique<remote_packet_t>();
    // The reader gets the bytes between 0xF0 and 0xF7. A marker with no payload behind it is
    // refused.
    const bytes lone = {0x71};
    EXPECT_FALSE(remote_frame_read(lone.data(), 1, *packet));
    const bytes other = {0x00, 0x01, 0x02};
    EXPECT_FALSE(remote_frame_read(other.data(), 3, *packet));
    const bytes one = {0x71, 0x62, 0x01};
    ASSERT_TRUE(remote_frame_read(one.data(), 3, *packet));
    EXPECT_EQ(packet->size, 1u);
    EXPECT_EQ(packet->data[0], 0x81);

    // Exactly 4096 payload bytes fit; one more is dropped, not truncated.
    bytes full(1 + 4096, 0x10);
    // 0x10 needs no escape, so the message after the marker is as long as its payload.
    full[0] = 0x71;
    ASSERT_TRUE(remote_frame_read(full.data(), unsigned(full.size()), *packet));
    EXPECT_EQ(packet->size, 4096u);
    full.push_back(0x10);
    EXPECT_FALSE(remote_frame_read(full.data(), unsigned(full.size()), *packet));
    // Escaped bytes that unescape to 4096 still fit.
    bytes escaped(1, 0x71);
    // This message is 8193 bytes long, yet fits, because the limit counts unescaped bytes: each
    // pair 0x62 0x00 gives a single 0x80.
    for (int i = 0; i < 4096; ++i) {
        escaped.push_back(0x62);
        escaped.push_back(0x00);
    }
    ASSERT_TRUE(remote_frame_read(escaped.data(), unsigned(escaped.size()), *packet));
    EXPECT_EQ(packet->size, 4096u);
    EXPECT_EQ(packet->data[4095], 0x80);
}

TEST(MidiSysexParser, SplitsStreams) {
    struct example {
        bytes stream;
        std::vector<split_result> messages;
    };
    // In order: a stray status byte inside a message is skipped; 0xFF ends the message with an
    // error and hands over what was collected; a second 0xF0 discards the unfinished message
    // silently; data before any 0xF0 is still reported at 0xF7; and an unended message reports
    // nothing.
    const example examples[] = {
        {{0xF0, 0x01, 0x02, 0x90, 0x03, 0xF7}, {{{0x01, 0x02, 0x03}, false}}},
        {{0xF0, 0x01, 0xFF}, {{{0x01}, true}}},
        {{0xF0, 0x01, 0xF0, 0x02, 0xF7}, {{{0x02}, false}}},
        {{0x05, 0x06, 0xF7, 0xF0, 0xF7}, {{{0x05, 0x06}, false}, {{}, false}}},
        {{0xF0, 0x01, 0x02}, {}},
    };
    for (const auto& e : examples) EXPECT_EQ(split<4096>(e.stream), e.messages);
}

TEST(MidiSysexParser, OverflowReportsOnceAndSkipsTheRestOfThatMessage) {
    bytes stream = {0xF0};
    // One byte more than the buffer holds: the 4097th triggers the error report, which carries the
    // first 4096.
    stream.insert(stream.end(), 4097, 0x11);
    stream.insert(stream.end(), {0x22, 0x23, 0xF7, 0xF0, 0x33, 0xF7});
    const auto messages = split<4096>(stream);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].error);
    EXPECT_EQ(messages[0].data, bytes(4096, 0x11));
    // The tail 0x11 0x22 0x23 is not a message of its own.
    EXPECT_EQ(messages[1], (split_result{{0x33}, false}));

    // Exactly the capacity is a good message.
    bytes exact = {0xF0, 1, 2, 3, 4, 0xF7};
    // A full buffer is no error by itself. It takes another data byte to overflow, and here 0xF7
    // comes first.
    const auto small = split<4>(exact);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0], (split_result{{1, 2, 3, 4}, false}));
    // A reset byte during the skipped tail reports nothing more.
    EXPECT_EQ(split<2>({0xF0, 1, 2, 3, 4, 0xFF, 0xF0, 5, 0xF7}),
              (std::vector<split_result>{{{1, 2}, true}, {{5}, false}}));
}

/*
 * Checks a bit-packed compressor and its decompressor against hand-worked streams, random data,
 * tight output buffers and misuse. The helpers encode and decode wrap the one-shot calls;
 * encode_in_pieces and decode_in_pieces drive the streaming ones, sinking input, polling until no
 * output is left and then finishing. Random input comes from fixed seeds, so a failing round can
 * be repeated. Guard bytes of 0xEE reveal writes past a capacity.
 */
#include "link/heatshrink.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {

// A literal costs 9 bits, a tag and the byte, so input without repeats grows by an eighth; the
// extra 16 bytes absorb the rounding. The result is cut to the returned length, and complete must
// be true.
bytes encode(const bytes& in) {
    bytes out(in.size() * 9 / 8 + 16);
    bool complete = false;
    out.resize(heatshrink_encode(in.data(), unsigned(in.size()), out.data(), unsigned(out.size()), &complete));
    EXPECT_TRUE(complete);
    return out;
}

// Round-trip callers pass a capacity one larger than they expect, so a surplus byte shows as a
// mismatch instead of being cut off.
bytes decode(const bytes& in, unsigned capacity) {
    bytes out(capacity);
    out.resize(heatshrink_decode(in.data(), unsigned(in.size()), out.data(), capacity));
    return out;
}

bytes repeat(const bytes& unit, int times) {
    bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Bytes shaped like a packed patch: mostly small values, runs and the 0x80 marker.
bytes patch_like(std::mt19937& rng, size_t size) {
    bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        const unsigned r = rng() % 10;
        out[i] = r < 4 ? 0x80 : r < 7 ? uint8_t(rng() % 8) : uint8_t(rng() % 128);
    }
    return out;
}

// Drives the streaming interface with small, uneven pieces on both sides.
bytes encode_in_pieces(const bytes& in, std::mt19937& rng) {
    auto hse = std::make_unique<heatshrink_encoder>();
    heatshrink_encoder_reset(hse.get());
    bytes out;
    uint8_t buf[7];
    size_t pos = 0;
    auto drain = [&] {
        int res;
        do {
            unsigned written = 0;
            res = heatshrink_encoder_poll(hse.get(), buf, 1 + rng() % sizeof buf, &written);
            out.insert(out.end(), buf, buf + written);
        } while (res == heatshrink_poll_more);
        EXPECT_EQ(res, heatshrink_poll_empty);
    };
    while (pos < in.size()) {
        unsigned taken = 0;
        const unsigned piece = unsigned(std::min<size_t>(1 + rng() % 40, in.size() - pos));
        EXPECT_EQ(heatshrink_encoder_sink(hse.get(), in.data() + pos, piece, &taken), heatshrink_ok);
        // The encoder may take less than it was offered; the rest is offered again after draining.
        pos += taken;
        drain();
    }
    while (heatshrink_encoder_finish(hse.get()) == heatshrink_finish_more) drain();
    return out;
}

bytes decode_in_pieces(const bytes& in, std::mt19937& rng) {
    auto hsd = std::make_unique<heatshrink_decoder>();
    heatshrink_decoder_reset(hsd.get());
    bytes out;
    uint8_t buf[5];
    size_t pos = 0;
    while (pos < in.size()) {
        unsigned taken = 0;
        const unsigned piece = unsigned(std::min<size_t>(1 + rng() % 50, in.size() - pos));
        // Pieces of up to 50 bytes can exceed the decoder's 32-byte input buffer, so a sink may
        // take part of one. Full may be reported only when nothing was taken; the polling below
        // then makes room.
        const int sunk = heatshrink_decoder_sink(hsd.get(), in.data() + pos, piece, &taken);
        EXPECT_TRUE(sunk == heatshrink_ok || (sunk == heatshrink_sink_full && taken == 0));
        pos += taken;
        int res;
        do {
            unsigned written = 0;
            res = heatshrink_decoder_poll(hsd.get(), buf, 1 + rng() % sizeof buf, &written);
            out.insert(out.end(), buf, buf + written);
        } while (res == heatshrink_poll_more);
    }
    // Up to 7 zero padding bits may follow the last token, too few for a 13-bit reference, so
    // finish still reports ok.
    EXPECT_EQ(heatshrink_decoder_finish(hsd.get()), heatshrink_ok);
    return out;
}

} // namespace

TEST(Heatshrink, EncodesTheExampleStreams) {
    struct example {
        bytes plain;
        bytes packed;
    };
    // Bits run from the high end. Tag 1 precedes a literal byte; tag 0 precedes 8 bits of distance
    // minus one and 4 bits of length minus one. Sixteen zeros are one reference, 0 00000000 1111
    // plus padding, or 0x00 0x78; it reaches back before the first byte, so the window must start
    // as zeros. In the third stream, 27 bits of literals are followed by 0 00000010 1011: copy 12
    // bytes from 3 back.
    const example examples[] = {
        {bytes(16, 0), {0x00, 0x78}},
        {{0x61, 0x62, 0x63}, {0xB0, 0xD8, 0xAC, 0x60}},
        {repeat({0x61, 0x62, 0x63}, 5), {0xB0, 0xD8, 0xAC, 0x60, 0x2B}},
        {{}, {}},
    };
    for (const auto& e : examples) {
        EXPECT_EQ(encode(e.plain), e.packed);
        EXPECT_EQ(decode(e.packed, unsigned(e.plain.size()) + 1), e.plain);
    }
}

TEST(Heatshrink, RoundTripsRandomAndPatchLikeData) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const size_t size = round < 40 ? size_t(round) : 1 + rng() % 3000;
        const bytes plain = (round % 2) ? patch_like(rng, size) : [&] {
            bytes b(size);
            for (auto& x : b) x = uint8_t(rng() % (round % 3 ? 256 : 4));
            return b;
        }();
        const bytes packed = encode(plain);
        ASSERT_EQ(decode(packed, unsigned(plain.size()) + 1), plain) << "round " << round;
    }
}

TEST(Heatshrink, KeepsUnscannedBytesWhenTheInputAreaRollsOver) {
    // Sizes around multiples of the input area leave up to 15 staged bytes
    // unscanned when the backlog is saved.
    std::mt19937 rng(7);
    for (size_t size : {255, 256, 257, 271, 272, 1000, 1024, 4096}) {
        bytes plain(size);
        for (auto& b : plain) b = uint8_t(rng());
        EXPECT_EQ(decode(encode(plain), unsigned(size) + 1), plain) << "size " << size;
        const bytes ramp = [&] {
            bytes r(size);
            for (size_t i = 0; i < size; ++i) r[i] = uint8_t(i * 7 / 3);
            return r;
        }();
        EXPECT_EQ(decode(encode(ramp), unsigned(size) + 1), ramp) << "size " << size;
    }
}

TEST(Heatshrink, StreamingInPiecesGivesTheSameBytes) {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        const bytes plain = patch_like(rng, rng() % 2000);
        const bytes packed = encode(plain);
        // Piece sizes must not matter: the packed bytes have to equal the one-shot result, not
        // merely decode to the same data.
        ASSERT_EQ(encode_in_pieces(plain, rng), packed);
        ASSERT_EQ(decode_in_pieces(packed, rng), plain);
    }
}

TEST(Heatshrink, EncodeStopsAndReportsTruncationWhenTheOutputIsFull) {
    std::mt19937 rng(11);
    bytes plain(1024);
    for (auto& b : plain) b = uint8_t(rng());
    const bytes packed = encode(plain);
    for (unsigned capacity : {0u, 1u, 100u, unsigned(packed.size()) - 1}) {
        bytes out(capacity + 1, 0xEE);
        // Preset to the wrong answer, so the call itself has to report the truncation.
        bool complete = true;
        const unsigned n = heatshrink_encode(plain.data(), unsigned(plain.size()), out.data(), capacity, &complete);
        EXPECT_FALSE(complete) << capacity;
        EXPECT_LE(n, capacity);
        EXPECT_EQ(out[capacity], 0xEE);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, packed.begin()));
    }
    bytes exact(packed.size());
    bool complete = false;
    EXPECT_EQ(heatshrink_encode(plain.data(), 1024, exact.data(), unsigned(exact.size()), &complete), packed.size());
    EXPECT_TRUE(complete);
}

TEST(Heatshrink, DecodeNeverWritesPastItsCapacity) {
    const bytes plain = repeat({1, 2, 3, 4, 5, 6, 7, 8, 9}, 50);
    const bytes packed = encode(plain);
    bytes out(plain.size(), 0xEE);
    // The decoder has to fill 449 of the 450 bytes and leave the guard in the last one alone.
    EXPECT_EQ(heatshrink_decode(packed.data(), unsigned(packed.size()), out.data(), unsigned(plain.size() - 1)),
              plain.size() - 1);
    EXPECT_EQ(out.back(), 0xEE);
    EXPECT_EQ(heatshrink_decode(packed.data(), unsigned(packed.size()), out.data(), 0), 0u);
}

TEST(Heatshrink, TruncatedStreamsGiveTheBytesOfTheirCompleteTokens) {
    const bytes packed = {0xB0, 0xD8, 0xAC, 0x60, 0x2B}; // abc, then a 12-byte reference
    EXPECT_EQ(decode(packed, 100).size(), 15u);
    // The 5 zero bits after the 27 bits of literals look like the start of a reference, but an
    // incomplete token yields nothing.
    EXPECT_EQ(decode({0xB0, 0xD8, 0xAC, 0x60}, 100), (bytes{0x61, 0x62, 0x63}));
    EXPECT_EQ(decode({0xB0, 0xD8}, 100), (bytes{0x61}));
    EXPECT_EQ(decode({}, 100), bytes{});
}

// Random bits still read as literals and references, so no error is expected; what counts is that
// n stays within capacity and the 8 guard bytes survive.
TEST(Heatshrink, GarbageDecodesWithinBounds) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        bytes garbage(rng() % 600);
        for (auto& b : garbage) b = uint8_t(rng());
        const unsigned capacity = 1 + rng() % 2000;
        bytes out(capacity + 8, 0xEE);
        const unsigned n = heatshrink_decode(garbage.data(), unsigned(garbage.size()), out.data(), capacity);
        ASSERT_LE(n, capacity);
        ASSERT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST(Heatshrink, StreamingCallsRejectMisuse) {
    auto hse = std::make_unique<heatshrink_encoder>();
    auto hsd = std::make_unique<heatshrink_decoder>();
    heatshrink_encoder_reset(hse.get());
    heatshrink_decoder_reset(hsd.get());
    uint8_t buf[40] = {};
    unsigned n = 0;
    EXPECT_EQ(heatshrink_encoder_sink(nullptr, buf, 1, &n), heatshrink_error_null);
    EXPECT_EQ(heatshrink_encoder_poll(hse.get(), buf, 0, &n), heatshrink_error_misuse);
    EXPECT_EQ(heatshrink_decoder_poll(hsd.get(), buf, 0, &n), heatshrink_error_misuse);
    EXPECT_EQ(heatshrink_decoder_finish(nullptr), heatshrink_error_null);
    EXPECT_EQ(heatshrink_decoder_finish(hsd.get()), heatshrink_ok);
    // Offering 40 bytes returns ok with 32 taken, so callers must look at n. The next sink finds
    // the buffer full, and finish asks for more polling while input is undecoded.
    EXPECT_EQ(heatshrink_decoder_sink(hsd.get(), buf, 40, &n), heatshrink_ok);
    EXPECT_EQ(n, 32u);
    EXPECT_EQ(heatshrink_decoder_sink(hsd.get(), buf, 8, &n), heatshrink_sink_full);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(heatshrink_decoder_finish(hsd.get()), heatshrink_finish_more);

    EXPECT_EQ(heatshrink_encoder_sink(hse.get(), buf, 10, &n), heatshrink_ok);
    // Calling finish ends the input even when it answers finish_more: a later sink is misuse.
    EXPECT_EQ(heatshrink_encoder_finish(hse.get()), heatshrink_finish_more);
    EXPECT_EQ(heatshrink_encoder_sink(hse.get(), buf, 10, &n), heatshrink_error_misuse);
}

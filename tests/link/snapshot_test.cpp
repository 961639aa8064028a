/*
 * Checks the two wire formats for state updates: the diffstream, which turns one image into
 * another, and the 185-byte snapshot image, which holds a synth_patch_snapshot_t in 7-bit bytes. A
 * diffstream repeats a skip count, a run length and that many values, with each skip counted from
 * the end of the run before. The parser is tested first on handwritten streams, then serves to
 * prove the writer by applying its output to the old image. The snapshot tests read a handmade
 * image and then send a filled record through write and read.
 */
#include "link/snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The image is taken by value, so the caller's copy stays as it was and can still be compared or
// patched again.
std::vector<uint8_t> apply_stream(std::vector<uint8_t> image, const std::vector<uint8_t>& stream) {
    diffstream_parse(stream.data(), unsigned(stream.size()), image.data(), unsigned(image.size()));
    return image;
}

TEST(Diffstream, AppliesRunsAndSkips) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> expect; // first 10 bytes of a zero image afterwards
    };
    // In the second case, skip 5 puts 0xFF at offset 5 and the position moves to 6; skip 2 then
    // puts 0x7F at offset 8. In the fourth case the run announces five values but holds two, and
    // both are applied.
    const Case cases[] = {
        {"one run from the start", {0x00, 0x03, 0x0A, 0x0B, 0x0C}, {0x0A, 0x0B, 0x0C, 0, 0, 0, 0, 0, 0, 0}},
        {"skip, run, skip, run", {0x05, 0x01, 0xFF, 0x02, 0x01, 0x7F}, {0, 0, 0, 0, 0, 0xFF, 0, 0, 0x7F, 0}},
        {"ends after a skip", {0x04}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"incomplete last run applies what it holds", {0x01, 0x05, 0x09, 0x08}, {0, 0x09, 0x08, 0, 0, 0, 0, 0, 0, 0}},
        {"empty runs only skip", {0x02, 0x00, 0x01, 0x01, 0x33}, {0, 0, 0, 0x33, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = apply_stream(std::vector<uint8_t>(10, 0), c.stream);
        EXPECT_EQ(image, c.expect) << c.what;
    }
}

TEST(Diffstream, NeverWritesPastTheImage) {
    // A guard area after a 256-byte image must stay untouched by runs reaching past it.
    std::vector<uint8_t> buffer(256 + 16, 0xEE);
    std::fill(buffer.begin(), buffer.begin() + 256, 0);
    // The empty run moves to 255. The run of four covers 255 to 258, so just its first value fits,
    // and the last run starts at 259, wholly outside.
    const uint8_t stream[] = {255, 0, 0, 4, 1, 2, 3, 4, 0, 2, 9, 9};
    const unsigned written = diffstream_parse(stream, sizeof stream, buffer.data(), 256);
    EXPECT_EQ(written, 1u); // only byte 255 lies inside
    EXPECT_EQ(buffer[255], 1);
    for (unsigned i = 256; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
}

TEST(Diffstream, WriterReproducesTheNewImage) {
    // The fixed seed gives the same images on every run, so a failing size and round can be
    // reproduced.
    std::mt19937 rng(7);
    const unsigned sizes[] = {1, 185, 256, 1056};
    for (unsigned size : sizes) {
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> previous(size), current(size);
            for (auto& b : previous) b = uint8_t(rng());
            current = previous;
            // Changes of every density: none, sparse, clustered, all.
            const unsigned density = round % 5 == 0 ? 0 : unsigned(rng() % 101);
            // A picked byte grows by 1 to 255 modulo 256, never by 0, so it really changes.
            // Density 100 picks every byte, and density 0 picks none.
            for (unsigned i = 0; i < size; ++i)
                if (rng() % 100 < density) current[i] = uint8_t(current[i] + 1 + rng() % 255);
            std::vector<uint8_t> out(diffstream_bound(size));
            const unsigned n =
                diffstream_write(previous.data(), current.data(), size, out.data(), unsigned(out.size()));
            // Stops the test before resize could stretch the stream with zeros that the writer
            // never produced.
            ASSERT_LE(n, diffstream_bound(size));
            out.resize(n);
            EXPECT_EQ(apply_stream(previous, out), current) << "size " << size << " round " << round;
            // Covers every fifth round, where density is 0, and also small images in which no byte
            // happened to be picked. An unchanged image must cost nothing.
            if (previous == current) {
                EXPECT_EQ(n, 0u);
            }
        }
    }
}

TEST(Diffstream, WriterCostsForTypicalChanges) {
    std::vector<uint8_t> previous(1056, 0), current(1056, 0);
    // A single change far into the image skips with empty runs.
    current[1000] = 5;
    std::vector<uint8_t> out(diffstream_bound(1056));
    unsigned n = diffstream_write(previous.data(), current.data(), 1056, out.data(), unsigned(out.size()));
    // A skip byte holds at most 255, so offset 1000 is reached as 3 * 255 + 235, with an empty run
    // after each of the first three skips.
    const std::vector<uint8_t> expect = {255, 0, 255, 0, 255, 0, 235, 1, 5};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), expect);

    // Two changes with a one-byte gap travel as one run.
    std::vector<uint8_t> a(10, 0), b(10, 0);
    b[2] = 1;
    b[4] = 2;
    n = diffstream_write(a.data(), b.data(), 10, out.data(), unsigned(out.size()));
    // Sending the unchanged byte at offset 3 costs five bytes in all. Two separate runs, {2, 1, 1}
    // and {1, 1, 2}, would cost six.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{2, 3, 1, 0, 2}));
}

TEST(Diffstream, WriterStopsAtWholeRunsWhenShortOfRoom) {
    std::vector<uint8_t> a(20, 0), b(20, 0);
    b[0] = 1;
    b[10] = 2;
    // Each change needs three bytes: {0, 1, 1}, then {9, 1, 2}. After the first, one byte of room
    // is left, and a started run must not be written into it.
    uint8_t out[4];
    const unsigned n = diffstream_write(a.data(), b.data(), 20, out, sizeof out);
    EXPECT_EQ(n, 3u); // the first run; the second does not fit
    EXPECT_EQ(apply_stream(a, std::vector<uint8_t>(out, out + n))[0], 1);
}

TEST(SnapshotConversions, LevelsAtTheirAnchors) {
    EXPECT_FLOAT_EQ(u7tof11(64), 0.0f);
    EXPECT_FLOAT_EQ(u7tof11(0), -1.0f);
    // Bipolar levels follow (b - 64) / 64, which gives 62 / 64 here. Only the top value leaves
    // that line: 127 would give 0.984375 but is pinned to exactly 1.
    EXPECT_FLOAT_EQ(u7tof11(126), 0.96875f);
    EXPECT_FLOAT_EQ(u7tof11(127), 1.0f);
    EXPECT_FLOAT_EQ(u7tof01e(64), 0.5f);
    EXPECT_FLOAT_EQ(u7tof01e(127), 1.0f);
    // Every 7-bit value survives the round trip.
    for (unsigned b = 0; b < 128; ++b) {
        EXPECT_EQ(u7fromf11(u7tof11(uint8_t(b))), b);
        EXPECT_EQ(u7fromf01e(u7tof01e(uint8_t(b))), b);
    }
    // Out-of-range input stays a 7-bit value.
    EXPECT_EQ(u7fromf11(-3.0f), 0);
    EXPECT_EQ(u7fromf11(5.0f), 127);
    EXPECT_EQ(u7fromf01e(-0.5f), 0);
}

TEST(Snapshot, ReadsTheWireForm) {
    uint8_t image[synth_patch_snapshot_image_size] = {};
    // An entry takes three bytes: the low 7 bits of the offset, its high bits, then the value.
    // Here 5 + 3 * 128 = 389.
    image[0] = 0x05;
    image[1] = 0x03;
    image[2] = 0x40;
    image[96 + 7] = 127;
    image[96 + 1] = 0;
    // The four unipolar levels sit between the last bipolar level and the first trigger.
    image[96 + 46] = 32;
    // The blocks lie end to end: 32 entries fill 0 to 95, 47 levels 96 to 142, 4 unipolar levels
    // 143 to 146, 26 triggers 147 to 172, 11 gates 173 to 183, and the load sits at 184.
    image[143 + 0] = 0;
    image[143 + 1] = 64;
    image[143 + 2] = 126;
    image[143 + 3] = 127;
    // Trigger times travel as an age in steps of 16 before the reading time: 5000 - 10 * 16 =
    // 4840. Age 0 reads back as the reading time itself.
    image[147 + 3] = 10;
    // Any nonzero byte opens a gate, not just 1.
    image[173 + 2] = 9;
    image[184] = 105;
    synth_patch_snapshot_t s;
    EXPECT_EQ(synth_patch_snapshot_read(s, image, 5000), 185u);
    EXPECT_EQ(s.param_offset[0], 389);
    EXPECT_EQ(s.param_value[0], 64);
    EXPECT_FLOAT_EQ(s.level[7], 1.0f);
    EXPECT_FLOAT_EQ(s.level[1], -1.0f);
    EXPECT_FLOAT_EQ(s.level[46], -0.5f);
    const float unipolar[4] = {0.0f, 0.5f, 0.984375f, 1.0f};
    for (unsigned i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.unipolar[i], unipolar[i]) << "unipolar " << i;
    EXPECT_EQ(s.trigger_time[3], 4840u);
    EXPECT_EQ(s.trigger_time[0], 5000u);
    EXPECT_TRUE(s.gate[2]);
    EXPECT_FALSE(s.gate[0]);
    EXPECT_EQ(s.load, 105);
}

TEST(Snapshot, WriteThenReadRoundTrips) {
    synth_patch_snapshot_t s{};
    for (unsigned i = 0; i < 32; ++i) {
        // Offsets reach 31 * 29 = 899, beyond 7 bits, so both offset bytes are exercised.
        s.param_offset[i] = uint16_t(i * 29);
        s.param_value[i] = uint8_t(i * 4);
    }
    // Levels are built from 7-bit values, so they come back exactly; an arbitrary float would be
    // rounded to the nearest step.
    for (unsigned i = 0; i < 47; ++i) s.level[i] = u7tof11(uint8_t(i * 2));
    for (unsigned i = 0; i < 4; ++i) s.unipolar[i] = u7tof01e(uint8_t(i * 30));
    const unsigned now = 100000;
    // Whole multiples of 16 survive the age steps without rounding.
    for (unsigned i = 0; i < 26; ++i) s.trigger_time[i] = now - i * 16;
    s.trigger_time[25] = now + 500;    // in the future: age 0
    s.trigger_time[24] = now - 100000; // long ago: age 127
    for (unsigned i = 0; i < 11; ++i) s.gate[i] = i % 3 == 0;
    s.load = 42;

    uint8_t wire[synth_patch_snapshot_image_size] = {};
    EXPECT_EQ(synth_patch_snapshot_write(s, wire, now), 185u);
    for (unsigned i = 0; i < 185; ++i) EXPECT_LT(wire[i], 128) << "byte " << i << " must be 7-bit";
    synth_patch_snapshot_t r;
    synth_patch_snapshot_read(r, wire, now);
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_EQ(r.param_offset[i], s.param_offset[i]);
        EXPECT_EQ(r.param_value[i], s.param_value[i]);
    }
    for (unsigned i = 0; i < 47; ++i) EXPECT_FLOAT_EQ(r.level[i], s.level[i]);
    for (unsigned i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r.unipolar[i], s.unipolar[i]) << "unipolar " << i;
    // Entries 24 and 25 are left out because their ages are clamped; they come back changed and
    // are checked separately below.
    for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(r.trigger_time[i], s.trigger_time[i]);
    EXPECT_EQ(r.trigger_time[25], now);
    EXPECT_EQ(r.trigger_time[24], now - 127 * 16);
    for (unsigned i = 0; i < 11; ++i) EXPECT_EQ(r.gate[i], s.gate[i]);
    EXPECT_EQ(r.load, 42);
}

} // namespace

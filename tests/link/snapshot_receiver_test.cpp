#include "link/snapshot_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

unsigned feed(snapshot_receiver& r, const std::vector<uint8_t>& stream, unsigned now = 5000) {
    return r.process(stream.data(), unsigned(stream.size()), now);
}

// A stream that writes `count` bytes of `value` at image offset `at` (any distance).
std::vector<uint8_t> stream_at(unsigned at, std::vector<uint8_t> values) {
    std::vector<uint8_t> s;
    while (at > 255) {
        s.insert(s.end(), {255, 0});
        at -= 255;
    }
    s.push_back(uint8_t(at));
    s.push_back(uint8_t(values.size()));
    s.insert(s.end(), values.begin(), values.end());
    return s;
}

TEST(SnapshotReceiver, KeepsTheImageAcrossAnswers) {
    snapshot_receiver r;
    EXPECT_EQ(feed(r, {0x00, 0x03, 0x0A, 0x0B, 0x0C}), 3u);
    EXPECT_EQ(feed(r, {0x05, 0x01, 0xFF, 0x02, 0x01, 0x7F}), 2u);
    const uint8_t expect[10] = {0x0A, 0x0B, 0x0C, 0, 0, 0xFF, 0, 0, 0x7F, 0};
    EXPECT_EQ(std::memcmp(r.image, expect, sizeof expect), 0);
    // The first entry now reads offset 0x0A | 0x0B << 7 with value 0x0C, decoded from both answers.
    EXPECT_EQ(r.snapshot.param_offset[0], 0x0A | (0x0B << 7));
    EXPECT_EQ(r.snapshot.param_value[0], 0x0C);

    // A stream that ends after its skip byte changes nothing, but still decodes at the new time.
    feed(r, stream_at(147, {10}), 1000);
    EXPECT_EQ(feed(r, {0x04}, 5000), 0u);
    EXPECT_EQ(std::memcmp(r.image, expect, sizeof expect), 0);
    EXPECT_EQ(r.snapshot.trigger_time[0], 4840u);
}

TEST(SnapshotReceiver, DecodesWhatTheStreamsCarry) {
    snapshot_receiver r;
    feed(r, {0x00, 0x03, 0x05, 0x03, 0x40});
    feed(r, stream_at(96, {0, 64, 127}));
    feed(r, stream_at(184, {105}));
    EXPECT_EQ(r.snapshot.param_offset[0], 389);
    EXPECT_EQ(r.snapshot.param_value[0], 64);
    EXPECT_FLOAT_EQ(r.snapshot.level[0], -1.0f);
    EXPECT_FLOAT_EQ(r.snapshot.level[1], 0.0f);
    EXPECT_FLOAT_EQ(r.snapshot.level[2], 1.0f);
    EXPECT_EQ(r.snapshot.load, 105);

    uint8_t value = 0;
    EXPECT_TRUE(synth_patch_snapshot_find_param(r.snapshot, 389, &value));
    EXPECT_EQ(value, 64);
    EXPECT_FALSE(synth_patch_snapshot_find_param(r.snapshot, 390, &value));
    // Unused entries (offset 0 in a zero image, or the no-parameter marker) name nothing past
    // the parameter bytes.
    EXPECT_FALSE(synth_patch_snapshot_find_param(r.snapshot, synth_patch_snapshot_no_param, &value));
}

TEST(SnapshotReceiver, ClearZeroesTheRecordButKeepsTheImage) {
    snapshot_receiver r;
    feed(r, stream_at(184, {77}));
    feed(r, stream_at(96 + 7, {127}));
    r.clear();
    EXPECT_EQ(r.snapshot.load, 0);
    EXPECT_FLOAT_EQ(r.snapshot.level[7], 0.0f);
    // The device sends only changes: the next answer touches the level, the load comes from the image.
    feed(r, stream_at(96 + 7, {0}));
    EXPECT_EQ(r.snapshot.load, 77);
    EXPECT_FLOAT_EQ(r.snapshot.level[7], -1.0f);
}

TEST(SnapshotReceiver, NeverWritesPastTheImage) {
    // Whatever lies after the receiver must survive runs that reach far past its image.
    struct Guarded {
        snapshot_receiver r;
        uint8_t guard[2048];
    };
    auto g = std::make_unique<Guarded>();
    std::memset(g->guard, 0xEE, sizeof g->guard);
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        unsigned written;
    } cases[] = {
        {"run straddling the end", stream_at(250, std::vector<uint8_t>(20, 0x11)), 6},
        {"run wholly past the end", stream_at(256, {1, 2, 3}), 0},
        {"run far past the end", stream_at(1020, std::vector<uint8_t>(255, 0x22)), 0},
    };
    for (const auto& c : cases) {
        g->r.reset();
        EXPECT_EQ(feed(g->r, c.stream), c.written) << c.what;
        for (uint8_t b : g->guard) ASSERT_EQ(b, 0xEE) << c.what;
        // The record holds exactly what the image decodes to.
        synth_patch_snapshot_t fresh;
        synth_patch_snapshot_read(fresh, g->r.image, 5000);
        EXPECT_EQ(g->r.snapshot.load, fresh.load) << c.what;
        EXPECT_EQ(std::memcmp(g->r.snapshot.param_offset, fresh.param_offset, sizeof fresh.param_offset), 0);
    }
    EXPECT_EQ(g->r.image[255], 0);
}

} // namespace

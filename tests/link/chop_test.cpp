/*
 * Cuts payloads into chunks, puts them back together, and passes items through a fixed-size queue,
 * checking the limits of each. A chunk is one flag byte followed by payload: 1 marks the first
 * chunk, 2 the last, 3 a payload that fits in one, and 0 a chunk in between. The writer is called
 * until it returns 0, and the reader returns true on the chunk that completes a payload. The
 * round-trip test joins the two through the helpers below, and the queue tests stand apart from
 * them.
 */
#include "link/chop.h"
#include "link/fifo.h"
#include "link/live_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {

// Collects chunks until the writer returns 0. The capacity must be at least 2 for a payload that
// is not empty, since a smaller one yields no chunk and the check for completion then fails.
std::vector<bytes> chop_all(const bytes& payload, unsigned capacity) {
    chop_writer writer;
    writer.reset(payload.data(), unsigned(payload.size()));
    std::vector<bytes> chunks;
    bytes out(capacity + 1);
    while (unsigned n = writer.process(out.data(), capacity)) chunks.emplace_back(out.begin(), out.begin() + n);
    EXPECT_TRUE(writer.is_done());
    return chunks;
}

struct reader_fixture {
    std::unique_ptr<chop_reader_buffered<8192>> reader = std::make_unique<chop_reader_buffered<8192>>();
    // True means that this chunk completed a payload, which is the moment to call payload().
    bool feed(const bytes& chunk) { return reader->process(chunk.data(), unsigned(chunk.size())); }
    bytes payload() const { return bytes(reader->data(), reader->data() + reader->size()); }
};

} // namespace

// The flag byte takes one byte of the capacity, leaving 127 of 128 for data. So 962 bytes make
// seven full chunks (889) and one of 73, and 1026 bytes make eight full ones (1016) and one of 10.
TEST(ChopWriter, CutsAtTheCapacityWithFirstAndLastFlags) {
    const auto one = chop_all(bytes(127, 7), 128);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][0], 3);
    EXPECT_EQ(one[0].size(), 128u);

    const auto two = chop_all(bytes(128, 7), 128);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0][0], 1);
    EXPECT_EQ(two[0].size(), 128u);
    EXPECT_EQ(two[1], (bytes{2, 7}));

    const auto whole_patch = chop_all(bytes(962, 1), 128);
    ASSERT_EQ(whole_patch.size(), 8u);
    EXPECT_EQ(whole_patch[1][0], 0);
    EXPECT_EQ(chop_all(bytes(1026, 1), 128).size(), 9u);
}

TEST(ChopWriter, HasNothingToWriteForEmptyPayloadsOrTinyCapacities) {
    chop_writer writer;
    uint8_t out[4];
    EXPECT_TRUE(writer.is_done());
    EXPECT_EQ(writer.process(out, 4), 0u);
    const uint8_t data[3] = {1, 2, 3};
    writer.reset(data, 0);
    EXPECT_TRUE(writer.is_done());
    EXPECT_EQ(writer.process(out, 4), 0u);
    writer.reset(data, 3);
    EXPECT_FALSE(writer.is_done());
    EXPECT_EQ(writer.process(out, 0), 0u);
    // One byte would hold only the flag and carry no data, so nothing is written and the payload
    // stays pending. With two bytes the first chunk goes out, flagged 1 because two data bytes
    // remain.
    EXPECT_EQ(writer.process(out, 1), 0u);
    EXPECT_EQ(writer.process(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
    writer.reset();
    EXPECT_TRUE(writer.is_done());

    auto buffered = std::make_unique<chop_writer_buffered<8>>();
    uint8_t big[9] = {};
    EXPECT_FALSE(buffered->reset(big, 9));
    EXPECT_TRUE(buffered->is_done());
    ASSERT_TRUE(buffered->reset(big, 8));
    EXPECT_FALSE(buffered->is_done());
}

TEST(ChopReader, ReassemblesInOrder) {
    reader_fixture f;
    EXPECT_FALSE(f.feed({1, 'x'}));
    EXPECT_FALSE(f.feed({0, 'y'}));
    EXPECT_TRUE(f.feed({2, 'z'}));
    EXPECT_EQ(f.payload(), (bytes{'x', 'y', 'z'}));

    // An empty last chunk completes what was collected.
    EXPECT_FALSE(f.feed({1, 'a'}));
    EXPECT_TRUE(f.feed({2}));
    EXPECT_EQ(f.payload(), (bytes{'a'}));

    // A new first chunk abandons a half-assembled payload.
    EXPECT_FALSE(f.feed({1, 'o', 'l', 'd'}));
    EXPECT_FALSE(f.feed({1, 'n'}));
    EXPECT_TRUE(f.feed({2, 'e', 'w'}));
    EXPECT_EQ(f.payload(), (bytes{'n', 'e', 'w'}));

    // Without a flag byte there is nothing to act on, so an empty chunk completes nothing.
    EXPECT_FALSE(f.feed({}));
}

TEST(ChopReader, DropsPayloadsWhoseFirstChunkWasLost) {
    reader_fixture f;
    // Before any first chunk.
    EXPECT_FALSE(f.feed({0, 'a'}));
    EXPECT_FALSE(f.feed({2, 'b'}));
    // After a completed payload: not glued onto it.
    ASSERT_TRUE(f.feed({3, 'p'}));
    EXPECT_FALSE(f.feed({0, 'q'}));
    EXPECT_FALSE(f.feed({2, 'r'}));
    // The next whole payload arrives intact.
    EXPECT_TRUE(f.feed({3, 's'}));
    EXPECT_EQ(f.payload(), (bytes{'s'}));
}

TEST(ChopReader, DropsOversizedChunksAndNestedChunkPayloads) {
    uint8_t buffer[4];
    chop_reader reader;
    EXPECT_FALSE(reader.process(bytes{3, 1}.data(), 2)); // no buffer attached
    reader.reset(buffer, sizeof buffer);
    // Fills three of the four buffer bytes, so the two data bytes of the next chunk would make
    // five and do not fit.
    const bytes first = {1, 1, 2, 3};
    const bytes too_long = {0, 4, 5};
    const bytes last = {2, 9};
    EXPECT_FALSE(reader.process(first.data(), 4));
    EXPECT_FALSE(reader.process(too_long.data(), 3));
    // The payload lost a chunk: it never completes with a hole in it.
    EXPECT_FALSE(reader.process(last.data(), 2));
    const bytes exact = {3, 1, 2, 3, 4};
    EXPECT_TRUE(reader.process(exact.data(), 5));
    EXPECT_EQ(reader.size(), 4u);

    // The three data bytes would fit the buffer. The payload is refused because it begins with the
    // chunk command itself.
    const bytes nested = {3, chop_command_code, 3, 0x10};
    EXPECT_FALSE(reader.process(nested.data(), 4));
}

TEST(ChopRoundTrip, RandomPayloadsSurviveChunking) {
    std::mt19937 rng(99);
    reader_fixture f;
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 1 to 8192, the full capacity of the fixture's reader. That one reader
        // serves all rounds, so state left over from one payload would show in the next.
        bytes payload(1 + rng() % 8192);
        for (auto& b : payload) b = uint8_t(rng());
        payload[0] &= 0x7F; // a payload never starts with the chunk code
        const unsigned capacity = 2 + rng() % 200;
        const auto chunks = chop_all(payload, capacity);
        for (size_t i = 0; i < chunks.size(); ++i) ASSERT_EQ(f.feed(chunks[i]), i + 1 == chunks.size());
        ASSERT_EQ(f.payload(), payload);
    }
}

TEST(Fifo, HoldsSixtyFourPackets) {
    auto queue = std::make_unique<fifo_buffered<remote_packet_t, 64>>();
    auto packet = std::make_unique<remote_packet_t>();
    for (uint32_t i = 0; i < 64; ++i) {
        packet->size = i;
        ASSERT_TRUE(queue->push(*packet));
    }
    packet->size = 99;
    EXPECT_FALSE(queue->push(*packet));
    ASSERT_TRUE(queue->pop(*packet));
    EXPECT_EQ(packet->size, 0u);
    // Pushes back the packet just popped, of size 0, into the slot it freed. The queue then holds
    // 1 to 63 followed by 0, which is why one more pop succeeds after the loop.
    EXPECT_TRUE(queue->push(*packet));
    for (uint32_t i = 1; i < 64; ++i) {
        ASSERT_TRUE(queue->pop(*packet));
        EXPECT_EQ(packet->size, i);
    }
    ASSERT_TRUE(queue->pop(*packet));
    EXPECT_FALSE(queue->pop(*packet));
    queue->clear();
    EXPECT_TRUE(queue->empty());
}

TEST(Fifo, CarriesEveryElementInOrderBetweenTwoThreads) {
    struct item {
        uint32_t seq;
        // Derived from seq by a multiplication that wraps at 32 bits, so an element read while
        // half written would not match.
        uint32_t check;
    };
    // Seven places for 200000 items make the indexes wrap many times and let both threads run into
    // a full or an empty queue.
    auto queue = std::make_unique<fifo_buffered<item, 7, fifo_atomic_index_t>>();
    constexpr uint32_t count = 200000;
    std::thread producer([&] {
        // The index advances only when a push succeeds, so an item refused by a full queue is
        // tried again and not lost.
        for (uint32_t i = 0; i < count;)
            if (queue->push(item{i, i * 2654435761u})) ++i;
    });
    uint32_t expected = 0;
    bool in_order = true;
    while (expected < count) {
        item it;
        if (queue->pop(it)) {
            in_order = in_order && it.seq == expected && it.check == expected * 2654435761u;
            // Counts each popped item even after a mismatch, so the loop still ends and the
            // producer can be joined before the result is checked.
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
}

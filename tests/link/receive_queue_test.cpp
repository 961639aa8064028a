// The receive queue between the MIDI input thread (producer) and the message thread
// (consumer), driven from two real threads with whole live messages. Outcomes are
// checked, never timings: whatever the interleaving, every packet the producer got
// into the queue comes out once, in order and intact, and a refused packet leaves
// no trace.
#include "link/receive_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t queue_size = remote_receive_queue_size;
using receive_queue = remote_receive_queue_t;

// Every payload byte depends on the sequence number and its position, so a slot
// holding parts of two packets, or a stale one, fails the check.
uint8_t pattern(uint32_t seq, uint32_t i) { return uint8_t((seq * 2654435761u + i * 40503u) >> 13); }

uint32_t payload_size(uint32_t seq) { return 5 + (seq * 997u) % (remote_packet_capacity - 5); }

// What the MIDI callback does: a framed message in, an unescaped packet out.
void make_packet(uint32_t seq, remote_packet_t& packet, std::vector<uint8_t>& message) {
    std::vector<uint8_t> payload(payload_size(seq));
    payload[0] = 0x7F;
    for (uint32_t b = 0; b < 4; ++b) payload[1 + b] = uint8_t((seq >> (7 * b)) & 0x7F);
    for (uint32_t i = 5; i < payload.size(); ++i) payload[i] = pattern(seq, i);
    message.resize(2 * remote_packet_capacity + 8);
    const unsigned n =
        remote_frame_write(payload.data(), unsigned(payload.size()), message.data(), unsigned(message.size()));
    ASSERT_GT(n, 2u);
    // The callback sees the bytes between F0 and F7.
    ASSERT_TRUE(remote_frame_read(message.data() + 1, n - 2, packet));
}

// The sequence number the packet carries, or -1 when any byte is off.
int64_t check_packet(const remote_packet_t& packet) {
    if (packet.size < 5 || packet.data[0] != 0x7F) return -1;
    uint32_t seq = 0;
    for (uint32_t b = 0; b < 4; ++b) seq |= uint32_t(packet.data[1 + b]) << (7 * b);
    if (packet.size != payload_size(seq)) return -1;
    for (uint32_t i = 5; i < packet.size; ++i)
        if (packet.data[i] != pattern(seq, i)) return -1;
    return seq;
}

struct two_threads {
    std::unique_ptr<receive_queue> queue = std::make_unique<receive_queue>();
    std::atomic<uint32_t> popped{0};
    std::atomic<bool> producer_done{false};
    std::unique_ptr<remote_packet_t> packet = std::make_unique<remote_packet_t>(); // consumer only
    std::vector<int64_t> received;                                                 // consumer only
    void pop_one_or_yield() {
        if (queue->pop(*packet)) {
            received.push_back(check_packet(*packet));
            popped.fetch_add(1, std::memory_order_release);
        } else {
            std::this_thread::yield();
        }
    }
};

TEST(ReceiveQueue, BelowCapacityEveryPacketArrivesInOrderAndWhole) {
    // The producer never lets more than 64 packets be outstanding, so every push must
    // be accepted; the consumer checks each packet as it comes.
    constexpr uint32_t count = 3000;
    two_threads t;
    uint32_t refused = 0; // producer only, read after join
    std::thread producer([&] {
        auto packet = std::make_unique<remote_packet_t>();
        std::vector<uint8_t> message;
        for (uint32_t seq = 0; seq < count; ++seq) {
            make_packet(seq, *packet, message);
            // An empty queue also lets it go on, so a queue that loses packets fails
            // the checks below instead of stalling here.
            while (seq - t.popped.load(std::memory_order_acquire) >= queue_size && !t.queue->empty())
                std::this_thread::yield();
            if (!t.queue->push(*packet)) ++refused;
        }
        t.producer_done.store(true, std::memory_order_release);
    });
    while (!t.producer_done.load(std::memory_order_acquire) || !t.queue->empty()) t.pop_one_or_yield();
    producer.join();

    EXPECT_EQ(refused, 0u);
    ASSERT_EQ(t.received.size(), count);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(t.received[i], int64_t(i)) << "packet " << i;
    EXPECT_TRUE(t.queue->empty());
}

TEST(ReceiveQueue, AFullQueueRefusesWholePacketsAndKeepsTheRest) {
    two_threads t;
    std::vector<int64_t> accepted; // producer only, read after join
    std::atomic<uint32_t> stage{0};
    constexpr uint32_t rounds = 5;
    constexpr uint32_t burst = queue_size + 6;
    constexpr uint32_t flood = 2000;
    std::thread producer([&] {
        auto packet = std::make_unique<remote_packet_t>();
        std::vector<uint8_t> message;
        uint32_t seq = 0;
        // Bursts into a stalled consumer: exactly 64 get in, the rest are refused.
        // Each round starts at a different place in the ring.
        for (uint32_t round = 0; round < rounds; ++round) {
            while (stage.load(std::memory_order_acquire) != 2 * round) std::this_thread::yield();
            for (uint32_t i = 0; i < burst + round; ++i, ++seq) {
                make_packet(seq, *packet, message);
                if (t.queue->push(*packet)) accepted.push_back(seq);
            }
            stage.store(2 * round + 1, std::memory_order_release);
        }
        while (stage.load(std::memory_order_acquire) != 2 * rounds) std::this_thread::yield();
        // A flood against a consumer that keeps reading: drops as they fall, like
        // the MIDI callback does.
        for (uint32_t i = 0; i < flood; ++i, ++seq) {
            make_packet(seq, *packet, message);
            if (t.queue->push(*packet)) accepted.push_back(seq);
        }
        t.producer_done.store(true, std::memory_order_release);
    });

    std::vector<size_t> after_burst;
    for (uint32_t round = 0; round < rounds; ++round) {
        while (stage.load(std::memory_order_acquire) != 2 * round + 1) std::this_thread::yield();
        const uint32_t before = t.popped.load();
        while (!t.queue->empty()) t.pop_one_or_yield();
        after_burst.push_back(t.popped.load() - before);
        stage.store(2 * round + 2, std::memory_order_release);
    }
    while (!t.producer_done.load(std::memory_order_acquire) || !t.queue->empty()) t.pop_one_or_yield();
    producer.join();

    for (uint32_t round = 0; round < rounds; ++round) EXPECT_EQ(after_burst[round], queue_size) << "round " << round;
    // The first 64 of every burst, then whatever the flood got in: all of them, in order.
    ASSERT_GE(accepted.size(), rounds * queue_size + queue_size);
    for (uint32_t round = 0, first = 0; round < rounds; first += burst + round, ++round)
        for (uint32_t i = 0; i < queue_size; ++i)
            ASSERT_EQ(accepted[round * queue_size + i], int64_t(first + i)) << "round " << round;
    EXPECT_EQ(t.received, accepted);
}

// An element that checks, while it is copied into or out of a queue slot, that the
// copying side still owns that slot: a queue that publishes its write index before
// filling the slot, or its read index before emptying it, hands over a slot whose
// copy is not complete. A race only shows such a tear once in a while; this check
// sees the early handover on every copy. Each side reads only the index it writes.
struct owned_slot_element {
    using queue_t = fifo_buffered<owned_slot_element, queue_size, fifo_atomic_index_t>;
    static constexpr uint32_t size = 512;
    static inline const queue_t* queue = nullptr;
    static inline std::atomic<uint32_t> early_handovers{0};
    uint8_t bytes[size];

    owned_slot_element() = default;
    owned_slot_element(const owned_slot_element&) = delete;
    owned_slot_element& operator=(const owned_slot_element& other) {
        if (queue) {
            const auto slot = [](const owned_slot_element* e) { return uint32_t(e - queue->storage); };
            if (is_slot(this) && queue->write_index.load(fifo_memory_order_relaxed) != slot(this))
                early_handovers.fetch_add(1);
            if (is_slot(&other) && queue->read_index.load(fifo_memory_order_relaxed) != slot(&other))
                early_handovers.fetch_add(1);
        }
        std::memcpy(bytes, other.bytes, size);
        return *this;
    }
    static bool is_slot(const owned_slot_element* e) {
        const auto at = reinterpret_cast<uintptr_t>(e), first = reinterpret_cast<uintptr_t>(queue->storage);
        return at >= first && at < first + sizeof queue->storage;
    }
    void fill(uint32_t seq) {
        std::memcpy(bytes, &seq, sizeof seq);
        for (uint32_t i = sizeof seq; i < size; ++i) bytes[i] = pattern(seq, i);
    }
    int64_t check() const {
        uint32_t seq;
        std::memcpy(&seq, bytes, sizeof seq);
        for (uint32_t i = sizeof seq; i < size; ++i)
            if (bytes[i] != pattern(seq, i)) return -1;
        return seq;
    }
};

TEST(ReceiveQueue, HandsASlotOverOnlyOnceItsCopyIsComplete) {
    // The producer retries when full, so slots are handed over in both directions
    // while the other side waits for them.
    constexpr uint32_t count = 4000;
    auto queue = std::make_unique<owned_slot_element::queue_t>();
    owned_slot_element::queue = queue.get();
    owned_slot_element::early_handovers = 0;
    std::thread producer([&] {
        auto element = std::make_unique<owned_slot_element>();
        for (uint32_t seq = 0; seq < count; ++seq) {
            element->fill(seq);
            while (!queue->push(*element)) std::this_thread::yield();
        }
    });
    std::vector<int64_t> received;
    auto element = std::make_unique<owned_slot_element>();
    while (received.size() < count) {
        if (queue->pop(*element))
            received.push_back(element->check());
        else
            std::this_thread::yield();
    }
    producer.join();
    owned_slot_element::queue = nullptr;
    EXPECT_EQ(owned_slot_element::early_handovers.load(), 0u);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(received[i], int64_t(i)) << "element " << i;
}

} // namespace

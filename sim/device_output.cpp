// Everything the simulated device sends: framing (chunks for long answers), the
// faults of the outgoing path, and the queue that holds messages until they are due.
#include "sim/device_internal.h"

#include "link/chop.h"
#include "link/remote_protocol.h"

#include <cstring>

bool VRESimDevice::chance(double p) {
    if (p <= 0.0) return false;
    return double(rng_.rnd()) / 65536.0 < p;
}

void VRESimDevice::sendPayload(const uint8_t* payload, unsigned size, uint32_t now) {
    uint8_t message[remote_message_capacity];
    if (size <= options_.chunk_threshold) {
        const unsigned n = remote_frame_write(payload, size, message, sizeof message);
        if (n > 0) {
            sendRaw(message, n, now);
            return;
        }
    }
    // Long answers travel in chunks of at most 127 payload bytes, all at once.
    chop_writer writer;
    writer.reset(payload, size);
    uint8_t chunk[128];
    chunk[0] = VRERemoteCommandChunk;
    while (true) {
        const unsigned c = writer.process(chunk + 1, sizeof chunk - 1);
        if (c == 0) break;
        const unsigned n = remote_frame_write(chunk, c + 1, message, sizeof message);
        if (n > 0) sendRaw(message, n, now);
    }
}

void VRESimDevice::sendRaw(const uint8_t* message, unsigned size, uint32_t now) {
    if (vanished_ || size > remote_message_capacity) return;
    if (chance(options_.faults.drop)) return;
    const uint32_t due = now + options_.faults.delay_ms;
    if (chance(options_.faults.corrupt) && size > 3) {
        uint8_t copy[remote_message_capacity];
        std::memcpy(copy, message, size);
        // Alter one data byte, keeping it a data byte so the framing survives.
        const unsigned at = 1 + unsigned(rng_.rnd(size - 2));
        copy[at] = uint8_t((copy[at] ^ (1 + rng_.rnd(0x7F))) & 0x7F);
        enqueue(copy, size, due);
    } else {
        enqueue(message, size, due);
    }
    if (chance(options_.faults.duplicate)) enqueue(message, size, due);
}

void VRESimDevice::enqueue(const uint8_t* message, unsigned size, uint32_t due) {
    // A full queue loses the message, as a device with a full output buffer would.
    if (queue_count_ == vre_sim_queue_slots) return;
    Slot& slot = queue_[(queue_head_ + queue_count_) % vre_sim_queue_slots];
    slot.due = due;
    slot.size = size;
    std::memcpy(slot.bytes, message, size);
    ++queue_count_;
}

void VRESimDevice::process(uint32_t now) {
    if (!started_) {
        started_ = true;
        start_ms_ = now;
    }
    if (!vanished_ && options_.faults.disappear_after_ms >= 0 &&
        int64_t(uint32_t(now - start_ms_)) >= options_.faults.disappear_after_ms)
        vanished_ = true;
    if (vanished_) {
        queue_count_ = 0;
        return;
    }
    // Messages leave in order; a message not yet due holds back those behind it.
    while (queue_count_ > 0) {
        Slot& slot = queue_[queue_head_];
        if (int32_t(now - slot.due) < 0) break;
        // Copied out first: the receiver may answer at once and refill the queue.
        uint8_t message[remote_message_capacity];
        const unsigned size = slot.size;
        std::memcpy(message, slot.bytes, size);
        queue_head_ = (queue_head_ + 1) % vre_sim_queue_slots;
        --queue_count_;
        if (output_) output_(message, size);
    }
}

#pragma once
// The chunk sender: one long payload (a whole patch, a bank entry) going out in chunks of
// 128 bytes, one every 10 ms, and a save that waits behind it so that the device stores
// the patch whole. It is told of timer events and sends through its host; it owns no clock
// and no port. Plain C++17.
#include "link/chop.h"
#include "session/timers.h"

#include <cstdint>

class VREChunkSenderHost {
public:
    // One payload as a single live message.
    virtual void chunkSend(const uint8_t* payload, unsigned size) = 0;
    // The last chunk went out: what was held back behind the payload follows now.
    virtual void chunksDidGoOut() = 0;

protected:
    ~VREChunkSenderHost() = default;
};

class VREChunkSender {
public:
    static constexpr unsigned bufferSize = 8192;
    static constexpr unsigned chunkSize = chop_chunk_size;
    static constexpr unsigned periodMs = 10;

    VREChunkSender(VREChunkSenderHost& host, VREScheduler& scheduler);

    // Starts a payload, its first chunk at once. While another is going out it is refused
    // (false), unless replace drops the other one. A payload over bufferSize is refused.
    bool send(const uint8_t* payload, unsigned size, bool replace);
    bool isSending() const { return !writer.is_done(); }
    // The device's save request: now, or right after the last chunk.
    void save();
    void timerDidFire();
    // A save waiting behind the payload goes out now, the rest of the payload at once before
    // it (the link is about to end or leave the patch); nothing happens without one.
    void finishForSave();
    // The rest of the payload goes out now, then a save waiting behind it (the link is about
    // to end).
    void finish();
    // Drops the rest of the payload and a save waiting behind it.
    void stop();

private:
    void sendSaveRequest();

    VREChunkSenderHost& host;
    VREScheduler& scheduler;
    chop_writer_buffered<bufferSize> writer;
    bool saveAfterChunks = false;
};

// The parts split out of the core, alone on a virtual clock: the chunk sender with the save
// that waits behind a payload, and the undo history's ring across its wrap.
#include "link/remote_protocol.h"
#include "model/ops.h"
#include "session/chunk_sender.h"
#include "session/undo_history.h"
#include "session/virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a chunk sender by hand and checks what leaves it. The host keeps the first byte of each
// non-empty payload, so a test can count messages by command code and see which came last. The rig
// hands the clock's chunk timer to the sender, so timed sends happen while a test advances the
// clock. The undo test needs no rig: it overfills the ring, then walks it back to the oldest step
// and forward again.
struct ChunkHost : VREChunkSenderHost {
    std::vector<uint8_t> codes;
    unsigned endings = 0;
    void chunkSend(const uint8_t* payload, unsigned size) override {
        if (size > 0) codes.push_back(payload[0]);
    }
    void chunksDidGoOut() override { ++endings; }
};

struct ChunkRig {
    VREVirtualClock clock;
    ChunkHost host;
    // Declared after the host and the clock because it is built from both.
    VREChunkSender sender{host, clock};
    ChunkRig() {
        clock.onTimer = [this](VRETimerId id) {
            if (id == VRETimerId::chunk) sender.timerDidFire();
        };
    }
    unsigned count(uint8_t code) const {
        unsigned n = 0;
        for (uint8_t c : host.codes) n += c == code;
        return n;
    }
};

// Patches differ only in one byte, so numbers repeat every 256: state 600 is stored as 88.
synth_patch_t numbered(uint8_t n) {
    synth_patch_t p = synth_patch_default();
    p.param[0] = n;
    return p;
}

} // namespace

TEST(SessionPartsTest, ASaveFollowsThePayloadWholeAndDiesWithAStoppedOne) {
    const std::vector<uint8_t> payload(1000, 0x11);
    ChunkRig rig;
    ASSERT_TRUE(rig.sender.send(payload.data(), unsigned(payload.size()), false));
    EXPECT_FALSE(rig.sender.send(payload.data(), 10, false)) << "one payload at a time unless replaced";
    rig.sender.save();
    EXPECT_EQ(rig.count(VRERemoteCommandSave), 0u) << "the save waits for the last chunk";
    rig.clock.advance(200);
    EXPECT_FALSE(rig.sender.isSending());
    ASSERT_FALSE(rig.host.codes.empty());
    EXPECT_EQ(rig.host.codes.back(), VRERemoteCommandSave);
    // Seven full chunks and one of 104 bytes; the refused send added none.
    EXPECT_EQ(rig.count(VRERemoteCommandChunk), 8u) << "1000 bytes in chunks of 128";
    EXPECT_EQ(rig.host.endings, 1u);

    // A payload stopped (the patch was left) takes its waiting save with it.
    ChunkRig stopped;
    ASSERT_TRUE(stopped.sender.send(payload.data(), unsigned(payload.size()), false));
    stopped.sender.save();
    stopped.sender.stop();
    EXPECT_FALSE(stopped.clock.isTimerRunning(VRETimerId::chunk));
    // Reaching the end of a new payload would release a save left over from the stopped one, so a
    // count of zero shows that stopping dropped it.
    ASSERT_TRUE(stopped.sender.send(payload.data(), 100, false));
    stopped.clock.advance(200);
    EXPECT_EQ(stopped.count(VRERemoteCommandSave), 0u);
}

TEST(SessionPartsTest, TheUndoRingWrapsKeepingTheNewestStepsAndRedo) {
    VREUndoHistory history;
    // 600 edits: states 0..599 pushed before states 1..600.
    for (unsigned i = 0; i < 600; ++i) history.push(numbered(uint8_t(i % 256)));
    EXPECT_EQ(history.depth(), VREUndoHistory::slots - 1);
    synth_patch_t current = numbered(600 % 256);
    unsigned undone = 0;
    // State 600 was never pushed: it enters the history only as the argument of the first undo,
    // which is how redo can return to it.
    while (const synth_patch_t* state = history.undo(current)) {
        // The first undo gives 599 % 256 = 87, the next 86.
        EXPECT_EQ(state->param[0], uint8_t((599 - undone) % 256)) << undone;
        current = *state;
        ++undone;
    }
    EXPECT_EQ(undone, VREUndoHistory::slots - 1);
    // Stays null if nothing can be redone, which the assertion catches before the dereference.
    const synth_patch_t* redone = nullptr;
    while (const synth_patch_t* state = history.redo()) redone = state;
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->param[0], uint8_t(600 % 256)) << "redo comes back to the newest state";
    history.push(numbered(1));
    EXPECT_FALSE(history.canRedo());
}

// The editor core against both sides of each choice the protocol leaves to the device, in
// virtual time: a patch sent unasked after a patch change or only when asked for, and a
// snapshot baseline kept across connections or started over at a handshake.
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Rig = VRESessionRig;

// Stops the snapshot requests and lets every answer on its way arrive.
void stopFeedback(Rig& rig) {
    rig.settings.feedbackSpeed = 2;
    rig.session.updateFeedbackSpeed();
    rig.run(200);
}

bool imageIsTheDevicesOwn(const Rig& rig) {
    return std::memcmp(rig.session.snapshotImageData(), rig.device.lastSnapshotImage(),
                       synth_patch_snapshot_wire_size) == 0;
}

} // namespace

TEST(SessionDeviceChoicesTest, EveryPatchChangeEndsOnItsPatchWhetherTheDeviceSendsItOrWaitsToBeAsked) {
    for (bool unasked : {true, false})
        for (bool byTheDevice : {false, true}) {
            SCOPED_TRACE(unasked ? "sent unasked" : "sent when asked");
            SCOPED_TRACE(byTheDevice ? "changed on the device" : "selected in the editor");
            VRESimOptions options;
            options.choices.dump_unasked = unasked;
            Rig rig(options);
            rig.start();
            ASSERT_TRUE(rig.waitReady());
            const unsigned requestsBefore = rig.countSent(VRERemoteCommandPatch);
            for (int i = 1; i <= 5; ++i) {
                const int target = 10 * i;
                if (byTheDevice)
                    rig.device.userSelectPatch(unsigned(target), rig.clock.nowMs());
                else
                    rig.session.bankSelectPatch(target);
                // The tick asks for a patch that does not come at most about two seconds later.
                EXPECT_TRUE(rig.runUntil(
                    [&] { return rig.session.isReady() && rig.session.currentPatchNumber() == target; }, 2500))
                    << "change " << i << " never ended";
                EXPECT_EQ(std::memcmp(rig.session.currentPatch()->param, rig.device.currentPatch().param,
                                      sizeof rig.device.currentPatch().param),
                          0);
            }
            if (!unasked) {
                EXPECT_GE(rig.countSent(VRERemoteCommandPatch) - requestsBefore, 5u);
            }
        }
}

TEST(SessionDeviceChoicesTest, TheSnapshotImageFollowsTheDeviceAcrossAReconnection) {
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "baseline kept" : "baseline reset at a handshake");
        VRESimOptions options;
        options.choices.snapshot_baseline_kept = kept;
        Rig rig(options);
        rig.start();
        rig.session.activeWindowStatusDidChange(true);
        ASSERT_TRUE(rig.waitReady());
        rig.run(300);
        ASSERT_GT(rig.snapshotUpdates, 0u);
        rig.session.stop();
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const unsigned updates = rig.snapshotUpdates;
        rig.run(300);
        ASSERT_GT(rig.snapshotUpdates, updates);
        stopFeedback(rig);
        EXPECT_TRUE(imageIsTheDevicesOwn(rig));
    }
}

// The device counts an answer as given once it sent it: an answer that arrives while the
// editor waits for a patch or the bank changes the image all the same, only nothing shows it.
TEST(SessionDeviceChoicesTest, SnapshotAnswersArrivingBeforeThePatchStillReachTheImage) {
    enum class Awaiting { selectedPatch, devicesPatch, bankAfterConnecting };
    const struct {
        const char* what;
        Awaiting awaiting;
    } cases[] = {
        {"its own selection awaited", Awaiting::selectedPatch},
        {"the device's patch change awaited", Awaiting::devicesPatch},
        {"the bank awaited after connecting", Awaiting::bankAfterConnecting},
    };
    constexpr unsigned loadByte = 184;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.start();
        rig.session.activeWindowStatusDidChange(true);
        ASSERT_TRUE(rig.waitReady());
        rig.run(300);
        stopFeedback(rig);
        switch (c.awaiting) {
            case Awaiting::selectedPatch:
                rig.session.bankSelectPatch(7);
                break;
            case Awaiting::devicesPatch:
                rig.receive({VRERemoteCommandSelectPatch});
                break;
            case Awaiting::bankAfterConnecting:
                rig.session.stop();
                rig.start();
                ASSERT_FALSE(rig.session.isBankReceived());
                break;
        }
        ASSERT_FALSE(rig.session.isPatchReceived());
        const unsigned updates = rig.snapshotUpdates;
        const uint8_t load = uint8_t(rig.session.snapshotImageData()[loadByte] ^ 0x55);
        rig.receive({VRERemoteCommandSnapshot, loadByte, 1, load});
        // Not well-formed: no difference stream at all.
        rig.receive({VRERemoteCommandSnapshot});
        EXPECT_EQ(rig.session.snapshotImageData()[loadByte], load);
        EXPECT_EQ(rig.snapshotUpdates, updates) << "shown before the patch arrived";
        ASSERT_TRUE(rig.waitReady(2500));
        EXPECT_EQ(rig.session.snapshotImageData()[loadByte], load);
    }
}

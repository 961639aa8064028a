// The link controller against the simulated device on a virtual clock: intake, repeats,
// selection, saving, keep-alive, port watch, the device's notifications and feedback polling.
#include "model/ops.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Rig = VRESessionRig;
const auto nameOf = Rig::nameOf;

bool samePatch(const synth_patch_t& a, const synth_patch_t& b) {
    return std::memcmp(a.param, b.param, synth_patch_param_size) == 0 && std::memcmp(a.name, b.name, 16) == 0;
}

} // namespace

TEST(SessionLinkTest, BankAndPatchArriveAndTheEditorBecomesReady) {
    Rig rig;
    rig.start();
    EXPECT_TRUE(rig.session.isConnected());
    EXPECT_FALSE(rig.session.isReady());
    EXPECT_FALSE(rig.session.isEnabled());
    ASSERT_TRUE(rig.waitReady());
    EXPECT_TRUE(rig.session.isEnabled());
    EXPECT_EQ(rig.session.currentPatchNumber(), int(rig.device.currentPatchNumber()));
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.currentPatch()));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(std::string(rig.session.bankMetadataForPatch(i).name), nameOf(rig.device.bankPatch(unsigned(i)).name))
            << "slot " << i;
    EXPECT_EQ(rig.countSent(VRERemoteCommandBank), 1u);
    EXPECT_EQ(rig.countSent(VRERemoteCommandPatch), 1u);
}

TEST(SessionLinkTest, ALostRequestIsRepeatedAtTheTwentiethTickAndEverySecondAfter) {
    // Every message is lost: the tick keeps asking. Tick n fires at (n + 1) * 100 ms; the
    // bank request of tick 0's run counts as tick 0, so tick 20 is the first repeat.
    Rig rig;
    rig.faults.drop = 1.0;
    rig.start();
    rig.run(2099);
    EXPECT_EQ(rig.session.getLastRequestTick(), 0u);
    EXPECT_EQ(rig.countSent(VRERemoteCommandBank), 1u);
    rig.run(1);
    EXPECT_EQ(rig.session.getLastRequestTick(), 20u);
    EXPECT_EQ(rig.countSent(VRERemoteCommandBank), 2u);
    rig.run(2000);
    EXPECT_EQ(rig.session.getLastRequestTick(), 40u);
    EXPECT_EQ(rig.countSent(VRERemoteCommandBank), 3u);
    EXPECT_FALSE(rig.session.isBankReceived());
    EXPECT_EQ(rig.disconnections, 0u);

    // Once the link works again, the next repeat brings the bank, then the patch.
    rig.faults.drop = 0.0;
    ASSERT_TRUE(rig.waitReady(2500));
}

TEST(SessionLinkTest, ALossyLinkStillGetsReadyThroughRepeats) {
    // Losing one chunk loses the whole bank, so a small loss already costs several repeats.
    Rig rig(VRESimOptions(), 7);
    rig.faults.drop = 0.02;
    rig.start();
    ASSERT_TRUE(rig.waitReady(60000));
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.currentPatch()));
}

TEST(SessionLinkTest, SelectingAnotherPatchLoadsItFromTheDevice) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    for (int ignored : {rig.session.currentPatchNumber(), 200, -1}) {
        rig.session.bankSelectPatch(ignored);
        EXPECT_TRUE(rig.session.isReady()) << ignored;
    }
    EXPECT_EQ(rig.countSent(VRERemoteCommandSelectPatch), 0u);

    const unsigned listUpdates = rig.bankChanges;
    rig.session.bankSelectPatch(5);
    EXPECT_FALSE(rig.session.isReady());
    EXPECT_FALSE(rig.session.isEnabled());
    EXPECT_EQ(rig.session.currentPatchNumber(), 5);
    ASSERT_TRUE(rig.waitReady());
    EXPECT_EQ(rig.session.currentPatchNumber(), 5);
    EXPECT_EQ(rig.device.currentPatchNumber(), 5u);
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.bankPatch(5)));
    // The list is refreshed once on leaving and once when the dump has been taken.
    EXPECT_EQ(rig.bankChanges, listUpdates + 2);
}

TEST(SessionLinkTest, DiscardQuestionGuardsAModifiedPatchWhenTheDeviceAsks) {
    struct Case {
        bool confirm;
        bool answer;
        unsigned questions;
        int patchAfter;
    };
    const Case cases[] = {{false, false, 0, 3}, {true, false, 1, 0}, {true, true, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << c.answer);
        VRESimOptions options;
        options.confirm_discard = c.confirm;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        // A knob turned on the device marks the patch modified once the edit is propagated.
        rig.device.userEdit(0, 3, 0x10, rig.clock.nowMs());
        ASSERT_TRUE(rig.runUntil([&] { return rig.session.isModified(); }, 200));
        rig.discardAnswer = c.answer;
        rig.session.bankSelectPatch(3);
        EXPECT_EQ(rig.discardQuestions, c.questions);
        EXPECT_EQ(rig.session.currentPatchNumber(), c.patchAfter);
        ASSERT_TRUE(rig.waitReady());
        EXPECT_EQ(rig.session.currentPatchNumber(), c.patchAfter);
    }
}

TEST(SessionLinkTest, SavingAPlaceholderNameRenamesAtOnceAndSavesHalfASecondLater) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.bankSelectPatch(11);
    ASSERT_TRUE(rig.waitReady());
    std::strncpy(rig.session.currentPatch()->name, "(random)", 16);
    const synth_patch_t storedBefore = rig.device.bankPatch(11);

    rig.session.save();
    EXPECT_STREQ(rig.session.bankMetadataForPatch(11).name, "User12");
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "User12");
    EXPECT_TRUE(rig.session.isTimerRunning(VRETimerId::saveAfterNaming));
    EXPECT_FALSE(rig.session.isSavePending());
    EXPECT_EQ(nameOf(rig.device.currentPatch().name), "User12") << "the name goes out at once";
    rig.run(499);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
    EXPECT_TRUE(samePatch(rig.device.bankPatch(11), storedBefore)) << "the save waits";
    rig.run(1);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
    ASSERT_TRUE(rig.waitReady());
    EXPECT_EQ(nameOf(rig.device.bankPatch(11).name), "User12");
    EXPECT_FALSE(rig.session.isModified());
}

// An undo during the naming delay brings the placeholder name back with the patch it
// restores. Stored under that name, the edited patch would read as empty on the device, and
// a bank export would return a default patch in its place.
TEST(SessionLinkTest, AnUndoneNameIsGivenAgainBeforeTheSave) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.bankSelectPatch(150);
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(synth_patch_is_empty(rig.device.bankPatch(150))) << "the simulator leaves slot 151 empty";
    const synth_metapatch_param_coords_t volume{0, 0, 0};
    const uint8_t before = *synth_patch_param(rig.session.currentPatch()->param, volume);
    const uint8_t kept = uint8_t((before + 10) % 128);
    rig.session.pushTransaction(synth_patch_transaction_t::set_param(volume, kept));
    rig.run(100);
    rig.session.pushTransaction(synth_patch_transaction_t::set_param(volume, uint8_t((before + 20) % 128)));
    rig.run(100);

    rig.session.save();
    ASSERT_EQ(nameOf(rig.session.currentPatch()->name), "User151");
    rig.run(200);
    rig.session.undo();
    ASSERT_EQ(nameOf(rig.session.currentPatch()->name), "(empty)");
    rig.run(300);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u) << "no save under the placeholder name";
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "User151");
    EXPECT_EQ(nameOf(rig.device.currentPatch().name), "User151");
    rig.run(500);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
    ASSERT_TRUE(rig.waitReady());
    const synth_patch_t& stored = rig.device.bankPatch(150);
    EXPECT_EQ(nameOf(stored.name), "User151");
    EXPECT_FALSE(synth_patch_is_empty(stored));
    EXPECT_EQ(*synth_patch_param(stored.param, volume), kept);
}

// A patch changed on the device while the editor's own selection is on its way: the device's
// dump of its patch arrives first, its answer to the selection after. The editor must end on
// the patch the device ends on, or its edits would land in another patch than the one shown.
TEST(SessionLinkTest, ASelectionCrossingAPatchChangeOnTheDeviceEndsOnTheDevicesPatch) {
    struct Case {
        const char* what;
        bool selectionLost;
    } cases[] = {{"both arrive", false}, {"the selection is lost on the way", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRESimOptions options;
        options.faults.delay_ms = 50;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.device.userSelectPatch(157, rig.clock.nowMs());
        rig.run(20);
        if (c.selectionLost) rig.faults.drop = 1.0;
        rig.session.bankSelectPatch(90);
        rig.run(10);
        rig.faults.drop = 0.0;
        ASSERT_TRUE(rig.runUntil(
            [&] {
                return rig.session.isReady() &&
                       rig.session.currentPatchNumber() == int(rig.device.currentPatchNumber());
            },
            3000));
        rig.run(500);
        EXPECT_EQ(rig.session.currentPatchNumber(), 90);
        EXPECT_EQ(rig.device.currentPatchNumber(), 90u);
        EXPECT_EQ(
            std::memcmp(rig.session.currentPatch()->param, rig.device.currentPatch().param, synth_patch_param_size), 0);
        EXPECT_EQ(nameOf(rig.session.bankMetadataForPatch(157).name), nameOf(rig.device.bankPatch(157).name));
    }
}

// A patch renamed and saved on the device just before it takes the editor's selection: the
// answer of the save arrives while the editor waits for the next patch, and names the slot left.
TEST(SessionLinkTest, ASaveOnTheDeviceCrossingASelectionRenamesTheSlotLeft) {
    VRESimOptions options;
    options.faults.delay_ms = 50;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.bankSelectPatch(3);
    ASSERT_TRUE(rig.waitReady());
    rig.device.userRename("Saved there", rig.clock.nowMs());
    rig.device.userSave(rig.clock.nowMs());
    rig.run(20);
    rig.session.bankSelectPatch(5);
    ASSERT_TRUE(rig.waitReady());
    ASSERT_EQ(nameOf(rig.device.bankPatch(3).name), "Saved there");
    EXPECT_EQ(nameOf(rig.session.bankMetadataForPatch(3).name), "Saved there");
    EXPECT_EQ(rig.session.currentPatchNumber(), 5);
    EXPECT_EQ(nameOf(rig.session.bankMetadataForPatch(5).name), nameOf(rig.device.bankPatch(5).name));
}

// A name given on the device while one of the editor's is on its way over a slow wire: each
// side takes the other's last. The device's name wins, as its knobs do, whether the editor's
// name came from a rename or from the naming of a save, and however the device confirms it.
TEST(SessionLinkTest, NamesCrossingOnASlowWireEndOnTheDevicesName) {
    struct Case {
        const char* what;
        bool savesPlaceholder;
        bool savedWithoutName;
    } cases[] = {
        {"a rename", false, false},
        {"a save's naming, confirmed with the name", true, false},
        {"a save's naming, confirmed without it", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VRESimOptions options;
        options.faults.delay_ms = 59;
        options.choices.saved_without_name = c.savedWithoutName;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.session.bankSelectPatch(52);
        ASSERT_TRUE(rig.waitReady());
        const std::string stored = nameOf(rig.device.bankPatch(52).name);
        rig.device.userRename("On the device", rig.clock.nowMs());
        rig.run(50);
        if (c.savesPlaceholder) {
            std::strncpy(rig.session.currentPatch()->name, "(empty)", 16);
            rig.session.save();
        } else {
            ASSERT_TRUE(rig.session.renameCurrentPatch("In the editor"));
        }
        ASSERT_TRUE(rig.waitReady(2000));
        rig.run(1000);
        EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "On the device");
        EXPECT_EQ(nameOf(rig.device.currentPatch().name), "On the device");
        const std::string expectedStored = c.savesPlaceholder ? "On the device" : stored;
        EXPECT_EQ(nameOf(rig.device.bankPatch(52).name), expectedStored);
        // Left, the slot shows what the device stored.
        rig.session.bankSelectPatch(53);
        ASSERT_TRUE(rig.waitReady());
        EXPECT_EQ(nameOf(rig.session.bankMetadataForPatch(52).name), expectedStored);
    }
}

// The device's user renames while the editor's save awaits its answer, and that name goes back
// after the request: the device stored one of the two names. An answer that names it settles
// the slot's entry; one that does not is answered by saving again.
TEST(SessionLinkTest, ARenameOnTheDeviceDuringASaveLeavesNoDoubtAboutTheStoredName) {
    for (bool answerNames : {true, false}) {
        SCOPED_TRACE(answerNames ? "the answer names the stored patch" : "the answer carries no name");
        VRESimOptions options;
        options.faults.ignore_saves = true;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const int slot = rig.session.currentPatchNumber();
        ASSERT_TRUE(rig.session.renameCurrentPatch("Editor"));
        rig.session.saveNow();
        ASSERT_TRUE(rig.session.isSavePending());
        const unsigned names = rig.countSent(VRERemoteCommandPatchName);
        rig.receive({VRERemoteCommandPatchName, 'D', 'e', 'v', 'i', 'c', 'e'});
        EXPECT_EQ(rig.countSent(VRERemoteCommandPatchName), names + 1) << "the device's name goes back";
        if (answerNames) {
            rig.receive({VRERemoteCommandSave, 'E', 'd', 'i', 't', 'o', 'r'});
            EXPECT_TRUE(rig.session.isReady());
            EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
            EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "Device");
            EXPECT_TRUE(rig.session.isModified()) << "the device holds another name than it stored";
            rig.session.bankSelectPatch(slot + 1);
            EXPECT_STREQ(rig.session.bankMetadataForPatch(slot).name, "Editor");
        } else {
            rig.receive({VRERemoteCommandSave});
            EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 2u);
            EXPECT_TRUE(rig.session.isSavePending());
            rig.receive({VRERemoteCommandSave});
            EXPECT_TRUE(rig.session.isReady());
            EXPECT_FALSE(rig.session.isModified());
            EXPECT_EQ(nameOf(rig.device.bankPatch(unsigned(slot)).name), "Device");
            rig.session.bankSelectPatch(slot + 1);
            EXPECT_STREQ(rig.session.bankMetadataForPatch(slot).name, "Device");
        }
    }
}

// A bank row's context-menu choice made right after the click that selected the row: it acts
// on the row's patch once that has loaded, and never on another patch.
TEST(SessionLinkTest, AnActionForASlotWaitsForItsPatchAndNeverActsOnAnother) {
    enum class Then { nothing, disconnect };
    const struct {
        const char* what;
        int selected;   // -1: none
        int actionSlot; // the row the action is for
        bool accepted;
        bool runs;
        Then then;
    } cases[] = {
        {"the row's patch on its way", 7, 7, true, true, Then::nothing},
        {"the row's patch already loaded", -1, 0, true, true, Then::nothing},
        {"another row than the one selected", 7, 8, false, false, Then::nothing},
        {"the link ends first", 7, 7, true, false, Then::disconnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VRESimOptions options;
        options.faults.delay_ms = 40;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        if (c.selected >= 0) rig.session.bankSelectPatch(c.selected);
        int ranOn = -1;
        unsigned runs = 0;
        const bool accepted = rig.session.runForPatch(c.actionSlot, [&] {
            ++runs;
            ranOn = rig.session.isReady() ? rig.session.currentPatchNumber() : -2;
        });
        EXPECT_EQ(accepted, c.accepted);
        if (c.selected >= 0) {
            EXPECT_EQ(runs, 0u) << "not before the patch has loaded";
        }
        if (c.then == Then::disconnect) rig.session.disconnect();
        rig.run(1000);
        EXPECT_EQ(runs, c.runs ? 1u : 0u);
        if (c.runs) {
            EXPECT_EQ(ranOn, c.actionSlot);
        }
    }
}

// The user keeps the modified patch when asked: the action for the row not loaded is dropped.
TEST(SessionLinkTest, AnActionForASlotTheUserDidNotLeaveForIsDropped) {
    VRESimOptions options;
    options.confirm_discard = true;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, 10));
    rig.run(100);
    ASSERT_TRUE(rig.session.isModified());
    rig.discardAnswer = false;
    rig.session.bankSelectPatch(9);
    bool ran = false;
    EXPECT_FALSE(rig.session.runForPatch(9, [&] { ran = true; }));
    rig.run(1000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(rig.session.currentPatchNumber(), 0);
}

TEST(SessionLinkTest, KeepAlivesGoOutOncePerSecondOnlyWhileReady) {
    VRESimOptions options;
    options.faults.ignore_saves = true;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const unsigned before = rig.device.keepAliveCount();
    rig.run(3000);
    EXPECT_EQ(rig.device.keepAliveCount(), before + 3);

    // A save the device never answers: not ready, no keep-alive.
    rig.session.saveNow();
    EXPECT_TRUE(rig.session.isSavePending());
    EXPECT_FALSE(rig.session.isReady());
    EXPECT_FALSE(rig.session.isEnabled());
    rig.run(3000);
    EXPECT_EQ(rig.device.keepAliveCount(), before + 3);
}

TEST(SessionLinkTest, AVanishedPortEndsTheLinkWithinASecond) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.device.disappear();
    const uint32_t t0 = rig.clock.nowMs();
    ASSERT_TRUE(rig.runUntil([&] { return rig.disconnections > 0; }, 1000));
    EXPECT_LE(rig.clock.nowMs() - t0, 1000u);
    EXPECT_FALSE(rig.session.isConnected());
    EXPECT_FALSE(rig.session.isReady());
    EXPECT_FALSE(rig.session.isEnabled());
}

TEST(SessionLinkTest, ADeviceSidePatchChangeDisablesTheEditorAndTheTickFetchesTheNewPatch) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const unsigned requests = rig.countSent(VRERemoteCommandPatch);
    rig.receive({VRERemoteCommandSelectPatch});
    EXPECT_FALSE(rig.session.isReady());
    EXPECT_FALSE(rig.session.isEnabled());
    EXPECT_FALSE(rig.session.isTimerRunning(VRETimerId::snapshot));
    // The device sent no dump: the tick asks for the patch within about two seconds.
    ASSERT_TRUE(rig.waitReady(2100));
    EXPECT_EQ(rig.countSent(VRERemoteCommandPatch), requests + 1);

    rig.device.userSelectPatch(42, rig.clock.nowMs());
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.currentPatchNumber() == 42 && rig.session.isReady(); }, 500));
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.bankPatch(42)));
}

TEST(SessionLinkTest, DeviceNotificationsReachTheEditor) {
    Rig rig;
    rig.settings.remoteFollowsFocus = true;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.device.userRename("Night Drive", rig.clock.nowMs());
    rig.device.userFocus(9, rig.clock.nowMs());
    rig.run(50);
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "Night Drive");
    EXPECT_STREQ(rig.session.bankMetadataForPatch(rig.session.currentPatchNumber()).name, "Night Drive");
    EXPECT_TRUE(rig.session.focusedModuleCoords() == synth_metapatch.module_coords[9]);

    // A knob turned on the device lands in the patch, is echoed back and marks it modified.
    rig.device.userEdit(0, 3, 0x21, rig.clock.nowMs());
    rig.run(50);
    EXPECT_EQ(*synth_patch_param(rig.session.currentPatch()->param, {0, 0, 3}), 0x21);
    EXPECT_TRUE(rig.session.isModified());
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.currentPatch()));
}

TEST(SessionLinkTest, FeedbackSpeedDecidesThePollingPeriod) {
    struct Case {
        int stored;
        unsigned requestsPerSecond;
    };
    // A stored speed outside 0..2 behaves as off.
    const Case cases[] = {{0, 33}, {1, 10}, {2, 0}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Rig rig;
        rig.settings.feedbackSpeed = c.stored;
        rig.start();
        rig.session.activeWindowStatusDidChange(true);
        ASSERT_TRUE(rig.waitReady());
        const unsigned before = rig.countSent(VRERemoteCommandSnapshot);
        rig.run(1000);
        EXPECT_NEAR(double(rig.countSent(VRERemoteCommandSnapshot) - before), c.requestsPerSecond, 1.0);
        EXPECT_EQ(rig.session.isFeedbackEnabled(), c.requestsPerSecond > 0);
        EXPECT_EQ(rig.snapshotUpdates > 0, c.requestsPerSecond > 0);
    }
}

TEST(SessionLinkTest, SnapshotsFreezeWhileInactiveWhenAsked) {
    Rig rig;
    rig.settings.feedbackFreezesWhenInactive = true;
    rig.start();
    rig.session.activeWindowStatusDidChange(true);
    ASSERT_TRUE(rig.waitReady());
    rig.run(200);
    ASSERT_GT(rig.snapshotUpdates, 0u);
    EXPECT_EQ(
        std::memcmp(rig.session.snapshotImageData(), rig.device.lastSnapshotImage(), synth_patch_snapshot_image_size),
        0);

    rig.session.activeWindowStatusDidChange(false);
    EXPECT_FALSE(rig.session.isFeedbackEnabled());
    const unsigned updates = rig.snapshotUpdates;
    const unsigned requests = rig.countSent(VRERemoteCommandSnapshot);
    rig.run(500);
    EXPECT_GT(rig.countSent(VRERemoteCommandSnapshot), requests) << "requests keep going";
    EXPECT_EQ(rig.snapshotUpdates, updates) << "answers are not applied";

    // Thawed, the very next answer shows the device's image: the frozen answers kept the
    // difference stream's baseline.
    rig.session.activeWindowStatusDidChange(true);
    ASSERT_TRUE(rig.runUntil([&] { return rig.snapshotUpdates > updates; }, 100));
    EXPECT_EQ(
        std::memcmp(rig.session.snapshotImageData(), rig.device.lastSnapshotImage(), synth_patch_snapshot_image_size),
        0);
}

TEST(SessionLinkTest, TheLoadFigureIsRefreshedForEverySnapshotAndEveryPropagatedChange) {
    Rig rig;
    rig.start();
    rig.session.activeWindowStatusDidChange(true);
    ASSERT_TRUE(rig.waitReady());
    rig.run(300);
    ASSERT_GT(rig.snapshotUpdates, 5u);
    // Each snapshot is preceded by a load update that already sees it.
    EXPECT_EQ(rig.snapshotsWithoutLoadUpdate, 0u);

    // With feedback off the estimate still follows the edits.
    rig.settings.feedbackSpeed = 2;
    rig.session.updateFeedbackSpeed();
    rig.run(100);
    const unsigned before = rig.loadUpdates;
    rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 3}, 0x22));
    rig.run(100);
    EXPECT_EQ(rig.loadUpdates, before + 1);
    rig.run(300);
    EXPECT_EQ(rig.loadUpdates, before + 1) << "nothing else asks while feedback is off";
}

// A save asked for before leaving an edited patch: its answer says whether the device stored
// it, so that the editor leaves only a patch that is safe; a placeholder name is replaced by
// the slot's before the save goes out, at once.
TEST(SessionLinkTest, ASaveBeforeLeavingReportsWhetherTheDeviceStoredIt) {
    struct Case {
        const char* what;
        bool deviceAnswers;
        bool placeholder;
        bool leaveMeanwhile; // the device changes patch before answering
    };
    for (const Case c :
         {Case{"answered", true, false, false}, Case{"placeholder name", true, true, false},
          Case{"never answered", false, false, false}, Case{"the device changes patch first", false, false, true}}) {
        SCOPED_TRACE(c.what);
        VRESimOptions options;
        options.faults.ignore_saves = !c.deviceAnswers;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const int slot = rig.session.currentPatchNumber();
        ASSERT_TRUE(rig.session.renameCurrentPatch(c.placeholder ? "(empty)" : "Kept Edit"));
        ASSERT_TRUE(rig.session.isModified());
        const synth_patch_t edited = *rig.session.currentPatch();
        std::vector<bool> answers;
        ASSERT_TRUE(rig.session.saveThen([&](bool saved) { answers.push_back(saved); }));
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u) << "sent at once, with no naming delay";
        if (c.leaveMeanwhile) {
            rig.receive({VRERemoteCommandSelectPatch});
            rig.run(VRESession::saveAnswerWaitMs * 3);
            EXPECT_TRUE(answers.empty()) << "the patch it was asked for is gone";
            continue;
        }
        ASSERT_TRUE(rig.runUntil([&] { return !answers.empty(); }, VRESession::saveAnswerWaitMs * 3));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.deviceAnswers);
        EXPECT_EQ(rig.session.isModified(), !c.deviceAnswers);
        if (c.deviceAnswers) {
            const synth_patch_t& stored = rig.device.bankPatch(unsigned(slot));
            EXPECT_EQ(std::memcmp(stored.param, edited.param, synth_patch_param_size), 0);
            EXPECT_EQ(nameOf(stored.name), c.placeholder ? "User" + std::to_string(slot + 1) : "Kept Edit");
        }
    }
}

// The link controller against the simulated device through the port layer, with the
// message loop pumped in the test.
#include "commands.h"
#include "editor_component.h"
#include "link_test_support.h"

#include "remote_protocol.h"

#include <cstring>
#include <string>
#include <random>

namespace {
class EditorLinkTest : public VREEditorLinkTest {};

std::string nameOf(const char (&name)[16]) { return std::string(name, strnlen(name, 16)); }
} // namespace

TEST_F(EditorLinkTest, BankAndPatchArriveAndTheEditorBecomesReady) {
    startEditor();
    EXPECT_TRUE(editor->isConnected());
    EXPECT_FALSE(editor->isReady());
    EXPECT_FALSE(editor->isEnabled());
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(editor->isEnabled());

    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(editor->currentPatchNumber(), int(d.currentPatchNumber()));
        EXPECT_EQ(std::memcmp(editor->currentPatch()->param, d.currentPatch().param, synth_patch_param_size), 0);
        EXPECT_EQ(std::memcmp(editor->currentPatch()->name, d.currentPatch().name, 16), 0);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(std::string(editor->bankMetadataForPatch(i).name), nameOf(d.bankPatch(unsigned(i)).name))
                << "slot " << i;
    });
    EXPECT_EQ(editor->getBankView().getStatusText(), "Link ready");
    EXPECT_TRUE(editor->getBankView().getPatchText().startsWith("Patch 001"));
    EXPECT_EQ(editor->getBankView().getList().getModel()->getNumRows(), 200);
}

TEST_F(EditorLinkTest, APortThatCannotOpenReportsTheDisconnectionAtOnce) {
    useSimulator();
    shared.settings()->setValue(VRESettingsKeyMIDIInputPort, "not-there");
    shared.settings()->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
    editor = std::make_unique<VREEditorComponent>(shared);
    editor->onDisconnected = [this] { ++disconnections; };
    editor->start();
    EXPECT_EQ(disconnections, 1);
    EXPECT_FALSE(editor->isConnected());
}

TEST_F(EditorLinkTest, ALostBankRequestIsRepeatedByTheTick) {
    // Every message is lost: the tick keeps asking.
    VRESimOptions options;
    options.faults.drop = 1.0;
    startEditor(options);
    EXPECT_EQ(editor->getLastRequestTick(), 0u);
    pump(1000);
    EXPECT_EQ(editor->getLastRequestTick(), 0u) << "not repeated within the first second";
    ASSERT_TRUE(pumpUntil([this] { return editor->getLastRequestTick() > 0; }, 3000));
    EXPECT_GE(editor->getLastRequestTick(), 11u);
    EXPECT_LE(editor->getLastRequestTick(), 20u);
    EXPECT_FALSE(editor->isBankReceived());
    EXPECT_EQ(disconnections, 0);
}

TEST_F(EditorLinkTest, ALossyLinkStillGetsReadyThroughRepeats) {
    VRESimOptions options;
    // Losing one chunk loses the whole bank, so a small loss already costs several repeats.
    options.faults.drop = 0.02;
    options.seed = 7;
    startEditor(options);
    ASSERT_TRUE(waitReady(20000));
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, devicePatch().param, synth_patch_param_size), 0);
}

TEST_F(EditorLinkTest, SelectingAnotherPatchLoadsItFromTheDevice) {
    startEditor();
    ASSERT_TRUE(waitReady());
    editor->bankSelectPatch(editor->currentPatchNumber());
    EXPECT_TRUE(editor->isReady()) << "selecting the current patch does nothing";
    editor->bankSelectPatch(200);
    editor->bankSelectPatch(-1);
    EXPECT_TRUE(editor->isReady());

    editor->bankSelectPatch(5);
    EXPECT_FALSE(editor->isReady());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(editor->currentPatchNumber(), 5);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(editor->currentPatchNumber(), 5);
    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(d.currentPatchNumber(), 5u);
        EXPECT_EQ(std::memcmp(editor->currentPatch()->param, d.bankPatch(5).param, synth_patch_param_size), 0);
    });
}

TEST_F(EditorLinkTest, NextAndPreviousStopAtTheBanksEnds) {
    startEditor();
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(editor->currentPatchNumber(), 0);
    juce::ApplicationCommandInfo info(VRECommandIDPreviousPatch);
    editor->getCommandInfo(VRECommandIDPreviousPatch, info);
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    juce::ApplicationCommandTarget::InvocationInfo previous(VRECommandIDPreviousPatch);
    editor->perform(previous);
    EXPECT_TRUE(editor->isReady());
    EXPECT_EQ(editor->currentPatchNumber(), 0);

    juce::ApplicationCommandTarget::InvocationInfo next(VRECommandIDNextPatch);
    editor->perform(next);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(editor->currentPatchNumber(), 1);
}

TEST_F(EditorLinkTest, DiscardQuestionGuardsAModifiedPatch) {
    VRESimOptions options;
    options.confirm_discard = true;
    startEditor(options);
    ASSERT_TRUE(waitReady());
    // A knob turned on the device marks the patch modified once the edit is propagated.
    withDevice([](VRESimDevice& d, uint32_t now) { d.userEdit(0, 3, 0x10, now); });
    ASSERT_TRUE(pumpUntil([this] { return editor->isModified(); }, 2000));

    questionAnswer = false;
    editor->bankSelectPatch(3);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Discard changes?");
    EXPECT_EQ(questions[0].message, "Do you want to discard the changes made to the current patch?");
    EXPECT_TRUE(editor->isReady());
    EXPECT_EQ(editor->currentPatchNumber(), 0);

    questionAnswer = true;
    editor->bankSelectPatch(3);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(editor->currentPatchNumber(), 3);
}

TEST_F(EditorLinkTest, SavingAPlaceholderNameRenamesThenSavesHalfASecondLater) {
    startEditor();
    ASSERT_TRUE(waitReady());
    editor->bankSelectPatch(11);
    ASSERT_TRUE(waitReady());
    std::strncpy(editor->currentPatch()->name, "(random)", 16);

    const auto t0 = juce::Time::getMillisecondCounter();
    editor->save();
    EXPECT_STREQ(editor->bankMetadataForPatch(11).name, "User12");
    EXPECT_EQ(nameOf(editor->currentPatch()->name), "User12");
    EXPECT_TRUE(editor->isSaveAfterNamingScheduled());
    EXPECT_FALSE(editor->isSavePending());
    pump(300);
    withDevice([](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(nameOf(d.currentPatch().name), "User12") << "the name goes out at once";
        EXPECT_NE(nameOf(d.bankPatch(11).name), "User12") << "the save waits";
    });
    auto savedOnDevice = [this] {
        bool saved = false;
        withDevice([&](VRESimDevice& d, uint32_t) { saved = nameOf(d.bankPatch(11).name) == "User12"; });
        return saved;
    };
    ASSERT_TRUE(pumpUntil(savedOnDevice, 1500));
    EXPECT_GE(juce::Time::getMillisecondCounter() - t0, 450u);
    ASSERT_TRUE(waitReady());
    EXPECT_FALSE(editor->isSaveAfterNamingScheduled());
    EXPECT_FALSE(editor->isModified());
}

TEST_F(EditorLinkTest, KeepAlivesGoOutOnlyWhileReady) {
    VRESimOptions options;
    options.faults.ignore_saves = true;
    startEditor(options);
    unsigned before = 0;
    withDevice([&](VRESimDevice& d, uint32_t) { before = d.keepAliveCount(); });
    ASSERT_TRUE(waitReady());
    pump(2300);
    unsigned ready = 0;
    withDevice([&](VRESimDevice& d, uint32_t) { ready = d.keepAliveCount(); });
    // Once a second; the margins allow for a loaded machine.
    EXPECT_GE(ready, before + 1);
    EXPECT_LE(ready, before + 4);

    // A save the device never answers: not ready, no keep-alive.
    editor->saveNow();
    EXPECT_TRUE(editor->isSavePending());
    EXPECT_FALSE(editor->isReady());
    EXPECT_FALSE(editor->isEnabled());
    pump(2300);
    withDevice([&](VRESimDevice& d, uint32_t) { EXPECT_EQ(d.keepAliveCount(), ready); });
}

TEST_F(EditorLinkTest, AVanishedPortEndsTheLinkWithinASecond) {
    startEditor();
    ASSERT_TRUE(waitReady());
    withDevice([](VRESimDevice& d, uint32_t) { d.disappear(); });
    const auto t0 = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(pumpUntil([this] { return disconnections > 0; }, 2500));
    // Within a second, give or take a loaded machine.
    EXPECT_LE(juce::Time::getMillisecondCounter() - t0, 1500u);
    EXPECT_FALSE(editor->isConnected());
    EXPECT_FALSE(editor->isReady());
}

TEST_F(EditorLinkTest, DisconnectCommandReportsTheLostLink) {
    startEditor();
    ASSERT_TRUE(waitReady());
    juce::ApplicationCommandTarget::InvocationInfo disconnect(VRECommandIDDisconnect);
    EXPECT_TRUE(editor->perform(disconnect));
    EXPECT_EQ(disconnections, 1);
    EXPECT_FALSE(editor->isConnected());
}

TEST_F(EditorLinkTest, ADeviceSidePatchChangeDisablesTheEditorAndLoadsTheNewPatch) {
    startEditor();
    ASSERT_TRUE(waitReady());
    send({VRERemoteCommandSelectPatch});
    EXPECT_FALSE(editor->isReady());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(editor->isSnapshotPolling());
    // The device sent no dump: the tick asks for the patch within about two seconds.
    ASSERT_TRUE(waitReady(2500));

    withDevice([](VRESimDevice& d, uint32_t now) { d.userSelectPatch(42, now); });
    ASSERT_TRUE(pumpUntil([this] { return editor->currentPatchNumber() == 42 && editor->isReady(); }, 2500));
    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(std::memcmp(editor->currentPatch()->param, d.bankPatch(42).param, synth_patch_param_size), 0);
    });
}

TEST_F(EditorLinkTest, DeviceNotificationsReachTheEditor) {
    shared.settings()->setValue(VRESettingsKeyRemoteFollowsFocus, true);
    startEditor();
    ASSERT_TRUE(waitReady());
    withDevice([](VRESimDevice& d, uint32_t now) {
        d.userRename("Night Drive", now);
        d.userFocus(9, now);
    });
    ASSERT_TRUE(pumpUntil([this] { return nameOf(editor->currentPatch()->name) == "Night Drive"; }, 2000));
    EXPECT_STREQ(editor->bankMetadataForPatch(editor->currentPatchNumber()).name, "Night Drive");
    ASSERT_TRUE(pumpUntil([this] { return editor->focusedModuleCoords() == synth_metapatch.module_coords[9]; }, 2000));

    // A knob turned on the device lands in the patch and is echoed as a module update.
    withDevice([](VRESimDevice& d, uint32_t now) { d.userEdit(0, 3, 0x21, now); });
    const uint8_t* value = synth_patch_param(editor->currentPatch()->param, {0, 0, 3});
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(pumpUntil([value] { return *value == 0x21; }, 2000));
    ASSERT_TRUE(pumpUntil([this] { return editor->isModified(); }, 1000));
}

TEST_F(EditorLinkTest, FeedbackSpeedOffOrOutOfRangeSendsNoSnapshotRequests) {
    struct Case {
        int stored;
        bool polls;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {5, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        shared.settings()->setValue(VRESettingsKeyFeedbackSpeed, c.stored);
        startEditor();
        ASSERT_TRUE(waitReady());
        pump(400);
        EXPECT_EQ(editor->isSnapshotPolling(), c.polls);
        EXPECT_EQ(editor->isFeedbackEnabled(), c.polls);
        bool answered = false;
        withDevice([&](VRESimDevice& d, uint32_t) {
            const uint8_t* image = d.lastSnapshotImage();
            for (unsigned i = 0; i < synth_patch_snapshot_image_size; ++i) answered = answered || image[i] != 0;
        });
        EXPECT_EQ(answered, c.polls) << "the device answers snapshot polls only when asked";
        editor->stop();
        editor.reset();
    }
}

TEST_F(EditorLinkTest, SnapshotsFreezeWhileInactiveWhenAsked) {
    shared.settings()->setValue(VRESettingsKeyFeedbackFreezeWhenInactive, true);
    startEditor();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(
        pumpUntil([this] { return editor->snapshotImageData()[0] != 0 || editor->snapshotImageData()[1] != 0; }, 2000));
    editor->activeWindowStatusDidChange(false);
    EXPECT_FALSE(editor->isFeedbackEnabled());
    EXPECT_TRUE(editor->isSnapshotPolling()) << "requests keep going";
    uint8_t frozen[synth_patch_snapshot_image_size];
    std::memcpy(frozen, editor->snapshotImageData(), sizeof frozen);
    pump(500);
    EXPECT_EQ(std::memcmp(frozen, editor->snapshotImageData(), sizeof frozen), 0);
    editor->activeWindowStatusDidChange(true);
    EXPECT_TRUE(pumpUntil([&] { return std::memcmp(frozen, editor->snapshotImageData(), sizeof frozen) != 0; }, 2000));
}

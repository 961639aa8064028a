// The editor component as the host of the link core: real ports (the built-in simulated
// device behind the port layer), the framework's timers, the receive queue, the commands
// and the bank list. The link's rules and timing are tested headless in virtual time.
#include "app/commands.h"
#include "app/editor_component.h"
#include "tests/app/link_test_support.h"

#include "link/remote_protocol.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {
class EditorLinkTest : public VREEditorLinkTest {};

// A name of 16 characters fills the array without a terminator, so the length is capped at the
// array size.
std::string nameOf(const char (&name)[16]) { return std::string(name, strnlen(name, 16)); }
} // namespace

TEST_F(EditorLinkTest, BankAndPatchArriveThroughThePortsAndShowInTheBankView) {
    startEditor();
    EXPECT_TRUE(editor->getHost().session().isConnected());
    // Being connected is not enough: the editor stays disabled until the bank and the patch are
    // there.
    EXPECT_FALSE(editor->isEnabled());
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(editor->isEnabled());

    withDevice([&](VRESimDevice& d, uint32_t) {
        // The comparison runs against the simulated device's own state, not against constants, so
        // it holds for whatever bank the simulator generates.
        EXPECT_EQ(editor->currentPatchNumber(), int(d.currentPatchNumber()));
        EXPECT_EQ(std::memcmp(editor->currentPatch()->param, d.currentPatch().param, synth_patch_param_size), 0);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(std::string(editor->bankMetadataForPatch(i).name), nameOf(d.bankPatch(unsigned(i)).name))
                << "slot " << i;
    });
    auto& list = editor->getBankList().getListBox();
    EXPECT_EQ(list.getModel()->getNumRows(), 200);
    // Loading the patch also selects its row, and exactly one row, in the list.
    EXPECT_EQ(list.getSelectedRows().size(), 1);
    EXPECT_EQ(list.getSelectedRow(), editor->currentPatchNumber());
}

TEST_F(EditorLinkTest, APortThatCannotOpenReportsTheDisconnectionAtOnce) {
    useSimulator();
    // Overrides the input port with one that does not exist while the output stays valid, so a
    // single failing port must be enough to end the link.
    shared.settings()->setValue(VRESettingsKeyMIDIInputPort, "not-there");
    shared.settings()->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
    editor = std::make_unique<VREEditorComponent>(shared);
    // Set before start(), because the failure is reported during that call; a handler set
    // afterwards would miss it.
    editor->getHost().onDisconnected = [this] { ++disconnections; };
    editor->start();
    EXPECT_EQ(disconnections, 1);
    EXPECT_FALSE(editor->getHost().session().isConnected());
}

TEST_F(EditorLinkTest, NextAndPreviousStopAtTheBanksEnds) {
    startEditor();
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(editor->currentPatchNumber(), 0);
    juce::ApplicationCommandInfo info(VRECommandIDPreviousPatch);
    editor->getCommands().getCommandInfo(VRECommandIDPreviousPatch, info);
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    juce::ApplicationCommandTarget::InvocationInfo previous(VRECommandIDPreviousPatch);
    // Calling perform() directly goes round the command manager, which would refuse a disabled
    // command. The command itself therefore has to stop at slot 0.
    editor->getCommands().perform(previous);
    EXPECT_TRUE(editor->getHost().session().isReady());
    EXPECT_EQ(editor->currentPatchNumber(), 0);

    juce::ApplicationCommandTarget::InvocationInfo next(VRECommandIDNextPatch);
    editor->getCommands().perform(next);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(editor->currentPatchNumber(), 1);
}

TEST_F(EditorLinkTest, AVanishedPortOrTheDisconnectCommandEndTheLink) {
    startEditor();
    ASSERT_TRUE(waitReady());
    withDevice([](VRESimDevice& d, uint32_t) { d.disappear(); });
    // The loss has to be noticed by the editor while messages are pumped, so this waits, unlike
    // the command below, which ends the link at once.
    ASSERT_TRUE(pumpUntil([this] { return disconnections > 0; }, 3000));
    EXPECT_FALSE(editor->getHost().session().isConnected());
    EXPECT_FALSE(editor->isEnabled());

    editor->stop();
    startEditor();
    ASSERT_TRUE(waitReady());
    juce::ApplicationCommandTarget::InvocationInfo disconnect(VRECommandIDDisconnect);
    EXPECT_TRUE(editor->getCommands().perform(disconnect));
    // One report from the vanished port and one from the command; the stop() and restart in
    // between add none.
    EXPECT_EQ(disconnections, 2);
    EXPECT_FALSE(editor->getHost().session().isConnected());
}

TEST_F(EditorLinkTest, OneReceiveUpdateHandlesAtMostAQueueAndLeavesTheRestForLater) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // Without this, snapshots from the device would be counted among the handled packets.
    editor->getHost().setFeedbackSpeed(VREFeedbackSpeedOff);
    pump(100);
    // A peer that never pauses: a second thread pushes focus messages without end.
    uint8_t payload[2];
    // The message is built and framed once, so the peer's loop does nothing but push and can keep
    // up the pressure.
    const unsigned size = remote_build_focus(3, payload);
    uint8_t framed[remote_message_capacity];
    const unsigned length = remote_frame_write(payload, size, framed, sizeof framed);
    const juce::MidiMessage message(framed, int(length));
    std::atomic<bool> running{true};
    std::atomic<unsigned> pushed{0};
    std::thread peer([&] {
        while (running) {
            // Called from the second thread while the test's thread handles messages, so the queue
            // is filled and emptied at the same time.
            editor->getHost().handleIncomingMidiMessage(nullptr, message);
            ++pushed;
        }
    });
    while (pushed < 1000) std::this_thread::yield();
    // Counted only after 1000 pushes, so the queue already has something in it when the update
    // runs.
    const unsigned before = editor->getHost().handledPacketCount();
    // The peer is still pushing during this call. An update that ran until the queue was empty
    // might not return; the bound is one queue's worth.
    editor->getHost().handleReceivedMessages();
    const unsigned handled = editor->getHost().handledPacketCount() - before;
    // The thread uses locals of this test by reference, so it must be stopped and joined before
    // they go out of scope.
    running = false;
    peer.join();
    EXPECT_GT(handled, 0u);
    EXPECT_LE(handled, remote_receive_queue_size);
    pump(100);
    // After the flood the rest is handled by ordinary pumping, and the focus from the messages,
    // module index 3, has arrived.
    EXPECT_TRUE(editor->getHost().session().focusedModuleCoords() == synth_metapatch.module_coords[3]);
}

// Faults of the link the core guards against: out-of-range patch numbers, short names,
// saves and transfers outliving a patch change, edits overtaking a whole patch, state
// carried over a reconnect, and malformed or ill-timed payloads from the device.
#include "model/random.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using Rig = VRESessionRig;
const auto nameOf = Rig::nameOf;

// The text goes in without its terminating zero, so the payload's length is the only sign of where
// the name ends and the receiver has to pad the rest itself.
std::vector<uint8_t> withName(uint8_t code, const char* name) {
    std::vector<uint8_t> p{code};
    const std::string text(name);
    p.insert(p.end(), text.begin(), text.end());
    return p;
}

// Names are compared over their full 16 bytes, so leftovers behind a short name count as a
// difference even where the visible text is equal.
bool samePatch(const synth_patch_t& a, const synth_patch_t& b) {
    return std::memcmp(a.param, b.param, synth_patch_param_size) == 0 && std::memcmp(a.name, b.name, 16) == 0;
}

// The state a stray payload must not change.
struct SessionState {
    synth_patch_t patch;
    int number;
    bool ready, modified, savePending;
    std::vector<synth_patch_metadata_t> bank;

    // Copies everything by value, so a snapshot taken before a payload stays as it was while the
    // session goes on. The 200 bank entries are included because a stray payload could alter a
    // slot that is not the current one.
    explicit SessionState(VRESession& s)
        : patch(*s.currentPatch()),
          number(s.currentPatchNumber()),
          ready(s.isReady()),
          modified(s.isModified()),
          savePending(s.isSavePending()) {
        for (int i = 0; i < 200; ++i) bank.push_back(s.bankMetadataForPatch(i));
    }
    // The patches and bank entries are compared as raw bytes, so even a change behind a name's end
    // is noticed.
    bool operator==(const SessionState& o) const {
        return std::memcmp(&patch, &o.patch, sizeof patch) == 0 && number == o.number && ready == o.ready &&
               modified == o.modified && savePending == o.savePending &&
               std::memcmp(bank.data(), o.bank.data(), bank.size() * sizeof bank[0]) == 0;
    }
};

bool bankNamesMatchDevice(Rig& rig) {
    for (int i = 0; i < 200; ++i) {
        // For the slot being edited, the session's list shows the live name, which may not be
        // saved yet. It is therefore held against the device's current patch, and the other slots
        // against what the bank stores.
        const std::string device = i == int(rig.device.currentPatchNumber())
                                       ? nameOf(rig.device.currentPatch().name)
                                       : nameOf(rig.device.bankPatch(unsigned(i)).name);
        if (std::string(rig.session.bankMetadataForPatch(i).name) != device) return false;
    }
    return true;
}

} // namespace

TEST(SessionFaultTest, APatchDumpNumberedOutsideTheBankIsIgnored) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // Leave the patch so that a dump is expected.
    rig.receive({VRERemoteCommandSelectPatch});
    ASSERT_FALSE(rig.session.isPatchReceived());
    const SessionState before(rig.session);

    synth_patch_t patch = rig.device.currentPatch();
    std::strncpy(patch.name, "Outside", 16);
    std::vector<uint8_t> dump(remote_patch_dump_size);
    for (const uint8_t number : {uint8_t(200), uint8_t(255)}) {
        // The dump is built with a valid number and its number byte is then overwritten, so
        // everything else about it is in order. 200 is the first number past the bank and 255 the
        // largest a byte holds.
        ASSERT_EQ(remote_build_patch_dump(0, 0, patch, dump.data()), remote_patch_dump_size);
        dump[1] = number;
        rig.receive(dump);
        EXPECT_FALSE(rig.session.isPatchReceived()) << int(number);
        EXPECT_TRUE(SessionState(rig.session) == before) << int(number);
    }
    // The same dump with the last valid number is taken, which shows that it was the number alone
    // that got it refused before.
    dump[1] = 199;
    rig.receive(dump);
    EXPECT_TRUE(rig.session.isPatchReceived());
    EXPECT_EQ(rig.session.currentPatchNumber(), 199);
    EXPECT_STREQ(rig.session.bankMetadataForPatch(199).name, "Outside");
}

TEST(SessionFaultTest, ShortNamesLeaveNoStaleBytesOfEarlierOnes) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const int slot = rig.session.currentPatchNumber();
    struct Case {
        uint8_t code;
        const char* first;
        const char* second;
    };
    // A name can arrive in two ways, by itself or with a save answer, and both have to clear the
    // field before filling it.
    const Case cases[] = {
        {VRERemoteCommandPatchName, "ABCDEFGHIJKLMNOP", "XY"},
        {VRERemoteCommandSave, "ABCDEFGHIJKLMNOP", "Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        // The first name fills all 16 bytes and the second covers two or one. Copying without
        // padding would leave "XYCDEFGHIJKLMNOP" behind.
        rig.receive(withName(c.code, c.first));
        rig.receive(withName(c.code, c.second));
        char expected[16] = {};
        std::memcpy(expected, c.second, std::strlen(c.second));
        EXPECT_EQ(std::memcmp(rig.session.currentPatch()->name, expected, 16), 0);
        EXPECT_EQ(std::memcmp(rig.session.bankMetadataForPatch(slot).name, expected, 16), 0);
        // The list's name has a 17th byte that must stay zero, as a 16-byte name leaves no room
        // for a terminator of its own.
        EXPECT_EQ(rig.session.bankMetadataForPatch(slot).name[16], 0);
    }
    // A bare save answer keeps the name.
    rig.receive({VRERemoteCommandSave});
    // The answer had no name bytes at all. Reading it as an empty name would wipe the one the last
    // case left.
    EXPECT_STREQ(rig.session.bankMetadataForPatch(slot).name, "Q");
}

TEST(SessionFaultTest, ASaveTheUserAskedForGoesOutBeforeTheEditorLeaves) {
    // Saves that wait 500 ms (the placeholder name replaced, or an imported patch) and ways of
    // leaving inside that wait: the device's slot holds what the editor held, whatever the way.
    enum class Wait { naming, import };
    enum class Leave { selection, disconnect, closing };
    const struct {
        Wait wait;
        Leave leave;
        uint32_t after; // ms from the Save (or the import) to the leaving
        const char* name;
    } cases[] = {
        {Wait::naming, Leave::selection, 200, "naming, another patch selected"},
        {Wait::naming, Leave::disconnect, 200, "naming, disconnect"},
        {Wait::naming, Leave::closing, 200, "naming, closing"},
        // The imported patch is still going out in chunks after 30 ms.
        {Wait::import, Leave::disconnect, 30, "import, disconnect"},
        {Wait::import, Leave::closing, 30, "import, closing"},
        {Wait::import, Leave::closing, 300, "import, closing later"},
    };
    const int slot = 151; // empty on the simulated device
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.session.bankSelectPatch(slot);
        ASSERT_TRUE(rig.waitReady());
        ASSERT_EQ(nameOf(rig.session.currentPatch()->name), "(empty)");
        const synth_patch_t nextStored = rig.device.bankPatch(slot + 1);
        synth_patch_t expected = *rig.session.currentPatch();
        // Takes 11 where the patch already holds 10, so the edit is sure to change something and
        // the stored slot can be told from the untouched one.
        const uint8_t value = *synth_patch_param(expected.param, {0, 0, 2}) == 10 ? 11 : 10;
        if (c.wait == Wait::naming) {
            rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, value));
            rig.run(100);
            // Save replaces the placeholder with the slot's user name, "User152" for slot 151, and
            // holds the save command back for 500 ms. The expected patch is read after it, as the
            // name has just changed.
            rig.session.save();
            expected = *rig.session.currentPatch();
            ASSERT_EQ(nameOf(expected.name), "User152");
        } else {
            *synth_patch_param(expected.param, {0, 0, 2}) = value;
            std::strncpy(expected.name, "Imported", 16);
            ASSERT_TRUE(rig.session.importPatch(expected));
        }
        rig.run(c.after);
        // The save must still be waiting here, otherwise the case would test leaving after a save
        // and not inside the wait.
        ASSERT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
        switch (c.leave) {
            case Leave::selection:
                // The pending save has to go out before the selection does. The other way round,
                // the device would store into the newly selected slot. As the changes are being
                // saved, there is nothing to ask the user about.
                rig.session.bankSelectPatch(slot + 1);
                ASSERT_TRUE(rig.waitReady());
                EXPECT_EQ(rig.session.currentPatchNumber(), slot + 1);
                EXPECT_EQ(nameOf(rig.session.bankMetadataForPatch(slot).name), "User152");
                EXPECT_EQ(rig.discardQuestions, 0u);
                break;
            case Leave::disconnect:
                rig.session.disconnect();
                break;
            case Leave::closing:
                rig.session.stop();
                break;
        }
        // The session may be stopped by now, but bytes it sent on leaving still need the clock to
        // run before the device has them. The time also covers the old 500 ms wait, so a timer
        // left running would show up as a second save.
        rig.run(1000);
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
        EXPECT_TRUE(samePatch(rig.device.bankPatch(slot), expected)) << nameOf(rig.device.bankPatch(slot).name);
        // The neighbouring slot is the one a save sent too late would overwrite after the
        // selection.
        EXPECT_TRUE(samePatch(rig.device.bankPatch(slot + 1), nextStored));
    }
}

TEST(SessionFaultTest, AnUnansweredSaveIsSentOnceMoreThenTheEditorIsReadyAgainAndSaysSo) {
    for (bool repeatAnswered : {false, true}) {
        SCOPED_TRACE(repeatAnswered ? "the repeat answered" : "never answered");
        VRESimOptions options;
        // The device drops saves without an answer, so the waiting ends by timeout, or by the
        // answer this test hands in itself.
        options.faults.ignore_saves = true;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const uint8_t value = *synth_patch_param(rig.session.currentPatch()->param, {0, 0, 2}) == 10 ? 11 : 10;
        rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, value));
        rig.run(100);
        ASSERT_TRUE(rig.session.isModified());
        rig.session.saveNow();
        // Stops one millisecond short of the wait, where there must be one save, and then steps
        // over it, where the repeat goes out while the save is still pending.
        rig.run(VRESession::saveAnswerWaitMs - 1);
        EXPECT_TRUE(rig.session.isSavePending());
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
        rig.run(1);
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 2u);
        EXPECT_TRUE(rig.session.isSavePending());
        // Stands in for the device's answer to the repeat. It clears the modified mark, and no
        // unconfirmed save is reported.
        if (repeatAnswered) rig.receive({VRERemoteCommandSave, 'N', 'a', 'm', 'e'});
        rig.run(VRESession::saveAnswerWaitMs);
        EXPECT_TRUE(rig.session.isReady());
        EXPECT_TRUE(rig.session.isEnabled());
        // Not confirmed: the patch may differ from the slot, and the user is told.
        EXPECT_EQ(rig.session.isModified(), !repeatAnswered);
        EXPECT_EQ(rig.unconfirmedSaves, repeatAnswered ? 0u : 1u);
        // 20 seconds show that the repeat happens once: no third save follows by itself and the
        // user is not told again.
        rig.run(20000);
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 2u);
        EXPECT_EQ(rig.unconfirmedSaves, repeatAnswered ? 0u : 1u);
        EXPECT_FALSE(rig.enabledWhileNotReady);
        // Ready again: the user can edit and save again.
        rig.session.saveNow();
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 3u);
    }
}

TEST(SessionFaultTest, ASaveIsNeverSentTwice) {
    VRESimOptions options;
    options.faults.ignore_saves = true;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // A second Save during the naming delay, and saveNow while a save is pending.
    std::strncpy(rig.session.currentPatch()->name, "(random)", 16);
    // The placeholder name makes this save wait. The second one comes 100 ms into that wait and
    // must not start another wait or send another name.
    rig.session.save();
    rig.run(100);
    rig.session.save();
    rig.run(1000);
    // The command went out once the naming wait was over and is still unanswered. The time run so
    // far does not reach the repeat for a lost answer, so the count is one and saveNow must not
    // add to it.
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
    EXPECT_EQ(rig.countSent(VRERemoteCommandPatchName), 1u);
    ASSERT_TRUE(rig.session.isSavePending());
    rig.session.saveNow();
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
}

TEST(SessionFaultTest, SaveNowWithoutALoadedPatchDoesNothing) {
    Rig rig;
    // With every byte lost the link cannot load a patch, so there is nothing to save. If saveNow
    // marked a save as pending all the same, it would wait for an answer to a command that was not
    // sent.
    rig.faults.drop = 1.0;
    rig.start();
    rig.session.saveNow();
    EXPECT_FALSE(rig.session.isSavePending());
    rig.session.stop();
    rig.session.saveNow();
    EXPECT_FALSE(rig.session.isSavePending());
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
}

TEST(SessionFaultTest, ASaveAnswerLostInAPatchChangeDoesNotLeaveTheEditorWaiting) {
    // The device changes patch while a save is pending; its answer arrives between its 0x83
    // and the new dump, when the editor takes only a dump.
    VRESimOptions options;
    options.faults.ignore_saves = true;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.saveNow();
    ASSERT_TRUE(rig.session.isSavePending());
    // The patch change puts the session back to awaiting a dump, where a save answer does not
    // confirm anything. Were the pending save kept beyond this point, nothing would be left to end
    // it.
    rig.receive({VRERemoteCommandSelectPatch});
    rig.receive({VRERemoteCommandSave});
    EXPECT_FALSE(rig.session.isEnabled());
    rig.device.userSelectPatch(7, rig.clock.nowMs());
    ASSERT_TRUE(rig.waitReady(2500));
    EXPECT_EQ(rig.session.currentPatchNumber(), 7);
    EXPECT_TRUE(rig.session.isEnabled());
    EXPECT_FALSE(rig.enabledWhileNotReady);
    // Ready again means keep-alives again.
    const unsigned keepAlives = rig.device.keepAliveCount();
    rig.run(1000);
    // Exactly one more in 1000 ms: the keep-alives have resumed, and the reload has not left a
    // second timer running beside the first.
    EXPECT_EQ(rig.device.keepAliveCount(), keepAlives + 1);
}

TEST(SessionFaultTest, SelectingAPatchDuringABankOperationDoesNothing) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.exportBank());
    // The export is under way by now. A selection in the middle of it would take the device to
    // another patch while the bank's messages are still going, so both the number and the wire
    // must stay untouched.
    rig.run(100);
    ASSERT_NE(rig.session.bankOperation(), VRESession::BankOperation::none);
    const int current = rig.session.currentPatchNumber();
    rig.session.bankSelectPatch(current + 1);
    EXPECT_EQ(rig.session.currentPatchNumber(), current);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSelectPatch), 0u);
    EXPECT_FALSE(rig.session.isEnabled());
}

TEST(SessionFaultTest, SelectingAPatchWhileASaveIsPendingDoesNothing) {
    VRESimOptions options;
    options.faults.ignore_saves = true;
    Rig rig(options);
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // With the answer suppressed the save stays pending for the whole test. Selecting now would
    // lose track of which slot the answer belongs to.
    rig.session.saveNow();
    const int current = rig.session.currentPatchNumber();
    rig.session.bankSelectPatch(current + 1);
    EXPECT_EQ(rig.session.currentPatchNumber(), current);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSelectPatch), 0u);
    EXPECT_TRUE(rig.session.isSavePending());
}

TEST(SessionFaultTest, AReconnectCarriesNothingOfTheEarlierLink) {
    VRESimOptions options;
    options.confirm_discard = true;
    Rig rig(options);
    rig.start();
    rig.session.activeWindowStatusDidChange(true);
    ASSERT_TRUE(rig.waitReady());
    rig.run(300);
    // A device edit waiting in the pending update, a modified patch and a snapshot image.
    rig.device.userEdit(0, 3, 0x33, rig.clock.nowMs());
    rig.run(40);
    ASSERT_TRUE(rig.session.isModified());
    // This second edit has reached the session after 2 ms but its 30 ms batch has not ended, so it
    // sits in the pending update when the link is stopped. The running transaction timer confirms
    // it.
    rig.device.userEdit(0, 4, 0x44, rig.clock.nowMs());
    rig.run(2);
    ASSERT_TRUE(rig.session.isTimerRunning(VRETimerId::transaction));
    ASSERT_NE(rig.session.snapshotImageData()[0] | rig.session.snapshotImageData()[1], 0);
    std::vector<uint8_t> image(rig.session.snapshotImageData(),
                               rig.session.snapshotImageData() + synth_patch_snapshot_image_size);

    rig.session.stop();
    // The new link gets nothing through at first. What is checked next is therefore what the
    // restart itself cleared, not what a fresh load happened to overwrite.
    rig.faults.drop = 1.0;
    rig.start();
    EXPECT_FALSE(rig.session.isModified());
    EXPECT_FALSE(rig.session.isConfirmDiscard());
    // Except the snapshot image: the device's next answer is a difference from its last.
    EXPECT_EQ(std::vector<uint8_t>(rig.session.snapshotImageData(),
                                   rig.session.snapshotImageData() + synth_patch_snapshot_image_size),
              image);
    // Nothing of the old pending update is echoed once the new link is ready.
    rig.faults.drop = 0.0;
    // Remembers where the log stood, so that messages of the earlier link are left out of the
    // search below.
    const size_t before = rig.sent.size();
    ASSERT_TRUE(rig.waitReady(2500));
    // Several batches long: had the old pending update survived the restart, it would have been
    // sent by now.
    rig.run(200);
    for (size_t i = before; i < rig.sent.size(); ++i)
        EXPECT_FALSE(!rig.sent[i].empty() && rig.sent[i][0] <= remote_module_update_last_code)
            << "module update echoed after reconnecting";
}

TEST(SessionFaultTest, AnAbandonedChunkedTransferFreesTheWriter) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.resetCurrentPatch());
    ASSERT_TRUE(rig.session.isChunkedSendInProgress());
    // Selecting another patch gives up the transfer half way. The writer has to be released here;
    // a session that still believed it busy would hold back later edits and whole patches for
    // good.
    rig.session.bankSelectPatch(rig.session.currentPatchNumber() + 1);
    EXPECT_FALSE(rig.session.isChunkedSendInProgress());
    ASSERT_TRUE(rig.waitReady());

    // The next whole patch goes out, all of it.
    synth_patch_t random = synth_patch_default();
    synth_random_t draw(7);
    synth_metapatch_init_random(random.param, draw);
    ASSERT_TRUE(rig.session.pasteToCurrentPatch(random));
    EXPECT_TRUE(rig.session.isChunkedSendInProgress());
    ASSERT_TRUE(rig.runUntil([&] { return !rig.session.isChunkedSendInProgress(); }, 100));
    // The writer is done once the last chunk has been handed over, but that chunk may still be on
    // the wire, hence a little more time before the device is read.
    rig.run(10);
    EXPECT_EQ(std::memcmp(rig.device.currentPatch().param, random.param, synth_patch_param_size), 0);
}

TEST(SessionFaultTest, EditsMadeDuringAWholePatchTransferReachTheDeviceAfterIt) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    synth_patch_t pasted = *rig.session.currentPatch();
    // The pointer leads into the local copy and not the session's patch, so after the paste it
    // still reads the pasted value and serves as the reference for the edit.
    uint8_t* value = synth_patch_param(pasted.param, {0, 0, 3});
    ASSERT_NE(value, nullptr);
    *value = uint8_t(*value ^ 0x11);
    ASSERT_TRUE(rig.session.pasteToCurrentPatch(pasted));
    ASSERT_TRUE(rig.session.isChunkedSendInProgress());

    const uint8_t edited = uint8_t(*value ^ 0x22);
    rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 3}, edited));
    // The session's value is read back instead of trusting the one pushed, as it may have been
    // limited to the parameter's range. It has to differ from the pasted value or the check below
    // would prove nothing.
    const uint8_t applied = *synth_patch_param(rig.session.currentPatch()->param, {0, 0, 3});
    ASSERT_NE(applied, *value);
    rig.run(35); // the batch is due while chunks are still going out

    ASSERT_TRUE(rig.runUntil([&] { return !rig.session.isChunkedSendInProgress(); }, 200));
    rig.run(10);
    EXPECT_EQ(*synth_patch_param(rig.device.currentPatch().param, {0, 0, 3}), applied);
    // The full comparison covers the order of the two: an edit sent between chunks would be
    // overwritten by the rest of the older patch, and a lost chunk would show elsewhere in it.
    EXPECT_EQ(std::memcmp(rig.device.currentPatch().param, rig.session.currentPatch()->param, synth_patch_param_size),
              0);
}

TEST(SessionFaultTest, AReassembledPayloadThatIsItselfAChunkIsNotFedBack) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const SessionState before(rig.session);
    // A chunked payload whose content starts with the chunk code and carries a rename.
    std::vector<uint8_t> inner = {VRERemoteCommandChunk, 0x03};
    const auto rename = withName(VRERemoteCommandPatchName, "Inner");
    inner.insert(inner.end(), rename.begin(), rename.end());
    chop_writer_buffered<1024> writer;
    ASSERT_TRUE(writer.reset(inner.data(), unsigned(inner.size())));
    // One byte for the chunk code and up to 128 for what the writer puts out. It returns the
    // length of each piece, so the last may be shorter and only the bytes written are passed on.
    uint8_t chunk[1 + 128];
    chunk[0] = VRERemoteCommandChunk;
    while (!writer.is_done()) {
        const unsigned n = writer.process(chunk + 1, 128);
        rig.receive(std::vector<uint8_t>(chunk, chunk + 1 + n));
    }
    EXPECT_TRUE(SessionState(rig.session) == before);
    // An ordinary chunked rename is taken.
    ASSERT_TRUE(writer.reset(rename.data(), unsigned(rename.size())));
    while (!writer.is_done()) {
        const unsigned n = writer.process(chunk + 1, 128);
        rig.receive(std::vector<uint8_t>(chunk, chunk + 1 + n));
    }
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "Inner");
}

TEST(SessionFaultTest, StrayAndMalformedPayloadsChangeNothing) {
    Rig rig;
    rig.settings.feedbackSpeed = 2; // snapshots only touch feedback; keep them out of it
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.run(100);
    const SessionState before(rig.session);
    const std::vector<std::vector<uint8_t>> strays = {
        {},
        std::vector<uint8_t>(3401, 0x81), // a bank after the bank
        std::vector<uint8_t>(979, 0x82),  // a dump while not expecting one
        {0x82},
        {0x85},             // focus without an index
        {0x85, 64},         // focus outside the modules
        {0x87},             // name without a byte
        {0x89, 0x00},       // a code the device never sends
        {0x40, 0x00, 0x00}, // reserved codes
        {0x7F, 0x00, 0x00},
        {0x00, 0x00},       // module update too short
        {0x00, 0x1F, 0x01}, // parameter past the module's
        {0x3F, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20},
        {0x80}, // chunk without flags
        {0xE1}, // bank end comes from the editor only
    };
    // The payloads arrive one after another without a reset, so one that left a half-changed state
    // would also be caught by its effect on the next.
    for (const auto& p : strays) rig.receive(p);
    // More than three batches pass, so a change that a stray payload had merely queued would come
    // out before the state is compared.
    rig.run(100);
    EXPECT_TRUE(SessionState(rig.session) == before);
}

TEST(SessionFaultTest, RandomPayloadsInEveryStateLeaveALinkThatRecovers) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> payload;
    const uint8_t codes[] = {0x00, 0x07, 0x1F, 0x3F, 0x80, 0x81, 0x82, 0x83, 0x84,
                             0x85, 0x86, 0x87, 0x88, 0xE0, 0xE2, 0xE3, 0xE4, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        // About a fifth of the payloads have the size of a bank, a fifth of the rest that of a
        // dump, and the others 0 to 39 bytes. Purely random sizes would hardly ever hit the two
        // exact lengths.
        const unsigned size = random() % 5 == 0 ? 3401 : (random() % 5 == 0 ? 979 : random() % 40);
        payload.resize(size);
        for (auto& b : payload) b = uint8_t(random());
        // The first byte is drawn from a list made up mostly of known codes, so that many payloads
        // get past the first decision and their random contents reach the handlers.
        if (size > 0) payload[0] = codes[random() % sizeof codes];
        rig.receive(payload);
        if (round % 500 == 0) rig.receive({VRERemoteCommandSelectPatch}); // back to waiting for a dump
        // Checked after each payload, since a bad slot number or a lost terminator would be used
        // as an index or a string by the next one.
        ASSERT_GE(rig.session.currentPatchNumber(), 0);
        ASSERT_LT(rig.session.currentPatchNumber(), 200);
        ASSERT_EQ(rig.session.currentPatch()->name_end, 0);
        // The clock moves 1 ms in 100 rounds, 30 ms in total, so the payloads come far faster than
        // the timers that would tidy up after them.
        if (round % 100 == 0) rig.run(1);
    }
    for (int i = 0; i < 200; ++i) ASSERT_EQ(rig.session.bankMetadataForPatch(i).name[16], 0);
    EXPECT_FALSE(rig.enabledWhileNotReady);

    // Once the garbage stops, a patch change on the device brings the editor back in step.
    rig.run(3000);
    rig.device.userSelectPatch(9, rig.clock.nowMs());
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.isReady() && rig.session.currentPatchNumber() == 9; }, 3000));
    EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.currentPatch()));
}

TEST(SessionFaultTest, ACorruptingWireStillEndsInStepOnceItHeals) {
    struct Case {
        double corrupt, duplicate;
        uint32_t seed;
    };
    const Case cases[] = {{0.5, 0.2, 3}, {0.01, 0.1, 5}, {0.1, 0.0, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        VRESimOptions options;
        options.seed = c.seed;
        // The seed goes to the device's options and to the rig itself, so each case repeats
        // exactly.
        Rig rig(options, c.seed);
        rig.faults.corrupt = c.corrupt;
        rig.faults.duplicate = c.duplicate;
        rig.start();
        for (int step = 0; step < 30; ++step) {
            rig.run(100);
            // Keeps loads going on the faulty wire for three seconds. Steps of 7 with the wrap at
            // 200 stay inside the bank; while a load is still held up the selection is skipped.
            if (rig.session.isReady()) rig.session.bankSelectPatch((rig.session.currentPatchNumber() + 7) % 200);
            ASSERT_TRUE(rig.session.isConnected());
            ASSERT_LT(rig.session.currentPatchNumber(), 200);
            ASSERT_EQ(rig.session.currentPatch()->name_end, 0);
        }
        EXPECT_FALSE(rig.enabledWhileNotReady);
        // Default faults mean a clean wire from here on. The restart then loads everything anew,
        // since a bank name corrupted on the way could otherwise stay in the list unnoticed.
        rig.faults = VREWireFaults();
        // A clean reload: the editor's next patch and the bank it shows match the device.
        rig.session.stop();
        rig.start();
        ASSERT_TRUE(rig.waitReady(3000));
        EXPECT_TRUE(samePatch(*rig.session.currentPatch(), rig.device.currentPatch()));
        EXPECT_TRUE(bankNamesMatchDevice(rig));
    }
}

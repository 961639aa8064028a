// Faults of the link that the editor guards against: out-of-range patch numbers, short
// names, saves and transfers outliving a patch change, edits overtaking a whole patch,
// and malformed or ill-timed payloads from the device.
#include "editor_component.h"
#include "link_test_support.h"

#include "remote_protocol.h"

#include <cstring>
#include <string>
#include <random>

namespace {
class EditorFaultTest : public VREEditorLinkTest {};

// The name goes in without a terminator, so its length follows only from the payload size: code
// plus "XY" makes three bytes.
std::vector<uint8_t> withName(uint8_t code, const char* name) {
    std::vector<uint8_t> p{code};
    const std::string text(name);
    p.insert(p.end(), text.begin(), text.end());
    return p;
}

// The state a stray payload must not change.
struct EditorState {
    synth_patch_t patch;
    int number;
    bool ready, modified, savePending;
    std::vector<synth_patch_metadata_t> bank;

    // Copies the patch and the metadata of all 200 slots by value, so an instance taken before a
    // send can be compared with one built after it.
    explicit EditorState(VREEditorComponent& e)
        : patch(*e.currentPatch()),
          number(e.currentPatchNumber()),
          ready(e.isReady()),
          modified(e.isModified()),
          savePending(e.isSavePending()) {
        for (int i = 0; i < 200; ++i) bank.push_back(e.bankMetadataForPatch(i));
    }
    // Raw bytes are compared, so characters left behind a name's terminator count as a change too,
    // where a string comparison would stop early.
    bool operator==(const EditorState& o) const {
        return std::memcmp(&patch, &o.patch, sizeof patch) == 0 && number == o.number && ready == o.ready &&
               modified == o.modified && savePending == o.savePending &&
               std::memcmp(bank.data(), o.bank.data(), bank.size() * sizeof bank[0]) == 0;
    }
};
} // namespace

TEST_F(EditorFaultTest, APatchDumpNumberedOutsideTheBankIsIgnored) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // Leave the patch so that a dump is expected, but keep the device from answering in time.
    send({VRERemoteCommandSelectPatch});
    ASSERT_FALSE(editor->isPatchReceived());
    // Taken after the select message, which itself changes the state, so that the comparisons
    // below see only what the dumps do.
    const EditorState before(*editor);

    synth_patch_t patch = devicePatch();
    std::strncpy(patch.name, "Outside", 16);
    std::vector<uint8_t> dump(remote_patch_dump_size);
    // 200 is the first number past the last slot, 199, and 255 is the largest a byte can hold.
    for (const uint8_t number : {uint8_t(200), uint8_t(255)}) {
        // A well-formed dump is rebuilt each round and only byte 1, the patch number, is replaced,
        // so nothing but the number gives a reason to ignore it.
        ASSERT_EQ(remote_build_patch_dump(0, 0, patch, dump.data()), remote_patch_dump_size);
        dump[1] = number;
        send(dump);
        // The editor must still be waiting for a dump here; otherwise the good one sent after the
        // loop would arrive unexpected and prove nothing.
        EXPECT_FALSE(editor->isPatchReceived()) << int(number);
        EXPECT_TRUE(EditorState(*editor) == before) << int(number);
    }
    // The same dump inside the bank is taken.
    dump[1] = 199;
    send(dump);
    EXPECT_TRUE(editor->isPatchReceived());
    EXPECT_EQ(editor->currentPatchNumber(), 199);
    EXPECT_STREQ(editor->bankMetadataForPatch(199).name, "Outside");
}

TEST_F(EditorFaultTest, ShortNamesLeaveNoStaleBytesOfEarlierOnes) {
    startEditor();
    ASSERT_TRUE(waitReady());
    const int slot = editor->currentPatchNumber();
    struct Case {
        uint8_t code;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {VRERemoteCommandPatchName, "ABCDEFGHIJKLMNOP", "XY"},
        {VRERemoteCommandSave, "ABCDEFGHIJKLMNOP", "Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        send(withName(c.code, c.first));
        send(withName(c.code, c.second));
        // The array starts zeroed, so for "XY" the expected name is X, Y and fourteen zeros.
        // Comparing all 16 bytes catches a leftover "CDEFGHIJKLMNOP" that a string comparison
        // would miss.
        char expected[16] = {};
        std::memcpy(expected, c.second, std::strlen(c.second));
        EXPECT_EQ(std::memcmp(editor->currentPatch()->name, expected, 16), 0);
        EXPECT_EQ(std::memcmp(editor->bankMetadataForPatch(slot).name, expected, 16), 0);
        // The bank entry has a byte after the 16 characters; it has to stay 0 because a
        // 16-character name leaves no other terminator.
        EXPECT_EQ(editor->bankMetadataForPatch(slot).name[16], 0);
    }
    // A bare save answer keeps the name.
    send({VRERemoteCommandSave});
    // "Q" is what the last case left in the slot, so this check depends on the order of the cases.
    EXPECT_STREQ(editor->bankMetadataForPatch(slot).name, "Q");
}

TEST_F(EditorFaultTest, APatchChangeCancelsASaveScheduledForThePatchLeft) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // With this placeholder name, save() schedules a save for after the naming instead of saving
    // at once, which is the state the patch change has to cancel.
    std::strncpy(editor->currentPatch()->name, "(empty)", 16);
    const int left = editor->currentPatchNumber();
    editor->save();
    ASSERT_TRUE(editor->isSaveAfterNamingScheduled());
    editor->bankSelectPatch(left + 1);
    EXPECT_FALSE(editor->isSaveAfterNamingScheduled());
    ASSERT_TRUE(waitReady());
    // Leaves time for a save that was still scheduled to fire. Without the wait, the checks below
    // could pass merely because they ran too early.
    pump(700);
    EXPECT_FALSE(editor->isSavePending());
    EXPECT_TRUE(editor->isReady());
    // Slots count from 0 and the generated names from 1: leaving slot 0 selects slot 1, which must
    // not have become "User2". The length is capped at 16 because a full name has no terminator of
    // its own.
    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_NE(std::string(d.bankPatch(unsigned(left + 1)).name, strnlen(d.bankPatch(unsigned(left + 1)).name, 16)),
                  "User" + std::to_string(left + 2));
    });
}

TEST_F(EditorFaultTest, SaveNowWithoutALoadedPatchDoesNothing) {
    VRESimOptions options;
    // Every message is dropped, so the link is open but no patch can arrive. The second half
    // repeats the call after stop(), when there is no link either.
    options.faults.drop = 1.0;
    startEditor(options);
    editor->saveNow();
    EXPECT_FALSE(editor->isSavePending());
    editor->stop();
    editor->saveNow();
    EXPECT_FALSE(editor->isSavePending());
}

TEST_F(EditorFaultTest, AnAbandonedChunkedTransferFreesTheWriter) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // Marking everything as updated makes the update large enough to go out in chunks, which
    // leaves a transfer under way when the patch changes.
    synth_patch_update_t all;
    all.update_all();
    editor->sendRemoteUpdate(all);
    ASSERT_TRUE(editor->isChunkedSendInProgress());
    editor->bankSelectPatch(editor->currentPatchNumber() + 1);
    // Checked before any pumping, so the transfer has to be given up within bankSelectPatch()
    // itself and not by running to its end.
    EXPECT_FALSE(editor->isChunkedSendInProgress());
    ASSERT_TRUE(waitReady());

    // A later unforced chunked send goes out.
    std::vector<uint8_t> payload(300, 0x11);
    // Only the first byte, the command code, has a meaning to this test; the other 299 are filler
    // to make the payload long enough for chunking.
    payload[0] = VRERemoteCommandSnapshot;
    editor->sendRemoteCommandChopped(payload.data(), unsigned(payload.size()), false);
    EXPECT_TRUE(editor->isChunkedSendInProgress());
    ASSERT_TRUE(pumpUntil([this] { return !editor->isChunkedSendInProgress(); }, 1000));
}

TEST_F(EditorFaultTest, EditsMadeDuringAWholePatchTransferReachTheDeviceAfterIt) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // Points into the editor's own patch, so writing through it changes what the next update
    // sends.
    uint8_t* value = synth_patch_param(editor->currentPatch()->param, {0, 0, 3});
    ASSERT_NE(value, nullptr);

    *value = 0x11;
    synth_patch_update_t all;
    all.update_all();
    editor->sendRemoteUpdate(all);
    ASSERT_TRUE(editor->isChunkedSendInProgress());

    *value = 0x22;
    // This edit is sent while the chunks are still going out. If it reached the device first, the
    // whole patch behind it could put 0x11 back over 0x22.
    synth_patch_update_t one;
    one[0].param_updated(3);
    editor->sendRemoteUpdate(one);

    ASSERT_TRUE(pumpUntil([this] { return !editor->isChunkedSendInProgress(); }, 1000));
    // Polls the device until the edit shows. The comma expression first stores a fresh copy in p
    // and then tests it, so after a timeout the last copy is still returned and the expectations
    // below report the difference.
    const synth_patch_t device = [this] {
        synth_patch_t p{};
        pumpUntil([&] { return (p = devicePatch(), *synth_patch_param(p.param, {0, 0, 3}) == 0x22); }, 1000);
        return p;
    }();
    EXPECT_EQ(*synth_patch_param(device.param, {0, 0, 3}), 0x22);
    // Comparing all parameters shows that the single edit did not cost the rest of the transfer.
    EXPECT_EQ(std::memcmp(device.param, editor->currentPatch()->param, synth_patch_param_size), 0);
}

TEST_F(EditorFaultTest, StrayAndMalformedPayloadsChangeNothing) {
    startEditor();
    ASSERT_TRUE(waitReady());
    pump(100);
    // Feedback is switched off so that snapshots (which only touch feedback) stay out of it.
    editor->setFeedbackSpeed(VREFeedbackSpeedOff);
    pump(100);
    // Taken once the traffic has settled, since a late answer from the device would otherwise look
    // like the effect of a stray payload.
    const EditorState before(*editor);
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
    // The state is compared once after the whole list, so a failure does not tell which payload
    // caused it; comparing inside the loop would.
    for (const auto& p : strays) send(p);
    pump(100);
    EXPECT_TRUE(EditorState(*editor) == before);
}

TEST_F(EditorFaultTest, RandomPayloadsInEveryStateCrashNothing) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // The fixed seed repeats the same payloads on each run.
    std::mt19937 random(1234);
    std::vector<uint8_t> payload;
    const uint8_t codes[] = {0x00, 0x07, 0x1F, 0x3F, 0x80, 0x81, 0x82, 0x83, 0x84,
                             0x85, 0x86, 0x87, 0x88, 0xE0, 0xE2, 0xE3, 0xE4, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        // The draws are made in turn, so about 20% of payloads have the size of a bank, 16% that
        // of a patch dump and 64% between 0 and 39 bytes.
        const unsigned size = random() % 5 == 0 ? 3401 : (random() % 5 == 0 ? 979 : random() % 40);
        payload.resize(size);
        for (auto& b : payload) b = uint8_t(random());
        // The first byte comes from the list so that the random data gets past the choice of
        // command more often. An empty payload has no first byte to set.
        if (size > 0) payload[0] = codes[random() % sizeof codes];
        send(payload);
        if (round % 500 == 0) send({VRERemoteCommandSelectPatch}); // back to waiting for a dump
        ASSERT_GE(editor->currentPatchNumber(), 0);
        ASSERT_LT(editor->currentPatchNumber(), 200);
        ASSERT_EQ(editor->currentPatch()->name_end, 0);
    }
    for (int i = 0; i < 200; ++i) ASSERT_EQ(editor->bankMetadataForPatch(i).name[16], 0);
    pump(100);
}

// With half the messages damaged, the test does not demand that any patch loads, only that the
// link stays up and the number and name stay within bounds.
TEST_F(EditorFaultTest, AHeavilyCorruptingDeviceBreaksNothing) {
    VRESimOptions options;
    options.faults.corrupt = 0.5;
    options.faults.duplicate = 0.2;
    options.seed = 3;
    startEditor(options);
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end) {
        pump(100);
        // The step wraps round the bank: from slot 196 it goes to (196 + 7) % 200 = 3.
        if (editor->isReady()) editor->bankSelectPatch((editor->currentPatchNumber() + 7) % 200);
        ASSERT_TRUE(editor->isConnected());
        ASSERT_LT(editor->currentPatchNumber(), 200);
        ASSERT_EQ(editor->currentPatch()->name_end, 0);
    }
}

TEST_F(EditorFaultTest, ASlightlyCorruptingDeviceStillGetsEdited) {
    VRESimOptions options;
    options.faults.corrupt = 0.01;
    options.faults.duplicate = 0.1;
    options.seed = 5;
    startEditor(options);
    // The long timeout leaves room for repeated attempts, as a damaged bank or dump delays
    // readiness.
    ASSERT_TRUE(waitReady(20000));
    for (int step = 0; step < 3; ++step) {
        const int next = (editor->currentPatchNumber() + 7) % 200;
        editor->bankSelectPatch(next);
        // Both conditions are needed, because being ready alone could still refer to the patch
        // just left.
        ASSERT_TRUE(pumpUntil([&] { return editor->isReady() && editor->currentPatchNumber() == next; }, 20000));
    }
}

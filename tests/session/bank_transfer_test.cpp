// The bank transfer against the simulated device on a virtual clock: whole imports and
// exports, the pacing of patches and empty runs, lost, repeated and damaged messages, a
// device that vanishes or falls silent, and cancelling.
#include "session/bank_transfer.h"
#include "model/ops.h"
#include "model/readwrite.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Rig = VRESessionRig;
using Bank = std::vector<synth_patch_t>;
// The rig's static helper under a short name; the tests compare list names and patch names through
// it as strings rather than as raw name arrays.
const auto nameOf = Rig::nameOf;

// A bank of seeded random patches in the given slots and default patches elsewhere.
Bank makeBank(uint32_t seed, const std::vector<bool>& filled) {
    // Both kinds of slot come from one sequence: the random generator advances only for filled
    // slots, so a patch depends on the seed and on how many filled slots precede it, not on its
    // index alone. The same seed with another pattern gives other patches.
    Bank bank(200, synth_patch_default());
    synth_random_t random(seed);
    for (unsigned i = 0; i < 200; ++i) {
        if (!filled[i]) continue;
        synth_patch_t& p = bank[i];
        p = synth_patch_default();
        synth_metapatch_init_random(p.param, random);
        const std::string name = "File " + std::to_string(i);
        // The copy below brings no terminator, so the zeros laid down here end the name. The
        // longest one, "File 199", takes 8 characters.
        std::memset(p.name, 0, sizeof p.name);
        std::memcpy(p.name, name.data(), name.size());
    }
    return bank;
}

// Marks the slots where i + offset divides by n. every(7, 2) gives 5, 12 and so on up to 194, with
// runs of six unmarked slots between them and shorter ones at both ends; every(5, 1) gives 4, 9 up
// to 199. With n = 0 nothing is marked, and the test for it stands first so that the remainder is
// never taken by zero.
std::vector<bool> every(unsigned n, unsigned offset = 0) {
    std::vector<bool> f(200);
    for (unsigned i = 0; i < 200; ++i) f[i] = n != 0 && (i + offset) % n == 0;
    return f;
}

// Patches are compared through their written bytes rather than as structs, so only what a record
// carries can make two of them differ.
std::vector<uint8_t> record(const synth_patch_t& p) {
    std::vector<uint8_t> r(synth_patch_write_size);
    synth_patch_write(p, r.data());
    return r;
}

// The first entry where the device's bank and the expected one differ, as the record form
// holds them, or -1.
int firstDifference(const Rig& rig, const synth_patch_t* expected) {
    // The expected pointer must lead to 200 patches, one for each slot, even when a test wrote
    // only a part of the bank.
    for (unsigned i = 0; i < 200; ++i)
        if (record(rig.device.bankPatch(i)) != record(expected[i])) return int(i);
    return -1;
}

// The simulated device fills its first randomPatches slots and leaves the rest empty: with 36,
// slots 0 to 35 hold patches and 36 to 199 form one empty run. Tests that need an empty slot, or a
// bank without any, choose the number for that.
VRESimOptions deviceWith(unsigned randomPatches, uint32_t seed = 3) {
    VRESimOptions o;
    o.seed = seed;
    o.random_patches = randomPatches;
    return o;
}

// Runs until the operation has ended, at most maxMs; true when it ended.
bool runToEnd(Rig& rig, uint32_t maxMs) {
    // An operation that never began reads as none too, so the condition would hold at once.
    // Callers therefore assert that the start was accepted before they wait here.
    return rig.runUntil([&] { return rig.session.bankOperation() == VREBankOperation::none; }, maxMs);
}

// The import's bank as the device should hold it: file entries clamped to their ranges.
Bank expectedAfterImport(const Bank& file) {
    // Random parameter bytes may lie outside their types' ranges, and an import is expected to
    // store them clamped. Comparing the device with the raw file would report those as
    // differences. Names are left as they are.
    Bank b = file;
    for (auto& p : b) synth_patch_clamp_to_types(p.param);
    return b;
}

} // namespace

// Runs three shapes of bank through a whole import: 200 single patches, 28 patches with empty runs
// around them, and nothing but empty runs. The edit made beforehand gives the session something to
// undo, without which the check at the end that undo is gone would prove nothing.
TEST(BankTransferTest, ImportWritesEveryEntryAndTheEditorTakesTheCurrentOne) {
    const struct {
        const char* what;
        std::vector<bool> filled;
    } cases[] = {
        {"200 patches", every(1)},
        {"patches between runs of empty entries", every(7, 2)},
        {"all empty", every(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(deviceWith(36));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, 10));
        rig.run(100);
        ASSERT_TRUE(rig.session.canUndo());
        const Bank file = makeBank(11, c.filled);
        ASSERT_TRUE(rig.session.importBank(file.data(), false));
        // No time has passed on the virtual clock since the call, so these checks show that the
        // session is blocked by the call itself and not by the first message of the transfer.
        EXPECT_FALSE(rig.session.isReady());
        EXPECT_FALSE(rig.session.isEnabled());
        EXPECT_FALSE(rig.session.importBank(file.data(), false)) << "a second operation while one runs";
        // 80000 ms of virtual time, 400 for each of the 200 entries. Patches are paced at 200 ms,
        // so this leaves about twice what a smooth transfer needs.
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        ASSERT_FALSE(rig.bankEnds.empty());
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        const Bank expected = expectedAfterImport(file);
        EXPECT_EQ(firstDifference(rig, expected.data()), -1);
        EXPECT_EQ(rig.countSent(VRERemoteCommandBankEnd), 1u);
        EXPECT_FALSE(rig.device.bankOperationActive());

        // The editor shows the new bank and holds the imported entry at its position, with no
        // way back to the patch it had before.
        rig.run(500);
        EXPECT_TRUE(rig.session.isReady());
        // The import does not choose a position; whichever slot was being edited stays the current
        // one, and its imported entry is what session and device must both hold.
        const int n = rig.session.currentPatchNumber();
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(std::string(rig.session.bankMetadataForPatch(i).name), Rig::nameOf(expected[size_t(i)].name))
                << "slot " << i;
        EXPECT_EQ(record(*rig.session.currentPatch()), record(expected[size_t(n)]));
        EXPECT_EQ(record(rig.device.currentPatch()), record(expected[size_t(n)]));
        EXPECT_FALSE(rig.session.isModified());
        EXPECT_FALSE(rig.session.canUndo());
    }
}

// A run of slots written as an import writes them, and only them: the slots around keep
// their patches, the progress counts the run, and the editor takes the current patch afresh
// only when its slot was written.
TEST(BankTransferTest, ARangeImportWritesItsSlotsAndLeavesTheOthers) {
    const struct {
        const char* what;
        // Counted from 0, unlike the slot numbers in the names: slots 10 to 24 are first = 9 and
        // count = 15, that is indices 9 to 23.
        unsigned first, count;
        int current;      // the slot being edited
        bool emptyInside; // one of the patches is an untouched default
    } cases[] = {
        {"slots 10 to 24, the current patch beyond them", 9, 15, 150, false},
        {"slots 10 to 24 around the current patch", 9, 15, 12, false},
        {"the last five slots with an empty one among them", 195, 5, 3, true},
        {"one slot, the current one", 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(deviceWith(200));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.session.bankSelectPatch(c.current);
        ASSERT_TRUE(rig.waitReady());
        // An unsaved edit on the current patch. It must survive a range that misses the slot and
        // be gone after one that covers it.
        rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, 10));
        rig.run(100);
        // Taken after the selection and the edit, right before the import, so whatever those did
        // to the stored bank belongs to the baseline and only the import can cause a difference.
        Bank before;
        for (unsigned i = 0; i < 200; ++i) before.push_back(rig.device.bankPatch(i));
        const Bank file = makeBank(21, every(1));
        // The array starts with the first slot of the run, not with slot 0 of the bank: with first
        // = 9, "File 0" lands in index 9 and "File 14" in index 23.
        Bank patches(file.begin(), file.begin() + c.count);
        // In the case that uses it the run starts at 195, so the default patch goes to index 197,
        // with patches on both sides.
        if (c.emptyInside) patches[2] = synth_patch_default();
        // Drops earlier reports, so the last one read below can only come from this import.
        rig.progress.clear();
        ASSERT_TRUE(rig.session.importBankRange(c.first, patches.data(), c.count));
        EXPECT_FALSE(rig.session.isReady());
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        ASSERT_FALSE(rig.bankEnds.empty());
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        EXPECT_FALSE(rig.device.bankOperationActive());

        // The expected bank is the old one with the clamped run laid over it, so one comparison
        // checks both that the run was written and that its neighbours were not.
        Bank expected = before;
        const Bank written = expectedAfterImport(patches);
        std::copy(written.begin(), written.end(), expected.begin() + c.first);
        EXPECT_EQ(firstDifference(rig, expected.data()), -1);
        ASSERT_FALSE(rig.progress.empty());
        // Progress is relative to the run: for indices 9 to 23 the last report says 15 of 15, not
        // 24 of 200.
        EXPECT_EQ(rig.progress.back().total, c.count);
        EXPECT_EQ(rig.progress.back().entry, c.count);
        EXPECT_EQ(rig.progress.back().fraction, 1.0);

        // The operation is over, but the session may still be fetching the current patch; this
        // gives it time to become ready.
        rig.run(500);
        ASSERT_TRUE(rig.session.isReady());
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(std::string(rig.session.bankMetadataForPatch(i).name), nameOf(expected[size_t(i)].name))
                << "slot " << i;
        // A half-open range: with first = 9 and count = 15, index 12 is inside and 24 would be the
        // first one outside. Of the four cases, the second and the last have their current patch
        // written.
        const bool currentWritten = unsigned(c.current) >= c.first && unsigned(c.current) < c.first + c.count;
        if (currentWritten) {
            EXPECT_EQ(record(*rig.session.currentPatch()), record(expected[size_t(c.current)]));
            EXPECT_FALSE(rig.session.canUndo());
        } else {
            // The edit made before stays, and can still be undone.
            EXPECT_EQ(*synth_patch_param(rig.session.currentPatch()->param, {0, 0, 2}), 10);
            EXPECT_TRUE(rig.session.canUndo());
        }
    }
}

// Each range breaks the bounds in its own way: no slots, a start past the end, one slot too many
// at the end, one too many from the start, and a huge count. For the last, 150 + 4000000000 still
// fits 32 unsigned bits but would turn negative as a signed number. The session must stay ready
// after each refusal.
TEST(BankTransferTest, ARangeOutsideTheBankIsRefusedWithoutAWord) {
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const Bank file = makeBank(4, every(1));
    const struct { unsigned first, count; } ranges[] = {{0, 0}, {200, 1}, {199, 2}, {0, 201}, {150, 4000000000u}};
    rig.sent.clear();
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.first) + "+" + std::to_string(r.count));
        EXPECT_FALSE(rig.session.importBankRange(r.first, file.data(), r.count));
        EXPECT_TRUE(rig.session.isReady());
    }
    // The range itself is valid here, so only the null pointer can be the reason for the refusal.
    EXPECT_FALSE(rig.session.importBankRange(0, nullptr, 3));
    EXPECT_EQ(rig.countSent(VRERemoteCommandBankBegin), 0u);
}

// Cancels in the middle of slot 45 of a run that covers 40 to 69. Slots 40 to 44 must hold the
// imported patches, and 45, of which only a part went out, must keep its old one like the slots
// outside the run.
TEST(BankTransferTest, ACancelledRangeImportKeepsTheSlotsTheDeviceStored) {
    Rig rig(deviceWith(200));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    Bank before;
    for (unsigned i = 0; i < 200; ++i) before.push_back(rig.device.bankPatch(i));
    const Bank file = makeBank(8, every(1));
    ASSERT_TRUE(rig.session.importBankRange(40, file.data(), 30));
    // The index alone would also match before slot 45 starts going out. The running chunk timer
    // shows that some of its message is still waiting to be sent, which is the moment the test
    // needs.
    ASSERT_TRUE(rig.runUntil(
        [&] { return rig.session.bankTransfer().index() == 45 && rig.session.isTimerRunning(VRETimerId::chunk); },
        60000));
    rig.session.cancelBankOperation();
    EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::cancelled);
    // The index counts slots of the bank, not patches of the run, so the number completed is the
    // distance from the first entry: 45 - 40 = 5.
    EXPECT_EQ(rig.session.bankTransfer().index() - rig.session.bankTransfer().firstEntry(), 5u);
    rig.run(500);
    EXPECT_TRUE(rig.session.isReady());
    const Bank written = expectedAfterImport(file);
    for (unsigned i = 0; i < 200; ++i)
        ASSERT_EQ(record(rig.device.bankPatch(i)), record(i >= 40 && i < 45 ? written[i - 40] : before[i]))
            << "entry " << i;
}

// A run message covers at most 16 slots. 200 slots make twelve full runs, 0 to 15 up to 176 to
// 191, and a last one of eight, 192 to 199.
TEST(BankTransferTest, AnAllEmptyBankGoesAsThirteenRunsPacedAt50Ms) {
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const Bank file(200, synth_patch_default());
    rig.sent.clear();
    // Messages and their times are matched by index below, so both lists have to be cleared
    // together.
    rig.sentTimes.clear();
    ASSERT_TRUE(rig.session.importBank(file.data(), false));
    ASSERT_TRUE(runToEnd(rig, 5000));
    std::vector<std::vector<uint8_t>> runs;
    std::vector<uint32_t> times;
    for (size_t i = 0; i < rig.sent.size(); ++i)
        if (!rig.sent[i].empty() && rig.sent[i][0] == VRERemoteCommandBankEmptyPatches) {
            runs.push_back(rig.sent[i]);
            times.push_back(rig.sentTimes[i]);
        }
    ASSERT_EQ(runs.size(), 13u);
    // The bytes are the command, the first index and the last index, the last one included: for k
    // = 1 the run is 16 to 31.
    for (unsigned k = 0; k < 12; ++k)
        EXPECT_EQ(runs[k], (std::vector<uint8_t>{0xE4, uint8_t(16 * k), uint8_t(16 * k + 15)}));
    EXPECT_EQ(runs[12], (std::vector<uint8_t>{0xE4, 192, 199}));
    // The device answers at once, so each run follows the last acknowledgement by the pace
    // (the answer to the first run, sent while the device had had its turn, leaves 1 ms later).
    EXPECT_EQ(times[1] - times[0], 51u);
    for (unsigned k = 2; k < 13; ++k) EXPECT_EQ(times[k] - times[k - 1], 50u) << "run " << k;
    // Default entries must travel only as runs. Sending them as patches would leave the bank the
    // same but take much longer, and the comparison below would not notice.
    EXPECT_EQ(rig.countSent(VRERemoteCommandBankWritePatch), 0u);
    EXPECT_EQ(firstDifference(rig, file.data()), -1);
}

// A run of one slot has a shorter form: two bytes, command and index, instead of three with the
// index repeated.
TEST(BankTransferTest, ASingleEmptyEntryIsSentWithoutALastIndex) {
    // Patches on both sides of entry 1 only.
    std::vector<bool> filled(200, true);
    // With filled neighbours the run cannot grow beyond entry 1. Had 2 been empty as well, the
    // message would carry a last index.
    filled[1] = false;
    Rig rig(deviceWith(0));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const Bank file = makeBank(5, filled);
    ASSERT_TRUE(rig.session.importBank(file.data(), false));
    // Waits only for the first run message; the rest of the import does not matter here, and the
    // test ends while it is still going on.
    ASSERT_TRUE(rig.runUntil([&] { return rig.countSent(VRERemoteCommandBankEmptyPatches) > 0; }, 5000));
    for (const auto& p : rig.sent) {
        if (p[0] == VRERemoteCommandBankEmptyPatches) {
            EXPECT_EQ(p, (std::vector<uint8_t>{0xE4, 1}));
        }
    }
}

TEST(BankTransferTest, AnEntryThatOnlyLooksEmptyIsWrittenAsItIs) {
    // Named like an empty slot and otherwise default, but with one parameter changed: the
    // device must get the patch, not a fresh default.
    Bank file(200, synth_patch_default());
    // Flips the lowest bit of the last parameter byte. The clamp after it keeps the value legal,
    // so the import does not alter it and the device can be compared with the file directly.
    file[4].param[synth_patch_param_size - 1] ^= 1;
    synth_patch_clamp_to_types(file[4].param);
    // The two checks must disagree for the test to mean anything: one calls the patch empty, while
    // the one belonging to the transfer sees the changed byte. Should the clamp have undone the
    // flip, the second assertion stops the test here.
    ASSERT_TRUE(synth_patch_is_empty(file[4]));
    ASSERT_FALSE(VREBankTransfer::isEmptyEntry(file[4]));
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.importBank(file.data(), false));
    ASSERT_TRUE(runToEnd(rig, 20000));
    EXPECT_EQ(firstDifference(rig, file.data()), -1);
}

// Tries a bank with patches followed by one empty run, a full bank and an empty one, and compares
// the exported entries with what the device stores. The session gives up its ready state for the
// export and must have it back 200 ms after the end.
TEST(BankTransferTest, ExportReadsTheDevicesBankEntryForEntry) {
    for (unsigned randomPatches : {36u, 200u, 0u}) {
        SCOPED_TRACE(randomPatches);
        Rig rig(deviceWith(randomPatches));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.sentTimes.clear();
        rig.sent.clear();
        ASSERT_TRUE(rig.session.exportBank());
        EXPECT_FALSE(rig.session.isEnabled());
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        ASSERT_TRUE(rig.session.hasExportedBank());
        const synth_patch_t* exported = rig.session.bankTransfer().bankData();
        Bank device;
        for (unsigned i = 0; i < 200; ++i) device.push_back(rig.device.bankPatch(i));
        for (unsigned i = 0; i < 200; ++i) ASSERT_EQ(record(exported[i]), record(device[i])) << "entry " << i;
        // One request per patch, one for each run of empty entries, paced at 200 and 50 ms.
        std::vector<uint32_t> requests;
        for (size_t i = 0; i < rig.sent.size(); ++i)
            if (rig.sent[i][0] == VRERemoteCommandBankReadPatch) requests.push_back(rig.sentTimes[i]);
        // 36 patches take 37 requests, since one answer covers the whole empty rest; 200 patches
        // take 200, and an empty bank takes a single one.
        EXPECT_EQ(requests.size(), randomPatches + (randomPatches < 200 ? 1u : 0u));
        rig.run(200);
        EXPECT_TRUE(rig.session.isReady());
    }
}

// The list shows the patch being edited in its slot. A name given on the device and not yet
// saved leaves the patch unmodified for the editor; the export must not put the stored name
// back in the list, nor forget the stored one, which the slot shows again once left.
TEST(BankTransferTest, AnExportKeepsTheListShowingTheNameOfThePatchBeingEdited) {
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // Read before the rename, because this is the name both the export and the list have to come
    // back to.
    const std::string stored = nameOf(rig.device.bankPatch(0).name);
    rig.device.userRename("On the device", rig.clock.nowMs());
    ASSERT_TRUE(
        rig.runUntil([&] { return std::string(rig.session.bankMetadataForPatch(0).name) == "On the device"; }, 500));

    ASSERT_TRUE(rig.session.exportBank());
    ASSERT_TRUE(runToEnd(rig, 200 * 400));
    ASSERT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
    EXPECT_STREQ(rig.session.bankMetadataForPatch(0).name, "On the device");
    EXPECT_EQ(nameOf(rig.session.bankTransfer().bankData()[0].name), stored) << "the file holds what is stored";

    ASSERT_TRUE(rig.waitReady());
    // Leaving slot 0 gives up the unsaved name. From then on the list has only the stored one to
    // show, so this fails if the export lost it.
    rig.session.bankSelectPatch(1);
    ASSERT_TRUE(rig.waitReady());
    EXPECT_EQ(std::string(rig.session.bankMetadataForPatch(0).name), stored);
}

TEST(BankTransferTest, LostAndRepeatedMessagesAreRepeatedUntilTheBanksAgree) {
    const struct {
        const char* what;
        // The first number is the share of messages lost, the second the share repeated.
        VREWireFaults wire;
        bool import;
    } cases[] = {
        {"import, 10% lost", {0.10, 0.0, 0.0}, true},
        {"export, 10% lost", {0.10, 0.0, 0.0}, false},
        {"import, 10% repeated", {0.0, 0.10, 0.0}, true},
        {"export, 10% repeated", {0.0, 0.10, 0.0}, false},
    };
    for (const auto& c : cases)
        for (uint32_t wireSeed = 1; wireSeed <= 4; ++wireSeed) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(wireSeed);
            Rig rig(deviceWith(40), wireSeed);
            rig.start();
            ASSERT_TRUE(rig.waitReady());
            // Set only once the session is ready, so the faults hit the transfer and not the
            // connection before it.
            rig.faults = c.wire;
            // Patches at 4, 9 up to 199 with four empty slots before each: 40 patches and 40 runs,
            // so both kinds of import message meet the faults. An export does not use this bank;
            // it reads the device's own 40 patches.
            const Bank file = makeBank(21, every(5, 1));
            if (c.import)
                ASSERT_TRUE(rig.session.importBank(file.data(), false));
            else
                ASSERT_TRUE(rig.session.exportBank());
            // Generous: every step may need several repeats of 2 s.
            ASSERT_TRUE(runToEnd(rig, 60u * 60 * 1000));
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
            if (c.import) {
                EXPECT_EQ(firstDifference(rig, expectedAfterImport(file).data()), -1);
            } else {
                // Messages lost or doubled on the way must not shift entries: each has to match
                // the device's slot of the same index.
                for (unsigned i = 0; i < 200; ++i)
                    ASSERT_EQ(record(rig.session.bankTransfer().entry(i)), record(rig.device.bankPatch(i))) << i;
            }
            EXPECT_GT(rig.countSent(VRERemoteCommandBankBegin), 0u);
        }
}

TEST(BankTransferTest, AnswersThatDoNotFitTheStepInFlightAreIgnored) {
    // Each stray answer arrives while step 3 is in flight; the transfer must neither move nor
    // skip, and must still end with the banks equal.
    const struct {
        const char* what;
        bool import;
        // Raw message bytes: the command, the first index and, where there is one, the last index.
        // The entry with only 0xE3 and 4 is a stub that the loop completes to a full patch
        // message.
        std::vector<uint8_t> answer;
    } cases[] = {
        {"acknowledgement past the entry sent", true, {0xE2, 3, 199}},
        {"acknowledgement past the bank", true, {0xE2, 3, 200}},
        {"acknowledgement of another entry", true, {0xE2, 4}},
        {"acknowledgement ending before it starts", true, {0xE2, 3, 2}},
        {"empty run ending at its start", false, {0xE4, 3, 3}},
        {"empty run past the bank", false, {0xE4, 3, 201}},
        {"empty run of another entry", false, {0xE4, 4, 9}},
        {"patch of another entry", false, {0xE3, 4}},
        {"ready while running", false, {0xE0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A full bank, so that during an export the true answer for entry 3 is a patch and no run
        // of empty slots can be right.
        Rig rig(deviceWith(200));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const Bank file = makeBank(8, every(1));
        if (c.import)
            ASSERT_TRUE(rig.session.importBank(file.data(), false));
        else
            ASSERT_TRUE(rig.session.exportBank());
        ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 3; }, 10000));
        std::vector<uint8_t> answer = c.answer;
        // Makes the stub a well-formed message of the right length, with the record after the two
        // leading bytes, so that its index is the only thing wrong with it. It carries the file's
        // entry 4, not the device's; if it were stored, the comparison at the end would show it.
        if (answer == std::vector<uint8_t>{0xE3, 4}) {
            answer.resize(remote_bank_patch_size);
            synth_patch_write(file[4], answer.data() + 2);
        }
        rig.receive(answer);
        // Checked before the clock moves: handing in the stray answer must not itself advance the
        // step.
        EXPECT_EQ(rig.session.bankTransfer().index(), 3u);
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        if (c.import) {
            EXPECT_EQ(firstDifference(rig, expectedAfterImport(file).data()), -1);
        } else {
            for (unsigned i = 0; i < 200; ++i)
                ASSERT_EQ(record(rig.session.bankTransfer().entry(i)), record(rig.device.bankPatch(i))) << i;
        }
    }
}

TEST(BankTransferTest, AnExportedEntryThatDoesNotReadIsAskedAgainThenKeptAsDefault) {
    Rig rig(deviceWith(200));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.exportBank());
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 5; }, 10000));
    // The device's own answers are lost from here on; damaged ones arrive instead.
    rig.faults.drop = 1.0;
    // Right command, right index and right length, but the first byte of the record is
    // overwritten, so the message arrives whole and only reading the patch fails.
    std::vector<uint8_t> damaged(remote_bank_patch_size);
    damaged[0] = 0xE3;
    damaged[1] = 5;
    synth_patch_write(rig.device.bankPatch(5), damaged.data() + 2);
    damaged[2] = 'X';
    const unsigned requestsBefore = rig.countSent(VRERemoteCommandBankReadPatch);
    // Each damaged answer must lead to exactly one new request. The 200 ms let it go out at the
    // patch pace and stay below the 2 s after which an unanswered step is repeated, so such
    // repeats do not blur the count.
    for (unsigned k = 0; k < VREBankTransfer::unreadableRetries; ++k) {
        rig.receive(damaged);
        EXPECT_EQ(rig.session.bankTransfer().index(), 5u);
        rig.run(200);
    }
    EXPECT_EQ(rig.countSent(VRERemoteCommandBankReadPatch), requestsBefore + VREBankTransfer::unreadableRetries);
    // One damaged answer more than the retries allow. The transfer now stores a default patch for
    // entry 5, counts it as unreadable and moves on to 6.
    rig.receive(damaged);
    EXPECT_EQ(rig.session.bankTransfer().index(), 6u);
    EXPECT_EQ(rig.session.bankTransfer().unreadableEntries(), 1u);
    EXPECT_EQ(record(rig.session.bankTransfer().entry(5)), record(synth_patch_default()));
    // A longer answer (a repeated chunk) is a damaged one too.
    std::vector<uint8_t> longer(remote_bank_patch_size + 127);
    // The record inside is the device's real patch 6 and the index fits, so the extra 127 bytes
    // are the only ground for refusing it.
    longer[0] = 0xE3;
    longer[1] = 6;
    synth_patch_write(rig.device.bankPatch(6), longer.data() + 2);
    rig.receive(longer);
    EXPECT_EQ(rig.session.bankTransfer().index(), 6u);
    rig.faults.drop = 0.0;
    ASSERT_TRUE(runToEnd(rig, 200 * 400));
    // An unreadable entry does not change the outcome: the export still ends as finished, and only
    // the count of unreadable entries tells that a default patch stands in the bank.
    EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
}

// A wire that only repeats messages can lengthen many answers in a row; the entry is the
// device's patch all the same, never a default patch in its place. A program with a
// repeat limit gives up on wrong lengths as on silence, and writes no bank.
TEST(BankTransferTest, AnExportedEntryOfTheWrongLengthIsAskedAgainUntilItComesWhole) {
    for (unsigned limit : {0u, 3u}) {
        SCOPED_TRACE(limit);
        Rig rig(deviceWith(200));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        // 0 means no limit.
        rig.session.setBankRepeatLimit(limit);
        ASSERT_TRUE(rig.session.exportBank());
        ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 5; }, 10000));
        rig.faults.drop = 1.0;
        std::vector<uint8_t> longer(remote_bank_patch_size + 127);
        longer[0] = 0xE3;
        longer[1] = 5;
        synth_patch_write(rig.device.bankPatch(5), longer.data() + 2);
        // With a limit of 3, three wrong answers are each followed by another request and the
        // fourth ends the operation, hence limit + 1. Without a limit, 50 in a row show that the
        // transfer does not give up.
        const unsigned answers = limit == 0 ? 50 : limit + 1;
        for (unsigned k = 0; k < answers && rig.session.bankOperation() != VREBankOperation::none; ++k) {
            rig.receive(longer);
            rig.run(200);
        }
        if (limit != 0) {
            EXPECT_EQ(rig.session.bankOperation(), VREBankOperation::none);
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::noAnswer);
            EXPECT_FALSE(rig.session.bankTransfer().hasExportedBank());
            continue;
        }
        EXPECT_EQ(rig.session.bankTransfer().index(), 5u);
        rig.faults.drop = 0.0;
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        // A wrong length is not counted as an unreadable entry. That count is for answers of the
        // right length whose record does not read, and only those can end in a default patch.
        EXPECT_EQ(rig.session.bankTransfer().unreadableEntries(), 0u);
        EXPECT_EQ(record(rig.session.bankTransfer().entry(5)), record(rig.device.bankPatch(5)));
    }
}

TEST(BankTransferTest, AVanishedDeviceEndsTheOperationAndTheLink) {
    for (bool import : {true, false}) {
        SCOPED_TRACE(import ? "import" : "export");
        Rig rig(deviceWith(200));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        const Bank file = makeBank(4, every(1));
        ASSERT_TRUE(import ? rig.session.importBank(file.data(), false) : rig.session.exportBank());
        ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 50; }, 60000));
        rig.device.disappear();
        // 1500 ms is less than the 2 s before a repeat, so the end has to come from noticing that
        // the device is gone and not from an answer that fails to arrive.
        ASSERT_TRUE(runToEnd(rig, 1500));
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::disconnected);
        EXPECT_EQ(rig.disconnections, 1u);
        EXPECT_FALSE(rig.session.isEnabled());
        // Either timer left running would fire later for an operation that no longer exists.
        EXPECT_FALSE(rig.session.isTimerRunning(VRETimerId::bankStep));
        EXPECT_FALSE(rig.session.isTimerRunning(VRETimerId::bankWatchdog));
        EXPECT_FALSE(rig.session.hasExportedBank());
    }
}

TEST(BankTransferTest, LeavingTheDeviceDuringAnOperationEndsItThere) {
    // Disconnect and closing the window, with the port still open: the device is told, as on
    // Cancel, and is not left inside the operation.
    for (bool closing : {false, true})
        for (bool import : {true, false}) {
            SCOPED_TRACE(std::string(closing ? "closing" : "disconnect") + (import ? ", import" : ", export"));
            Rig rig(deviceWith(200));
            rig.start();
            ASSERT_TRUE(rig.waitReady());
            const Bank file = makeBank(5, every(1));
            ASSERT_TRUE(import ? rig.session.importBank(file.data(), false) : rig.session.exportBank());
            ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 30; }, 60000));
            // Makes sure the device is inside the operation; otherwise finding it outside at the
            // end would prove nothing.
            ASSERT_TRUE(rig.device.bankOperationActive());
            if (closing)
                rig.session.stop();
            else
                rig.session.disconnect();
            // Counted before the clock moves: the end command must leave during the call itself,
            // while the port is still open.
            EXPECT_EQ(rig.countSent(VRERemoteCommandBankEnd), 1u);
            // The device is told just as on Cancel, but the outcome reported is disconnected,
            // since the link ends with the operation.
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::disconnected);
            EXPECT_FALSE(rig.session.isConnected());
            // Lets the end command reach the device, which is checked after the session has
            // already let go of it.
            rig.run(500);
            EXPECT_FALSE(rig.device.bankOperationActive());
            EXPECT_FALSE(rig.session.hasExportedBank());
        }
}

TEST(BankTransferTest, ASilentDeviceIsRepeatedForEverUntilCancelledOrGivenUpOnByALimit) {
    // The editor keeps asking (its user has Cancel); a program with a repeat limit gives up.
    for (unsigned limit : {0u, 3u}) {
        SCOPED_TRACE(limit);
        Rig rig(deviceWith(36));
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        rig.session.setBankRepeatLimit(limit);
        rig.faults.drop = 1.0;
        ASSERT_TRUE(rig.session.exportBank());
        // The begin command goes out at 0 ms and again at 2000, 4000 and 6000. One millisecond
        // past the third repeat makes four in all.
        rig.run(2000 * 3 + 1);
        EXPECT_EQ(rig.countSent(VRERemoteCommandBankBegin), 4u);
        if (limit == 0) {
            rig.run(60000);
            EXPECT_EQ(rig.session.bankOperation(), VREBankOperation::exportBank);
            rig.session.cancelBankOperation();
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::cancelled);
        } else {
            // At 8000 ms the fourth wait runs out. The three repeats are used up, so instead of a
            // fifth begin command the operation ends.
            rig.run(2000);
            EXPECT_EQ(rig.session.bankOperation(), VREBankOperation::none);
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::noAnswer);
        }
        // The end command is sent although no begin was ever answered, and the session is ready
        // again without further waiting.
        EXPECT_GE(rig.countSent(VRERemoteCommandBankEnd), 1u);
        EXPECT_TRUE(rig.session.isReady());
    }
}

// Covers both directions on one rig. The cancelled import keeps entries 0 to 19 and leaves 20 and
// up as they were; the export started afterwards also shows that a cancel does not block the next
// operation.
TEST(BankTransferTest, CancellingKeepsWhatTheDeviceStoredAndDropsAPartialExport) {
    Rig rig(deviceWith(200));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    Bank before;
    for (unsigned i = 0; i < 200; ++i) before.push_back(rig.device.bankPatch(i));
    // The current patch lies beyond what is imported, so nothing replaces the chunks in flight.
    rig.session.bankSelectPatch(150);
    ASSERT_TRUE(rig.waitReady());
    const Bank file = makeBank(6, every(1));
    const Bank expected = expectedAfterImport(file);
    ASSERT_TRUE(rig.session.importBank(file.data(), false));
    // Cancelled while entry 20 is going out in chunks: the device must not complete it.
    ASSERT_TRUE(rig.runUntil(
        [&] { return rig.session.bankTransfer().index() == 20 && rig.session.isTimerRunning(VRETimerId::chunk); },
        60000));
    rig.session.cancelBankOperation();
    EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::cancelled);
    EXPECT_EQ(rig.session.bankTransfer().index(), 20u);
    rig.run(500);
    EXPECT_FALSE(rig.device.bankOperationActive());
    EXPECT_TRUE(rig.session.isReady());
    for (unsigned i = 0; i < 200; ++i)
        ASSERT_EQ(record(rig.device.bankPatch(i)), record(i < 20 ? expected[i] : before[i])) << "entry " << i;
    // The list has to follow the half-written bank: imported names up to slot 19, the old ones
    // from 20 on.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(std::string(rig.session.bankMetadataForPatch(i).name),
                  Rig::nameOf(rig.device.bankPatch(unsigned(i)).name))
            << "slot " << i;

    ASSERT_TRUE(rig.session.exportBank());
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() == 10; }, 60000));
    rig.session.cancelBankOperation();
    // Ten entries were read by then, but a bank that is not complete is not offered for saving.
    EXPECT_FALSE(rig.session.hasExportedBank());
    rig.run(500);
    EXPECT_FALSE(rig.device.bankOperationActive());
    EXPECT_TRUE(rig.session.isReady());
}

TEST(BankTransferTest, AResetWritesDefaultPatchesAndSaysSo) {
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.resetBank());
    // Stops at the first report with an entry done, so that the resetting flag is checked while
    // the reset is still under way.
    ASSERT_TRUE(rig.runUntil([&] { return !rig.progress.empty() && rig.progress.back().entry > 0; }, 5000));
    EXPECT_TRUE(rig.progress.back().resetting);
    ASSERT_TRUE(runToEnd(rig, 10000));
    for (unsigned i = 0; i < 200; ++i) ASSERT_TRUE(synth_patch_is_empty(rig.device.bankPatch(i))) << i;
    EXPECT_EQ(rig.progress.back().entry, 200u);
    EXPECT_EQ(rig.progress.back().fraction, 1.0);
}

// Import, Export or Reset Bank chosen while a save waits out its naming delay: the save goes
// out at once and the operation starts once the device has answered it; cancelled while it
// waits, it ends without anything written.
TEST(BankTransferTest, AnOperationAskedForDuringASavesNamingDelayRunsAfterTheSave) {
    // The cancelled case starts as a plain import and is then cancelled before the save is
    // answered.
    enum class Ask { import, range, reset, exportBank, cancelled };
    const struct {
        const char* what;
        Ask ask;
    } cases[] = {
        {"import", Ask::import},     {"import of the slots just before the saved one", Ask::range},          {"reset", Ask::reset},
        {"export", Ask::exportBank}, {"import cancelled while it waits", Ask::cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VRESimOptions options = deviceWith(36);
        // With answers 30 ms late, the save cannot be answered at the moment the operation is
        // asked for. That keeps the waiting state open for the checks that follow the call.
        options.faults.delay_ms = 30;
        Rig rig(options);
        rig.start();
        ASSERT_TRUE(rig.waitReady());
        // Only slots 0 to 35 hold patches, so 150 is empty. Saving into an unnamed slot is what
        // brings the naming delay.
        rig.session.bankSelectPatch(150);
        ASSERT_TRUE(rig.waitReady());
        ASSERT_EQ(nameOf(rig.session.currentPatch()->name), "(empty)");
        rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 2}, 10));
        rig.run(100);
        rig.session.save();
        // Short enough that the save is still waiting when the operation is asked for.
        rig.run(200);
        const Bank file = makeBank(5, every(3));
        bool asked = false;
        switch (c.ask) {
            case Ask::import:
            case Ask::cancelled:
                asked = rig.session.importBank(file.data(), false);
                break;
            case Ask::range:
                // Indices 130 to 149, which end right before the saved slot 150, so a range one
                // too long would overwrite the save.
                asked = rig.session.importBankRange(130, file.data(), 20);
                break;
            case Ask::reset:
                asked = rig.session.resetBank();
                break;
            case Ask::exportBank:
                asked = rig.session.exportBank();
                break;
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u) << "the save goes out at once";
        EXPECT_EQ(rig.countSent(VRERemoteCommandBankBegin), 0u) << "the operation waits for its answer";
        EXPECT_NE(rig.session.bankOperation(), VREBankOperation::none);
        EXPECT_FALSE(rig.session.isEnabled());
        if (c.ask == Ask::cancelled) {
            rig.session.cancelBankOperation();
            ASSERT_EQ(rig.bankEnds.size(), 1u);
            EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::cancelled);
            ASSERT_TRUE(rig.waitReady());
            // A full second more, in case the cancelled import were only postponed and started
            // after the save's answer.
            rig.run(1000);
            EXPECT_EQ(rig.countSent(VRERemoteCommandBankBegin), 0u);
            // The save itself must not be lost with the cancelled import. The name comes from the
            // slot number counted from 1: index 150 gives "User151".
            EXPECT_EQ(nameOf(rig.device.bankPatch(150).name), "User151");
            continue;
        }
        ASSERT_TRUE(runToEnd(rig, 200 * 400));
        ASSERT_EQ(rig.bankEnds.size(), 1u);
        EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
        ASSERT_TRUE(rig.waitReady());
        switch (c.ask) {
            case Ask::import: {
                // Slot 150 is one of the filled entries, as 150 divides by 3, so the import must
                // replace the patch saved a moment earlier. Had the save gone out after the
                // import, this comparison would find it.
                const Bank expected = expectedAfterImport(file);
                EXPECT_EQ(firstDifference(rig, expected.data()), -1);
                break;
            }
            case Ask::range: {
                const Bank written = expectedAfterImport(file);
                for (unsigned i = 130; i < 150; ++i)
                    ASSERT_EQ(record(rig.device.bankPatch(i)), record(written[i - 130])) << i;
                EXPECT_EQ(nameOf(rig.device.bankPatch(150).name), "User151") << "the save, past the range";
                break;
            }
            case Ask::reset:
                for (unsigned i = 0; i < 200; ++i) ASSERT_TRUE(synth_patch_is_empty(rig.device.bankPatch(i))) << i;
                break;
            // Only the export gets here, because the cancelled case has already left the loop
            // body. The value 10 shows that the edit was saved along with the name.
            default:
                EXPECT_EQ(nameOf(rig.session.bankTransfer().entry(150).name), "User151")
                    << "the export reads the slot as saved";
                EXPECT_EQ(*synth_patch_param(rig.session.bankTransfer().entry(150).param, {0, 0, 2}), 10);
                break;
        }
    }
}

// The device changes patch while an import writes the bank: once the operation is over the
// editor fetches the device's patch, and the slot it left shows what was written into it.
TEST(BankTransferTest, APatchChangeOnTheDeviceDuringAnImportLeavesTheWrittenNameInTheSlotLeft) {
    Rig rig(deviceWith(36));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    rig.session.bankSelectPatch(2);
    ASSERT_TRUE(rig.waitReady());
    // If the slot already had this name, finding it there after the import would prove nothing.
    ASSERT_NE(nameOf(rig.session.currentPatch()->name), "File 2");
    const Bank file = makeBank(8, every(1));
    ASSERT_TRUE(rig.session.importBank(file.data(), false));
    // By then slot 2 has been written, so the device leaves a slot whose stored patch is no longer
    // the one the editor had loaded from it.
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankTransfer().index() > 4; }, 60000));
    rig.device.userSelectPatch(120, rig.clock.nowMs());
    ASSERT_TRUE(runToEnd(rig, 200 * 400));
    ASSERT_TRUE(rig.waitReady());
    EXPECT_EQ(rig.session.currentPatchNumber(), 120);
    EXPECT_EQ(nameOf(rig.device.bankPatch(2).name), "File 2");
    EXPECT_STREQ(rig.session.bankMetadataForPatch(2).name, "File 2");
    // The file can be used without clamping because only names are compared, and the clamp touches
    // nothing but parameters.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(std::string(rig.session.bankMetadataForPatch(i).name), nameOf(file[size_t(i)].name)) << i;
}

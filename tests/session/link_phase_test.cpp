// The link's phases as a table: each event in each phase, the phase it leads to and the
// messages the core sends at once.
#include "link/remote_protocol.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Rig = VRESessionRig;
using P = VRELinkPhase;

const char* nameOf(P phase) {
    switch (phase) {
        case P::disconnected:
            return "disconnected";
        case P::awaitingBank:
            return "awaitingBank";
        case P::awaitingPatch:
            return "awaitingPatch";
        case P::ready:
            return "ready";
        case P::saving:
            return "saving";
        case P::importSaving:
            return "importSaving";
        case P::bankOperation:
            return "bankOperation";
    }
    return "?";
}

// Brings a fresh rig into the phase, with nothing of the way there left in `sent`.
void enter(Rig& rig, P phase) {
    rig.settings.feedbackSpeed = 2; // no polling on the wire
    if (phase != P::disconnected) rig.start();
    switch (phase) {
        case P::disconnected:
        case P::awaitingBank:
            break;
        case P::awaitingPatch:
            ASSERT_TRUE(rig.runUntil([&] { return rig.session.phase() == P::awaitingPatch; }, 1000));
            break;
        case P::ready:
            ASSERT_TRUE(rig.waitReady());
            break;
        case P::saving:
            ASSERT_TRUE(rig.waitReady());
            rig.session.saveNow();
            break;
        case P::importSaving:
            ASSERT_TRUE(rig.waitReady());
            ASSERT_TRUE(rig.session.importPatch(synth_patch_default()));
            break;
        case P::bankOperation:
            ASSERT_TRUE(rig.waitReady());
            ASSERT_TRUE(rig.session.exportBank());
            break;
    }
    ASSERT_EQ(rig.session.phase(), phase);
    rig.sent.clear();
}

std::vector<uint8_t> bankPayload() {
    const synth_patch_t empty = synth_patch_default();
    std::vector<synth_patch_metadata_t> entries(synth_patch_bank_size, synth_patch_metadata(&empty));
    std::vector<uint8_t> payload(remote_bank_metadata_size);
    payload.resize(remote_build_bank_metadata(entries.data(), payload.data()));
    return payload;
}

std::vector<uint8_t> dumpPayload(uint8_t number) {
    std::vector<uint8_t> payload(remote_patch_dump_size);
    payload.resize(remote_build_patch_dump(number, 0, synth_patch_default(), payload.data()));
    return payload;
}

struct Event {
    const char* name;
    std::function<void(Rig&)> apply;
};

const Event events[] = {
    {"start", [](Rig& rig) { rig.session.start(); }},
    {"stop", [](Rig& rig) { rig.session.stop(); }},
    {"disconnect", [](Rig& rig) { rig.session.disconnect(); }},
    {"port vanishes",
     [](Rig& rig) {
         rig.device.disappear();
         for (int i = 0; i < 1000 && rig.disconnections == 0; ++i) rig.clock.advance(1);
     }},
    {"bank arrives", [](Rig& rig) { rig.receive(bankPayload()); }},
    {"dump arrives", [](Rig& rig) { rig.receive(dumpPayload(uint8_t(rig.session.currentPatchNumber()))); }},
    {"patch changed on the device", [](Rig& rig) { rig.receive({VRERemoteCommandSelectPatch}); }},
    {"save confirmed",
     [](Rig& rig) {
         rig.receive({VRERemoteCommandSave, 'N', 'a', 'm', 'e'});
     }},
    {"patch selected", [](Rig& rig) { rig.session.bankSelectPatch((rig.session.currentPatchNumber() + 1) % 200); }},
    {"save now", [](Rig& rig) { rig.session.saveNow(); }},
    {"patch imported", [](Rig& rig) { rig.session.importPatch(synth_patch_default()); }},
    {"import save due",
     [](Rig& rig) {
         if (rig.session.isTimerRunning(VRETimerId::saveAfterImport))
             rig.session.timerDidFire(VRETimerId::saveAfterImport);
     }},
    {"save unanswered",
     [](Rig& rig) {
         for (unsigned i = 0; i <= VRESession::saveRepeats; ++i)
             if (rig.session.isTimerRunning(VRETimerId::saveWatchdog))
                 rig.session.timerDidFire(VRETimerId::saveWatchdog);
     }},
    {"bank export", [](Rig& rig) { rig.session.exportBank(); }},
    {"bank operation cancelled", [](Rig& rig) { rig.session.cancelBankOperation(); }},
};

struct Row {
    P from;
    const char* event;
    P to;
    std::vector<uint8_t> sent; // command codes, in order
};

} // namespace

TEST(LinkPhaseTest, EachEventLeadsFromEachPhaseToOneAndSendsWhatItMust) {
    const uint8_t bank = VRERemoteCommandBank, patch = VRERemoteCommandPatch, select = VRERemoteCommandSelectPatch,
                  save = VRERemoteCommandSave, chunk = VRERemoteCommandChunk, name = VRERemoteCommandPatchName,
                  begin = VRERemoteCommandBankBegin, end = VRERemoteCommandBankEnd;
    const P all[] = {P::disconnected, P::awaitingBank, P::awaitingPatch, P::ready,
                     P::saving,       P::importSaving, P::bankOperation};
    std::vector<Row> rows;
    for (P from : all) {
        rows.push_back({from, "start", P::awaitingBank, {bank}});
        // Leaving with the port open, a save the user asked for goes out (after the rest of
        // the imported patch), and the device leaves a bank operation.
        std::vector<uint8_t> leaving;
        if (from == P::importSaving) leaving = {chunk, save};
        if (from == P::bankOperation) leaving = {end};
        rows.push_back({from, "stop", P::disconnected, leaving});
        rows.push_back({from, "disconnect", P::disconnected, leaving});
        rows.push_back({from, "port vanishes", P::disconnected, {}});
    }
    // Everything else changes nothing and sends nothing, but for these.
    const std::vector<Row> changes = {
        {P::disconnected, "bank arrives", P::disconnected, {}},
        {P::awaitingBank, "bank arrives", P::awaitingPatch, {patch}},
        {P::awaitingPatch, "dump arrives", P::ready, {}},
        {P::ready, "patch changed on the device", P::awaitingPatch, {}},
        {P::saving, "patch changed on the device", P::awaitingPatch, {}},
        {P::importSaving, "patch changed on the device", P::awaitingPatch, {}},
        // The device's patch is fetched once the operation is over.
        {P::bankOperation, "patch changed on the device", P::bankOperation, {}},
        {P::saving, "save confirmed", P::ready, {}},
        // Sent once more, then given up on: ready, and the patch counts as modified.
        {P::saving, "save unanswered", P::ready, {save}},
        // A save reported while a patch the editor did not select is awaited: the slot it
        // names is not known, so the bank is read again.
        {P::awaitingPatch, "save confirmed", P::awaitingBank, {bank}},
        {P::ready, "patch selected", P::awaitingPatch, {select, patch}},
        {P::ready, "save now", P::saving, {save}},
        // The save waits behind the imported patch, still going out in chunks.
        {P::importSaving, "save now", P::saving, {}},
        {P::importSaving, "import save due", P::saving, {}},
        {P::ready, "patch imported", P::importSaving, {chunk, name}},
        {P::ready, "bank export", P::bankOperation, {begin}},
        {P::bankOperation, "bank operation cancelled", P::ready, {end}},
    };
    for (P from : all)
        for (const Event& e : events) {
            const std::string n = e.name;
            if (n == "start" || n == "stop" || n == "disconnect" || n == "port vanishes") continue;
            Row row{from, e.name, from, {}};
            for (const Row& c : changes)
                if (c.from == from && n == c.event) row = c;
            rows.push_back(row);
        }

    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(nameOf(row.from)) + " + " + row.event);
        Rig rig;
        enter(rig, row.from);
        if (HasFatalFailure()) return;
        for (const Event& e : events)
            if (std::string(e.name) == row.event) e.apply(rig);
        EXPECT_EQ(rig.session.phase(), row.to) << nameOf(rig.session.phase());
        // A vanishing port is noticed by the tick: the clock runs, and what was going out
        // goes on meanwhile.
        // A run of chunks counts as one: the payload they carry.
        std::vector<uint8_t> codes;
        for (const auto& p : rig.sent)
            if (!p.empty() && !(p[0] == chunk && !codes.empty() && codes.back() == chunk)) codes.push_back(p[0]);
        if (std::string(row.event) != "port vanishes") {
            EXPECT_EQ(codes, row.sent);
        }
        EXPECT_EQ(rig.session.isEnabled(), row.to == P::ready);
    }
}

TEST(LinkPhaseTest, APatchChangedUnderABankOperationIsFetchedAfterIt) {
    Rig rig;
    rig.settings.feedbackSpeed = 2;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    ASSERT_TRUE(rig.session.exportBank());
    rig.run(300);
    rig.device.userSelectPatch(unsigned(rig.session.currentPatchNumber() + 3) % 200, rig.clock.nowMs());
    rig.receive({VRERemoteCommandSelectPatch});
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankOperation() == VREBankOperation::none; }, 120000));
    EXPECT_EQ(rig.bankEnds.back(), VREBankOutcome::finished);
    EXPECT_TRUE(rig.session.hasExportedBank());
    EXPECT_EQ(rig.session.phase(), P::awaitingPatch);
    ASSERT_TRUE(rig.waitReady(3000));
    EXPECT_EQ(rig.session.currentPatchNumber(), int(rig.device.currentPatchNumber()));
}

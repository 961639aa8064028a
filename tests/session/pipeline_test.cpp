// The editing pipeline beside the simulated device: transactions and their 30 ms batches,
// gestures, the undo history, edits from the device, whole-patch edits, the clipboards and
// renaming, and saves that must not overtake edits.
#include "model/patch_text.h"
#include "tests/model/patch_fixtures.h"
#include "model/readwrite.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Rig = VRESessionRig;
const auto nameOf = Rig::nameOf;

// A ready rig whose device answers at once.
struct ReadyRig : Rig {
    // Feedback is slowed before start() so that it applies from the first exchange, and sent is
    // emptied last, so the tests count only the messages their own edits cause. The wait uses
    // EXPECT because an ASSERT cannot return out of a constructor; a rig that fails to connect
    // marks the test failed but lets it run on.
    explicit ReadyRig(const VRESimOptions& options = VRESimOptions()) : Rig(options) {
        settings.feedbackSpeed = 2; // keep the wire to the edits
        start();
        EXPECT_TRUE(waitReady());
        sent.clear();
    }
    // Reads the editor's side, while deviceValue below reads the simulated device's. The two
    // differ between an edit and the batch that carries it, so a test must run the clock before it
    // compares them.
    uint8_t value(synth_metapatch_param_coords_t c) { return *synth_patch_param(session.currentPatch()->param, c); }
    uint8_t deviceValue(synth_metapatch_param_coords_t c) { return *synth_patch_param(device.currentPatch().param, c); }
    // Compares the parameter bytes only. A patch's name lies outside them, so tests that care
    // about the name compare it separately through nameOf.
    bool inStepWithDevice() {
        return std::memcmp(session.currentPatch()->param, device.currentPatch().param, synth_patch_param_size) == 0;
    }
    void set(synth_metapatch_param_coords_t c, uint8_t v) {
        session.pushTransaction(synth_patch_transaction_t::set_param(c, v));
    }
    // Live module updates sent, as (module index, param or 0x20 for the whole module).
    std::vector<std::pair<uint8_t, uint8_t>> moduleUpdates() const {
        std::vector<std::pair<uint8_t, uint8_t>> result;
        // The first byte of a packet serves as both command code and module index, so codes above
        // the last module update, such as the chunk command, are left out. The new values are not
        // kept; tests check those on the device instead.
        for (const auto& p : sent)
            if (p.size() >= 3 && p[0] <= remote_module_update_last_code) result.push_back({p[0], p[1]});
        return result;
    }
};

// The first two continuous parameters of the general module (index 0).
synth_metapatch_param_coords_t continuousParam(const uint8_t* data, unsigned which) {
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {0, 0});
    // The order of the conditions matters: which is counted down only at a continuous parameter.
    // With which = 1 the first one found turns it to 0 and the second one matches. An empty module
    // skips the loop and ends in the recorded failure below, with {0, 0, 0} as a harmless return
    // value.
    for (uint8_t p = 0; m != nullptr && p < m->param_count; ++p)
        if (m->params[p].type->kind == synth_metapatch_type_kind_continuous && which-- == 0) return {0, 0, p};
    ADD_FAILURE() << "no continuous parameter";
    return {0, 0, 0};
}

// Two continuous parameters of every module from the given module index on, nudged: each of
// those modules changes as a whole.
std::vector<synth_patch_transaction_t> nudgeModules(const uint8_t* data, uint8_t firstIndex, uint8_t by) {
    std::vector<synth_patch_transaction_t> list;
    // Walks the flat module index that update messages use and turns each into section and module
    // coordinates. Empty modules add nothing, and a module with a single continuous parameter adds
    // one entry instead of two.
    for (uint8_t i = firstIndex; i < synth_patch_update_t::size; ++i) {
        const synth_metapatch_module_coords_t mc = synth_metapatch.module_coords[i];
        const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
        unsigned taken = 0;
        for (uint8_t p = 0; m != nullptr && p < m->param_count && taken < 2; ++p) {
            if (m->params[p].type->kind != synth_metapatch_type_kind_continuous) continue;
            const synth_metapatch_param_coords_t c{mc.section, mc.module, p};
            // XOR with a nonzero value makes sure the new value differs from the current one, so
            // no entry is a no-op. Small values such as 1, 2, 4 or 8 also keep a value below 128
            // within that range.
            list.push_back(synth_patch_transaction_t::set_param(c, uint8_t(*synth_patch_param(data, c) ^ by)));
            ++taken;
        }
    }
    return list;
}

} // namespace

TEST(PipelineTest, AGestureIsOneUndoStepAndOneMessagePerBatchWithTheLatestValue) {
    ReadyRig rig;
    // The coordinates are looked up once, before the edits. Setting a continuous parameter leaves
    // the module layout alone, so they stay valid for the whole test.
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const uint8_t before = rig.value(c);
    // 50 values, one every 3 ms, in one gesture.
    rig.session.beginEditGesture();
    // Each value differs from the one before it: from 10 the run goes 11, 12 and so on to 60, and
    // wraps at 128. Each call is therefore a real edit that could make a step or a message of its
    // own if the gesture or the batch failed to merge them.
    for (int i = 0; i < 50; ++i) {
        rig.set(c, uint8_t((before + 1 + i) % 128));
        rig.run(3);
    }
    rig.session.endEditGesture();
    // Longer than one 30 ms batch, so the last values have gone out before the messages are
    // counted.
    rig.run(40);
    const auto updates = rig.moduleUpdates();
    // One message per 30 ms batch: 150 ms of edits give five or six batches.
    EXPECT_GE(updates.size(), 5u);
    EXPECT_LE(updates.size(), 6u);
    // The second byte is the parameter's own index, not the whole-module flag: many edits of a
    // single parameter still count as one changed parameter.
    for (const auto& u : updates) EXPECT_EQ(u, std::make_pair(uint8_t(0), c.param));
    EXPECT_EQ(rig.deviceValue(c), uint8_t((before + 50) % 128));
    EXPECT_TRUE(rig.session.isModified());

    // One undo goes back over all 50 values. That nothing is left to undo afterwards also shows
    // that connecting put no step into the history.
    rig.session.undo();
    EXPECT_EQ(rig.value(c), before);
    EXPECT_FALSE(rig.session.canUndo());
    rig.run(100);
    EXPECT_TRUE(rig.inStepWithDevice()) << "undo sends the whole patch";
}

TEST(PipelineTest, GesturesAndTransactionListsMakeOneUndoStepOnlyWhenSomethingChanged) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const auto d = continuousParam(rig.session.currentPatch()->param, 1);
    const uint8_t c0 = rig.value(c), d0 = rig.value(d);

    // A gesture that only repeats the current value, and one with nothing in it.
    rig.session.beginEditGesture();
    // Repeats the current value on purpose: the call is made, but there is no change to make a
    // step from.
    rig.set(c, c0);
    rig.session.endEditGesture();
    rig.session.beginEditGesture();
    rig.session.endEditGesture();
    EXPECT_FALSE(rig.session.canUndo()) << "a gesture that changes nothing makes no undo step";

    // Nested gestures: the inner end does not close the step; the first change inside makes it.
    rig.session.beginEditGesture();
    rig.set(c, c0);
    rig.session.beginEditGesture();
    rig.set(c, uint8_t(c0 ^ 1));
    rig.session.endEditGesture();
    rig.run(5);
    // Comes after the inner end and 5 ms later, yet belongs to the same step, because the outer
    // gesture is still open.
    rig.set(d, uint8_t(d0 ^ 1));
    rig.session.endEditGesture();
    const synth_patch_transaction_t list[] = {synth_patch_transaction_t::set_param(c, uint8_t(c0 ^ 2)),
                                              synth_patch_transaction_t::set_param(d, uint8_t(d0 ^ 2))};
    // The result tells whether anything changed. The values differ from those the gesture left (c0
    // ^ 1 becomes c0 ^ 2), so the first call succeeds and the identical second one reports no
    // change and adds no step.
    EXPECT_TRUE(rig.session.pushTransactions(list, 2));
    EXPECT_FALSE(rig.session.pushTransactions(list, 2)) << "the same values again change nothing";
    EXPECT_FALSE(rig.session.pushTransactions(nullptr, 2));
    rig.run(40);
    EXPECT_TRUE(rig.inStepWithDevice());

    // The first undo takes back the list, both parameters at once, and the second the nested
    // gesture. A step too many or too few would show as a wrong value here or as something left to
    // undo at the end.
    rig.session.undo();
    EXPECT_EQ(rig.value(c), uint8_t(c0 ^ 1));
    EXPECT_EQ(rig.value(d), uint8_t(d0 ^ 1));
    rig.session.undo();
    EXPECT_EQ(rig.value(c), c0);
    EXPECT_EQ(rig.value(d), d0);
    EXPECT_FALSE(rig.session.canUndo()) << "the list and the nested gesture are one step each";
}

TEST(PipelineTest, AGestureWhoseFirstEditChangesNothingStillMakesOneStep) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const auto d = continuousParam(rig.session.currentPatch()->param, 1);
    const uint8_t c0 = rig.value(c), d0 = rig.value(d);
    // An edit outside the gesture, there to be kept. If the gesture's idle first value made it
    // join the step before, the single undo below would take this edit back as well.
    rig.set(c, uint8_t(c0 ^ 1));
    // A widget's drag: its first value is the current one.
    rig.session.beginEditGesture();
    rig.set(d, d0);
    rig.set(d, uint8_t(d0 ^ 1));
    rig.set(d, uint8_t(d0 ^ 2));
    rig.session.endEditGesture();
    rig.session.undo();
    EXPECT_EQ(rig.value(d), d0);
    EXPECT_EQ(rig.value(c), uint8_t(c0 ^ 1)) << "the edit before the run is a step of its own";
}

TEST(PipelineTest, TheGenerationMovesWithEveryReplacedPatchButNotWithEdits) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    uint32_t last = rig.session.patchGeneration();
    // Compares with the generation seen at the previous call and then remembers the new one, so
    // each check covers just what happened since the last. It asks only for a difference, not for
    // how far the number moved.
    auto moved = [&] {
        const bool result = rig.session.patchGeneration() != last;
        last = rig.session.patchGeneration();
        return result;
    };
    rig.set(c, uint8_t(rig.value(c) ^ 1));
    rig.run(40);
    // Compacting counts as an edit here, unlike reset and paste below: the check after it covers
    // both the parameter change and the compacting, and expects the same generation.
    EXPECT_TRUE(rig.session.compactCurrentPatch());
    EXPECT_FALSE(moved()) << "edits keep the patch";
    rig.session.undo();
    EXPECT_TRUE(moved()) << "undo";
    rig.session.redo();
    EXPECT_TRUE(moved()) << "redo";
    EXPECT_TRUE(rig.session.resetCurrentPatch());
    EXPECT_TRUE(moved()) << "reset";
    EXPECT_TRUE(rig.session.pasteToCurrentPatch(synth_patch_default()));
    EXPECT_TRUE(moved()) << "paste";
    // The modulo wraps the last of 200 slots to the first. A selection moves the generation twice:
    // at once, when the old patch is left, and again when the new patch's dump arrives during the
    // wait.
    rig.session.bankSelectPatch((rig.session.currentPatchNumber() + 1) % 200);
    EXPECT_TRUE(moved()) << "a selection leaves the patch";
    ASSERT_TRUE(rig.waitReady());
    EXPECT_TRUE(moved()) << "the device's dump";
    EXPECT_TRUE(rig.session.importPatch(synth_patch_default()));
    EXPECT_TRUE(moved()) << "import";
    // Stopping and starting are checked apart, without running the clock between them, so each
    // must move the generation by itself.
    rig.session.stop();
    EXPECT_TRUE(moved()) << "disconnect";
    rig.start();
    EXPECT_TRUE(moved()) << "connect";
}

TEST(PipelineTest, TwoParametersOfOneModuleInABatchGoOutAsOneWholeModuleMessage) {
    ReadyRig rig;
    const auto a = continuousParam(rig.session.currentPatch()->param, 0);
    const auto b = continuousParam(rig.session.currentPatch()->param, 1);
    rig.set(a, uint8_t(rig.value(a) ^ 1));
    rig.set(b, uint8_t(rig.value(b) ^ 1));
    // The clock stands still between the two edits, so their batch is due exactly 30 ms later.
    // Stopping at 29 and then adding 1 pins both sides of that limit.
    rig.run(29);
    EXPECT_TRUE(rig.moduleUpdates().empty()) << "nothing before the batch";
    rig.run(1);
    ASSERT_EQ(rig.moduleUpdates().size(), 1u);
    // The flag takes the place of a parameter index, so the single message covers both changes.
    // The comparison with the device then shows that both values really arrived.
    EXPECT_EQ(rig.moduleUpdates()[0], std::make_pair(uint8_t(0), remote_module_update_whole_flag));
    EXPECT_TRUE(rig.inStepWithDevice());
}

// A batch goes to the device in whichever form is fewer bytes: nearly every module of a full
// patch changed goes as the whole patch (not as a fresh load), a small change as module
// updates. A big batch due while the whole patch is still going out waits behind it, so
// the device keeps up at the chunks' pace and ends on the editor's patch.
TEST(PipelineTest, ABatchGoesOutAsTheWholePatchWhenThatIsFewerBytes) {
    ReadyRig rig;
    ASSERT_TRUE(rig.session.pasteToCurrentPatch(full_patch()));
    // Lets the pasted patch go out completely before sent is cleared; otherwise its remaining
    // chunks would be mistaken for the batch under test.
    rig.run(300);
    ASSERT_TRUE(rig.inStepWithDevice());
    rig.sent.clear();
    auto wholePatches = [&] {
        std::vector<std::vector<uint8_t>> patches;
        // The reader is new for each call and joins the chunks from the start of sent. Clearing
        // sent must therefore happen between transfers, since a message whose first chunks were
        // cleared away could not be put together.
        chop_reader_buffered<8192> reader;
        for (const auto& p : rig.sent)
            if (p.size() >= 2 && p[0] == VRERemoteCommandChunk && reader.process(p.data() + 1, unsigned(p.size() - 1)))
                patches.emplace_back(reader.data(), reader.data() + reader.size());
        return patches;
    };

    // Starts at module 1, so the general module is left alone, and changes two parameters in each
    // module that has them. As single updates these would be whole-module messages, which together
    // are longer than the patch.
    const auto big = nudgeModules(rig.session.currentPatch()->param, 1, 1);
    ASSERT_TRUE(rig.session.pushTransactions(big.data(), unsigned(big.size())));
    rig.run(30);
    EXPECT_TRUE(rig.moduleUpdates().empty()) << "no module updates beside the whole patch";
    // The batch has just come due, so its chunks are still on the way; the next 100 ms let them
    // finish before the message is put together.
    ASSERT_TRUE(rig.session.isChunkedSendInProgress());
    rig.run(100);
    auto patches = wholePatches();
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0][0], VRERemoteCommandWholePatch);
    EXPECT_EQ(patches[0][1], 0) << "an edit, not a fresh load";
    EXPECT_TRUE(rig.inStepWithDevice());
    EXPECT_TRUE(rig.device.modified());

    rig.sent.clear();
    // Only the modules from index 60 on change, which makes four whole-module messages. That is
    // far shorter than a full patch, so the batch takes the other form and arrives within its 30
    // ms.
    const auto small = nudgeModules(rig.session.currentPatch()->param, 60, 2);
    ASSERT_TRUE(rig.session.pushTransactions(small.data(), unsigned(small.size())));
    rig.run(30);
    EXPECT_EQ(rig.moduleUpdates().size(), 4u);
    EXPECT_TRUE(wholePatches().empty());
    EXPECT_TRUE(rig.inStepWithDevice());

    // Two big batches 30 ms apart: the second waits for the first's last chunk.
    rig.sent.clear();
    for (uint8_t by : {4, 8}) {
        // The list is built anew from the current patch each time, and the two passes flip
        // different bits, so the second batch changes the same modules again rather than restoring
        // them.
        const auto list = nudgeModules(rig.session.currentPatch()->param, 1, by);
        ASSERT_TRUE(rig.session.pushTransactions(list.data(), unsigned(list.size())));
        rig.run(30);
    }
    EXPECT_FALSE(rig.inStepWithDevice()) << "the second batch waits";
    rig.run(200);
    // Both batches arrive as messages of their own, one after the other; the waiting one does not
    // fall back to module updates.
    EXPECT_EQ(wholePatches().size(), 2u);
    EXPECT_TRUE(rig.moduleUpdates().empty());
    EXPECT_TRUE(rig.inStepWithDevice());
}

TEST(PipelineTest, TheHistoryKeepsTheLast511Checkpoints) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    // Edit k (1..600) leaves the value k % 128; each is its own undo step.
    for (int k = 1; k <= 600; ++k) rig.set(c, uint8_t(k % 128));
    // Every step back and forth crosses the place where the oldest checkpoints were dropped.
    int undos = 0;
    // Runs until the history says it is empty, not a fixed number of times, so the count below
    // measures its capacity. The assertion stops at the first wrong value, since each later one
    // would be wrong too.
    while (rig.session.canUndo()) {
        rig.session.undo();
        ++undos;
        ASSERT_EQ(rig.value(c), (600 - undos) % 128) << "after " << undos << " undos";
    }
    EXPECT_EQ(undos, 511);
    // 600 edits less 511 undos leave the value of edit 89. The 89 older steps are gone, so the
    // patch cannot get back to where it began.
    EXPECT_EQ(rig.value(c), 89);
    for (int redos = 1; rig.session.canRedo(); ++redos) {
        // Redo counts up from edit 89: the first gives 90, and the 511th gives edit 600, whose
        // value is 600 % 128 = 88.
        rig.session.redo();
        ASSERT_EQ(rig.value(c), (89 + redos) % 128) << "after " << redos << " redos";
    }
    EXPECT_EQ(rig.value(c), 600 % 128);

    // A full history that goes on: 300 more edits, then undo all the way again.
    for (int k = 601; k <= 900; ++k) rig.set(c, uint8_t(k % 128));
    // The oldest edit still within reach is now 900 - 511 = 389, with the value 389 % 128 = 5. The
    // count must again be 511, which shows that dropping old steps goes on working once the
    // history has filled up.
    undos = 0;
    while (rig.session.canUndo()) {
        rig.session.undo();
        ++undos;
        ASSERT_EQ(rig.value(c), (900 - undos) % 128) << "after " << undos << " undos";
    }
    EXPECT_EQ(undos, 511);
}

TEST(PipelineTest, UndoAndRedoWalkTheHistory) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const uint8_t v0 = rig.value(c);
    // Three values that differ from each other and from the start, also when they wrap. With v0 =
    // 126 they are 127, 0 and 1.
    const uint8_t v[] = {uint8_t((v0 + 1) % 128), uint8_t((v0 + 2) % 128), uint8_t((v0 + 3) % 128)};
    for (uint8_t x : v) rig.set(c, x);

    // Undo twice, redo twice: back where the first undo started, last edit included.
    rig.session.undo();
    rig.session.undo();
    EXPECT_EQ(rig.value(c), v[0]);
    rig.session.redo();
    rig.session.redo();
    // The newest state was never followed by another edit, so this holds only if the first undo
    // also stored the state it was leaving.
    EXPECT_EQ(rig.value(c), v[2]);
    EXPECT_FALSE(rig.session.canRedo());

    // Undo, then a new edit: nothing to redo any more.
    rig.session.undo();
    EXPECT_TRUE(rig.session.canRedo());
    // v0 is a real change, because the undo above left v[1]. A repeated value would not do, since
    // only a change cuts off the redo steps.
    rig.set(c, v0);
    EXPECT_FALSE(rig.session.canRedo());
    rig.run(100);
    EXPECT_TRUE(rig.inStepWithDevice());
    EXPECT_EQ(nameOf(rig.device.currentPatch().name), nameOf(rig.session.currentPatch()->name));
}

TEST(PipelineTest, DeviceChangesFormOneUndoStepThatALocalEditEnds) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const auto d = continuousParam(rig.session.currentPatch()->param, 1);
    const uint8_t before = rig.value(c);
    for (uint8_t v : {10, 20, 30}) {
        // The edit is made on the simulated device and reaches the session while the clock runs.
        // The 40 ms between changes is longer than a batch, so they join into one step across
        // batches.
        rig.device.userEdit(0, c.param, v, rig.clock.nowMs());
        rig.run(40);
    }
    EXPECT_EQ(rig.value(c), 30);
    rig.set(d, uint8_t(rig.value(d) ^ 1));
    // Takes back d alone. If the local edit had joined the run of device changes, c would fall
    // back to its old value here already.
    rig.session.undo();
    EXPECT_EQ(rig.value(c), 30) << "the local edit is one step";
    rig.session.undo();
    EXPECT_EQ(rig.value(c), before) << "the three device changes are one step";
    EXPECT_FALSE(rig.session.canUndo());
}

TEST(PipelineTest, NothingIsEditedWhileNotReadyAndAGestureStartsAStepWhenReadinessReturns) {
    ReadyRig rig;
    const auto c = continuousParam(rig.session.currentPatch()->param, 0);
    const uint8_t before = rig.value(c);
    rig.session.beginEditGesture();
    rig.set(c, uint8_t(before ^ 1));
    rig.run(40);
    rig.session.saveNow();
    // The save makes the session not ready, so this value is dropped, not queued: it does not turn
    // up once the session is ready again.
    rig.set(c, uint8_t(before ^ 2));
    EXPECT_EQ(rig.value(c), uint8_t(before ^ 1)) << "a transaction while a save is pending changes nothing";
    ASSERT_TRUE(rig.waitReady());
    // The gesture opened before the save is still open, but its earlier step ended with the save.
    // This edit starts a new step, which is why two undos are needed: first to before ^ 1, then to
    // before.
    rig.set(c, uint8_t(before ^ 3));
    rig.session.endEditGesture();
    rig.session.undo();
    EXPECT_EQ(rig.value(c), uint8_t(before ^ 1)) << "the edit after the save is a step of its own";
    rig.session.undo();
    EXPECT_EQ(rig.value(c), before);
}

TEST(PipelineTest, ASaveNeverOvertakesEdits) {
    struct Case {
        const char* name;
        bool wholePatchFirst;
    };
    for (const Case& c : {Case{"edit waiting on its timer", false}, Case{"whole patch going out in chunks", true}}) {
        SCOPED_TRACE(c.name);
        ReadyRig rig;
        const auto p = continuousParam(rig.session.currentPatch()->param, 0);
        const int slot = rig.session.currentPatchNumber();
        if (c.wholePatchFirst) {
            ASSERT_TRUE(rig.session.resetCurrentPatch());
            ASSERT_TRUE(rig.session.isChunkedSendInProgress());
        }
        // An edit that is held back behind the chunks, or waits on the 30 ms timer.
        rig.set(p, uint8_t(rig.value(p) ^ 5));
        // Leaves the edit 29 ms short of its batch, so the save finds it unsent. In the second
        // case the patch's chunks are still going out as well.
        rig.run(1);
        rig.session.saveNow();
        ASSERT_TRUE(rig.waitReady(1000));
        EXPECT_TRUE(rig.inStepWithDevice());
        // Looks at the stored slot, not the device's working copy. The two could differ if the
        // save were carried out before the edit arrived: the working copy would then catch up
        // while the slot kept the old value.
        EXPECT_EQ(std::memcmp(rig.device.bankPatch(unsigned(slot)).param, rig.session.currentPatch()->param,
                              synth_patch_param_size),
                  0)
            << "the device stored what the editor shows";
    }
}

TEST(PipelineTest, WholePatchEditsAreOneUndoStepEachAndReachTheDevice) {
    struct Case {
        const char* name;
        bool (*edit)(VRESession&);
    };
    const Case cases[] = {
        {"reset", [](VRESession& s) { return s.resetCurrentPatch(); }},
        {"randomize", [](VRESession& s) { return s.randomizeCurrentPatch(42); }},
        {"compact", [](VRESession& s) { return s.compactCurrentPatch(); }},
        {"autofill", [](VRESession& s) { return s.autofillMatrix(); }},
        {"unmap", [](VRESession& s) { return s.unmapMatrix(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VRESimOptions options;
        options.seed = 3;
        ReadyRig rig(options);
        // Start from a busy random patch so that every operation has something to do.
        ASSERT_TRUE(rig.session.randomizeCurrentPatch(7));
        rig.run(200);
        ASSERT_TRUE(rig.inStepWithDevice());
        // A copy by value, because the session's own patch changes with the edit. The single undo
        // below must bring back exactly these parameters, on the device too.
        const synth_patch_t before = *rig.session.currentPatch();
        ASSERT_TRUE(c.edit(rig.session));
        rig.run(200);
        EXPECT_TRUE(rig.inStepWithDevice());
        rig.session.undo();
        EXPECT_EQ(std::memcmp(rig.session.currentPatch()->param, before.param, synth_patch_param_size), 0);
        rig.run(200);
        EXPECT_TRUE(rig.inStepWithDevice());
    }
}

TEST(PipelineTest, APatchCopiedAndPastedIntoAnotherSlotArrivesWhole) {
    ReadyRig rig;
    ASSERT_TRUE(rig.session.randomizeCurrentPatch(11));
    ASSERT_TRUE(rig.session.renameCurrentPatch("Copied"));
    rig.run(200);
    const std::string text = synth_patch_clipboard_text(*rig.session.currentPatch());
    // Kept because currentPatch() shows another patch once the next slot is selected. The text is
    // likewise made before the selection.
    const synth_patch_t copied = *rig.session.currentPatch();

    rig.session.bankSelectPatch(rig.session.currentPatchNumber() + 1);
    ASSERT_TRUE(rig.waitReady());
    synth_patch_t pasted{};
    ASSERT_TRUE(synth_patch_from_clipboard_text(text, pasted));
    ASSERT_TRUE(rig.session.pasteToCurrentPatch(pasted));
    rig.run(200);
    // Bytes past a module's parameters have no meaning and no place in the record form; what
    // the record carries arrives as it was copied.
    uint8_t copiedRecord[synth_patch_write_size], deviceRecord[synth_patch_write_size];
    synth_patch_write(copied, copiedRecord);
    synth_patch_write(rig.device.currentPatch(), deviceRecord);
    EXPECT_EQ(std::memcmp(copiedRecord, deviceRecord, sizeof copiedRecord), 0);
    EXPECT_TRUE(rig.inStepWithDevice());
    EXPECT_EQ(nameOf(rig.device.currentPatch().name), "Copied");
    // The session's bank list must follow the paste without a new read of the bank: the name and
    // the colour, which is parameter 1 of the general module, come from the pasted patch.
    EXPECT_STREQ(rig.session.bankMetadataForPatch(rig.session.currentPatchNumber()).name, "Copied");
    EXPECT_EQ(rig.session.bankMetadataForPatch(rig.session.currentPatchNumber()).color,
              *synth_patch_param(copied.param, {0, 0, 1}));
    rig.session.undo();
    EXPECT_NE(std::memcmp(rig.session.currentPatch()->param, copied.param, synth_patch_param_size), 0);
}

TEST(PipelineTest, ModulesAreCopiedAndPastedByPositionWithinOneSection) {
    ReadyRig rig;
    ASSERT_TRUE(rig.session.randomizeCurrentPatch(5));
    rig.run(100);
    const synth_metapatch_module_coords_t general{synth_metapatch_section_id_general, 0};
    const synth_metapatch_module_coords_t fx0{synth_metapatch_section_id_fx, 0};
    const synth_metapatch_module_coords_t fx1{synth_metapatch_section_id_fx, 1};
    const synth_metapatch_module_coords_t mod0{synth_metapatch_section_id_mod, 0};
    EXPECT_FALSE(rig.session.canCopyModule(general));
    EXPECT_FALSE(rig.session.canPasteToModule(fx1)) << "nothing copied yet";
    rig.session.copyModule(fx0);
    EXPECT_TRUE(rig.session.canPasteToModule(fx1));
    // The copy came from the effects section, so a module elsewhere refuses it. The general module
    // can be neither source nor target, and position 200 lies outside the section.
    EXPECT_FALSE(rig.session.canPasteToModule(mod0)) << "another section";
    EXPECT_FALSE(rig.session.canPasteToModule(general));
    EXPECT_FALSE(rig.session.canPasteToModule({synth_metapatch_section_id_fx, 200}));

    const synth_metapatch_module_t* source = synth_metapatch_module(rig.session.currentPatch()->param, fx0);
    // What the random patch holds decides whether there is anything to compare. The permission
    // checks above have already run by then, so a skip gives up only the paste itself.
    if (source == nullptr) GTEST_SKIP() << "the random patch left the first effect empty";
    // The source bytes are copied out before the paste, and only as many as the module has
    // parameters; bytes beyond those carry no meaning and are not compared.
    std::vector<uint8_t> bytes(
        synth_metapatch_module_param(rig.session.currentPatch()->param, fx0),
        synth_metapatch_module_param(rig.session.currentPatch()->param, fx0) + source->param_count);
    const synth_patch_t before = *rig.session.currentPatch();
    ASSERT_TRUE(rig.session.pasteToModule(fx1));
    const uint8_t* target = synth_metapatch_module_param(rig.session.currentPatch()->param, fx1);
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(target[i], bytes[i]) << i;
    rig.run(100);
    EXPECT_TRUE(rig.inStepWithDevice());
    rig.session.undo();
    EXPECT_EQ(std::memcmp(rig.session.currentPatch()->param, before.param, synth_patch_param_size), 0)
        << "the paste is one undo step";
}

TEST(PipelineTest, RenamingKeepsWholeCharactersWithinSixteenBytes) {
    ReadyRig rig;
    const int slot = rig.session.currentPatchNumber();
    // Held as a string of its own, so that the comparison after the refused names is with the
    // earlier text and not with the same buffer.
    const std::string old = rig.session.bankMetadataForPatch(slot).name;
    EXPECT_FALSE(rig.session.renameCurrentPatch("A"));
    EXPECT_FALSE(rig.session.renameCurrentPatch(""));
    EXPECT_EQ(std::string(rig.session.bankMetadataForPatch(slot).name), old);

    // Fifteen letters and the degree sign: 17 bytes, so the degree sign is left out whole.
    ASSERT_TRUE(rig.session.renameCurrentPatch("ABCDEFGHIJKLMNO\xC2\xB0"));
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "ABCDEFGHIJKLMNO");
    rig.run(10);
    EXPECT_EQ(nameOf(rig.device.currentPatch().name), "ABCDEFGHIJKLMNO");
    // Seven letters, digits and spaces plus two bytes make 9, so here the degree sign fits and
    // stays. The undo below takes back this name alone, so each rename is a step of its own.
    ASSERT_TRUE(rig.session.renameCurrentPatch("Warm 90\xC2\xB0"));
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "Warm 90\xC2\xB0");
    rig.session.undo();
    EXPECT_EQ(nameOf(rig.session.currentPatch()->name), "ABCDEFGHIJKLMNO");
}

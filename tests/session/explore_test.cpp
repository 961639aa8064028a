// Exploring a sound on the core beside the simulated device: mutations rolled again in
// one undo step, a blend slider that is one gesture and follows the device at the batch's
// pace, and comparing with the stored version, which always ends with the edited patch
// back on the device.
#include "model/blend.h"
#include "model/mutate.h"
#include "model/patch_check.h"
#include "model/random.h"
#include "model/readwrite.h"
#include "tests/model/patch_fixtures.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Rig = VRESessionRig;

// A ready rig whose device answers at once, on a random patch of the simulated bank.
struct ExploreRig : Rig {
    // With startNow false the session is left unstarted, so a test can edit the device first and
    // then call start() itself. Otherwise the body runs until the session is ready and drops the
    // opening traffic, so that send times gathered later belong to the test's own edits.
    explicit ExploreRig(const VRESimOptions& options = VRESimOptions(), bool startNow = true) : Rig(options) {
        settings.feedbackSpeed = 2; // keep the wire to the edits
        if (!startNow) return;
        start();
        EXPECT_TRUE(waitReady());
        // Both logs are cleared together, because editSendTimes() pairs sent[i] with sentTimes[i]
        // by index.
        sent.clear();
        sentTimes.clear();
    }
    // Reads the session's patch as it is at the moment of the call, while patch() takes a copy
    // that later edits leave alone. Both dereference currentPatch(), so the session must already
    // have a patch.
    const uint8_t* param() { return session.currentPatch()->param; }
    synth_patch_t patch() { return *session.currentPatch(); }
    // Compares the raw parameter bytes alone. A different name or patch number does not show here;
    // inStepWithDevice() is the check for those.
    bool deviceHolds(const uint8_t* p) {
        return std::memcmp(device.currentPatch().param, p, synth_patch_param_size) == 0;
    }
    bool holds(const uint8_t* p) { return std::memcmp(param(), p, synth_patch_param_size) == 0; }
    // Editor and device agree on every byte that means something, and on the name.
    bool inStepWithDevice() {
        // Both patches go through synth_patch_write first, so the comparison is between written
        // forms and not between structs in memory. The patch numbers must match as well, since
        // equal contents in different slots would still mean that the two sides have drifted
        // apart.
        uint8_t a[synth_patch_write_size], b[synth_patch_write_size];
        synth_patch_write(*session.currentPatch(), a);
        synth_patch_write(device.currentPatch(), b);
        return session.currentPatchNumber() == int(device.currentPatchNumber()) && std::memcmp(a, b, sizeof a) == 0;
    }
    // When edits went out: module updates, and the first chunk of a whole patch.
    std::vector<uint32_t> editSendTimes() const {
        std::vector<uint32_t> times;
        for (size_t i = 0; i < sent.size(); ++i) {
            const auto& p = sent[i];
            const bool edit = p.size() >= 3 && p[0] <= remote_module_update_last_code;
            // A whole patch travels as several chunks. Counting just the one flagged as first
            // makes it a single send, dated at its start.
            const bool chunkStart = p.size() >= 2 && p[0] == VRERemoteCommandChunk && (p[1] & chop_flag_first);
            // Messages sent in the same millisecond belong to one batch and give one entry: sends
            // at 30, 30 and 60 yield {30, 60}. Comparing with the last entry is enough because the
            // log is in time order.
            if ((edit || chunkStart) && (times.empty() || times.back() != sentTimes[i])) times.push_back(sentTimes[i]);
        }
        return times;
    }
    // Outside a gesture, two calls with differing values make two undo steps. The blend tests use
    // this to show that a gesture was really closed.
    void set(synth_metapatch_param_coords_t c, uint8_t v) {
        session.pushTransaction(synth_patch_transaction_t::set_param(c, v));
    }
    // A parameter's value before a case began.
    uint8_t value0 = 0;
    // What the screen was told of compares.
    std::vector<bool> compareChanges;
    // Keeps the notifications in order, so a test can check both the exact sequence and the last
    // state the screen was given.
    void sessionCompareDidChange(bool on) override { compareChanges.push_back(on); }
};

// A continuous parameter of the general module.
synth_metapatch_param_coords_t continuousParam(const uint8_t* data) {
    // Looks in the module at {0, 0}, which is also why the tests pass 0 as the first argument of
    // userEdit together with this parameter's index: both then address the same knob.
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {0, 0});
    for (uint8_t p = 0; m != nullptr && p < m->param_count; ++p)
        if (m->params[p].type->kind == synth_metapatch_type_kind_continuous) return {0, 0, p};
    // ADD_FAILURE marks the test as failed but does not leave it, so a usable coordinate still has
    // to be returned.
    ADD_FAILURE() << "no continuous parameter";
    return {0, 0, 0};
}

// The expected result of a mutation, worked out without the session: the same start, amount,
// options and seed must give the same bytes. It makes a single draw, so it does not predict the
// session's result where that draw would change nothing.
synth_patch_t mutated(const synth_patch_t& from, uint8_t amount, uint64_t seed,
                      const synth_patch_mutate_options_t& options = {}) {
    synth_patch_t next = from;
    synth_random_t random(seed);
    // The call reports the touched modules here; the tests compare the patch bytes instead.
    synth_patch_update_t unused;
    synth_patch_mutate(next.param, amount, options, random, unused);
    return next;
}

// Starts as a copy of a, so whatever lies outside the parameter bytes comes from a and not from b.
synth_patch_t blended(const synth_patch_t& a, const synth_patch_t& b, uint8_t amount) {
    synth_patch_t out = a;
    synth_patch_blend(a.param, b.param, amount, out.param);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Mutation

TEST(ExploreTest, AMutationIsOneValidUndoStepThatReachesTheDeviceWithTheNextBatch) {
    ExploreRig rig;
    const synth_patch_t before = rig.patch();
    // Undo positions are compared with this starting depth, so the test does not depend on what
    // the session's history already holds.
    const unsigned depth = rig.session.undoPositionForTests();
    ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 7));
    EXPECT_TRUE(rig.holds(mutated(before, 40, 7).param)) << "the model's mutation, drawn from the seed";
    EXPECT_TRUE(synth_patch_check(rig.param()).valid());
    EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1);
    // The batch is due 30 ms after the edit. Running 29 ms stops just short of it, and the single
    // millisecond after that must bring out exactly one send.
    rig.run(29);
    EXPECT_TRUE(rig.editSendTimes().empty()) << "nothing before the batch";
    rig.run(1);
    EXPECT_EQ(rig.editSendTimes().size(), 1u);
    // Leaves time for the batch to arrive and be applied before the two sides are compared.
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
    EXPECT_TRUE(rig.session.isModified());

    EXPECT_FALSE(rig.session.mutateCurrentPatch(0, 8)) << "amount 0 changes nothing and makes no step";
    // The depth must not have moved, or the undo below would take back an empty step instead of
    // the mutation.
    EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1);

    rig.session.undo();
    EXPECT_TRUE(rig.holds(before.param));
    // An undo has to reach the device too, not just the editor.
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
}

TEST(ExploreTest, RollingAgainReplacesTheLastMutationInItsOwnUndoStep) {
    ExploreRig rig;
    const synth_patch_t before = rig.patch();
    const unsigned depth = rig.session.undoPositionForTests();
    ASSERT_TRUE(rig.session.mutateCurrentPatch(50, 1));
    // Seven more rolls. Even seeds come after 40 ms, when the 30 ms batch has gone out, and odd
    // seeds follow at once while the last roll is still waiting to be sent.
    for (uint64_t seed = 2; seed <= 8; ++seed) {
        // Right away and after the batch went out alike.
        if (seed % 2 == 0) rig.run(40);
        ASSERT_TRUE(rig.session.mutateCurrentPatchAgain(50, seed));
        // The expected patch is always computed from before, never from the preceding roll, so
        // rolls that piled up on each other would fail here.
        EXPECT_TRUE(rig.holds(mutated(before, 50, seed).param)) << "drawn from the patch before the mutations";
        EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1) << "seed " << seed;
        // The roll that was replaced must not stay reachable as a redo.
        EXPECT_FALSE(rig.session.canRedo());
    }
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
    rig.session.undo();
    EXPECT_TRUE(rig.holds(before.param)) << "one undo takes every roll back";
    // Back at the starting depth: eight rolls were made, and they left one step between them.
    EXPECT_EQ(rig.session.undoPositionForTests(), depth);
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
}

TEST(ExploreTest, RollingAgainAfterAnythingElseMutatesAfreshKeepingThatStep) {
    const struct {
        const char* what;
        std::function<void(ExploreRig&)> act;
    } cases[] = {
        {"an edit", [](ExploreRig& r) { r.set(continuousParam(r.param()), uint8_t(r.value0 ^ 1)); }},
        {"an undo and a redo",
         [](ExploreRig& r) {
             // This pair ends on the same patch at the same depth as before. A roll that looked
             // just at those two would wrongly replace the mutation, so the history having moved
             // must count by itself.
             r.session.undo();
             r.session.redo();
         }},
        {"a rename", [](ExploreRig& r) { EXPECT_TRUE(r.session.renameCurrentPatch("Rolled")); }},
        {"a change made on the device",
         [](ExploreRig& r) {
             const auto c = continuousParam(r.param());
             // The edit is made on the device and comes to the editor as a report. The 100 ms let
             // it arrive before the loop records the patch and the depth.
             EXPECT_TRUE(r.device.userEdit(0, c.param, uint8_t(r.value0 ^ 2), r.clock.nowMs()));
             r.run(100);
         }},
        {"an edit inside a gesture begun before the mutation",
         [](ExploreRig& r) {
             // The gesture was opened by the loop before the mutation and is still open here, so
             // this edit must not be merged across the mutation, nor the next roll replace it.
             r.set(continuousParam(r.param()), uint8_t(r.value0 ^ 3));
             r.session.endEditGesture();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExploreRig rig;
        // Taken before anything changes. XOR with a nonzero number always gives a different value
        // from this one: 64 becomes 65 with 1 and 66 with 2.
        rig.value0 = *synth_patch_param(rig.param(), continuousParam(rig.param()));
        // The setup is picked by the word "gesture" in the case's description. Rewording that text
        // without the word would silently drop the open gesture from the case.
        if (std::string(c.what).find("gesture") != std::string::npos) {
            rig.session.beginEditGesture();
            rig.set(continuousParam(rig.param()), uint8_t(rig.value0 ^ 4));
        }
        ASSERT_TRUE(rig.session.mutateCurrentPatch(50, 1));
        // Lets the first mutation's batch go out, so the act happens on a device that has already
        // been sent it.
        rig.run(50);
        c.act(rig);
        // Recorded after the act. The fresh roll must add a step on top of this state, and undoing
        // it must lead back here, not to the patch before the first mutation.
        const synth_patch_t between = rig.patch();
        const unsigned depth = rig.session.undoPositionForTests();
        ASSERT_TRUE(rig.session.mutateCurrentPatchAgain(50, 2));
        EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1);
        rig.session.undo();
        EXPECT_TRUE(rig.holds(between.param)) << "the step before stays";
        rig.run(200);
        EXPECT_TRUE(rig.inStepWithDevice());
    }
}

TEST(ExploreTest, ADrawThatChangesNothingIsDrawnAgainSoNoStepIsEmpty) {
    ExploreRig rig;
    const synth_patch_t before = rig.patch();
    // Seeds whose first draw at 1 % changes nothing on this patch: a roll must still roll.
    std::vector<uint64_t> emptySeeds;
    // Searches for suitable seeds instead of fixing them, because which draws come out empty
    // depends on the patch. The search ends at three seeds or after 1999 tries, and the assertion
    // below fails if it found too few.
    for (uint64_t seed = 1; seed < 2000 && emptySeeds.size() < 3; ++seed)
        if (std::memcmp(mutated(before, 1, seed).param, before.param, synth_patch_param_size) == 0)
            emptySeeds.push_back(seed);
    ASSERT_EQ(emptySeeds.size(), 3u) << "the fixture needs draws that change nothing";
    const unsigned depth = rig.session.undoPositionForTests();

    // A plain draw from this seed would leave the patch as it was, so success together with
    // changed bytes shows that the session drew again.
    ASSERT_TRUE(rig.session.mutateCurrentPatch(1, emptySeeds[0]));
    EXPECT_FALSE(rig.holds(before.param));
    for (uint64_t seed : {emptySeeds[1], emptySeeds[2]}) {
        ASSERT_TRUE(rig.session.mutateCurrentPatchAgain(1, seed));
        EXPECT_FALSE(rig.holds(before.param)) << "seed " << seed << ": the step would undo nothing";
        EXPECT_TRUE(synth_patch_check(rig.param()).valid());
    }
    // One mutation and two rolls, still one step.
    EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1);

    // At amount 0 there is nothing to draw: the last roll and its step stay.
    const synth_patch_t rolled = rig.patch();
    // The refusal must come before the last roll is taken back; otherwise the patch would be left
    // at its state before the mutation.
    EXPECT_FALSE(rig.session.mutateCurrentPatchAgain(0, 9));
    EXPECT_TRUE(rig.holds(rolled.param));
    rig.session.undo();
    EXPECT_TRUE(rig.holds(before.param));
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
}

TEST(ExploreTest, AMutationKeepsWhatItsOptionsKeep) {
    ExploreRig rig;
    const synth_patch_t before = rig.patch();
    synth_patch_mutate_options_t options;
    options.keep_oscillators = true;
    options.keep_mappings = true;
    // At amount 100 a kept section would hardly come through untouched by chance. The options are
    // given to both calls, as the second roll draws afresh from the original patch.
    ASSERT_TRUE(rig.session.mutateCurrentPatch(100, 3, options));
    ASSERT_TRUE(rig.session.mutateCurrentPatchAgain(100, 4, options));
    for (uint8_t s : {synth_metapatch_section_id_osc, synth_metapatch_section_id_mappings}) {
        const uint32_t from = synth_metapatch_section_offsets[s];
        // Covers every instance of the section, not just the first: three instances of 8 bytes
        // would compare 24 bytes.
        const uint32_t size = uint32_t(synth_metapatch.sections[s].instance_count) * synth_metapatch.sections[s].size;
        EXPECT_EQ(std::memcmp(rig.param() + from, before.param + from, size), 0) << "section " << int(s);
    }
    // Without this check, a mutation that did nothing would pass the comparisons above.
    EXPECT_FALSE(rig.holds(before.param));
}

// ---------------------------------------------------------------------------
// Blend

TEST(ExploreTest, ABlendDragIsOneUndoStepWithTheDeviceFollowingAtMostOneBatchPer30Ms) {
    ExploreRig rig;
    const synth_patch_t original = rig.patch();
    const synth_patch_t other = rig.device.bankPatch(1);
    // Two equal patches would make the blend a no-op, and the checks below would say nothing.
    ASSERT_NE(std::memcmp(original.param, other.param, synth_patch_param_size), 0);
    const unsigned depth = rig.session.undoPositionForTests();
    ASSERT_TRUE(rig.session.beginBlend(other));
    EXPECT_TRUE(rig.session.isBlending());
    // Up to the other patch and back to 30 %, a position every 3 ms: each position is that
    // point between the two patches, however it was reached.
    std::vector<uint8_t> positions;
    // The way up has 51 positions and the way down 18, from 98 to exactly 30. At 3 ms each, the
    // drag lasts 207 ms.
    for (int a = 0; a <= 100; a += 2) positions.push_back(uint8_t(a));
    for (int a = 98; a >= 30; a -= 4) positions.push_back(uint8_t(a));
    for (uint8_t a : positions) {
        rig.session.setBlendAmount(a);
        // Computed from the two end patches at each position. A blend that built on its own last
        // result would gather rounding errors and differ on the way down.
        ASSERT_TRUE(rig.holds(blended(original, other, a).param)) << "at " << int(a) << " %";
        if (a == 100) {
            EXPECT_TRUE(rig.holds(other.param));
        }
        rig.run(3);
    }
    rig.session.endBlend();
    EXPECT_FALSE(rig.session.isBlending());
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
    EXPECT_TRUE(rig.holds(blended(original, other, 30).param));

    const std::vector<uint32_t> times = rig.editSendTimes();
    // A drag of 207 ms has room for about six batches 30 ms apart, so five leaves some slack while
    // still proving that the device followed during the drag.
    EXPECT_GE(times.size(), 5u);
    // Starts at 1 because each time is compared with the one before it. The times ascend, so the
    // unsigned subtraction cannot wrap.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 30u) << "batch " << i;

    EXPECT_EQ(rig.session.undoPositionForTests(), depth + 1) << "the whole drag is one step";
    rig.session.undo();
    EXPECT_TRUE(rig.holds(original.param));
    rig.run(200);
    EXPECT_TRUE(rig.inStepWithDevice());
}

// Blending a full patch towards a variation of it changes every module with every position:
// the device follows with the whole patch, fewer bytes than the module updates, still at
// most once per 30 ms and never falling behind the drag's end.
TEST(ExploreTest, ABlendOfFullPatchesFollowsTheDeviceWithTheWholePatch) {
    ExploreRig rig;
    const synth_patch_t full = full_patch();
    ASSERT_TRUE(rig.session.pasteToCurrentPatch(full));
    // The pasted patch must have arrived in full before the logs are cleared below, or its chunks
    // would be counted as part of the blend.
    rig.run(300);
    ASSERT_TRUE(rig.inStepWithDevice());
    synth_patch_t other = full;
    // Goes through the modules by their index in the update set, so every module that such a set
    // can name is visited.
    for (uint8_t i = 0; i < synth_patch_update_t::size; ++i) {
        const synth_metapatch_module_coords_t mc = synth_metapatch.module_coords[i];
        const synth_metapatch_module_t* m = synth_metapatch_module(other.param, mc);
        // Points into other.param, so the loop below changes the patch in place.
        uint8_t* bytes = synth_metapatch_module_param(other.param, mc);
        // Mirrors the continuous values: 0 becomes 127 and 100 becomes 27. As 127 is odd, no value
        // maps to itself (63 becomes 64), so each of these parameters really differs between the
        // two patches. Other kinds of parameter stay as they are.
        for (uint8_t p = 0; m != nullptr && p < m->param_count; ++p)
            if (m->params[p].type->kind == synth_metapatch_type_kind_continuous) bytes[p] = uint8_t(127 - bytes[p]);
    }
    rig.sent.clear();
    rig.sentTimes.clear();
    ASSERT_TRUE(rig.session.beginBlend(other));
    // 51 positions at 3 ms make 153 ms, room for about five batches; the check below asks for at
    // least three.
    for (int a = 0; a <= 100; a += 2) {
        rig.session.setBlendAmount(uint8_t(a));
        rig.run(3);
    }
    rig.session.endBlend();
    rig.run(200);
    EXPECT_TRUE(rig.holds(other.param));
    EXPECT_TRUE(rig.inStepWithDevice());
    unsigned moduleUpdates = 0;
    // Adds 1 for each message that passes the test editSendTimes() uses for a module update. With
    // a total of 0, the send times that follow can come from whole patches alone.
    for (const auto& p : rig.sent) moduleUpdates += p.size() >= 3 && p[0] <= remote_module_update_last_code;
    EXPECT_EQ(moduleUpdates, 0u);
    const std::vector<uint32_t> times = rig.editSendTimes();
    EXPECT_GE(times.size(), 3u) << "the device follows during the drag";
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 30u) << "batch " << i;
}

TEST(ExploreTest, ABlendThatStaysAtItsStartMakesNoStep) {
    ExploreRig rig;
    const unsigned depth = rig.session.undoPositionForTests();
    ASSERT_TRUE(rig.session.beginBlend(rig.device.bankPatch(1)));
    EXPECT_FALSE(rig.session.beginBlend(rig.device.bankPatch(2))) << "one blend at a time";
    EXPECT_FALSE(rig.session.mutateCurrentPatch(50, 1)) << "no mutation under a held slider";
    // The blend begins at 0, so setting 0 moves nothing and reports no change.
    EXPECT_FALSE(rig.session.setBlendAmount(0));
    rig.session.endBlend();
    // A second end with no blend open must do no harm: the depth is checked right after it.
    rig.session.endBlend();
    EXPECT_EQ(rig.session.undoPositionForTests(), depth);
    // The gesture is closed: two edits are two steps.
    const auto c = continuousParam(rig.param());
    const uint8_t v = *synth_patch_param(rig.param(), c);
    // The two values differ from v and from each other, so neither edit can be dropped as no
    // change.
    rig.set(c, uint8_t(v ^ 1));
    rig.set(c, uint8_t(v ^ 2));
    EXPECT_EQ(rig.session.undoPositionForTests(), depth + 2);
}

TEST(ExploreTest, LeavingOrReplacingThePatchEndsABlendAndItsGesture) {
    const struct {
        const char* what;
        std::function<void(ExploreRig&)> act;
    } cases[] = {
        {"an undo", [](ExploreRig& r) { r.session.undo(); }},
        {"a paste", [](ExploreRig& r) { EXPECT_TRUE(r.session.pasteToCurrentPatch(synth_patch_default())); }},
        {"a selection", [](ExploreRig& r) { r.session.bankSelectPatch(r.session.currentPatchNumber() + 3); }},
        {"a patch change on the device",
         [](ExploreRig& r) {
             // Uses another slot than the selection case. The editor learns of it from the device,
             // so the blend ends once the report has arrived, not within this call.
             r.device.userSelectPatch(unsigned(r.session.currentPatchNumber() + 4), r.clock.nowMs());
         }},
        {"the link ending",
         [](ExploreRig& r) {
             r.session.stop();
             // The blend must be over as soon as the link stops, so this is checked before the
             // restart, which brings the rig back to the state the shared checks need.
             EXPECT_FALSE(r.session.isBlending());
             r.start();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExploreRig rig;
        ASSERT_TRUE(rig.session.beginBlend(rig.device.bankPatch(1)));
        // Moves the blend and then runs past the 30 ms batch, so the undo case has a change to
        // take back and the device is already following when the act comes.
        ASSERT_TRUE(rig.session.setBlendAmount(40));
        rig.run(40);
        c.act(rig);
        ASSERT_TRUE(rig.waitReady());
        rig.run(200);
        EXPECT_FALSE(rig.session.isBlending());
        // Taken after the act: a slider position that comes late must not write the old blend into
        // whatever patch is current now.
        const synth_patch_t now = rig.patch();
        EXPECT_FALSE(rig.session.setBlendAmount(80)) << "the blend does nothing further";
        EXPECT_TRUE(rig.holds(now.param));
        // The slider is let go after its blend has already ended. This must neither fail nor add a
        // step, so the depth is read just after it.
        rig.session.endBlend();
        // The gesture is closed: an edit now makes its own step.
        const unsigned depth = rig.session.undoPositionForTests();
        const auto p = continuousParam(rig.param());
        const uint8_t v = *synth_patch_param(rig.param(), p);
        rig.set(p, uint8_t(v ^ 1));
        rig.set(p, uint8_t(v ^ 2));
        EXPECT_EQ(rig.session.undoPositionForTests(), depth + 2);
        rig.run(200);
        EXPECT_TRUE(rig.inStepWithDevice());
    }
}

// ---------------------------------------------------------------------------
// Compare

TEST(ExploreTest, CompareSendsTheStoredVersionThenTheEditedOneAndRefusesEditsMeanwhile) {
    ExploreRig rig;
    // Copied before the first edit, so it is what the stored version must turn out to be.
    const synth_patch_t stored = rig.patch();
    ASSERT_NE(rig.session.storedPatch(), nullptr);
    const auto c = continuousParam(rig.param());
    rig.set(c, uint8_t(*synth_patch_param(rig.param(), c) ^ 5));
    ASSERT_TRUE(rig.session.mutateCurrentPatch(30, 11));
    const synth_patch_t edited = rig.patch();
    rig.run(100);
    // The device must hold the edited patch first. Finding the stored one there later then proves
    // that the compare sent it.
    ASSERT_TRUE(rig.deviceHolds(edited.param));

    ASSERT_TRUE(rig.session.canCompare());
    ASSERT_TRUE(rig.session.toggleCompare());
    EXPECT_TRUE(rig.session.isComparing());
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(stored.param)) << "the device plays the stored version";
    EXPECT_TRUE(rig.holds(edited.param)) << "the editor keeps the edited one";
    EXPECT_TRUE(rig.device.modified()) << "the device knows there are edits to lose";

    // Every kind of edit is refused and changes nothing.
    const unsigned depth = rig.session.undoPositionForTests();
    // The same change is tried through both entry points. The second call's result is not looked
    // at, so the byte check further down is what shows that it was refused.
    const synth_patch_transaction_t t = synth_patch_transaction_t::set_param(c, 1);
    EXPECT_FALSE(rig.session.pushTransactions(&t, 1));
    rig.session.pushTransaction(t);
    // There are two steps to undo, yet none is offered during a compare. Calling undo() regardless
    // must also leave the patch alone.
    EXPECT_FALSE(rig.session.canUndo());
    rig.session.undo();
    EXPECT_FALSE(rig.session.mutateCurrentPatch(50, 1));
    EXPECT_FALSE(rig.session.mutateCurrentPatchAgain(50, 1));
    EXPECT_FALSE(rig.session.beginBlend(rig.device.bankPatch(1)));
    EXPECT_FALSE(rig.session.randomizeCurrentPatch(1));
    EXPECT_FALSE(rig.session.resetCurrentPatch());
    EXPECT_FALSE(rig.session.pasteToCurrentPatch(synth_patch_default()));
    EXPECT_FALSE(rig.session.compactCurrentPatch());
    EXPECT_FALSE(rig.session.renameCurrentPatch("Refused"));
    EXPECT_FALSE(rig.session.importPatch(synth_patch_default()));
    // Copying comes first, so that an empty clipboard cannot be the reason the paste is refused.
    rig.session.copyModule({2, 0});
    EXPECT_FALSE(rig.session.pasteToModule({2, 1}));
    EXPECT_TRUE(rig.holds(edited.param));
    EXPECT_EQ(rig.session.undoPositionForTests(), depth);
    // Time for several batches: a refused edit that had been queued all the same would reach the
    // device by now and spoil the stored version there.
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(stored.param));

    // Lets the check further down show that switching back really sent something.
    const size_t sentBefore = rig.sent.size();
    ASSERT_TRUE(rig.session.toggleCompare());
    EXPECT_FALSE(rig.session.isComparing());
    // Exactly one notice on and one off, so the refused edits and the refused undo told the screen
    // nothing.
    EXPECT_EQ(rig.compareChanges, (std::vector<bool>{true, false}));
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(edited.param)) << "back on the edited patch, byte for byte";
    EXPECT_TRUE(rig.device.modified());
    EXPECT_GT(rig.countSent(VRERemoteCommandChunk), 0u);
    EXPECT_GT(rig.sent.size(), sentBefore);
    EXPECT_TRUE(rig.session.canUndo());
    EXPECT_TRUE(rig.inStepWithDevice());
}

TEST(ExploreTest, WhateverEndsACompareLeavesTheDeviceOnTheEditedPatch) {
    const struct {
        const char* what;
        std::function<void(ExploreRig&)> act;
        bool patchKept; // the editor still holds the edited patch afterwards
    } cases[] = {
        {"a save",
         [](ExploreRig& r) {
             r.session.save();
             // Ended by the save call itself, before any time has run.
             EXPECT_FALSE(r.session.isComparing());
             EXPECT_TRUE(r.runUntil([&] { return r.session.isReady(); }, 3000));
         },
         true},
        {"a save whose naming delay runs out while comparing",
         [](ExploreRig& r) {
             // Under a placeholder name the save waits 500 ms for the slot's name; a compare
             // begun in that delay ends when the save goes out.
             ASSERT_TRUE(r.session.toggleCompare());
             // The loop has already begun a compare, and a rename is refused during one, so it was
             // switched off just above.
             ASSERT_TRUE(r.session.renameCurrentPatch("(random)"));
             r.session.save();
             ASSERT_TRUE(r.session.isTimerRunning(VRETimerId::saveAfterNaming));
             ASSERT_TRUE(r.session.toggleCompare());
             // 200 ms lie within the 500 ms delay, so the compare must still be on. The wait of up
             // to 1000 ms that follows covers the remaining 300 ms.
             r.run(200);
             EXPECT_TRUE(r.session.isComparing());
             EXPECT_TRUE(r.runUntil([&] { return r.session.isSavePending(); }, 1000));
             EXPECT_FALSE(r.session.isComparing());
             EXPECT_TRUE(r.runUntil([&] { return r.session.isReady(); }, 3000));
         },
         true},
        {"a change made on the device",
         [](ExploreRig& r) { EXPECT_TRUE(r.device.userEdit(0, continuousParam(r.param()).param, 3, r.clock.nowMs())); },
         false},
        {"an export of the bank",
         [](ExploreRig& r) {
             EXPECT_TRUE(r.session.exportBank());
             EXPECT_TRUE(r.runUntil([&] { return r.session.bankOperation() == VREBankOperation::none; }, 60000));
         },
         true},
        {"the link ending",
         [](ExploreRig& r) {
             r.session.stop();
             EXPECT_FALSE(r.session.isComparing());
             // The link is already stopped here, so the edited patch can be on the device just
             // because stop() sent it on the way out.
             r.run(300);
             EXPECT_TRUE(r.deviceHolds(r.patch().param)) << "sent before the link closed";
             r.start();
         },
         true},
        {"a selection", [](ExploreRig& r) { r.session.bankSelectPatch(r.session.currentPatchNumber() + 1); }, false},
        {"a patch change on the device",
         [](ExploreRig& r) { r.device.userSelectPatch(unsigned(r.session.currentPatchNumber() + 2), r.clock.nowMs()); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExploreRig rig;
        ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 5));
        rig.run(100);
        const synth_patch_t edited = rig.patch();
        ASSERT_TRUE(rig.session.toggleCompare());
        // Puts the stored version on the device first, so the final checks cannot pass merely
        // because the edited patch never left it.
        rig.run(200);
        c.act(rig);
        ASSERT_TRUE(rig.waitReady());
        rig.run(500);
        EXPECT_FALSE(rig.session.isComparing());
        // An assertion and not an expectation, since back() on an empty vector is undefined.
        ASSERT_FALSE(rig.compareChanges.empty());
        EXPECT_FALSE(rig.compareChanges.back()) << "the screen was told";
        // The other cases change or replace the patch, so for them just the agreement of both
        // sides is checked below.
        if (c.patchKept) {
            EXPECT_TRUE(rig.holds(edited.param));
        }
        EXPECT_TRUE(rig.inStepWithDevice());
        EXPECT_TRUE(rig.deviceHolds(rig.param()));
    }
}

TEST(ExploreTest, ASaveStoresTheEditedPatchWhichIsThenTheStoredVersion) {
    ExploreRig rig;
    ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 5));
    const synth_patch_t edited = rig.patch();
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(100);
    // Saved while the device is playing the old stored version. The edited patch has to go back
    // before the save request, or the device would store the old one again.
    rig.session.save();
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.isReady(); }, 3000));
    rig.run(200);
    const unsigned slot = unsigned(rig.session.currentPatchNumber());
    // Read from the device's bank slot, not from the patch it is playing, so this shows what was
    // written.
    EXPECT_EQ(std::memcmp(rig.device.bankPatch(slot).param, edited.param, synth_patch_param_size), 0)
        << "the device stored the edited patch";
    ASSERT_NE(rig.session.storedPatch(), nullptr);
    EXPECT_EQ(std::memcmp(rig.session.storedPatch()->param, edited.param, synth_patch_param_size), 0);

    // Edited again, the compare plays what was saved.
    ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 6));
    const synth_patch_t again = rig.patch();
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(edited.param));
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(again.param));

    // What a save made on the device stored cannot be told from its answer.
    rig.device.userSave(rig.clock.nowMs());
    rig.run(100);
    // With the contents of the slot unknown, the session drops its stored version, and with it the
    // compare.
    EXPECT_EQ(rig.session.storedPatch(), nullptr);
    EXPECT_FALSE(rig.session.canCompare());
}

TEST(ExploreTest, AModifiedPatchFromTheDeviceHasNoStoredVersionToCompareWithUntilSaved) {
    ExploreRig rig(VRESimOptions(), false);
    // The device's patch was edited on it before the editor came.
    const auto c = continuousParam(rig.device.currentPatch().param);
    ASSERT_TRUE(rig.device.userEdit(0, c.param, uint8_t(*synth_patch_param(rig.device.currentPatch().param, c) ^ 1),
                                    rig.clock.nowMs()));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    EXPECT_TRUE(rig.session.isModified());
    // The device hands over its edited patch, not what lies in the slot, so the editor knows that
    // it is modified but not what it was modified from.
    EXPECT_EQ(rig.session.storedPatch(), nullptr);
    EXPECT_FALSE(rig.session.canCompare());
    // Refused with nothing to send, and the state must not flip either.
    EXPECT_FALSE(rig.session.toggleCompare());
    EXPECT_FALSE(rig.session.isComparing());

    // After the save the slot holds the patch the editor has, which gives the session a stored
    // version.
    rig.session.save();
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.isReady() && !rig.session.isSavePending(); }, 3000));
    EXPECT_TRUE(rig.session.canCompare());
}

TEST(ExploreTest, AnExportTellsTheStoredVersionOfAModifiedPatch) {
    ExploreRig rig(VRESimOptions(), false);
    // The untouched contents of slot 0, the one the device starts on. The edit below changes the
    // patch being played and leaves the slot as it is.
    const synth_patch_t stored = rig.device.bankPatch(0);
    const auto c = continuousParam(rig.device.currentPatch().param);
    ASSERT_TRUE(rig.device.userEdit(0, c.param, uint8_t(*synth_patch_param(stored.param, c) ^ 1), rig.clock.nowMs()));
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    // Makes sure the compare is not available yet, so that the export alone can account for it
    // below.
    ASSERT_EQ(rig.session.storedPatch(), nullptr);
    ASSERT_TRUE(rig.session.exportBank());
    ASSERT_TRUE(rig.runUntil([&] { return rig.session.bankOperation() == VREBankOperation::none; }, 60000));
    ASSERT_TRUE(rig.session.canCompare());
    // The export must leave the edited patch current; this copy is what has to be back on the
    // device at the end.
    const synth_patch_t edited = rig.patch();
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(stored.param));
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(200);
    EXPECT_TRUE(rig.deviceHolds(edited.param));
}

TEST(ExploreTest, EditsHeldBehindAWholePatchDoNotFollowTheStoredVersion) {
    ExploreRig rig;
    const synth_patch_t stored = rig.patch();
    const auto c = continuousParam(rig.param());
    const uint8_t v = *synth_patch_param(rig.param(), c);
    rig.set(c, uint8_t(v ^ 1));
    rig.session.undo(); // a whole patch, going out in chunks
    rig.set(c, uint8_t(v ^ 2));
    // Just past the 30 ms at which the batch of the second edit is due. The assertion that follows
    // makes sure the chunks are still going out, since otherwise nothing would be held behind
    // them.
    rig.run(31); // its batch waits behind the chunks
    ASSERT_TRUE(rig.session.isChunkedSendInProgress());
    // The held edit must not be sent after the stored version, or the device would play that
    // version with v ^ 2 in it.
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(300);
    EXPECT_TRUE(rig.deviceHolds(stored.param));
    ASSERT_TRUE(rig.session.toggleCompare());
    rig.run(300);
    EXPECT_TRUE(rig.inStepWithDevice());
    // The edit was held back and not lost: it reaches the device with the edited patch.
    EXPECT_EQ(*synth_patch_param(rig.device.currentPatch().param, c), uint8_t(v ^ 2));
}

TEST(ExploreTest, AChangeOnTheDeviceCrossingASaveBehindAWholePatchReachesBothSides) {
    // The save waits behind a whole patch going out (the edited patch back after a compare,
    // or an undo); a knob turned on the device meanwhile is overwritten there by the whole
    // patch, so it goes back after it. Whether the device stored it cannot be told.
    for (const bool comparing : {true, false}) {
        SCOPED_TRACE(comparing ? "after a compare" : "after an undo");
        ExploreRig rig;
        ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 5));
        // Two mutations, so that the undo case lands on the first one and still has an edited
        // patch to save.
        ASSERT_TRUE(rig.session.mutateCurrentPatch(40, 6));
        rig.run(100);
        // Both branches leave a whole patch to go out when the save is called: the edited patch
        // returning after the compare, or the one the undo restored.
        if (comparing) {
            ASSERT_TRUE(rig.session.toggleCompare());
            rig.run(200);
        } else {
            rig.session.undo();
        }
        rig.session.save();
        ASSERT_TRUE(rig.session.isChunkedSendInProgress());
        const auto c = continuousParam(rig.param());
        const uint8_t turned = uint8_t(*synth_patch_param(rig.param(), c) ^ 7);
        // Turned while the chunks are on their way, so the rest of the whole patch writes over it
        // on the device after the editor has been told of it.
        ASSERT_TRUE(rig.device.userEdit(0, c.param, turned, rig.clock.nowMs()));
        ASSERT_TRUE(rig.runUntil([&] { return rig.session.isReady(); }, 3000));
        rig.run(300);
        // The device's change wins on both sides, although the whole patch was already going out
        // with the old value.
        EXPECT_EQ(*synth_patch_param(rig.param(), c), turned);
        EXPECT_TRUE(rig.inStepWithDevice());
        EXPECT_EQ(rig.session.storedPatch(), nullptr);
    }
}

// The same on a slow wire: the knob is turned on the device shortly before the whole patch has
// arrived there, and its report reaches the editor once the whole patch is out and the save
// request has followed it. Overwritten on the device all the same, it goes back.
TEST(ExploreTest, AChangeOnTheDeviceReportedAfterTheWholePatchBeforeASaveStillReachesBothSides) {
    VRESimOptions options;
    options.faults.delay_ms = 40;
    // Runs up to the save behind an undo's whole patch; the knob turns turnAt ms after the
    // save when given. Returns when the whole patch was out, counted from the save.
    auto run = [&](int turnAt, uint8_t* turned, bool* inStep) {
        // A fresh rig for each call, with the same options and seeds, so the timing measured in
        // one run holds for the next.
        ExploreRig rig(options);
        EXPECT_TRUE(rig.session.mutateCurrentPatch(40, 5));
        EXPECT_TRUE(rig.session.mutateCurrentPatch(40, 6));
        rig.run(100);
        rig.session.undo();
        rig.session.save();
        EXPECT_TRUE(rig.session.isChunkedSendInProgress());
        const uint32_t saved = rig.clock.nowMs();
        const auto c = continuousParam(rig.param());
        uint32_t out = 0;
        // Runs until the whole patch is out and the session is ready again, for 3000 ms at most.
        // Here out == 0 stands for "not out yet".
        for (int t = 0; t < 3000 && (out == 0 || !rig.session.isReady()); ++t) {
            // With turnAt at -1 this never matches, as t starts at 0: that run just measures the
            // time.
            if (t == turnAt) {
                *turned = uint8_t(*synth_patch_param(rig.param(), c) ^ 7);
                EXPECT_TRUE(rig.device.userEdit(0, c.param, *turned, rig.clock.nowMs()));
            }
            // One millisecond at a time, so that out is exact to the millisecond and the knob can
            // be turned at a precise moment.
            rig.run(1);
            // Set once, at the first moment no chunked send is in progress.
            if (out == 0 && !rig.session.isChunkedSendInProgress()) out = rig.clock.nowMs() - saved;
        }
        if (turnAt >= 0) {
            rig.run(300);
            EXPECT_EQ(*synth_patch_param(rig.param(), c), *turned);
            *inStep = rig.inStepWithDevice();
        }
        return int(out);
    };
    uint8_t turned = 0;
    bool inStep = false;
    // A run without the knob, to learn when the whole patch is out.
    const int out = run(-1, &turned, &inStep);
    // Turned then, its report arrives once the whole patch is out, and its batch is due before
    // the save's answer.
    ASSERT_GT(out, 40);
    // With a delay of 40 ms, a turn 35 ms before the end is reported about 5 ms after it: if the
    // patch is out at 100, the knob turns at 65 and the report arrives near 105. The last chunk,
    // delayed as well, still reaches the device after the turn.
    run(out - 35, &turned, &inStep);
    EXPECT_TRUE(inStep);
}

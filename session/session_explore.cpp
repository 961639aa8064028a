// Exploring a sound on the core: mutations that can be rolled again, a blend slider that
// is one gesture, and comparing the edited patch with the stored one on the device.
#include "session/session.h"

#include "link/remote_protocol.h"
#include "model/mutate.h"
#include "model/patch_diff.h"
#include "model/random.h"

#include <cstring>

namespace {

// A draw can change nothing (a low amount on a small patch): that would be a roll that
// seems to do nothing, or an undo step that undoes nothing. The same stream draws again a
// bounded number of times; at amount 0 every draw is empty and the caller does nothing.
constexpr int mutationDraws = 32;

bool drawMutation(const uint8_t* from, uint8_t amount, uint64_t seed, const synth_patch_mutate_options_t& options,
                  uint8_t* next) {
    synth_random_t random(seed);
    for (int draw = 0; draw < mutationDraws && amount > 0; ++draw) {
        std::memcpy(next, from, synth_patch_param_size);
        synth_patch_update_t unused;
        synth_patch_mutate(next, amount, options, random, unused);
        if (std::memcmp(next, from, synth_patch_param_size) != 0) return true;
    }
    std::memcpy(next, from, synth_patch_param_size);
    return false;
}

} // namespace

bool VRESession::applyLocalChanges(const uint8_t* param, const synth_patch_update_t& changes) {
    if (changes.empty() || std::memcmp(param, patch.param, synth_patch_param_size) == 0) return false;
    if (batcher.localEditStartsStep()) history.push(patch);
    std::memcpy(patch.param, param, synth_patch_param_size);
    batcher.add(changes);
    return true;
}

bool VRESession::mutateCurrentPatch(uint8_t amount, uint64_t seed, const synth_patch_mutate_options_t& options) {
    if (!takesEdits() || isBlending()) return false;
    uint8_t next[synth_patch_param_size];
    if (!drawMutation(patch.param, amount, seed, options, next)) return false;
    synth_patch_update_t changes;
    synth_patch_update_between(patch.param, next, changes);
    // Its own undo step even inside a gesture: the command is not part of a drag.
    const synth_patch_t before = patch;
    history.push(before);
    batcher.endRemoteRun();
    std::memcpy(patch.param, next, sizeof next);
    batcher.add(changes);
    explorer.mutationApplied(generation, history.pushes(), before, next);
    commandStatusChanged();
    return true;
}

bool VRESession::mutateCurrentPatchAgain(uint8_t amount, uint64_t seed, const synth_patch_mutate_options_t& options) {
    const synth_patch_t* last = explorer.mutationBase(generation, history.pushes(), patch.param);
    if (last == nullptr || !takesEdits() || isBlending()) return mutateCurrentPatch(amount, seed, options);
    // The checkpoint of the last mutation's step holds this base still: the new draw takes
    // the old one's place in that step, and the device gets only what differs between the two.
    const synth_patch_t base = *last;
    uint8_t next[synth_patch_param_size];
    // Nothing new to draw (amount 0): the last roll stays, its step keeps meaning something.
    if (!drawMutation(base.param, amount, seed, options, next)) return false;
    synth_patch_update_t changes;
    synth_patch_update_between(patch.param, next, changes);
    batcher.endRemoteRun();
    std::memcpy(patch.param, next, sizeof next);
    if (!changes.empty()) batcher.add(changes);
    explorer.mutationApplied(generation, history.pushes(), base, next);
    commandStatusChanged();
    return true;
}

bool VRESession::beginBlend(const synth_patch_t& other) {
    if (!takesEdits() || !explorer.beginBlend(patch.param, other.param, generation)) return false;
    batcher.beginGesture();
    commandStatusChanged();
    return true;
}

bool VRESession::setBlendAmount(uint8_t amount) {
    // While a save is answered the slider waits; the blend goes on once the editor is ready.
    if (!isBlending() || !takesEdits()) return false;
    uint8_t next[synth_patch_param_size];
    std::memcpy(next, patch.param, sizeof next);
    synth_patch_update_t changes;
    if (!explorer.blendStep(generation, amount, next, changes)) {
        // Only a patch replaced under the blend gets here; the hooks have ended it already.
        endBlend();
        return false;
    }
    return applyLocalChanges(next, changes);
}

void VRESession::endBlend() {
    if (!explorer.endBlend()) return;
    batcher.endGesture();
    commandStatusChanged();
}

bool VRESession::canCompare() const {
    return isReady() && (isComparing() || (explorer.mode() == VREExploreMode::editing && storedPatch() != nullptr));
}

void VRESession::sendWholeParameters(const uint8_t* param) {
    if (!isPatchReceived()) return;
    uint8_t payload[remote_whole_patch_size];
    // The device counts its patch as modified exactly when the editor's is, whichever
    // version it plays: a patch change on the device then asks before dropping the edits.
    const unsigned size = remote_build_whole_patch(param, !modified, payload);
    chunks.send(payload, size, true);
}

bool VRESession::setComparing(bool on) {
    if (on == isComparing()) return false;
    if (on) {
        if (!isReady() || !explorer.beginCompare()) return false;
        // The edits waiting for their batch are the edited patch's; they go out first so the
        // list and the views are settled, and nothing edited may follow the stored version.
        batcher.flushIfWaiting();
        sendWholeParameters(explorer.stored()->param);
        batcher.dropDeferred();
    } else {
        if (!explorer.endCompare()) return false;
        sendWholeParameters(patch.param);
    }
    listener.sessionCompareDidChange(on);
    commandStatusChanged();
    return true;
}

void VRESession::endExploring(bool deviceFollows) {
    endBlend();
    if (!isComparing()) return;
    if (deviceFollows && isPatchReceived()) {
        setComparing(false);
        chunks.finish();
        return;
    }
    explorer.endCompare();
    listener.sessionCompareDidChange(false);
    commandStatusChanged();
}

/*
 * Judges what the link receives and decides without keeping any state: each result depends on the
 * arguments alone. The session passes its phase and a payload to the classifier, then switches on
 * the action it gets back, so a payload refused here reaches no handler. The other functions
 * settle the handshake's version check, default names, the snapshot period and the question asked
 * before a patch is left.
 */
#include "session/link_rules.h"

#include "link/live_frame.h"
#include "link/remote_protocol.h"

#include <cstdio>
#include <cstring>

// The order of the tests matters. Chunks, screen contents and snapshots pass in any connected
// phase; the two waiting phases then return for everything else, so a knob or a name from the
// device cannot touch a patch that is not loaded.
VRERemoteAction VREClassifyRemotePayload(VRELinkPhase phase, const uint8_t* payload, unsigned size) {
    if (phase == VRELinkPhase::disconnected || size == 0 || payload == nullptr) return VRERemoteAction::ignore;
    const uint8_t code = payload[0];
    // A reassembled payload comes back through this function and is classified by its own code.
    if (code == VRERemoteCommandChunk) return size >= 2 ? VRERemoteAction::chunk : VRERemoteAction::ignore;
    if (code == VRERemoteCommandScreenContents) return VRERemoteAction::screenContents;
    // Each answer is a difference from the device's previous one: the image takes every one.
    if (code == VRERemoteCommandSnapshot) return size >= 2 ? VRERemoteAction::snapshot : VRERemoteAction::ignore;
    if (phase == VRELinkPhase::awaitingBank)
        return code == VRERemoteCommandBank && size == remote_bank_metadata_size ? VRERemoteAction::bank
                                                                                 : VRERemoteAction::ignore;
    if (phase == VRELinkPhase::awaitingPatch) {
        if (code == VRERemoteCommandSave) return VRERemoteAction::savedBeforeTheChange;
        return code == VRERemoteCommandPatch && size == remote_patch_dump_size ? VRERemoteAction::patchDump
                                                                               : VRERemoteAction::ignore;
    }
    // Reached only in phases that hold a patch. A bank or a dump nobody asked for matches no case
    // and ends as ignore.
    switch (code) {
        case VRERemoteCommandSelectPatch:
            return VRERemoteAction::patchChanged;
        case VRERemoteCommandSave:
            return VRERemoteAction::saved;
        case VRERemoteCommandFocus:
            // The session uses this byte as an index into the module table, so it must stay below
            // the module count.
            return size >= 2 && payload[1] < synth_metapatch_module_size ? VRERemoteAction::focus
                                                                         : VRERemoteAction::ignore;
        case VRERemoteCommandPatchName:
            return size >= 2 ? VRERemoteAction::patchName : VRERemoteAction::ignore;
        case VRERemoteCommandBankBegin:
        case VRERemoteCommandBankWritePatch:
        case VRERemoteCommandBankReadPatch:
        case VRERemoteCommandBankEmptyPatches:
            return VRERemoteAction::bankOperation;
        default:
            break;
    }
    if (code <= remote_module_update_last_code && size >= 3) return VRERemoteAction::moduleUpdate;
    return VRERemoteAction::ignore;
}

// Only the shorter length is compared: "1.3" against "1.2.0" compares three bytes, and the third
// differs. expected must not be null.
VREHandshakeResult VRECheckHandshakeAnswer(const uint8_t* data, unsigned size, const char* expected) {
    char version[remote_handshake_version_max + 1];
    if (data == nullptr || !remote_parse_handshake_answer(data, size, version)) return VREHandshakeResult::notAnAnswer;
    const size_t length = std::strlen(version);
    const size_t expectedLength = std::strlen(expected);
    const size_t compared = length < expectedLength ? length : expectedLength;
    return std::memcmp(version, expected, compared) == 0 ? VREHandshakeResult::matching
                                                         : VREHandshakeResult::mismatching;
}

bool VREPatchNameIsPlaceholder(const char* name) {
    if (name == nullptr) return false;
    // The limit of 16 is longer than either text, so the terminator is compared too: "(empty) 2"
    // is an ordinary name.
    return std::strncmp(name, "(empty)", 16) == 0 || std::strncmp(name, "(random)", 16) == 0;
}

void VREDefaultPatchName(int patchNumber, char (&name)[17]) {
    std::snprintf(name, sizeof name, "User%d", patchNumber + 1);
}

int VRESnapshotPeriodMs(int feedbackSpeed) {
    switch (feedbackSpeed) {
        case 0:
            return 30;
        case 1:
            return 100;
        default:
            return 0;
    }
}

// An unmodified patch or a save on its way settles it under both policies. Under always, the
// device's flag is not consulted.
VRELeaveQuestion VRELeaveQuestionFor(VRELeavePolicy policy, bool modified, bool deviceAsks, bool saveOnItsWay) {
    if (!modified || saveOnItsWay) return VRELeaveQuestion::none;
    if (policy == VRELeavePolicy::always) return VRELeaveQuestion::saveDiscardCancel;
    return deviceAsks ? VRELeaveQuestion::discardYesNo : VRELeaveQuestion::none;
}

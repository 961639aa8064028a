#pragma once
// The link controller's decisions that need no framework: which received payloads
// the editor takes in which link state, the handshake's version check and the
// default name a patch gets when it is saved. Plain C++17.
#include <cstdint>

#include "link/remote_protocol.h"

// The firmware version the editor was made for; a device must answer with it.
inline constexpr const char* VREExpectedDeviceVersion = remote_firmware_version;

// What the editor does with one received payload.
enum class VRERemoteAction : uint8_t {
    ignore,
    chunk,                // 0x80: feed the reassembly reader
    screenContents,       // 0x88: to the presenter
    bank,                 // 0x81 bank metadata
    patchDump,            // 0x82
    patchChanged,         // 0x83
    saved,                // 0x84
    savedBeforeTheChange, // 0x84 with a name while the next patch is awaited: a save of the patch left
    focus,                // 0x85
    snapshot,             // 0x86
    patchName,            // 0x87
    bankOperation,        // 0xE0, 0xE2, 0xE3, 0xE4
    moduleUpdate,         // 0x00..0x3F, shape only; the patch decides the rest
};

// The link's phase: exactly one at a time. The editor takes edits only while ready.
enum class VRELinkPhase : uint8_t {
    disconnected,
    awaitingBank,  // connected; the bank's names are asked for
    awaitingPatch, // the bank is in; the current (or the selected) patch is asked for
    ready,
    saving,        // a save went out; its answer is awaited
    importSaving,  // an imported patch waits for its save
    bankOperation, // a bank import, reset or export runs
};

// Whether the editor holds a current patch in this phase (it may still not take edits).
constexpr bool VREPhaseHasPatch(VRELinkPhase phase) {
    return phase == VRELinkPhase::ready || phase == VRELinkPhase::saving || phase == VRELinkPhase::importSaving ||
           phase == VRELinkPhase::bankOperation;
}

// Sizes, codes and the phase decide; nothing is read beyond `size` bytes.
VRERemoteAction VREClassifyRemotePayload(VRELinkPhase phase, const uint8_t* payload, unsigned size);

enum class VREHandshakeResult : uint8_t {
    notAnAnswer, // another header, too short, or a version text over 64 bytes
    matching,
    mismatching,
};

// data: the SysEx data bytes between F0 and F7. A version text that agrees with
// `expected` as far as either goes counts as matching (so "1.2" and "1.2.0-b" do); an
// answer that is not a version text of 1 to 64 ASCII characters is not an answer.
VREHandshakeResult VRECheckHandshakeAnswer(const uint8_t* data, unsigned size,
                                           const char* expected = VREExpectedDeviceVersion);

// Whether a patch name is one the device gives to slots nobody has named
// ("(empty)", "(random)"), compared over at most 16 characters.
bool VREPatchNameIsPlaceholder(const char* name);

// "User<number + 1>", at most 16 characters and always 0-terminated.
void VREDefaultPatchName(int patchNumber, char (&name)[17]);

// Snapshot poll period in milliseconds for a feedback speed (0 normal, 1 slow,
// anything else off); 0 means no polling.
int VRESnapshotPeriodMs(int feedbackSpeed);

// When the user is asked before the editor leaves the current patch (another slot, the
// link ending, the window closing).
enum class VRELeavePolicy : uint8_t {
    always,         // an edited patch is never left without the user's word
    whenDeviceAsks, // only when the device sets its "confirm discard" flag
};
enum class VRELeaveQuestion : uint8_t {
    none,
    saveDiscardCancel, // "Save changes to 'NAME'?": Save, Discard, Cancel
    discardYesNo,      // "Discard changes?": Yes leaves, No stays
};
// modified: the patch holds edits not stored in its slot; saveOnItsWay: a save the user asked
// for has not gone out yet (leaving sends it first, so nothing is lost).
VRELeaveQuestion VRELeaveQuestionFor(VRELeavePolicy policy, bool modified, bool deviceAsks, bool saveOnItsWay);

// A software stand-in for the Velorin: the device's half of the SysEx conversation.
//
// It takes raw MIDI bytes (splitting them into SysEx messages itself) and hands every
// message it sends, as raw MIDI bytes from F0 to F7, to an output callback. It has no
// thread and no clock of its own: callers pass the time in milliseconds, and answers
// leave through the callback when process() runs at or after their due time, so the
// same core serves tests (driven step by step) and the ports (driven by a thread).
// Not thread-safe; the owner serialises calls.
//
// Plain C++17; all buffers on the traffic path have fixed sizes.
#pragma once

#include "sim/bank_store.h"
#include "link/chop.h"
#include "model/metapatch.h"
#include "link/midi_sysex.h"
#include "model/random.h"
#include "link/remote_protocol.h"
#include "sim/screen.h"
#include "link/snapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Misbehaviour for tests; everything is off by default.
struct VRESimFaults {
    double drop = 0.0;                             // fraction of messages lost, in each direction
    unsigned lose_first = 0;                       // the first so many messages from the editor are lost
    unsigned delay_ms = 0;                         // every answer leaves this much later
    double duplicate = 0.0;                        // fraction of outgoing messages sent twice
    double corrupt = 0.0;                          // fraction of outgoing messages with one data byte altered
    bool ignore_saves = false;                     // never answer a save
    std::string version = remote_firmware_version; // version text of the handshake answer
    int64_t disappear_after_ms = -1;               // vanish this long after the first call; < 0 never
};

// Where the protocol lets a device choose, both choices. The defaults are the device's own.
struct VRESimChoices {
    // After a patch change (the editor's selection or its own user's) the dump goes out
    // unasked; otherwise the device waits for the editor's request.
    bool dump_unasked = true;
    // Snapshot answers carry what changed since the previous answer, whoever asked and
    // across handshakes; otherwise a handshake restarts them from the whole image.
    bool snapshot_baseline_kept = true;
    // Its user's knob is reported as a run of the module's parameters around the one
    // turned, rather than that parameter alone.
    bool edit_runs = false;
    // A save is confirmed by the command code alone, without the name stored.
    bool saved_without_name = false;
    // A single stored slot is acknowledged with its index given twice, as a range.
    bool stored_as_range = false;
    // An empty slot read in a bank export is sent as its patch record, not as a run of
    // empty slots.
    bool empty_slots_as_patches = false;
    // "Patch changed" carries the new patch number after the command code.
    bool changed_with_number = false;
};

// The choices that differ from the defaults, as the command-line flags name them without
// their dashes, separated by commas; "defaults" when none do.
std::string VRESimChoicesText(const VRESimChoices& choices);
// Sets the choice one flag names (without its dashes); false for a name it does not know.
bool VRESimChoiceSet(const std::string& name, VRESimChoices& choices);
// Reads a text made by VRESimChoicesText into choices, starting from the defaults; false,
// naming the word in unknown, for one it does not know.
bool VRESimChoicesParse(const std::string& text, VRESimChoices& choices, std::string& unknown);
// One line per choice flag, for a usage text.
std::string VRESimChoicesHelp();

struct VRESimOptions {
    uint32_t seed = 1;
    unsigned random_patches = 36;    // bank slots filled with seeded random patches
    unsigned chunk_threshold = 1024; // longer answers travel as chunks
    bool confirm_discard = false;    // flag bit 1 of the patch dump
    std::string bank_path;           // loaded at start and written after every change; a file
                                     // that exists but does not load is never written (bankError)
    VRESimFaults faults;
    VRESimChoices choices;
};

class VRESimDevice {
public:
    using Output = std::function<void(const uint8_t* message, unsigned size)>;

    static constexpr unsigned bank_size = VRESimBankStore::size;
    // Compressed screen bytes carried by one 0x88 packet.
    static constexpr unsigned screen_packet_data = 120;
    // Every so many answers the whole snapshot image or screen goes out again, so a lost
    // answer leaves stale bytes for a moment only.
    static constexpr unsigned snapshot_refresh_interval = 100;
    static constexpr unsigned screen_refresh_interval = 50;

    explicit VRESimDevice(const VRESimOptions& options = VRESimOptions());
    ~VRESimDevice();
    VRESimDevice(const VRESimDevice&) = delete;
    VRESimDevice& operator=(const VRESimDevice&) = delete;

    void setOutput(Output output) { output_ = std::move(output); }

    // Raw MIDI bytes from the editor.
    void receive(const uint8_t* bytes, unsigned size, uint32_t now_ms);
    // Sends what has come due and runs timed faults. Call it often.
    void process(uint32_t now_ms);

    // The device's own user.
    // Turns a knob: sets parameter param of module index module_index and reports it as
    // a single-parameter update; whole_module reports the whole module instead.
    bool userEdit(uint8_t module_index, uint8_t param, uint8_t value, uint32_t now_ms, bool whole_module = false);
    // Nudges a randomly chosen continuous parameter of the current patch, as a person
    // turning a knob on the device would. False when the patch has no such parameter.
    bool userTurnRandomKnob(uint32_t now_ms);
    void userSelectPatch(unsigned index, uint32_t now_ms);
    void userFocus(uint8_t module_index, uint32_t now_ms);
    void userRename(const char* name, uint32_t now_ms);
    void userSave(uint32_t now_ms);

    // The port vanishes: nothing is answered or sent any more.
    void disappear() { vanished_ = true; }
    bool vanished() const { return vanished_; }
    // Why the bank file could not be loaded or saved, or empty. After a failed load the
    // device runs on its own bank and never writes the file.
    const std::string& bankError() const { return bank_.error(); }

    // Inspection for tests and the screen.
    const synth_patch_t& currentPatch() const { return current_; }
    unsigned currentPatchNumber() const { return current_number_; }
    bool modified() const { return modified_; }
    const synth_patch_t& bankPatch(unsigned index) const { return bank_[index < bank_size ? index : 0]; }
    uint8_t focusedModule() const { return focus_; }
    bool bankOperationActive() const { return bank_operation_; }
    unsigned keepAliveCount() const { return keep_alives_; }
    // Live module updates accepted from the editor (whole patches not counted).
    unsigned editorEditCount() const { return editor_edits_; }
    uint32_t lastSignOfLife() const { return last_alive_ms_; }
    unsigned pendingMessages() const { return queue_count_; }
    const VRESimScreen& screen() const { return screen_; }
    // The snapshot the device would report at now_ms.
    synth_patch_snapshot_t snapshotAt(uint32_t now_ms);
    void renderScreen();
    // The snapshot image as the editor should hold it after the last answer.
    const uint8_t* lastSnapshotImage() const { return snapshot_sent_; }

private:
    struct Slot;

    // Dispatch of what the editor sends (device.cpp).
    void handleMessage(const uint8_t* data, unsigned size, uint32_t now);
    void handlePayload(const uint8_t* p, unsigned n, uint32_t now, bool reassembled);
    void handleModuleUpdate(const uint8_t* p, unsigned n);
    void sendBank(uint32_t now);
    void sendDump(uint32_t now);
    void sendSaved(uint32_t now);
    void select(unsigned index);
    void setName(const char* name, unsigned max_len);
    void storeCurrent();

    // The editor's bank operation: patches written, emptied and read one by one
    // (device_bank_operation.cpp).
    void handleBankWrite(const uint8_t* p, unsigned n, uint32_t now);
    void handleBankEmpty(const uint8_t* p, unsigned n, uint32_t now);
    void handleBankRead(const uint8_t* p, unsigned n, uint32_t now);
    void sendStored(uint8_t first, uint8_t last, uint32_t now);

    // Feedback signals: value-source levels, triggers, gates and modulated parameters
    // (device_feedback.cpp).
    void sendSnapshot(uint32_t now);

    // The display's contents as difference frames (device_screen.cpp).
    void sendScreen(uint32_t now);

    // Everything outgoing passes the fault queue (device_output.cpp).
    void sendPayload(const uint8_t* payload, unsigned size, uint32_t now);
    void sendRaw(const uint8_t* message, unsigned size, uint32_t now);
    void enqueue(const uint8_t* message, unsigned size, uint32_t due);
    bool chance(double p);

    VRESimOptions options_;
    Output output_;
    synth_random_t rng_;

    VRESimBankStore bank_;
    synth_patch_t current_;
    unsigned current_number_ = 0;
    bool modified_ = false;
    uint8_t focus_ = 0;
    bool bank_operation_ = false;
    // The operation stored into the current patch's slot.
    bool bank_current_written_ = false;

    // Last edited parameter, for the screen; 0xFF when none yet.
    uint8_t last_module_ = 0xFF;
    uint8_t last_param_ = 0;

    midi_sysex_buffer<4096> parser_;
    chop_reader_buffered<8192> chunks_;

    uint8_t snapshot_sent_[synth_patch_snapshot_image_size] = {};
    bool snapshot_full_due_ = true;
    unsigned snapshot_answers_ = 0;

    VRESimScreen screen_;
    uint8_t screen_sent_[vre_sim_screen_size] = {};
    bool screen_full_due_ = true;
    unsigned screen_answers_ = 0;

    unsigned lost_first_ = 0;
    unsigned keep_alives_ = 0;
    unsigned editor_edits_ = 0;
    uint32_t last_alive_ms_ = 0;
    bool started_ = false;
    uint32_t start_ms_ = 0;
    bool vanished_ = false;

    // Outgoing messages waiting for their due time, in order.
    std::unique_ptr<Slot[]> queue_;
    unsigned queue_head_ = 0;
    unsigned queue_count_ = 0;
};

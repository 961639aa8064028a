#pragma once
// The step machine of a bank transfer: a whole bank written into the device (an import,
// or a reset with default patches) or read out of it (an export), one entry or one run of
// empty entries per step. Each step waits for the device's answer; an answer paces the
// next step (50 ms after empty entries, 200 ms after a patch) and a watchdog repeats a
// step that went unanswered for 2 s. It is told of answers and timer events and says,
// through its host, what to send and what the screen shows; it owns no clock and no port.
// Plain C++17.
#include "model/metapatch.h"
#include "session/timers.h"

#include <cstdint>
#include <memory>

enum class VREBankOperation : uint8_t {
    none,
    import, // also a bank reset
    exportBank,
};

// How an operation ended.
enum class VREBankOutcome : uint8_t {
    finished,     // all 200 entries transferred and the end sent
    cancelled,    // the user stopped it; the end was sent
    disconnected, // the link went away under it
    noAnswer,     // the device stayed silent through every repeat the host allows
};

struct VREBankProgress {
    VREBankOperation operation = VREBankOperation::none;
    bool resetting = false;
    unsigned entry = 0; // 1 to 200: the entry being transferred
    unsigned total = synth_patch_bank_size;
    double fraction = 0.0; // 0 to 1
};

class VREBankTransferHost {
public:
    // One payload as a single live message.
    virtual void bankSend(const uint8_t* payload, unsigned size) = 0;
    // A long payload in chunks; false when it could not start (an earlier chunked payload
    // is still going out), in which case nothing was sent.
    virtual bool bankSendChunked(const uint8_t* payload, unsigned size) = 0;
    // Drops the rest of a chunked payload still going out.
    virtual void bankStopChunked() = 0;
    // The metadata of entries first..last (inclusive) changed: stored into the device by an
    // import, or read out of it by an export.
    virtual void bankEntriesDidChange(unsigned first, unsigned last) = 0;
    virtual void bankProgressDidChange(const VREBankProgress& progress) = 0;
    // The operation is over; operation() is none again.
    virtual void bankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) = 0;

protected:
    ~VREBankTransferHost() = default;
};

class VREBankTransfer {
public:
    static constexpr unsigned entries = synth_patch_bank_size;
    static constexpr unsigned emptyRunMax = 16;
    static constexpr unsigned stepEmptyMs = 50;
    static constexpr unsigned stepPatchMs = 200;
    static constexpr unsigned watchdogMs = 2000;
    // Times an unreadable exported entry is asked for again before it is kept as a
    // default patch.
    static constexpr unsigned unreadableRetries = 2;

    VREBankTransfer(VREBankTransferHost& host, VREScheduler& scheduler);

    // Starts writing entries (200 patches) into the device; every interpreted byte is
    // brought into its type's range first. False, changing nothing, while an operation runs.
    bool beginImport(const synth_patch_t* bank, bool resetting);
    // Starts writing count patches into the slots first to first + count - 1, leaving every
    // other slot as it is. False, changing nothing, while an operation runs or when the range
    // does not lie within the bank.
    bool beginImportRange(const synth_patch_t* patches, unsigned first, unsigned count);
    // Starts reading the device's bank. False while an operation runs.
    bool beginExport();
    // Stops the operation and tells the device it is over. An export's partial bank is
    // dropped; an import keeps the entries the device has acknowledged (index()).
    void cancel();
    // The link goes away: stops, telling the device the operation is over when the editor
    // leaves while the port is still open, and sending nothing when the port is gone.
    void abandon(bool endOnDevice = false);

    // A bank message from the device (0xE0, 0xE2, 0xE3, 0xE4); anything that does not
    // answer the step in progress is ignored.
    void received(const uint8_t* payload, unsigned size);
    void stepTimerDidFire();
    void watchdogDidFire();

    // Repeats of a step without a usable answer (silence, or an exported entry of the wrong
    // length) before the operation gives up; 0 never gives up (the editor, whose user can
    // cancel).
    void setMaxRepeats(unsigned repeats) { maxRepeats = repeats; }

    VREBankOperation operation() const { return op; }
    bool isResetting() const { return resetting; }
    bool isStarted() const { return started; }
    // Next entry to transfer; for an import, the device has acknowledged the entries from
    // firstEntry() up to it.
    unsigned index() const { return next; }
    // The entries the operation covers: first to end - 1 (the whole bank but for a range).
    unsigned firstEntry() const { return rangeFirst; }
    unsigned endEntry() const { return rangeEnd; }
    VREBankProgress progress() const;
    // The patches of the bank being sent or received; after a finished export, the device's
    // bank, kept until the next operation begins.
    const synth_patch_t& entry(unsigned i) const { return bank[i < entries ? i : 0]; }
    const synth_patch_t* bankData() const { return bank.get(); }
    bool hasExportedBank() const { return exported; }
    // Exported entries that never read as a patch and were kept as default patches.
    unsigned unreadableEntries() const { return unreadable; }

    // Whether an import sends entry i as an empty slot: an untouched default patch, byte
    // for byte, so that a patch that only looks like one is never replaced by the default.
    static bool isEmptyEntry(const synth_patch_t& patch);

private:
    void begin(VREBankOperation operation);
    void sendBegin();
    void step();
    void continueImporting();
    void continueExporting();
    void receiveReady();
    void receiveStored(const uint8_t* payload, unsigned size);
    void receivePatch(const uint8_t* payload, unsigned size);
    void receiveEmptyRun(const uint8_t* payload, unsigned size);
    // An answer moved the operation on: the next step after pace ms.
    void advance(unsigned paceMs);
    void finish(VREBankOutcome outcome, bool sendEnd);
    void sendEnd();
    void stopTimers();
    void report();

    VREBankTransferHost& host;
    VREScheduler& scheduler;

    VREBankOperation op = VREBankOperation::none;
    bool resetting = false;
    bool started = false;
    bool exported = false;
    unsigned next = 0;
    unsigned rangeFirst = 0, rangeEnd = entries;
    // Last entry of the import step in flight; an acknowledgement never goes past it.
    unsigned inFlightLast = 0;
    unsigned unreadableAnswers = 0;
    unsigned unreadable = 0;
    unsigned repeats = 0;
    unsigned maxRepeats = 0;
    std::unique_ptr<synth_patch_t[]> bank{new synth_patch_t[entries]()};
};

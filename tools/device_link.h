// The editor core hosted on a real clock over a raw MIDI pair, for programs without a
// window (velorin-tool's device commands, the bank transfer benchmark): the handshake and
// version check, the link until the editor is ready, and one bank operation, with what the
// core reports handed to the caller. Plain C++17 and POSIX.
#pragma once

#include "session/bank_transfer.h"
#include "link/fifo.h"
#include "session/handshake.h"
#include "session/link_rules.h"
#include "link/live_frame.h"
#include "link/midi_sysex.h"
#include "ports/raw_midi_stream.h"
#include "session/session.h"
#include "session/virtual_clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class VREDeviceLink : private VRELinkPort, private VRESessionListener {
public:
    // How long each stage may take before the link gives up.
    struct Limits {
        unsigned handshakeMs = 5000;
        unsigned readyMs = 15000;
        // Watchdog repeats of one bank step without any answer (2 s each).
        unsigned bankRepeats = 5;
    };

    VREDeviceLink();
    ~VREDeviceLink();

    Limits limits;
    // Progress of a bank operation, on the calling thread.
    std::function<void(const VREBankProgress&)> onProgress;

    // Opens the pair (in: the device's messages, out: ours), checks the device's version
    // and waits until the bank and current patch have arrived. False with error() set.
    bool open(const std::string& inPath, const std::string& outPath);
    // Runs one bank operation to its end. The bank must hold 200 patches for an import.
    // False with error() set when it did not finish.
    bool importBank(const synth_patch_t* bank, bool resetting);
    bool exportBank();
    // Asks a running bank operation to end on the device (0xE1) as Cancel does; the call
    // running it then returns false with interrupted() true. Safe from a signal handler.
    void requestStop() { stopRequested.store(true); }
    bool interrupted() const { return stoppedOnRequest; }
    // The device's bank after a finished export (200 patches).
    const synth_patch_t* exportedBank() const;
    // Entries the device acknowledged in the last import.
    unsigned acknowledgedEntries() const { return acknowledged; }
    unsigned unreadableEntries() const;
    void close();

    const std::string& error() const { return why; }
    // Milliseconds since open().
    uint32_t nowMs() const;

private:
    // VRELinkPort
    void send(const uint8_t* message, unsigned size) override;
    bool stillExists() override;
    // VRESessionListener
    VRESessionSettings sessionSettings() override;
    void sessionDidDisconnect() override { disconnected = true; }
    void sessionBankOperationDidProgress(const VREBankProgress& progress) override;
    void sessionBankOperationDidEnd(VREBankOperation operation, VREBankOutcome outcome) override;

    // Advances the clock to the real time and hands over what arrived; waits up to maxWaitMs
    // for more first.
    void pump(unsigned maxWaitMs);
    bool runUntil(const std::function<bool()>& done, unsigned maxMs);
    bool runBank();
    bool greet();

    VRERawMidiStream stream{VRERawMidiStream::End::editor};
    VREVirtualClock clock;
    VRESession session{*this, clock, *this};
    VREHandshake handshake{*this, clock};
    int64_t startedAt = 0;

    // Filled by the reading thread, emptied by pump(), both under the lock.
    std::mutex lock;
    std::condition_variable arrived;
    fifo_buffered<remote_packet_t, 64> inbox;
    fifo_buffered<VREHandshakeMessage, 4> handshakeInbox;
    unsigned dropped = 0;
    // The reading thread's own.
    midi_sysex_buffer<remote_packet_capacity> splitter;
    // pump()'s own.
    remote_packet_t packet;
    VREHandshakeMessage handshakeMessage;

    static_assert(std::atomic<bool>::is_always_lock_free, "requestStop() is called from signal handlers");
    std::atomic<bool> stopRequested{false};
    bool stoppedOnRequest = false;
    bool disconnected = false;
    bool ended = false;
    VREBankOutcome outcome = VREBankOutcome::finished;
    unsigned acknowledged = 0;
    std::string why;
};

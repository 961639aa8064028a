/*
 * Runs the editor session over a pair of raw MIDI paths, without a window. Bytes arrive on the
 * stream's reading thread, which cuts them into messages and queues them under the lock; pump()
 * takes them out on the calling thread and hands them to the handshake and the session. open() has
 * to succeed first, as it sets the time base, checks the version and waits until the session is
 * ready. The bank operations then block in loops around pump(), and a failure leaves its reason in
 * why.
 */
#include "tools/device_link.h"

#include "session/link_rules.h"
#include "link/live_frame.h"
#include "link/remote_protocol.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

VREDeviceLink::VREDeviceLink() {
    // One clock serves both the handshake and the session, so the timer's id decides who is told.
    clock.onTimer = [this](VRETimerId id) {
        if (id == VRETimerId::handshake)
            handshake.timerDidFire();
        else
            session.timerDidFire(id);
    };
}

VREDeviceLink::~VREDeviceLink() { close(); }

// Cut to 32 bits, so the value wraps after about 49.7 days. Times must be compared by the sign of
// their difference, not by size.
uint32_t VREDeviceLink::nowMs() const { return uint32_t(monotonicMs() - startedAt); }

bool VREDeviceLink::open(const std::string& inPath, const std::string& outPath) {
    // Set before anything reads nowMs(), which counts from here.
    startedAt = monotonicMs();
    if (!stream.openInput(inPath)) {
        why = "cannot open " + inPath + " for reading (" + std::strerror(errno) + ")";
        return false;
    }
    if (!stream.openOutput(outPath)) {
        // A FIFO without a reader, or a device node without a device behind it.
        why = "cannot open " + outPath + " for writing (" +
              (errno == ENXIO || errno == 0 ? std::string("nobody reads it; is the device connected?")
                                            : std::string(std::strerror(errno))) +
              ")";
        return false;
    }
    // Started only once both paths are open. The callback runs on the reading thread, so it must
    // not call the session or the handshake; the queues are the only way across.
    stream.start([this](const uint8_t* bytes, unsigned size) {
        // The reading thread cuts the stream into messages; live messages are unescaped into
        // the fixed queue, anything else short enough to be the handshake's answer is kept
        // whole for the handshake.
        for (unsigned i = 0; i < size; ++i)
            splitter.process(bytes[i], [this](const uint8_t* data, unsigned n, bool error) {
                if (error) return;
                remote_packet_t packet;
                if (remote_frame_read(data, n, packet)) {
                    std::lock_guard<std::mutex> guard(lock);
                    // With a full queue the message is counted as dropped; the reading thread does
                    // not wait for room.
                    if (!inbox.push(packet)) ++dropped;
                    arrived.notify_one();
                    return;
                }
                VREHandshakeMessage message;
                if (!message.assign(data, n)) return;
                std::lock_guard<std::mutex> guard(lock);
                handshakeInbox.push(message);
                arrived.notify_one();
            });
    });
    // The session starts only after the versions matched, so a mismatching device is never sent
    // session messages.
    if (!greet()) return false;
    session.start();
    // A disconnect ends the wait early and makes runUntil() return true, hence the second test of
    // disconnected.
    if (!runUntil([this] { return session.isReady() || disconnected; }, limits.readyMs) || disconnected) {
        why = disconnected ? "the device went away" : "the device did not send its bank and current patch";
        return false;
    }
    return true;
}

bool VREDeviceLink::greet() {
    handshake.start(limits.handshakeMs);
    // The handshake gives up by itself at its limit; a vanished device ends the wait sooner.
    runUntil([this] { return !handshake.isWaiting() || stream.vanished(); }, limits.handshakeMs + 1000);
    switch (handshake.state()) {
        case VREHandshakeState::matching:
            return true;
        case VREHandshakeState::mismatching:
            why = std::string("the device runs version \"") + handshake.deviceVersion() +
                  "\"; this program works with version \"" + VREExpectedDeviceVersion + "\"";
            return false;
        default:
            // The handshake may still be waiting here when the stream vanished, so it is ended
            // explicitly.
            handshake.cancel();
            why = stream.vanished() ? "the device went away" : "the device did not answer";
            return false;
    }
}

// Due timers fire before the messages are handled, and handshake answers go before live messages.
void VREDeviceLink::pump(unsigned maxWaitMs) {
    {
        std::unique_lock<std::mutex> guard(lock);
        // Wakes early for a message, or for the next timer.
        arrived.wait_for(guard, std::chrono::milliseconds(maxWaitMs),
                         [this] { return !inbox.empty() || !handshakeInbox.empty(); });
    }
    const uint32_t now = nowMs();
    // The unsigned difference stays right across the wrap: with the clock at 0xFFFFFFFE and now at
    // 3 it advances by 5. The signed test skips the step when no time has passed.
    if (int32_t(now - clock.nowMs()) > 0) clock.advance(now - clock.nowMs());
    for (;;) {
        {
            // The lock covers only the pop, so the reading thread can queue more while a message
            // is being handled.
            std::lock_guard<std::mutex> guard(lock);
            if (!handshakeInbox.pop(handshakeMessage)) break;
        }
        handshake.receive(handshakeMessage.data, handshakeMessage.size);
    }
    for (;;) {
        bool got = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            got = inbox.pop(packet);
        }
        if (!got) break;
        session.processRemoteResponse(packet.data, packet.size);
    }
}

// done() is tested before the deadline, so a condition that is already true succeeds even with
// maxMs 0, and one met during the last pump() still counts.
bool VREDeviceLink::runUntil(const std::function<bool()>& done, unsigned maxMs) {
    const uint32_t deadline = nowMs() + maxMs;
    while (!done()) {
        if (int32_t(nowMs() - deadline) >= 0) return false;
        pump(1);
    }
    return true;
}

bool VREDeviceLink::importBank(const synth_patch_t* bank, bool resetting) {
    if (!session.importBank(bank, resetting)) {
        why = "the editor is not ready for a bank operation";
        return false;
    }
    return runBank();
}

bool VREDeviceLink::exportBank() {
    if (!session.exportBank()) {
        why = "the editor is not ready for a bank operation";
        return false;
    }
    return runBank();
}

bool VREDeviceLink::runBank() {
    ended = false;
    session.setBankRepeatLimit(limits.bankRepeats);
    // The core ends every operation itself: on the last entry, on a vanished port (the tick
    // checks once a second) or after the repeats allowed.
    stoppedOnRequest = false;
    while (!ended) {
        // The exchange clears the request while reading it, so one request cancels once. The loop
        // goes on afterwards, because pump() must run until the session reports the end.
        if (stopRequested.exchange(false)) {
            stoppedOnRequest = true;
            session.cancelBankOperation();
        }
        pump(1);
    }
    // Set by the same callback that set ended, so it belongs to this operation.
    switch (outcome) {
        case VREBankOutcome::finished:
            return true;
        case VREBankOutcome::disconnected:
            why = "the device went away during the transfer";
            break;
        case VREBankOutcome::noAnswer:
            why = "the device stopped answering during the transfer";
            break;
        case VREBankOutcome::cancelled:
            why = stoppedOnRequest ? "interrupted; the transfer was ended on the device" : "the transfer was stopped";
            break;
    }
    return false;
}

// Null until the session holds an exported bank, so callers must check.
const synth_patch_t* VREDeviceLink::exportedBank() const {
    return session.hasExportedBank() ? session.bankTransfer().bankData() : nullptr;
}

unsigned VREDeviceLink::unreadableEntries() const { return session.bankTransfer().unreadableEntries(); }

// Also called by the destructor, so it can run twice, or after an open() that failed halfway;
// whatever is added here must bear that.
void VREDeviceLink::close() {
    if (session.isConnected()) {
        // Lets the last messages (the end of a bank operation) leave before the ports close.
        session.stop();
    }
    stream.stop();
    stream.close();
}

void VREDeviceLink::send(const uint8_t* message, unsigned size) { stream.write(message, size); }

bool VREDeviceLink::stillExists() { return !stream.vanished(); }

VRESessionSettings VREDeviceLink::sessionSettings() {
    VRESessionSettings settings;
    // No feedback polling: nothing would show it.
    settings.feedbackSpeed = 2;
    return settings;
}

void VREDeviceLink::sessionBankOperationDidProgress(const VREBankProgress& progress) {
    if (onProgress) onProgress(progress);
}

// Setting ended is what lets runBank() leave its loop. Only an import updates the acknowledged
// count, so a later export leaves it as it was.
void VREDeviceLink::sessionBankOperationDidEnd(VREBankOperation operation, VREBankOutcome how) {
    ended = true;
    outcome = how;
    if (operation == VREBankOperation::import) acknowledged = session.bankTransfer().index();
}

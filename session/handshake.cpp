/*
 * Runs the version exchange as a small state machine. start() arms the repeat timer and sends the
 * request, timerDidFire() sends it again or gives up, and receive() settles it by the answer. Both
 * outcomes go through end().
 */
#include "session/handshake.h"

#include "link/remote_protocol.h"

#include <cstring>

bool VREHandshakeMessage::assign(const uint8_t* bytes, unsigned count) {
    if (bytes == nullptr || count > sizeof data) return false;
    std::memcpy(data, bytes, count);
    size = count;
    return true;
}

VREHandshake::VREHandshake(VRELinkPort& p, VREScheduler& s) : port(p), scheduler(s) {}

void VREHandshake::start(unsigned limitMs) {
    current = VREHandshakeState::waiting;
    version[0] = '\0';
    limit = limitMs;
    startedAt = scheduler.nowMs();
    scheduler.startTimer(VRETimerId::handshake, repeatPeriodMs);
    sendRequest();
}

void VREHandshake::cancel() {
    scheduler.stopTimer(VRETimerId::handshake);
    current = VREHandshakeState::idle;
}

bool VREHandshake::receive(const uint8_t* data, unsigned size) {
    if (current != VREHandshakeState::waiting) return false;
    const VREHandshakeResult result = VRECheckHandshakeAnswer(data, size);
    if (result == VREHandshakeResult::notAnAnswer) return false;
    // The check above keeps no text, so the answer is parsed again for deviceVersion(), before
    // end() lets onEnd read it.
    if (!remote_parse_handshake_answer(data, size, version)) version[0] = '\0';
    end(result == VREHandshakeResult::matching ? VREHandshakeState::matching : VREHandshakeState::mismatching);
    return true;
}

void VREHandshake::timerDidFire() {
    if (current != VREHandshakeState::waiting) return;
    // The limit is tested only on a tick: 1200 ms ends at the tick near 1500 ms.
    if (limit != 0 && scheduler.nowMs() - startedAt >= limit) {
        end(VREHandshakeState::noAnswer);
        return;
    }
    sendRequest();
}

void VREHandshake::sendRequest() {
    uint8_t request[remote_handshake_request_size];
    const unsigned size = remote_build_handshake_request(request);
    port.send(request, size);
}

void VREHandshake::end(VREHandshakeState how) {
    // State and timer are settled before onEnd runs, so the callback sees the result in state()
    // and may call start().
    scheduler.stopTimer(VRETimerId::handshake);
    current = how;
    if (onEnd) onEnd(how);
}

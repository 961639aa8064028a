#pragma once
// The version handshake before the link: the request goes out at once and again every
// 500 ms (a request or its answer may be lost), until the device answers or, when a limit
// is given, that long has passed. The answer's version decides whether the link may start.
// The connection screen and velorin-tool's device commands both run it; it sends through
// the link port and times itself on the scheduler's handshake timer. Plain C++17.
#include "session/link_rules.h"
#include "session/session.h"
#include "session/timers.h"

#include <cstdint>
#include <functional>

enum class VREHandshakeState : uint8_t {
    idle,        // not started, or cancelled
    waiting,     // the request repeats
    matching,    // the device answered with the expected version
    mismatching, // the device answered with another version
    noAnswer,    // the limit passed without an answer
};

// One received SysEx message that may be the answer, copied whole (the data bytes between F0
// and F7) for the thread that runs the handshake.
struct VREHandshakeMessage {
    uint8_t data[remote_handshake_answer_max_size];
    unsigned size = 0;
    // False, keeping nothing, for a message too long to be an answer.
    bool assign(const uint8_t* bytes, unsigned count);
};

class VREHandshake {
public:
    static constexpr unsigned repeatPeriodMs = 500;

    VREHandshake(VRELinkPort& port, VREScheduler& scheduler);

    // Called once when the handshake ends by itself: an answer, or the limit. Not on cancel().
    std::function<void(VREHandshakeState)> onEnd;

    // Sends the request and repeats it; limitMs 0: no limit. A running handshake starts over.
    void start(unsigned limitMs = 0);
    // Stops repeating; an answer that arrives later is ignored.
    void cancel();
    // One received SysEx message, the data bytes between F0 and F7. Anything but an answer
    // while waiting changes nothing. True when it ended the handshake.
    bool receive(const uint8_t* data, unsigned size);
    // The scheduler's handshake timer fired.
    void timerDidFire();

    VREHandshakeState state() const { return current; }
    bool isWaiting() const { return current == VREHandshakeState::waiting; }
    // The version text of the last answer, empty before one.
    const char* deviceVersion() const { return version; }

private:
    void sendRequest();
    void end(VREHandshakeState how);

    VRELinkPort& port;
    VREScheduler& scheduler;
    VREHandshakeState current = VREHandshakeState::idle;
    uint32_t startedAt = 0;
    unsigned limit = 0;
    char version[remote_handshake_version_max + 1] = {};
};

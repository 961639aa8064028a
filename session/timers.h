#pragma once
// The editor core's timers and the clock that runs them. The core names its timers and
// says when to start and stop them; whoever hosts it (the application's timers, or a
// virtual clock in tests) calls back when one fires. Plain C++17.
#include <cstdint>

enum class VRETimerId : uint8_t {
    tick,            // 100 ms, periodic: port watch, keep-alive, request repeats
    transaction,     // 30 ms, one-shot: propagates the pending update
    snapshot,        // 30 or 100 ms, periodic: feedback polling
    saveAfterImport, // 500 ms, one-shot
    presenter,       // 30 ms, periodic: screen-contents polling
    saveAfterNaming, // 500 ms, one-shot
    bankStep,        // 50 or 200 ms, one-shot: the next step of a bank transfer
    bankWatchdog,    // 2000 ms, one-shot
    chunk,           // 10 ms, periodic: paces chunked sends
    saveWatchdog,    // 5000 ms, one-shot: a save the device has not confirmed
    handshake,       // 500 ms, periodic: repeats the version request until answered
};
inline constexpr unsigned VRETimerCount = 11;

// One-shot timers stop themselves before they call back.
constexpr bool VRETimerIsOneShot(VRETimerId id) {
    return id == VRETimerId::transaction || id == VRETimerId::saveAfterImport || id == VRETimerId::saveAfterNaming ||
           id == VRETimerId::bankStep || id == VRETimerId::bankWatchdog || id == VRETimerId::saveWatchdog;
}

// Periodic timers in milliseconds, and the current time. Starting a running timer restarts it.
class VREScheduler {
public:
    virtual uint32_t nowMs() const = 0;
    virtual void startTimer(VRETimerId id, unsigned periodMs) = 0;
    virtual void stopTimer(VRETimerId id) = 0;
    virtual bool isTimerRunning(VRETimerId id) const = 0;

protected:
    ~VREScheduler() = default;
};

#pragma once
// Time advanced by hand: timers fire in the order they come due, so tests are
// deterministic, need no sleeps and no margins.
#include "session/timers.h"

#include <functional>

class VREVirtualClock : public VREScheduler {
public:
    std::function<void(VRETimerId)> onTimer;

    uint32_t nowMs() const override { return now; }
    void startTimer(VRETimerId id, unsigned periodMs) override;
    void stopTimer(VRETimerId id) override;
    bool isTimerRunning(VRETimerId id) const override;

    // Moves the time forward by ms, firing every timer that comes due on the way, earliest
    // first (ties in the order of their ids); a timer due again within the step fires again.
    void advance(uint32_t ms);

private:
    struct Timer {
        bool running = false;
        unsigned period = 0;
        uint32_t due = 0;
    };
    Timer timers[VRETimerCount];
    uint32_t now = 0;
};

/*
 * Keeps one slot per timer id and steps a millisecond count from one due time to the next, handing
 * control to onTimer at each stop.
 */
#include "session/virtual_clock.h"

void VREVirtualClock::startTimer(VRETimerId id, unsigned periodMs) {
    Timer& t = timers[unsigned(id)];
    t.running = true;
    // A period of 0 becomes 1; otherwise the timer would stay due at the same moment and advance
    // would never leave its loop.
    t.period = periodMs > 0 ? periodMs : 1;
    t.due = now + t.period;
}

void VREVirtualClock::stopTimer(VRETimerId id) { timers[unsigned(id)].running = false; }

bool VREVirtualClock::isTimerRunning(VRETimerId id) const { return timers[unsigned(id)].running; }

void VREVirtualClock::advance(uint32_t ms) {
    const uint32_t end = now + ms;
    for (;;) {
        int next = -1;
        for (unsigned i = 0; i < VRETimerCount; ++i) {
            const Timer& t = timers[i];
            // The signed difference keeps the order right when the 32-bit count wraps.
            if (t.running && int32_t(t.due - end) <= 0 && (next < 0 || int32_t(t.due - timers[next].due) < 0))
                next = int(i);
        }
        if (next < 0) break;
        Timer& t = timers[next];
        now = t.due;
        // Set before the call back, so that a restart or stop inside it wins.
        t.due = now + t.period;
        if (onTimer) onTimer(VRETimerId(next));
    }
    now = end;
}

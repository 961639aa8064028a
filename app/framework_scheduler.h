#pragma once
// The core's named timers on the framework's timers, for the message thread.
#include "session/timers.h"
#include "views/common/timer.h"

#include <functional>

class VREFrameworkScheduler : public VREScheduler {
public:
    VREFrameworkScheduler();
    ~VREFrameworkScheduler();

    // Called on the message thread when a timer fires.
    std::function<void(VRETimerId)> onTimer;

    uint32_t nowMs() const override;
    void startTimer(VRETimerId id, unsigned periodMs) override;
    void stopTimer(VRETimerId id) override;
    bool isTimerRunning(VRETimerId id) const override;
    void stopAll();

private:
    VRETimer timers[VRETimerCount];
};

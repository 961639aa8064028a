/*
 * Gives each timer id its own slot in a fixed array and reports every expiry through the one
 * onTimer callback, with the id of the slot that fired. The slots are wired once, at construction.
 */
#include "app/framework_scheduler.h"

VREFrameworkScheduler::VREFrameworkScheduler() {
    for (unsigned i = 0; i < VRETimerCount; ++i)
        timers[i].callback = [this, i] {
            // Tested at each expiry, so onTimer may be set later, and a timer firing without it
            // does nothing.
            if (onTimer) onTimer(VRETimerId(i));
        };
}

VREFrameworkScheduler::~VREFrameworkScheduler() { stopAll(); }

uint32_t VREFrameworkScheduler::nowMs() const { return juce::Time::getMillisecondCounter(); }

void VREFrameworkScheduler::startTimer(VRETimerId id, unsigned periodMs) {
    // The framework's timers belong to the message thread.
    JUCE_ASSERT_MESSAGE_THREAD
    timers[unsigned(id)].startTimer(int(periodMs));
}

void VREFrameworkScheduler::stopTimer(VRETimerId id) { timers[unsigned(id)].stopTimer(); }

bool VREFrameworkScheduler::isTimerRunning(VRETimerId id) const { return timers[unsigned(id)].isTimerRunning(); }

void VREFrameworkScheduler::stopAll() {
    for (auto& timer : timers) timer.stopTimer();
}

/*
 * Times the snapshot and screen requests and applies each snapshot answer to a running image.
 * Whether polling runs and whether its result is shown are separate matters: the timer drives the
 * first, enabled the second.
 */
#include "session/feedback_poller.h"

#include "session/link_rules.h"

VREFeedbackPoller::VREFeedbackPoller(VREFeedbackPollerHost& h, VREScheduler& s) : host(h), scheduler(s) {}

void VREFeedbackPoller::updateSpeed() {
    enabled = VRESnapshotPeriodMs(host.feedbackSpeed()) != 0 && active;
    if (scheduler.isTimerRunning(VRETimerId::snapshot)) {
        // A running poll goes on at the new period even if an inactive window has just cleared
        // enabled, since the image must keep following the device. An idle one starts only when
        // enabled.
        scheduler.stopTimer(VRETimerId::snapshot);
        restart();
    } else if (enabled) {
        restart();
    }
}

void VREFeedbackPoller::activeWindowStatusDidChange(bool isActive) {
    active = isActive || !host.feedbackFreezesWhenInactive();
    updateSpeed();
}

void VREFeedbackPoller::restart() {
    const int period = VRESnapshotPeriodMs(host.feedbackSpeed());
    // With the speed off no answer will replace what the views show, so they are told to clear it.
    if (period == 0) {
        scheduler.stopTimer(VRETimerId::snapshot);
        host.feedbackDidClear();
        return;
    }
    scheduler.startTimer(VRETimerId::snapshot, unsigned(period));
}

void VREFeedbackPoller::snapshotTimerDidFire() {
    // The host decides at each firing whether polling goes on.
    if (!host.snapshotRequestDue()) scheduler.stopTimer(VRETimerId::snapshot);
}

void VREFeedbackPoller::updatePresenter() {
    if (host.showsPresenter()) {
        if (!scheduler.isTimerRunning(VRETimerId::presenter))
            scheduler.startTimer(VRETimerId::presenter, presenterPeriodMs);
    } else {
        scheduler.stopTimer(VRETimerId::presenter);
    }
}

void VREFeedbackPoller::stop() {
    scheduler.stopTimer(VRETimerId::snapshot);
    scheduler.stopTimer(VRETimerId::presenter);
}

bool VREFeedbackPoller::receive(const uint8_t* diff, unsigned size, uint32_t now, bool show) {
    // The device sends differences from what it sent last, so every answer is applied to the
    // image; frozen feedback only stops showing it, else the image would go stale on thawing.
    receiver.process(diff, size, now);
    if (!enabled || !show) return false;
    shown = receiver.snapshot;
    return true;
}

#pragma once
// The feedback poller: the snapshot requests (every 30 or 100 ms, by the feedback speed,
// frozen while the window is inactive if the user asked so) and the screen-contents
// requests for the presenter (every 30 ms), and the snapshot image every answer is applied
// to. It is told of timer events and settings changes and asks through its host; it owns
// no clock and no port. Plain C++17.
#include "link/snapshot.h"
#include "link/snapshot_receiver.h"
#include "session/timers.h"

#include <cstdint>

class VREFeedbackPollerHost {
public:
    virtual int feedbackSpeed() = 0; // 0 normal, 1 slow, anything else off
    virtual bool feedbackFreezesWhenInactive() = 0;
    virtual bool showsPresenter() = 0;
    // A snapshot request is due: true while polling goes on, false stops it.
    virtual bool snapshotRequestDue() = 0;
    virtual void screenRequestDue() = 0;
    // What feedback the views show is no longer current.
    virtual void feedbackDidClear() = 0;

protected:
    ~VREFeedbackPollerHost() = default;
};

class VREFeedbackPoller {
public:
    static constexpr unsigned presenterPeriodMs = 30;

    VREFeedbackPoller(VREFeedbackPollerHost& host, VREScheduler& scheduler);

    // The speed setting or the window's activity changed.
    void updateSpeed();
    void activeWindowStatusDidChange(bool active);
    // Polls at the speed's period, or stops and clears the feedback when it is off.
    void restart();
    void snapshotTimerDidFire();
    // The presenter setting changed.
    void updatePresenter();
    void presenterTimerDidFire() { host.screenRequestDue(); }
    // Stops both polls (a patch change, a bank operation).
    void stop();

    // One answer (the difference after the command code), applied to the image at now;
    // true when it is shown (show, and feedback not frozen).
    bool receive(const uint8_t* diff, unsigned size, uint32_t now, bool show);
    // The shown snapshot goes; clearImage drops the decoded record of the image and keeps the
    // image, which the device's next answer is a difference from.
    void clearShown() { shown = synth_patch_snapshot_t{}; }
    void clearImage() { receiver.clear(); }

    bool isEnabled() const { return enabled; }
    const synth_patch_snapshot_t& snapshot() const { return shown; }
    const uint8_t* imageData() const { return receiver.image; }

private:
    VREFeedbackPollerHost& host;
    VREScheduler& scheduler;
    bool active = true;
    bool enabled = false;
    // The image every answer is applied to, and the snapshot last shown (frozen feedback
    // keeps showing it while the image follows the device).
    snapshot_receiver receiver;
    synth_patch_snapshot_t shown{};
};

#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A timer that calls a stored callback.
class VRETimer : public juce::Timer {
public:
    VRETimer() = default;
    explicit VRETimer(std::function<void()> cb) : callback(std::move(cb)) {}

    std::function<void()> callback;

    void timerCallback() override {
        if (callback) callback();
    }
};

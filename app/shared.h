#pragma once

#include "colour_scheme.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The services that live as long as the process, as the screens see them.
// A pure interface: screens hold a reference and use nothing else of the application.
class VREShared {
public:
    virtual juce::PropertiesFile* settings() = 0;
    virtual juce::ApplicationCommandManager* applicationCommandManager() = 0;
    virtual juce::MenuBarModel* menuBarModel() = 0;
    // Rebuilds the look and feel from the stored appearance and the current accent colour.
    virtual void appearanceDidUpdate() = 0;
    // Sets the accent colour; rebuilds the look and feel only when it changes.
    virtual void setColourSchemeColor(VREColourSchemeColor colour) = 0;

protected:
    ~VREShared() = default;
};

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

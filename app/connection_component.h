#pragma once

#include "shared.h"

#include <functional>

// The connection screen. For now an empty screen with no commands; it reports a connection
// through onConnected.
class VREConnectionComponent : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    explicit VREConnectionComponent(VREShared& shared);

    void start(bool firstSwitch);
    void stop();

    std::function<void()> onConnected;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }

private:
    [[maybe_unused]] VREShared& shared;
};

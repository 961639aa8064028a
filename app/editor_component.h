#pragma once

#include "shared.h"

#include <functional>

// The editor screen. For now an empty screen with no commands; it reports a lost link
// through onDisconnected.
class VREEditorComponent : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    explicit VREEditorComponent(VREShared& shared);

    void start();
    void stop();
    void activeWindowStatusDidChange(bool isActive);
    // Detaches hardware rendering from the window before the window goes away.
    void detachRenderer();

    std::function<void()> onDisconnected;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }

private:
    [[maybe_unused]] VREShared& shared;
};

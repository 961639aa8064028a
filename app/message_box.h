#pragma once
// Every message box the screens show goes through here, so that tests can answer
// them instead of a person: with a handler installed nothing is shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct VREMessageBoxHandler {
    // A warning with an OK button.
    std::function<void(const juce::String& title, const juce::String& message)> warning;
    // A Yes/No question; true for Yes.
    std::function<bool(const juce::String& title, const juce::String& message)> question;
};

// Installs a handler (tests); an empty handler restores the real boxes.
void VRESetMessageBoxHandler(VREMessageBoxHandler handler);

// Blocking native warning box (title, message, OK).
void VREShowWarningBox(const juce::String& title, const juce::String& message);

// Modal question with "Yes" (Return) and "No" (Escape).
bool VREAskYesNo(const juce::String& title, const juce::String& message);

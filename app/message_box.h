#pragma once
// Every message box, prompt and alert sound the screens use goes through here, so that tests
// can answer them instead of a person: with a handler installed nothing is shown or played.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The characters a patch name may hold (the degree sign is the only one outside ASCII).
extern const char VREPatchAllowedCharacters[];
// The rename field takes at most this many characters (the stored name keeps whole UTF-8
// characters within 16 bytes).
inline constexpr int VREPatchNameMaxCharacters = 16;

struct VREMessageBoxHandler {
    // A warning with an OK button.
    std::function<void(const juce::String& title, const juce::String& message)> warning;
    // A Yes/No question; true for Yes.
    std::function<bool(const juce::String& title, const juce::String& message)> question;
    // The rename prompt of patch patchNumber (from 0) showing current; true for "Rename",
    // with the text of the field in name.
    std::function<bool(int patchNumber, const juce::String& current, juce::String& name)> patchName;
    // The alert sound.
    std::function<void()> alertSound;
};

// Installs a handler (tests); an empty handler restores the real boxes.
void VRESetMessageBoxHandler(VREMessageBoxHandler handler);

// Blocking native warning box (title, message, OK).
void VREShowWarningBox(const juce::String& title, const juce::String& message);

// Modal question with "Yes" (Return) and "No" (Escape).
bool VREAskYesNo(const juce::String& title, const juce::String& message);

// The rename prompt as a window, not yet shown: "Rename patch N" (N from 1), a field "name"
// that takes at most 16 characters from VREPatchAllowedCharacters, "Rename" (Return, result 1)
// and "Cancel" (Escape, result 0).
std::unique_ptr<juce::AlertWindow> VREMakeRenameWindow(int patchNumber, const juce::String& current);

// Runs the rename prompt modally; true for "Rename", with the field's text in name.
bool VREAskPatchName(int patchNumber, const juce::String& current, juce::String& name);

// The look and feel's alert sound, as the component draws with it.
void VREPlayAlertSound(juce::Component& where);

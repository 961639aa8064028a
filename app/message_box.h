#pragma once
// Every message box, prompt and alert sound the screens use goes through here, so that tests
// can answer them instead of a person: with a handler installed nothing is shown or played.
// None of them holds the caller: each returns at once and the answer comes through a callback,
// later, while the link goes on. Whoever acts on an answer checks first that it still applies.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The characters a patch name may hold (the degree sign is the only one outside ASCII).
extern const char VREPatchAllowedCharacters[];
// The rename field takes at most this many characters (the stored name keeps whole UTF-8
// characters within 16 bytes).
inline constexpr int VREPatchNameMaxCharacters = 16;

// Called with true for "Yes", false for "No".
using VREYesNoAnswer = std::function<void(bool yes)>;
// Called with the index of the button chosen (0 for the first), or -1 when the box was closed
// without a choice.
using VREChoiceAnswer = std::function<void(int button)>;
// A question with its own buttons; Return picks defaultButton, Escape picks escapeButton
// (-1: Escape only closes the box, answering -1).
struct VREChoiceQuestion {
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
    int defaultButton = 0;
    int escapeButton = -1;
};
// Called with the field's text when the user chose "Rename"; never called for "Cancel".
using VREPatchNameAnswer = std::function<void(const juce::String& name)>;

struct VREMessageBoxHandler {
    // A warning with an OK button.
    std::function<void(const juce::String& title, const juce::String& message)> warning;
    // A Yes/No question, answered through answer now or later (or never: dismissed unanswered).
    std::function<void(const juce::String& title, const juce::String& message, VREYesNoAnswer answer)> question;
    // A question with its own buttons, answered through answer now or later (or never).
    std::function<void(const VREChoiceQuestion& question, VREChoiceAnswer answer)> choice;
    // The rename prompt of patch patchNumber (from 0) showing current; "Rename" calls rename.
    std::function<void(int patchNumber, const juce::String& current, VREPatchNameAnswer rename)> patchName;
    // The alert sound.
    std::function<void()> alertSound;
};

// Installs a handler (tests); an empty handler restores the real boxes.
void VRESetMessageBoxHandler(VREMessageBoxHandler handler);

// A native warning box (title, message, OK); returns at once.
void VREShowWarningBox(const juce::String& title, const juce::String& message);

// A question with "Yes" (Return) and "No" (Escape); answered holds the answer.
void VREAskYesNo(const juce::String& title, const juce::String& message, VREYesNoAnswer answered);

// A question with its own buttons (see VREChoiceQuestion); answered holds the answer.
void VREAskChoice(const VREChoiceQuestion& question, VREChoiceAnswer answered);
// The same question as a window, not yet shown: button i returns result i + 1, a close 0.
std::unique_ptr<juce::AlertWindow> VREMakeChoiceWindow(const VREChoiceQuestion& question);

// The rename prompt as a window, not yet shown: "Rename patch N" (N from 1), a field "name"
// that takes at most 16 characters from VREPatchAllowedCharacters, "Rename" (Return, result 1)
// and "Cancel" (Escape, result 0).
std::unique_ptr<juce::AlertWindow> VREMakeRenameWindow(int patchNumber, const juce::String& current);

// Shows the rename prompt; "Rename" calls renamed with the field's text.
void VREAskPatchName(int patchNumber, const juce::String& current, VREPatchNameAnswer renamed);

// The look and feel's alert sound, as the component draws with it.
void VREPlayAlertSound(juce::Component& where);

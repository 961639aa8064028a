/*
 * Shows the screens' warnings, questions and rename prompt and plays the alert sound, or hands
 * each of them to an installed handler instead. A call that shows or plays something first looks
 * at its own slot of one shared handler and returns if that is filled. Otherwise it uses JUCE, a
 * native box for the warning and an AlertWindow for the questions, and returns before the user has
 * answered. The answer arrives as a modal result number, which a callback turns into the caller's
 * own terms.
 */
#include "app/message_box.h"

namespace {
VREMessageBoxHandler& handler() {
    static VREMessageBoxHandler instance;
    return instance;
}
} // namespace

// UTF-8: the degree sign is C2 B0. The plus sign appears twice, as it always has.
const char VREPatchAllowedCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "-_+()[]{}!.;,:=+$*%@#&\"'\xC2\xB0/\\?| ";

// Replaces the whole set at once. Each slot is tested by itself where it is used, so a handler
// with only warning filled leaves the questions on the real boxes.
void VRESetMessageBoxHandler(VREMessageBoxHandler h) { handler() = std::move(h); }

void VREShowWarningBox(const juce::String& title, const juce::String& message) {
    if (handler().warning) {
        handler().warning(title, message);
        return;
    }
    juce::NativeMessageBox::showAsync(juce::MessageBoxOptions()
                                          .withIconType(juce::MessageBoxIconType::WarningIcon)
                                          .withTitle(title)
                                          .withMessage(message)
                                          .withButton("OK"),
                                      nullptr);
}

void VREAskYesNo(const juce::String& title, const juce::String& message, VREYesNoAnswer answered) {
    if (handler().question) {
        handler().question(title, message, std::move(answered));
        return;
    }
    auto* window = new juce::AlertWindow(title, message, juce::MessageBoxIconType::QuestionIcon);
    window->addButton("Yes", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("No", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Deleted by the framework once answered.
    window->enterModalState(true, juce::ModalCallbackFunction::create([answered = std::move(answered)](int result) {
                                // Only Yes gives 1. No and a box closed without a button both give
                                // 0, so the caller hears false for either.
                                if (answered) answered(result == 1);
                            }),
                            true);
}

std::unique_ptr<juce::AlertWindow> VREMakeChoiceWindow(const VREChoiceQuestion& question) {
    auto window =
        std::make_unique<juce::AlertWindow>(question.title, question.message, juce::MessageBoxIconType::QuestionIcon);
    for (int i = 0; i < question.buttons.size(); ++i) {
        // Return and Escape go to the buttons the question names, and to no other.
        juce::KeyPress first, second;
        if (i == question.defaultButton) first = juce::KeyPress(juce::KeyPress::returnKey);
        // One button can hold both keys: with defaultButton and escapeButton both 0, button 0 gets
        // Return first and Escape second. Where they differ, first is still invalid here and takes
        // Escape.
        if (i == question.escapeButton) (first.isValid() ? second : first) = juce::KeyPress(juce::KeyPress::escapeKey);
        // Results start at 1 because a modal result of 0 means the box was closed. VREAskChoice
        // subtracts the 1 again: the first button returns 1 and is answered as 0, a close returns
        // 0 and is answered as -1.
        window->addButton(question.buttons[i], i + 1, first, second);
    }
    return window;
}

void VREAskChoice(const VREChoiceQuestion& question, VREChoiceAnswer answered) {
    if (handler().choice) {
        handler().choice(question, std::move(answered));
        return;
    }
    // Deleted by the framework once answered.
    juce::AlertWindow* window = VREMakeChoiceWindow(question).release();
    window->enterModalState(true, juce::ModalCallbackFunction::create([answered = std::move(answered)](int result) {
                                if (answered) answered(result - 1);
                            }),
                            true);
}

std::unique_ptr<juce::AlertWindow> VREMakeRenameWindow(int patchNumber, const juce::String& current) {
    auto window = std::make_unique<juce::AlertWindow>("Rename patch " + juce::String(patchNumber + 1), juce::String(),
                                                      juce::MessageBoxIconType::NoIcon);
    window->addTextEditor("name", current);
    if (auto* field = window->getTextEditor("name"))
        field->setInputRestrictions(VREPatchNameMaxCharacters, juce::String::fromUTF8(VREPatchAllowedCharacters));
    window->addButton("Rename", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return window;
}

void VREAskPatchName(int patchNumber, const juce::String& current, VREPatchNameAnswer renamed) {
    if (handler().patchName) {
        handler().patchName(patchNumber, current, std::move(renamed));
        return;
    }
    juce::AlertWindow* window = VREMakeRenameWindow(patchNumber, current).release();
    // The callback reads the field after the window has been dismissed, so it holds a pointer that
    // turns null if the window has been deleted by then, and in that case gives no answer.
    juce::Component::SafePointer<juce::AlertWindow> safe(window);
    // Shown first, so that the field can take the keys at once: typing replaces the old name.
    // The framework deletes the window after the callback.
    window->enterModalState(true, juce::ModalCallbackFunction::create([safe, renamed = std::move(renamed)](int result) {
                                if (result != 1 || safe == nullptr || !renamed) return;
                                renamed(safe->getTextEditorContents("name"));
                            }),
                            true);
    if (auto* field = window->getTextEditor("name")) {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

void VREPlayAlertSound(juce::Component& where) {
    if (handler().alertSound) {
        handler().alertSound();
        return;
    }
    where.getLookAndFeel().playAlertSound();
}

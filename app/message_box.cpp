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

void VRESetMessageBoxHandler(VREMessageBoxHandler h) { handler() = std::move(h); }

void VREShowWarningBox(const juce::String& title, const juce::String& message) {
    if (handler().warning) {
        handler().warning(title, message);
        return;
    }
    juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::WarningIcon, title, message);
}

bool VREAskYesNo(const juce::String& title, const juce::String& message) {
    if (handler().question) return handler().question(title, message);
    juce::AlertWindow window(title, message, juce::MessageBoxIconType::QuestionIcon);
    window.addButton("Yes", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton("No", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return window.runModalLoop() == 1;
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

bool VREAskPatchName(int patchNumber, const juce::String& current, juce::String& name) {
    if (handler().patchName) return handler().patchName(patchNumber, current, name);
    auto window = VREMakeRenameWindow(patchNumber, current);
    // Shown first, so that the field can take the keys at once: typing replaces the old name.
    window->enterModalState(true);
    if (auto* field = window->getTextEditor("name")) {
        field->grabKeyboardFocus();
        field->selectAll();
    }
    if (window->runModalLoop() != 1) return false;
    name = window->getTextEditorContents("name");
    return true;
}

void VREPlayAlertSound(juce::Component& where) {
    if (handler().alertSound) {
        handler().alertSound();
        return;
    }
    where.getLookAndFeel().playAlertSound();
}

#include "message_box.h"

namespace {
VREMessageBoxHandler& handler() {
    static VREMessageBoxHandler instance;
    return instance;
}
} // namespace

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

/*
 * Builds the contents of the shortcut and about windows and opens both through one launch helper,
 * which sets their common look and hands the content to the dialog.
 */
#include "app/help_windows.h"

#include "views/style/colour_scheme.h"
#include "app/settings.h"

#include "link/remote_protocol.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>

// The typeface's licence, compiled in beside the faces it covers.
extern const unsigned char font_lato_licence[];
// Length in bytes; the licence is read up to this count, so it needs no terminating zero.
extern const std::uint32_t font_lato_licence_size;

juce::String VREAboutText() {
    juce::String text;
    text << VREApplicationName << " " << VRE_APP_VERSION << "\n"
         << "For the Velorin with firmware version " << remote_firmware_version << "\n\n"
         << "The Lato typeface is used under the following licence.\n\n"
         << juce::String::fromUTF8(reinterpret_cast<const char*>(font_lato_licence), int(font_lato_licence_size));
    return text;
}

namespace {
juce::DialogWindow* launch(const juce::String& title, juce::Component* content, juce::Component* parent) {
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    // From here the dialog owns content and deletes it; callers must not keep or delete it.
    options.content.setOwned(content);
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.dialogBackgroundColour =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // Returns without waiting for the dialog to close. The dialog is deleted when dismissed, so
    // the returned pointer is good only until then.
    return options.launchAsync();
}
} // namespace

// The editor works directly on the manager's own key mappings, so the manager must outlive the
// window. The true argument adds the button that resets them to the defaults.
juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent) {
    // Changes take effect at once; the application stores them in the settings.
    auto* editor = new juce::KeyMappingEditorComponent(*manager.getKeyMappings(), true);
    // Sized before launching, because the dialog takes its first size from its content.
    editor->setSize(600, 520);
    return launch("Keyboard Shortcuts", editor, parent);
}

juce::DialogWindow* VREShowAbout(juce::Component* parent) {
    auto* text = new juce::TextEditor("about");
    text->setMultiLine(true, true);
    text->setReadOnly(true);
    text->setScrollbarsShown(true);
    text->setCaretVisible(false);
    // The false argument fills in the text without notifying listeners of a change.
    text->setText(VREAboutText(), false);
    text->setSize(560, 480);
    return launch("About " + juce::String(VREApplicationName), text, parent);
}

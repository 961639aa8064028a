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
// A window that takes the appearance while it is open: the framework's dialog gets its
// background once, when it is made.
class HelpWindow : public juce::DialogWindow {
public:
    HelpWindow(const juce::String& title, juce::Component* content, juce::Component* parent)
        : juce::DialogWindow(
              title, juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
              true, true, parent != nullptr ? juce::Component::getApproximateScaleFactorForComponent(parent) : 1.0f) {
        setContentOwned(content, true);
        centreAroundComponent(parent, getWidth(), getHeight());
        setResizable(true, false);
        setUsingNativeTitleBar(true);
    }

    void closeButtonPressed() override { setVisible(false); }

    void lookAndFeelChanged() override {
        setBackgroundColour(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
        juce::DialogWindow::lookAndFeelChanged();
    }
};

juce::DialogWindow* launch(const juce::String& title, juce::Component* content, juce::Component* parent) {
    auto* window = new HelpWindow(title, content, parent);
    // Deleted by the framework once closed.
    window->enterModalState(true, nullptr, true);
    return window;
}

// The key list in the appearance's colours: the framework's own default otherwise.
class ShortcutsEditor : public juce::KeyMappingEditorComponent {
public:
    explicit ShortcutsEditor(juce::KeyPressMappingSet& mappings) : juce::KeyMappingEditorComponent(mappings, true) {
        applyAppearance();
    }

    void lookAndFeelChanged() override {
        applyAppearance();
        juce::KeyMappingEditorComponent::lookAndFeelChanged();
    }

private:
    void applyAppearance() {
        auto& lookAndFeel = getLookAndFeel();
        setColours(lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId),
                   lookAndFeel.findColour(juce::Label::textColourId));
        repaint();
    }
};

// The about text: its colour was fixed as it was inserted, so it is given the new one.
class AboutText : public juce::TextEditor {
public:
    AboutText() : juce::TextEditor("about") {
        setMultiLine(true, true);
        setReadOnly(true);
        setScrollbarsShown(true);
        setCaretVisible(false);
        // Text that starts at the frame reads as cut off.
        setBorder(juce::BorderSize<int>(aboutMargin));
        setIndents(aboutMargin, aboutMargin / 2);
    }

    void lookAndFeelChanged() override {
        juce::TextEditor::lookAndFeelChanged();
        applyColourToAllText(findColour(juce::TextEditor::textColourId), false);
        repaint();
    }

    static constexpr int aboutMargin = 12;
};
} // namespace

juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent) {
    // Changes take effect at once; the application stores them in the settings.
    auto* editor = new ShortcutsEditor(*manager.getKeyMappings());
    editor->setSize(600, 520);
    return launch("Keyboard Shortcuts", editor, parent);
}

juce::DialogWindow* VREShowAbout(juce::Component* parent) {
    auto* text = new AboutText();
    text->setText(VREAboutText(), false);
    text->setSize(560, 480);
    return launch("About " + juce::String(VREApplicationName), text, parent);
}

/*
 * Declares a flat button whose owner sets text, help and the two marks, and which reports a left
 * click released inside it through onClick.
 */
#pragma once
// A flat text button: the column's shortcut buttons. Active marks the focused module,
// unlit an empty instance. Shows help while hovered.

#include "views/editor_interface.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VRETextButton : public juce::Component {
public:
    explicit VRETextButton(VREEditor& editor);

    void setText(const juce::String& text);
    void setHelp(const juce::String& title, const juce::String& text);
    void setActive(bool active);
    void setUnlit(bool unlit);

    const juce::String& getText() const { return text; }
    const juce::String& getHelpTitle() const { return help.getTitle(); }
    const juce::String& getHelpText() const { return help.getText(); }
    bool isActive() const { return active; }
    bool isUnlit() const { return unlit; }

    // May be left empty. It is called on release, after pressed and hovered have been cleared.
    std::function<void()> onClick;

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    // Ends the hover and hides the help, both when the pointer leaves and when a click completes.
    void exitBehaviour();

    VREHoverHelp help;
    juce::String text;
    // pressed lasts from a left press to the release, and hovered follows the pointer during a
    // drag too; active and unlit change through their setters.
    bool pressed = false, hovered = false, active = false, unlit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VRETextButton)
};

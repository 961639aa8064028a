#pragma once
// The help a view gives while the pointer rests on it: a title and a text for the help line,
// shown on entry and taken back on exit while the view is enabled. A view holds one of these
// and hands it its pointer's entry and exit, instead of keeping its own hover state.

#include "views/editor_interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VREHoverHelp {
public:
    VREHoverHelp(VREEditor& e, const juce::Component& v) : editor(e), view(v) {}

    void setHelp(const juce::String& title, const juce::String& text);
    const juce::String& getTitle() const { return title; }
    const juce::String& getText() const { return text; }
    // Inactive (an empty slot's title bar), it shows nothing.
    void setActive(bool active);
    bool isActive() const { return active; }

    // The pointer entered or left the view.
    void enter();
    void exit();
    // Takes back the help this view shows (a menu or a click takes the pointer).
    void hide();

private:
    VREEditor& editor;
    const juce::Component& view;
    juce::String title, text;
    bool active = true;
    bool shown = false;
};

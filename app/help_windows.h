#pragma once
// The Help menu's windows: every command with its keys (which the user may change), and what
// the program is.
#include <juce_gui_basics/juce_gui_basics.h>

// The program's version, the device firmware version it speaks and the typeface's licence.
juce::String VREAboutText();

// Windows that open and return at once, without a modal loop; while open they keep the
// editor's input to themselves. Each returns the window it opened (owned by the desktop,
// closed by the user or by deleting it).
juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent);
juce::DialogWindow* VREShowAbout(juce::Component* parent);

#pragma once
// The Help menu's windows: every command with its keys (which the user may change), and what
// the program is.
#include <juce_gui_basics/juce_gui_basics.h>

// The program's version, the device firmware version it speaks and the typeface's licence.
juce::String VREAboutText();

// Non-modal windows; each returns the window it opened (owned by the desktop, closed by the
// user or by deleting it).
juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent);
juce::DialogWindow* VREShowAbout(juce::Component* parent);

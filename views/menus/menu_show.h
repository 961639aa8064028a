#pragma once
// The one place where menus are shown: modally, and synchronously, so a widget acts on
// the choice right after the call. Tests put a presenter in place of the modal loop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Returns the chosen item id, 0 when the menu was dismissed.
using VREPopupMenuPresenter = std::function<int(const juce::PopupMenu&, const juce::PopupMenu::Options&)>;

int VREPopupMenuShow(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options = {});

// Replaces the modal show (an empty presenter restores it); returns the previous one.
VREPopupMenuPresenter VREPopupMenuSetPresenter(VREPopupMenuPresenter presenter);

// Where a widget's menu opens: its bounds reduced by 2, as a strip 18 pixels high about
// the centre (or ending at 18 for a module-type tab), in screen coordinates.
juce::Rectangle<int> VREPopupMenuAnchor(const juce::Component& component, bool tab);

// Options of a menu anchored at a widget, with 16-pixel items.
juce::PopupMenu::Options VREPopupMenuOptionsAt(const juce::Component& component, bool tab);

#pragma once
// One entry of the program's menus: a title, a dim short name, an optional description
// line and, for patch colours, a colour swatch. Ticked items are underlined.

#include "views/style/colour_scheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// No swatch.
constexpr int VREPopupMenuItemNoColour = 9;

class VREPopupMenuItem : public juce::PopupMenu::CustomComponent {
public:
    VREPopupMenuItem(juce::String title, juce::String shortTitle, juce::String description, bool ticked,
                     bool opensSubMenu, int colour = VREPopupMenuItemNoColour);

    void getIdealSize(int& idealWidth, int& idealHeight) override;
    void paint(juce::Graphics&) override;

    const juce::String& getItemTitle() const { return title; }
    const juce::String& getShortTitle() const { return shortTitle; }
    const juce::String& getDescription() const { return description; }
    int getColour() const { return colour; }

private:
    juce::String title, shortTitle, description;
    bool ticked;
    bool opensSubMenu;
    int colour;
};

// Adds an item drawn by VREPopupMenuItem that runs action when chosen; a submenu makes it an
// item that only opens it.
void VREPopupMenuAddItem(juce::PopupMenu& menu, std::function<void()> action, const juce::String& title,
                         const juce::String& shortTitle, const juce::String& description, bool ticked,
                         int colour = VREPopupMenuItemNoColour, std::unique_ptr<juce::PopupMenu> subMenu = nullptr);

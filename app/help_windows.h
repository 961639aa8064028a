#pragma once
// The Help menu's windows: every command with its keys, and what the program is.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct VREShortcutRow {
    juce::String command;
    juce::String category;
    juce::String keys; // empty when the command has none
};

// Every command registered with manager, in registration order, with its current keys.
std::vector<VREShortcutRow> VREShortcutRows(juce::ApplicationCommandManager& manager);

// The program's version, the device firmware version it speaks and the typeface's licence.
juce::String VREAboutText();

// A read-only table of VREShortcutRows.
class VREShortcutsComponent : public juce::Component, private juce::TableListBoxModel {
public:
    explicit VREShortcutsComponent(std::vector<VREShortcutRow> rows);
    ~VREShortcutsComponent() override;

    void resized() override;
    juce::TableListBox& getTable() { return table; }

private:
    int getNumRows() override { return int(rows.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;

    std::vector<VREShortcutRow> rows;
    juce::TableListBox table;
};

// Non-modal windows; each returns the window it opened (owned by the desktop, closed by the
// user or by deleting it).
juce::DialogWindow* VREShowKeyboardShortcuts(juce::ApplicationCommandManager& manager, juce::Component* parent);
juce::DialogWindow* VREShowAbout(juce::Component* parent);

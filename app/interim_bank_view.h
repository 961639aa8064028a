#pragma once
// A plain view of the link while the full editor screen is not there: the bank's names
// (click one to select that patch), the current patch and whether the link is ready.
#include "metapatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A patch name (at most 16 bytes) as text.
juce::String VREPatchNameText(const char* name);

class VREInterimBankView : public juce::Component, private juce::ListBoxModel {
public:
    VREInterimBankView();
    ~VREInterimBankView() override;

    // The bank entry of a slot, and what a click on a slot asks for.
    std::function<const synth_patch_metadata_t&(int)> bankEntry;
    std::function<void(int)> onSelectPatch;

    // Called whenever the bank, the current patch or the link state changes.
    void update(bool connected, bool ready, int patchNumber, const char* patchName, bool modified);

    juce::String getStatusText() const { return status.getText(); }
    juce::String getPatchText() const { return current.getText(); }
    juce::ListBox& getList() { return list; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;

    juce::Label status;
    juce::Label current;
    juce::ListBox list;
    bool updating = false;
    int currentRow = 0;
};

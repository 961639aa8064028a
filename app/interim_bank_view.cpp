/*
 * Shows the link state, the current patch and the bank as a list. The owner supplies bankEntry and
 * onSelectPatch and pushes each change in through update; the list then pulls its rows from this
 * view as its model. A click only asks for a patch, and the highlighted row stays on the one last
 * given to update.
 */
#include "interim_bank_view.h"

#include "patch_text.h"

#include "lookandfeel.h"

juce::String VREPatchNameText(const char* name) {
    return juce::String::fromUTF8(synth_patch_name_display(name).c_str());
}

VREInterimBankView::VREInterimBankView() {
    status.setFont(juce::Font(15.0f, juce::Font::bold));
    current.setFont(juce::Font(15.0f));
    list.setModel(this);
    list.setRowHeight(20);
    addAndMakeVisible(status);
    addAndMakeVisible(current);
    addAndMakeVisible(list);
}

// Unhooks the list first, so that it cannot call back into a view that is partly destroyed.
VREInterimBankView::~VREInterimBankView() { list.setModel(nullptr); }

void VREInterimBankView::update(bool connected, bool ready, int patchNumber, const char* patchName, bool modified) {
    // A missing connection wins over ready, so ready matters only while connected.
    status.setText(!connected ? "Not connected"
                   : ready    ? "Link ready"
                              : "Waiting for the device...",
                   juce::dontSendNotification);
    // Patch numbers count from 0 but are shown from 1: number 0 reads "Patch 001".
    juce::String text = juce::String::formatted("Patch %03d  ", patchNumber + 1) + VREPatchNameText(patchName);
    if (modified) text << "  (modified)";
    current.setText(text, juce::dontSendNotification);
    currentRow = patchNumber;
    // While this is set, listBoxItemClicked ignores clicks; the old value returns when the
    // function ends.
    const juce::ScopedValueSetter<bool> guard(updating, true);
    list.updateContent();
    // The first true keeps the list from scrolling, the second clears any other selection.
    list.selectRow(patchNumber, true, true);
    // The number of rows is constant, so names changed in place need an explicit repaint.
    list.repaint();
}

void VREInterimBankView::resized() {
    auto area = getLocalBounds().reduced(12);
    status.setBounds(area.removeFromTop(24));
    current.setBounds(area.removeFromTop(24));
    area.removeFromTop(8);
    // At most 360 wide: a view 640 wide leaves 616 inside the margins and the list takes 360,
    // while one 300 wide gives it all 276.
    list.setBounds(area.removeFromLeft(juce::jmin(area.getWidth(), 360)));
}

void VREInterimBankView::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREInterimBankView::paintOverChildren(juce::Graphics& g) {
    // While the editor waits for the device it is disabled, and looks it.
    if (!isEnabled()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
}

int VREInterimBankView::getNumRows() { return int(synth_patch_bank_size); }

void VREInterimBankView::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) {
    // Rows may be painted before bankEntry is set, and calling an empty function would throw.
    if (!bankEntry || row < 0 || row >= int(synth_patch_bank_size)) return;
    if (selected) g.fillAll(findColour(VREColourId::accentLightColourId));
    g.setColour(findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::textColourId));
    g.setFont(14.0f);
    const auto& entry = bankEntry(row);
    g.drawText(juce::String::formatted("%03d", row + 1), 6, 0, 36, height, juce::Justification::centredLeft);
    // Starts at 46 and ends 6 short of the right edge: with a width of 300 the name gets 248, up
    // to 294.
    g.drawText(VREPatchNameText(entry.name), 46, 0, width - 52, height, juce::Justification::centredLeft);
}

void VREInterimBankView::listBoxItemClicked(int row, const juce::MouseEvent&) {
    if (updating || !onSelectPatch) return;
    // If the callback runs update before returning, currentRow is already the new patch when the
    // selection is restored below.
    onSelectPatch(row);
    // The list shows the current patch, whether or not the selection went through.
    list.selectRow(currentRow, true, true);
}

/*
 * Lays out the bar's child slots from the right and paints the help line and link text in the
 * space left of them. slotWidths is the shared record: addSlot() fills it, the listener callbacks
 * keep it current, and resized() turns it into bounds. Text is measured against those bounds at
 * paint time, so layout must come before painting. Help changes go through a timer, while link
 * changes repaint directly.
 */
#include "views/frame/status_bar.h"

#include "views/frame/frame_layout.h"
#include "views/style/lookandfeel.h"

#include <algorithm>
#include <vector>

VREStatusBarComponent::~VREStatusBarComponent() {
    // The children are not owned and may outlive the bar, so it must stop listening to them; those
    // deleted earlier have already left the list.
    for (auto& slot : slotWidths) slot.first->removeComponentListener(this);
}

void VREStatusBarComponent::showHelp(const juce::String& title, const juce::String& text) {
    helpTitle = title;
    helpText = text;
    // A running timer is not restarted, or rapid changes could put off the repaint indefinitely.
    // Help hidden at 0 ms and replaced at 30 ms is painted once, at about 100 ms, with the new
    // text.
    if (!isTimerRunning()) startTimer(repaintDelayMs);
}

void VREStatusBarComponent::timerCallback() {
    stopTimer();
    repaint();
}

void VREStatusBarComponent::addSlot(juce::Component& child) {
    // The width is taken as it stands now, so a child should be sized before it is added; later
    // size changes arrive through the listener.
    slotWidths.emplace_back(&child, child.getWidth());
    addAndMakeVisible(child);
    // Attached after the child is shown, so that showing it does not set off a layout ahead of the
    // one below.
    child.addComponentListener(this);
    resized();
}

void VREStatusBarComponent::resized() {
    // setBounds() calls componentMovedOrResized() synchronously. Without this guard a squeezed
    // width would overwrite the stored one and start another layout.
    const juce::ScopedValueSetter<bool> guard(inLayout, true);
    std::vector<juce::Component*> visible;
    std::vector<int> widths;
    for (const auto& slot : slotWidths) {
        // A hidden child keeps its entry and width but takes no space, so it returns at its old
        // size.
        if (!slot.first->isVisible()) continue;
        visible.push_back(slot.first);
        widths.push_back(slot.second);
    }
    const auto slots = VREComputeStatusBarSlots(getLocalBounds(), widths);
    for (size_t i = 0; i < visible.size(); ++i) visible[i]->setBounds(slots[i]);
}

void VREStatusBarComponent::componentMovedOrResized(juce::Component& child, bool, bool wasResized) {
    // Our own layout moves the children too; only a child's own change of size counts.
    if (!wasResized || inLayout) return;
    for (auto& slot : slotWidths)
        if (slot.first == &child) slot.second = child.getWidth();
    resized();
}

void VREStatusBarComponent::componentBeingDeleted(juce::Component& child) {
    // Drops the pointer before it dangles, since layout, textRoom() and the destructor all follow
    // it. The remaining slots move up at the next layout.
    slotWidths.erase(
        std::remove_if(slotWidths.begin(), slotWidths.end(), [&](const auto& slot) { return slot.first == &child; }),
        slotWidths.end());
}

namespace {
// Measuring and painting share these two fonts; a difference between them would make the fitting
// decisions wrong.
juce::Font titleFont() { return juce::Font(14.0f, juce::Font::bold).withExtraKerningFactor(0.03f); }
juce::Font textFont() { return juce::Font(14.0f).withExtraKerningFactor(0.02f); }
} // namespace

void VREStatusBarComponent::setLinkText(const juce::String& full, const juce::String& brief) {
    if (linkText == full && linkBrief == brief) return;
    linkText = full;
    linkBrief = brief;
    repaint();
}

int VREStatusBarComponent::textRoom() const {
    // Starts at the full width, which stands when no slot is visible. With the leftmost slot at x
    // 288 the result is 284.
    int left = getWidth();
    for (const auto& slot : slotWidths)
        if (slot.first->isVisible()) left = std::min(left, slot.first->getX());
    return std::max(0, left - 4);
}

int VREStatusBarComponent::helpWidth() const {
    // Zero tells VREChooseStatusLinkForm() that there is no help line, so it reserves no gap
    // either.
    if (helpTitle.isEmpty() && helpText.isEmpty()) return 0;
    return titleFont().getStringWidth(helpTitle) + textFont().getStringWidth(helpText) + 12;
}

juce::String VREStatusBarComponent::getShownLinkText() const {
    const juce::Font font = textFont();
    // Worked out afresh on each call, so the form follows the current help, slots and width.
    switch (VREChooseStatusLinkForm(textRoom(), helpWidth(), font.getStringWidth(linkText),
                                    font.getStringWidth(linkBrief))) {
        case VREStatusLinkForm::full:
            return linkText;
        case VREStatusLinkForm::brief:
            return linkBrief;
        case VREStatusLinkForm::none:
        default:
            return {};
    }
}

void VREStatusBarComponent::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::barColourId));
    g.setColour(findColour(VREColourId::barTextColourId));

    // Chosen first, because its width limits the help box below.
    const juce::String link = getShownLinkText();
    if (link.isNotEmpty()) {
        g.setFont(textFont());
        g.drawText(link, juce::Rectangle<int>(0, 0, textRoom(), getHeight()).reduced(4, 3),
                   juce::Justification::centredRight, false);
    }

    if (helpTitle.isEmpty() && helpText.isEmpty()) return;
    const int titleWidth = titleFont().getStringWidth(helpTitle);
    const int textWidth = textFont().getStringWidth(helpText);
    // Never over the slots, nor over the link's text.
    const int room = textRoom() - (link.isNotEmpty() ? textFont().getStringWidth(link) + VREStatusLinkGap : 0);
    // When a link is shown, its choice has already left room for the help, so the limit bites only
    // without one: at textRoom() 284, texts 400 wide get a box of 282 instead of 408, before the
    // margins.
    auto box = juce::Rectangle<int>(2, 2, std::min(titleWidth + textWidth + 8, std::max(0, room - 2)), getHeight() - 4)
                   .reduced(4, 3);

    g.setFont(titleFont());
    // The title takes its share first; the help text is fitted into whatever remains.
    g.drawText(helpTitle, box.removeFromLeft(titleWidth + 4), juce::Justification::centredLeft, false);
    g.setFont(textFont());
    g.drawFittedText(helpText, box, juce::Justification::centredLeft, 1);
}

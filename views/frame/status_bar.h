#pragma once
// The bar along the bottom of the editor: the help line of whatever the mouse is over on the
// left, what the editor is linked to and the load meter and the input meters on the right.
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class VREStatusBarComponent : public juce::Component, public juce::ComponentListener, private juce::Timer {
public:
    static constexpr int repaintDelayMs = 100;

    VREStatusBarComponent() = default;
    ~VREStatusBarComponent() override;

    // Help changes reach the screen at most once per repaint delay.
    void showHelp(const juce::String& title, const juce::String& text);
    void hideHelp() { showHelp({}, {}); }
    const juce::String& getHelpTitle() const { return helpTitle; }
    const juce::String& getHelpText() const { return helpText; }
    bool isRepaintPending() const { return isTimerRunning(); }

    // What the editor is linked to, right-aligned before the slots: the brief form where the
    // help line leaves too little room for the full one, nothing where not even that fits.
    void setLinkText(const juce::String& full, const juce::String& brief);
    const juce::String& getLinkText() const { return linkText; }
    // The form painted now, for the width and the help shown.
    juce::String getShownLinkText() const;

    // Adds a child that takes its slice from the right (the first added is rightmost); the
    // bar follows its size and visibility.
    void addSlot(juce::Component& child);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override { repaint(); }

    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override { resized(); }
    void componentBeingDeleted(juce::Component& child) override;

private:
    void timerCallback() override;
    // Left of the leftmost visible slot.
    int textRoom() const;
    int helpWidth() const;

    juce::String helpTitle;
    juce::String helpText;
    juce::String linkText;
    juce::String linkBrief;
    // Each slot's own width, kept apart from its bounds: a bar laid out while too narrow
    // squeezes its children, and they must come back at their width when it grows.
    std::vector<std::pair<juce::Component*, int>> slotWidths;
    bool inLayout = false;
};

#pragma once
// Where the editor screen's parts go, as pure functions of its size, so that the layout is
// tested without a window.
#include <juce_graphics/juce_graphics.h>

#include <vector>

struct VREFrameLayout {
    juce::Rectangle<int> statusBar;
    juce::Rectangle<int> bankList;
    juce::Rectangle<int> presenter; // empty while the presenter is hidden
    juce::Rectangle<int> viewContainer;
    juce::Rectangle<int> progressWindow;
};

inline constexpr int VREFrameStatusBarHeight = 24;
inline constexpr int VREFrameBankColumnWidth = 194;
inline constexpr int VREFramePresenterHeight = 100;
inline constexpr int VREFrameProgressWidth = 350;
inline constexpr int VREFrameProgressHeight = 100;

// The status bar along the bottom, the bank column on the left (losing its bottom to the
// presenter when that is shown), the patch view in the rest, the progress window centred
// over the patch view.
VREFrameLayout VREComputeFrameLayout(juce::Rectangle<int> bounds, bool presenterVisible);

// The status bar's children take slices from the right, in child order, each its own width
// and the full height of the bar less a 2-pixel margin on every side.
std::vector<juce::Rectangle<int>> VREComputeStatusBarSlots(juce::Rectangle<int> bounds, const std::vector<int>& widths);

// What the status bar shows of the link's text before its slots, given the room left of the
// slots and the width the help line takes there (0 when none): the full text when both fit
// with a gap between, else the short one, else none; the help line comes first.
enum class VREStatusLinkForm { full, brief, none };
inline constexpr int VREStatusLinkGap = 16;
VREStatusLinkForm VREChooseStatusLinkForm(int room, int helpWidth, int fullWidth, int briefWidth);

/*
 * Splits the editor's area by cutting slices off a shrinking rectangle, so the order of the cuts
 * decides who gets the corners.
 */
#include "views/frame/frame_layout.h"

VREFrameLayout VREComputeFrameLayout(juce::Rectangle<int> bounds, bool presenterVisible) {
    VREFrameLayout layout;
    auto r = bounds;
    // Cut first, so the bar spans the full width. At 800 by 600 with the presenter shown, 576 rows
    // remain: the list gets 194 by 476, the view 606 by 576, and the progress window starts at
    // (322, 238).
    layout.statusBar = r.removeFromBottom(VREFrameStatusBarHeight);
    auto column = r.removeFromLeft(VREFrameBankColumnWidth);
    if (presenterVisible) layout.presenter = column.removeFromBottom(VREFramePresenterHeight);
    layout.bankList = column;
    layout.viewContainer = r;
    layout.progressWindow = r.withSizeKeepingCentre(VREFrameProgressWidth, VREFrameProgressHeight);
    return layout;
}

std::vector<juce::Rectangle<int>> VREComputeStatusBarSlots(juce::Rectangle<int> bounds,
                                                           const std::vector<int>& widths) {
    std::vector<juce::Rectangle<int>> slots;
    slots.reserve(widths.size());
    auto r = bounds.reduced(2);
    // A slice is limited to what is left: widths 60 and 50 in a 100-pixel bar give 60 and 36.
    for (const int width : widths) slots.push_back(r.removeFromRight(width));
    return slots;
}

VREStatusLinkForm VREChooseStatusLinkForm(int room, int helpWidth, int fullWidth, int briefWidth) {
    const int used = helpWidth > 0 ? helpWidth + VREStatusLinkGap : 0;
    // With room 300, help 100, full 200 and brief 150, used is 116: 316 is too wide, 266 fits, so
    // brief.
    if (fullWidth > 0 && used + fullWidth <= room) return VREStatusLinkForm::full;
    if (briefWidth > 0 && used + briefWidth <= room) return VREStatusLinkForm::brief;
    return VREStatusLinkForm::none;
}

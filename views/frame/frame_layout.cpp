#include "views/frame/frame_layout.h"

#include "link/screen_assembler.h"

#include <algorithm>

int VREFramePresenterScale(int stored) { return stored == 2 || stored == 3 ? stored : 1; }

juce::Point<int> VREFramePresenterSize(int scale) {
    scale = VREFramePresenterScale(scale);
    return {std::max(VREFrameBankColumnWidth, int(screen_width) * scale + 2 * VREFramePresenterMarginX),
            std::max(VREFramePresenterHeight, int(screen_height) * scale + 2 * VREFramePresenterMarginY)};
}

VREFrameLayout VREComputeFrameLayout(juce::Rectangle<int> bounds, bool presenterVisible, int presenterScale) {
    VREFrameLayout layout;
    auto r = bounds;
    layout.statusBar = r.removeFromBottom(VREFrameStatusBarHeight);
    const auto presenter = VREFramePresenterSize(presenterScale);
    auto column = r.removeFromLeft(presenterVisible ? presenter.x : VREFrameBankColumnWidth);
    if (presenterVisible) layout.presenter = column.removeFromBottom(presenter.y);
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
    for (const int width : widths) slots.push_back(r.removeFromRight(width));
    return slots;
}

VREStatusLinkForm VREChooseStatusLinkForm(int room, int helpWidth, int fullWidth, int briefWidth) {
    const int used = helpWidth > 0 ? helpWidth + VREStatusLinkGap : 0;
    if (fullWidth > 0 && used + fullWidth <= room) return VREStatusLinkForm::full;
    if (briefWidth > 0 && used + briefWidth <= room) return VREStatusLinkForm::brief;
    return VREStatusLinkForm::none;
}

#include "views/menus/menu_show.h"

namespace {
VREPopupMenuPresenter& presenter() {
    static VREPopupMenuPresenter p;
    return p;
}
} // namespace

int VREPopupMenuShow(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
    if (presenter()) return presenter()(menu, options);
    juce::PopupMenu shown(menu);
    return shown.showMenu(options);
}

VREPopupMenuPresenter VREPopupMenuSetPresenter(VREPopupMenuPresenter p) {
    VREPopupMenuPresenter previous = std::move(presenter());
    presenter() = std::move(p);
    return previous;
}

juce::Rectangle<int> VREPopupMenuAnchor(const juce::Component& c, bool tab) {
    auto r = c.getLocalBounds().reduced(2);
    if (tab)
        r.setBottom(std::min(r.getBottom(), 18));
    else
        r = r.withSizeKeepingCentre(r.getWidth(), 18);
    if (c.isTransformed()) r = r.translated(0, c.getHeight() / 2);
    return c.localAreaToGlobal(r);
}

juce::PopupMenu::Options VREPopupMenuOptionsAt(const juce::Component& c, bool tab) {
    return juce::PopupMenu::Options().withTargetScreenArea(VREPopupMenuAnchor(c, tab)).withStandardItemHeight(16);
}

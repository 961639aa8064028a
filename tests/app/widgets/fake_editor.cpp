#include "tests/app/widgets/fake_editor.h"

#include "views/menus/popup_menu_item.h"

std::vector<MenuEntry> MenuEntries(const juce::PopupMenu& menu, std::vector<std::string> path) {
    std::vector<MenuEntry> out;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next()) {
        const auto& item = it.getItem();
        MenuEntry e;
        e.path = path;
        e.title = item.text.toStdString();
        e.id = item.itemID;
        e.ticked = item.isTicked;
        e.separator = item.isSeparator;
        e.hasSubMenu = item.subMenu != nullptr;
        if (auto* custom = dynamic_cast<VREPopupMenuItem*>(item.customComponent.get())) {
            e.shortTitle = custom->getShortTitle();
            e.description = custom->getDescription();
            e.colour = custom->getColour();
        }
        out.push_back(e);
        if (item.subMenu != nullptr) {
            auto subPath = path;
            subPath.push_back(e.title);
            const auto sub = MenuEntries(*item.subMenu, subPath);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

int MenuIdOf(const juce::PopupMenu& menu, const std::vector<std::string>& path, const std::string& title) {
    for (const auto& e : MenuEntries(menu))
        if (e.path == path && e.title == title && !e.hasSubMenu) return e.id;
    return 0;
}

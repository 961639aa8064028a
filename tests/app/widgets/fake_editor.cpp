#include "tests/app/widgets/fake_editor.h"

#include "views/menus/popup_menu_item.h"

size_t FakeEditor::undoSteps() const {
    size_t steps = 0;
    int depth = 0;
    bool groupChanged = false; // the open group (a gesture or a list) changed the patch
    int list = -1;
    const auto closeGroup = [&] {
        if (groupChanged) ++steps;
        groupChanged = false;
        list = -1;
    };
    for (const Event& e : events) {
        if (e.kind == Event::gestureBegin) {
            if (depth++ == 0) closeGroup();
        } else if (e.kind == Event::gestureEnd) {
            if (depth > 0 && --depth == 0) closeGroup();
        } else if (depth > 0) {
            groupChanged = groupChanged || e.changed;
        } else if (e.list >= 0) {
            if (e.list != list) closeGroup();
            list = e.list;
            groupChanged = groupChanged || e.changed;
        } else {
            closeGroup();
            if (e.changed) ++steps;
        }
    }
    closeGroup();
    return steps;
}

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

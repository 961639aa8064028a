/*
 * Works out what a recorded editing session amounts to in undo steps, and reads or triggers popup
 * menus without putting them on screen. The undo count is a single pass over the recorded events.
 * The menu functions share one numbering: selectable items count from 1, depth first. An id found
 * by title, path or destination can therefore be handed to MenuRun, as long as the menu has the
 * same items in the same order.
 */
#include "tests/app/widgets/fake_editor.h"

#include "views/menus/popup_menu_item.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/widget_logic.h"

// Example: a list with two changes, then a lone change, then a gesture with three changes gives 3
// steps. Groups that changed nothing add none.
size_t FakeEditor::undoSteps() const {
    size_t steps = 0;
    int depth = 0;
    bool groupChanged = false; // the open group (a gesture or a list) changed the patch
    int list = -1;
    // Adds at most one step however many changes the group had, and does nothing to the count when
    // no group is open.
    const auto closeGroup = [&] {
        if (groupChanged) ++steps;
        groupChanged = false;
        list = -1;
    };
    for (const Event& e : events) {
        if (e.kind == Event::gestureBegin) {
            // Only the outermost begin closes what came before, so a list just ahead of a gesture
            // stays a step of its own. Nested begins merely raise the depth.
            if (depth++ == 0) closeGroup();
        } else if (e.kind == Event::gestureEnd) {
            if (depth > 0 && --depth == 0) closeGroup();
        } else if (depth > 0) {
            // Inside a gesture the list number is ignored: lists and lone transactions all melt
            // into the gesture's one step.
            groupChanged = groupChanged || e.changed;
        } else if (e.list >= 0) {
            // Two lists in a row have different numbers, so the change of number is what separates
            // them.
            if (e.list != list) closeGroup();
            list = e.list;
            groupChanged = groupChanged || e.changed;
        } else {
            closeGroup();
            if (e.changed) ++steps;
        }
    }
    // A list has no end event, so one at the very end is counted here, as is a gesture still open.
    closeGroup();
    return steps;
}

namespace {
// Decides which items get a number. Disabled items do count, since isEnabled is not consulted.
bool selectable(const juce::PopupMenu::Item& item) {
    return !item.isSeparator && !item.isSectionHeader && item.subMenu == nullptr;
}

// counter is shared by reference through the recursion, so numbers run on across submenus and do
// not restart in each.
std::vector<MenuEntry> entries(const juce::PopupMenu& menu, std::vector<std::string> path, int& counter) {
    std::vector<MenuEntry> out;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next()) {
        const auto& item = it.getItem();
        MenuEntry e;
        e.path = path;
        e.title = item.text.toStdString();
        e.id = selectable(item) ? ++counter : 0;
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
            const auto sub = entries(*item.subMenu, subPath, counter);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

} // namespace

std::vector<MenuEntry> MenuEntries(const juce::PopupMenu& menu, std::vector<std::string> path) {
    int counter = 0;
    return entries(menu, std::move(path), counter);
}

bool MenuRun(const juce::PopupMenu& menu, int id) {
    int counter = 0;
    // The recursive iterator visits a submenu's items right after its parent, the same order as
    // entries(), so the ids agree.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
        const auto& item = it.getItem();
        // The counter moves only for selectable items, because || stops at the first true operand.
        if (!selectable(item) || ++counter != id) continue;
        if (!item.action) return false;
        item.action();
        return true;
    }
    return false;
}

int MenuIdOf(const juce::PopupMenu& menu, const std::vector<std::string>& path, const std::string& title) {
    for (const auto& e : MenuEntries(menu))
        if (e.path == path && e.title == title && !e.hasSubMenu) return e.id;
    return 0;
}

int MenuIdOfTitle(const juce::PopupMenu& menu, const std::string& title) {
    for (const auto& e : MenuEntries(menu))
        if (e.title == title && e.id != 0) return e.id;
    return 0;
}

int DestinationMenuIdOf(const juce::PopupMenu& menu, const uint8_t* data, uint8_t module, uint8_t index) {
    const synth_metapatch_module_t* m = synth_metapatch_module(data, synth_metapatch_module_list_coords(module));
    if (m == nullptr) return 0;
    const VREDestinationEntry entry = VREDestinationEntryOf(m, index, true);
    if (!entry.valid || entry.name == nullptr) return 0;
    // The module's submenu (under its section, itself perhaps under "Add mapping to...") is titled
    // by its list name, with its type in brackets for a typed slot.
    const std::string moduleTitle = VREModuleListName(module, false);
    // rfind from position 0 tests for a prefix. The " (" is part of it so that a module whose name
    // merely begins with this title does not match.
    for (const auto& e : MenuEntries(menu))
        if (e.path.size() >= 2 && (e.path.back() == moduleTitle || e.path.back().rfind(moduleTitle + " (", 0) == 0) &&
            e.title == entry.name && e.id != 0)
            return e.id;
    return 0;
}

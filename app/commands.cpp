/*
 * Turns fixed tables of command identifiers into the menu bar's popup menus. The caller's index
 * picks a table, and one pass over it adds an item for each command the manager has registered, so
 * a menu's contents depend on what was registered before it was built. Nothing is kept between
 * calls: each call builds a fresh menu.
 */
#include "app/commands.h"

namespace {
// Entries of a menu layout: a command, a separator, the Appearance or the Open Recent submenu.
constexpr juce::CommandID separator = 0;
// Negative, so that neither marker can equal a command of the program, whose identifiers start at
// 0x2000.
constexpr juce::CommandID appearanceSubmenu = -1;
constexpr juce::CommandID openRecentSubmenu = -2;

const juce::CommandID fileMenu[] = {
    VRECommandIDConnect,
    VRECommandIDDisconnect,
    separator,
    VRECommandIDRenamePatch,
    VRECommandIDSavePatch,
    separator,
    VRECommandIDImportPatch,
    VRECommandIDExportPatch,
    separator,
    VRECommandIDImportBank,
    VRECommandIDExportBank,
    VRECommandIDResetBank,
    separator,
    openRecentSubmenu,
    separator,
    VRECommandIDAddToLibrary,
    VRECommandIDImportFolderIntoLibrary,
    VRECommandIDKeepEveryPatch,
    separator,
    VRECommandIDCloseWindow,
};

const juce::CommandID editMenu[] = {
    juce::StandardApplicationCommandIDs::undo,
    juce::StandardApplicationCommandIDs::redo,
    separator,
    juce::StandardApplicationCommandIDs::copy,
    juce::StandardApplicationCommandIDs::paste,
    separator,
    VRECommandIDCopyPatch,
    VRECommandIDPastePatch,
    separator,
    VRECommandIDAutofillMatrix,
    VRECommandIDUnmapMatrix,
    VRECommandIDCompactifyPatch,
    VRECommandIDRandomizePatch,
    VRECommandIDResetPatch,
    separator,
    VRECommandIDExplore,
    VRECommandIDMutateAgain,
    VRECommandIDCompare,
    separator,
    VRECommandIDAskBeforeLeavingAlways,
    VRECommandIDAskBeforeLeavingWhenDeviceAsks,
};

const juce::CommandID viewMenu[] = {
    VRECommandIDPreviousPatch,
    VRECommandIDNextPatch,
    separator,
    VRECommandIDShowLibrary,
    VRECommandIDRemoteDisplay,
    separator,
    appearanceSubmenu,
    VRECommandIDSoftwareRendering,
    VRECommandIDFreezeFeedbackWhenInactive,
    separator,
    VRECommandIDFeedbackNormal,
    VRECommandIDFeedbackSlow,
    VRECommandIDFeedbackOff,
};

const juce::CommandID appearanceMenu[] = {
    VRECommandIDAppearanceAutomatic,
    VRECommandIDAppearanceLight,
    VRECommandIDAppearanceDark,
};

const juce::CommandID helpMenu[] = {
    VRECommandIDKeyboardShortcuts,
    VRECommandIDAbout,
};

struct MenuLayout {
    const juce::CommandID* items;
    int count;
};

// Taking the array by reference keeps its length N, so a table can gain or lose entries without a
// count to update.
template <int N>
constexpr MenuLayout layout(const juce::CommandID (&items)[N]) {
    return {items, N};
}

// The order must match VREMenuNames. File must also stay at index 0, where
// VREApplication::getMenuForIndex supplies the Open Recent menu.
const MenuLayout menuLayouts[VREMenuCount] = {
    layout(fileMenu),
    layout(editMenu),
    layout(viewMenu),
    layout(helpMenu),
};

juce::PopupMenu buildFromLayout(juce::ApplicationCommandManager& manager, MenuLayout menuLayout,
                                const juce::PopupMenu* openRecent) {
    juce::PopupMenu menu;
    // A separator is only noted here and drawn by beforeItem once a further item is certain. With
    // just Connect and Close Window registered and openRecent null, the File table's six
    // separators leave one line between the two items.
    bool separatorPending = false;
    auto beforeItem = [&] {
        if (separatorPending && menu.getNumItems() > 0) menu.addSeparator();
        separatorPending = false;
    };
    for (int i = 0; i < menuLayout.count; ++i) {
        const juce::CommandID id = menuLayout.items[i];
        if (id == separator) {
            separatorPending = true;
        } else if (id == appearanceSubmenu) {
            // Built before beforeItem runs, so an empty submenu leaves the pending separator for
            // the next item. The recursion stops here, as appearanceMenu holds no submenu marker.
            juce::PopupMenu submenu = buildFromLayout(manager, layout(appearanceMenu), nullptr);
            if (submenu.getNumItems() > 0) {
                beforeItem();
                menu.addSubMenu("Appearance", submenu);
            }
        } else if (id == openRecentSubmenu) {
            if (openRecent != nullptr) {
                beforeItem();
                // Shown while empty, disabled, so that the menu keeps its shape.
                menu.addSubMenu("Open Recent", *openRecent, openRecent->getNumItems() > 0);
            }
        } else if (manager.getCommandForID(id) != nullptr) {
            beforeItem();
            // The item takes its name, keys and enabled state from the manager, which also invokes
            // the command when it is picked; hence VREApplication::menuItemSelected does nothing.
            menu.addCommandItem(&manager, id);
        }
    }
    return menu;
}
} // namespace

const char* const VREMenuNames[VREMenuCount] = {"File", "Edit", "View", "Help"};

juce::PopupMenu VREBuildMenu(juce::ApplicationCommandManager& manager, int index, const juce::PopupMenu* openRecent) {
    if (index < 0 || index >= VREMenuCount) return {};
    return buildFromLayout(manager, menuLayouts[index], openRecent);
}

#include "app/commands.h"

namespace {
// Entries of a menu layout: a command, a separator, a submenu of commands (see submenus below)
// or the Open Recent submenu, which lists files rather than commands.
constexpr juce::CommandID separator = 0;
constexpr juce::CommandID appearanceSubmenu = -1;
constexpr juce::CommandID zoomSubmenu = -2;
constexpr juce::CommandID remoteDisplaySizeSubmenu = -3;
constexpr juce::CommandID openRecentSubmenu = -4;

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
    remoteDisplaySizeSubmenu,
    VRECommandIDFoldMappings,
    separator,
    zoomSubmenu,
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

const juce::CommandID zoomMenu[] = {
    VRECommandIDZoomIn,  VRECommandIDZoomOut, separator,           VRECommandIDZoom75,
    VRECommandIDZoom90,  VRECommandIDZoom100, VRECommandIDZoom110, VRECommandIDZoom125,
    VRECommandIDZoom150, VRECommandIDZoom175, VRECommandIDZoom200,
};

const juce::CommandID remoteDisplaySizeMenu[] = {
    VRECommandIDRemoteDisplay1x,
    VRECommandIDRemoteDisplay2x,
    VRECommandIDRemoteDisplay3x,
};

const juce::CommandID helpMenu[] = {
    VRECommandIDKeyboardShortcuts,
    VRECommandIDAbout,
};

struct MenuLayout {
    const juce::CommandID* items;
    int count;
};

template <int N>
constexpr MenuLayout layout(const juce::CommandID (&items)[N]) {
    return {items, N};
}

struct Submenu {
    juce::CommandID marker;
    const char* name;
    MenuLayout items;
};

const Submenu submenus[] = {
    {appearanceSubmenu, "Appearance", layout(appearanceMenu)},
    {zoomSubmenu, "Zoom", layout(zoomMenu)},
    {remoteDisplaySizeSubmenu, "Remote display size", layout(remoteDisplaySizeMenu)},
};

const Submenu* findSubmenu(juce::CommandID marker) {
    for (const auto& submenu : submenus)
        if (submenu.marker == marker) return &submenu;
    return nullptr;
}

const MenuLayout menuLayouts[VREMenuCount] = {
    layout(fileMenu),
    layout(editMenu),
    layout(viewMenu),
    layout(helpMenu),
};

// A command with several keys (zoom in: = and +) shows its first in the menu, not a list.
void showFirstKeyOnly(juce::PopupMenu& menu, juce::ApplicationCommandManager& manager, juce::CommandID id) {
    const auto keys = manager.getKeyMappings()->getKeyPressesAssignedToCommand(id);
    if (keys.size() < 2) return;
    juce::PopupMenu::Item* last = nullptr;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) last = &it.getItem();
    if (last != nullptr && last->itemID == int(id))
        last->shortcutKeyDescription = keys.getReference(0).getTextDescription();
}

juce::PopupMenu buildFromLayout(juce::ApplicationCommandManager& manager, MenuLayout menuLayout,
                                const juce::PopupMenu* openRecent) {
    juce::PopupMenu menu;
    bool separatorPending = false;
    auto beforeItem = [&] {
        if (separatorPending && menu.getNumItems() > 0) menu.addSeparator();
        separatorPending = false;
    };
    for (int i = 0; i < menuLayout.count; ++i) {
        const juce::CommandID id = menuLayout.items[i];
        if (id == separator) {
            separatorPending = true;
        } else if (const Submenu* entry = findSubmenu(id)) {
            juce::PopupMenu submenu = buildFromLayout(manager, entry->items, nullptr);
            if (submenu.getNumItems() > 0) {
                beforeItem();
                menu.addSubMenu(entry->name, submenu);
            }
        } else if (id == openRecentSubmenu) {
            if (openRecent != nullptr) {
                beforeItem();
                // Shown while empty, disabled, so that the menu keeps its shape.
                menu.addSubMenu("Open Recent", *openRecent, openRecent->getNumItems() > 0);
            }
        } else if (manager.getCommandForID(id) != nullptr) {
            beforeItem();
            menu.addCommandItem(&manager, id);
            showFirstKeyOnly(menu, manager, id);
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

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's command identifiers (beside JUCE's standard undo, redo, copy and paste).
// 0x2011 and 0x2016 are not used.
enum VRECommandID : juce::CommandID {
    VRECommandIDSavePatch = 0x2000,
    VRECommandIDImportBank = 0x2001,
    VRECommandIDExportBank = 0x2002,
    VRECommandIDResetBank = 0x2003,
    VRECommandIDImportPatch = 0x2004,
    VRECommandIDExportPatch = 0x2005,
    VRECommandIDConnect = 0x2006,
    VRECommandIDDisconnect = 0x2007,
    VRECommandIDCloseWindow = 0x2008,
    VRECommandIDSoftwareRendering = 0x2009,
    VRECommandIDFreezeFeedbackWhenInactive = 0x200A,
    VRECommandIDFeedbackNormal = 0x200B,
    VRECommandIDFeedbackSlow = 0x200C,
    VRECommandIDFeedbackOff = 0x200D,
    VRECommandIDAppearanceAutomatic = 0x200E,
    VRECommandIDAppearanceLight = 0x200F,
    VRECommandIDAppearanceDark = 0x2010,
    VRECommandIDNextPatch = 0x2012,
    VRECommandIDPreviousPatch = 0x2013,
    VRECommandIDRenamePatch = 0x2014,
    VRECommandIDRemoteDisplay = 0x2015,
    VRECommandIDCopyPatch = 0x2017,
    VRECommandIDPastePatch = 0x2018,
    VRECommandIDAutofillMatrix = 0x2019,
    VRECommandIDRandomizePatch = 0x201A,
    VRECommandIDResetPatch = 0x201B,
    VRECommandIDCompactifyPatch = 0x201C,
    VRECommandIDUnmapMatrix = 0x201D,
    VRECommandIDShowLibrary = 0x201E,
    VRECommandIDAddToLibrary = 0x201F,
    VRECommandIDImportFolderIntoLibrary = 0x2022,
    VRECommandIDKeepEveryPatch = 0x2023,
    // "Ask before leaving an edited patch": always, or only when the device asks.
    VRECommandIDAskBeforeLeavingAlways = 0x2024,
    VRECommandIDAskBeforeLeavingWhenDeviceAsks = 0x2025,
    // The Help menu's (the main window's, so they work on either screen).
    VRECommandIDKeyboardShortcuts = 0x2020,
    VRECommandIDAbout = 0x2021,
    // Exploring around the current sound.
    VRECommandIDExplore = 0x2030,
    VRECommandIDMutateAgain = 0x2031,
    VRECommandIDCompare = 0x2032,
};

// The menu bar's menus, in order.
inline constexpr int VREMenuCount = 4;
extern const char* const VREMenuNames[VREMenuCount];

// Builds the menu at `index` from the commands registered with `manager`: items of commands
// that are not registered are left out, and a separator is never first, last or doubled. The
// File menu holds openRecent as its "Open Recent" submenu (left out when null).
juce::PopupMenu VREBuildMenu(juce::ApplicationCommandManager& manager, int index,
                             const juce::PopupMenu* openRecent = nullptr);

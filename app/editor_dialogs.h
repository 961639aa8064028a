#pragma once
// The questions the editor screen puts to the user about the patch it shows: the bank row's
// context menu, the rename prompt, the input meters' menu and the patch on the clipboard.
#include "app/editor_files.h"
#include "session/session.h"
#include "views/editor_interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VREEditorDialogs {
public:
    // screen: where the menus open and the alert sound plays; editor: what the input meters'
    // menu edits.
    VREEditorDialogs(juce::Component& screen, VREEditor& editor, VRESession& session, VREEditorFiles& files);

    // The bank list's context menu of row, opened at anchor.
    void showBankMenu(int row, juce::Component& anchor);
    // What a choice of the bank list's menu does, once the row's patch has loaded; a choice
    // for a row the editor is neither on nor bound for does nothing.
    void performBankMenuChoice(int row, int choice);

    // The menu of an input meter: add a mapping from its source, or go to one that uses it.
    void showValueSourceMenu(int source);

    // The current patch as text on the system clipboard.
    void copyCurrentPatch();
    // The clipboard's text as the current patch; anything but a whole patch record plays the
    // alert sound and changes nothing. True when the patch was replaced.
    bool pasteToCurrentPatch();
    // Asks for the new name; true when the patch was renamed.
    bool renameCurrentPatch();

    // "Discard changes?" before the editor leaves a modified patch; true to leave it.
    bool askDiscardChanges();

private:
    void performLoadedBankMenuChoice(int row, int choice);

    juce::Component& screen;
    VREEditor& editor;
    VRESession& session;
    VREEditorFiles& files;
};

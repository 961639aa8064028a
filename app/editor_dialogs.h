#pragma once
// The questions the editor screen puts to the user about the patch it shows: the bank row's
// context menu, the rename prompt, the "Discard changes?" question before another patch is
// selected, the input meters' menu and the patch on the clipboard. None of them waits: each
// answer comes later and checks first that the patch it was asked about is still the one
// loaded (the link goes on meanwhile: the device may change patch, save, or go away).
#include "app/editor_files.h"
#include "library/library.h"
#include "session/session.h"
#include "views/editor_interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The bank list's context menu.
enum class VREBankMenuItem { rename, save, reset, importPatch, exportPatch };

class VREEditorDialogs {
public:
    // screen: where the alert sound plays; editor: what the input meters' menu edits.
    VREEditorDialogs(juce::Component& screen, VREEditor& editor, VRESession& session, VREEditorFiles& files);

    // The bank list's context menu of row, opened at anchor.
    void showBankMenu(int row, juce::Component& anchor);
    // What a choice of the bank list's menu does, once the row's patch has loaded; a choice
    // for a row the editor is neither on nor bound for does nothing.
    void performBankMenuChoice(int row, VREBankMenuItem choice);

    // The menu of an input meter: add a mapping from its source, or go to one that uses it.
    void showValueSourceMenu(int source);

    // The current patch as text on the system clipboard.
    void copyCurrentPatch();
    // The clipboard's text as the current patch; anything but a whole patch record plays the
    // alert sound and changes nothing. True when the patch was replaced.
    bool pasteToCurrentPatch();
    // Asks for the new name; the answer renames the patch it was asked for, if still loaded.
    void renameCurrentPatch();

    // Selects patch index, asking first whether to discard the changes when the device wants
    // that confirmed.
    void selectPatch(int index);
    // Selects patch index; the user has already agreed to leave the edited patch.
    void selectPatchDiscardingChanges(int index);
    // Patches copied or pasted, for the library.
    std::function<void(const synth_patch_t& patch, const VRELibrarySighting& sighting)> onPatchMet;
    // The core's question: yes only while a selection the user has confirmed is being made.
    bool askDiscardChanges() const { return discardConfirmed; }

private:
    void performLoadedBankMenuChoice(int row, VREBankMenuItem choice);

    juce::Component& screen;
    VREEditor& editor;
    VRESession& session;
    VREEditorFiles& files;
    bool discardConfirmed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VREEditorDialogs)
};

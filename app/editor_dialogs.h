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
    void showBankMenu(int row, juce::Rectangle<int> rowScreenArea);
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

    // Selects patch index, asking first when the current patch holds edits (see
    // leaveCurrentPatchThen).
    void selectPatch(int index);
    // Runs leave once the user has agreed to leave the current patch: at once when nothing
    // would be lost; otherwise after the question the setting asks for. "Save changes to
    // 'NAME'?": Save stores the patch into its slot and goes on once the device confirmed it
    // (a save that is not confirmed stays, and the host says so), Discard goes on, Cancel stays.
    // "Discard changes?" (only when the device asks): Yes goes on, No stays. An answer given
    // after the patch was left, replaced or the link ended does nothing; stayed then runs, as
    // for any answer that stays.
    void leaveCurrentPatchThen(std::function<void()> leave, std::function<void()> stayed = {});
    // Whether an edited patch is left only after asking (the setting), read on every use.
    std::function<VRELeavePolicy()> leavePolicy;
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
    // A selection waiting for the user's answer, and what follows it once made (the bank
    // menu of a right-clicked row).
    int pendingSelection = -1;
    std::function<void()> afterSelection;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VREEditorDialogs)
};

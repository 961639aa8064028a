#include "app/editor_dialogs.h"

#include "app/message_box.h"
#include "model/patch_text.h"
#include "views/frame/bank_component.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"

namespace {
// The bank list's context menu.
enum BankMenuItem : int {
    bankMenuRename = 1,
    bankMenuSave = 2,
    bankMenuReset = 3,
    bankMenuImport = 4,
    bankMenuExport = 5,
};
} // namespace

VREEditorDialogs::VREEditorDialogs(juce::Component& sc, VREEditor& e, VRESession& s, VREEditorFiles& f)
    : screen(sc), editor(e), session(s), files(f) {}

void VREEditorDialogs::showBankMenu(int row, juce::Component& anchor) {
    juce::PopupMenu menu;
    menu.addItem(bankMenuRename, "Rename...");
    menu.addItem(bankMenuSave, "Save");
    menu.addSeparator();
    menu.addItem(bankMenuReset, "Reset");
    menu.addItem(bankMenuImport, "Import...");
    menu.addItem(bankMenuExport, "Export...");
    const int choice = VREPopupMenuShow(menu, juce::PopupMenu::Options().withTargetComponent(&anchor));
    performBankMenuChoice(row, choice);
}

void VREEditorDialogs::performBankMenuChoice(int row, int choice) {
    // The click that opened the menu selected the row, whose patch may still be on its way:
    // the choice waits for it, and is dropped if the editor ends up on another patch.
    session.runForPatch(row, [this, row, choice] { performLoadedBankMenuChoice(row, choice); });
}

void VREEditorDialogs::performLoadedBankMenuChoice(int row, int choice) {
    if (!session.isReady() || row != session.currentPatchNumber()) return;
    switch (choice) {
        case bankMenuRename:
            renameCurrentPatch();
            break;
        case bankMenuSave:
            session.save();
            break;
        case bankMenuReset:
            session.resetCurrentPatch();
            break;
        case bankMenuImport:
            files.importToCurrentPatch();
            break;
        case bankMenuExport:
            files.exportCurrentPatch();
            break;
        default:
            break;
    }
}

void VREEditorDialogs::showValueSourceMenu(int source) { VREShowValueSourceMenu(editor, source); }

void VREEditorDialogs::copyCurrentPatch() {
    if (!session.isReady()) return;
    juce::SystemClipboard::copyTextToClipboard(juce::String(synth_patch_clipboard_text(session.patchRecord())));
}

bool VREEditorDialogs::pasteToCurrentPatch() {
    if (!session.isReady()) return false;
    synth_patch_t pasted{};
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (!synth_patch_from_clipboard_text(text.toStdString(), pasted)) {
        VREPlayAlertSound(screen);
        return false;
    }
    return session.pasteToCurrentPatch(pasted);
}

bool VREEditorDialogs::renameCurrentPatch() {
    if (!session.isReady()) return false;
    const int number = session.currentPatchNumber();
    const juce::String current = VREPatchNameText(session.bankMetadataForPatch(number).name);
    juce::String name;
    if (!VREAskPatchName(number, current, name)) return false;
    // The prompt is modal but the link runs on: the name belongs to the patch it was asked for.
    if (!session.isReady() || session.currentPatchNumber() != number) return false;
    return session.renameCurrentPatch(name.toRawUTF8());
}

bool VREEditorDialogs::askDiscardChanges() {
    return VREAskYesNo("Discard changes?", "Do you want to discard the changes made to the current patch?");
}

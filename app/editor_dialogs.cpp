#include "app/editor_dialogs.h"

#include "app/message_box.h"
#include "model/patch_text.h"
#include "views/frame/bank_component.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"

VREEditorDialogs::VREEditorDialogs(juce::Component& sc, VREEditor& e, VRESession& s, VREEditorFiles& f)
    : screen(sc), editor(e), session(s), files(f) {}

// What each answer does when the world it was asked in has moved on (the table test of
// these cases lives with the editor's tests):
// - bank row menu: acts on the row's patch once it is loaded and ready; a row left meanwhile
//   drops the choice.
// - input meter menu: the patch it was built from, or nothing (its destinations and mapping
//   slots were those of that patch).
// - rename prompt: renames the patch it was asked for, or nothing.
// - "Discard changes?": leaves the edited patch it was asked about, or nothing once that patch
//   is gone.

void VREEditorDialogs::showBankMenu(int row, juce::Component& anchor) {
    juce::WeakReference<VREEditorDialogs> self(this);
    // The menu comes up while the row's patch may still be on its way: a choice acts on that
    // patch once it is loaded, and on nothing after the editor has left the row.
    auto item = [self, row](VREBankMenuItem choice) {
        return [self, row, choice] {
            if (self != nullptr) self->performBankMenuChoice(row, choice);
        };
    };
    juce::PopupMenu menu;
    menu.addItem("Rename...", item(VREBankMenuItem::rename));
    menu.addItem("Save", item(VREBankMenuItem::save));
    menu.addSeparator();
    menu.addItem("Reset", item(VREBankMenuItem::reset));
    menu.addItem("Import...", item(VREBankMenuItem::importPatch));
    menu.addItem("Export...", item(VREBankMenuItem::exportPatch));
    VREPopupMenuShow(std::move(menu), juce::PopupMenu::Options().withTargetComponent(&anchor));
}

void VREEditorDialogs::performBankMenuChoice(int row, VREBankMenuItem choice) {
    // The click that opened the menu selected the row, whose patch may still be on its way:
    // the choice waits for it, and is dropped if the editor ends up on another patch.
    juce::WeakReference<VREEditorDialogs> self(this);
    session.runForPatch(row, [self, row, choice] {
        if (self != nullptr) self->performLoadedBankMenuChoice(row, choice);
    });
}

void VREEditorDialogs::performLoadedBankMenuChoice(int row, VREBankMenuItem choice) {
    if (!session.isReady() || row != session.currentPatchNumber()) return;
    switch (choice) {
        case VREBankMenuItem::rename:
            renameCurrentPatch();
            break;
        case VREBankMenuItem::save:
            session.save();
            break;
        case VREBankMenuItem::reset:
            session.resetCurrentPatch();
            break;
        case VREBankMenuItem::importPatch:
            files.importToCurrentPatch();
            break;
        case VREBankMenuItem::exportPatch:
            files.exportCurrentPatch();
            break;
    }
}

void VREEditorDialogs::showValueSourceMenu(int source) {
    if (!session.isReady()) return;
    juce::PopupMenu menu;
    VREPopupMenuAddValueSourceItems(menu, editor, source, session.patchRecord().param);
    if (menu.getNumItems() == 0) return;
    juce::WeakReference<VREEditorDialogs> self(this);
    const VREAskedPatch a = VREAskedPatch::current(session);
    VREPopupMenuShow(std::move(menu), {}, [self, a] { return self != nullptr && a.stillLoaded(self->session); });
}

void VREEditorDialogs::copyCurrentPatch() {
    if (!session.isReady()) return;
    juce::SystemClipboard::copyTextToClipboard(juce::String(synth_patch_clipboard_text(session.patchRecord())));
    if (onPatchMet) onPatchMet(session.patchRecord(), {VRELibrarySource::clipboard, {}, -1, 0});
}

bool VREEditorDialogs::pasteToCurrentPatch() {
    if (!session.isReady()) return false;
    synth_patch_t pasted{};
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (!synth_patch_from_clipboard_text(text.toStdString(), pasted)) {
        VREPlayAlertSound(screen);
        return false;
    }
    if (onPatchMet) onPatchMet(pasted, {VRELibrarySource::clipboard, {}, -1, 0});
    return session.pasteToCurrentPatch(pasted);
}

void VREEditorDialogs::selectPatchDiscardingChanges(int index) {
    discardConfirmed = true;
    session.bankSelectPatch(index);
    discardConfirmed = false;
}

void VREEditorDialogs::renameCurrentPatch() {
    if (!session.isReady()) return;
    const VREAskedPatch a = VREAskedPatch::current(session);
    const juce::String current = VREPatchNameText(session.bankMetadataForPatch(a.number).name);
    juce::WeakReference<VREEditorDialogs> self(this);
    VREAskPatchName(a.number, current, [self, a](const juce::String& name) {
        // The name belongs to the patch it was asked for.
        if (self == nullptr || !a.stillLoaded(self->session)) return;
        self->session.renameCurrentPatch(name.toRawUTF8());
    });
}

void VREEditorDialogs::selectPatch(int index) {
    const bool asks = session.isReady() && session.isModified() && session.isConfirmDiscard();
    // Not confirmed yet, the core keeps the patch and the list shows it again.
    session.bankSelectPatch(index);
    if (!asks || session.currentPatchNumber() == index || index < 0 || index >= int(synth_patch_bank_size)) return;
    const VREAskedPatch a = VREAskedPatch::current(session);
    juce::WeakReference<VREEditorDialogs> self(this);
    VREAskYesNo("Discard changes?", "Do you want to discard the changes made to the current patch?",
                [self, a, index](bool yes) {
                    if (self == nullptr || !yes || !a.stillLoaded(self->session)) return;
                    self->discardConfirmed = true;
                    self->session.bankSelectPatch(index);
                    self->discardConfirmed = false;
                });
}

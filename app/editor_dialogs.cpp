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
// - "Save changes to 'NAME'?" and "Discard changes?": leave the edited patch they were asked
//   about, or nothing once that patch is gone; Save leaves only once the device stored it.

void VREEditorDialogs::showBankMenu(int row, juce::Rectangle<int> rowScreenArea) {
    juce::WeakReference<VREEditorDialogs> self(this);
    // The click that opened the menu asked first whether to leave the edited patch: the menu
    // comes once the row is selected, and not at all when the user stayed.
    if (row != session.currentPatchNumber()) {
        if (row == pendingSelection)
            afterSelection = [self, row, rowScreenArea] {
                if (self != nullptr) self->showBankMenu(row, rowScreenArea);
            };
        return;
    }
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
    VREPopupMenuShow(std::move(menu), juce::PopupMenu::Options().withTargetScreenArea(rowScreenArea));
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
    if (!session.isReady() || index == session.currentPatchNumber() || index < 0 || index >= int(synth_patch_bank_size))
        return;
    juce::WeakReference<VREEditorDialogs> self(this);
    pendingSelection = index;
    afterSelection = nullptr;
    auto settle = [self] {
        if (self == nullptr) return std::function<void()>();
        std::function<void()> then = std::move(self->afterSelection);
        self->afterSelection = nullptr;
        self->pendingSelection = -1;
        return then;
    };
    leaveCurrentPatchThen(
        [self, index, settle] {
            if (self == nullptr) return;
            self->selectPatchDiscardingChanges(index);
            const std::function<void()> then = settle();
            if (then && self->session.currentPatchNumber() == index) then();
        },
        [settle] { settle(); });
}

void VREEditorDialogs::leaveCurrentPatchThen(std::function<void()> leave, std::function<void()> stayed) {
    const VRELeavePolicy policy = leavePolicy ? leavePolicy() : VRELeavePolicy::always;
    const bool saveOnItsWay = session.isTimerRunning(VRETimerId::saveAfterNaming);
    const VRELeaveQuestion question = VRELeaveQuestionFor(policy, session.isPatchReceived() && session.isModified(),
                                                          session.isConfirmDiscard(), saveOnItsWay);
    if (question == VRELeaveQuestion::none) {
        leave();
        return;
    }
    const VREAskedPatch a = VREAskedPatch::current(session);
    juce::WeakReference<VREEditorDialogs> self(this);
    auto stay = [stayed] {
        if (stayed) stayed();
    };
    if (question == VRELeaveQuestion::discardYesNo) {
        VREAskYesNo("Discard changes?", "Do you want to discard the changes made to the current patch?",
                    [self, a, leave, stay](bool yes) {
                        if (self == nullptr) return;
                        if (!yes || !a.stillLoaded(self->session)) return stay();
                        leave();
                    });
        return;
    }
    enum { saveButton, discardButton, cancelButton };
    VREChoiceQuestion ask;
    ask.title = "Unsaved changes";
    ask.message = "Save changes to '" + VREPatchNameText(session.patchRecord().name) + "'?\n\nThe edits to patch " +
                  juce::String(a.number + 1) + " are not stored on the Velorin yet.";
    ask.buttons = {"Save", "Discard", "Cancel"};
    ask.defaultButton = saveButton;
    ask.escapeButton = cancelButton;
    VREAskChoice(ask, [self, a, leave, stay](int button) {
        if (self == nullptr) return;
        if (!a.stillLoaded(self->session) || (button != saveButton && button != discardButton)) return stay();
        if (button == discardButton) return leave();
        // Left only once the device has stored the patch; a save it never confirmed stays,
        // and the host says so.
        const bool sent = self->session.saveThen([self, a, leave, stay](bool saved) {
            if (self == nullptr) return;
            if (saved && self->session.currentPatchNumber() == a.number) return leave();
            stay();
        });
        if (!sent) stay();
    });
}

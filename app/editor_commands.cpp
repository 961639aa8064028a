/*
 * Describes each editor command as a row of data and answers JUCE's command manager from those
 * rows. The manager first collects the ids, then asks for each command's texts, key and state, and
 * finally calls perform when a menu item or key invokes one; the last two steps find the row by id
 * and run its function pointers with this object as the argument. The rows hold no state: the
 * enabled and ticked tests read the session and settings afresh on each call. A change that
 * affects them therefore has to be written first and announced through the host's
 * commandStatusChanged afterwards.
 */
#include "app/editor_commands.h"

#include "app/commands.h"
#include "app/editor_dialogs.h"
#include "app/editor_files.h"
#include "app/editor_library.h"
#include "app/platform.h"
#include "model/random.h"

namespace {
// JUCE's commandModifier is the Command key on macOS and Ctrl on other desktop systems, so each
// shortcut built from these two constants follows the platform without separate rows.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
// These are const rather than constexpr because JUCE defines its key codes in platform-specific
// source, so their values are not constant expressions here. They have to stay above the table,
// which reads them while it is being initialised: within one source file, initialisation runs in
// order of definition.
const int up = juce::KeyPress::upKey;
const int down = juce::KeyPress::downKey;
} // namespace

using C = VREEditorCommands;

// clang-format off
const VREEditorCommands::Command VREEditorCommands::table[] = {
    {VRECommandIDDisconnect, "Disconnect", "Disconnect from the Velorin", "File", '.', ctrl,
     [](const C& c) { return c.session().isConnected(); }, nullptr,
     [](C& c) {
         // The callback captures the host instead of c. Capturing a reference by reference binds
         // to the object it refers to, so the callback stays valid after this function has
         // returned, for as long as the host itself lives.
         VRESessionHost& host = c.host;
         c.screen.editorDialogs().leaveCurrentPatchThen([&host] { host.disconnect(); });
     }},
    // Copy and Paste act on the focused module, never on text or whole patches.
    {juce::StandardApplicationCommandIDs::copy, "Copy", "Copy the selected module", "Edit", 'c', ctrl,
     [](const C& c) {
         // Copying only reads, so a received patch is enough here, while Paste below asks for
         // isReady. The module test comes last, so the patch record is looked into only once a
         // patch has been received.
         return c.session().isPatchReceived() && c.session().canCopyModule(c.session().focusedModuleCoords()) &&
                c.focusedModuleExists();
     }, nullptr,
     [](C& c) { c.session().copyModule(c.session().focusedModuleCoords()); }},
    {juce::StandardApplicationCommandIDs::paste, "Paste",
     "Paste the contents of module clipboard into the selected module", "Edit", 'v', ctrl,
     [](const C& c) {
         // The clipboard is tested against the focused coordinates, so moving the focus can turn
         // Paste on or off without the clipboard changing.
         return c.session().isReady() && c.session().canPasteToModule(c.session().focusedModuleCoords()) &&
                c.focusedModuleExists();
     }, nullptr,
     [](C& c) { c.session().pasteToModule(c.session().focusedModuleCoords()); }},
    {VRECommandIDCopyPatch, "Copy Patch", "Copy the currently edited patch to the clipboard", "Edit", 'c', ctrlShift,
     ready, nullptr,
     [](C& c) { c.screen.editorDialogs().copyCurrentPatch(); }},
    {VRECommandIDPastePatch, "Paste Patch",
     "Paste the contents of clipboard as a patch and replace the currently edited patch", "Edit", 'v', ctrlShift,
     ready, nullptr,
     [](C& c) { c.screen.editorDialogs().pasteToCurrentPatch(); }},
    {VRECommandIDRenamePatch, "Rename patch", "Change the name of the current patch", "File", 'r', ctrl,
     ready, nullptr,
     [](C& c) { c.screen.editorDialogs().renameCurrentPatch(); }},
    {VRECommandIDSavePatch, "Save Patch", "Save the currently edited patch to the Velorin", "File", 's', ctrl,
     ready, nullptr,
     [](C& c) { c.session().save(); }},
    {VRECommandIDImportPatch, "Import Patch...",
     "Import a patch from a file and load it into the Velorin, replacing the current patch", "File", 'o', ctrl,
     ready, nullptr,
     [](C& c) { c.screen.editorFiles().importToCurrentPatch(); }},
    {VRECommandIDExportPatch, "Export Patch...", "Export the currently edited patch to a file", "File", 's', ctrlShift,
     ready, nullptr,
     [](C& c) { c.screen.editorFiles().exportCurrentPatch(); }},
    {VRECommandIDImportBank, "Import Bank...", "Import a bank from a file and load it into the Velorin", "File", 'i',
     ctrlShift,
     ready, nullptr,
     [](C& c) { c.screen.editorFiles().importBank(); }},
    {VRECommandIDExportBank, "Export Bank...", "Export the bank of the Velorin to a file", "File", 'e', ctrlShift,
     ready, nullptr,
     [](C& c) { c.screen.editorFiles().exportBank(); }},
    {VRECommandIDResetBank, "Reset Bank", "Reset the entire bank of the Velorin", "File", 0, 0,
     ready, nullptr,
     [](C& c) { c.screen.editorFiles().resetBank(); }},
    {VRECommandIDSoftwareRendering, "Software rendering", "Use software rendering (slower, but always supported)",
     "View", 0, 0,
     nullptr, [](const C& c) { return c.settings().usesSoftwareRenderer(); },
     [](C& c) { c.screen.setUsesSoftwareRenderer(!c.settings().usesSoftwareRenderer()); }},
    {VRECommandIDFreezeFeedbackWhenInactive, "Freeze feedback when inactive",
     "Lightens the load when the editor is not in use", "View", 0, 0,
     nullptr, [](const C& c) { return c.settings().feedbackFreezesWhenInactive(); },
     [](C& c) { c.host.setFeedbackFreezesWhenInactive(!c.settings().feedbackFreezesWhenInactive()); }},
    {VRECommandIDFeedbackNormal, "Show real-time feedback", "Show real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const C& c) { return c.settings().feedbackSpeed() == VREFeedbackSpeedNormal; },
     [](C& c) { c.host.setFeedbackSpeed(VREFeedbackSpeedNormal); }},
    {VRECommandIDFeedbackSlow, "Slow down feedback", "Slow down real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const C& c) { return c.settings().feedbackSpeed() == VREFeedbackSpeedSlow; },
     [](C& c) { c.host.setFeedbackSpeed(VREFeedbackSpeedSlow); }},
    {VRECommandIDFeedbackOff, "Disable feedback", "Disable real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const C& c) { return c.settings().feedbackSpeed() == VREFeedbackSpeedOff; },
     [](C& c) { c.host.setFeedbackSpeed(VREFeedbackSpeedOff); }},
    // Registered only where the platform reports a light or dark preference.
    {VRECommandIDAppearanceAutomatic, "Automatic", "Change the appearance depending on operating system settings",
     "Appearance", 0, 0,
     nullptr, [](const C& c) { return c.settings().appearance() == VREAppearanceAutomatic; },
     [](C& c) { c.setAppearance(VREAppearanceAutomatic); }},
    {VRECommandIDAppearanceLight, "Light", "Use a dark-on-white appearance", "Appearance", 0, 0,
     nullptr, [](const C& c) {
         // Where the platform reports no colour scheme, getAllCommands leaves out the Automatic
         // row, yet the setting may still be automatic. Without the second test no appearance item
         // would then be ticked. With automatic stored on such a platform, Light is ticked and
         // Dark is not; with automatic stored where a scheme is reported, only Automatic is
         // ticked.
         return c.settings().appearance() == VREAppearanceLight ||
                (c.settings().appearance() == VREAppearanceAutomatic && !VRESupportsSystemColourSchemeMode());
     },
     [](C& c) { c.setAppearance(VREAppearanceLight); }},
    {VRECommandIDAppearanceDark, "Dark", "Use a white-on-dark appearance", "Appearance", 0, 0,
     nullptr, [](const C& c) { return c.settings().appearance() == VREAppearanceDark; },
     [](C& c) { c.setAppearance(VREAppearanceDark); }},
    {VRECommandIDNextPatch, "Next patch", "Select the next patch in the bank", "View", down, ctrl,
     [](const C& c) { return c.session().isReady() && c.session().currentPatchNumber() < int(synth_patch_bank_size) - 1; }, nullptr,
     [](C& c) { c.screen.editorDialogs().selectPatch(c.session().currentPatchNumber() + 1); }},
    {VRECommandIDPreviousPatch, "Previous patch", "Select the previous patch in the bank", "View", up, ctrl,
     [](const C& c) { return c.session().isReady() && c.session().currentPatchNumber() > 0; }, nullptr,
     [](C& c) { c.screen.editorDialogs().selectPatch(c.session().currentPatchNumber() - 1); }},
    {juce::StandardApplicationCommandIDs::undo, "Undo", "Undo the last change", "Edit", 'z', ctrl,
     [](const C& c) { return c.session().canUndo(); }, nullptr,
     [](C& c) { c.session().undo(); }},
    {juce::StandardApplicationCommandIDs::redo, "Redo", "Redo the last undo", "Edit", 'z', ctrlShift,
     [](const C& c) { return c.session().canRedo(); }, nullptr,
     [](C& c) { c.session().redo(); }},
    {VRECommandIDResetPatch, "Reset Patch", "Reset the patch to its initial state", "Edit", 'r', ctrlShift,
     ready, nullptr,
     [](C& c) { c.session().resetCurrentPatch(); }},
    {VRECommandIDRandomizePatch, "Randomize Patch", "Reset the patch to a random state", "Edit", 'n', ctrlShift,
     ready, nullptr,
     [](C& c) { c.session().randomizeCurrentPatch(synth_random_system_seed()); }},
    {VRECommandIDCompactifyPatch, "Compactify Patch", "Remove all holes in the effects, modulators, and mappings",
     "Edit", 'y', ctrlShift,
     ready, nullptr,
     [](C& c) { c.session().compactCurrentPatch(); }},
    {VRECommandIDAutofillMatrix, "Autofill Matrix", "Try to add missing matrix mappings", "Edit", 'l', ctrlShift,
     ready, nullptr,
     [](C& c) { c.session().autofillMatrix(); }},
    {VRECommandIDUnmapMatrix, "Unmap Matrix", "Remove all matrix mappings", "Edit", 'u', ctrlShift,
     ready, nullptr,
     [](C& c) { c.session().unmapMatrix(); }},
    {VRECommandIDExplore, "Explore...", "Mutate, blend, compare with the stored sound and see what changed", "Edit",
     'e', ctrl,
     nullptr, nullptr,
     [](C& c) { c.screen.showExplore(); }},
    {VRECommandIDMutateAgain, "Mutate Again", "Undo the last mutation and draw a new one", "Edit", 'm', ctrl,
     [](const C& c) { return c.session().isReady() && !c.session().isComparing(); }, nullptr,
     [](C& c) { c.screen.mutateAgain(); }},
    {VRECommandIDAskBeforeLeavingAlways, "Ask before leaving an edited patch: always",
     "Before another patch, Disconnect or Close, ask whether to save the edits", "Edit", 0, 0,
     nullptr, [](const C& c) { return c.settings().leavePolicy() == VRELeavePolicy::always; },
     [](C& c) { c.setLeavePolicy(VRELeavePolicy::always); }},
    {VRECommandIDAskBeforeLeavingWhenDeviceAsks, "Ask before leaving an edited patch: only when the Velorin asks",
     "Ask \"Discard changes?\" only when the Velorin wants leaving an edited patch confirmed", "Edit", 0, 0,
     nullptr, [](const C& c) { return c.settings().leavePolicy() == VRELeavePolicy::whenDeviceAsks; },
     [](C& c) { c.setLeavePolicy(VRELeavePolicy::whenDeviceAsks); }},
    {VRECommandIDCompare, "Compare with Stored", "Hear the stored sound of this slot, then the edited one again",
     "Edit", 'k', ctrl,
     [](const C& c) { return c.session().isComparing() || c.session().canCompare(); },
     [](const C& c) { return c.session().isComparing(); },
     [](C& c) { c.session().toggleCompare(); }},
    {VRECommandIDRemoteDisplay, "Remote display", "Show the display of the Velorin", "View", 'm', ctrlShift,
     ready, [](const C& c) { return c.settings().showsPresenter(); },
     [](C& c) { c.screen.setShowsPresenter(!c.settings().showsPresenter()); }},
    {VRECommandIDShowLibrary, "Library", "Search the patch library in place of the bank list", "View", 'l', ctrl,
     nullptr, [](const C& c) { return c.settings().showsLibrary(); },
     [](C& c) { c.screen.setShowsLibrary(!c.settings().showsLibrary()); }},
    {VRECommandIDAddToLibrary, "Add to Library", "Keep the current patch in the patch library", "File", 0, 0,
     [](const C& c) { return c.session().isPatchReceived() && c.screen.editorLibrary().library() != nullptr; }, nullptr,
     [](C& c) { c.screen.editorLibrary().addCurrentPatch(); }},
    {VRECommandIDImportFolderIntoLibrary, "Import Folder into Library...",
     "Add every patch of the patch, bank and SysEx files in a folder to the library", "File", 0, 0,
     [](const C& c) { return c.screen.editorLibrary().library() != nullptr && !c.screen.editorLibrary().isImporting(); },
     nullptr,
     [](C& c) { c.screen.editorLibrary().chooseFolderToImport(); }},
    {VRECommandIDKeepEveryPatch, "Keep every patch in the library",
     "Add every patch loaded, saved, imported, exported or copied to the library", "File", 0, 0,
     nullptr, [](const C& c) { return c.settings().keepsEveryPatch(); },
     [](C& c) {
         // The new value is the negation of the one the ticked test reads, so invoking the command
         // twice restores the setting.
         c.settings().setKeepsEveryPatch(!c.settings().keepsEveryPatch());
         // This row writes its setting directly instead of going through a setter such as the
         // screen's setShowsLibrary, which announces the change itself. The call has to follow the
         // write, or the tick could be read with the old value.
         c.host.commandStatusChanged();
     }},
};
// clang-format on

const int VREEditorCommands::tableSize = int(sizeof table / sizeof table[0]);

// Keeps references only, so all three objects must outlive this one. Nothing is called on them
// here, but registering the commands runs the enabled and ticked tests, so by then the session,
// the settings and the screen's library must be usable.
VREEditorCommands::VREEditorCommands(VREShared& s, VRESessionHost& h, VREEditorScreenActions& sc)
    : shared(s), host(h), screen(sc) {}

// A linear search in which the first match wins, so a second row with the same id would never be
// reached. The result points into the static table: callers don't own it, and they must handle
// null for an id that has no row.
const VREEditorCommands::Command* VREEditorCommands::findCommand(juce::CommandID id) {
    for (int i = 0; i < tableSize; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

// The focused coordinates can name a place where the current patch has no module, in which case
// the lookup gives null. Copy and Paste use this as their last condition, so they are disabled
// there.
bool VREEditorCommands::focusedModuleExists() const {
    return synth_metapatch_module(session().patchRecord().param, session().focusedModuleCoords()) != nullptr;
}

// The order matters: the setting is stored before the commands are refreshed, because the ticks of
// the appearance rows read it back, and before the shared object is told, so that whatever follows
// the change finds the new value.
void VREEditorCommands::setAppearance(VREAppearance appearance) {
    settings().setAppearance(appearance);
    host.commandStatusChanged();
    shared.appearanceDidUpdate();
}

// Nothing needs to be applied beyond the store and the refresh: the editor gives its dialogs a
// callback that reads the policy from the settings each time it is called.
void VREEditorCommands::setLeavePolicy(VRELeavePolicy policy) {
    settings().setLeavePolicy(policy);
    host.commandStatusChanged();
}

// Only the registration of Automatic depends on the platform. Its row stays in the table, so
// findCommand and perform still accept its id.
void VREEditorCommands::getAllCommands(juce::Array<juce::CommandID>& commands) {
    const bool automatic = VRESupportsSystemColourSchemeMode();
    for (int i = 0; i < tableSize; ++i)
        if (table[i].id != VRECommandIDAppearanceAutomatic || automatic) commands.add(table[i].id);
}

// JUCE calls this at registration as well as when it needs a command's current state, so the tests
// run here must work before any connection exists. For an unknown id the result is left as it was
// passed in.
void VREEditorCommands::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    const Command* command = findCommand(commandID);
    if (command == nullptr) return;
    // The fallback name appears only while the user's own setting is off. With the setting off and
    // a software rasteriser found, the item carries the fallback name and no tick; with the
    // setting on, it keeps its normal name and is ticked. The editor registers the command again
    // when this changes, because the manager keeps the name it was given.
    const bool fallback = commandID == VRECommandIDSoftwareRendering && !settings().usesSoftwareRenderer() &&
                          screen.rendersInSoftwareForRasteriser();
    // Must come before setActive and setTicked: setInfo overwrites all the flags, here with 0, and
    // would erase what those two calls record.
    result.setInfo(fallback ? VRERenderingFallbackName : command->shortName, command->description, command->category,
                   0);
    // Rows with key 0, such as Reset Bank, get no default keypress and are reached through menus
    // unless a key is assigned to them.
    if (command->key != 0) result.addDefaultKeypress(command->key, command->modifiers);
    // Patch numbers count from zero, so Next patch goes inactive when the number equals
    // synth_patch_bank_size - 1, and Previous patch when it is 0.
    result.setActive(command->enabled == nullptr || command->enabled(*this));
    result.setTicked(command->ticked != nullptr && command->ticked(*this));
}

// The return value says whether the command was handled here, not whether it succeeded. An id
// without a row gives false; a disabled command gives true, so the invocation ends here without
// effect.
bool VREEditorCommands::perform(const InvocationInfo& info) {
    const Command* command = findCommand(info.commandID);
    if (command == nullptr) return false;
    // A key or a menu opened before the state changed may still invoke a disabled command.
    if (command->enabled != nullptr && !command->enabled(*this)) return true;
    // Row functions return nothing, so results are dropped: Mutate Again, for example, ignores the
    // bool that mutateAgain gives back.
    command->perform(*this);
    return true;
}

// The editor's commands as one table: a row per command with its texts, category, default
// key, when it is enabled and ticked, and what it does. Registered in the table's order.
#include "app/commands.h"
#include "app/editor_component.h"
#include "app/platform.h"

namespace {
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
const int up = juce::KeyPress::upKey;
const int down = juce::KeyPress::downKey;
} // namespace

using E = VREEditorComponent;

// clang-format off
const VREEditorComponent::Command VREEditorComponent::commandTable[] = {
    {VRECommandIDDisconnect, "Disconnect", "Disconnect from the Velorin", "File", '.', ctrl,
     [](const E& e) { return e.isConnected(); }, nullptr,
     [](E& e) { e.disconnect(); e.notifyDisconnected(); }},
    // Copy and Paste act on the focused module, never on text or whole patches.
    {juce::StandardApplicationCommandIDs::copy, "Copy", "Copy the selected module", "Edit", 'c', ctrl,
     [](const E& e) {
         return e.isPatchReceived() && e.session.canCopyModule(e.focusedModuleCoords()) && e.focusedModuleExists();
     }, nullptr,
     [](E& e) { e.copyModule(e.focusedModuleCoords()); }},
    {juce::StandardApplicationCommandIDs::paste, "Paste",
     "Paste the contents of module clipboard into the selected module", "Edit", 'v', ctrl,
     [](const E& e) {
         return e.isReady() && e.session.canPasteToModule(e.focusedModuleCoords()) && e.focusedModuleExists();
     }, nullptr,
     [](E& e) { e.pasteToModule(e.focusedModuleCoords()); }},
    {VRECommandIDCopyPatch, "Copy Patch", "Copy the currently edited patch to the clipboard", "Edit", 'c', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.copyCurrentPatch(); }},
    {VRECommandIDPastePatch, "Paste Patch",
     "Paste the contents of clipboard as a patch and replace the currently edited patch", "Edit", 'v', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.pasteToCurrentPatch(); }},
    {VRECommandIDRenamePatch, "Rename patch", "Change the name of the current patch", "File", 'r', ctrl,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.renameCurrentPatch(); }},
    {VRECommandIDSavePatch, "Save Patch", "Save the currently edited patch to the Velorin", "File", 's', ctrl,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.save(); }},
    {VRECommandIDImportPatch, "Import Patch...",
     "Import a patch from a file and load it into the Velorin, replacing the current patch", "File", 'o', ctrl,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.importToCurrentPatch(); }},
    {VRECommandIDExportPatch, "Export Patch...", "Export the currently edited patch to a file", "File", 's', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.exportCurrentPatch(); }},
    {VRECommandIDImportBank, "Import Bank...", "Import a bank from a file and load it into the Velorin", "File", 'i',
     ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.importBank(); }},
    {VRECommandIDExportBank, "Export Bank...", "Export the bank of the Velorin to a file", "File", 'e', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.exportBank(); }},
    {VRECommandIDResetBank, "Reset Bank", "Reset the entire bank of the Velorin", "File", 0, 0,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.resetBank(); }},
    {VRECommandIDSoftwareRendering, "Software rendering", "Use software rendering (slower, but always supported)",
     "View", 0, 0,
     nullptr, [](const E& e) { return e.usesSoftwareRenderer(); },
     [](E& e) { e.setUsesSoftwareRenderer(!e.usesSoftwareRenderer()); }},
    {VRECommandIDFreezeFeedbackWhenInactive, "Freeze feedback when inactive",
     "Lightens the load when the editor is not in use", "View", 0, 0,
     nullptr, [](const E& e) { return e.feedbackFreezesWhenInactive(); },
     [](E& e) { e.setFeedbackFreezesWhenInactive(!e.feedbackFreezesWhenInactive()); }},
    {VRECommandIDFeedbackNormal, "Show real-time feedback", "Show real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const E& e) { return e.feedbackSpeed() == VREFeedbackSpeedNormal; },
     [](E& e) { e.setFeedbackSpeed(VREFeedbackSpeedNormal); }},
    {VRECommandIDFeedbackSlow, "Slow down feedback", "Slow down real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const E& e) { return e.feedbackSpeed() == VREFeedbackSpeedSlow; },
     [](E& e) { e.setFeedbackSpeed(VREFeedbackSpeedSlow); }},
    {VRECommandIDFeedbackOff, "Disable feedback", "Disable real-time feedback from the Velorin", "View", 0, 0,
     nullptr, [](const E& e) { return e.feedbackSpeed() == VREFeedbackSpeedOff; },
     [](E& e) { e.setFeedbackSpeed(VREFeedbackSpeedOff); }},
    // Registered only where the platform reports a light or dark preference.
    {VRECommandIDAppearanceAutomatic, "Automatic", "Change the appearance depending on operating system settings",
     "Appearance", 0, 0,
     nullptr, [](const E& e) { return e.appearance() == VREAppearanceAutomatic; },
     [](E& e) { e.setAppearance(VREAppearanceAutomatic); }},
    {VRECommandIDAppearanceLight, "Light", "Use a dark-on-white appearance", "Appearance", 0, 0,
     nullptr, [](const E& e) {
         return e.appearance() == VREAppearanceLight ||
                (e.appearance() == VREAppearanceAutomatic && !VRESupportsSystemColourSchemeMode());
     },
     [](E& e) { e.setAppearance(VREAppearanceLight); }},
    {VRECommandIDAppearanceDark, "Dark", "Use a white-on-dark appearance", "Appearance", 0, 0,
     nullptr, [](const E& e) { return e.appearance() == VREAppearanceDark; },
     [](E& e) { e.setAppearance(VREAppearanceDark); }},
    {VRECommandIDNextPatch, "Next patch", "Select the next patch in the bank", "View", down, ctrl,
     [](const E& e) { return e.isReady() && e.currentPatchNumber() < int(synth_patch_bank_size) - 1; }, nullptr,
     [](E& e) { if (e.currentPatchNumber() < int(synth_patch_bank_size) - 1) e.bankSelectPatch(e.currentPatchNumber() + 1); }},
    {VRECommandIDPreviousPatch, "Previous patch", "Select the previous patch in the bank", "View", up, ctrl,
     [](const E& e) { return e.isReady() && e.currentPatchNumber() > 0; }, nullptr,
     [](E& e) { if (e.currentPatchNumber() > 0) e.bankSelectPatch(e.currentPatchNumber() - 1); }},
    {juce::StandardApplicationCommandIDs::undo, "Undo", "Undo the last change", "Edit", 'z', ctrl,
     [](const E& e) { return e.session.canUndo(); }, nullptr,
     [](E& e) { e.undo(); }},
    {juce::StandardApplicationCommandIDs::redo, "Redo", "Redo the last undo", "Edit", 'z', ctrlShift,
     [](const E& e) { return e.session.canRedo(); }, nullptr,
     [](E& e) { e.redo(); }},
    {VRECommandIDResetPatch, "Reset Patch", "Reset the patch to its initial state", "Edit", 'r', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.resetCurrentPatch(); }},
    {VRECommandIDRandomizePatch, "Randomize Patch", "Reset the patch to a random state", "Edit", 'n', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.randomizeCurrentPatch(); }},
    {VRECommandIDCompactifyPatch, "Compactify Patch", "Remove all holes in the effects, modulators, and mappings",
     "Edit", 'y', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.compactCurrentPatch(); }},
    {VRECommandIDAutofillMatrix, "Autofill Matrix", "Try to add missing matrix mappings", "Edit", 'l', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.autofillMatrix(); }},
    {VRECommandIDUnmapMatrix, "Unmap Matrix", "Remove all matrix mappings", "Edit", 'u', ctrlShift,
     [](const E& e) { return e.isReady(); }, nullptr,
     [](E& e) { e.unmapMatrix(); }},
    {VRECommandIDRemoteDisplay, "Remote display", "Show the display of the Velorin", "View", 'm', ctrlShift,
     [](const E& e) { return e.isReady(); }, [](const E& e) { return e.showsPresenter(); },
     [](E& e) { e.setShowsPresenter(!e.showsPresenter()); }},
};
// clang-format on

const int VREEditorComponent::commandTableSize = int(sizeof commandTable / sizeof commandTable[0]);

const VREEditorComponent::Command* VREEditorComponent::findCommand(juce::CommandID id) {
    for (int i = 0; i < commandTableSize; ++i)
        if (commandTable[i].id == id) return &commandTable[i];
    return nullptr;
}

void VREEditorComponent::getAllCommands(juce::Array<juce::CommandID>& commands) {
    const bool automatic = VRESupportsSystemColourSchemeMode();
    for (int i = 0; i < commandTableSize; ++i)
        if (commandTable[i].id != VRECommandIDAppearanceAutomatic || automatic) commands.add(commandTable[i].id);
}

void VREEditorComponent::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    const Command* command = findCommand(commandID);
    if (command == nullptr) return;
    result.setInfo(command->shortName, command->description, command->category, 0);
    if (command->key != 0) result.addDefaultKeypress(command->key, command->modifiers);
    result.setActive(command->enabled == nullptr || command->enabled(*this));
    result.setTicked(command->ticked != nullptr && command->ticked(*this));
}

bool VREEditorComponent::perform(const InvocationInfo& info) {
    const Command* command = findCommand(info.commandID);
    if (command == nullptr) return false;
    // A key or a menu opened before the state changed may still invoke a disabled command.
    if (command->enabled != nullptr && !command->enabled(*this)) return true;
    command->perform(*this);
    return true;
}

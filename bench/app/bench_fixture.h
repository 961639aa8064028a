#pragma once
// What the application benchmarks share: an editor stand-in for views, the process
// services with a throwaway settings file, and the simulated device as the MIDI ports.

#include "views/editor_interface.h"
#include "model/ops.h"
#include "app/ports.h"
#include "app/settings.h"
#include "app/shared.h"
#include "tests/app/message_loop.h"

// A VREEditor that holds a patch and ignores every request.
class VREBenchEditor : public VREEditor {
public:
    explicit VREBenchEditor(synth_patch_t initial = synth_patch_default()) : patch(initial) {}

    synth_patch_t patch;
    void showHelp(const juce::String&, const juce::String&) override {}
    void hideHelp() override {}
    const synth_patch_t* currentPatch() const override { return &patch; }
    int currentPatchNumber() const override { return 0; }
    uint32_t patchGeneration() const override { return 0; }
    void focusOnModule(synth_metapatch_module_coords_t) override {}
    void pushTransaction(synth_patch_transaction_t) override {}
    bool pushTransactions(const synth_patch_transaction_t*, unsigned) override { return false; }
    void beginEditGesture() override {}
    void endEditGesture() override {}
    void copyModule(synth_metapatch_module_coords_t) override {}
    bool pasteToModule(synth_metapatch_module_coords_t) override { return false; }
    bool canCopyModule(synth_metapatch_module_coords_t) override { return false; }
    bool canPasteToModule(synth_metapatch_module_coords_t) override { return false; }
};

// The process services, with settings in a temporary file deleted at the end.
class VREBenchShared : public VREShared {
public:
    explicit VREBenchShared(const char* fileName)
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(fileName, ".xml")) {}
    ~VREBenchShared() { file.deleteFile(); }

    juce::File file;
    juce::PropertiesFile properties{file, VRESettingsOptions()};
    juce::ApplicationCommandManager commands;

    juce::PropertiesFile* settings() override { return &properties; }
    juce::ApplicationCommandManager* applicationCommandManager() override { return &commands; }
    juce::MenuBarModel* menuBarModel() override { return nullptr; }
    void appearanceDidUpdate() override {}
    void setColourSchemeColor(VREColourSchemeColor) override {}
    void zoomDidUpdate() override {}
    int largestZoomPercent() override { return 100; }

    // The built-in simulated device as the only MIDI port, chosen for input and output.
    void useSimulator() {
        VREMidiPortOptions ports;
        ports.systemPorts = false;
        ports.simulator = true;
        VREMidiPorts::configure(ports);
        for (const char* key : {VRESettingsKeyMIDIInputPort, VRESettingsKeyMIDIOutputPort})
            properties.setValue(key, VREMidiPortSimulatorIdentifier);
    }
};

// Runs the message loop for ms milliseconds.
inline void VREBenchPump(int ms) { VRERunMessageLoopFor(ms); }

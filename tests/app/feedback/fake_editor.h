#pragma once
// A stand-in for the editor that views reach through VREEditor: it holds a patch and
// records help texts and focus requests.
#include "editor_interface.h"
#include "ops.h"

#include <vector>

class VREFakeEditor : public VREEditor {
public:
    synth_patch_t patch = synth_patch_default();
    juce::String helpTitle, helpText;
    bool helpShown = false;
    std::vector<synth_metapatch_module_coords_t> focused;

    void showHelp(const juce::String& title, const juce::String& text) override {
        helpTitle = title;
        helpText = text;
        helpShown = true;
    }
    void hideHelp() override { helpShown = false; }
    synth_patch_t* currentPatch() override { return &patch; }
    int currentPatchNumber() const override { return 0; }
    void focusOnModule(synth_metapatch_module_coords_t coords) override { focused.push_back(coords); }
    void pushTransaction(synth_patch_transaction_t) override {}
    void setTransactionCoalescence(bool) override {}
    void copyModule(synth_metapatch_module_coords_t) override {}
    bool pasteToModule(synth_metapatch_module_coords_t) override { return false; }
    bool canCopyModule(synth_metapatch_module_coords_t) override { return false; }
    bool canPasteToModule(synth_metapatch_module_coords_t) override { return false; }
};

// A mouse event on a component, as the framework would deliver it.
inline juce::MouseEvent VREFakeMouseEvent(juce::Component& c, juce::ModifierKeys mods, int clicks = 1) {
    const juce::Point<float> at(float(c.getWidth() / 2), float(c.getHeight() / 2));
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, clicks, false);
}

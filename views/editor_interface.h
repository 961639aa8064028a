#pragma once

#include "model/metapatch.h"
#include "model/transaction.h"

#include <juce_core/juce_core.h>

// How views, widgets and labels reach the editor: a pure interface, so a view can be tested
// against a fake that records what it pushes. The views never write into the patch themselves.
class VREEditor {
public:
    virtual void showHelp(const juce::String& title, const juce::String& text) = 0;
    virtual void hideHelp() = 0;
    virtual synth_patch_t* currentPatch() = 0;
    virtual int currentPatchNumber() const = 0;
    // Changes whenever the current patch is replaced as a whole (a load, a dump, an undo...):
    // a menu's answer compares it with the number it was opened under.
    virtual uint32_t patchGeneration() const = 0;
    virtual void focusOnModule(synth_metapatch_module_coords_t coords) = 0;
    // Applied at once, recorded for undo (unless a gesture is being coalesced) and sent to the
    // device with the next batch.
    virtual void pushTransaction(synth_patch_transaction_t transaction) = 0;
    // A gesture pushes its first transaction with coalescence off (the undo checkpoint), then
    // turns it on for the rest and off again when the gesture ends: one undo step.
    virtual void setTransactionCoalescence(bool on) = 0;
    virtual void copyModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool pasteToModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool canCopyModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool canPasteToModule(synth_metapatch_module_coords_t coords) = 0;

protected:
    ~VREEditor() = default;
};

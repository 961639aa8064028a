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
    // The patch as the editor holds it; views only read it and change it through pushes.
    virtual const synth_patch_t* currentPatch() const = 0;
    virtual int currentPatchNumber() const = 0;
    // Changes whenever the current patch is replaced as a whole (a load, a dump, an undo...):
    // a menu's answer compares it with the number it was opened under.
    virtual uint32_t patchGeneration() const = 0;
    virtual void focusOnModule(synth_metapatch_module_coords_t coords) = 0;
    // Applied at once, recorded for undo (one step, or part of the gesture going on) and sent
    // to the device with the next batch. A push that changes nothing makes no undo step.
    virtual void pushTransaction(synth_patch_transaction_t transaction) = 0;
    // The list as one undo step; false when it changed nothing.
    virtual bool pushTransactions(const synth_patch_transaction_t* list, unsigned count) = 0;
    // Everything pushed between the two is one undo step; gestures nest. Views use
    // VREEditGesture (views/common/edit_gesture.h) rather than calling these.
    virtual void beginEditGesture() = 0;
    virtual void endEditGesture() = 0;
    virtual void copyModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool pasteToModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool canCopyModule(synth_metapatch_module_coords_t coords) = 0;
    virtual bool canPasteToModule(synth_metapatch_module_coords_t coords) = 0;

protected:
    ~VREEditor() = default;
};

#pragma once
// The module clipboard: one module's parameter bytes, pasted by position into a module of
// the same section. Plain C++17.
#include "model/metapatch.h"
#include "model/transaction.h"

#include <cstdint>

class VREModuleClipboard {
public:
    // Modules of movable sections only.
    static bool canCopy(synth_metapatch_module_coords_t coords);
    // False, keeping what it held, when there is no module at coords.
    bool copy(const uint8_t* param, synth_metapatch_module_coords_t coords);
    bool canPaste(synth_metapatch_module_coords_t coords) const;
    // The transactions that set the held bytes into the module at coords, one per byte;
    // their count, 0 when nothing can be pasted there.
    unsigned pasteTransactions(synth_metapatch_module_coords_t coords,
                               synth_patch_transaction_t (&list)[synth_patch_module_max_param_size]) const;

private:
    uint8_t bytes[synth_patch_module_max_param_size] = {};
    uint8_t section = 0;
    uint8_t count = 0;
    bool valid = false;
};

#pragma once
// Creating a mapping from a menu choice: the model's new mapping, pushed as one undo step
// into the first free mapping slot.

#include "views/editor_interface.h"
#include "model/metapatch.h"

#include <cstdint>

// Looks up the first free mapping slot now (the patch may have changed since the menu was
// built) and pushes the new mapping there. Returns the slot, or 32 when none is free and
// nothing was pushed.
uint8_t VRECreateMapping(VREEditor& editor, uint8_t source, uint8_t destinationModule, uint8_t destinationIndex);

#pragma once
// Creating a mapping from a menu choice: the eleven bytes of the mapping module, pushed as
// one undo step into the first free mapping slot.

#include "views/editor_interface.h"
#include "model/metapatch.h"

#include <cstdint>

constexpr uint8_t VREMappingByteCount = 11;

// The module's defaults with the source, the destination and a full amount.
void VREMappingCreationBytes(uint8_t source, uint8_t destinationModule, uint8_t destinationIndex,
                             uint8_t (&bytes)[VREMappingByteCount]);

// Looks up the first free mapping slot now (a menu's nested loop may have filled the one
// seen when it was built) and pushes the new mapping there. Returns the slot, or 32 when
// none is free and nothing was pushed.
uint8_t VRECreateMapping(VREEditor& editor, uint8_t source, uint8_t destinationModule, uint8_t destinationIndex);

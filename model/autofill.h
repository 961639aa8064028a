#pragma once
// Automatic filling of the Matrix macros.

#include <cstdint>

#include "model/ops.h"

// Gives every Matrix macro that drives no mapping yet one mapping (Chaos two) to a
// parameter chosen from what the patch holds. Stops at the first add that fails.
void synth_patch_operation_autofill_matrix(const uint8_t* data, synth_patch_transaction_callback_t callback);

#pragma once
// Blending two patches: a point between them, so that a slider can move from one sound
// to the other and every position is a valid patch.

#include <cstdint>

#include "model/metapatch.h"
#include "model/transaction.h"

// Amounts are percent of the way from a to b.
constexpr uint8_t synth_patch_blend_amount_max = 100;
// At this amount and above, what cannot be interpolated comes from b.
constexpr uint8_t synth_patch_blend_switch = 50;

// Writes into out (960 parameter bytes, may be a or b) the patch amount percent of the
// way from a to b (amount clamped to 100). 0 gives a and 100 gives b, byte for byte.
// In between, everything starts from a below 50 % and from b from there: module types,
// ordinal values and the routing of the mappings switch at 50 % together, so the
// mappings always match the modules they point into. Where both patches hold the same
// module (the same routing, for a mapping), continuous and integer parameters are
// interpolated, rounded to the nearest value; a byte outside its type's range on either
// side is not interpolated. Nor is a parameter that the module's load estimate reads
// (voice count, quality, oversampling, grain density): it comes with the module's type
// from the switched side, so every point costs what that side costs and no point passes
// a load ceiling that both ends keep.
void synth_patch_blend(const uint8_t* a, const uint8_t* b, uint8_t amount, uint8_t* out);

// One step of a blend slider: moves current (the patch at the slider's last position)
// to the new amount and accumulates into update what must be sent for it.
void synth_patch_blend_step(const uint8_t* a, const uint8_t* b, uint8_t amount, uint8_t* current,
                            synth_patch_update_t& update);

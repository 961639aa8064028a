#pragma once
// Mutation: moves a patch a chosen distance around its sound. Each meaningful
// parameter changes with a probability of the amount, to a value near the old one;
// module types change only at large amounts. The result keeps the random patch's
// rules: every value in its type's range, mappings as the editor's edits leave them,
// and the estimated load under the random patch's limit (or no higher than it was).

#include <cstdint>

#include "model/metapatch.h"
#include "model/random.h"
#include "model/transaction.h"

// Amounts are percent: 0 changes nothing, 100 is the widest mutation.
constexpr uint8_t synth_patch_mutate_amount_max = 100;

// Module types change only above this amount. Past it, each module may take another
// type of its group (another filter, another LFO), with a chance growing from 0 to
// synth_patch_mutate_type_chance_max percent at 100.
constexpr uint8_t synth_patch_mutate_type_threshold = 60;
constexpr uint8_t synth_patch_mutate_type_chance_max = 50;

struct synth_patch_mutate_options_t {
    // The mappings and the Matrix macros stay byte for byte as they are; no module
    // changes type when that would re-target a mapping.
    bool keep_mappings = false;
    // Sections left byte for byte as they are.
    bool keep_oscillators = false;
    bool keep_effects = false;
    bool keep_modulators = false;

    bool keeps_section(uint8_t section) const;
};

// Whether the mutation may change this parameter of the patch: a parameter of a module
// the patch holds (of an assigned mapping), outside a kept section, that has more than
// one value and sets the sound rather than its routing or the patch's place: not a
// type byte (module types change by their own rule), no value, trigger, gate or pitch
// source, no mapping source, destination or sidechain, not the patch colour, volume,
// global pitch or tuning, not the arpeggiator's on switch.
bool synth_patch_mutate_meaningful(const uint8_t* data, synth_metapatch_param_coords_t coords,
                                   const synth_patch_mutate_options_t& options);

// Mutates the 960 parameter bytes at data by amount percent (clamped to 100), drawing
// from random, and accumulates the changed modules and parameters into update. Every
// change goes through the edit transactions, so the patch stays consistent.
void synth_patch_mutate(uint8_t* data, uint8_t amount, const synth_patch_mutate_options_t& options,
                        synth_random_t& random, synth_patch_update_t& update);

#pragma once
// The validity of a patch's parameter bytes: what every operation that builds or
// changes a whole patch (random, mutate, blend) must leave behind.

#include <cstdint>

#include "model/metapatch.h"

enum synth_patch_problem_t : uint8_t {
    synth_patch_problem_none = 0,
    synth_patch_problem_unknown_module,      // a type byte that names no module
    synth_patch_problem_value_out_of_range,  // a value outside its type's range or value list
    synth_patch_problem_mapping_destination, // an assigned mapping into no instance or an unknown module
    synth_patch_problem_mapping_param,       // an assigned mapping to a destination its module lacks
};

struct synth_patch_check_t {
    synth_patch_problem_t problem = synth_patch_problem_none;
    synth_metapatch_param_coords_t coords{}; // where the first problem is

    bool valid() const { return problem == synth_patch_problem_none; }
};

// Checks the 960 parameter bytes and reports the first problem, in section, instance
// and parameter order. A patch is valid when every instance holds a known module (an
// empty slot holds the module "none"), every parameter of every instance is in its
// type's range (continuous 0 to 127, integer from minimum to maximum, ordinal below
// its value count), and every assigned mapping (one with a source) points as the
// editor's edits leave it: into an instance, at one of its module's destinations or
// at none (0 when the module has no destinations, or the byte left when a module
// change took the destination away). Bytes past a
// module's parameters and the bytes of unassigned mappings are not read by the device
// and are not checked.
synth_patch_check_t synth_patch_check(const uint8_t* data);

// Readable name of a problem, for messages.
const char* synth_patch_problem_text(synth_patch_problem_t problem);

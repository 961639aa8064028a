#pragma once
// What the ordinal and destination widgets compute without drawing: the feedback level
// of a source selector, the module a source comes from, keyboard steps over the values
// a menu offers, and the destinations a mapping can name. Plain C++, no JUCE.

#include "model/metapatch.h"
#include "link/snapshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Outline strength of a trigger source that fired at fireTime (millisecond counter):
// fades from 1 to 0 over 500 ms; 0 for an age of 0 or of 500 ms or more.
float VRETriggerFeedbackLevel(uint32_t now, uint32_t fireTime);

// The feedback level of a source selector of this type style showing value, from a
// snapshot taken at now; previous is kept for styles and values the snapshot says
// nothing about.
float VRESelectorFeedbackLevel(uint8_t style, int value, const synth_patch_snapshot_t& snapshot, uint32_t now,
                               float previous);

// The module producing a value source that is a modulator output (MOD1..MOD16) or a
// macro (the Matrix); {255, 255} for any other value.
synth_metapatch_module_coords_t VREValueSourceProducer(int value);

// True when an ordinal menu would offer this value of the type for the patch (data may be
// null): value sources of empty modulator slots are left out.
bool VREOrdinalValueAvailable(const synth_metapatch_type_t* type, uint8_t order, const uint8_t* data);

// The order index a keyboard step (+1/-1 per value, or to the first or last value)
// reaches from current, skipping values no menu would offer; current when there is none.
// A current byte without a value steps from the nearest end.
int VREOrdinalStep(const synth_metapatch_type_t* type, int current, int delta, const uint8_t* data);
int VREOrdinalEnd(const synth_metapatch_type_t* type, bool last, const uint8_t* data);

// One mapping destination: a module list value and an index into its module's mapping
// destinations.
struct VREDestination {
    uint8_t module = 255;
    uint8_t index = 255;
};

// The module an instance offers as a destination, or null: empty typed slots, modules of
// one parameter and mappings without a source offer nothing.
const synth_metapatch_module_t* VREDestinationModuleOffered(const uint8_t* data, uint8_t section, uint8_t instance);

// The destinations the destination menu offers, in menu order (sections, instances,
// mapping-destination positions): empty typed slots and source-less mappings are left
// out, and a parameter is offered only when it is continuous and mappable.
std::vector<VREDestination> VREDestinationsOfPatch(const uint8_t* data);

// Whether one entry of a module's mapping destinations is offered, and its texts.
struct VREDestinationEntry {
    bool valid = false;
    const char* name = nullptr;
    const char* shortName = nullptr;
    const char* description = nullptr;
};
VREDestinationEntry VREDestinationEntryOf(const synth_metapatch_module_t* module, uint32_t position,
                                          bool requireMappable);

// What a destination selector shows for a module byte and an index byte of the patch.
struct VREDestinationTexts {
    bool valid = false;
    std::string moduleName;      // "OSC1", "Matrix", "Mapping 5"
    std::string destinationName; // "Volume"
    std::string description;
};
VREDestinationTexts VREDestinationTextsOf(const uint8_t* data, uint8_t module, uint8_t index);

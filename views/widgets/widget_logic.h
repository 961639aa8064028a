#pragma once
// Rules shared by every parameter widget: which widget a parameter gets, the keyboard
// steps, and how any stored byte is shown safely. Plain C++, no JUCE.

#include "model/metapatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class VREParamWidgetKind {
    plain,     // no type: fills its bounds, reacts only with help
    knob,      // continuous
    spinner,   // integer
    selector,  // ordinal, not two values
    checkbox,  // ordinal, two values, checkbox style
    switchbox, // ordinal, two values, any other style
};

VREParamWidgetKind VREParamWidgetKindFor(const synth_metapatch_type_t* type);

// Keyboard steps: arrows by one, pages by a tenth of the range (at least one), Home and
// End to the ends.
enum class VREKeyStep { up, down, pageUp, pageDown, home, end };

// The value a key step reaches from value in minimum..maximum; value may lie outside
// the range (a byte from the device) and is brought into it.
int VREKeyStepTarget(VREKeyStep step, int value, int minimum, int maximum);

// The range a widget edits: the type's minimum and maximum (value count - 1 for an
// ordinal type with values), 0..127 for a continuous type.
struct VREParamRange {
    int minimum = 0;
    int maximum = 127;
};
VREParamRange VREParamRangeFor(const synth_metapatch_type_t* type);

// The parameter's text as the device shows it, for any byte: values outside the range
// are clamped before a format function sees them, an ordinal byte without a value is
// "(no value)". data may be null.
std::string VREParamValueText(const synth_metapatch_param_t* param, synth_metapatch_param_coords_t coords,
                              uint8_t value, const uint8_t* data);

// "<module> <parameter>" for screen readers, for example "OSC1 Volume" or "Mapping 5 Amount".
std::string VREParamAccessibleTitle(const synth_metapatch_param_t* param, synth_metapatch_param_coords_t coords);

// The name of a module list value ("OSC1", "Matrix", "Mapping 5"), short or long; empty for
// a byte that is no module list value.
std::string VREModuleListName(uint8_t value, bool shortName);

#pragma once
// The builders of the program's menus: the values of an ordinal type (grouped into
// submenus), the mapping destinations of the whole patch, and the mappings that touch a
// parameter or use a value source. Each selectable item carries its action: the builder's
// callback with what the item stands for, so the choice never travels as a number to decode.
// data is the patch's 960 parameter bytes (may be null: nothing patch-dependent is shown then).

#include "views/editor_interface.h"
#include "model/metapatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// A value of an ordinal type, by its order index.
using VREMenuChooseValue = std::function<void(uint8_t order)>;
// A mapping destination: the module's list value and the destination's index in it.
using VREMenuChooseDestination = std::function<void(uint8_t module, uint8_t index)>;
// A mapping slot.
using VREMenuChooseMapping = std::function<void(uint8_t mapping)>;

bool VREPopupMenuAddItemFromOrdinalValueIfAvailable(juce::PopupMenu& menu,
                                                    const synth_metapatch_type_ordinal_value_t& value,
                                                    const synth_metapatch_type_t& type, int current,
                                                    const uint8_t* data, const VREMenuChooseValue& choose,
                                                    const char* titleOverride = nullptr);

// current ticks that value (any number outside the values ticks nothing); firstTitle,
// when given, replaces the texts of value 0.
juce::PopupMenu VREPopupMenuFromOrdinalType(const synth_metapatch_type_t& type, int current, const uint8_t* data,
                                            const VREMenuChooseValue& choose, const char* firstTitle = nullptr);

// Sections, then modules, then destinations; 255, 255 ticks nothing.
juce::PopupMenu VREPopupMenuForDestinationParam(int currentModule, int currentIndex, const uint8_t* data,
                                                const VREMenuChooseDestination& choose);

juce::PopupMenu VREPopupMenuForMappingsToParam(synth_metapatch_param_coords_t coords, const uint8_t* data,
                                               const VREMenuChooseMapping& choose);

juce::PopupMenu VREPopupMenuForMappingsImplyingValueSource(int source, const uint8_t* data,
                                                           const VREMenuChooseMapping& choose);

// The value-source entries of a menu, the same wherever a source is shown (a signal display,
// a modulator's title bar, a macro knob): "Add mapping to..." (while a mapping slot is free)
// makes a mapping from source in the first free slot, "Go to..." focuses a mapping that uses
// it. Added to menu; nothing for a source outside the value sources or without a patch.
void VREPopupMenuAddValueSourceItems(juce::PopupMenu& menu, VREEditor& editor, int source, const uint8_t* data);

#pragma once
// The builders of the program's menus: the values of an ordinal type (grouped into
// submenus), the mapping destinations of the whole patch, and the mappings that touch a
// parameter or use a value source. Each returns a menu whose selectable items carry
// idBase | n, so one menu can hold entries of several builders. data is the patch's 960
// parameter bytes (may be null: nothing patch-dependent is shown then).

#include "views/editor_interface.h"
#include "model/metapatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

constexpr int VREMenuIdOrdinal = 0x100;            // n: order index of the value
constexpr int VREMenuIdDestination = 0x10000;      // n: (module list value << 8) | destination index
constexpr int VREMenuIdMappingsToParam = 0x20000;  // n: mapping index
constexpr int VREMenuIdMappingsOfSource = 0x40000; // n: mapping index

bool VREPopupMenuAddItemFromOrdinalValueIfAvailable(juce::PopupMenu& menu,
                                                    const synth_metapatch_type_ordinal_value_t& value,
                                                    const synth_metapatch_type_t& type, int current,
                                                    const uint8_t* data, int idBase,
                                                    const char* titleOverride = nullptr);

// current ticks that value (any number outside the values ticks nothing); firstTitle,
// when given, replaces the texts of value 0.
juce::PopupMenu VREPopupMenuFromOrdinalType(const synth_metapatch_type_t& type, int current, const uint8_t* data,
                                            int idBase, const char* firstTitle = nullptr);

// Sections, then modules, then destinations; 255, 255 ticks nothing.
juce::PopupMenu VREPopupMenuForDestinationParam(int currentModule, int currentIndex, const uint8_t* data, int idBase);

juce::PopupMenu VREPopupMenuForMappingsToParam(synth_metapatch_param_coords_t coords, const uint8_t* data, int idBase);

juce::PopupMenu VREPopupMenuForMappingsImplyingValueSource(int source, const uint8_t* data, int idBase);

// The menu of a signal display: "Add mapping to..." (while a mapping slot is free) and
// "Go to..." the mappings that use the source.
juce::PopupMenu VREPopupMenuForValueSource(int source, const uint8_t* data);
// Acts on a choice of that menu; true when it did something.
bool VREValueSourceMenuAct(VREEditor& editor, int source, int result);
// Shows the value-source menu and acts on the choice.
bool VREShowValueSourceMenu(VREEditor& editor, int source);

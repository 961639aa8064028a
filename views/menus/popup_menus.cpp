/*
 * Builds menus for picking an ordinal value, a mapping destination or an existing mapping from the
 * metapatch tables and the patch data. The builders pass the choice to a callback and leave
 * showing the menu to the caller; where there is nothing to offer, the menu comes back empty.
 * VREPopupMenuAddValueSourceItems joins two of them and binds their choices to the editor. Actions
 * run only once a menu is answered, so they capture callbacks and numbers by value and never the
 * patch data.
 */
#include "views/menus/popup_menus.h"

#include "views/style/colour_scheme.h"
#include "views/menus/mapping_creation.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menu_item.h"
#include "model/ops.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/widget_logic.h"
#include "views/common/text.h"

#include <memory>

namespace {

synth_metapatch_read_mappings_mapping_t mappingAt(const uint8_t* data, uint8_t i) {
    return synth_metapatch_read_t(data).mappings().mapping(i);
}

bool hasItems(const juce::PopupMenu& menu) { return menu.getNumItems() > 0; }

// Name of a value of the value-source type, empty past its values.
juce::String valueSourceName(uint8_t v) {
    const synth_metapatch_type_t& t = synth_metapatch_types[synth_metapatch_type_index_value_source];
    return v < t.value_count ? VREText(t.values[v].name) : juce::String();
}
} // namespace

// Lets the type's formatter, if it has one, rename or hide the value according to the patch data.
// The result tells whether an item was added.
bool VREPopupMenuAddItemFromOrdinalValueIfAvailable(juce::PopupMenu& menu,
                                                    const synth_metapatch_type_ordinal_value_t& value,
                                                    const synth_metapatch_type_t& type, int current,
                                                    const uint8_t* data, const VREMenuChooseValue& choose,
                                                    const char* titleOverride) {
    synth_metapatch_type_ordinal_value_format_data_t f{};
    // Set before the formatter runs, so a type without one shows the value with the texts from its
    // table.
    f.use_default = 1;
    f.available = 1;
    if (type.ordinal_value_format != nullptr) type.ordinal_value_format(&f, value.order, &type, data);
    if (f.available == 0) return false;

    // Ends both strings even if the formatter filled the buffers to the last byte.
    f.name[sizeof f.name - 1] = 0;
    f.description[sizeof f.description - 1] = 0;
    // The formatter's text counts only when use_default has been cleared and the text is not
    // empty. Name and description fall back separately, so one can be replaced without the other.
    const juce::String name = f.use_default != 0 || f.name[0] == 0 ? VREText(value.name) : VREText(f.name);
    const juce::String description =
        f.use_default != 0 || f.description[0] == 0 ? VREText(value.description) : VREText(f.description);
    // The bound keeps the lookup to orders 0 to 8; a colour value past that is shown without a
    // swatch.
    const int colour = type.style == synth_metapatch_type_style_color && value.order <= 8
                           ? int(VREColourSchemeColorForPatchColor[value.order])
                           : VREPopupMenuItemNoColour;
    const bool ticked = current == int(value.order);
    const uint8_t order = value.order;
    auto action = [choose, order] { choose(order); };
    // An override stands alone: the short name and the description are dropped along with the
    // name.
    if (titleOverride != nullptr)
        VREPopupMenuAddItem(menu, action, VREText(titleOverride), {}, {}, ticked, colour);
    else
        VREPopupMenuAddItem(menu, action, name, VREText(value.short_name), description, ticked, colour);
    return true;
}

// Ungrouped values come first, in table order, and each group with members follows as a submenu. A
// value is ungrouped when its group number is not below group_count: with 2 groups, values of
// group 0 and 1 go into submenus and a value of group 2 stays at the top level.
juce::PopupMenu VREPopupMenuFromOrdinalType(const synth_metapatch_type_t& type, int current, const uint8_t* data,
                                            const VREMenuChooseValue& choose, const char* firstTitle) {
    juce::PopupMenu menu;
    if (type.values == nullptr || type.value_count == 0) return menu;
    // At most 128 values are offered. The same count later bounds the group members and the
    // current value.
    const uint32_t count = std::min<uint32_t>(type.value_count, 128);

    for (uint32_t i = 0; i < count; ++i) {
        const auto& v = type.values[i];
        if (v.group < type.group_count) continue;
        if (v.separator_before) menu.addSeparator();
        // firstTitle applies to value 0 alone, and has no effect if that value belongs to a group.
        VREPopupMenuAddItemFromOrdinalValueIfAvailable(menu, v, type, current, data, choose,
                                                       i == 0 ? firstTitle : nullptr);
    }

    // current may be negative or too large, in which case no group is ticked. It has to be checked
    // before it is used as an index below.
    const bool currentValid = current >= 0 && uint32_t(current) < count;
    for (uint32_t g = 0; g < type.group_count; ++g) {
        const auto& group = type.groups[g];
        if (group.member_count == 0) continue;
        auto sub = std::make_unique<juce::PopupMenu>();
        for (uint32_t m = 0; m < group.member_count && m < 128; ++m) {
            const uint8_t order = group.members[m];
            // Members are indices into the type's values, so one past the offered range is
            // skipped.
            if (order >= count) continue;
            const auto& v = type.values[order];
            if (v.separator_before) sub->addSeparator();
            VREPopupMenuAddItemFromOrdinalValueIfAvailable(*sub, v, type, current, data, choose);
        }
        // Ticking the group leads the user to the ticked value inside it.
        const bool ticked = currentValid && type.values[current].group == g;
        VREPopupMenuAddItem(menu, nullptr, VREText(group.name), {}, VREText(group.description), ticked,
                            VREPopupMenuItemNoColour, std::move(sub));
    }
    return menu;
}

// Nests destinations in modules and modules in sections. Each submenu is filled before it is
// attached, so a module without valid destinations, or a section without such modules, can be left
// out. The current module and index affect only the ticks.
juce::PopupMenu VREPopupMenuForDestinationParam(int currentModule, int currentIndex, const uint8_t* data,
                                                const VREMenuChooseDestination& choose) {
    juce::PopupMenu menu;
    if (data == nullptr) return menu;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const auto& section = synth_metapatch.sections[s];
        auto sectionMenu = std::make_unique<juce::PopupMenu>();
        for (uint8_t j = 0; j < section.instance_count && j < synth_metapatch_section_module_max_size; ++j) {
            const synth_metapatch_module_t* m = VREDestinationModuleOffered(data, s, j);
            if (m == nullptr) continue;
            // Section and instance as one number, the form in which a mapping stores its
            // destination module and in which choose receives it.
            const uint8_t L = synth_metapatch_module_list_value({s, j});
            auto moduleMenu = std::make_unique<juce::PopupMenu>();
            // The limit of 256 keeps k within a uint8_t, so the cast below loses nothing.
            for (uint32_t k = 0; k < m->mapping_destination_count && k < 256; ++k) {
                const VREDestinationEntry e = VREDestinationEntryOf(m, k, true);
                if (!e.valid) continue;
                const uint8_t index = uint8_t(k);
                VREPopupMenuAddItem(
                    *moduleMenu, [choose, L, index] { choose(L, index); }, VREText(e.name), VREText(e.shortName),
                    VREText(e.description), currentModule == L && currentIndex == int(k));
            }
            if (!hasItems(*moduleMenu)) continue;
            juce::String title = juce::String::fromUTF8(VREModuleListName(L, false).c_str());
            // In these sections the title also names the module type found in the patch data, in
            // brackets after the list name.
            if (s == synth_metapatch_section_id_osc || s == synth_metapatch_section_id_fx ||
                s == synth_metapatch_section_id_mod)
                title << " (" << VREText(m->name) << ")";
            VREPopupMenuAddItem(*sectionMenu, nullptr, title, {}, {}, currentModule == L, VREPopupMenuItemNoColour,
                                std::move(moduleMenu));
        }
        if (!hasItems(*sectionMenu)) continue;
        // The range is checked before the cast, which would otherwise turn 256 into 0 and could
        // tick the wrong section.
        const bool ticked = currentModule >= 0 && currentModule < synth_metapatch_module_size &&
                            synth_metapatch_module_list_coords(uint8_t(currentModule)).section == s;
        VREPopupMenuAddItem(menu, nullptr, VREText(section.name), {}, {}, ticked, VREPopupMenuItemNoColour,
                            std::move(sectionMenu));
    }
    return menu;
}

// Lists the mappings that drive one parameter. Titles count from 1 while choose gets the slot from
// 0, so slot 4 is shown as "Mapping 5".
juce::PopupMenu VREPopupMenuForMappingsToParam(synth_metapatch_param_coords_t pc, const uint8_t* data,
                                               const VREMenuChooseMapping& choose) {
    juce::PopupMenu menu;
    if (data == nullptr) return menu;
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {pc.section, pc.module});
    // The parameter number has to fit the module type now at that place, so it is checked against
    // that type's count before it is used as an index.
    if (m == nullptr || pc.param >= m->param_count) return menu;
    const synth_metapatch_type_t* type = m->params[pc.param].type;
    if (type == nullptr || type->kind != synth_metapatch_type_kind_continuous || type->mappable == 0) return menu;
    const uint8_t L = synth_metapatch_module_list_value({pc.section, pc.module});
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const auto mapping = mappingAt(data, i);
        if (mapping.source() == 0 || mapping.destination_module() != L) continue;
        const uint8_t k = mapping.destination_param();
        // A mapping names its destination by position in the module's destination table, not by
        // parameter number. If entry 3 of that table holds parameter 7, a stored 3 matches
        // pc.param 7. The position comes from the patch, so it is checked against the table's
        // length first.
        if (k >= m->mapping_destination_count || m->mapping_destinations[k] != pc.param) continue;
        VREPopupMenuAddItem(
            menu, [choose, i] { choose(i); }, "Mapping " + juce::String(i + 1), {}, valueSourceName(mapping.source()),
            false);
    }
    return menu;
}

// Source 0 is let through here and matches slots where either field is 0;
// VREPopupMenuAddValueSourceItems turns it away before calling.
juce::PopupMenu VREPopupMenuForMappingsImplyingValueSource(int source, const uint8_t* data,
                                                           const VREMenuChooseMapping& choose) {
    juce::PopupMenu menu;
    if (data == nullptr || source < 0 || source > synth_metapatch_type_value_source_random) return menu;
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const auto mapping = mappingAt(data, i);
        // One test covers both fields, so a mapping that uses the source as its sidechain is
        // listed too, and one that uses it for both appears once.
        if (mapping.source() != source && mapping.sidechain() != source) continue;
        VREPopupMenuAddItem(
            menu, [choose, i] { choose(i); }, "Mapping " + juce::String(i + 1), {},
            juce::String::fromUTF8(VREModuleListName(mapping.destination_module(), false).c_str()), false);
    }
    return menu;
}

// Adds up to two submenus: one to create a mapping from the source, one to go to the mappings that
// use it. The editor is captured by reference, so it must still exist when the menu is answered.
void VREPopupMenuAddValueSourceItems(juce::PopupMenu& menu, VREEditor& editor, int source, const uint8_t* data) {
    if (data == nullptr || source <= 0 || source > synth_metapatch_type_value_source_random) return;
    const uint8_t from = uint8_t(source);
    // This only decides whether to offer the submenu. The slot is looked up again when a
    // destination is chosen, and may be another one by then.
    if (synth_metapatch_first_unassigned_mapping_slot(data) < synth_metapatch_section_mappings_instance_size)
        menu.addSubMenu("Add mapping to...",
                        VREPopupMenuForDestinationParam(255, 255, data, [&editor, from](uint8_t module, uint8_t index) {
                            VRECreateMapping(editor, from, module, index);
                        }));
    const juce::PopupMenu goTo = VREPopupMenuForMappingsImplyingValueSource(source, data, [&editor](uint8_t mapping) {
        editor.focusOnModule({synth_metapatch_section_id_mappings, mapping});
    });
    // Left out when no mapping uses the source, so the menu has no entry that opens onto nothing.
    if (hasItems(goTo)) menu.addSubMenu("Go to...", goTo);
}

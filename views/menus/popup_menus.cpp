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

bool VREPopupMenuAddItemFromOrdinalValueIfAvailable(juce::PopupMenu& menu,
                                                    const synth_metapatch_type_ordinal_value_t& value,
                                                    const synth_metapatch_type_t& type, int current,
                                                    const uint8_t* data, int idBase, const char* titleOverride) {
    synth_metapatch_type_ordinal_value_format_data_t f{};
    f.use_default = 1;
    f.available = 1;
    if (type.ordinal_value_format != nullptr) type.ordinal_value_format(&f, value.order, &type, data);
    if (f.available == 0) return false;

    f.name[sizeof f.name - 1] = 0;
    f.description[sizeof f.description - 1] = 0;
    const juce::String name = f.use_default != 0 || f.name[0] == 0 ? VREText(value.name) : VREText(f.name);
    const juce::String description =
        f.use_default != 0 || f.description[0] == 0 ? VREText(value.description) : VREText(f.description);
    const int colour = type.style == synth_metapatch_type_style_color && value.order <= 8
                           ? int(VREColourSchemeColorForPatchColor[value.order])
                           : VREPopupMenuItemNoColour;
    const bool ticked = current == int(value.order);
    if (titleOverride != nullptr)
        VREPopupMenuAddItem(menu, idBase | value.order, VREText(titleOverride), {}, {}, ticked, colour);
    else
        VREPopupMenuAddItem(menu, idBase | value.order, name, VREText(value.short_name), description, ticked, colour);
    return true;
}

juce::PopupMenu VREPopupMenuFromOrdinalType(const synth_metapatch_type_t& type, int current, const uint8_t* data,
                                            int idBase, const char* firstTitle) {
    juce::PopupMenu menu;
    if (type.values == nullptr || type.value_count == 0) return menu;
    const uint32_t count = std::min<uint32_t>(type.value_count, 128);

    for (uint32_t i = 0; i < count; ++i) {
        const auto& v = type.values[i];
        if (v.group < type.group_count) continue;
        if (v.separator_before) menu.addSeparator();
        VREPopupMenuAddItemFromOrdinalValueIfAvailable(menu, v, type, current, data, idBase,
                                                       i == 0 ? firstTitle : nullptr);
    }

    const bool currentValid = current >= 0 && uint32_t(current) < count;
    for (uint32_t g = 0; g < type.group_count; ++g) {
        const auto& group = type.groups[g];
        if (group.member_count == 0) continue;
        auto sub = std::make_unique<juce::PopupMenu>();
        for (uint32_t m = 0; m < group.member_count && m < 128; ++m) {
            const uint8_t order = group.members[m];
            if (order >= count) continue;
            const auto& v = type.values[order];
            if (v.separator_before) sub->addSeparator();
            VREPopupMenuAddItemFromOrdinalValueIfAvailable(*sub, v, type, current, data, idBase);
        }
        const bool ticked = currentValid && type.values[current].group == g;
        VREPopupMenuAddItem(menu, 0, VREText(group.name), {}, VREText(group.description), ticked,
                            VREPopupMenuItemNoColour, std::move(sub));
    }
    return menu;
}

juce::PopupMenu VREPopupMenuForDestinationParam(int currentModule, int currentIndex, const uint8_t* data, int idBase) {
    juce::PopupMenu menu;
    if (data == nullptr) return menu;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const auto& section = synth_metapatch.sections[s];
        auto sectionMenu = std::make_unique<juce::PopupMenu>();
        for (uint8_t j = 0; j < section.instance_count && j < synth_metapatch_section_module_max_size; ++j) {
            const synth_metapatch_module_t* m = VREDestinationModuleOffered(data, s, j);
            if (m == nullptr) continue;
            const uint8_t L = synth_metapatch_module_list_value({s, j});
            auto moduleMenu = std::make_unique<juce::PopupMenu>();
            for (uint32_t k = 0; k < m->mapping_destination_count && k < 256; ++k) {
                const VREDestinationEntry e = VREDestinationEntryOf(m, k, true);
                if (!e.valid) continue;
                VREPopupMenuAddItem(*moduleMenu, idBase | (int(L) << 8) | int(k), VREText(e.name), VREText(e.shortName),
                                    VREText(e.description), currentModule == L && currentIndex == int(k));
            }
            if (!hasItems(*moduleMenu)) continue;
            juce::String title = juce::String::fromUTF8(VREModuleListName(L, false).c_str());
            if (s == synth_metapatch_section_id_osc || s == synth_metapatch_section_id_fx ||
                s == synth_metapatch_section_id_mod)
                title << " (" << VREText(m->name) << ")";
            VREPopupMenuAddItem(*sectionMenu, 0, title, {}, {}, currentModule == L, VREPopupMenuItemNoColour,
                                std::move(moduleMenu));
        }
        if (!hasItems(*sectionMenu)) continue;
        const bool ticked = currentModule >= 0 && currentModule < synth_metapatch_module_size &&
                            synth_metapatch_module_list_coords(uint8_t(currentModule)).section == s;
        VREPopupMenuAddItem(menu, 0, VREText(section.name), {}, {}, ticked, VREPopupMenuItemNoColour,
                            std::move(sectionMenu));
    }
    return menu;
}

juce::PopupMenu VREPopupMenuForMappingsToParam(synth_metapatch_param_coords_t pc, const uint8_t* data, int idBase) {
    juce::PopupMenu menu;
    if (data == nullptr) return menu;
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {pc.section, pc.module});
    if (m == nullptr || pc.param >= m->param_count) return menu;
    const synth_metapatch_type_t* type = m->params[pc.param].type;
    if (type == nullptr || type->kind != synth_metapatch_type_kind_continuous || type->mappable == 0) return menu;
    const uint8_t L = synth_metapatch_module_list_value({pc.section, pc.module});
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const auto mapping = mappingAt(data, i);
        if (mapping.source() == 0 || mapping.destination_module() != L) continue;
        const uint8_t k = mapping.destination_param();
        if (k >= m->mapping_destination_count || m->mapping_destinations[k] != pc.param) continue;
        VREPopupMenuAddItem(menu, idBase | i, "Mapping " + juce::String(i + 1), {}, valueSourceName(mapping.source()),
                            false);
    }
    return menu;
}

juce::PopupMenu VREPopupMenuForMappingsImplyingValueSource(int source, const uint8_t* data, int idBase) {
    juce::PopupMenu menu;
    if (data == nullptr || source < 0 || source > synth_metapatch_type_value_source_random) return menu;
    for (uint8_t i = 0; i < synth_metapatch_section_mappings_instance_size; ++i) {
        const auto mapping = mappingAt(data, i);
        if (mapping.source() != source && mapping.sidechain() != source) continue;
        VREPopupMenuAddItem(menu, idBase | i, "Mapping " + juce::String(i + 1), {},
                            juce::String::fromUTF8(VREModuleListName(mapping.destination_module(), false).c_str()),
                            false);
    }
    return menu;
}

juce::PopupMenu VREPopupMenuForValueSource(int source, const uint8_t* data) {
    juce::PopupMenu menu;
    if (data == nullptr) return menu;
    if (synth_metapatch_first_unassigned_mapping_slot(data) < synth_metapatch_section_mappings_instance_size)
        menu.addSubMenu("Add mapping to...", VREPopupMenuForDestinationParam(255, 255, data, VREMenuIdDestination));
    const juce::PopupMenu goTo = VREPopupMenuForMappingsImplyingValueSource(source, data, VREMenuIdMappingsOfSource);
    if (hasItems(goTo)) menu.addSubMenu("Go to...", goTo);
    return menu;
}

bool VREValueSourceMenuAct(VREEditor& editor, int source, int result) {
    if (result <= 0 || source <= 0 || source > synth_metapatch_type_value_source_random) return false;
    if ((result & VREMenuIdDestination) != 0) {
        const int r = result & ~VREMenuIdDestination;
        if ((r & 0xFF) > 128 || (r >> 16) != 0) return false;
        return VRECreateMapping(editor, uint8_t(source), uint8_t((r >> 8) & 0xFF), uint8_t(r & 0xFF)) <
               synth_metapatch_section_mappings_instance_size;
    }
    if ((result & VREMenuIdMappingsOfSource) != 0) {
        const int r = result & 0xFF;
        if (r >= synth_metapatch_section_mappings_instance_size) return false;
        editor.focusOnModule({synth_metapatch_section_id_mappings, uint8_t(r)});
        return true;
    }
    return false;
}

bool VREShowValueSourceMenu(VREEditor& editor, int source) {
    const synth_patch_t* patch = editor.currentPatch();
    if (patch == nullptr) return false;
    const juce::PopupMenu menu = VREPopupMenuForValueSource(source, patch->param);
    if (menu.getNumItems() == 0) return false;
    return VREValueSourceMenuAct(editor, source, VREPopupMenuShow(menu));
}

/*
 * Answers the questions the selectors ask about ordinal values and mapping destinations from the
 * metapatch tables, the patch bytes and a snapshot, keeping no state between calls. VREOrdinalStep
 * and VREOrdinalEnd both test candidates with VREOrdinalValueAvailable, so keyboard movement skips
 * what a menu would leave out. Destinations pass two filters: VREDestinationModuleOffered accepts
 * the module, then VREDestinationEntryOf resolves one position of its table. The lookup of texts
 * uses the same entry function less strictly, so a stored destination can be named even where the
 * menu would not offer it.
 */
#include "views/widgets/ordinal_logic.h"

#include "views/widgets/widget_logic.h"

#include <algorithm>

float VRETriggerFeedbackLevel(uint32_t now, uint32_t fireTime) {
    // Unsigned subtraction survives a wrap of the counter: now 5 and fireTime 4294967290 give an
    // age of 11. A fireTime just ahead of now turns into a huge age and reads as 0.
    const uint32_t age = now - fireTime;
    if (age < 1 || age > 499) return 0.0f;
    return 1.0f - float(age) / 500.0f;
}

float VRESelectorFeedbackLevel(uint8_t style, int value, const synth_patch_snapshot_t& s, uint32_t now,
                               float previous) {
    if (value < 0) return previous;
    switch (style) {
        case synth_metapatch_type_style_value_source:
            // Each snapshot array has its own size, so the bound is checked per style before
            // indexing; a value past the end falls through to previous.
            if (value < int(synth_patch_snapshot_level_size)) return s.level[value];
            break;
        case synth_metapatch_type_style_gate_source:
            if (value < int(synth_patch_snapshot_gate_size)) return s.gate[value] ? 1.0f : 0.0f;
            break;
        case synth_metapatch_type_style_trigger_source:
            if (value < int(synth_patch_snapshot_trigger_size))
                return VRETriggerFeedbackLevel(now, s.trigger_time[value]);
            break;
        default:
            break;
    }
    return previous;
}

synth_metapatch_module_coords_t VREValueSourceProducer(int value) {
    // Instances count from zero: the value mod1 + 2 gives instance 2.
    if (value >= synth_metapatch_type_value_source_mod1 && value <= synth_metapatch_type_value_source_mod16)
        return {synth_metapatch_section_id_mod, uint8_t(value - synth_metapatch_type_value_source_mod1)};
    // The macros share one module, so the value's place in the range is dropped here.
    if (value >= synth_metapatch_type_value_source_macro1 && value <= synth_metapatch_type_value_source_macro14)
        return {synth_metapatch_section_id_general, synth_metapatch_general_macros_order};
    return {255, 255};
}

bool VREOrdinalValueAvailable(const synth_metapatch_type_t* type, uint8_t order, const uint8_t* data) {
    if (type == nullptr || order >= type->value_count) return false;
    if (type->ordinal_value_format == nullptr || data == nullptr) return true;
    synth_metapatch_type_ordinal_value_format_data_t f{};
    f.use_default = 1;
    // Set before the call, so a formatter that leaves the field alone leaves the value offered.
    f.available = 1;
    type->ordinal_value_format(&f, order, type, data);
    return f.available != 0;
}

int VREOrdinalStep(const synth_metapatch_type_t* type, int current, int delta, const uint8_t* data) {
    if (type == nullptr || type->value_count == 0 || delta == 0) return current;
    // At most 128 values are considered, which also keeps the uint8_t casts below exact.
    const int count = int(std::min<uint32_t>(type->value_count, 128));
    if (current < 0 || current >= count) return VREOrdinalEnd(type, delta > 0, data);
    // From 3 with delta 1, an unavailable 4 is passed over and 5 returned; running off either end
    // keeps current.
    for (int v = current + delta; v >= 0 && v < count; v += delta)
        if (VREOrdinalValueAvailable(type, uint8_t(v), data)) return v;
    return current;
}

int VREOrdinalEnd(const synth_metapatch_type_t* type, bool last, const uint8_t* data) {
    if (type == nullptr || type->value_count == 0) return -1;
    const int count = int(std::min<uint32_t>(type->value_count, 128));
    for (int i = 0; i < count; ++i) {
        // Searching for the last value walks downward: with a count of 5, i = 0, 1, 2 tries 4, 3,
        // 2.
        const int v = last ? count - 1 - i : i;
        if (VREOrdinalValueAvailable(type, uint8_t(v), data)) return v;
    }
    return -1;
}

VREDestinationEntry VREDestinationEntryOf(const synth_metapatch_module_t* module, uint32_t position,
                                          bool requireMappable) {
    VREDestinationEntry out;
    if (module == nullptr || position >= module->mapping_destination_count) return out;
    const uint8_t e = module->mapping_destinations[position];
    // A table byte has two ranges: additional_destination_first + 2 means
    // additional_destinations[2], while a lower byte indexes params directly. The mappable test
    // applies to parameters alone.
    if (e >= synth_metapatch_additional_destination_first) {
        const uint32_t k = e - synth_metapatch_additional_destination_first;
        if (k >= module->additional_destination_count) return out;
        const auto& a = module->additional_destinations[k];
        out = {true, a.name, a.short_name, a.description};
    } else {
        if (e >= module->param_count) return out;
        const auto& p = module->params[e];
        if (requireMappable &&
            (p.type == nullptr || p.type->kind != synth_metapatch_type_kind_continuous || p.type->mappable == 0))
            return out;
        out = {true, p.name, p.short_name, p.description};
    }
    return out;
}

const synth_metapatch_module_t* VREDestinationModuleOffered(const uint8_t* data, uint8_t s, uint8_t j) {
    if (data == nullptr || s >= synth_metapatch_section_size) return nullptr;
    const synth_metapatch_module_t* m = synth_metapatch_module(data, {s, j});
    if (m == nullptr) return nullptr;
    // The parameter count matters only in sections with a type byte; elsewhere a module with a
    // single parameter still passes.
    if (synth_metapatch.sections[s].has_type_byte && m->param_count <= 1) return nullptr;
    if (s == synth_metapatch_section_id_mappings) {
        const uint8_t* p = synth_metapatch_module_param(data, {s, j});
        if (p == nullptr || p[0] == 0) return nullptr;
    }
    return m;
}

std::vector<VREDestination> VREDestinationsOfPatch(const uint8_t* data) {
    std::vector<VREDestination> out;
    if (data == nullptr) return out;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const auto& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count && j < synth_metapatch_section_module_max_size; ++j) {
            const synth_metapatch_module_t* m = VREDestinationModuleOffered(data, s, j);
            if (m == nullptr) continue;
            const uint8_t L = synth_metapatch_module_list_value({s, j});
            // What gets stored is the position k in the table, not the byte found there; the limit
            // of 256 keeps k within uint8_t.
            for (uint32_t k = 0; k < m->mapping_destination_count && k < 256; ++k)
                if (VREDestinationEntryOf(m, k, true).valid) out.push_back({L, uint8_t(k)});
        }
    }
    return out;
}

VREDestinationTexts VREDestinationTextsOf(const uint8_t* data, uint8_t module, uint8_t index) {
    VREDestinationTexts out;
    if (data == nullptr) return out;
    const synth_metapatch_module_coords_t c = synth_metapatch_module_list_coords(module);
    const synth_metapatch_module_t* m = synth_metapatch_module(data, c);
    if (m == nullptr || index >= m->mapping_destination_count) return out;
    // No mappable test here: the patch may already hold a destination that the menu leaves out.
    const VREDestinationEntry e = VREDestinationEntryOf(m, index, false);
    if (!e.valid) return out;
    out.valid = true;
    out.moduleName = VREModuleListName(module, false);
    // A std::string must not be built from a null pointer, so missing texts become empty.
    out.destinationName = e.name != nullptr ? e.name : "";
    out.description = e.description != nullptr ? e.description : "";
    return out;
}

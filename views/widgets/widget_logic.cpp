/*
 * Works out, apart from any widget, which control a type gets, where a key step lands, which range
 * a type spans and how values and parameters are worded. The functions keep no state of their own.
 * Where a type, a table or a name is null, the text functions leave that part empty.
 */
#include "views/widgets/widget_logic.h"

#include "model/format.h"

#include <algorithm>

VREParamWidgetKind VREParamWidgetKindFor(const synth_metapatch_type_t* type) {
    if (type == nullptr) return VREParamWidgetKind::plain;
    switch (type->kind) {
        case synth_metapatch_type_kind_integer:
            return VREParamWidgetKind::spinner;
        case synth_metapatch_type_kind_ordinal:
            // Any count other than two gets the menu, 0 and 1 included; style matters for exactly
            // two.
            if (type->value_count != 2) return VREParamWidgetKind::selector;
            return type->style == synth_metapatch_type_style_checkbox ? VREParamWidgetKind::checkbox
                                                                      : VREParamWidgetKind::switchbox;
        default:
            return VREParamWidgetKind::knob;
    }
}

int VREKeyStepTarget(VREKeyStep step, int value, int minimum, int maximum) {
    // std::clamp needs an ordered range, so an inverted one shrinks to minimum.
    maximum = std::max(minimum, maximum);
    // A tenth of the range, rounded and at least 1: 0 to 127 gives 13, 0 to 4 gives 1.
    const int page = std::max(1, int((maximum - minimum) / 10.0f + 0.5f));
    // Clamped before the step too, so 200 in a range of 0 to 127 steps down to 126 and not to 127.
    value = std::clamp(value, minimum, maximum);
    switch (step) {
        case VREKeyStep::up:
            value += 1;
            break;
        case VREKeyStep::down:
            value -= 1;
            break;
        case VREKeyStep::pageUp:
            value += page;
            break;
        case VREKeyStep::pageDown:
            value -= page;
            break;
        case VREKeyStep::home:
            value = minimum;
            break;
        case VREKeyStep::end:
            value = maximum;
            break;
    }
    return std::clamp(value, minimum, maximum);
}

VREParamRange VREParamRangeFor(const synth_metapatch_type_t* type) {
    VREParamRange r;
    if (type == nullptr) return r;
    switch (type->kind) {
        case synth_metapatch_type_kind_integer:
            r = {type->min, std::max(type->min, type->max)};
            break;
        case synth_metapatch_type_kind_ordinal:
            // The last index, with the count capped at 128: 3 values give 0 to 2, 200 give 0 to
            // 127, and none gives 0 to 0.
            r = {0, type->value_count > 0 ? int(std::min<uint32_t>(type->value_count, 128)) - 1 : 0};
            break;
        default:
            break;
    }
    return r;
}

std::string VREParamValueText(const synth_metapatch_param_t* param, synth_metapatch_param_coords_t coords,
                              uint8_t value, const uint8_t* data) {
    if (param == nullptr || param->type == nullptr) return {};
    const synth_metapatch_type_t* type = param->type;
    if (type->kind != synth_metapatch_type_kind_ordinal) {
        const VREParamRange r = VREParamRangeFor(type);
        // With a range of 1 to 16 a byte of 0 reads as 1, the same value the spinner shows. An
        // ordinal byte is passed on unclamped.
        value = uint8_t(std::clamp<int>(value, r.minimum, r.maximum));
    }
    char text[256];
    const int n = synth_metapatch_type_value_format(text, sizeof text, type, value, coords, data);
    return n > 0 ? std::string(text) : std::string();
}

std::string VREModuleListName(uint8_t value, bool shortName) {
    if (value >= synth_metapatch_module_size || synth_metapatch.module_list_values == nullptr) return {};
    const synth_metapatch_type_ordinal_value_t& v = synth_metapatch.module_list_values[value];
    const char* text = shortName ? v.short_name : v.name;
    return text != nullptr ? text : "";
}

std::string VREParamAccessibleTitle(const synth_metapatch_param_t* param, synth_metapatch_param_coords_t coords) {
    std::string title = VREModuleListName(synth_metapatch_module_list_value({coords.section, coords.module}), false);
    if (param != nullptr && param->name != nullptr) {
        // The space goes in only when there is a module name before it; without a parameter name
        // the module name stands alone.
        if (!title.empty()) title += ' ';
        title += param->name;
    }
    return title;
}

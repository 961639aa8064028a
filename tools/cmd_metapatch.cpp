// velorin-tool metapatch: the compiled-in metapatch tables as JSON.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/metapatch.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"

namespace {

// Prints the compiled-in tables as one JSON document. The run function parses the command line,
// has metapatch build the whole tree in memory, and only then writes it out in one piece. The tree
// lists the types first, then the sections with their modules, and a parameter refers to its type
// by identifier instead of repeating it. Names pass through text, so a missing one becomes JSON
// null; that includes a kind outside the three handled here, for which kind_name returns a null
// pointer.
const char* kind_name(synth_metapatch_type_kind_t kind) {
    switch (kind) {
        case synth_metapatch_type_kind_continuous:
            return "continuous";
        case synth_metapatch_type_kind_integer:
            return "integer";
        case synth_metapatch_type_kind_ordinal:
            return "ordinal";
        default:
            return nullptr;
    }
}

// Keys in the order written; loads as float, so that a load prints with the fewest decimals
// that read back as the same float (7.6, not 7.599999904632568).
using metapatch_json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// A text of the tables, or null where there is none.
metapatch_json text(const char* s) { return s ? metapatch_json(s) : metapatch_json(nullptr); }

metapatch_json type_json(const synth_metapatch_type_t& t) {
    // Starting from array() makes a type without groups print as []; a default-constructed value
    // would print as null.
    metapatch_json groups = metapatch_json::array();
    for (uint32_t g = 0; g < t.group_count; ++g) {
        const auto& group = t.groups[g];
        metapatch_json members = metapatch_json::array();
        // The second bound stops the loop at the byte size of the members array, even if
        // member_count is larger. It equals the number of elements only while each element is one
        // byte wide.
        for (uint32_t k = 0; k < group.member_count && k < sizeof group.members; ++k)
            members.push_back(group.members[k]);
        groups.push_back({{"id", text(group.identifier)}, {"name", text(group.name)}, {"members", members}});
    }
    metapatch_json values = metapatch_json::array();
    for (uint32_t v = 0; v < t.value_count; ++v) {
        const auto& value = t.values[v];
        // A group index outside the type's own groups is written as null. With group_count 3,
        // groups 0 to 2 print as numbers and 3 or more as null; a type without groups gives null
        // for every value.
        values.push_back({{"order", value.order},
                          {"id", text(value.identifier)},
                          {"name", text(value.name)},
                          {"short", text(value.short_name)},
                          {"uid", value.uid},
                          {"group", value.group < t.group_count ? metapatch_json(value.group) : metapatch_json()},
                          {"separator", value.separator_before != 0},
                          {"description", text(value.description)}});
    }
    return {{"id", text(t.identifier)},
            {"kind", text(kind_name(t.kind))},
            {"min", t.min},
            {"max", t.max},
            {"mappable", t.mappable != 0},
            {"bipolar", t.bipolar != 0},
            {"style", t.style},
            {"neutral", t.neutral},
            {"groups", groups},
            {"values", values}};
}

// Menu group of a module in its section's module-type selector, or null.
const char* module_group(const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    // Without a type byte, the first parameter of a module is not taken as a selector, so there is
    // no menu group to find.
    if (!section.has_type_byte) return nullptr;
    const synth_metapatch_type_t* selector = m.params[0].type;
    // The module's order doubles as its index into the selector's values, so it is checked first:
    // with 5 values, order 4 is the last that can be looked up.
    if (!selector || m.order >= selector->value_count) return nullptr;
    const uint8_t g = selector->values[m.order].group;
    // The value's group index is checked as well, since type_json also allows for values that
    // belong to no group.
    return g < selector->group_count ? selector->groups[g].identifier : nullptr;
}

metapatch_json module_json(const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    metapatch_json display_order = metapatch_json::array();
    // The size function is called once, in the loop's initialiser, and its result decides how many
    // entries of display_order are read.
    for (uint8_t k = 0, n = synth_metapatch_display_order_size(&m); k < n; ++k)
        display_order.push_back(m.display_order[k]);
    metapatch_json mapping_destinations = metapatch_json::array();
    for (uint32_t k = 0; k < m.mapping_destination_count; ++k)
        mapping_destinations.push_back(m.mapping_destinations[k]);
    metapatch_json additional_destinations = metapatch_json::array();
    for (uint32_t k = 0; k < m.additional_destination_count; ++k) {
        const auto& a = m.additional_destinations[k];
        additional_destinations.push_back(
            {{"id", text(a.identifier)}, {"name", text(a.name)}, {"short", text(a.short_name)}});
    }
    metapatch_json headers = metapatch_json::array();
    for (uint32_t k = 0; k < m.header_count; ++k) {
        const auto& h = m.headers[k];
        headers.push_back({{"text", text(h.text)}, {"first", h.first}, {"count", h.count}});
    }
    metapatch_json params = metapatch_json::array();
    for (uint8_t p = 0; p < m.param_count; ++p) {
        const auto& param = m.params[p];
        // The type is given by identifier, to be looked up in the "types" list that metapatch
        // writes; a parameter without a type gets null.
        params.push_back({{"index", param.index},
                          {"id", text(param.identifier)},
                          {"name", text(param.name)},
                          {"short", text(param.short_name)},
                          {"type", text(param.type ? param.type->identifier : nullptr)},
                          {"default", param.default_value},
                          {"randomizable", param.randomizable != 0},
                          {"cell", param.cell},
                          {"description", text(param.description)}});
    }
    // A module with a load function has no single figure to print, so its "load" is null and
    // cpu_load is left out.
    return {{"order", m.order},
            {"id", text(m.identifier)},
            {"name", text(m.name)},
            {"short", text(m.short_name)},
            {"description", text(m.description)},
            {"uid", m.uid},
            {"group", text(module_group(section, m))},
            {"load", m.cpu_load_function ? metapatch_json() : metapatch_json(m.cpu_load)},
            {"display_order", display_order},
            {"mapping_destinations", mapping_destinations},
            {"additional_destinations", additional_destinations},
            {"headers", headers},
            {"params", params}};
}

metapatch_json metapatch() {
    metapatch_json types = metapatch_json::array();
    // The types are written in full here, once each, so that parameters can name them.
    for (uint32_t t = 0; t < synth_metapatch_type_count; ++t) types.push_back(type_json(synth_metapatch_types[t]));
    metapatch_json sections = metapatch_json::array();
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        // The loop index is also the section id, and synth_metapatch_section_offsets is read with
        // the same index, so both tables must keep the same order.
        const auto& section = synth_metapatch.sections[s];
        metapatch_json modules = metapatch_json::array();
        for (uint8_t m = 0; m < section.module_count; ++m) modules.push_back(module_json(section, section.modules[m]));
        sections.push_back({{"id", text(section.identifier)},
                            {"name", text(section.name)},
                            {"instances", section.instance_count},
                            {"bytes", section.size},
                            {"offset", synth_metapatch_section_offsets[s]},
                            {"type_byte", section.has_type_byte != 0},
                            {"movable", section.movable != 0},
                            {"modules", modules}});
    }
    return {{"version", synth_metapatch.version}, {"types", types}, {"sections", sections}};
}

// Returns 2 when the command line is refused, before anything is written to out, and 0 otherwise.
int run(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("metapatch");
    if (!cli.parse(argc, argv, err)) return 2;
    // The tables' texts are the project's own: a byte that is not UTF-8 is a fault, shown
    // replaced rather than ending the dump.
    velorin_tool_print(out, metapatch().dump(2, ' ', false, metapatch_json::error_handler_t::replace) + "\n");
    return 0;
}

// An object at namespace scope, constructed during static initialisation; it carries the pointer
// to run, which nothing else here calls.
const velorin_tool_registration registration{
    {"metapatch", "",
     "print the compiled-in metapatch (parameter types and the sections with their modules and parameters) as JSON "
     "on standard output",
     run}};

} // namespace

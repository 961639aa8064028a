// velorin-tool metapatch: the compiled-in metapatch tables as JSON.
#include "tools/json_writer.h"
#include "model/metapatch.h"
#include "tools/tool.h"
#include "tools/tool_args.h"

namespace {

// Gives the text for the "kind" field of a type. A kind outside the three cases comes back as
// null, and write_type hands that null straight to text_field, so the writer has to accept a null
// text.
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

// Writes one type as an object holding its scalar fields, then the "groups" array and the "values"
// array. Each call to key must be followed by exactly one value, here the array opened on the next
// line; the typed helpers such as number_field write key and value together.
void write_type(velorin_json_writer& j, const synth_metapatch_type_t& t) {
    j.newline();
    j.begin_object();
    j.text_field("id", t.identifier);
    j.text_field("kind", kind_name(t.kind));
    j.number_field("min", t.min);
    j.number_field("max", t.max);
    j.bool_field("mappable", t.mappable != 0);
    j.bool_field("bipolar", t.bipolar != 0);
    j.number_field("style", t.style);
    j.number_field("neutral", t.neutral);
    j.key("groups");
    j.begin_array();
    for (uint32_t g = 0; g < t.group_count; ++g) {
        const auto& group = t.groups[g];
        j.begin_object();
        j.text_field("id", group.identifier);
        j.text_field("name", group.name);
        j.key("members");
        j.begin_array();
        // The count is bounded twice: by member_count and by the size of the fixed array, so a
        // count larger than the array can't lead to a read past its end. sizeof yields bytes,
        // which equals the number of elements only while a member is one byte wide.
        for (uint32_t k = 0; k < group.member_count && k < sizeof group.members; ++k)
            j.number(int64_t(group.members[k]));
        j.end_array();
        j.end_object();
    }
    j.end_array();
    j.key("values");
    j.begin_array();
    for (uint32_t v = 0; v < t.value_count; ++v) {
        const auto& value = t.values[v];
        j.newline();
        j.begin_object();
        j.number_field("order", value.order);
        j.text_field("id", value.identifier);
        j.text_field("name", value.name);
        j.text_field("short", value.short_name);
        j.number_field("uid", value.uid);
        j.key("group");
        // The group is an index into the "groups" array written above. An index at or past
        // group_count means the value belongs to no group and is written as null: with 3 groups, 2
        // is written as 2, while 3 or 255 becomes null. Both branches write a value because the
        // key is already out.
        if (value.group < t.group_count) {
            j.number(int64_t(value.group));
        } else {
            j.null();
        }
        j.bool_field("separator", value.separator_before != 0);
        j.text_field("description", value.description);
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

// Menu group of a module in its section's module-type selector, or null.
const char* module_group(const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    // Only a section with a type byte has a selector, and its modules keep that selector as
    // parameter 0. In other sections parameter 0 is an ordinary parameter, so its type must not be
    // consulted here.
    if (!section.has_type_byte) return nullptr;
    const synth_metapatch_type_t* selector = m.params[0].type;
    // The order of the module doubles as its index in the selector's value list, so it is checked
    // before the lookup below. With a value_count of 5, orders 0 to 4 have an entry and order 5
    // gives null.
    if (!selector || m.order >= selector->value_count) return nullptr;
    const uint8_t g = selector->values[m.order].group;
    // Applies the same limit as write_type: an index outside the group list means no group.
    return g < selector->group_count ? selector->groups[g].identifier : nullptr;
}

// Writes one module with its load, destinations, headers and parameters. The section is passed
// along only because module_group needs its has_type_byte flag.
void write_module(velorin_json_writer& j, const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    j.newline();
    j.begin_object();
    j.number_field("order", m.order);
    j.text_field("id", m.identifier);
    j.text_field("name", m.name);
    j.text_field("short", m.short_name);
    j.text_field("description", m.description);
    j.number_field("uid", m.uid);
    // Here the group is the identifier text, while the values in write_type carry the group as an
    // index.
    j.text_field("group", module_group(section, m));
    j.key("load");
    // A module with a load function has no single fixed load, so null is written instead of the
    // stored number. A reader of the JSON must be ready for both.
    if (m.cpu_load_function) {
        j.null();
    } else {
        j.number(m.cpu_load);
    }
    j.key("display_order");
    j.begin_array();
    // The length comes from a function call instead of a count field as in the loops below; n
    // keeps the result, so the call is made once per module.
    for (uint8_t k = 0, n = synth_metapatch_display_order_size(&m); k < n; ++k) j.number(int64_t(m.display_order[k]));
    j.end_array();
    j.key("mapping_destinations");
    j.begin_array();
    for (uint32_t k = 0; k < m.mapping_destination_count; ++k) j.number(int64_t(m.mapping_destinations[k]));
    j.end_array();
    j.key("additional_destinations");
    j.begin_array();
    for (uint32_t k = 0; k < m.additional_destination_count; ++k) {
        const auto& a = m.additional_destinations[k];
        j.begin_object();
        j.text_field("id", a.identifier);
        j.text_field("name", a.name);
        j.text_field("short", a.short_name);
        j.end_object();
    }
    j.end_array();
    j.key("headers");
    j.begin_array();
    for (uint32_t k = 0; k < m.header_count; ++k) {
        const auto& h = m.headers[k];
        j.begin_object();
        j.text_field("text", h.text);
        j.number_field("first", h.first);
        j.number_field("count", h.count);
        j.end_object();
    }
    j.end_array();
    j.key("params");
    j.begin_array();
    for (uint8_t p = 0; p < m.param_count; ++p) {
        const auto& param = m.params[p];
        j.newline();
        j.begin_object();
        j.number_field("index", param.index);
        j.text_field("id", param.identifier);
        j.text_field("name", param.name);
        j.text_field("short", param.short_name);
        // Only the identifier of the type is written. The full description stands once in the
        // top-level "types" array, and a reader joins the two by this id. A parameter without a
        // type passes null.
        j.text_field("type", param.type ? param.type->identifier : nullptr);
        j.number_field("default", param.default_value);
        j.bool_field("randomizable", param.randomizable != 0);
        j.number_field("cell", param.cell);
        j.text_field("description", param.description);
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

// Writes the whole document as one object: version, types, then sections with their modules. Every
// begin call has to be matched by its end call in reverse order.
void write_metapatch(FILE* out) {
    velorin_json_writer j(out);
    j.begin_object();
    j.number_field("version", synth_metapatch.version);
    j.key("types");
    j.begin_array();
    for (uint32_t t = 0; t < synth_metapatch_type_count; ++t) write_type(j, synth_metapatch_types[t]);
    j.end_array();
    j.newline();
    j.key("sections");
    j.begin_array();
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const auto& section = synth_metapatch.sections[s];
        j.newline();
        j.begin_object();
        j.text_field("id", section.identifier);
        j.text_field("name", section.name);
        j.number_field("instances", section.instance_count);
        j.number_field("bytes", section.size);
        // The same index s selects the section and its entry in the separate offsets table, so
        // both tables must list the sections in the same order.
        j.number_field("offset", synth_metapatch_section_offsets[s]);
        j.bool_field("type_byte", section.has_type_byte != 0);
        j.bool_field("movable", section.movable != 0);
        j.key("modules");
        j.begin_array();
        for (uint8_t m = 0; m < section.module_count; ++m) write_module(j, section, section.modules[m]);
        j.end_array();
        j.end_object();
    }
    j.end_array();
    j.end_object();
    std::fputc('\n', out);
}

// Takes neither options nor positional arguments: both lists are empty and both limits are 0. Bad
// arguments give exit code 2; otherwise the tables are written and the result is 0.
int run(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_args args;
    if (!velorin_tool_parse_args("metapatch", argc, argv, {}, {}, 0, 0, args, err)) return 2;
    write_metapatch(out);
    return 0;
}

// Nothing in this file calls run directly; this object carries its pointer together with the
// command name, the empty argument text and the help.
const velorin_tool_registration registration{
    {"metapatch", "",
     "print the compiled-in metapatch (parameter types and the sections with their modules and parameters) as JSON "
     "on standard output",
     run}};

} // namespace

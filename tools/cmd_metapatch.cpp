// velorin-tool metapatch: the compiled-in metapatch tables as JSON.
#include <cstring>

#include "json_writer.h"
#include "metapatch.h"
#include "tool.h"

namespace {

const char* kind_name(synth_metapatch_type_kind_t kind) {
    switch (kind) {
    case synth_metapatch_type_kind_continuous: return "continuous";
    case synth_metapatch_type_kind_integer: return "integer";
    case synth_metapatch_type_kind_ordinal: return "ordinal";
    default: return nullptr;
    }
}

void write_type(velorin_json_writer& j, const synth_metapatch_type_t& t) {
    j.newline();
    j.begin_object();
    j.key("id");
    j.text(t.identifier);
    j.key("kind");
    j.text(kind_name(t.kind));
    j.key("min");
    j.number(int64_t(t.min));
    j.key("max");
    j.number(int64_t(t.max));
    j.key("mappable");
    j.boolean(t.mappable != 0);
    j.key("bipolar");
    j.boolean(t.bipolar != 0);
    j.key("style");
    j.number(int64_t(t.style));
    j.key("neutral");
    j.number(int64_t(t.neutral));
    j.key("groups");
    j.begin_array();
    for (uint32_t g = 0; g < t.group_count; ++g) {
        const auto& group = t.groups[g];
        j.begin_object();
        j.key("id");
        j.text(group.identifier);
        j.key("name");
        j.text(group.name);
        j.key("members");
        j.begin_array();
        for (uint32_t k = 0; k < group.member_count && k < sizeof group.members; ++k) j.number(int64_t(group.members[k]));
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
        j.key("order");
        j.number(int64_t(value.order));
        j.key("id");
        j.text(value.identifier);
        j.key("name");
        j.text(value.name);
        j.key("short");
        j.text(value.short_name);
        j.key("uid");
        j.number(int64_t(value.uid));
        j.key("group");
        if (value.group < t.group_count) {
            j.number(int64_t(value.group));
        } else {
            j.null();
        }
        j.key("separator");
        j.boolean(value.separator_before != 0);
        j.key("description");
        j.text(value.description);
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

// Menu group of a module in its section's module-type selector, or null.
const char* module_group(const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    if (!section.has_type_byte) return nullptr;
    const synth_metapatch_type_t* selector = m.params[0].type;
    if (!selector || m.order >= selector->value_count) return nullptr;
    const uint8_t g = selector->values[m.order].group;
    return g < selector->group_count ? selector->groups[g].identifier : nullptr;
}

void write_module(velorin_json_writer& j, const synth_metapatch_section_t& section, const synth_metapatch_module_t& m) {
    j.newline();
    j.begin_object();
    j.key("order");
    j.number(int64_t(m.order));
    j.key("id");
    j.text(m.identifier);
    j.key("name");
    j.text(m.name);
    j.key("short");
    j.text(m.short_name);
    j.key("description");
    j.text(m.description);
    j.key("uid");
    j.number(int64_t(m.uid));
    j.key("group");
    j.text(module_group(section, m));
    j.key("load");
    if (m.cpu_load_function) {
        j.null();
    } else {
        j.number(m.cpu_load);
    }
    j.key("display_order");
    j.begin_array();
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
        j.key("id");
        j.text(a.identifier);
        j.key("name");
        j.text(a.name);
        j.key("short");
        j.text(a.short_name);
        j.end_object();
    }
    j.end_array();
    j.key("headers");
    j.begin_array();
    for (uint32_t k = 0; k < m.header_count; ++k) {
        const auto& h = m.headers[k];
        j.begin_object();
        j.key("text");
        j.text(h.text);
        j.key("first");
        j.number(int64_t(h.first));
        j.key("count");
        j.number(int64_t(h.count));
        j.end_object();
    }
    j.end_array();
    j.key("params");
    j.begin_array();
    for (uint8_t p = 0; p < m.param_count; ++p) {
        const auto& param = m.params[p];
        j.newline();
        j.begin_object();
        j.key("index");
        j.number(int64_t(param.index));
        j.key("id");
        j.text(param.identifier);
        j.key("name");
        j.text(param.name);
        j.key("short");
        j.text(param.short_name);
        j.key("type");
        j.text(param.type ? param.type->identifier : nullptr);
        j.key("default");
        j.number(int64_t(param.default_value));
        j.key("randomizable");
        j.boolean(param.randomizable != 0);
        j.key("cell");
        j.number(int64_t(param.cell));
        j.key("description");
        j.text(param.description);
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

void write_metapatch(FILE* out) {
    velorin_json_writer j(out);
    j.begin_object();
    j.key("version");
    j.number(int64_t(synth_metapatch.version));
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
        j.key("id");
        j.text(section.identifier);
        j.key("name");
        j.text(section.name);
        j.key("instances");
        j.number(int64_t(section.instance_count));
        j.key("bytes");
        j.number(int64_t(section.size));
        j.key("offset");
        j.number(int64_t(synth_metapatch_section_offsets[s]));
        j.key("type_byte");
        j.boolean(section.has_type_byte != 0);
        j.key("movable");
        j.boolean(section.movable != 0);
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

int run(int argc, char** argv, FILE* out, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fprintf(out, "usage: velorin-tool metapatch\n"
                              "Prints the compiled-in metapatch (parameter types and the sections with\n"
                              "their modules and parameters) as JSON on standard output.\n");
            return 0;
        }
        std::fprintf(err, "velorin-tool metapatch: unknown argument \"%s\"\n", argv[i]);
        return 2;
    }
    write_metapatch(out);
    return std::ferror(out) ? 1 : 0;
}

const velorin_tool_registration registration{
    {"metapatch", "", "print the compiled-in metapatch tables as JSON", run}};

} // namespace

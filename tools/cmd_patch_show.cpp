// velorin-tool patch show / patch diff: a patch file as readable text, and the
// parameters in which two patch files differ, with every value in the device's units.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "model/cpu_load.h"
#include "model/format.h"
#include "model/metapatch.h"
#include "model/patch_diff.h"
#include "link/patch_sysex.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"
#include "tools/tool_text.h"

namespace {

// Two commands that load patch files into memory and print them as readable text or, with --tsv,
// as tab-separated columns. The show command walks the sections, their instances and each held
// module's parameters in display order, skipping empty slots. The diff command compares the names
// itself, leaves the parameters to synth_patch_diff and prints the lines that returns. Both take
// labels and identifiers from the shared synth_metapatch tables, and both register themselves
// through static objects at the end, before main looks a command up.
constexpr size_t text_size = 256;

// The name as stored (up to 16 characters), as it may be printed.
std::string name_of(const synth_patch_t& patch) {
    // strnlen stops at the end of the field, so a name that fills it needs no terminating zero.
    return velorin_tool_printable(patch.name, strnlen(patch.name, synth_patch_name_size));
}

// The label of an instance: the short name of its module list value ("OSC1", "MOD3").
const char* instance_label(synth_metapatch_module_coords_t c) {
    const uint8_t value = synth_metapatch_module_list_value(c);
    // The bounds test has to come before the indexing below; "?" keeps the result printable with
    // %s, so callers need no null check.
    if (value >= synth_metapatch_module_size || !synth_metapatch.module_list_values) return "?";
    return synth_metapatch.module_list_values[value].short_name;
}

// The module an instance holds, or null for an empty slot: no module, the module type
// "none", or a mapping without a source.
const synth_metapatch_module_t* held_module(const uint8_t* data, synth_metapatch_module_coords_t c) {
    const synth_metapatch_module_t* module = synth_metapatch_module(data, c);
    if (!module) return nullptr;
    // Order 0 means "none" only in sections with a type byte; elsewhere a module of order 0 is a
    // real one and is kept.
    if (synth_metapatch.sections[c.section].has_type_byte && module->order == 0) return nullptr;
    if (c.section == synth_metapatch_section_id_mappings &&
        synth_metapatch_module_param(data, c)[0] == synth_metapatch_type_value_source_none)
        return nullptr;
    return module;
}

int run_show(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("patch show");
    std::string path;
    bool tsv = false;
    cli.argument("file", path);
    cli.app.add_flag("--tsv", tsv);
    if (!cli.parse(argc, argv, err)) return 2;
    synth_patch_t patch;
    if (!velorin_tool_read_patch_file(path.c_str(), patch, err)) return 1;
    const uint8_t* data = patch.param;
    char text[text_size];

    if (!tsv) {
        // The coordinates name the parameter the byte belongs to: section 0, first instance,
        // parameter 1. The loop below reuses text, so the colour has to be printed before it
        // starts.
        synth_metapatch_param_format(text, sizeof text, data[1], {0, 0, 1}, data);
        std::fprintf(out, "Name: %s\nColour: %s\nEstimated load: %.1f%%\n", name_of(patch).c_str(), text,
                     double(synth_metapatch_cpu_load(data)));
    }
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            const synth_metapatch_module_t* module = held_module(data, {s, j});
            if (!module) continue;
            if (!tsv) std::fprintf(out, "\n%s: %s\n", instance_label({s, j}), module->name);
            uint8_t order[synth_patch_module_max_param_size];
            // Maps display position to parameter index. If order[0] is 3, the first line shows
            // params[3] and reads its byte at {s, j, 3}; k itself must not be used as an index.
            const size_t n = synth_metapatch_param_display_order(*module, order);
            for (size_t k = 0; k < n; ++k) {
                const synth_metapatch_param_t& param = module->params[order[k]];
                const synth_metapatch_param_coords_t c = {s, j, order[k]};
                const uint8_t value = *synth_patch_param(data, c);
                synth_metapatch_param_format(text, sizeof text, value, c, data);
                if (tsv)
                    std::fprintf(out, "%s\t%u\t%s\t%s\t%u\t%s\n", section.identifier, unsigned(j), module->identifier,
                                 param.identifier, unsigned(value), text);
                else
                    std::fprintf(out, "  %-24s %s\n", param.name, text);
            }
        }
    }
    return 0;
}

// One side of a difference, as the tool prints it: absent, or the text and the byte.
void print_side(FILE* out, bool tsv, const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line,
                bool to_side) {
    const bool present = to_side ? line.to_present : line.from_present;
    if (!present) {
        // One tab stands for two empty columns, byte and text, so the columns after an absent side
        // keep their places.
        std::fprintf(out, tsv ? "\t" : "-");
        return;
    }
    char text[text_size];
    synth_patch_diff_value_text(diff, line, to_side, text, sizeof text);
    const unsigned value = to_side ? line.to_value : line.from_value;
    if (tsv)
        std::fprintf(out, "%u\t%s", value, text);
    else
        std::fprintf(out, "%s (%u)", text, value);
}

// The readable form reads like "OSC1 module / Parameter: text (40) -> -" when the second side is
// absent. With --tsv each line has eight columns: four for the coordinates, then byte and text for
// either side.
void print_difference(FILE* out, bool tsv, const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line) {
    const synth_metapatch_param_coords_t c = line.coords;
    const synth_metapatch_module_t* module = synth_patch_diff_line_module(diff, line);
    const synth_metapatch_section_t& section = synth_metapatch.sections[c.section];
    const synth_metapatch_param_t& param = module->params[c.param];
    if (tsv)
        std::fprintf(out, "%s\t%u\t%s\t%s\t", section.identifier, unsigned(c.module), module->identifier,
                     param.identifier);
    else
        std::fprintf(out, "%s %s / %s: ", instance_label({c.section, c.module}), module->identifier, param.name);
    print_side(out, tsv, diff, line, false);
    std::fprintf(out, tsv ? "\t" : " -> ");
    print_side(out, tsv, diff, line, true);
    std::fprintf(out, "\n");
}

int run_diff(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("patch diff");
    std::string paths[2];
    bool tsv = false;
    cli.argument("a", paths[0]);
    cli.argument("b", paths[1]);
    cli.app.add_flag("--tsv", tsv);
    if (!cli.parse(argc, argv, err)) return 2;
    synth_patch_t patches[2];
    // An unreadable file gives 2 here, not 1 as in run_show, because 1 already means "different".
    // The second file is not read when the first fails.
    if (!velorin_tool_read_patch_file(paths[0].c_str(), patches[0], err) ||
        !velorin_tool_read_patch_file(paths[1].c_str(), patches[1], err))
        return 2;

    bool differ = false;
    // Names are compared as printed, so bytes after a terminating zero do not count as a
    // difference.
    const std::string names[2] = {name_of(patches[0]), name_of(patches[1])};
    if (names[0] != names[1]) {
        differ = true;
        // Five tabs put the first name in column 6, two more put the second in column 8.
        if (tsv) // the name has no coordinates: its texts stand in the text columns
            std::fprintf(out, "name\t\t\t\t\t%s\t\t%s\n", names[0].c_str(), names[1].c_str());
        else
            std::fprintf(out, "Name: %s -> %s\n", names[0].c_str(), names[1].c_str());
    }

    std::unique_ptr<synth_patch_diff_t> diff(new synth_patch_diff_t);
    synth_patch_diff(patches[0].param, patches[1].param, *diff);
    for (size_t k = 0; k < diff->count; ++k) print_difference(out, tsv, *diff, diff->lines[k]);
    // A renamed patch with equal parameters has count 0 but still returns 1.
    return differ || diff->count > 0 ? 1 : 0;
}

// The name must equal the one run_show gives velorin_tool_cli: usage errors look the command up by
// it and leave out the usage line when nothing matches.
const velorin_tool_registration show_registration{
    {"patch show", "FILE [--tsv]",
     "list a patch file: name, colour, estimated load and every module's parameters with their values; "
     "--tsv: section, instance, module, parameter, byte, text per line",
     run_show}};

// The 2 is failure_status: main returns the larger of it and the command's status when output
// cannot be written, so a found difference (1) becomes 2.
const velorin_tool_registration diff_registration{
    {"patch diff", "A B [--tsv]",
     "the parameters (and the name) that differ between two patch files; exit 0 when identical, 1 when they "
     "differ, 2 on error; --tsv adds the second file's byte and text as two more columns",
     run_diff, 2, "exit status: 0 identical; 1 different; 2 error (usage, a file, or the output).\n"}};

} // namespace

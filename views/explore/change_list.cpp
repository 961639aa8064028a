/*
 * Builds display rows from two patches by running synth_patch_diff over private copies and walking
 * its lines in order, opening a heading when the module changes. Each parameter row keeps the
 * index of its diff line, and revertEdits follows that index back into the diff to ask for the
 * edits. Rows and diff therefore belong to the same comparison and have to be rebuilt together.
 */
#include "views/explore/change_list.h"

#include "views/widgets/widget_logic.h"

#include <cstring>

void VREChangeList::compare(const uint8_t* reference, const uint8_t* edited) {
    rowList.clear();
    // The diff is dropped before the buffers it was made from are replaced. A null patch then
    // leaves no rows and a changeCount of 0.
    diff.reset();
    if (reference == nullptr || edited == nullptr) return;
    from = std::make_unique<uint8_t[]>(synth_patch_param_size);
    to = std::make_unique<uint8_t[]>(synth_patch_param_size);
    std::memcpy(from.get(), reference, synth_patch_param_size);
    std::memcpy(to.get(), edited, synth_patch_param_size);
    diff = std::make_unique<synth_patch_diff_t>();
    synth_patch_diff(from.get(), to.get(), *diff);

    bool first = true;
    synth_metapatch_module_coords_t current{};
    for (size_t i = 0; i < diff->count; ++i) {
        const synth_patch_diff_line_t& line = diff->lines[i];
        const synth_metapatch_module_coords_t module{line.coords.section, line.coords.module};
        // Just neighbouring lines are compared, so one heading per module relies on the diff
        // keeping a module's lines together. The first flag covers section 0, module 0, which
        // equals the zeroed current.
        if (first || module.section != current.section || module.module != current.module) {
            VREChangeRow heading;
            heading.heading = true;
            heading.module = module;
            heading.text = VREModuleListName(synth_metapatch_module_list_value(module), false);
            const synth_metapatch_module_t* record = synth_patch_diff_line_module(*diff, line);
            if (line.retyped)
                heading.text += " (another module)";
            else if (record != nullptr && record->name != nullptr &&
                     heading.text.find(record->name) == std::string::npos &&
                     module.section != synth_metapatch_section_id_mappings)
                heading.text += std::string(" (") + record->name + ")";
            rowList.push_back(heading);
            current = module;
            first = false;
        }
        char text[160];
        const int n = synth_patch_diff_line_text(*diff, line, text, sizeof text);
        VREChangeRow row;
        row.module = module;
        row.param = line.coords.param;
        row.line = int(i);
        row.text = n > 0 ? std::string(text) : std::string();
        rowList.push_back(row);
    }
}

std::vector<synth_patch_transaction_t> VREChangeList::revertEdits(size_t row) const {
    // Headings keep line at -1, so the index is checked before it is cast to size_t.
    if (diff == nullptr || row >= rowList.size() || rowList[row].heading || rowList[row].line < 0) return {};
    synth_patch_transaction_t out[synth_patch_diff_revert_max];
    const size_t n = synth_patch_diff_revert(*diff, diff->lines[size_t(rowList[row].line)], out);
    return std::vector<synth_patch_transaction_t>(out, out + n);
}

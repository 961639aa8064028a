/*
 * Compares two patches' parameter bytes and lists the differences as lines, which can then be
 * shown as text or turned into transactions that restore the first patch. The diff stores the two
 * data pointers, not copies, and the text and revert functions read names, units and bytes through
 * them, so both buffers must stay alive and unchanged while its lines are in use. A line records
 * its coordinates and, for both sides, whether the parameter exists there and its value. The
 * update between two patches is worked out separately, straight from the bytes and without a diff.
 */
#include "model/patch_diff.h"

#include <cstring>

#include "model/format.h"
#include "model/ops_internal.h"

using namespace synth_ops;

namespace {

// A null module or an index past its parameters counts as absent, with value 0; the flag tells
// that apart from a real 0.
void read_side(const uint8_t* data, const synth_metapatch_module_t* m, synth_metapatch_param_coords_t c, bool& present,
               uint8_t& value) {
    present = m && c.param < m->param_count;
    value = present ? *synth_patch_param(data, c) : 0;
}

const synth_metapatch_param_t* line_param(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line) {
    const synth_metapatch_module_t* m = synth_patch_diff_line_module(diff, line);
    return m && line.coords.param < m->param_count ? &m->params[line.coords.param] : nullptr;
}

} // namespace

// Walks sections, instances and parameters in order, and returns the number of lines stored. A
// null side gives an empty diff.
size_t synth_patch_diff(const uint8_t* from, const uint8_t* to, synth_patch_diff_t& diff) {
    diff.from = from;
    diff.to = to;
    diff.count = 0;
    if (!from || !to) return 0;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* a = synth_metapatch_module(from, {s, j});
            const synth_metapatch_module_t* b = synth_metapatch_module(to, {s, j});
            // Parameter order comes from the old module; the new one stands in when the old byte
            // names no module. An instance unknown on both sides is skipped.
            const synth_metapatch_module_t* primary = a ? a : b;
            if (!primary) continue;
            const synth_metapatch_module_t* other = a ? b : nullptr;
            // Compares descriptor pointers, so an instance known on one side only also counts as
            // retyped.
            const bool retyped = a != b;
            uint8_t order[2 * synth_patch_module_max_param_size];
            uint8_t first[synth_patch_module_max_param_size];
            size_t n = synth_metapatch_param_display_order(*primary, first);
            std::memcpy(order, first, n);
            const uint8_t other_count = other ? other->param_count : 0;
            // Adds the indices that only the new module has, after the old module's display order.
            // With 5 old and 8 new parameters, 5, 6 and 7 follow and come out as absent on the
            // from side.
            for (uint8_t p = primary->param_count; p < other_count && p < synth_patch_module_max_param_size; ++p)
                order[n++] = p;
            // Once the capacity is reached, further differences are dropped without a sign, so a
            // full count may mean an incomplete list.
            for (size_t k = 0; k < n && diff.count < synth_patch_diff_capacity; ++k) {
                synth_patch_diff_line_t line{};
                line.coords = {s, j, order[k]};
                line.retyped = retyped;
                read_side(from, a, line.coords, line.from_present, line.from_value);
                read_side(to, b, line.coords, line.to_present, line.to_value);
                // In a retyped instance equal bytes are listed too, since the same index can mean
                // another parameter in the new module.
                if (!retyped && line.from_value == line.to_value) continue;
                diff.lines[diff.count++] = line;
            }
        }
    }
    return diff.count;
}

// The from side wins when both are present, so a retyped line takes its name from the old module.
// Null when the line is present on neither side.
const synth_metapatch_module_t* synth_patch_diff_line_module(const synth_patch_diff_t& diff,
                                                             const synth_patch_diff_line_t& line) {
    const synth_metapatch_module_coords_t mc = synth_metapatch_module_coords_of(line.coords);
    const uint8_t* data = line.from_present ? diff.from : line.to_present ? diff.to : nullptr;
    return data ? synth_metapatch_module(data, mc) : nullptr;
}

namespace {

// Formats with the data of the side asked for, so a retyped value is read by its own module. An
// absent side gives an empty string and length 0.
int side_text(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line, bool to_side, char* text,
              size_t size) {
    const bool present = to_side ? line.to_present : line.from_present;
    if (!present) {
        if (size > 0) text[0] = 0;
        return 0;
    }
    return synth_metapatch_param_format(text, size, to_side ? line.to_value : line.from_value, line.coords,
                                        to_side ? diff.to : diff.from);
}

} // namespace

// Formats one side, then the opposite one for comparison, which is skipped when a side is absent,
// formatting failed or the text was cut. If steps 40 and 41 both show "7 ms", this side becomes "7
// ms (step 40)" and the other "7 ms (step 41)".
int synth_patch_diff_value_text(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line, bool to_side,
                                char* text, size_t size) {
    const int length = side_text(diff, line, to_side, text, size);
    if (!line.from_present || !line.to_present || length < 0 || size_t(length) >= size) return length;
    char other[128];
    side_text(diff, line, !to_side, other, sizeof other);
    if (std::strcmp(text, other) != 0) return length;
    // Two values the display rounds to one text ("7 ms → 7 ms"): their steps tell them apart.
    const unsigned step = to_side ? line.to_value : line.from_value;
    return length + synth_format_print(text + length, size - size_t(length), " (step %u)", step);
}

int synth_patch_diff_line_text(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line, char* text,
                               size_t size) {
    constexpr size_t value_size = 128;
    char values[2][value_size];
    for (int side = 0; side < 2; ++side) {
        synth_patch_diff_value_text(diff, line, side == 1, values[side], value_size);
        // Copies 4 bytes: the three of the UTF-8 dash and the terminator.
        if (!values[side][0]) std::memcpy(values[side], "\xE2\x80\x93", 4); // en dash: nothing on that side
    }
    const synth_metapatch_param_t* p = line_param(diff, line);
    return synth_format_print(text, size, "%s: %s \xE2\x86\x92 %s", p ? p->name : "?", values[0], values[1]);
}

// Fills out with the transactions that bring back the from side and returns their count, 0 when
// there is nothing to restore. They must be applied in the order given.
size_t synth_patch_diff_revert(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line,
                               synth_patch_transaction_t (&out)[synth_patch_diff_revert_max]) {
    if (!diff.from) return 0;
    const synth_metapatch_param_coords_t c = line.coords;
    // Any line of a retyped instance restores the whole instance, because single values have no
    // meaning under the other type. Index order puts the type byte, byte 0 where the section has
    // one, before the values that belong to it.
    if (line.retyped) {
        const synth_metapatch_module_t* m = synth_metapatch_module(diff.from, synth_metapatch_module_coords_of(c));
        if (!m) return 0;
        const uint8_t* bytes = synth_metapatch_module_param(diff.from, synth_metapatch_module_coords_of(c));
        size_t n = 0;
        for (uint8_t i = 0; i < m->param_count && n < synth_patch_diff_revert_max; ++i)
            out[n++] = synth_patch_transaction_t::set_param({c.section, c.module, i}, bytes[i]);
        return n;
    }
    // Both bytes are sent even if just one differs, since a parameter index is meaningful only
    // together with its module.
    if (c.section == synth_metapatch_section_id_mappings &&
        (c.param == mapping_destination_module || c.param == mapping_destination_param)) {
        // The editor keeps a destination inside its module: the module first, then the
        // parameter within it.
        const uint8_t* m = mapping(diff.from, c.module);
        out[0] = synth_patch_transaction_t::set_param({c.section, c.module, mapping_destination_module},
                                                      m[mapping_destination_module]);
        out[1] = synth_patch_transaction_t::set_param({c.section, c.module, mapping_destination_param},
                                                      m[mapping_destination_param]);
        return 2;
    }
    if (!line.from_present) return 0;
    out[0] = synth_patch_transaction_t::set_param(c, line.from_value);
    return 1;
}

// Adds to update without clearing it first; a null side leaves it untouched.
void synth_patch_update_between(const uint8_t* before, const uint8_t* after, synth_patch_update_t& update) {
    if (!before || !after) return;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            const uint8_t* a = synth_metapatch_module_param(before, {s, j});
            const uint8_t* b = synth_metapatch_module_param(after, {s, j});
            // Compares the full instance size, so bytes past the module's parameters count here,
            // though the diff leaves them out.
            if (std::memcmp(a, b, section.size) == 0) continue;
            synth_patch_update_module_t& u = update[synth_metapatch_module_index({s, j})];
            const synth_metapatch_module_t* m = synth_metapatch_module(after, {s, j});
            // A new type, or a type byte that names no module, makes parameter indices useless, so
            // the whole module is marked.
            if (!m || (section.has_type_byte && a[0] != b[0])) {
                u.module_updated();
                continue;
            }
            for (uint8_t i = 0; i < section.size; ++i) {
                if (a[i] == b[i]) continue;
                // A mapping's routing goes to the device as the whole mapping, as its edits do.
                const bool routing = s == synth_metapatch_section_id_mappings && i <= mapping_destination_param;
                // A changed mapping amount (byte 3) is marked as a parameter, a changed source or
                // destination (bytes 0 to 2) as the module. Bytes past the parameter count, or
                // indices that reach the no_change marker, cannot be reported singly and also mark
                // the module.
                if (!routing && i < m->param_count && i < synth_patch_update_module_t::no_change)
                    u.param_updated(i);
                else
                    u.module_updated();
            }
        }
    }
}

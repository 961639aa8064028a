#pragma once
// What differs between two versions of a patch: the parameters, grouped by module, with
// their values as the device shows them, the edits that put one parameter back, and
// the changes to send to the device.

#include <cstddef>
#include <cstdint>

#include "model/metapatch.h"
#include "model/transaction.h"

// One parameter that differs. When the instance holds another module in each patch
// (retyped), every byte means something else: the instance lists all its parameters,
// and a side whose module has no such parameter is absent.
struct synth_patch_diff_line_t {
    synth_metapatch_param_coords_t coords;
    uint8_t from_value; // 0 when absent
    uint8_t to_value;   // 0 when absent
    bool from_present;
    bool to_present;
    bool retyped;
};

// A line per parameter byte at most.
constexpr size_t synth_patch_diff_capacity = synth_patch_param_size;

struct synth_patch_diff_t {
    // The compared parameter bytes; they must outlive the diff for its texts.
    const uint8_t* from = nullptr;
    const uint8_t* to = nullptr;
    size_t count = 0;
    synth_patch_diff_line_t lines[synth_patch_diff_capacity];
};

// Lists the parameters in which to differs from from: by section and instance, each
// instance's parameters in display order, then those only the other side's module
// has. Returns the number of lines.
size_t synth_patch_diff(const uint8_t* from, const uint8_t* to, synth_patch_diff_t& diff);

// The module record that has the line's parameter: the from side's when it has it,
// else the to side's.
const synth_metapatch_module_t* synth_patch_diff_line_module(const synth_patch_diff_t& diff,
                                                             const synth_patch_diff_line_t& line);

// The value of one side as the device shows it ("1.2 kHz"); an empty text when the side
// is absent. Returns the length the full text would have, like snprintf.
int synth_patch_diff_value_text(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line, bool to_side,
                                char* text, size_t size);

// The line as one text: "Cutoff: 1.2 kHz → 3.4 kHz" (an absent side shows "–").
int synth_patch_diff_line_text(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line, char* text,
                               size_t size);

// Edits that make the to patch hold the from patch's value of the line: one set for a
// plain parameter; the whole module for a retyped instance (its type, then every
// parameter); the destination module and parameter together for a mapping's
// destination. Returns the number of transactions written (0 when from holds no known
// module there).
constexpr size_t synth_patch_diff_revert_max = synth_patch_module_max_param_size;
size_t synth_patch_diff_revert(const synth_patch_diff_t& diff, const synth_patch_diff_line_t& line,
                               synth_patch_transaction_t (&out)[synth_patch_diff_revert_max]);

// The changes from before to after as the device is told of them: for each module, the
// one parameter byte that changed, or the whole module when more did (or its type, or a
// mapping's source or destination, as the edits report them).
// Accumulates into update.
void synth_patch_update_between(const uint8_t* before, const uint8_t* after, synth_patch_update_t& update);

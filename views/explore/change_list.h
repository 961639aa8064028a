#pragma once
// The rows of the "What changed" list: a heading per module, then a row per parameter that
// differs between the reference patch and the edited one, as the device shows the values.
// Plain C++ (no framework), so its rules are tested without a window.
#include "model/metapatch.h"
#include "model/patch_diff.h"

#include <memory>
#include <string>
#include <vector>

struct VREChangeRow {
    bool heading = false;
    std::string text;
    // The module, and for a parameter row its parameter (an index into the diff's lines).
    synth_metapatch_module_coords_t module{};
    uint8_t param = 0;
    int line = -1;
};

class VREChangeList {
public:
    // Compares the edited patch with the reference; both may be null (no rows). The bytes
    // are copied: the list stays valid when the patches move on.
    void compare(const uint8_t* reference, const uint8_t* edited);

    const std::vector<VREChangeRow>& rows() const { return rowList; }
    // How many parameters differ (headings not counted).
    size_t changeCount() const { return diff != nullptr ? diff->count : 0; }
    // The edits that give the edited patch the reference's value of row's parameter: the
    // whole module for a module of another type. Empty for a heading or a row out of range.
    std::vector<synth_patch_transaction_t> revertEdits(size_t row) const;

private:
    std::unique_ptr<synth_patch_diff_t> diff;
    std::unique_ptr<uint8_t[]> from, to;
    std::vector<VREChangeRow> rowList;
};

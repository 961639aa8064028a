// The simulated device's choices by name: one table serves the command line, the usage
// text and the replay line of the simulation test.
#include "sim/device.h"

#include <cstddef>

namespace {

struct Choice {
    const char* name;
    // The choice as the flag sets it, which is never the default.
    bool VRESimChoices::*field;
    // The value that counts as "chosen": false for the two members that default to true, true for
    // the others. If a default in VRESimChoices changes, this must change with it, or
    // VRESimChoicesText would list an untouched choice.
    bool flagged;
    const char* help;
};

// The order here is the order of the words in VRESimChoicesText and of the lines in the usage
// text.
const Choice choice_table[] = {
    {"dump-when-asked", &VRESimChoices::dump_unasked, false,
     "after a patch change, send the patch only when the editor asks for it"},
    {"snapshot-reset-at-handshake", &VRESimChoices::snapshot_baseline_kept, false,
     "after a handshake, send the whole snapshot image, not what changed"},
    {"edit-runs", &VRESimChoices::edit_runs, true, "report a knob as a run of its module's parameters"},
    {"saved-without-name", &VRESimChoices::saved_without_name, true, "confirm a save without the name stored"},
    {"stored-as-range", &VRESimChoices::stored_as_range, true,
     "acknowledge one stored slot as a range of one (first and last)"},
    {"empty-slots-as-patches", &VRESimChoices::empty_slots_as_patches, true,
     "export an empty slot as its patch, not as a run of empty slots"},
    {"changed-with-number", &VRESimChoices::changed_with_number, true, "add the new patch number to \"patch changed\""},
};

} // namespace

std::string VRESimChoicesText(const VRESimChoices& choices) {
    std::string text;
    for (const Choice& c : choice_table) {
        if (choices.*c.field != c.flagged) continue;
        if (!text.empty()) text += ',';
        text += c.name;
    }
    return text.empty() ? "defaults" : text;
}

// An unknown name leaves choices as it was.
bool VRESimChoiceSet(const std::string& name, VRESimChoices& choices) {
    for (const Choice& c : choice_table)
        if (name == c.name) {
            choices.*c.field = c.flagged;
            return true;
        }
    return false;
}

bool VRESimChoicesParse(const std::string& text, VRESimChoices& choices, std::string& unknown) {
    choices = VRESimChoices();
    size_t start = 0;
    // The bound includes text.size(), so an empty text or one ending in a comma gives one last
    // empty word. For "edit-runs" end is 9, start becomes 10 and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Empty words and "defaults" set nothing, so the text for untouched choices reads back. On
        // an unknown word, the choices set before it remain set.
        if (!word.empty() && word != "defaults" && !VRESimChoiceSet(word, choices)) {
            unknown = word;
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string VRESimChoicesHelp() {
    std::string help;
    for (const Choice& c : choice_table) {
        std::string line = std::string("  --") + c.name;
        // Pads to column 32, but would also cut: four characters go to the indent and dashes,
        // leaving 28 for a name. The longest now, "snapshot-reset-at-handshake", has 27, which
        // leaves one space before the help.
        line.resize(32, ' ');
        help += line + c.help + "\n";
    }
    return help;
}

// velorin-tool patch new / autofill / compact / unmap / mutate / blend and bank new: the
// editor's whole-patch operations as batch commands on patch and bank files.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/autofill.h"
#include "model/metapatch.h"
#include "model/blend.h"
#include "model/mutate.h"
#include "model/ops.h"
#include "link/patch_sysex.h"
#include "model/random.h"
#include "model/readwrite.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"
#include "tools/tool_text.h"
#include "model/transaction.h"

namespace {

// Creates patches and banks and runs whole-patch operations on them as batch commands. Each
// command checks its arguments, does its work in memory and writes the output last, so an earlier
// failure leaves the output unwritten; 2 means a refused command line, 1 a failed read or write.
// Random results come from one seed, given or drawn from the system, and printed once the file is
// written. Names are cut to the field's size; a name that fills the field has no terminator inside
// it, which is why name_end is set to 0 here.
void set_name(synth_patch_t& patch, const char* name) {
    std::memset(patch.name, 0, sizeof patch.name);
    std::memcpy(patch.name, name, strnlen(name, synth_patch_name_size));
    patch.name_end = 0;
}

// Options of the "new" commands: OUT [--random] [--seed N].
struct new_options {
    std::string out;
    bool random = false;
    // Tells --seed 0 from no --seed at all, since seed is 0 in both cases.
    bool seeded = false;
    uint64_t seed = 0;
};

// An option whose value is a whole number, at most max.
struct number_option {
    const char* name;
    uint64_t max;
    // Must stay declared before option: members are initialised in declaration order, and the
    // constructor binds the option to this string.
    std::string text;
    // Owned by the CLI::App inside cli, so it can be used only while that object lives.
    CLI::Option* option;

    // Has to be built before cli.parse, which then writes the argument into text through a
    // reference. The object must therefore stay where it is; a copy would not receive the value.
    number_option(velorin_tool_cli& cli, const char* option_name, uint64_t largest)
        : name(option_name), max(largest), option(cli.app.add_option(option_name, text)) {}

    // Meaningful only after parsing; until then the count is 0.
    bool given() const { return option->count() > 0; }
    // False after a usage error.
    bool read(const velorin_tool_cli& cli, uint64_t& value, FILE* err) const {
        return cli.whole_number(name, text, max, value, err);
    }
};

// The seed, when --seed gives one; false after a usage error.
bool read_seed(const velorin_tool_cli& cli, const number_option& option, bool& seeded, uint64_t& seed, FILE* err) {
    // Without --seed this succeeds and leaves seed as it was, and the caller draws one from the
    // system.
    seeded = option.given();
    return !seeded || option.read(cli, seed, err);
}

bool parse_new(const char* command, int argc, char** argv, new_options& o, FILE* err) {
    velorin_tool_cli cli(command);
    cli.argument("out", o.out);
    cli.app.add_flag("--random", o.random);
    const number_option seed(cli, "--seed", UINT64_MAX);
    // read_seed has to come after parse, because it asks whether the option was given.
    if (!cli.parse(argc, argv, err) || !read_seed(cli, seed, o.seeded, o.seed, err)) return false;
    // The default patch uses no random numbers, so a seed alone would have no effect and is
    // refused.
    if (o.seeded && !o.random) {
        velorin_tool_usage_error(command, "--seed goes with --random", err);
        return false;
    }
    return true;
}

int patch_new(int argc, char** argv, FILE* out, FILE* err) {
    new_options o;
    if (!parse_new("patch new", argc, argv, o, err)) return 2;
    synth_patch_t patch = synth_patch_default();
    // Chosen in either case, but used and printed only with --random.
    const uint64_t seed = o.seeded ? o.seed : synth_random_system_seed();
    if (o.random) {
        synth_random_t random(seed);
        synth_metapatch_init_random(patch.param, random);
        // The random fill is given only param, so the name is set separately; otherwise the patch
        // would keep the default one.
        set_name(patch, "Random");
    }
    // The seed is printed after this succeeds, so a printed seed belongs to a patch that was
    // written.
    if (!velorin_tool_write_patch_file(o.out.c_str(), patch, true, err)) return 1;
    if (o.random) std::fprintf(out, "seed %" PRIu64 "\n", seed);
    return 0;
}

int bank_new(int argc, char** argv, FILE* out, FILE* err) {
    new_options o;
    if (!parse_new("bank new", argc, argv, o, err)) return 2;
    std::unique_ptr<synth_patch_t[]> bank(new synth_patch_t[synth_patch_bank_size]);
    const uint64_t seed = o.seeded ? o.seed : synth_random_system_seed();
    // One generator runs through the whole bank, so a single seed determines every entry. Starting
    // it again with the same seed inside the loop would give each entry the same sound.
    synth_random_t random(seed);
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
        bank[i] = synth_patch_default();
        if (!o.random) continue;
        synth_metapatch_init_random(bank[i].param, random);
        // One byte more than the name field, for the terminator that snprintf writes and set_name
        // leaves out. The names run from "Random 001" for index 0 upwards.
        char name[synth_patch_name_size + 1];
        std::snprintf(name, sizeof name, "Random %03u", static_cast<unsigned>(i + 1));
        set_name(bank[i], name);
    }
    std::unique_ptr<uint8_t[]> form(new uint8_t[synth_patch_bank_write_size]);
    // The buffer has room for synth_patch_bank_write_size bytes, but just the number returned here
    // goes to the file.
    const uint32_t size = synth_patch_bank_write(bank.get(), form.get());
    if (!velorin_tool_write_file(o.out.c_str(), form.get(), size, err)) return 1;
    if (o.random) std::fprintf(out, "seed %" PRIu64 "\n", seed);
    return 0;
}

// Reads IN, runs one whole-patch operation with every transaction applied as the
// editor applies it, and writes OUT in the patch form.
int transform(int argc, char** argv, FILE* out, FILE* err, const char* command,
              void (*operation)(uint8_t* data, synth_patch_transaction_callback_t callback)) {
    velorin_tool_cli cli(command);
    std::string in, out_path;
    cli.argument("in", in);
    cli.argument("out", out_path);
    if (!cli.parse(argc, argv, err)) return 2;
    synth_patch_t patch;
    if (!velorin_tool_read_patch_file(in.c_str(), patch, err)) return 1;
    size_t count = 0;
    // Lives outside the callback, so that it can be examined after the operation has ended.
    synth_patch_update_t update;
    // Each transaction is applied at once to the same param bytes the operation was given, so its
    // later steps can see the earlier edits. Collecting them and applying them afterwards would
    // change what the operation works on.
    operation(patch.param, [&](const synth_patch_transaction_t& t) {
        synth_patch_transaction_process(patch.param, &t, 1, update);
        ++count;
        return true;
    });
    uint8_t changed = 0;
    // Counts modules marked in update, not edits: three edits that mark one module are reported as
    // "3 edits, 1 modules changed".
    for (const auto& m : update.modules) changed = static_cast<uint8_t>(changed + (m.has_update() ? 1 : 0));
    // The output is written even when the operation made no edits, so OUT exists after every
    // successful run.
    if (!velorin_tool_write_patch_file(out_path.c_str(), patch, true, err)) return 1;
    std::fprintf(out, "%zu edits, %u modules changed\n", count, static_cast<unsigned>(changed));
    return 0;
}

// The --amount N, a percent, that the command needs; false after a usage error.
bool read_amount(const velorin_tool_cli& cli, const number_option& option, uint8_t& amount, FILE* err) {
    // Unlike the seed, the amount has no default, so leaving it out is a usage error.
    if (!option.given()) {
        velorin_tool_usage_error(cli.command, "--amount N is needed", err);
        return false;
    }
    uint64_t value = 0;
    if (!option.read(cli, value, err)) return false;
    // The callers build the option with a maximum of 100, so the value fits in 8 bits. A caller
    // with a maximum above 255 would lose the upper bits here.
    amount = static_cast<uint8_t>(value);
    return true;
}

// --keep osc,fx,mod: the sections a mutation leaves as they are.
bool parse_keep(const char* command, const char* text, synth_patch_mutate_options_t& o, FILE* err) {
    const std::string list = text;
    size_t start = 0;
    // The comparison includes the end of the list, so an empty list or one ending in a comma
    // yields an empty word, which is refused. "osc," has size 4: after "osc", start is 4 and the
    // word found there is empty.
    while (start <= list.size()) {
        // When no comma is left, find returns npos, and min turns that into the list's size. For
        // "osc,fx" the second word runs from 4 to 6 and start becomes 7, which ends the loop; npos
        // + 1 would wrap to 0 and begin again.
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string word = list.substr(start, comma - start);
        // Words may repeat and come in any order, since each only sets its own flag. Flags set
        // before a bad word stay set, but patch_mutate gives up in that case.
        if (word == "osc")
            o.keep_oscillators = true;
        else if (word == "fx")
            o.keep_effects = true;
        else if (word == "mod")
            o.keep_modulators = true;
        else {
            const std::string why = "--keep takes osc, fx and mod, separated by commas, not \"" +
                                    velorin_tool_printable(word.c_str()) + "\"";
            velorin_tool_usage_error(command, why.c_str(), err);
            return false;
        }
        start = comma + 1;
    }
    return true;
}

int patch_mutate(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("patch mutate");
    std::string in, out_path, keep;
    synth_patch_mutate_options_t options;
    cli.argument("in", in);
    cli.argument("out", out_path);
    const number_option amount_given(cli, "--amount", 100);
    const number_option seed_given(cli, "--seed", UINT64_MAX);
    // Bound by reference, so parsing sets the flag directly in options; parse_keep later adds the
    // sections to the same object.
    cli.app.add_flag("--keep-mappings", options.keep_mappings);
    CLI::Option* keep_given = cli.app.add_option("--keep", keep);
    if (!cli.parse(argc, argv, err)) return 2;
    uint8_t amount = 0;
    bool seeded = false;
    uint64_t seed = 0;
    if (!read_amount(cli, amount_given, amount, err) || !read_seed(cli, seed_given, seeded, seed, err)) return 2;
    // Testing the count lets an omitted --keep pass, while parse_keep would refuse its empty text.
    if (keep_given->count() > 0 && !parse_keep(cli.command, keep.c_str(), options, err)) return 2;
    if (!seeded) seed = synth_random_system_seed();

    synth_patch_t patch;
    if (!velorin_tool_read_patch_file(in.c_str(), patch, err)) return 1;
    synth_random_t random(seed);
    synth_patch_update_t update;
    synth_patch_mutate(patch.param, amount, options, random, update);
    if (!velorin_tool_write_patch_file(out_path.c_str(), patch, true, err)) return 1;
    // Printed for a given seed too, so the output has the same form either way.
    std::fprintf(out, "seed %" PRIu64 "\n", seed);
    return 0;
}

int patch_blend(int argc, char** argv, FILE*, FILE* err) {
    velorin_tool_cli cli("patch blend");
    std::string paths[2], out_path;
    cli.argument("a", paths[0]);
    cli.argument("b", paths[1]);
    cli.argument("out", out_path);
    const number_option amount_given(cli, "--amount", 100);
    if (!cli.parse(argc, argv, err)) return 2;
    uint8_t amount = 0;
    if (!read_amount(cli, amount_given, amount, err)) return 2;
    synth_patch_t patches[2];
    // B is read only when A was read, so one failure gives one report.
    if (!velorin_tool_read_patch_file(paths[0].c_str(), patches[0], err) ||
        !velorin_tool_read_patch_file(paths[1].c_str(), patches[1], err))
        return 1;
    // The name goes with the patch the modules come from.
    synth_patch_t result = patches[amount < synth_patch_blend_switch ? 0 : 1];
    // At 49 the result began as a copy of A, at 50 as a copy of B. The blend is handed only its
    // param, so the name stays that of the copied patch.
    synth_patch_blend(patches[0].param, patches[1].param, amount, result.param);
    if (!velorin_tool_write_patch_file(out_path.c_str(), result, true, err)) return 1;
    return 0;
}

void autofill(uint8_t* data, synth_patch_transaction_callback_t callback) {
    synth_patch_operation_autofill_matrix(data, callback);
}

// The editor compacts the effects, the modulators and the mappings, in this order.
void compact(uint8_t* data, synth_patch_transaction_callback_t callback) {
    // With transform's callback, the edits to one section are already in data when the next
    // section is compacted.
    for (uint8_t s :
         {synth_metapatch_section_id_fx, synth_metapatch_section_id_mod, synth_metapatch_section_id_mappings})
        synth_patch_operation_compact_section(data, s, callback);
}

void unmap(uint8_t* data, synth_patch_transaction_callback_t callback) {
    synth_patch_operation_remove_matrix_mappings(data, callback);
}

int patch_autofill(int argc, char** argv, FILE* out, FILE* err) {
    return transform(argc, argv, out, err, "patch autofill", autofill);
}
int patch_compact(int argc, char** argv, FILE* out, FILE* err) {
    return transform(argc, argv, out, err, "patch compact", compact);
}
int patch_unmap(int argc, char** argv, FILE* out, FILE* err) {
    return transform(argc, argv, out, err, "patch unmap", unmap);
}

const velorin_tool_registration new_registration{
    {"patch new", "OUT [--random] [--seed N]",
     "write the default patch, or a random one (the same seed gives the same patch)", patch_new}};
const velorin_tool_registration autofill_registration{
    {"patch autofill", "IN OUT", "connect every unused Matrix macro to a parameter of the patch", patch_autofill}};
const velorin_tool_registration compact_registration{
    {"patch compact", "IN OUT", "close the holes among the effects, modulators and mappings", patch_compact}};
const velorin_tool_registration unmap_registration{
    {"patch unmap", "IN OUT", "remove the mappings driven by Matrix macros", patch_unmap}};
// Changing either constant stops the build here until the 60 in the mutate text and the 50 in the
// blend text are brought into line.
static_assert(synth_patch_mutate_type_threshold == 60 && synth_patch_blend_switch == 50,
              "the help texts below name these amounts");
const velorin_tool_registration mutate_registration{
    {"patch mutate", "IN OUT --amount N [--seed S] [--keep-mappings] [--keep osc,fx,mod]",
     "change each sound parameter with a chance of N percent (0 to 100) to a value near its own; above 60 "
     "modules may change type within their group; --keep-mappings leaves the mappings and the Matrix as they "
     "are, --keep the listed sections; prints the seed (the same seed and amount give the same patch)",
     patch_mutate}};
const velorin_tool_registration blend_registration{
    {"patch blend", "A B OUT --amount N",
     "write the patch N percent (0 to 100) of the way from A to B: values in between where both hold the same "
     "module, the rest from A below 50 and from B from 50 on",
     patch_blend}};
// The 200 here is not covered by the assertion above and has to follow synth_patch_bank_size by
// hand.
const velorin_tool_registration bank_new_registration{
    {"bank new", "OUT [--random] [--seed N]", "write a bank of 200 default patches, or of 200 random ones", bank_new}};

} // namespace

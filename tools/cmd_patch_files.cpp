// velorin-tool patch / bank: patch and bank files as the editor reads and writes them.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/cpu_load.h"
#include "files/file_io.h"
#include "model/metapatch.h"
#include "link/patch_sysex.h"
#include "model/readwrite.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"
#include "tools/tool_text.h"

namespace {

// Shows, converts, lists and extracts patches held in patch and bank files. Each command parses
// its arguments into locals, reads its input into memory, and then prints or writes; a refused
// command line returns 2 and a failed read or write returns 1. The bank commands share
// read_bank_file, which checks the data before an entry is decoded. A colour is a number stored in
// the patch and named through the metapatch; one beyond the named values shows as "none".
const char* colour_name(uint8_t colour) {
    const synth_metapatch_type_t* type =
        synth_metapatch.sections[synth_metapatch_section_id_general].modules[0].params[1].type;
    return colour < type->value_count ? type->values[colour].name : "none";
}

// The stored name, up to its terminating 0, as it may be printed.
std::string name_of(const char* field) { return velorin_tool_printable(field, strnlen(field, synth_patch_name_size)); }

bool read_bank_file(const char* path, std::vector<uint8_t>& data, FILE* err) {
    if (!velorin_tool_read_file(path, data, err)) return false;
    // The size is tested first, so the header and version bytes are looked at only in a file long
    // enough to be a bank. Extra bytes at the end are accepted, and so is an older version; a
    // version above the compiled-in one is refused.
    if (data.size() < synth_patch_bank_read_size || data[0] != synth_patch_header_bank ||
        data[1] > synth_metapatch.version) {
        std::fprintf(err, "%s: %s\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_not_bank);
        return false;
    }
    return true;
}

int run_patch_info(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("patch info");
    std::string path;
    cli.argument("file", path);
    if (!cli.parse(argc, argv, err)) return 2;
    auto patch = std::make_unique<synth_patch_t>();
    synth_patch_file_form form = synth_patch_file_form::none;
    if (!velorin_tool_read_patch_file(path.c_str(), *patch, form, err)) return 1;
    // This index must match params[1] in colour_name, which supplies the names for the same byte.
    const uint8_t colour = patch->param[1];
    // The colour's number is printed beside its name, so a value that shows as "none" can still be
    // read.
    std::fprintf(out, "name: %s\ncolour: %s (%u)\nform: %s\nload: %.1f%%\n", name_of(patch->name).c_str(),
                 colour_name(colour), unsigned(colour),
                 form == synth_patch_file_form::record ? "patch record" : "sysex",
                 double(synth_metapatch_cpu_load(patch->param)));
    return 0;
}

int run_patch_convert(int argc, char** argv, FILE*, FILE* err) {
    velorin_tool_cli cli("patch convert");
    std::string in, out;
    bool record = false;
    cli.argument("in", in);
    cli.argument("out", out);
    cli.app.add_flag("--record", record);
    if (!cli.parse(argc, argv, err)) return 2;
    auto patch = std::make_unique<synth_patch_t>();
    synth_patch_file_form form = synth_patch_file_form::none;
    if (!velorin_tool_read_patch_file(in.c_str(), *patch, form, err)) return 1;
    // The form found while reading is not used: --record alone picks the output form, so a SysEx
    // file converted without the flag is written as SysEx again.
    return velorin_tool_write_patch_file(out.c_str(), *patch, record, err) ? 0 : 1;
}

int run_bank_list(int argc, char** argv, FILE* out, FILE* err) {
    velorin_tool_cli cli("bank list");
    std::string path;
    cli.argument("file", path);
    if (!cli.parse(argc, argv, err)) return 2;
    std::vector<uint8_t> data;
    if (!read_bank_file(path.c_str(), data, err)) return 1;
    // One patch object serves the whole loop and is filled again for each entry.
    auto patch = std::make_unique<synth_patch_t>();
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
        synth_patch_bank_read_patch(*patch, i, data.data());
        const uint8_t colour = patch->param[1];
        // Slots are shown from 1, as bank extract expects them: index 0 prints as 1. The name is
        // padded to 16 characters but not cut.
        std::fprintf(out, "%3u  %-16s  %s (%u)\n", unsigned(i + 1), name_of(patch->name).c_str(), colour_name(colour),
                     unsigned(colour));
    }
    return 0;
}

int run_bank_extract(int argc, char** argv, FILE*, FILE* err) {
    velorin_tool_cli cli("bank extract");
    std::string bank_path, slot_text, out_path;
    bool record = false;
    cli.argument("file", bank_path);
    cli.argument("slot", slot_text);
    cli.argument("out", out_path);
    cli.app.add_flag("--record", record);
    if (!cli.parse(argc, argv, err)) return 2;
    const char* bank = bank_path.c_str();
    char* end = nullptr;
    const long slot = std::strtol(slot_text.c_str(), &end, 10);
    // The empty text needs its own test, because strtol stops at its end as it does after a full
    // number. "12x" fails on the leftover x, and a number too large for long comes back as
    // LONG_MAX or LONG_MIN, which the range test refuses.
    if (slot_text.empty() || *end != 0 || slot < 1 || slot > long(synth_patch_bank_size)) {
        const std::string why = "SLOT must be a number from 1 to " + std::to_string(synth_patch_bank_size) +
                                ", not \"" + velorin_tool_printable(slot_text.c_str()) + "\"";
        return velorin_tool_usage_error("bank extract", why.c_str(), err);
    }
    // A patch written over the bank it comes from would destroy the other 199 entries.
    if (vre_file_same(bank, out_path.c_str())) {
        std::fprintf(err, "%s: %s (it is the bank file being read; a patch written there would replace the bank)\n",
                     velorin_tool_path_text(out_path.c_str()).c_str(), velorin_tool_msg_unwritable);
        return 1;
    }
    std::vector<uint8_t> data;
    if (!read_bank_file(bank, data, err)) return 1;
    auto patch = std::make_unique<synth_patch_t>();
    // Slot 1 is entry 0 of the bank; the range test above keeps the subtraction from going below
    // zero.
    synth_patch_bank_read_patch(*patch, uint32_t(slot - 1), data.data());
    return velorin_tool_write_patch_file(out_path.c_str(), *patch, record, err) ? 0 : 1;
}

const velorin_tool_registration info_registration{
    {"patch info", "FILE", "name, colour, form (patch record or SysEx) and estimated load of a patch file",
     run_patch_info}};
const velorin_tool_registration convert_registration{
    {"patch convert", "IN OUT [--record]",
     "write a patch file in the exported SysEx form, or as the 1024-byte patch record", run_patch_convert}};
const velorin_tool_registration list_registration{
    {"bank list", "FILE", "slot (1 to 200), name and colour of every entry of a bank file", run_bank_list}};
// The 200 in this text is written by hand, while the code uses synth_patch_bank_size; the two must
// be changed together.
const velorin_tool_registration extract_registration{
    {"bank extract", "FILE SLOT OUT [--record]", "write bank entry SLOT (1 to 200) as a patch file", run_bank_extract}};

} // namespace

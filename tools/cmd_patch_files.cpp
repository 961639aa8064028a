// velorin-tool patch / bank: patch and bank files as the editor reads and writes them.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpu_load.h"
#include "metapatch.h"
#include "patch_sysex.h"
#include "readwrite.h"
#include "tool.h"
#include "tool_files.h"

namespace {

const char* colour_name(uint8_t colour) {
    const synth_metapatch_type_t* type =
        synth_metapatch.sections[synth_metapatch_section_id_general].modules[0].params[1].type;
    return colour < type->value_count ? type->values[colour].name : "none";
}

std::string name_of(const char* field) { return std::string(field, strnlen(field, synth_patch_name_size)); }

bool read_bank_file(const char* path, std::vector<uint8_t>& data, FILE* err) {
    if (!velorin_tool_read_file(path, data, err)) return false;
    if (data.size() < synth_patch_bank_read_size || data[0] != synth_patch_header_bank ||
        data[1] > synth_metapatch.version) {
        std::fprintf(err, "%s: %s\n", path, velorin_tool_msg_not_bank);
        return false;
    }
    return true;
}

// Splits off the --record flag; the remaining arguments stay in order.
std::vector<const char*> positional(int argc, char** argv, bool& record, bool& unknown_flag, FILE* err) {
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0) {
            record = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            std::fprintf(err, "velorin-tool: unknown option \"%s\"\n", argv[i]);
            unknown_flag = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    return args;
}

int run_patch_info(int argc, char** argv, FILE* out, FILE* err) {
    bool record = false, unknown = false;
    const std::vector<const char*> args = positional(argc, argv, record, unknown, err);
    if (unknown || record || args.size() != 1) {
        std::fprintf(err, "usage: velorin-tool patch info FILE\n");
        return 2;
    }
    auto patch = std::make_unique<synth_patch_t>();
    synth_patch_file_form form = synth_patch_file_form::none;
    if (!velorin_tool_read_patch_file(args[0], *patch, form, err)) return 1;
    const uint8_t colour = patch->param[1];
    std::fprintf(out, "name: %s\ncolour: %s (%u)\nform: %s\nload: %.1f%%\n", name_of(patch->name).c_str(),
                 colour_name(colour), unsigned(colour),
                 form == synth_patch_file_form::record ? "patch record" : "sysex",
                 double(synth_metapatch_cpu_load(patch->param)));
    return 0;
}

int run_patch_convert(int argc, char** argv, FILE*, FILE* err) {
    bool record = false, unknown = false;
    const std::vector<const char*> args = positional(argc, argv, record, unknown, err);
    if (unknown || args.size() != 2) {
        std::fprintf(err, "usage: velorin-tool patch convert IN OUT [--record]\n");
        return 2;
    }
    auto patch = std::make_unique<synth_patch_t>();
    synth_patch_file_form form = synth_patch_file_form::none;
    if (!velorin_tool_read_patch_file(args[0], *patch, form, err)) return 1;
    return velorin_tool_write_patch_file(args[1], *patch, record, err) ? 0 : 1;
}

int run_bank_list(int argc, char** argv, FILE* out, FILE* err) {
    bool record = false, unknown = false;
    const std::vector<const char*> args = positional(argc, argv, record, unknown, err);
    if (unknown || record || args.size() != 1) {
        std::fprintf(err, "usage: velorin-tool bank list FILE\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_bank_file(args[0], data, err)) return 1;
    auto patch = std::make_unique<synth_patch_t>();
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) {
        synth_patch_bank_read_patch(*patch, i, data.data());
        const uint8_t colour = patch->param[1];
        std::fprintf(out, "%3u  %-16s  %s (%u)\n", unsigned(i + 1), name_of(patch->name).c_str(), colour_name(colour),
                     unsigned(colour));
    }
    return 0;
}

int run_bank_extract(int argc, char** argv, FILE*, FILE* err) {
    bool record = false, unknown = false;
    const std::vector<const char*> args = positional(argc, argv, record, unknown, err);
    if (unknown || args.size() != 3) {
        std::fprintf(err, "usage: velorin-tool bank extract FILE SLOT OUT [--record]\n");
        return 2;
    }
    char* end = nullptr;
    const long slot = std::strtol(args[1], &end, 10);
    if (*args[1] == 0 || *end != 0 || slot < 1 || slot > long(synth_patch_bank_size)) {
        std::fprintf(err, "velorin-tool: SLOT must be a number from 1 to %u\n", unsigned(synth_patch_bank_size));
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_bank_file(args[0], data, err)) return 1;
    auto patch = std::make_unique<synth_patch_t>();
    synth_patch_bank_read_patch(*patch, uint32_t(slot - 1), data.data());
    return velorin_tool_write_patch_file(args[2], *patch, record, err) ? 0 : 1;
}

const velorin_tool_registration info_registration{
    {"patch info", "FILE", "name, colour, form (patch record or SysEx) and estimated load of a patch file",
     run_patch_info}};
const velorin_tool_registration convert_registration{
    {"patch convert", "IN OUT [--record]",
     "write a patch file in the exported SysEx form, or as the 1024-byte patch record", run_patch_convert}};
const velorin_tool_registration list_registration{
    {"bank list", "FILE", "slot (1 to 200), name and colour of every entry of a bank file", run_bank_list}};
const velorin_tool_registration extract_registration{
    {"bank extract", "FILE SLOT OUT [--record]", "write bank entry SLOT (1 to 200) as a patch file", run_bank_extract}};

} // namespace

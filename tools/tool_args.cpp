/*
 * Sorts a command's arguments into options and positional names, using the lists of flags and
 * valued options the command hands in; has() and value() then query the result by option name.
 * Parsing stops at the first error, which is printed with the usage line, and returns false with
 * args only partly filled.
 */
#include "tools/tool_args.h"

#include <cstring>
#include <string>

#include "tools/tool.h"
#include "tools/tool_text.h"

namespace {

// The length is needed because arg may run on past the name: for "--out=x" it is 5, so "--out"
// matches and "--o" does not.
const char* find(std::initializer_list<const char*> names, const char* arg, size_t length) {
    for (const char* name : names)
        if (std::strlen(name) == length && std::strncmp(name, arg, length) == 0) return name;
    return nullptr;
}

} // namespace

bool velorin_tool_args::has(const char* option) const {
    for (const given& g : options)
        if (std::strcmp(g.name, option) == 0) return true;
    return false;
}

// Null stands both for an option not given and for a flag, which has no value; has() tells them
// apart.
const char* velorin_tool_args::value(const char* option) const {
    for (const given& g : options)
        if (std::strcmp(g.name, option) == 0) return g.value;
    return nullptr;
}

int velorin_tool_usage_error(const char* command, const char* why, FILE* err) {
    const velorin_tool_command* c = velorin_tool_find(command);
    std::fprintf(err, "velorin-tool %s: %s\n", command, why);
    // The usage line is left out when no command is registered under this name.
    if (c) std::fprintf(err, "usage: velorin-tool %s%s%s\n", command, *c->usage ? " " : "", c->usage);
    std::fprintf(err, "(velorin-tool %s --help tells more)\n", command);
    return 2;
}

bool velorin_tool_parse_args(const char* command, int argc, char** argv, std::initializer_list<const char*> flags,
                             std::initializer_list<const char*> valued, size_t min_positional, size_t max_positional,
                             velorin_tool_args& args, FILE* err) {
    args = velorin_tool_args();
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An empty argument also counts as positional.
        if (options_end || arg[0] != '-' || arg[1] == 0) { // "-" alone is a name
            args.positional.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        const char* equals = std::strchr(arg, '=');
        const size_t length = equals ? size_t(equals - arg) : std::strlen(arg);
        const char* flag = find(flags, arg, length);
        const char* option = flag ? flag : find(valued, arg, length);
        std::string why;
        if (!option) {
            why = "unknown option \"" + velorin_tool_printable(arg) + "\"";
        } else if (args.has(option)) {
            why = std::string(option) + " is given twice";
        } else if (flag && equals) {
            why = std::string(flag) + " takes no value";
        } else if (!flag && !equals && i + 1 >= argc) {
            why = std::string(option) + " needs a value";
        }
        if (!why.empty()) {
            velorin_tool_usage_error(command, why.c_str(), err);
            return false;
        }
        // A separate value is taken whatever it looks like: "--out --x" gives "--x", and the
        // increment keeps the loop from parsing it again. The check above made sure it exists.
        // "--out=" gives an empty value, not null.
        args.options.push_back({option, flag ? nullptr : equals ? equals + 1 : argv[++i]});
    }
    const size_t n = args.positional.size();
    if (n < min_positional || n > max_positional) {
        // The excess name can be indexed because n is above the maximum here: with a maximum of 1
        // and the names a, b and c, the message shows b.
        const std::string why = n < min_positional ? "missing arguments"
                                                   : "too many arguments (\"" +
                                                         velorin_tool_printable(args.positional[max_positional]) +
                                                         "\" is one too many)";
        velorin_tool_usage_error(command, why.c_str(), err);
        return false;
    }
    return true;
}

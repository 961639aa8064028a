// Command-line arguments of velorin-tool's commands: the options a command knows, its
// positional arguments, and a usage error for anything else. An unknown option is never
// taken for a file name; "--" ends the options, for a file whose name starts with '-'.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <vector>

struct velorin_tool_args {
    std::vector<const char*> positional;

    bool has(const char* option) const;
    const char* value(const char* option) const; // null when not given

    struct given {
        const char* name;
        const char* value; // null for a flag
    };
    std::vector<given> options;
};

// Parses argv[1..] of command (its full name, "patch new"). flags take no value,
// valued options take the next argument (or "--seed=N"). When an option is unknown,
// repeated or lacks its value, or the number of positional arguments is not between
// min_positional and max_positional, prints why and the usage line to err and returns
// false: the command then exits with 2.
bool velorin_tool_parse_args(const char* command, int argc, char** argv, std::initializer_list<const char*> flags,
                             std::initializer_list<const char*> valued, size_t min_positional, size_t max_positional,
                             velorin_tool_args& args, FILE* err);

// Prints "velorin-tool COMMAND: WHY", then the usage line; returns 2.
int velorin_tool_usage_error(const char* command, const char* why, FILE* err);

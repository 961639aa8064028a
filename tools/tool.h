// The command registry of velorin-tool. A command group lives in its own source file
// and registers its commands with a static velorin_tool_registration:
//
//   static const velorin_tool_registration reg{{"metapatch", "usage line", "summary", run}};
#pragma once

#include <cstdio>

struct velorin_tool_command {
    const char* name;    // first argument that selects the command, or "group sub"
    const char* usage;   // arguments after the name, for --help
    const char* summary; // one line for --help
    // argv[0] is the command name (the sub name of a "group sub" command); returns the
    // process exit status.
    int (*run)(int argc, char** argv, FILE* out, FILE* err);
};

struct velorin_tool_registration {
    explicit velorin_tool_registration(const velorin_tool_command& command);
};

// Registered commands, in registration order; null past the end.
const velorin_tool_command* velorin_tool_command_at(int index);

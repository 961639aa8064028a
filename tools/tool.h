// The command registry of velorin-tool. A command group lives in its own source file
// and registers its commands with a static velorin_tool_registration:
//
//   static const velorin_tool_registration reg{{"metapatch", "usage line", "summary", run}};
//
// Exit statuses are the same for every command: 0 success, 1 failure, 2 usage error;
// a command whose 1 means something else (patch diff: "different") reports failures with
// its failure_status instead.
#pragma once

#include <cstdio>

struct velorin_tool_command {
    const char* name;    // first argument that selects the command, or "group sub"
    const char* usage;   // arguments after the name, for --help
    const char* summary; // what it does, for --help
    // argv[0] is the command name (the sub name of a "group sub" command); returns the
    // process exit status. main handles --help and checks that the output was written.
    int (*run)(int argc, char** argv, FILE* out, FILE* err);
    int failure_status = 1;            // status when a file or the output fails
    const char* status_help = nullptr; // its exit statuses, when they differ from the usual
};

struct velorin_tool_registration {
    explicit velorin_tool_registration(const velorin_tool_command& command);
};

// Registered commands, in registration order; null past the end.
const velorin_tool_command* velorin_tool_command_at(int index);
// The command of that full name ("patch info"), or null.
const velorin_tool_command* velorin_tool_find(const char* name);

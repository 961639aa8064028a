// velorin-tool: dispatches to the registered command groups.
#include <cstring>

#include "tool.h"

namespace {

constexpr int max_commands = 64;

struct registry {
    velorin_tool_command commands[max_commands];
    int count;
};

// Function-local so that registrations from other files' static objects find it ready.
registry& commands() {
    static registry r{};
    return r;
}

void print_help(FILE* out) {
    std::fprintf(out, "usage: velorin-tool <command> [arguments]\n\ncommands:\n");
    for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i)
        std::fprintf(out, "  %s %s\n      %s\n", c->name, c->usage, c->summary);
    std::fprintf(out, "\n  --help    show this text\n");
}

} // namespace

velorin_tool_registration::velorin_tool_registration(const velorin_tool_command& command) {
    registry& r = commands();
    if (r.count < max_commands) r.commands[r.count++] = command;
}

const velorin_tool_command* velorin_tool_command_at(int index) {
    const registry& r = commands();
    return index >= 0 && index < r.count ? &r.commands[index] : nullptr;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        print_help(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        print_help(stdout);
        return 0;
    }
    for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i)
        if (std::strcmp(c->name, argv[1]) == 0) return c->run(argc - 1, argv + 1, stdout, stderr);
    std::fprintf(stderr, "velorin-tool: unknown command \"%s\" (see velorin-tool --help)\n", argv[1]);
    return 2;
}

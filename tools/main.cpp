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

// How many arguments name command c: 1 for a plain name, 2 for a "group sub" name
// such as "patch show" (several files add commands to one group); 0 when no match.
int command_words(const velorin_tool_command& c, int argc, char** argv) {
    const char* space = std::strchr(c.name, ' ');
    if (!space) return std::strcmp(c.name, argv[1]) == 0 ? 1 : 0;
    const size_t group = size_t(space - c.name);
    if (argc < 3 || std::strlen(argv[1]) != group || std::strncmp(c.name, argv[1], group) != 0) return 0;
    return std::strcmp(space + 1, argv[2]) == 0 ? 2 : 0;
}

bool is_group(const char* word) {
    const size_t n = std::strlen(word);
    for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i)
        if (std::strncmp(c->name, word, n) == 0 && c->name[n] == ' ') return true;
    return false;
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
    // A "group sub" command wins over a plain command of the group's name, whatever
    // order the files registered in.
    for (int want = 2; want >= 1; --want)
        for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i)
            if (command_words(*c, argc, argv) == want) return c->run(argc - want, argv + want, stdout, stderr);
    const bool group = is_group(argv[1]) && argc > 2;
    std::fprintf(stderr, "velorin-tool: unknown command \"%s%s%s\" (see velorin-tool --help)\n", argv[1],
                 group ? " " : "", group ? argv[2] : "");
    return 2;
}

// velorin-tool: dispatches to the registered command groups, answers --help for the tool,
// each group and each command, and checks that the output really was written.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "files/file_io.h"
#include "tools/tool.h"
#include "tools/tool_text.h"

namespace {

constexpr int max_commands = 64;

const char* const status_text =
    "exit status: 0 success; 1 failure (a file could not be read or written, or the\n"
    "             output could not be written); 2 usage error.\n"
    "             patch diff: 0 identical, 1 different, 2 error.\n";

struct registry {
    velorin_tool_command commands[max_commands];
    int count;
};

// Function-local so that registrations from other files' static objects find it ready.
registry& commands() {
    static registry r{};
    return r;
}

bool is_help(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// Text folded at spaces into lines of at most 80 columns, each after indent.
void print_folded(FILE* out, const char* indent, const char* text) {
    const size_t width = 80 - std::strlen(indent);
    while (*text) {
        size_t n = std::strlen(text);
        if (n > width) {
            n = width;
            while (n > 0 && text[n] != ' ') --n;
            if (n == 0) n = width;
        }
        std::fprintf(out, "%s%.*s\n", indent, int(n), text);
        text += n;
        while (*text == ' ') ++text;
    }
}

// The commands whose name starts with prefix ("" for all, "patch " for a group).
void print_commands(FILE* out, const char* prefix) {
    const size_t n = std::strlen(prefix);
    for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i) {
        if (std::strncmp(c->name, prefix, n) != 0) continue;
        std::fprintf(out, "  %s%s%s\n", c->name, *c->usage ? " " : "", c->usage);
        print_folded(out, "      ", c->summary);
    }
}

void print_help(FILE* out) {
    std::fprintf(out, "usage: velorin-tool <command> [arguments]\n\ncommands:\n");
    print_commands(out, "");
    std::fprintf(out,
                 "\nEvery command takes --help. Options may come anywhere; \"--\" ends them, for a file\n"
                 "whose name starts with '-'.\n\n%s",
                 status_text);
}

void print_command_help(FILE* out, const velorin_tool_command& c) {
    std::fprintf(out, "usage: velorin-tool %s%s%s\n\n", c.name, *c.usage ? " " : "", c.usage);
    print_folded(out, "", c.summary);
    std::fprintf(out, "\n%s", c.status_help ? c.status_help : status_text);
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

// Help for a command when asked for before "--".
bool wants_help(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (is_help(argv[i])) return true;
    return false;
}

// A descriptor 0, 1 or 2 that the caller closed would otherwise be taken by the next
// file opened, and output meant for the terminal would land in it. Each gets /dev/null
// opened the wrong way round, so that using it fails visibly (EBADF) instead.
void reserve_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) ::close(opened); // cannot happen: the lowest free number is taken
    }
}

// Whether everything printed reached standard output; says why not.
bool output_written(const char* who) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write to standard output (%s)\n", who, std::strerror(error));
    return false;
}

// Runs the command and turns an output that could not be written into a failure.
int run(const velorin_tool_command& c, int argc, char** argv) {
    const int status = c.run(argc, argv, stdout, stderr);
    const std::string who = std::string("velorin-tool ") + c.name;
    return output_written(who.c_str()) ? status : std::max(status, c.failure_status);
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

const velorin_tool_command* velorin_tool_find(const char* name) {
    for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

int main(int argc, char** argv) {
    reserve_standard_descriptors();
    vre_file_clean_up_on_signals();
    if (argc < 2) {
        print_help(stderr);
        return 2;
    }
    if (is_help(argv[1]) || std::strcmp(argv[1], "help") == 0) {
        print_help(stdout);
        return output_written("velorin-tool") ? 0 : 1;
    }
    // A "group sub" command wins over a plain command of the group's name, whatever
    // order the files registered in.
    for (int want = 2; want >= 1; --want)
        for (int i = 0; const velorin_tool_command* c = velorin_tool_command_at(i); ++i) {
            if (command_words(*c, argc, argv) != want) continue;
            if (wants_help(argc - want, argv + want)) {
                print_command_help(stdout, *c);
                return output_written("velorin-tool") ? 0 : 1;
            }
            return run(*c, argc - want, argv + want);
        }
    const std::string word = velorin_tool_printable(argv[1]);
    if (is_group(argv[1])) {
        const std::string group = word + " ";
        const bool help = argc > 2 && is_help(argv[2]);
        FILE* out = help ? stdout : stderr;
        if (argc > 2 && !help)
            std::fprintf(out, "velorin-tool: unknown command \"%s %s\"\n", word.c_str(),
                         velorin_tool_printable(argv[2]).c_str());
        else if (!help)
            std::fprintf(out, "velorin-tool %s: a command is needed\n", word.c_str());
        std::fprintf(out, "usage: velorin-tool %s <command> [arguments]\n\ncommands:\n", word.c_str());
        print_commands(out, group.c_str());
        if (!help) return 2;
        std::fprintf(out, "\n%s", status_text);
        return output_written("velorin-tool") ? 0 : 1;
    }
    std::fprintf(stderr, "velorin-tool: unknown command \"%s\" (see velorin-tool --help)\n", word.c_str());
    return 2;
}

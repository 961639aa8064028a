// The command line of one velorin-tool command, parsed by CLI11 under the tool's rules, the
// same for every command: no --help of its own (main answers --help), an option or flag is
// given once, a flag takes no value, an unknown option is refused and never taken for a file
// name, and "--" ends the options, for a file whose name starts with '-'. Every refusal is a
// usage error (exit status 2) worded as the tool's other messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

// Prints "velorin-tool COMMAND: WHY", then the usage line; returns 2.
int velorin_tool_usage_error(const char* command, const char* why, FILE* err);

struct velorin_tool_cli {
    // CLI11's App, asked what it left over and how it recognised it: an unknown option is
    // not a surplus file name.
    class cli11_app : public CLI::App {
    public:
        using CLI::App::App;
        // Why the first argument before "--" that is refused as an option is: one that looks
        // like an option and no option took (what CLI11 does not take for an option, "---x"
        // or "-5", would otherwise be a file name), or a flag given a value. Empty if none.
        std::string refused_option(int argc, char** argv) const;
        // The first positional argument beyond those the command takes.
        const std::string* surplus() const;
        // Every positional argument that no option took, in order.
        std::vector<std::string> positionals_left() const;
    };

    cli11_app app;
    const char* command; // its full name, "patch new"
    std::vector<std::string>* rest = nullptr;
    bool rest_required = false;

    explicit velorin_tool_cli(const char* name);

    // A positional argument that must be given; a file name, say.
    CLI::Option* argument(const char* name, std::string& value) { return app.add_option(name, value)->required(); }

    // Every positional argument after those named before, exactly as given (at least one when
    // required): CLI11's own list options would split "[a,b]" into "a" and "b", and a file may
    // be called so.
    void arguments(std::vector<std::string>& values, bool required) {
        rest = &values;
        rest_required = required;
    }

    // False after printing a usage error: the command then exits with 2.
    bool parse(int argc, char** argv, FILE* err);

    // The text of an option's value as a whole number in decimal of at most max; prints a
    // usage error when it is not one.
    bool whole_number(const char* option, const std::string& text, uint64_t max, uint64_t& value, FILE* err) const;
};

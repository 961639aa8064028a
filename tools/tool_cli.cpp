#include "tools/tool_cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/tool.h"
#include "tools/tool_text.h"

namespace {

std::string printable(const std::string& text) { return velorin_tool_printable(text.data(), text.size()); }

bool looks_like_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// CLI11's wording of a refused option, after the option's name (bare: without its dashes),
// and the tool's.
struct option_refusal {
    bool bare;
    const char* cli11;
    const char* tool;
};
constexpr option_refusal option_refusals[] = {
    {false, ": At Most ", " is given twice"},                           // ": At Most 1 required but received 2"
    {true, " was given a disallowed flag override", " takes no value"}, // "--tsv=1"
    {false, ": 1 required ", " needs a value"},                         // ": 1 required TEXT missing"
};

// The tool's words for what CLI11 refused; CLI11's own where the tool has none (a value
// outside a --sort list, say).
std::string reason(const CLI::App& app, const CLI::ParseError& e) {
    const std::string message = e.what();
    if (dynamic_cast<const CLI::RequiredError*>(&e))
        for (const CLI::Option* o : app.get_options())
            if (o->get_positional() && o->get_required() && o->count() == 0) return "missing arguments";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
        for (const CLI::Option* o : app.get_options()) {
            const std::string name = o->get_name();
            for (const option_refusal& r : option_refusals) {
                const std::string named = r.bare && !o->get_lnames().empty() ? o->get_lnames()[0] : name;
                const std::string start = named + r.cli11;
                if (!named.empty() && message.compare(0, start.size(), start) == 0) return name + r.tool;
            }
        }
    return printable(message);
}

} // namespace

int velorin_tool_usage_error(const char* command, const char* why, FILE* err) {
    const velorin_tool_command* c = velorin_tool_find(command);
    std::fprintf(err, "velorin-tool %s: %s\n", command, why);
    if (c) std::fprintf(err, "usage: velorin-tool %s%s%s\n", command, *c->usage ? " " : "", c->usage);
    std::fprintf(err, "(velorin-tool %s --help tells more)\n", command);
    return 2;
}

std::string velorin_tool_cli::cli11_app::refused_option(int argc, char** argv) const {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (!looks_like_option(arg)) continue;
        const std::string quoted = "\"" + printable(arg) + "\"";
        for (const auto& left : missing_)
            if (left.first != CLI::detail::Classifier::NONE && left.second == arg) return "unknown option " + quoted;
        for (const CLI::Option* o : get_options())
            if (o->get_positional())
                for (const std::string& value : o->results())
                    if (value == arg) return "unknown option " + quoted;
        // CLI11 takes "--tsv=true" for "--tsv", and the argument after "--seed=" for its value.
        const size_t equals = arg.find('=');
        const CLI::Option* named = equals == std::string::npos ? nullptr : get_option_no_throw(arg.substr(0, equals));
        if (named && named->get_expected_max() == 0) return named->get_name() + " takes no value";
        if (named && equals + 1 == arg.size()) return named->get_name() + " needs a value";
    }
    return {};
}

const std::string* velorin_tool_cli::cli11_app::surplus() const {
    for (const auto& left : missing_)
        if (left.first == CLI::detail::Classifier::NONE) return &left.second;
    return nullptr;
}

std::vector<std::string> velorin_tool_cli::cli11_app::positionals_left() const {
    std::vector<std::string> left;
    for (const auto& l : missing_)
        if (l.first == CLI::detail::Classifier::NONE) left.push_back(l.second);
    return left;
}

velorin_tool_cli::velorin_tool_cli(const char* name) : app("", name), command(name) {
    app.set_help_flag();
    // Left-over arguments are kept, to be named in the tool's words below.
    app.allow_extras(true);
    app.option_defaults()->disable_flag_override();
}

bool velorin_tool_cli::parse(int argc, char** argv, FILE* err) {
    // Given twice is refused, flags included (CLI11 would keep the last); lists stay lists.
    for (CLI::Option* o : app.get_options())
        if (o->get_items_expected_max() <= 1) o->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    std::string why;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        why = reason(app, e);
    }
    // An unknown option is named before anything else is said about the arguments.
    if (std::string refused = app.refused_option(argc, argv); !refused.empty())
        why = refused;
    else if (rest && why.empty()) {
        *rest = app.positionals_left();
        if (rest_required && rest->empty()) why = "missing arguments";
    } else if (const std::string* extra = app.surplus(); extra && why.empty())
        why = "too many arguments (\"" + printable(*extra) + "\" is one too many)";
    if (why.empty()) return true;
    velorin_tool_usage_error(command, why.c_str(), err);
    return false;
}

bool velorin_tool_cli::whole_number(const char* option, const std::string& text, uint64_t max, uint64_t& value,
                                    FILE* err) const {
    // Decimal only: CLI11 would read "010" as octal and "0x10" as hexadecimal.
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, 10);
    if (errno == 0 && *end == 0 && text[0] >= '0' && text[0] <= '9' && value <= max) return true;
    const std::string range = max == UINT64_MAX ? "a whole number" : "a whole number from 0 to " + std::to_string(max);
    const std::string why = std::string(option) + " takes " + range + ", not \"" + printable(text) + "\"";
    velorin_tool_usage_error(command, why.c_str(), err);
    return false;
}

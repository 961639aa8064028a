// velorin-tool library: the patch library from the terminal, on the same database and code
// as the editor's. Options are parsed with CLI11, JSON is written with nlohmann::json.
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "files/file_io.h"
#include "library/library.h"
#include "model/ops.h"
#include "model/readwrite.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"
#include "tools/tool_text.h"

namespace {

// Global because the signal handler has no other way to reach it. run_import clears it before the
// handlers are installed and hands its address to the library, which reports a stop as cancelled.
std::atomic<bool> import_cancel{false};

// Passes the size along, so a zero byte inside a name does not end the text early. Names, tags and
// reasons go through here before they reach the terminal.
std::string printable(const std::string& text) { return velorin_tool_printable(text.data(), text.size()); }

// Does nothing but set the flag, since little else is permitted inside a signal handler; the
// import itself has to notice it.
extern "C" void cancel_import(int) { import_cancel = true; }

// Takes the name from the value table of the second parameter of the general section's first
// module, so the names follow the patch description. A number past the end of that table gives
// "none" instead of reading beyond it.
const char* colour_name(uint8_t colour) {
    const synth_metapatch_type_t* type =
        synth_metapatch.sections[synth_metapatch_section_id_general].modules[0].params[1].type;
    return colour < type->value_count ? type->values[colour].name : "none";
}

// The parser of one command, with the library's path, which every command takes.
struct parser : velorin_tool_cli {
    // Empty when --library was not given; open() then uses the default path.
    std::string library_path;

    explicit parser(const char* name) : velorin_tool_cli(name) {
        app.add_option("--library", library_path, "the library file");
    }

    // Opens the library; says so when an unusable file was set aside.
    bool open(VRELibrary& library, FILE* err) {
        const std::string path = library_path.empty() ? VRELibraryDefaultPath() : library_path;
        // The two results are independent: when an unusable file was set aside and a new library
        // started, the warning appears and the command still goes on, because ok is true.
        const VRELibraryOpenResult r = library.open(path);
        if (!r.setAsidePath.empty())
            std::fprintf(err,
                         "velorin-tool %s: %s could not be used as a library (%s); it was kept as %s and a new "
                         "library was started\n",
                         command, velorin_tool_path_text(path.c_str()).c_str(), printable(r.reason).c_str(),
                         velorin_tool_path_text(r.setAsidePath.c_str()).c_str());
        if (!r.ok)
            std::fprintf(err, "velorin-tool %s: %s: the library did not open (%s)\n", command,
                         velorin_tool_path_text(path.c_str()).c_str(), printable(r.reason).c_str());
        return r.ok;
    }
};

// YYYY-MM-DD (UTC) as milliseconds since 1970; end_of_day gives its last millisecond.
bool parse_date(const std::string& text, bool end_of_day, int64_t& ms) {
    // strptime fills in only the fields that the format names, so the zeroed rest makes the time
    // midnight.
    std::tm t{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d", &t);
    // A null end means that the text did not match; a character left at end means that something
    // follows the date, so "2024-05-01x" is refused too.
    if (!end || *end) return false;
    // timegm reads the fields as UTC, where mktime would use the local time zone. 1970-01-02 gives
    // 86,400,000, and with end_of_day 172,799,999, so a range up to that day includes all of it.
    ms = int64_t(timegm(&t)) * 1000 + (end_of_day ? 86'400'000 - 1 : 0);
    return true;
}

// The search options shared by search and export.
struct query_options {
    VRELibraryQuery query;
    bool prefix = false;
    // Kept as typed; finish() turns them into the query's own types after parsing.
    std::string source, sort = "name", since, until;
    // -1 stands for "not given", because 0 is a load one may ask for. The range checks in add_to()
    // keep a user from entering -1.
    double min_load = -1, max_load = -1;

    // CLI11 keeps references to these members and fills them while parsing, so the object must
    // stay alive and in place until then. finish() has to follow the parse before the query is
    // used.
    void add_to(CLI::App& app) {
        app.add_option("query", query.text, "words of a name")->required();
        // Without allow_extra_args(false) a list option would also take the words after its value,
        // so "--tag bass lead" would swallow the query. Several tags are given by repeating the
        // option; --module works the same way.
        app.add_option("--tag", query.tags)->allow_extra_args(false);
        app.add_option("--module", query.modules)->allow_extra_args(false);
        app.add_flag("--prefix", prefix);
        app.add_flag("--favourites", query.favouritesOnly);
        app.add_option("--min-rating", query.minRating)->check(CLI::Range(0, VRELibrary::ratingMax));
        app.add_option("--min-load", min_load)->check(CLI::Range(0.0, 1000.0));
        app.add_option("--max-load", max_load)->check(CLI::Range(0.0, 1000.0));
        // The parser admits only these names, so finish() has no unknown source to deal with. A
        // new source has to be added here before it can be searched for.
        app.add_option("--source", source)
            ->check(CLI::IsMember({"bank-export", "file-import", "device-save", "clipboard", "randomize", "manual"}));
        app.add_option("--since", since);
        app.add_option("--until", until);
        app.add_option("--sort", sort)->check(CLI::IsMember({"name", "date", "rating", "load"}));
        app.add_flag("--desc", query.descending);
    }

    // The query, or a usage error.
    bool finish(const char* command, FILE* err) {
        // Everything that CLI11 cannot store directly is converted here. Limits that were not
        // given leave the query's own defaults untouched. Returns false once the error has been
        // printed, and the caller then exits with 2.
        query.match = prefix ? VRELibraryNameMatch::prefix : VRELibraryNameMatch::substring;
        if (min_load >= 0) query.minLoad = float(min_load);
        if (max_load >= 0) query.maxLoad = float(max_load);
        if (!source.empty()) query.source = VRELibrarySourceFromName(source);
        // The last branch stands for "name" alone, because the check in add_to() lets no other
        // word through. A sort key added there needs a branch here, or it would sort by name.
        query.sort = sort == "date"     ? VRELibrarySort::dateMet
                     : sort == "rating" ? VRELibrarySort::rating
                     : sort == "load"   ? VRELibrarySort::load
                                        : VRELibrarySort::name;
        int64_t ms = 0;
        if (!since.empty()) {
            if (!parse_date(since, false, ms)) {
                velorin_tool_usage_error(command, "--since takes a date as YYYY-MM-DD", err);
                return false;
            }
            query.metFromMs = ms;
        }
        if (!until.empty()) {
            // Asks for the day's last millisecond, so that patches met during the --until day are
            // included, as those of the --since day are.
            if (!parse_date(until, true, ms)) {
                velorin_tool_usage_error(command, "--until takes a date as YYYY-MM-DD", err);
                return false;
            }
            query.metToMs = ms;
        }
        // A misspelt module name is reported as a usage error; otherwise it could look like a
        // search that found nothing. Every --module given is checked, and the first unknown one
        // ends the command.
        for (const std::string& m : query.modules)
            if (VRELibrary::moduleTypesNamed(m).empty()) {
                const std::string why = "no module type is called \"" + printable(m) +
                                        "\" (see velorin-tool metapatch for their identifiers)";
                velorin_tool_usage_error(command, why.c_str(), err);
                return false;
            }
        return true;
    }
};

// Whole seconds only: the division drops the milliseconds, so 1999 gives 1970-01-01T00:00:01Z.
std::string utc_date(int64_t ms) {
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
    return text;
}

// Indents by two spaces and ends with a newline. The default error handler would throw on the
// first byte that is not UTF-8, and one odd name would then cost the whole output.
std::string json_text(const nlohmann::json& j) {
    // Names are bytes from files: what is not UTF-8 is replaced rather than refused.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Each inner pair begins with a string, so nlohmann::json builds an object from the list and not
// an array. The load is rounded to one decimal: 37.26 becomes 372.6, then 373, then 37.3.
nlohmann::json entry_json(const VRELibraryEntry& e) {
    return {{"id", e.id},
            {"name", e.name},
            {"colour", e.colour},
            {"colour_name", colour_name(e.colour)},
            {"load", std::round(double(e.load) * 10) / 10},
            {"first_met", utc_date(e.firstMetMs)},
            {"last_met", utc_date(e.lastMetMs)},
            {"favourite", e.favourite},
            {"rating", e.rating},
            {"tags", e.tags},
            {"note", e.note}};
}

// Runs body, turning a database failure (busy past the timeout, disk full) into status 1.
template <typename Body>
int guarded(const char* command, FILE* err, Body&& body) {
    // The body's own status is passed through. Only VRESqliteError is caught here; other
    // exceptions travel on to the caller.
    try {
        return body();
    } catch (const VRESqliteError& e) {
        std::fprintf(err, "velorin-tool %s: %s\n", command, printable(e.what()).c_str());
        return 1;
    }
}

// Options are parsed before the library is opened, so a usage error neither creates a library nor
// sets one aside. Skipped files are listed with their reasons and do not change the status.
int run_import(int argc, char** argv, FILE* out, FILE* err) {
    parser p("library import");
    std::vector<std::string> paths;
    p.arguments(paths, true);
    if (!p.parse(argc, argv, err)) return 2;
    VRELibrary library;
    if (!p.open(library, err)) return 1;
    return guarded(p.command, err, [&] {
        // Ctrl+C stops between files: what was read stays, whole.
        import_cancel = false;
        struct sigaction action {};
        action.sa_handler = cancel_import;
        sigemptyset(&action.sa_mask);
        struct sigaction old_int {
        }, old_term{};
        // The handling found here is saved, so that it can be put back once the import has
        // returned; Ctrl+C during the report then acts as it did before.
        sigaction(SIGINT, &action, &old_int);
        sigaction(SIGTERM, &action, &old_term);
        const VRELibraryImportResult r = library.importPaths(paths, {}, &import_cancel);
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGTERM, &old_term, nullptr);
        std::fprintf(out, "%zu files read, %zu patches: %zu added, %zu already in the library", r.files, r.patches,
                     r.added, r.known);
        if (r.emptyEntries) std::fprintf(out, ", %zu empty bank entries left out", r.emptyEntries);
        std::fprintf(out, "\n%zu skipped\n", r.skipped.size());
        for (const auto& s : r.skipped)
            std::fprintf(out, "skipped: %s (%s)\n", velorin_tool_path_text(s.path.c_str()).c_str(),
                         printable(s.reason).c_str());
        // Checked after the report, so a stopped import still says what it read and added. 130 is
        // the status that a shell gives for Ctrl+C.
        if (r.cancelled) {
            std::fprintf(err, "velorin-tool library import: stopped; the files read before are in the library\n");
            return 130;
        }
        return 0;
    });
}

// Counts all matches first and then fetches one page, so both outputs can tell how much lies
// beyond the page. With --offset 100 and the default limit, the page starts at the 101st match.
int run_search(int argc, char** argv, FILE* out, FILE* err) {
    parser p("library search");
    query_options q;
    q.add_to(p.app);
    bool json = false;
    int64_t offset = 0, limit = 100;
    p.app.add_flag("--json", json);
    p.app.add_option("--offset", offset)->check(CLI::NonNegativeNumber);
    p.app.add_option("--limit", limit)->check(CLI::Range(int64_t(1), int64_t(1'000'000)));
    // The order matters: finish() reads what the parser has filled in, and the || skips it when
    // parsing failed, so only one error is printed.
    if (!p.parse(argc, argv, err) || !q.finish(p.command, err)) return 2;
    VRELibrary library;
    if (!p.open(library, err)) return 1;
    return guarded(p.command, err, [&] {
        const int64_t total = library.count(q.query);
        const std::vector<VRELibraryEntry> entries = library.search(q.query, offset, limit, total);
        if (json) {
            nlohmann::json list = nlohmann::json::array();
            for (const VRELibraryEntry& e : entries) list.push_back(entry_json(e));
            // total counts all matches and not just this page, so a reader of the JSON can tell
            // from total, offset and the length of patches whether to ask for more.
            const nlohmann::json j = {{"total", total}, {"offset", offset}, {"patches", list}};
            std::fputs(json_text(j).c_str(), out);
            return 0;
        }
        for (const VRELibraryEntry& e : entries) {
            std::string tags;
            for (const std::string& t : e.tags) tags += (tags.empty() ? "" : ",") + printable(t);
            // The rating is drawn as stars, filled up with dots to ratingMax, so it must lie
            // within 0 to ratingMax for the size_t casts to hold. Four spaces stand in for " fav"
            // to keep the tags in one column.
            std::fprintf(
                out, "%6lld  %-16s  %-8s  %5.1f%%  %s%s  %s\n", static_cast<long long>(e.id), printable(e.name).c_str(),
                colour_name(e.colour), double(e.load),
                std::string(size_t(e.rating), '*').append(size_t(VRELibrary::ratingMax - e.rating), '.').c_str(),
                e.favourite ? " fav" : "    ", tags.c_str());
        }
        std::fprintf(out, "%lld of %lld shown\n", static_cast<long long>(entries.size()),
                     static_cast<long long>(total));
        return 0;
    });
}

// Takes the same search options as the search command, then turns the matches into a bank and
// writes it. The file is written last, so a patch that is missing ends the command before OUT is
// touched.
int run_export(int argc, char** argv, FILE* out, FILE* err) {
    parser p("library export");
    query_options q;
    q.add_to(p.app);
    std::string bank_path;
    // Positional words are filled in the order of their registration. add_to() has registered the
    // query already, so the first word is the query and the second is the file.
    p.app.add_option("out", bank_path)->required();
    if (!p.parse(argc, argv, err) || !q.finish(p.command, err)) return 2;
    VRELibrary library;
    if (!p.open(library, err)) return 1;
    return guarded(p.command, err, [&] {
        const int64_t total = library.count(q.query);
        // The limit is the size of a bank, so the ids never exceed its slots. --sort and --desc
        // therefore decide which patches get in when more are found.
        const std::vector<VRELibraryEntry> entries = library.search(q.query, 0, synth_patch_bank_size, total);
        std::vector<int64_t> ids;
        for (const VRELibraryEntry& e : entries) ids.push_back(e.id);
        const VRELibraryBank made = library.makeBank(ids);
        // Searching and fetching the patches are separate steps, so an id found a moment ago may
        // be gone by now. The export then stops instead of writing a bank with a gap; only the
        // first missing id is named.
        if (!made.missing.empty()) {
            std::fprintf(err, "velorin-tool library export: patch %lld has vanished from the library\n",
                         static_cast<long long>(made.missing[0]));
            return 1;
        }
        const std::vector<synth_patch_t>& bank = made.patches;
        std::vector<uint8_t> bytes(synth_patch_bank_write_size);
        synth_patch_bank_write(bank.data(), bytes.data());
        if (!velorin_tool_write_file(bank_path.c_str(), bytes.data(), bytes.size(), err)) return 1;
        // Counts the patches found and not the slots of the file, which always has the size of a
        // full bank.
        std::fprintf(out, "%zu patches written to %s", entries.size(),
                     velorin_tool_path_text(bank_path.c_str()).c_str());
        // Says so when the bank could not take everything: with 350 matches the line ends in "(the
        // first 200 of 350 found)".
        if (total > int64_t(entries.size()))
            std::fprintf(out, " (the first %zu of %lld found)", entries.size(), static_cast<long long>(total));
        std::fprintf(out, "\n");
        return 0;
    });
}

int run_tag(int argc, char** argv, FILE* out, FILE* err) {
    parser p("library tag");
    int64_t id = 0;
    std::vector<std::string> tags;
    bool remove = false;
    p.app.add_option("id", id)->required()->check(CLI::PositiveNumber);
    // Registered after the id, so in "12 bass pad" the 12 is the id and the other words are tags.
    p.arguments(tags, true);
    p.app.add_flag("--remove", remove);
    if (!p.parse(argc, argv, err)) return 2;
    // All tags are checked before the library is opened, so one bad tag means that none is added
    // or removed. The limit is in bytes, not characters: an "é" in UTF-8 counts as two.
    for (const std::string& t : tags)
        if (t.empty() || t.size() > VRELibrary::tagMaxSize) {
            const std::string why = "a tag has 1 to " + std::to_string(VRELibrary::tagMaxSize) + " bytes";
            return velorin_tool_usage_error(p.command, why.c_str(), err);
        }
    VRELibrary library;
    if (!p.open(library, err)) return 1;
    return guarded(p.command, err, [&] {
        // An unknown id is reported here, before any tag is changed.
        if (!library.entry(id)) {
            std::fprintf(err, "velorin-tool library tag: no patch %lld in the library\n", static_cast<long long>(id));
            return 1;
        }
        for (const std::string& t : tags) remove ? library.removeTag(id, t) : library.addTag(id, t);
        std::string list;
        // Read again after the changes, so the line shows all tags that the library now holds for
        // the patch, not just the ones typed.
        const std::optional<VRELibraryEntry> tagged = library.entry(id);
        for (const std::string& t : tagged->tags) list += (list.empty() ? "" : ",") + printable(t);
        std::fprintf(out, "%lld: %s\n", static_cast<long long>(id), list.c_str());
        return 0;
    });
}

int run_stats(int argc, char** argv, FILE* out, FILE* err) {
    parser p("library stats");
    bool json = false;
    p.app.add_flag("--json", json);
    if (!p.parse(argc, argv, err)) return 2;
    VRELibrary library;
    if (!p.open(library, err)) return 1;
    return guarded(p.command, err, [&] {
        const VRELibraryStats s = library.stats();
        if (json) {
            // Starts as an empty object because a default json value is null: with no sources the
            // output has {} there, which a reader can treat like any other result.
            nlohmann::json sources = nlohmann::json::object();
            for (const auto& [source, n] : s.bySource) sources[VRELibrarySourceName(source)] = n;
            const nlohmann::json j = {
                {"patches", s.patches},       {"names", s.names}, {"sightings", s.sightings},      {"tags", s.tags},
                {"favourites", s.favourites}, {"rated", s.rated}, {"sightings_by_source", sources}};
            std::fputs(json_text(j).c_str(), out);
            return 0;
        }
        std::fprintf(out, "patches: %lld\nnames: %lld\nsightings: %lld\ntags: %lld\nfavourites: %lld\nrated: %lld\n",
                     static_cast<long long>(s.patches), static_cast<long long>(s.names),
                     static_cast<long long>(s.sightings), static_cast<long long>(s.tags),
                     static_cast<long long>(s.favourites), static_cast<long long>(s.rated));
        // Prints a line for each source present in the statistics; a source that is not in
        // bySource gets no line, not even a zero.
        for (const auto& [source, n] : s.bySource)
            std::fprintf(out, "met by %s: %lld\n", VRELibrarySourceName(source), static_cast<long long>(n));
        return 0;
    });
}

constexpr const char* query_usage =
    "[--tag T]... [--module M]... [--prefix] [--favourites] [--min-rating N] [--min-load X] [--max-load X] "
    "[--source S] [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--sort name|date|rating|load] [--desc] "
    "[--library PATH]";

// The registrations below keep the character pointers of this string and the next, so both must be
// defined before them, as objects in one source file are initialised in order, and must not be
// changed later.
const std::string search_usage = std::string("QUERY ") + query_usage + " [--json] [--offset N] [--limit N]";
const std::string export_usage = std::string("QUERY OUT ") + query_usage;

const velorin_tool_registration import_registration{
    {"library import", "PATH... [--library PATH]",
     "add the patches of patch files, bank files and SysEx files (folders: everything in them) to the patch "
     "library; says how many were new and which files were skipped and why. Ctrl+C stops between files. The "
     "library is $XDG_DATA_HOME/velorin-editor/library.sqlite unless --library names another",
     run_import}};
const velorin_tool_registration search_registration{
    {"library search", search_usage.c_str(),
     "patches of the library whose name holds every word of QUERY (\"\" for all; --prefix: words that start "
     "words of the name), with the module types (identifier, section/identifier or name), tags, marks, load, "
     "source and dates given; 100 at a time unless --limit says otherwise",
     run_search}};
const velorin_tool_registration export_registration{
    {"library export", export_usage.c_str(),
     "write the first 200 patches found as a bank file; the slots after them hold default patches", run_export}};
const velorin_tool_registration tag_registration{{"library tag", "ID TAG... [--remove] [--library PATH]",
                                                  "add tags to a patch of the library (or remove them)", run_tag}};
const velorin_tool_registration stats_registration{
    {"library stats", "[--json] [--library PATH]",
     "how many patches, names, sightings, tags and marks the library holds", run_stats}};

} // namespace

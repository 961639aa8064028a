/*
 * Keeps patches in an SQLite file, one entry for each distinct set of parameter bytes, with the
 * names, module types, tags and sightings tied to it. open() creates or upgrades the schema, moves
 * a damaged file aside on request and fills the table of module type ids that adding reads, so it
 * comes before the calls that use the database. Adding hashes the packed parameters, finds or
 * inserts the entry, then records the name and the sighting in the same transaction. search() and
 * count() build their SQL from the same translation of a query, so a page and its total agree on
 * what matches. Cached statements belong to one connection and are dropped before it closes.
 */
#include "library/library.h"

#include "library/rename.h"
#include "library/schema.h"
#include "library/sha256.h"
#include "model/cpu_load.h"
#include "model/ops.h"
#include "model/readwrite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <variant>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int busy_timeout_ms = 10000;

// Ties a source, stored in the database as its number, to the word users read and type.
struct source_word {
    VRELibrarySource source;
    const char* name;
};
// The order here carries no meaning: VRELibrarySourceNames sorts by number. The dashes do, as
// VRELibrarySourceFromWord accepts a single part between them.
constexpr source_word source_words[] = {
    {VRELibrarySource::bankExport, "bank-export"},  {VRELibrarySource::fileImport, "file-import"},
    {VRELibrarySource::deviceSave, "device-save"},  {VRELibrarySource::clipboard, "clipboard"},
    {VRELibrarySource::randomizeKept, "randomize"}, {VRELibrarySource::manual, "manual"},
    {VRELibrarySource::fileExport, "file-export"},  {VRELibrarySource::deviceDump, "device-dump"},
};

// Folds only A to Z. Bytes of multi-byte UTF-8 characters fall outside that range and pass
// unchanged, so the result does not depend on the locale.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Runs of blanks count as one separator and empty words are never returned, so text made only of
// blanks gives an empty list, which sql_of takes as no name filter.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A word as an FTS5 string: inside double quotes nothing is an operator; a quote is doubled.
std::string fts_string(const std::string& word) {
    // For example a"b becomes "a""b", which FTS5 reads as the plain text a"b.
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A word as a LIKE pattern matching it anywhere: its own % and _ (and the escape) are plain.
std::string like_pattern(const std::string& word) {
    // For example 50% becomes %50\%%: the outer signs match anything, the escaped one only itself.
    // The SQL using it must say ESCAPE '\', as LIKE has no escape character by default.
    std::string pattern = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// Characters of a UTF-8 string (not bytes): the trigram index needs three.
size_t characters(const std::string& text) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so an accented letter
    // stored in two bytes counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The length is bounded by the name field, so a name that fills it without a terminator is not
// read past its end.
std::string name_of(const synth_patch_t& patch) {
    return std::string(patch.name, strnlen(patch.name, synth_patch_name_size));
}

// Creates each folder above the last slash; what follows that slash is the file's own name. For
// /a/b/c.sqlite it makes /a and /a/b. The search starts at 1 so that the root's slash does not
// give an empty name. On failure errno is left for the caller's message.
bool make_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Looks at the node itself, so a symbolic link whose target is gone still counts as taking the
// name.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The file at path, as the node it is now; {0, 0} when there is none.
std::pair<dev_t, ino_t> node_of(const std::string& path) {
    // Does not follow a symbolic link, because a rename moves the link and not its target; the
    // identity compared must be that of what would be moved.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// The library's folder locked against the other processes setting a file aside there (an
// flock on the folder, not on the database: closing a descriptor of the database would drop
// SQLite's own locks on it). Taken within the busy timeout or not at all.
class folder_lock {
public:
    explicit folder_lock(const std::string& path) {
        const size_t slash = path.rfind('/');
        // A path without a slash lies in the current folder, and one whose only slash comes first
        // lies in the root, where the part before the slash would be empty.
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
        // flock has no timeout of its own, so the lock is tried without blocking every 5 ms until
        // the deadline. An error other than the lock being held elsewhere ends the attempt at
        // once.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                ::close(fd);
                // Makes held() answer no and keeps the destructor from closing the descriptor a
                // second time.
                fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~folder_lock() {
        if (fd >= 0) ::close(fd); // closing releases the lock
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};

// Reads columns by position, in the order entry_columns selects them; a column added or moved
// there must be changed here too. The statement must already stand on a row.
VRELibraryEntry read_entry(const VRESqliteStatement& s) {
    VRELibraryEntry e;
    e.id = s.columnInt(0);
    e.name = s.columnText(1);
    e.colour = uint8_t(s.columnInt(2));
    e.load = float(s.columnDouble(3));
    e.firstMetMs = s.columnInt(4);
    e.lastMetMs = s.columnInt(5);
    e.favourite = s.columnInt(6) != 0;
    e.rating = int(s.columnInt(7));
    e.note = s.columnText(8);
    const std::string tags = s.columnText(9);
    // The tags arrive as one text joined with character 31, already in name order. For example
    // "bass", that character and "lead" give two tags; an empty text gives none.
    size_t start = 0;
    while (start < tags.size()) {
        size_t end = tags.find('\x1f', start);
        if (end == std::string::npos) end = tags.size();
        e.tags.push_back(tags.substr(start, end - start));
        start = end + 1;
    }
    return e;
}

// The inner SELECT sorts the tags before group_concat joins them. The patch table's alias p is
// what where() and order_of() refer to, so their text can be appended to this one.
constexpr const char* entry_columns =
    "SELECT p.id, p.name, p.colour, p.load, p.first_met, p.last_met, p.favourite, p.rating, p.note, "
    "(SELECT group_concat(name, char(31)) FROM (SELECT t.name FROM patch_tag pt JOIN tag t ON t.id = pt.tag_id "
    "WHERE pt.patch_id = p.id ORDER BY t.name COLLATE NOCASE)) FROM patch p";

// A search as SQL: sets of patch ids (names, module types, tags, sightings), each a SELECT
// of one column "id" and, but for names, the same test as a correlated EXISTS on p.id; and
// conditions on the patch's own columns. Only fixed fragments go into the text; everything
// the user typed is a parameter.
struct query_sql {
    using param = std::variant<int64_t, double, std::string>;
    // Since where() may use either sql or exists, both must hold the same placeholders in the same
    // order; params lists their values in that order and is bound once whichever form is chosen.
    struct part {
        std::string sql;
        std::string exists; // empty for the name sets, which only an index answers
        std::vector<param> params;
        bool distinct = false; // no id twice
    };
    std::vector<part> sets;
    std::vector<part> conditions;
    // Set when a module word names no known type. No patch can then match, and callers return an
    // empty result without running any SQL.
    bool matches_nothing = false;

    // The reference returned is for filling in params and distinct right away; the next set added
    // may move the vector's elements and leave it dangling.
    part& set(std::string sql, std::string exists = {}) {
        sets.push_back({std::move(sql), std::move(exists), {}, false});
        return sets.back();
    }
    part& condition(std::string sql) {
        conditions.push_back({std::move(sql), {}, {}, false});
        return conditions.back();
    }

    // " WHERE ..." over patch p. in_order keeps every set from driving the query (the unary
    // plus, or the probe of EXISTS), so that it walks the sort's index and stops at the
    // page's end: far quicker when many patches match, slower when few do. Otherwise the
    // first set drives and the others are probed.
    std::string where(bool in_order) const {
        // Starting from a test that is always true lets each part begin with AND and makes a query
        // without filters valid. A tag with favourites only, not in order, gives WHERE 1 AND p.id
        // IN (...) AND p.favourite = 1.
        std::string sql = " WHERE 1";
        for (size_t i = 0; i < sets.size(); ++i) {
            const part& p = sets[i];
            // EXISTS is used for every set that has one when walking in order, else for all but
            // the first. A set without one stays an IN in either mode, and in order its unary plus
            // keeps SQLite from using an index on p.id for it.
            if (!p.exists.empty() && (in_order || i > 0))
                sql += " AND " + p.exists;
            else
                sql += (in_order ? " AND +p.id IN (" : " AND p.id IN (") + p.sql + ")";
        }
        for (const part& p : conditions) sql += " AND " + p.sql;
        return sql;
    }
    // The count from the sets alone, without a patch row read, when nothing else filters.
    std::string count_of_sets() const {
        // A set that may list a patch twice, such as one with two matching names or sightings,
        // needs DISTINCT; one marked distinct is spared that work.
        if (sets.size() == 1)
            return (sets[0].distinct ? "SELECT count(*) FROM (" : "SELECT count(DISTINCT id) FROM (") + sets[0].sql +
                   ")";
        // INTERSECT already drops repeated ids, so with several sets the distinct flags do not
        // matter and a plain count is right.
        std::string sql = "SELECT count(*) FROM (";
        for (size_t i = 0; i < sets.size(); ++i) sql += (i ? " INTERSECT " : "") + sets[i].sql;
        return sql + ")";
    }
    // Binds the sets first and then the conditions, the order in which where() writes them. After
    // count_of_sets() this holds only without conditions, which count() checks. SQLite numbers
    // parameters from 1; the value returned is the next free number, where search() puts its limit
    // and offset.
    int bind(VRESqliteStatement& s) const {
        int index = 1;
        for (const std::vector<part>* parts : {&sets, &conditions})
            for (const part& p : *parts)
                for (const param& v : p.params) {
                    if (const auto* i = std::get_if<int64_t>(&v))
                        s.bind(index++, *i);
                    else if (const auto* d = std::get_if<double>(&v))
                        s.bind(index++, *d);
                    else
                        s.bind(index++, std::get<std::string>(v));
                }
        return index;
    }
};

// Translates a query into parts that must all hold. Filters that are not set add nothing, so an
// empty query matches the whole library.
query_sql sql_of(const VRELibraryQuery& q) {
    query_sql w;
    const std::vector<std::string> words = words_of(q.text);
    if (!words.empty()) {
        // One of the patch's names must hold every word.
        const bool prefix = q.match == VRELibraryNameMatch::prefix;
        // The FTS5 expression for all indexed words, bound as one parameter. The words big and
        // bass give "big" AND "bass"; in prefix mode each string is followed by a star.
        std::string indexed;
        std::vector<std::string> short_words; // shorter than a trigram: compared directly
        for (const std::string& word : words) {
            // In prefix mode words of any length go to the word index. Matching anywhere uses the
            // trigram index, which has no entry for one or two characters.
            if (prefix || characters(word) >= 3) {
                if (!indexed.empty()) indexed += " AND ";
                indexed += fts_string(word);
                if (prefix) indexed += '*';
            } else {
                short_words.push_back(word);
            }
        }
        if (short_words.empty()) {
            // A name's row id is its patch's id times 64 plus the name's number, so shifting right
            // by 6 gives the patch: 643 is name 3 of patch 10. The set is not marked distinct, as
            // two names of one patch can both match.
            w.set(prefix ? "SELECT rowid >> 6 AS id FROM name_words WHERE name_words MATCH ?"
                         : "SELECT rowid >> 6 AS id FROM name_grams WHERE name_grams MATCH ?")
                .params.push_back(indexed);
        } else {
            // Short words are compared on every name (LIKE folds ASCII case, as the indexes do).
            // Each patch counts once, by its first name that matches: a patch's names are
            // numbered within its block of ids, so an earlier one is a short range to look in.
            // Then the count needs no DISTINCT, and a walk in order probes a patch's names.
            const auto tests = [&](const char* n, std::vector<query_sql::param>& params) {
                // Writes the tests for one name under the alias given and appends their values in
                // the order of the placeholders. It runs once for n and once for m, so each value
                // is bound twice.
                std::string sql;
                for (const std::string& word : short_words) {
                    sql += std::string(" AND ") + n + ".name LIKE ? ESCAPE '\\'";
                    params.push_back(like_pattern(word));
                }
                if (!indexed.empty()) {
                    sql += std::string(" AND ") + n + ".id IN (SELECT rowid FROM name_grams WHERE name_grams MATCH ?)";
                    params.push_back(indexed);
                }
                return sql;
            };
            std::vector<query_sql::param> params;
            // The tests for n must be built before those for m, because that is the order of their
            // placeholders in the final text and so of the values in params.
            const std::string first = tests("n", params);
            const std::string earlier = tests("m", params);
            // For name row 643, n.id & 63 is 3 and the rows 640 to 642 are searched for an earlier
            // match; the name counts only if none is found. Row 640 is the patch's first name, so
            // it needs no such search. The earlier names must pass the very same tests, else a
            // patch could be dropped because of a name that does not match.
            const std::string matched = first +
                                        " AND ((n.id & 63) = 0 OR NOT EXISTS (SELECT 1 FROM patch_name m WHERE "
                                        "m.id >= (n.id & ~63) AND m.id < n.id" +
                                        earlier + "))";
            // The EXISTS form is given only when all words are short. With longer words among them
            // the test also needs the trigram index, and the set stays an IN.
            query_sql::part& p =
                w.set("SELECT n.id >> 6 AS id FROM patch_name n WHERE 1" + matched,
                      indexed.empty() ? "EXISTS (SELECT 1 FROM patch_name n WHERE n.patch_id = p.id" + matched + ")"
                                      : std::string());
            p.params = std::move(params);
            p.distinct = true;
        }
    }
    // Each word adds a set of its own, so a patch must contain a module for every word; where one
    // word names several types, any of them will do.
    for (const std::string& word : q.modules) {
        const std::vector<std::string> types = VRELibrary::moduleTypesNamed(word);
        if (types.empty()) {
            w.matches_nothing = true;
            continue;
        }
        // Starts from a test that is always false, so that every type can be added with OR.
        std::string types_sql = "(SELECT id FROM module_type WHERE 0";
        std::vector<query_sql::param> params;
        for (const std::string& type : types) {
            // Types come from moduleTypesNamed as section/module; they are split again into the
            // two columns that module_type keeps.
            const size_t slash = type.find('/');
            types_sql += " OR (section = ? AND module = ?)";
            params.push_back(type.substr(0, slash));
            params.push_back(type.substr(slash + 1));
        }
        types_sql += ")";
        query_sql::part& p =
            w.set("SELECT pm.patch_id AS id FROM patch_module pm WHERE pm.module_type_id IN " + types_sql,
                  "EXISTS (SELECT 1 FROM patch_module pm WHERE pm.patch_id = p.id AND pm.module_type_id IN " +
                      types_sql + ")");
        p.params = std::move(params);
        // With a single type a patch is listed once however many instances of it it has; with
        // several types it may be listed once for each.
        p.distinct = types.size() == 1;
    }
    for (const std::string& tag : q.tags) {
        query_sql::part& p =
            w.set("SELECT pt.patch_id AS id FROM patch_tag pt JOIN tag t ON t.id = pt.tag_id WHERE t.name = ?",
                  "EXISTS (SELECT 1 FROM patch_tag pt JOIN tag t ON t.id = pt.tag_id WHERE pt.patch_id = p.id AND "
                  "t.name = ?)");
        p.params.push_back(tag);
        p.distinct = true;
    }
    // The times and the source are tested on the same sighting: a patch imported within the range
    // but saved on the device outside it does not match a search for device saves in that range.
    if (q.source || q.metFromMs || q.metToMs) {
        const std::string test = std::string("s.time BETWEEN ? AND ?") + (q.source ? " AND s.source = ?" : "");
        query_sql::part& p = w.set("SELECT s.patch_id AS id FROM sighting s WHERE " + test,
                                   "EXISTS (SELECT 1 FROM sighting s WHERE s.patch_id = p.id AND " + test + ")");
        // A missing bound becomes the smallest or largest 64-bit number, so the SQL keeps its two
        // placeholders. BETWEEN includes both ends.
        p.params.push_back(q.metFromMs.value_or(INT64_MIN));
        p.params.push_back(q.metToMs.value_or(INT64_MAX));
        if (q.source) p.params.push_back(int64_t(*q.source));
    }
    if (q.favouritesOnly) w.condition("p.favourite = 1");
    if (q.minRating > 0) w.condition("p.rating >= ?").params.push_back(int64_t(q.minRating));
    if (q.minLoad) w.condition("p.load >= ?").params.push_back(double(*q.minLoad));
    if (q.maxLoad) w.condition("p.load <= ?").params.push_back(double(*q.maxLoad));
    return w;
}

// The id breaks ties, so patches with equal keys keep one order and do not repeat or vanish
// between pages. It runs in the same direction as the key, which lets an index be walked straight
// through either way.
const char* order_of(const VRELibraryQuery& q) {
    switch (q.sort) {
        case VRELibrarySort::dateMet:
            return q.descending ? " ORDER BY p.first_met DESC, p.id DESC" : " ORDER BY p.first_met, p.id";
        case VRELibrarySort::rating:
            return q.descending ? " ORDER BY p.rating DESC, p.id DESC" : " ORDER BY p.rating, p.id";
        case VRELibrarySort::load:
            return q.descending ? " ORDER BY p.load DESC, p.id DESC" : " ORDER BY p.load, p.id";
        case VRELibrarySort::name:
            break;
    }
    return q.descending ? " ORDER BY p.name COLLATE NOCASE DESC, p.id DESC" : " ORDER BY p.name COLLATE NOCASE, p.id";
}

} // namespace

// A number that is not in the table, such as one read from the database, gives "unknown" rather
// than a null pointer.
const char* VRELibrarySourceName(VRELibrarySource source) {
    for (const source_word& w : source_words)
        if (w.source == source) return w.name;
    return "unknown";
}

// Accepts only the full word in lower case; VRELibrarySourceFromWord is the lenient form for typed
// input.
std::optional<VRELibrarySource> VRELibrarySourceFromName(const std::string& name) {
    for (const source_word& w : source_words)
        if (name == w.name) return w.source;
    return std::nullopt;
}

// Sorting the pairs by number lists the words in the order of the enumeration, independent of the
// table's layout.
std::vector<std::string> VRELibrarySourceNames() {
    std::vector<std::pair<int, std::string>> byValue;
    for (const source_word& w : source_words) byValue.emplace_back(int(w.source), w.name);
    std::sort(byValue.begin(), byValue.end());
    std::vector<std::string> names;
    for (auto& [value, name] : byValue) names.push_back(std::move(name));
    return names;
}

// Ignores ASCII case and prefers a full word, then accepts a part that belongs to one source
// alone. "Bank" gives the bank export, while "device" fits both a save and a dump and gives
// nothing.
std::optional<VRELibrarySource> VRELibrarySourceFromWord(const std::string& word) {
    const std::string wanted = lower_ascii(word);
    if (wanted.empty()) return std::nullopt;
    if (auto whole = VRELibrarySourceFromName(wanted)) return whole;
    std::optional<VRELibrarySource> found;
    for (const source_word& w : source_words) {
        const std::string name = w.name;
        bool part = false;
        for (size_t start = 0; start <= name.size();) {
            size_t end = name.find('-', start);
            if (end == std::string::npos) end = name.size();
            part = part || name.compare(start, end - start, wanted) == 0;
            start = end + 1;
        }
        if (!part) continue;
        if (found) return std::nullopt; // "export": the bank's or a file's
        found = w.source;
    }
    return found;
}

// Decides whether open() may set a file aside. A library with a newer schema is reported by
// openOrThrow with SQLITE_NOTADB and therefore counts here as well.
bool VRELibraryIsDamage(const VRESqliteError& error) {
    return error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB;
}

// Moves a file only if the new name is free. The hard link fails when the target exists, which a
// check followed by a plain rename could not guarantee between processes. An existing target or a
// missing source is final; other link errors lead to the second method. On failure errno says why,
// and open() reads it to decide whether to try another name.
bool VRERenameWithoutReplacing(const std::string& from, const std::string& to, bool hardLinks) {
    if (hardLinks) {
        if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
        if (errno == EEXIST || errno == ENOENT) return false;
    }
    // No hard links here (FAT, some network shares): the kernel's rename that never replaces.
    // A filesystem that cannot refuse to replace gets no rename at all.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Hashes only the packed parameter bytes, skipping the name and the one byte after it, so the same
// sound under two names has one fingerprint. addInTransaction hashes the same range; were they to
// differ, find() would miss stored patches.
std::array<uint8_t, 32> VRELibraryFingerprint(const synth_patch_t& patch) {
    uint8_t record[synth_patch_record_size];
    synth_patch_pack(patch, record);
    return VRESha256(record + synth_patch_name_size + 1, synth_patch_param_size);
}

// A relative XDG_DATA_HOME is ignored, as it would make the library depend on the current folder.
// Without a usable HOME the path starts at the current folder instead.
std::string VRELibraryDefaultPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return folder + "/velorin-editor/library.sqlite";
}

VRELibrary::VRELibrary(Clock clock) : clock_(std::move(clock)) {}

// The statements go first, since SQLite needs a connection's statements finalized before the
// connection can close.
void VRELibrary::close() {
    statements_.clear();
    db_.close();
}

// When its last connection closes, SQLite normally copies the write-ahead log into the database
// and deletes it. For a damaged file the log is kept, so that open() can move it along with the
// file; the request has to come before the close.
void VRELibrary::closeDamaged() {
    db_.keepWalOnClose();
    close();
}

// Returns the statement cached for this SQL text, preparing it at first use. Each is held by its
// own pointer, so a reference stays good when the list grows, until close(). Two calls with the
// same text share one statement, so a caller finishes and resets it before the text is asked for
// again.
VRESqliteStatement& VRELibrary::statement(const char* sql) {
    for (auto& [text, s] : statements_)
        if (text == sql) {
            s->reset();
            return *s;
        }
    statements_.emplace_back(sql, std::make_unique<VRESqliteStatement>(db_, sql));
    return *statements_.back().second;
}

// Milliseconds since the Unix epoch, from the clock passed to the constructor if there is one.
int64_t VRELibrary::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A word may be section/module, the module's identifier or its displayed name. The last two can
// occur in several sections, so more than one type may come back. Module 0 of a section and
// sections without a type byte are left out, just as ensureModuleTypes gives them no row.
std::vector<std::string> VRELibrary::moduleTypesNamed(const std::string& word) {
    const std::string wanted = lower_ascii(word);
    std::vector<std::string> types;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        if (!section.has_type_byte) continue;
        for (uint8_t m = 1; m < section.module_count; ++m) {
            const synth_metapatch_module_t& module = section.modules[m];
            const std::string full = std::string(section.identifier) + "/" + module.identifier;
            if (wanted == full || wanted == module.identifier || wanted == lower_ascii(module.name))
                types.push_back(full);
        }
    }
    return types;
}

void VRELibrary::openOrThrow(const std::string& path) {
    close();
    db_.open(path);
    db_.exec("PRAGMA busy_timeout = 10000");
    static_assert(busy_timeout_ms == 10000, "the pragma above");
    // Reading the schema is what finds a file that is no database or a damaged one.
    int64_t version = 0;
    {
        VRESqliteStatement s(db_, "PRAGMA user_version");
        // A new, empty file reports version 0 and so goes through every schema step further down.
        if (s.step()) version = s.columnInt(0);
        VRESqliteStatement tables(db_, "SELECT count(*) FROM sqlite_schema");
        tables.step();
    }
    if (version > int64_t(VRELibrarySchemaVersion))
        throw VRESqliteError(SQLITE_NOTADB, "the library was made by a newer version of the editor (schema " +
                                                std::to_string(version) + ")");
    // Damage past the first page shows only when that page is read: every page is read once
    // here (the b-trees' structure, not their indexes' agreement), so that a damaged file is
    // set aside now rather than failing every later command.
    {
        // The argument stops the check at the first problem. A sound file gives one row with the
        // text "ok"; other text describes the damage and goes into the reason.
        VRESqliteStatement check(db_, "PRAGMA quick_check(1)");
        if (check.step()) {
            const std::string verdict = check.columnText(0);
            if (verdict != "ok") throw VRESqliteError(SQLITE_CORRUPT, "the library is damaged (" + verdict + ")");
        }
    }
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = FULL");
    // SQLite keeps this setting per connection, so it is needed at every open. It has no effect
    // inside a transaction and therefore comes before the upgrade.
    db_.exec("PRAGMA foreign_keys = ON");
    // 16 MB of pages: searches over a large library stay in memory.
    db_.exec("PRAGMA cache_size = -16384");
    if (version < int64_t(VRELibrarySchemaVersion)) {
        VRESqliteTransaction t(db_);
        // Another process may have brought it up to date meanwhile.
        VRESqliteStatement s(db_, "PRAGMA user_version");
        // The version read earlier may be stale, and running a step twice could fail or harm the
        // data, so the steps to run are chosen from the value read inside the transaction.
        s.step();
        version = s.columnInt(0);
        s.reset();
        if (version > int64_t(VRELibrarySchemaVersion))
            throw VRESqliteError(SQLITE_NOTADB, "the library was made by a newer version of the editor");
        // The step at index n leads from version n to n + 1: a file at version 2 with a current
        // version of 4 runs steps 2 and 3. The new number is written in the same transaction, so
        // the tables and the version change together.
        for (size_t step = size_t(version); step < VRELibrarySchemaVersion; ++step)
            db_.exec(VRELibrarySchemaSteps[step]);
        // PRAGMA takes no parameters; the number is ours.
        db_.exec(("PRAGMA user_version = " + std::to_string(VRELibrarySchemaVersion)).c_str());
        t.commit();
    }
    ensureModuleTypes();
}

// Adds rows for module types the file does not know yet and loads all ids into moduleTypeIds_, by
// section and module. The ids belong to the opened file, so the table is cleared first; 0 means
// there is no row. Types already present keep their ids, which patch_module refers to.
void VRELibrary::ensureModuleTypes() {
    std::memset(moduleTypeIds_, 0, sizeof moduleTypeIds_);
    VRESqliteTransaction t(db_);
    VRESqliteStatement insert(db_, "INSERT OR IGNORE INTO module_type (section, module) VALUES (?, ?)");
    VRESqliteStatement select(db_, "SELECT id FROM module_type WHERE section = ? AND module = ?");
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        if (!section.has_type_byte) continue;
        for (uint8_t m = 1; m < section.module_count; ++m) {
            const std::string sid = section.identifier, mid = section.modules[m].identifier;
            insert.bind(1, sid).bind(2, mid).run();
            insert.reset();
            select.bind(1, sid).bind(2, mid);
            if (select.step()) moduleTypeIds_[s][m] = select.columnInt(0);
            select.reset();
        }
    }
    t.commit();
}

// Failures come back as a reason instead of an exception. Without setAside a damaged file is
// reported and stays where it is. When a fresh library replaces one set aside, ok is true while
// reason still tells what was wrong with the old file and setAsidePath where it went.
VRELibraryOpenResult VRELibrary::open(const std::string& path, bool setAside) {
    VRELibraryOpenResult result;
    if (!make_folders(path)) {
        result.reason = std::string("cannot make the library's folder (") + std::strerror(errno) + ")";
        return result;
    }
    // The file as it was before it was read: only that one is ever set aside.
    const std::pair<dev_t, ino_t> read = node_of(path);
    try {
        openOrThrow(path);
        result.ok = true;
        return result;
    } catch (const VRESqliteError& e) {
        if (VRELibraryIsDamage(e))
            closeDamaged();
        else
            close();
        result.reason = e.what();
        if (!VRELibraryIsDamage(e) || !setAside) return result;
    }
    {
        // Another process may have found the same file unusable, set it aside and started a
        // fresh library in its place: that one is opened, never moved.
        const folder_lock lock(path);
        if (!lock.held()) {
            result.reason += "; it could not be set aside (another program holds its folder)";
            return result;
        }
        // An inode of 0 means there was no file at the start, so nothing read then can be moved.
        // In either case the path is simply opened again, once, and the earlier reason is dropped
        // if that works.
        if (read.second == 0 || node_of(path) != read) {
            try {
                openOrThrow(path);
                result.ok = true;
                result.reason.clear();
            } catch (const VRESqliteError& e) {
                close();
                result.reason = e.what();
            }
            return result;
        }
        // Set the unusable file aside under a name nothing has, with its journal files.
        const std::time_t seconds = std::time_t(now() / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::string aside;
        bool moved = false;
        // The first try has no number; later ones add -1 up to -999. Two files set aside within
        // the same second thus get different names.
        for (int n = 0; n < 1000 && !moved; ++n) {
            aside = path + ".unreadable-" + stamp + (n ? "-" + std::to_string(n) : "");
            // The journals' names must be free too: they have to keep the new file name plus their
            // suffix, as SQLite finds them by that name alone.
            if (exists(aside) || exists(aside + "-wal") || exists(aside + "-shm")) continue;
            moved = VRERenameWithoutReplacing(path, aside);
            // EEXIST means the name was taken after the check above, so the next one is tried.
            // Another error would repeat for every name and ends the attempt.
            if (!moved && errno != EEXIST) {
                result.reason += std::string("; it could not be set aside (") + std::strerror(errno) + ")";
                return result;
            }
        }
        if (!moved) {
            result.reason += "; it could not be set aside (every name for it is taken)";
            return result;
        }
        // A journal left under the old name would lie beside the fresh library about to be created
        // there. These are moved after the database and before that library is opened.
        for (const char* journal : {"-wal", "-shm", "-journal"})
            if (exists(path + journal)) VRERenameWithoutReplacing(path + journal, aside + journal);
        result.setAsidePath = aside;
        try {
            openOrThrow(path);
            result.ok = true;
        } catch (const VRESqliteError& e) {
            close();
            result.reason += std::string("; a fresh library did not open either: ") + e.what();
        }
    }
    return result;
}

VRELibraryAddResult VRELibrary::add(const synth_patch_t& patch, const VRELibrarySighting& sighting) {
    VRESqliteTransaction t(db_);
    const VRELibraryAddResult r = addInTransaction(patch, sighting);
    t.commit();
    return r;
}

// One transaction covers the batch: an exception on the way leaves none of it committed, and there
// is one commit to sync instead of one per patch. Results are in the order of the patches.
std::vector<VRELibraryAddResult> VRELibrary::addAll(const std::vector<synth_patch_t>& patches,
                                                    const std::vector<VRELibrarySighting>& sightings) {
    std::vector<VRELibraryAddResult> results;
    // Each patch needs its own sighting; lists of different lengths store nothing and give an
    // empty result.
    if (patches.size() != sightings.size()) return results;
    results.reserve(patches.size());
    VRESqliteTransaction t(db_);
    for (size_t i = 0; i < patches.size(); ++i) results.push_back(addInTransaction(patches[i], sightings[i]));
    t.commit();
    return results;
}

// The caller must hold the transaction, since several tables change together. A patch seen before
// only has its dates widened, and may gain a name and a sighting; result.added tells the two cases
// apart.
VRELibraryAddResult VRELibrary::addInTransaction(const synth_patch_t& patch, const VRELibrarySighting& sighting) {
    uint8_t record[synth_patch_record_size];
    synth_patch_pack(patch, record);
    const uint8_t* stored = record + synth_patch_name_size + 1;
    const std::array<uint8_t, 32> fingerprint = VRESha256(stored, synth_patch_param_size);
    const std::string name = name_of(patch);
    // A time of 0 stands for now. A slot outside the bank becomes -1, which is stored below as no
    // slot.
    const int64_t time = sighting.timeMs ? sighting.timeMs : now();
    const int slot = sighting.slot >= 0 && sighting.slot < int(synth_patch_bank_size) ? sighting.slot : -1;

    VRELibraryAddResult result;
    {
        VRESqliteStatement& find = statement("SELECT patch_id FROM patch_record WHERE fingerprint = ?");
        find.bind(1, fingerprint.data(), fingerprint.size());
        if (find.step()) result.id = find.columnInt(0);
        // Ends the read before the tables are written and leaves the shared statement ready for
        // find(), which uses the same text.
        find.reset();
    }
    if (result.id == 0) {
        // The name, colour and load are those of the first meeting; the branch for a known patch
        // does not touch them. A later name for the same parameters goes only to patch_name.
        statement("INSERT INTO patch (name, colour, load, first_met, last_met) VALUES (?, ?, ?, ?, ?)")
            .bind(1, name)
            .bind(2, int64_t(patch.param[1]))
            .bind(3, double(synth_metapatch_cpu_load(patch.param)))
            .bind(4, time)
            .bind(5, time)
            .run();
        // Must be read before the next insert, which would replace it with its own row id.
        result.id = db_.lastInsertId();
        result.added = true;
        statement("INSERT INTO patch_record (patch_id, fingerprint, record) VALUES (?, ?, ?)")
            .bind(1, result.id)
            .bind(2, fingerprint.data(), fingerprint.size())
            .bind(3, stored, synth_patch_param_size)
            .run();
        VRESqliteStatement& module =
            statement("INSERT OR IGNORE INTO patch_module (module_type_id, patch_id) VALUES (?, ?)");
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
            const synth_metapatch_section_t& section = synth_metapatch.sections[s];
            if (!section.has_type_byte) continue;
            for (uint8_t j = 0; j < section.instance_count; ++j) {
                // Instances of a section lie one after another: with an offset of 100 and a size
                // of 10, instance 2 starts at 120.
                const uint8_t* instance = patch.param + synth_metapatch_section_offsets[s] + uint32_t(j) * section.size;
                const synth_metapatch_module_t* m = synth_metapatch_section_module(s, j, instance);
                // Skips instances with no module or with module 0, which has no row in
                // module_type. A type used by several instances is stored once, because repeats
                // are ignored.
                if (!m || m->order == 0 || moduleTypeIds_[s][m->order] == 0) continue;
                module.bind(1, moduleTypeIds_[s][m->order]).bind(2, result.id).run();
                module.reset();
            }
        }
    } else {
        // Sightings may arrive out of order, so the range only widens. With 100 and 200 stored, a
        // time of 150 changes nothing and 50 moves the first date to 50. The numbered parameter ?1
        // is bound once and used twice.
        statement("UPDATE patch SET last_met = max(last_met, ?1), first_met = min(first_met, ?1) WHERE id = ?2")
            .bind(1, time)
            .bind(2, result.id)
            .run();
    }
    // An unnamed patch adds no name. Patch 10 with three names gives the fourth the id 643. The
    // limit of 64 keeps further names out of the ids of patch 11, which start at 704; they are not
    // kept as names, though the sighting still records them. Using the count as the next number
    // needs names never to be deleted singly.
    if (!name.empty()) {
        // Numbered after the names already kept; a name already kept is left as it is.
        statement(
            "INSERT OR IGNORE INTO patch_name (id, patch_id, name) SELECT ?1 * 64 + n, ?1, ?2 FROM "
            "(SELECT count(*) AS n FROM patch_name WHERE patch_id = ?1) WHERE n < 64")
            .bind(1, result.id)
            .bind(2, name)
            .run();
    }
    // A file read again adds no second sighting of the same entry; saves on the device
    // always do, as they make up a slot's history.
    bool seen = false;
    if (sighting.source == VRELibrarySource::fileImport && !sighting.path.empty()) {
        VRESqliteStatement& same =
            statement("SELECT 1 FROM sighting WHERE path = ? AND slot IS ? AND patch_id = ? AND source = ?");
        // The slot is bound only when there is one. Otherwise it must be NULL, which IS matches
        // where = would not, so this needs a statement that carries no earlier binding.
        same.bind(1, sighting.path).bind(3, result.id).bind(4, int64_t(sighting.source));
        if (slot >= 0) same.bind(2, int64_t(slot));
        seen = same.step();
        same.reset();
    }
    if (!seen) {
        // The name is stored with the sighting as well, so that a slot's history shows what the
        // patch was called at that time. A missing path or slot is left unbound and stored as
        // NULL.
        VRESqliteStatement& insert =
            statement("INSERT INTO sighting (patch_id, source, path, slot, name, time) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, result.id).bind(2, int64_t(sighting.source));
        if (!sighting.path.empty()) insert.bind(3, sighting.path);
        if (slot >= 0) insert.bind(4, int64_t(slot));
        insert.bind(5, name).bind(6, time).run();
    }
    return result;
}

// The total is what count() gave for the same query, if the caller has it. It affects only how the
// SQL is driven, not which rows come back.
std::vector<VRELibraryEntry> VRELibrary::search(const VRELibraryQuery& query, int64_t offset, int64_t limit,
                                                std::optional<int64_t> total) {
    std::vector<VRELibraryEntry> entries;
    const query_sql w = sql_of(query);
    // A negative LIMIT would mean no limit to SQLite, so it is answered here with an empty page.
    if (w.matches_nothing || limit <= 0) return entries;
    // Walking the sort's index pays when a good part of the library matches: the page's
    // rows come early. Without the count, the sets drive, which is never slow by much.
    bool in_order = false;
    if (total && !w.sets.empty()) {
        // The highest id stands in for the number of patches: it is found at the end of the table
        // without counting every row, and an estimate is enough here.
        VRESqliteStatement& size = statement("SELECT max(id) FROM patch");
        const int64_t patches = size.step() ? size.columnInt(0) : 0;
        size.reset();
        // The order is walked when at least one patch in twenty matches: with 100000 patches, from
        // 5000 matches on.
        in_order = *total * 20 >= patches;
    }
    const std::string sql = std::string(entry_columns) + w.where(in_order) + order_of(query) + " LIMIT ? OFFSET ?";
    VRESqliteStatement s(db_, sql.c_str());
    const int next = w.bind(s);
    s.bind(next, limit).bind(next + 1, offset < 0 ? 0 : offset);
    while (s.step()) entries.push_back(read_entry(s));
    return entries;
}

// With sets and no conditions the count needs no patch rows. In other cases, including a query
// without filters, it counts patch rows using the sets first and the conditions on top.
int64_t VRELibrary::count(const VRELibraryQuery& query) {
    const query_sql w = sql_of(query);
    if (w.matches_nothing) return 0;
    const bool sets_only = !w.sets.empty() && w.conditions.empty();
    const std::string sql = sets_only ? w.count_of_sets() : "SELECT count(*) FROM patch p" + w.where(false);
    VRESqliteStatement s(db_, sql.c_str());
    w.bind(s);
    return s.step() ? s.columnInt(0) : 0;
}

std::optional<VRELibraryEntry> VRELibrary::entry(int64_t id) {
    const std::string sql = std::string(entry_columns) + " WHERE p.id = ?";
    VRESqliteStatement s(db_, sql.c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return read_entry(s);
}

// Looks up by parameters alone, so a patch is found whatever its present name.
std::optional<int64_t> VRELibrary::find(const synth_patch_t& patch) {
    const std::array<uint8_t, 32> fingerprint = VRELibraryFingerprint(patch);
    VRESqliteStatement& s = statement("SELECT patch_id FROM patch_record WHERE fingerprint = ?");
    s.bind(1, fingerprint.data(), fingerprint.size());
    std::optional<int64_t> id;
    if (s.step()) id = s.columnInt(0);
    s.reset();
    return id;
}

// Rebuilds a packed record from the two stored pieces, the entry's name and the parameter bytes,
// and unpacks it. An unknown id gives nothing.
std::optional<synth_patch_t> VRELibrary::patch(int64_t id) {
    VRESqliteStatement s(
        db_, "SELECT r.record, p.name FROM patch p JOIN patch_record r ON r.patch_id = p.id WHERE p.id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    const std::vector<uint8_t> stored = s.columnBlob(0);
    const std::string name = s.columnText(1);
    // A blob of another length would overrun the record or leave part of it unset, so it is
    // refused.
    if (stored.size() != synth_patch_param_size) return std::nullopt;
    // Starts from zeros, so bytes that neither copy below writes have a fixed value.
    uint8_t record[synth_patch_record_size] = {};
    synth_patch_copy_name(reinterpret_cast<char*>(record), reinterpret_cast<const uint8_t*>(name.data()),
                          uint32_t(name.size()));
    std::memcpy(record + synth_patch_name_size + 1, stored.data(), stored.size());
    synth_patch_t patch;
    synth_patch_unpack(patch, record, synth_metapatch.version);
    return patch;
}

// Ids within a patch grow as names are added, so this lists them in the order they were met.
std::vector<std::string> VRELibrary::names(int64_t id) {
    std::vector<std::string> names;
    VRESqliteStatement s(db_, "SELECT name FROM patch_name WHERE patch_id = ? ORDER BY id");
    s.bind(1, id);
    while (s.step()) names.push_back(s.columnText(0));
    return names;
}

std::vector<VRELibrarySighting> VRELibrary::sightings(int64_t id) {
    std::vector<VRELibrarySighting> list;
    VRESqliteStatement s(db_, "SELECT source, path, slot, time FROM sighting WHERE patch_id = ? ORDER BY time, id");
    s.bind(1, id);
    while (s.step()) {
        VRELibrarySighting v;
        v.source = VRELibrarySource(s.columnInt(0));
        v.path = s.columnText(1);
        // The reverse of adding: a NULL slot comes back as -1, since 0 is a real slot.
        v.slot = s.columnIsNull(2) ? -1 : int(s.columnInt(2));
        v.timeMs = s.columnInt(3);
        list.push_back(v);
    }
    return list;
}

// Only saves on the device count as history, newest first; the id orders saves made in the same
// millisecond.
std::vector<VRELibrarySlotSave> VRELibrary::slotHistory(int slot) {
    std::vector<VRELibrarySlotSave> list;
    VRESqliteStatement s(db_,
                         "SELECT patch_id, name, time FROM sighting WHERE slot = ? AND source = ? ORDER BY time DESC, "
                         "id DESC");
    s.bind(1, int64_t(slot)).bind(2, int64_t(VRELibrarySource::deviceSave));
    while (s.step()) list.push_back({s.columnInt(0), s.columnText(1), s.columnInt(2)});
    return list;
}

// Wider than slotHistory: dumps and bank exports also show what a slot held, so they count here,
// and only the latest is returned.
std::optional<VRELibrarySlotSave> VRELibrary::lastSeenInSlot(int slot) {
    VRESqliteStatement s(db_,
                         "SELECT patch_id, name, time FROM sighting WHERE slot = ? AND source IN (?, ?, ?) "
                         "ORDER BY time DESC, id DESC LIMIT 1");
    s.bind(1, int64_t(slot))
        .bind(2, int64_t(VRELibrarySource::deviceSave))
        .bind(3, int64_t(VRELibrarySource::deviceDump))
        .bind(4, int64_t(VRELibrarySource::bankExport));
    if (!s.step()) return std::nullopt;
    return VRELibrarySlotSave{s.columnInt(0), s.columnText(1), s.columnInt(2)};
}

bool VRELibrary::setFavourite(int64_t id, bool favourite) {
    VRESqliteTransaction t(db_);
    VRESqliteStatement s(db_, "UPDATE patch SET favourite = ? WHERE id = ?");
    s.bind(1, int64_t(favourite ? 1 : 0)).bind(2, id).run();
    // SQLite counts a row that the WHERE clause matched even if its value stays the same, so true
    // means that the patch exists, not that the flag was different.
    const bool changed = db_.changes() > 0;
    t.commit();
    return changed;
}

bool VRELibrary::setRating(int64_t id, int rating) {
    // 0 is allowed and takes the rating away: stats() counts only ratings above it as rated.
    if (rating < 0 || rating > ratingMax) return false;
    VRESqliteTransaction t(db_);
    VRESqliteStatement s(db_, "UPDATE patch SET rating = ? WHERE id = ?");
    s.bind(1, int64_t(rating)).bind(2, id).run();
    const bool changed = db_.changes() > 0;
    t.commit();
    return changed;
}

bool VRELibrary::setNote(int64_t id, const std::string& note) {
    // The limit is in bytes, so text with accented letters reaches it with fewer characters. A
    // longer note is refused rather than cut.
    if (note.size() > noteMaxSize) return false;
    VRESqliteTransaction t(db_);
    VRESqliteStatement s(db_, "UPDATE patch SET note = ? WHERE id = ?");
    s.bind(1, note).bind(2, id).run();
    const bool changed = db_.changes() > 0;
    t.commit();
    return changed;
}

// True means that the patch carries the tag afterwards, even if it did before. False means a tag
// that is empty or too long in bytes, or an unknown patch.
bool VRELibrary::addTag(int64_t id, const std::string& tag) {
    if (tag.empty() || tag.size() > tagMaxSize) return false;
    VRESqliteTransaction t(db_);
    {
        // Checked before the tag is inserted, so an unknown patch does not leave behind a tag that
        // nothing carries.
        VRESqliteStatement known(db_, "SELECT 1 FROM patch WHERE id = ?");
        known.bind(1, id);
        if (!known.step()) return false;
    }
    VRESqliteStatement insert(db_, "INSERT OR IGNORE INTO tag (name) VALUES (?)");
    insert.bind(1, tag).run();
    // The tag's id is looked up by name because the insert above adds no row for a known tag, and
    // the last inserted id would then belong to something else.
    VRESqliteStatement link(db_,
                            "INSERT OR IGNORE INTO patch_tag (tag_id, patch_id) SELECT id, ? FROM tag WHERE name = ?");
    link.bind(1, id).bind(2, tag).run();
    t.commit();
    return true;
}

bool VRELibrary::removeTag(int64_t id, const std::string& tag) {
    VRESqliteTransaction t(db_);
    VRESqliteStatement s(db_,
                         "DELETE FROM patch_tag WHERE patch_id = ? AND tag_id = (SELECT id FROM tag WHERE name = ?)");
    s.bind(1, id).bind(2, tag).run();
    // Must be read before the next statement, whose own count would replace it.
    const bool changed = db_.changes() > 0;
    // A tag no patch carries any more is forgotten.
    db_.exec("DELETE FROM tag WHERE id NOT IN (SELECT tag_id FROM patch_tag)");
    t.commit();
    return changed;
}

// The six counts come from one statement, so they describe one state of the database. A source
// without sightings has no entry in bySource.
VRELibraryStats VRELibrary::stats() {
    VRELibraryStats st;
    VRESqliteStatement s(
        db_,
        "SELECT (SELECT count(*) FROM patch), (SELECT count(*) FROM patch_name), "
        "(SELECT count(*) FROM sighting), (SELECT count(*) FROM tag), "
        "(SELECT count(*) FROM patch WHERE favourite = 1), (SELECT count(*) FROM patch WHERE rating > 0)");
    if (s.step()) {
        st.patches = s.columnInt(0);
        st.names = s.columnInt(1);
        st.sightings = s.columnInt(2);
        st.tags = s.columnInt(3);
        st.favourites = s.columnInt(4);
        st.rated = s.columnInt(5);
    }
    VRESqliteStatement by(db_, "SELECT source, count(*) FROM sighting GROUP BY source ORDER BY source");
    while (by.step()) st.bySource.push_back({VRELibrarySource(by.columnInt(0)), by.columnInt(1)});
    return st;
}

// Every slot starts as the default patch, and those found fill the bank from slot 0 without gaps.
// Of the ids 5, 9 and 7 with 9 unknown, 5 and 7 take slots 0 and 1 and 9 is listed as missing. An
// id given twice takes two slots. Once the bank is full the remaining ids are neither looked up
// nor listed as missing.
VRELibraryBank VRELibrary::makeBank(const std::vector<int64_t>& ids) {
    VRELibraryBank bank;
    bank.patches.assign(synth_patch_bank_size, synth_patch_default());
    for (const int64_t id : ids) {
        if (bank.used == synth_patch_bank_size) break;
        if (const std::optional<synth_patch_t> p = patch(id))
            bank.patches[bank.used++] = *p;
        else
            bank.missing.push_back(id);
    }
    return bank;
}

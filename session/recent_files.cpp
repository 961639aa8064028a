/*
 * Keeps the recent files and the last folder of each kind, and turns both into lines of text and
 * back. append_line and read_lines are the shared pair for that form, so a change to one needs the
 * other. Each fromText adds its own checks to read_lines and gives an empty record when anything
 * is refused. Paths pass the same test on their way in from the user and from stored text.
 */
#include "session/recent_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Far above ten paths; longer stored text is not ours.
constexpr size_t stored_text_limit = 64 * 1024;

char letter_of(VREFileKind kind) {
    switch (kind) {
        case VREFileKind::bank:
            return 'b';
        case VREFileKind::sysex:
            return 's';
        // A value outside the enum is written as a patch.
        case VREFileKind::patch:
        default:
            return 'p';
    }
}

// The inverse of letter_of. A letter missing here makes read_lines refuse the whole text, so a new
// kind needs both switches.
bool kind_of(char letter, VREFileKind& kind) {
    switch (letter) {
        case 'p':
            kind = VREFileKind::patch;
            return true;
        case 'b':
            kind = VREFileKind::bank;
            return true;
        case 's':
            kind = VREFileKind::sysex;
            return true;
        default:
            return false;
    }
}

// A zero byte would end the path early in stat(), which would then look at another file.
bool usable_path(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos;
}

// A raw line break would split the entry in two. The backslash is doubled so that a name holding a
// backslash followed by n does not come back as a line break.
void append_line(std::string& out, VREFileKind kind, const std::string& path) {
    out += letter_of(kind);
    out += ' ';
    for (char c : path) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    out += '\n';
}

struct Line {
    VREFileKind kind;
    std::string path;
};

// Every line of text as written by append_line, or nothing when any part is not.
std::optional<std::vector<Line>> read_lines(const std::string& text) {
    std::vector<Line> lines;
    if (text.size() > stored_text_limit) return std::nullopt;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        // The last line may lack its line break.
        if (end == std::string::npos) end = text.size();
        // The shortest line is a letter, a space and "/", three characters. The length test comes
        // first, so text[i + 1] lies within the line.
        if (end - i < 3 || text[i + 1] != ' ') return std::nullopt;
        Line line{};
        if (!kind_of(text[i], line.kind)) return std::nullopt;
        for (size_t k = i + 2; k < end; ++k) {
            char c = text[k];
            // Tests the raw character, before escapes are decoded: append_line writes a carriage
            // return only as an escape.
            if (c == '\r' || c == '\0') return std::nullopt;
            if (c == '\\') {
                // Steps onto the escaped character; a backslash that ends the line has none.
                if (++k >= end) return std::nullopt;
                switch (text[k]) {
                    case '\\':
                        c = '\\';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    default:
                        return std::nullopt;
                }
            }
            line.path += c;
        }
        if (!usable_path(line.path)) return std::nullopt;
        lines.push_back(std::move(line));
        i = end + 1;
    }
    return lines;
}

// Avoids a doubled slash: "/" and "Documents" give "/Documents".
std::string joined(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

} // namespace

// Any failure of stat() counts as missing, including a folder that may not be searched.
bool VREFileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool VREFolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removing first keeps each path once. With ten other files listed, the insert makes eleven and
// the resize drops the last, the oldest.
void VRERecentFiles::add(const std::string& path, VREFileKind kind) {
    if (!usable_path(path)) return;
    remove(path);
    list.insert(list.begin(), VRERecentFile{path, kind});
    if (list.size() > capacity) list.resize(capacity);
}

void VRERecentFiles::remove(const std::string& path) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const VRERecentFile& f) { return f.path == path; }),
               list.end());
}

std::optional<VRERecentFile> VRERecentFiles::choose(size_t index,
                                                    const std::function<bool(const std::string&)>& exists) {
    if (index >= list.size()) return std::nullopt;
    const VRERecentFile entry = list[index];
    // An empty exists function counts as a missing file.
    if (exists && exists(entry.path)) return entry;
    // Later entries move up one place, so indexes taken before this call no longer fit.
    list.erase(list.begin() + std::ptrdiff_t(index));
    return std::nullopt;
}

std::string VRERecentFiles::toText() const {
    std::string out;
    for (const VRERecentFile& f : list) append_line(out, f.kind, f.path);
    return out;
}

VRERecentFiles VRERecentFiles::fromText(const std::string& text) {
    VRERecentFiles files;
    const std::optional<std::vector<Line>> lines = read_lines(text);
    // Too many lines refuse the whole text instead of being cut to the capacity.
    if (!lines || lines->size() > capacity) return files;
    for (size_t i = 0; i < lines->size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if ((*lines)[i].path == (*lines)[j].path) return files; // never written twice
    // Appended directly, as the lines are already most recent first; add() would reverse them.
    for (const Line& line : *lines) files.list.push_back({line.path, line.kind});
    return files;
}

void VRELastFolders::usedFile(const std::string& path, VREFileKind kind) {
    if (!usable_path(path)) return;
    const size_t slash = path.rfind('/');
    // "/a/b" gives "/a". For "/b" the slash is at 0 and the substring would be empty, which means
    // no folder remembered, so the root is stored instead.
    folders[int(kind)] = slash == 0 ? std::string("/") : path.substr(0, slash);
}

const std::string& VRELastFolders::remembered(VREFileKind kind) const { return folders[int(kind)]; }

// A remembered folder that is missing now is passed over but not forgotten, so it serves again
// once it is back. home itself is returned unchecked.
std::string VRELastFolders::startFolder(VREFileKind kind, const std::string& home,
                                        const std::function<bool(const std::string&)>& isFolder) const {
    const std::string& last = folders[int(kind)];
    if (!last.empty() && isFolder && isFolder(last)) return last;
    const std::string documents = joined(home, "Documents");
    if (isFolder && isFolder(documents)) return documents;
    return home;
}

std::string VRELastFolders::toText() const {
    std::string out;
    for (int k = 0; k < VREFileKindCount; ++k)
        if (!folders[k].empty()) append_line(out, VREFileKind(k), folders[k]);
    return out;
}

// Lines are gathered in read while last stays empty, so a repeated kind on a later line also
// discards the folders already taken.
VRELastFolders VRELastFolders::fromText(const std::string& text) {
    VRELastFolders last;
    const std::optional<std::vector<Line>> lines = read_lines(text);
    if (!lines) return last;
    VRELastFolders read;
    for (const Line& line : *lines) {
        std::string& folder = read.folders[int(line.kind)];
        // read_lines lets no empty path through, so a filled folder means this kind was already
        // seen.
        if (!folder.empty()) return last; // each kind is written once
        folder = line.path;
    }
    return read;
}

// An unset, empty or relative HOME falls through to the password entry. That entry belongs to the
// C library, and the returned string is a copy of its folder.
std::string VREHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return "/";
}

#pragma once
// What File > Open Recent offers and where each chooser starts, as plain records that the
// settings file keeps as text. The menu lists the last files opened or saved (patches and
// banks together, most recent first, each file once); a file that has gone is dropped when
// chosen rather than opened. Each kind of file remembers the folder last used for it; the
// first time a chooser starts in ~/Documents, or in the home folder where that does not
// exist (a fresh account, a container). Stored text that is not exactly what these records
// write (a hand-edited or cut settings file) loads as empty: the menu is a convenience, and
// half-read paths would offer files the user never used. Plain C++17 and POSIX.
#include "session/file_flows.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether a path names an existing regular file (following links), or an existing folder.
bool VREFileExists(const std::string& path);
bool VREFolderExists(const std::string& path);

struct VRERecentFile {
    std::string path; // absolute
    VREFileKind kind = VREFileKind::patch;
};

class VRERecentFiles {
public:
    static constexpr size_t capacity = 10;

    // A file was opened or saved: it goes first, once (an older entry of the same path goes,
    // whatever its kind), and the oldest past the capacity drops. A path that is not
    // absolute is ignored: the list must not depend on the working folder.
    void add(const std::string& path, VREFileKind kind);
    void remove(const std::string& path);
    void clear() { list.clear(); }
    // Most recent first.
    const std::vector<VRERecentFile>& entries() const { return list; }

    // The entry at index when its file still exists; otherwise nothing, and a missing file
    // is removed from the list (an index past the end changes nothing). exists defaults to
    // VREFileExists.
    std::optional<VRERecentFile> choose(size_t index,
                                        const std::function<bool(const std::string&)>& exists = VREFileExists);

    // One line per entry: the kind's letter (p, b, s), a space and the path with '\' and
    // line breaks escaped.
    std::string toText() const;
    static VRERecentFiles fromText(const std::string& text);

private:
    std::vector<VRERecentFile> list;
};

// The folder a chooser for a kind of file starts in.
class VRELastFolders {
public:
    // A file of this kind was chosen: its folder is remembered (a path without a folder
    // part or not absolute changes nothing).
    void usedFile(const std::string& path, VREFileKind kind);
    // The remembered folder, as stored (empty when none).
    const std::string& remembered(VREFileKind kind) const;

    // Where the chooser starts: the remembered folder while it exists, else home's
    // "Documents" when it exists, else home. isFolder defaults to VREFolderExists.
    std::string startFolder(VREFileKind kind, const std::string& home,
                            const std::function<bool(const std::string&)>& isFolder = VREFolderExists) const;

    // The same line form as the recent files, one line per remembered folder.
    std::string toText() const;
    static VRELastFolders fromText(const std::string& text);

private:
    std::string folders[VREFileKindCount];
};

// The user's home folder: $HOME when it is an absolute path, else the password entry's, else "/".
std::string VREHomeFolder();

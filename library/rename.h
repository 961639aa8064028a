// Moving a file aside without ever replacing one: what the library does with a file it
// cannot use.
#pragma once

#include <string>

// Renames from to to only when nothing is at to; false (errno set, EEXIST when to is taken)
// otherwise. A hard link then an unlink, or, on a filesystem without hard links, a rename
// that the kernel refuses when to exists (renameat2 with RENAME_NOREPLACE). hardLinks false
// goes to the rename at once.
bool VRERenameWithoutReplacing(const std::string& from, const std::string& to, bool hardLinks = true);

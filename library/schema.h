// The library's schema, as data: the list of steps that bring a database from each
// version to the next. A database's PRAGMA user_version is the number of steps it has
// had; a new version appends a step and never edits an earlier one.
#pragma once

#include <cstddef>

extern const char* const VRELibrarySchemaSteps[];
extern const size_t VRELibrarySchemaVersion; // the number of steps

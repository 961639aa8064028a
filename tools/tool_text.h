// Text from files and from the command line as it may reach a terminal or a TSV line.
#pragma once

#include <cstddef>
#include <string>

// The bytes with everything that could move the cursor, change the terminal's state or
// break a line written as an escape: \t, \n, \r, \\ for those, \xNN for the other control
// bytes (C0, DEL, C1), for bytes that are not valid UTF-8, and for the characters that
// reorder or separate lines (U+2028, U+2029, the bidirectional controls). Valid UTF-8
// text passes unchanged.
std::string velorin_tool_printable(const char* text, size_t size);
std::string velorin_tool_printable(const char* text);

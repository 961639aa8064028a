// File access shared by velorin-tool's commands, through the project's file module:
// only regular files of at most a bank file's size are read, and writes replace the
// target only when complete (see file_io.h). Every message names the file and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/patch_sysex.h"

// The editor's messages, so the tool reports what the editor would.
extern const char* const velorin_tool_msg_unreadable;
extern const char* const velorin_tool_msg_not_patch;
extern const char* const velorin_tool_msg_not_bank;
extern const char* const velorin_tool_msg_unwritable;

// Reads a whole regular file of at most a bank file's size.
bool velorin_tool_read_file(const char* path, std::vector<uint8_t>& data, FILE* err);

bool velorin_tool_write_file(const char* path, const uint8_t* data, size_t size, FILE* err);

// Reads a patch file as the editor's import does (patch record or SysEx form).
bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, synth_patch_file_form& form, FILE* err);
bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, FILE* err);

// Writes a patch in the exported SysEx form, or as the 1024-byte record.
bool velorin_tool_write_patch_file(const char* path, const synth_patch_t& patch, bool record, FILE* err);

// Prints text on out, in pieces smaller than the stream's buffer. After a write that fails
// (the buffer's bytes are dropped then) one more piece is left in the buffer and no more, so
// that the final flush fails again and says why: one write larger than the buffer would leave
// only the stream's error flag, without its reason.
void velorin_tool_print(FILE* out, const std::string& text);

// A file name as it may be printed (control bytes escaped).
std::string velorin_tool_path_text(const char* path);

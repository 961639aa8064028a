// File access shared by velorin-tool's commands: whole-file reads with a size limit
// checked before reading, and writes that replace the target only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "patch_sysex.h"

// The editor's messages, so the tool reports what the editor would.
extern const char* const velorin_tool_msg_unreadable;
extern const char* const velorin_tool_msg_not_patch;
extern const char* const velorin_tool_msg_not_bank;
extern const char* const velorin_tool_msg_unwritable;

// Reads a whole regular file; anything larger than a bank file is refused before reading.
bool velorin_tool_read_file(const char* path, std::vector<uint8_t>& data, FILE* err);

// Writes to a temporary file in the target's folder and renames it over the target, so an
// interrupted write never leaves a damaged file where a good one was.
bool velorin_tool_write_file(const char* path, const uint8_t* data, size_t size, FILE* err);

// Reads a patch file as the editor's import does (patch record or SysEx form).
bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, synth_patch_file_form& form, FILE* err);
bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, FILE* err);

// Writes a patch in the exported SysEx form, or as the 1024-byte record.
bool velorin_tool_write_patch_file(const char* path, const synth_patch_t& patch, bool record, FILE* err);

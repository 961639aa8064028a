/*
 * Moves whole files between disk and memory for the commands, and patches between memory and their
 * file forms. The patch functions rest on the two byte functions: a read loads the bytes and then
 * parses them, a write encodes into memory first and hands over the finished bytes. A failure is
 * printed on the caller's err stream where it is found and comes back as false, so callers only
 * pass the result on.
 */
#include "tools/tool_files.h"

#include <algorithm>
#include <string>

#include "files/file_io.h"
#include "model/readwrite.h"
#include "tools/tool_text.h"

const char* const velorin_tool_msg_unreadable = "Unable to read the file.";
const char* const velorin_tool_msg_not_patch = "The file is not a valid patch file.";
const char* const velorin_tool_msg_not_bank = "This file is not a valid bank file.";
const char* const velorin_tool_msg_unwritable = "Unable to write the file.";

std::string velorin_tool_path_text(const char* path) { return velorin_tool_printable(path); }

void velorin_tool_print(FILE* out, const std::string& text) {
    constexpr size_t piece = 1024; // smaller than any stream buffer
    // With the error flag already set, a new failure cannot be told from the old one, so every
    // piece is then written.
    const bool failed_before = std::ferror(out) != 0;
    for (size_t at = 0; at < text.size(); at += piece) {
        std::fwrite(text.data() + at, 1, std::min(piece, text.size() - at), out);
        if (!failed_before && std::ferror(out)) {
            // With 2500 bytes and a failure on the second piece, at moves from 1024 to 2048 and
            // the last 452 bytes are the extra piece.
            at += piece;
            if (at < text.size()) std::fwrite(text.data() + at, 1, std::min(piece, text.size() - at), out);
            return;
        }
    }
}

bool velorin_tool_read_file(const char* path, std::vector<uint8_t>& data, FILE* err) {
    const vre_file_result r = vre_file_read(path, synth_patch_bank_write_size, data);
    if (!r.ok)
        std::fprintf(err, "%s: %s (%s)\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_unreadable,
                     r.reason.c_str());
    return r.ok;
}

bool velorin_tool_write_file(const char* path, const uint8_t* data, size_t size, FILE* err) {
    const vre_file_result r = vre_file_write(path, data, size);
    if (!r.ok)
        std::fprintf(err, "%s: %s (%s)\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_unwritable,
                     r.reason.c_str());
    return r.ok;
}

bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, synth_patch_file_form& form, FILE* err) {
    std::vector<uint8_t> data;
    if (!velorin_tool_read_file(path, data, err)) return false;
    // form is set even when the parse fails; it is then none.
    form = synth_patch_file_read(data.data(), data.size(), patch);
    if (form == synth_patch_file_form::none) {
        std::fprintf(err, "%s: %s\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_not_patch);
        return false;
    }
    return true;
}

bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, FILE* err) {
    synth_patch_file_form form;
    return velorin_tool_read_patch_file(path, patch, form, err);
}

bool velorin_tool_write_patch_file(const char* path, const synth_patch_t& patch, bool record, FILE* err) {
    std::vector<uint8_t> out(record ? synth_patch_write_size : synth_patch_sysex_file_capacity);
    const size_t size =
        record ? synth_patch_write(patch, out.data()) : synth_patch_sysex_write_file(patch, out.data(), out.size());
    // Zero means nothing was encoded: the target is not touched, and there is no file error to
    // quote as a reason.
    if (size == 0) {
        std::fprintf(err, "%s: %s\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_unwritable);
        return false;
    }
    return velorin_tool_write_file(path, out.data(), size, err);
}

#include "tool_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "readwrite.h"

const char* const velorin_tool_msg_unreadable = "Unable to read the file.";
const char* const velorin_tool_msg_not_patch = "The file is not a valid patch file.";
const char* const velorin_tool_msg_not_bank = "This file is not a valid bank file.";
const char* const velorin_tool_msg_unwritable = "Unable to write the file.";

// Reads a whole file, refusing anything larger than a bank file before reading it.
bool velorin_tool_read_file(const char* path, std::vector<uint8_t>& data, FILE* err) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        std::fprintf(err, "%s: %s (%s)\n", path, velorin_tool_msg_unreadable, std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(err, "%s: %s\n", path, velorin_tool_msg_unreadable);
        ::close(fd);
        return false;
    }
    if (st.st_size > off_t(synth_patch_bank_write_size)) {
        std::fprintf(err, "%s: the file is too large (%lld bytes; patch and bank files have at most %u).\n", path,
                     static_cast<long long>(st.st_size), unsigned(synth_patch_bank_write_size));
        ::close(fd);
        return false;
    }
    data.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != data.size()) {
        std::fprintf(err, "%s: %s\n", path, velorin_tool_msg_unreadable);
        return false;
    }
    return true;
}

// Writes to a temporary file in the target's folder and renames it over the
// target, so an interrupted write never leaves a damaged file behind.
bool velorin_tool_write_file(const char* path, const uint8_t* data, size_t size, FILE* err) {
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = ::mkstemp(&tmp[0]);
    if (fd < 0) {
        std::fprintf(err, "%s: %s (%s)\n", path, velorin_tool_msg_unwritable, std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        std::fprintf(err, "%s: %s (%s)\n", path, velorin_tool_msg_unwritable, std::strerror(errno));
        ::unlink(tmp.c_str());
    }
    return ok;
}

bool velorin_tool_read_patch_file(const char* path, synth_patch_t& patch, synth_patch_file_form& form, FILE* err) {
    std::vector<uint8_t> data;
    if (!velorin_tool_read_file(path, data, err)) return false;
    form = synth_patch_file_read(data.data(), data.size(), patch);
    if (form == synth_patch_file_form::none) {
        std::fprintf(err, "%s: %s\n", path, velorin_tool_msg_not_patch);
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
    if (size == 0) {
        std::fprintf(err, "%s: %s\n", path, velorin_tool_msg_unwritable);
        return false;
    }
    return velorin_tool_write_file(path, out.data(), size, err);
}

// Reading and writing whole files without ever losing, truncating or replacing the
// wrong thing. Every program of the project (the command-line tool, the simulated
// device, the editor) goes through these functions, so the rules live in one place:
//
// Reading opens without blocking and refuses anything but a regular file no larger
// than the caller's bound, before reading a byte.
//
// Writing replaces a regular file atomically: the bytes go to a new temporary file
// (created exclusively, unpredictable name) in the target's folder, are synced, get
// the old file's permission bits and are renamed over it. A symbolic link is written
// through: the file it points to is replaced and the link stays. A FIFO or character
// device is written directly. A folder or any other kind of node is refused. A new
// file gets mode 0666 less the umask. A failed write removes its temporary file and
// leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The outcome of a read or a write: either ok, or why not, as a phrase that can follow
// the file's name ("it is a folder", "Permission denied").
struct vre_file_result {
    bool ok = false;
    int error_number = 0; // errno when the system refused, else 0; ENOENT means missing
    std::string reason;   // empty when ok
};

// Reads the whole regular file at path into data. Anything larger than max_size bytes
// is refused by its size before reading, and again if it grows while being read.
vre_file_result vre_file_read(const char* path, size_t max_size, std::vector<uint8_t>& data);

// Writes size bytes to path by the rules above.
vre_file_result vre_file_write(const char* path, const uint8_t* data, size_t size);

// True when both paths exist and name the same file (same device and inode), so that
// a command can refuse to write over its own input.
bool vre_file_same(const char* a, const char* b);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of writes in progress
// before ending the process as they otherwise would. Signals that the program ignores
// or handles itself are left alone; such a program can call
// vre_file_remove_temporaries from its own handler.
void vre_file_clean_up_on_signals();

// Removes the temporary files of writes in progress. Safe to call from a signal handler.
void vre_file_remove_temporaries();

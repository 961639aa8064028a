#include "files/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

vre_file_result success() {
    vre_file_result r;
    r.ok = true;
    return r;
}

vre_file_result failure(int error_number, std::string reason) {
    vre_file_result r;
    r.error_number = error_number;
    r.reason = std::move(reason);
    return r;
}

vre_file_result system_failure(int error_number) { return failure(error_number, std::strerror(error_number)); }

// Why a node that is not a regular file cannot be read or replaced.
vre_file_result kind_failure(mode_t mode) {
    if (S_ISDIR(mode)) return failure(EISDIR, "it is a folder, not a file");
    if (S_ISFIFO(mode)) return failure(0, "it is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(mode)) return failure(0, "it is a character device, not a regular file");
    if (S_ISBLK(mode)) return failure(0, "it is a block device, not a regular file");
    if (S_ISSOCK(mode)) return failure(0, "it is a socket, not a regular file");
    return failure(0, "it is not a regular file");
}

vre_file_result too_large(unsigned long long size, size_t max_size) {
    return failure(EFBIG, "it is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(max_size) +
                              " expected)");
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Temporary files of writes in progress, for the signal handler. Fixed slots of plain
// characters and lock-free states, so that the handler needs nothing unsafe.

constexpr int temporary_slots = 16;
enum : int { slot_free, slot_claimed, slot_live };

struct temporary_slot {
    std::atomic<int> state{slot_free};
    char path[PATH_MAX];
};

temporary_slot temporaries[temporary_slots];

// Publishes a temporary file that exists and is ours; -1 when every slot is taken, in
// which case the write goes ahead without the clean-up on signals.
int publish_temporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < temporary_slots; ++i) {
        int expected = slot_free;
        if (!temporaries[i].state.compare_exchange_strong(expected, slot_claimed)) continue;
        std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
        temporaries[i].state.store(slot_live);
        return i;
    }
    return -1;
}

void withdraw_temporary(int slot) {
    if (slot >= 0) temporaries[slot].state.store(slot_free);
}

// Holds off the signals that remove temporaries, while a temporary file comes into
// being or goes away under its published name. The calls in between never block.
class signal_hold {
public:
    signal_hold() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~signal_hold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    signal_hold(const signal_hold&) = delete;
    signal_hold& operator=(const signal_hold&) = delete;

private:
    sigset_t old_;
};

void on_ending_signal(int signal) {
    vre_file_remove_temporaries();
    // The handler was installed with SA_RESETHAND: raising again ends the process as
    // the signal would have without us.
    ::raise(signal);
}

// ---------------------------------------------------------------------------
// Writing

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows a chain of symbolic links to the path of the node they finally name, which
// may not exist yet (a link to a file still to be created).
vre_file_result resolve_links(const char* path, std::string& resolved) {
    resolved = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return success();
        if (hops == 40) return system_failure(ELOOP);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(resolved.c_str(), target, sizeof target);
        if (n < 0) return system_failure(errno);
        if (size_t(n) >= sizeof target) return system_failure(ENAMETOOLONG);
        const std::string link(target, size_t(n));
        resolved = link[0] == '/' ? link : folder_of(resolved) + "/" + link;
    }
}

// 12 characters from a 62-letter alphabet, from the kernel's random source; a clock
// and counter mix only if that fails. O_EXCL makes a guessed name harmless anyway.
std::string unpredictable_suffix() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    uint8_t bytes[12];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        struct timespec t;
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        uint64_t x = uint64_t(t.tv_nsec) ^ (uint64_t(t.tv_sec) << 30) ^ (uint64_t(::getpid()) << 16) ^ counter++;
        for (uint8_t& b : bytes) {
            x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
            b = uint8_t((x * 0x2545F4914F6CDD1Dull) >> 56);
        }
    }
    std::string s;
    for (uint8_t b : bytes) s += alphabet[b % 62];
    return s;
}

// A FIFO or character device: written in place. Opening without blocking makes a FIFO
// that nobody reads a refusal instead of a hang.
vre_file_result write_in_place(const std::string& target, const uint8_t* data, size_t size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) return failure(ENXIO, "it is a FIFO (named pipe) that nobody is reading");
        return system_failure(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // Swapped for something else since it was looked at.
        ::close(fd);
        return failure(0, "the file changed while it was being opened");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const bool ok = write_all(fd, data, size);
    const int error = errno;
    if (::close(fd) != 0 && ok) return system_failure(errno);
    return ok ? success() : system_failure(error);
}

// A regular file, or none yet: a temporary file beside it, renamed over it when complete.
vre_file_result write_replacing(const std::string& target, const struct stat* old, const uint8_t* data, size_t size) {
    const std::string folder = folder_of(target);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A short prefix of the name, so that a long name still leaves room for the suffix.
    const std::string stem = folder + "/." + name.substr(0, 24) + ".";

    std::string temporary;
    int fd = -1;
    int slot = -1;
    for (int attempt = 0; fd < 0 && attempt < 32; ++attempt) {
        temporary = stem + unpredictable_suffix();
        signal_hold hold;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) slot = publish_temporary(temporary);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return system_failure(errno);

    bool ok = true;
    if (old) {
        // The owner where allowed (running as root), then the permission bits.
        const bool owner_kept = ::fchown(fd, old->st_uid, old->st_gid) == 0;
        (void)owner_kept;
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && write_all(fd, data, size) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    {
        signal_hold hold;
        if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) ::unlink(temporary.c_str());
        withdraw_temporary(slot);
    }
    if (!ok) return system_failure(error);
    // Make the rename itself durable; the data is already safe, so a failure here is not one.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return success();
}

} // namespace

vre_file_result vre_file_read(const char* path, size_t max_size, std::vector<uint8_t>& data) {
    data.clear();
    struct stat st;
    if (::stat(path, &st) != 0) return system_failure(errno);
    if (!S_ISREG(st.st_mode)) return kind_failure(st.st_mode);
    if (static_cast<unsigned long long>(st.st_size) > max_size) return too_large(st.st_size, max_size);

    // Without blocking, in case the node was swapped for a FIFO after the look above.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return system_failure(errno);
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return system_failure(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return kind_failure(st.st_mode);
    }
    if (static_cast<unsigned long long>(st.st_size) > max_size) {
        ::close(fd);
        return too_large(st.st_size, max_size);
    }

    // The size is a hint (some files report 0); one byte past the bound tells growth.
    const size_t limit = max_size < SIZE_MAX ? max_size + 1 : max_size;
    data.resize(std::min(limit, size_t(st.st_size) + 1));
    size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            if (data.size() >= limit) break;
            data.resize(std::min(limit, data.size() * 2));
        }
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            data.clear();
            return system_failure(error);
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > max_size) {
        data.clear();
        return too_large(got, max_size);
    }
    data.resize(got);
    return success();
}

vre_file_result vre_file_write(const char* path, const uint8_t* data, size_t size) {
    if (!path || !*path) return system_failure(ENOENT);
    std::string target;
    const vre_file_result resolved = resolve_links(path, target);
    if (!resolved.ok) return resolved;
    if (target.back() == '/') return failure(EISDIR, "the name ends in '/', so it names a folder");

    struct stat st;
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return system_failure(errno);
        return write_replacing(target, nullptr, data, size);
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return write_in_place(target, data, size);
    if (!S_ISREG(st.st_mode)) return kind_failure(st.st_mode);
    // A write-protected file stays protected, although its folder would allow replacing it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return system_failure(errno);
    return write_replacing(target, &st, data, size);
}

bool vre_file_same(const char* a, const char* b) {
    struct stat sa, sb;
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void vre_file_clean_up_on_signals() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (::sigaction(s, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_ending_signal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

void vre_file_remove_temporaries() {
    for (temporary_slot& slot : temporaries)
        if (slot.state.load() == slot_live) ::unlink(slot.path);
}

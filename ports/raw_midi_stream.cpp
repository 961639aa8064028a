#include "ports/raw_midi_stream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writing into a pipe whose reader has gone must report an error, not end the process.
void ignore_broken_pipes() {
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

bool is_stream_node(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
}

bool is_fifo(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool is_gone(int error) { return error == EPIPE || error == ENODEV || error == ENXIO || error == EIO; }

int64_t monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool VRERawMidiStream::inputAvailable(const std::string& path) { return is_stream_node(path); }

bool VRERawMidiStream::outputAvailable(const std::string& path) {
    if (!is_stream_node(path)) return false;
    if (!is_fifo(path)) return true;
    // Opening a FIFO's write end without blocking fails while it has no reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool VRERawMidiStream::openInput(const std::string& path) {
    if (in_fd_ >= 0 || !is_stream_node(path)) return false;
    const int flags = (end_ == End::device ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    in_fd_ = ::open(path.c_str(), flags);
    return in_fd_ >= 0;
}

bool VRERawMidiStream::openOutput(const std::string& path) {
    if (out_fd_ >= 0 || !is_stream_node(path)) return false;
    ignore_broken_pipes();
    const int flags = (end_ == End::device ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_CLOEXEC;
    out_fd_ = ::open(path.c_str(), flags);
    return out_fd_ >= 0;
}

bool VRERawMidiStream::start(Receive receive) {
    if (in_fd_ < 0 || running_.load()) return false;
    running_ = true;
    thread_ = std::thread([this, receive] { run(receive); });
    return true;
}

void VRERawMidiStream::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void VRERawMidiStream::close() {
    stop();
    std::lock_guard<std::mutex> guard(write_lock_);
    if (in_fd_ >= 0) ::close(in_fd_);
    if (out_fd_ >= 0) ::close(out_fd_);
    in_fd_ = out_fd_ = -1;
    rest_size_ = rest_done_ = 0;
}

void VRERawMidiStream::run(Receive receive) {
    uint8_t buffer[512];
    bool seen_data = false;
    while (running_.load()) {
        pollfd p{in_fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, 20);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
        if (n > 0) {
            seen_data = true;
            receive(buffer, unsigned(n));
            continue;
        }
        if (n == 0) {
            // A FIFO without writers. Before anything arrived that only means the other
            // end has not opened it yet; afterwards the other end has gone.
            if (seen_data && end_ == End::editor) {
                vanished_ = true;
                break;
            }
            ::usleep(20000);
            continue;
        }
        if (errno == EAGAIN || errno == EINTR) continue;
        if (is_gone(errno)) vanished_ = true;
        break;
    }
}

bool VRERawMidiStream::write(const uint8_t* bytes, unsigned size) {
    std::lock_guard<std::mutex> guard(write_lock_);
    if (out_fd_ < 0 || vanished_.load() || size > message_capacity) return false;
    if (size == 0) return true;
    const int64_t deadline = monotonic_ms() + full_wait_ms;
    // The rest of an earlier message goes first; while it cannot, this one is dropped whole.
    if (!pushRest(deadline) || rest_done_ < rest_size_) return false;
    while (true) {
        const ssize_t n = ::write(out_fd_, bytes, size);
        if (n > 0) {
            if (unsigned(n) == size) return true;
            // Taken in part (a device node, or a message longer than a pipe takes at once):
            // the rest must follow before anything else, however long the reader takes.
            std::memcpy(rest_.get(), bytes, size);
            rest_size_ = size;
            rest_done_ = unsigned(n);
            return pushRest(deadline);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN) {
            // Full: nobody is reading. A message that still cannot leave is lost whole, as on
            // a cable nobody listens to.
            if (!waitForRoom(deadline)) return false;
            continue;
        }
        if (is_gone(errno)) vanished_ = true;
        return false;
    }
}

bool VRERawMidiStream::flush() {
    std::lock_guard<std::mutex> guard(write_lock_);
    if (rest_done_ >= rest_size_) return true;
    if (out_fd_ < 0 || vanished_.load()) return false;
    writeRest();
    return rest_done_ >= rest_size_;
}

bool VRERawMidiStream::pushRest(int64_t deadline_ms) {
    while (rest_done_ < rest_size_) {
        if (!writeRest()) return false;
        if (rest_done_ < rest_size_ && !waitForRoom(deadline_ms)) break;
    }
    return true;
}

bool VRERawMidiStream::writeRest() {
    while (rest_done_ < rest_size_) {
        const ssize_t n = ::write(out_fd_, rest_.get() + rest_done_, rest_size_ - rest_done_);
        if (n > 0) {
            rest_done_ += unsigned(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN) return true;
        // The path is unusable: nobody will read the rest.
        if (is_gone(errno)) vanished_ = true;
        rest_size_ = rest_done_ = 0;
        return false;
    }
    rest_size_ = rest_done_ = 0;
    return true;
}

bool VRERawMidiStream::waitForRoom(int64_t deadline_ms) {
    const int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) return false;
    pollfd p{out_fd_, POLLOUT, 0};
    if (::poll(&p, 1, int(std::min<int64_t>(left, 10))) > 0) {
        // Some room, but not enough for the whole message: give the reader a moment.
        ::usleep(1000);
    }
    return true;
}

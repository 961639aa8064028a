// A raw MIDI byte stream over two paths: a Linux raw MIDI device node (such as
// /dev/snd/midiC1D0) or a pair of FIFOs. One side reads on its own thread and hands
// the bytes on as they arrive; the other writes whole messages.
//
// The device end holds both of its paths open for reading and writing, so it never
// sees an end of file and the editor's end can come and go. The editor's end opens
// its output without blocking, which fails while nobody reads the path; it treats
// the end of its input (after data has arrived), a broken pipe or a vanished device
// node as the port being unplugged.
//
// A message goes out whole or not at all: when the reader does not keep up, whole
// messages are dropped, and a message the path took only in part is finished before
// anything else is written, so the peer never sees a message cut short.
//
// Plain C++17 and POSIX.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class VRERawMidiStream {
public:
    enum class End { device, editor };
    using Receive = std::function<void(const uint8_t* bytes, unsigned size)>;

    // Longest message write() takes.
    static constexpr unsigned message_capacity = 16384;
    // How long write() waits for room before it drops a message.
    static constexpr int full_wait_ms = 50;

    explicit VRERawMidiStream(End end) : end_(end), rest_(new uint8_t[message_capacity]) {}
    ~VRERawMidiStream() { close(); }
    VRERawMidiStream(const VRERawMidiStream&) = delete;
    VRERawMidiStream& operator=(const VRERawMidiStream&) = delete;

    bool openInput(const std::string& path);
    bool openOutput(const std::string& path);
    // Starts the reading thread; receive runs on it.
    bool start(Receive receive);
    void stop();
    void close();

    // Writes a whole message, waiting up to full_wait_ms while the path is full. True when
    // the message is out, or partly out with its rest held to go first (flush() or the next
    // write() finishes it). False when none of it was written: the path stayed full, the
    // rest of an earlier message is still waiting, the message is longer than
    // message_capacity, or the path has gone (which also marks the stream vanished).
    // Safe to call from several threads.
    bool write(const uint8_t* bytes, unsigned size);
    // Writes what is left of a message the path took only in part, without waiting.
    // True when nothing is left.
    bool flush();

    bool vanished() const { return vanished_.load(); }
    bool isOpen() const { return in_fd_ >= 0 || out_fd_ >= 0; }

    // Whether a path can serve as an input now: it exists and is a FIFO or a device.
    static bool inputAvailable(const std::string& path);
    // Whether a path can serve as an output now; a FIFO needs a reader at its other end.
    static bool outputAvailable(const std::string& path);

private:
    void run(Receive receive);
    // Writes the held rest until the path takes no more; false on a path that has gone.
    bool writeRest();
    // Writes the held rest until it is out or deadline_ms passes; false on a path that has gone.
    bool pushRest(int64_t deadline_ms);
    // Waits for room until deadline_ms on the monotonic clock; false once it has passed.
    bool waitForRoom(int64_t deadline_ms);

    End end_;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> vanished_{false};

    std::mutex write_lock_;
    // The part of a message still to be written, rest_[rest_done_, rest_size_).
    std::unique_ptr<uint8_t[]> rest_;
    unsigned rest_size_ = 0;
    unsigned rest_done_ = 0;
};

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
// Plain C++17 and POSIX.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class VRERawMidiStream {
public:
    enum class End { device, editor };
    using Receive = std::function<void(const uint8_t* bytes, unsigned size)>;

    explicit VRERawMidiStream(End end) : end_(end) {}
    ~VRERawMidiStream() { close(); }
    VRERawMidiStream(const VRERawMidiStream&) = delete;
    VRERawMidiStream& operator=(const VRERawMidiStream&) = delete;

    bool openInput(const std::string& path);
    bool openOutput(const std::string& path);
    // Starts the reading thread; receive runs on it.
    bool start(Receive receive);
    void stop();
    void close();

    // Writes a whole message, waiting briefly while the path is full. False when it could
    // not be written; a path that has gone away also marks the stream vanished.
    bool write(const uint8_t* bytes, unsigned size);

    bool vanished() const { return vanished_.load(); }
    bool isOpen() const { return in_fd_ >= 0 || out_fd_ >= 0; }

    // Whether a path can serve as an input now: it exists and is a FIFO or a device.
    static bool inputAvailable(const std::string& path);
    // Whether a path can serve as an output now; a FIFO needs a reader at its other end.
    static bool outputAvailable(const std::string& path);

private:
    void run(Receive receive);

    End end_;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> vanished_{false};
};

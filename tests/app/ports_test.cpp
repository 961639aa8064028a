// The port layer: the built-in simulator and the raw byte stream, as the connection
// screen and the editor use them.

#include "app/ports.h"

#include "link/live_frame.h"
#include "link/remote_protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Records every message with the thread it arrived on.
struct Recorder : juce::MidiInputCallback {
    // Guards the fields below, because the port delivers on its own thread while the test thread
    // waits and reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> sysex; // data between F0 and F7
    bool onMessageThread = false;
    std::thread::id thread;

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m) override {
        std::lock_guard<std::mutex> guard(mutex);
        // Latched: a single delivery on the message thread keeps this true, however many later
        // messages arrive elsewhere. The thread id, by contrast, is that of the latest message.
        if (juce::MessageManager::getInstance()->isThisTheMessageThread()) onMessageThread = true;
        thread = std::this_thread::get_id();
        // Messages other than SysEx leave no entry, so a note in the stream does not count towards
        // waitFor.
        if (m.isSysEx()) sysex.emplace_back(m.getSysExData(), m.getSysExData() + m.getSysExDataSize());
        changed.notify_all();
    }

    // Counts from the recorder's construction, since nothing clears sysex: a test that already
    // holds 40 messages must wait for 41 to see a new one. The predicate also covers messages that
    // came before the call. With a short timeout it serves to show absence, at the price of
    // sitting out the whole timeout.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, timeout, [&] { return sysex.size() >= count; });
    }

    // Live payloads among the recorded messages.
    std::vector<Bytes> payloads() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<Bytes> out;
        for (const Bytes& s : sysex) {
            // Messages that do not read as a live frame are skipped, so the result can be shorter
            // than sysex; a handshake answer, for one, is left out.
            remote_packet_t packet;
            if (remote_frame_read(s.data(), (unsigned)s.size(), packet))
                out.emplace_back(packet.data, packet.data + packet.size);
        }
        return out;
    }
};

// Wraps a payload in a complete SysEx message. MidiMessage copies the bytes, so the local buffer
// may end with the call.
juce::MidiMessage live(const Bytes& payload) {
    uint8_t message[remote_message_capacity];
    const unsigned n = remote_frame_write(payload.data(), (unsigned)payload.size(), message, sizeof message);
    return juce::MidiMessage(message, (int)n);
}

bool listed(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& identifier) {
    for (const auto& d : list)
        if (d.identifier == identifier) return true;
    return false;
}

// Leaves the simulator switch at its default, which the tests need to be on. Without system ports
// the listing does not depend on the machine's MIDI devices.
VREMidiPortOptions simulatorOnly() {
    VREMidiPortOptions o;
    o.systemPorts = false;
    return o;
}

// Two named pipes in a folder of their own, removed with the object. Declare it before the ports
// that use it: locals are destroyed in reverse order, so the paths then outlast the ports.
struct FifoPair {
    std::string dir, a, b;
    FifoPair() {
        char templ[] = "/tmp/vre_ports_XXXXXX";
        dir = mkdtemp(templ);
        a = dir + "/a";
        b = dir + "/b";
        mkfifo(a.c_str(), 0600);
        mkfifo(b.c_str(), 0600);
    }
    ~FifoPair() {
        // Both names must go first, as rmdir removes only an empty folder.
        unlink(a.c_str());
        unlink(b.c_str());
        rmdir(dir.c_str());
    }
};

// Only the raw stream, over the two FIFOs in the given roles.
VREMidiPortOptions rawOnly(const std::string& in, const std::string& out) {
    // The roles are seen from the editor: in is the pipe it reads, out the one it writes.
    VREMidiPortOptions o;
    o.systemPorts = false;
    o.simulator = false;
    o.rawInputPath = in;
    o.rawOutputPath = out;
    return o;
}

// Polls until pred holds or two seconds have passed; returns pred's last value.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Asked once more after the loop, so a success right at the deadline still counts. It also
    // means pred runs again after it has already held, so a pred with side effects must bear a
    // repeat.
    return pred();
}

} // namespace

// The port layer is reached through static functions, so a configuration outlasts the test that
// set it. That is why a test configures its own ports before it lists or opens any.
TEST(Ports, SimulatorIsListedBothWays) {
    VREMidiPorts::configure(simulatorOnly());
    EXPECT_TRUE(listed(VREMidiPorts::getAvailableInputDevices(), VREMidiPortSimulatorIdentifier));
    EXPECT_TRUE(listed(VREMidiPorts::getAvailableOutputDevices(), VREMidiPortSimulatorIdentifier));
    // Index 0 is certain only because the system ports are off and no raw paths are given.
    EXPECT_EQ(VREMidiPorts::getAvailableInputDevices()[0].name, juce::String("Velorin Simulator"));

    VREMidiPortOptions none = simulatorOnly();
    none.simulator = false;
    VREMidiPorts::configure(none);
    EXPECT_FALSE(listed(VREMidiPorts::getAvailableInputDevices(), VREMidiPortSimulatorIdentifier));
    EXPECT_EQ(VREMidiPorts::openOutput(VREMidiPortSimulatorIdentifier), nullptr);
}

TEST(Ports, SimulatorAnswersInOrderOnItsOwnThread) {
    VREMidiPorts::configure(simulatorOnly());
    Recorder recorder;
    auto in = VREMidiPorts::openInput(VREMidiPortSimulatorIdentifier, &recorder);
    auto out = VREMidiPorts::openOutput(VREMidiPortSimulatorIdentifier);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // One input at a time.
    Recorder other;
    // Refused while the first input is still held, even though that one has not been started yet.
    EXPECT_EQ(VREMidiPorts::openInput(VREMidiPortSimulatorIdentifier, &other), nullptr);

    // Nothing is delivered before start.
    out->sendMessageNow(live({VRERemoteCommandPatch}));
    // The answer must be dropped, not kept for later: a dump delivered after start would come
    // ahead of the 40 below and shift every index.
    EXPECT_FALSE(recorder.waitFor(1, 100ms));
    in->start();

    // Every select makes the device send that patch's dump: the dumps must come back in order.
    const int count = 40;
    // Sent without waiting for answers, so the device has to queue the requests and keep their
    // order.
    for (int i = 0; i < count; ++i) out->sendMessageNow(live({VRERemoteCommandSelectPatch, (uint8_t)i}));
    ASSERT_TRUE(recorder.waitFor((size_t)count));
    const std::vector<Bytes> answers = recorder.payloads();
    ASSERT_EQ(answers.size(), (size_t)count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(answers[(size_t)i].size(), remote_patch_dump_size);
        // Byte 1 of a dump carries the patch number, so the answer at index i must name patch i.
        EXPECT_EQ(answers[(size_t)i][1], i);
    }
    EXPECT_FALSE(recorder.onMessageThread);
    // Rules out delivery from inside sendMessageNow, which would run the callback on the sending
    // thread.
    EXPECT_NE(recorder.thread, std::this_thread::get_id());

    // After stop nothing more arrives.
    in->stop();
    out->sendMessageNow(live({VRERemoteCommandPatch}));
    // The 40 earlier dumps are still recorded, so only a 41st message would show that stop was
    // ignored.
    EXPECT_FALSE(recorder.waitFor((size_t)count + 1, 100ms));
}

TEST(Ports, SimulatorHandshakeAndChunkedBank) {
    VREMidiPorts::configure(simulatorOnly());
    Recorder recorder;
    auto in = VREMidiPorts::openInput(VREMidiPortSimulatorIdentifier, &recorder);
    auto out = VREMidiPorts::openOutput(VREMidiPortSimulatorIdentifier);
    in->start();
    uint8_t request[remote_handshake_request_size];
    // The inner call fills request and returns its length. Arguments are evaluated before the
    // constructor starts, so it copies the finished bytes.
    out->sendMessageNow(juce::MidiMessage(request, (int)remote_build_handshake_request(request)));
    ASSERT_TRUE(recorder.waitFor(1));
    {
        // sysex is read directly here, not through payloads(), so the lock has to be taken by
        // hand.
        std::lock_guard<std::mutex> guard(recorder.mutex);
        char version[remote_handshake_version_max + 1];
        ASSERT_TRUE(
            remote_parse_handshake_answer(recorder.sysex[0].data(), (unsigned)recorder.sysex[0].size(), version));
        EXPECT_STREQ(version, "1.2.0");
    }
    out->sendMessageNow(live({VRERemoteCommandBank}));
    // The handshake answer is still in the recorder and counts as 1; the bank dump must add at
    // least 27 messages, 28 in all.
    ASSERT_TRUE(recorder.waitFor(1 + 27));
}

TEST(Ports, VanishedSimulatorLeavesTheListing) {
    VREMidiPorts::configure(simulatorOnly());
    Recorder recorder;
    auto in = VREMidiPorts::openInput(VREMidiPortSimulatorIdentifier, &recorder);
    auto out = VREMidiPorts::openOutput(VREMidiPortSimulatorIdentifier);
    in->start();
    // Unplugs the device while both ports are open, so the checks cover the listing as well as
    // handles that outlive their device.
    VREMidiPorts::withSimulator([](VRESimDevice& device, uint32_t) { device.disappear(); });
    EXPECT_FALSE(listed(VREMidiPorts::getAvailableInputDevices(), VREMidiPortSimulatorIdentifier));
    EXPECT_FALSE(listed(VREMidiPorts::getAvailableOutputDevices(), VREMidiPortSimulatorIdentifier));
    out->sendMessageNow(live({VRERemoteCommandPatch}));
    EXPECT_FALSE(recorder.waitFor(1, 100ms));
    // The old ports are closed before the new configuration, so no handle to the vanished device
    // is left when the fresh one appears.
    in.reset();
    out.reset();
    // A new configuration plugs a fresh device in.
    VREMidiPorts::configure(simulatorOnly());
    EXPECT_TRUE(listed(VREMidiPorts::getAvailableInputDevices(), VREMidiPortSimulatorIdentifier));
}

TEST(Ports, RawStreamSplitsOddSizedReads) {
    FifoPair fifos;
    VREMidiPorts::configure(rawOnly(fifos.a, fifos.b));
    const juce::String inId = VREMidiPortRawInputPrefix + juce::String(fifos.a);
    // The input is listed before anyone writes to the pipe. The output differs: it needs a reader
    // at the other end first.
    ASSERT_TRUE(listed(VREMidiPorts::getAvailableInputDevices(), inId));

    Recorder recorder;
    auto in = VREMidiPorts::openInput(inId, &recorder);
    ASSERT_NE(in, nullptr);
    in->start();
    // Opening a FIFO for writing blocks until somebody has it open for reading, so this has to
    // come after the input is opened and started.
    const int writer = open(fifos.a.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);

    // Three messages with a note and clock bytes between and inside them.
    const Bytes stream = {0xF0, 0x71, 0x01, 0x02, 0xF8, 0x03, 0xF7, 0x90, 0x40, 0x7F, 0xF0, 0x71, 0x05,
                          0xF7, 0xF0, 0x00, 0x56, 0x52, 0x71, 0x00, '1',  '.',  '2',  '.',  '0',  0xF7};
    // The 26 bytes go out as 1, 2, 3, 5, 7 and the remaining 8. The cuts fall inside messages: the
    // first write is a lone F0, the fourth holds the end of message one, the whole note and the F0
    // of message two, and the fifth stops in the middle of message three.
    const size_t pieces[] = {1, 2, 3, 5, 7, 11};
    size_t pos = 0;
    for (int k = 0; pos < stream.size(); ++k) {
        const size_t n = std::min(pieces[k % 6], stream.size() - pos);
        ASSERT_EQ(write(writer, stream.data() + pos, n), (ssize_t)n);
        pos += n;
        // Gives the reader time to take each piece by itself; written back to back, the pipe could
        // hand over several as one read.
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_TRUE(recorder.waitFor(3));
    {
        std::lock_guard<std::mutex> guard(recorder.mutex);
        ASSERT_EQ(recorder.sysex.size(), 3u);
        // The F8 that stood between 02 and 03 must not end the message or show up in its data.
        EXPECT_EQ(recorder.sysex[0], (Bytes{0x71, 0x01, 0x02, 0x03}));
        EXPECT_EQ(recorder.sysex[1], (Bytes{0x71, 0x05}));
        // Ten bytes lie between the last F0 and its F7, so a message cut across two writes loses
        // nothing.
        EXPECT_EQ(recorder.sysex[2].size(), 10u);
        EXPECT_FALSE(recorder.onMessageThread);
    }

    // The writer goes away: the input has vanished and leaves the listing.
    close(writer);
    // Polled, because the reading side finds the end of the stream in its own time.
    EXPECT_TRUE(eventually([&] { return !listed(VREMidiPorts::getAvailableInputDevices(), inId); }));
}

TEST(Ports, RawOutputNeedsAReader) {
    FifoPair fifos;
    VREMidiPorts::configure(rawOnly(fifos.a, fifos.b));
    const juce::String outId = VREMidiPortRawOutputPrefix + juce::String(fifos.b);
    EXPECT_FALSE(listed(VREMidiPorts::getAvailableOutputDevices(), outId));
    EXPECT_EQ(VREMidiPorts::openOutput(outId), nullptr);

    // Without O_NONBLOCK this open would wait for a writer, and the output is opened only further
    // down on this same thread.
    const int reader = open(fifos.b.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(listed(VREMidiPorts::getAvailableOutputDevices(), outId));
    auto out = VREMidiPorts::openOutput(outId);
    ASSERT_NE(out, nullptr);
    out->sendMessageNow(live({VRERemoteCommandBank}));
    uint8_t buffer[16] = {};
    // The read does not wait, so sendMessageNow must have written the whole frame before it
    // returned. The one-byte payload takes five bytes on the wire.
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(buffer[2], 0x62); // 0x81 escaped

    // The reader goes away: the next write fails and the port leaves the listing.
    close(reader);
    // Writing to a pipe without readers raises SIGPIPE, which by default ends the process, so
    // getting past this line is part of the test.
    out->sendMessageNow(live({VRERemoteCommandBank}));
    EXPECT_FALSE(listed(VREMidiPorts::getAvailableOutputDevices(), outId));
}

TEST(Ports, CommandLineChoosesThePorts) {
    struct Case {
        const char* line;
        bool ok, simulator, raw;
    };
    // An empty line is valid and selects nothing. With both kinds given, the raw stream wins over
    // the simulator. One path without the other is an error, and in the last case the option name
    // --midi-out must not be taken for the input path.
    const Case cases[] = {
        {"", true, false, false},
        {"--simulator", true, true, false},
        {"--midi-in /tmp/x --midi-out /tmp/y", true, false, true},
        {"--simulator --midi-in /tmp/x --midi-out /tmp/y", true, false, true},
        {"--midi-in /tmp/x", false, false, false},
        {"--midi-in --midi-out /tmp/y", false, false, false},
    };
    for (const Case& c : cases) {
        VREMidiPortOptions o;
        juce::String error;
        const bool ok = VREMidiPorts::parseCommandLine(juce::StringArray::fromTokens(c.line, true), o, error);
        EXPECT_EQ(ok, c.ok) << c.line;
        // On refusal only the error text is checked; the options are not looked at.
        if (!ok) {
            EXPECT_TRUE(error.isNotEmpty()) << c.line;
            continue;
        }
        EXPECT_EQ(o.connectToSimulator, c.simulator) << c.line;
        EXPECT_EQ(o.connectToRawStream, c.raw) << c.line;
    }
    VREMidiPortOptions o;
    juce::String error;
    VREMidiPorts::parseCommandLine(juce::StringArray::fromTokens("--midi-in /tmp/x --midi-out /tmp/y", true), o, error);
    VREMidiPorts::configure(o);
    // The test creates nothing at these paths: the preferred ports follow from the options, not
    // from what is present.
    EXPECT_EQ(VREMidiPorts::preferredInput().identifier, VREMidiPortRawInputPrefix + juce::String("/tmp/x"));
    EXPECT_EQ(VREMidiPorts::preferredOutput().identifier, VREMidiPortRawOutputPrefix + juce::String("/tmp/y"));
}

TEST(Ports, DeviceSimProcessThroughTheRawStreamPort) {
    FifoPair fifos; // a: editor to device, b: device to editor
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child sends its stdout to /dev/null to keep the test report readable, then becomes the
    // device program. _exit is reached only if that fails, and it skips the exit handlers and
    // buffered output inherited from the test process.
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(VRE_DEVICESIM_BINARY, VRE_DEVICESIM_BINARY, "--in", fifos.a.c_str(), "--out", fifos.b.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    // Crossed on purpose: the device writes b and reads a, so the editor reads b and writes a.
    VREMidiPorts::configure(rawOnly(fifos.b, fifos.a));
    const juce::String inId = VREMidiPortRawInputPrefix + juce::String(fifos.b);
    const juce::String outId = VREMidiPortRawOutputPrefix + juce::String(fifos.a);
    // The output is listed only once the device has opened its reading end, which makes this the
    // sign that the process is up.
    ASSERT_TRUE(eventually([&] { return listed(VREMidiPorts::getAvailableOutputDevices(), outId); }, 5000ms));

    Recorder recorder;
    auto in = VREMidiPorts::openInput(inId, &recorder);
    auto out = VREMidiPorts::openOutput(outId);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    in->start();
    uint8_t request[remote_handshake_request_size];
    out->sendMessageNow(juce::MidiMessage(request, (int)remote_build_handshake_request(request)));
    out->sendMessageNow(live({VRERemoteCommandPatch}));
    ASSERT_TRUE(recorder.waitFor(2));
    const std::vector<Bytes> payloads = recorder.payloads();
    // Two messages came back but only one payload, as the handshake answer is not a live frame.
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].size(), remote_patch_dump_size);

    // The device process ends: both ports vanish from the listings.
    kill(pid, SIGTERM);
    bool ended = false;
    eventually(
        [&] {
            // ended is remembered because eventually calls this again after success, and a second
            // waitpid on a child already reaped would return -1.
            if (!ended) ended = waitpid(pid, nullptr, WNOHANG) == pid;
            return ended;
        },
        5000ms);
    // Leaves no child behind when SIGTERM was not enough; the blocking waitpid reaps it.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the simulator did not end on SIGTERM";
    // The output learns of the lost reader by writing, so something is sent before the listing is
    // checked.
    out->sendMessageNow(live({VRERemoteCommandPatch}));
    EXPECT_TRUE(eventually([&] { return !listed(VREMidiPorts::getAvailableInputDevices(), inId); }));
    EXPECT_TRUE(eventually([&] { return !listed(VREMidiPorts::getAvailableOutputDevices(), outId); }));
}

// velorin-devicesim as its own process on two FIFOs, driven through the editor's end
// of a raw MIDI stream.

#include "chop.h"
#include "live_frame.h"
#include "midi_sysex.h"
#include "raw_midi_stream.h"
#include "remote_protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Collects what arrives on the editor's input: live payloads (chunks reassembled) and
// other SysEx messages.
struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> payloads;
    std::vector<Bytes> foreign;
    midi_sysex_buffer<4096> splitter;
    chop_reader_buffered<8192> chunks;

    void take(const uint8_t* bytes, unsigned size) {
        std::lock_guard<std::mutex> guard(mutex);
        for (unsigned i = 0; i < size; ++i)
            splitter.process(bytes[i], [this](const uint8_t* data, unsigned n, bool error) {
                if (error) return;
                remote_packet_t packet;
                if (!remote_frame_read(data, n, packet)) {
                    foreign.emplace_back(data, data + n);
                } else if (packet.data[0] == VRERemoteCommandChunk) {
                    if (packet.size >= 2 && chunks.process(packet.data + 1, packet.size - 1))
                        payloads.emplace_back(chunks.data(), chunks.data() + chunks.size());
                } else {
                    payloads.emplace_back(packet.data, packet.data + packet.size);
                }
            });
        changed.notify_all();
    }

    template <typename Pred>
    bool wait(Pred pred, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, timeout, [&] { return pred(); });
    }
};

class DeviceSimProcess : public ::testing::Test {
protected:
    std::string dir, to_device, from_device;
    pid_t pid = -1;

    void SetUp() override {
        char templ[] = "/tmp/vre_devicesim_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        to_device = dir + "/to_device";
        from_device = dir + "/from_device";
        ASSERT_EQ(mkfifo(to_device.c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(from_device.c_str(), 0600), 0);
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        unlink(to_device.c_str());
        unlink(from_device.c_str());
        rmdir(dir.c_str());
    }

    void launch(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {VRE_DEVICESIM_PATH, "--in", to_device, "--out", from_device};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            freopen("/dev/null", "w", stdout);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The device is there once its input has a reader.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!VRERawMidiStream::outputAvailable(to_device) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(VRERawMidiStream::outputAvailable(to_device));
    }

    // The editor's end of the stream, with what arrives on it.
    VRERawMidiStream editor{VRERawMidiStream::End::editor};
    Inbox inbox;

    void connect() {
        ASSERT_TRUE(editor.openInput(from_device));
        ASSERT_TRUE(editor.openOutput(to_device));
        ASSERT_TRUE(editor.start([this](const uint8_t* b, unsigned n) { inbox.take(b, n); }));
    }

    static void send(VRERawMidiStream& stream, const Bytes& payload) {
        uint8_t message[remote_message_capacity];
        const unsigned n = remote_frame_write(payload.data(), unsigned(payload.size()), message, sizeof message);
        ASSERT_TRUE(stream.write(message, n));
    }
};

TEST_F(DeviceSimProcess, AnswersAcrossTheProcessBoundary) {
    launch({"--seed", "5"});
    connect();

    uint8_t request[remote_handshake_request_size];
    ASSERT_TRUE(editor.write(request, remote_build_handshake_request(request)));
    ASSERT_TRUE(inbox.wait([&] { return !inbox.foreign.empty(); }));
    {
        char version[remote_handshake_version_max + 1];
        std::lock_guard<std::mutex> guard(inbox.mutex);
        ASSERT_TRUE(remote_parse_handshake_answer(inbox.foreign[0].data(), unsigned(inbox.foreign[0].size()), version));
        EXPECT_STREQ(version, "1.2.0");
    }

    send(editor, {VRERemoteCommandBank});
    send(editor, {VRERemoteCommandPatch});
    ASSERT_TRUE(inbox.wait([&] { return inbox.payloads.size() >= 2; }));
    {
        std::lock_guard<std::mutex> guard(inbox.mutex);
        EXPECT_EQ(inbox.payloads[0].size(), remote_bank_metadata_size);
        EXPECT_EQ(inbox.payloads[1].size(), remote_patch_dump_size);
        inbox.payloads.clear();
    }

    // A keep-alive gets no answer; the next request still does.
    const uint8_t keep_alive[] = {0xF0, 0x71, 0xF7};
    ASSERT_TRUE(editor.write(keep_alive, sizeof keep_alive));
    send(editor, {VRERemoteCommandSnapshot});
    ASSERT_TRUE(inbox.wait([&] { return !inbox.payloads.empty(); }));
    {
        std::lock_guard<std::mutex> guard(inbox.mutex);
        EXPECT_EQ(inbox.payloads[0][0], VRERemoteCommandSnapshot);
        EXPECT_EQ(inbox.payloads.size(), 1u);
    }
    EXPECT_FALSE(editor.vanished());
}

TEST_F(DeviceSimProcess, APersonOnTheDeviceTurnsKnobs) {
    launch({"--knob-every", "20"});
    connect();
    // Unasked, module updates arrive.
    ASSERT_TRUE(inbox.wait([&] { return inbox.payloads.size() >= 3; }));
    std::lock_guard<std::mutex> guard(inbox.mutex);
    for (const Bytes& p : inbox.payloads) {
        remote_module_update_t update;
        EXPECT_TRUE(remote_parse_module_update(p.data(), unsigned(p.size()), update));
    }
}

TEST_F(DeviceSimProcess, AVanishedDeviceIsNoticed) {
    launch({"--disappear-after", "1500"});
    connect();
    send(editor, {VRERemoteCommandPatch});
    ASSERT_TRUE(inbox.wait([&] { return !inbox.payloads.empty(); }));

    // The process ends by itself; both paths lose their other end.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!editor.vanished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(editor.vanished());
    EXPECT_FALSE(VRERawMidiStream::outputAvailable(to_device));
}

TEST_F(DeviceSimProcess, RefusesBadArguments) {
    const std::string cmd = std::string(VRE_DEVICESIM_PATH) + " --in " + to_device + " --drop 2 >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace

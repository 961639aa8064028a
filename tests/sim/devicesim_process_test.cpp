// velorin-devicesim as its own process on two FIFOs, driven through the editor's end
// of a raw MIDI stream.

#include "link/chop.h"
#include "link/live_frame.h"
#include "link/midi_sysex.h"
#include "ports/raw_midi_stream.h"
#include "link/remote_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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

// Waits for child pid to end, at most limit; one still running then is killed (SIGKILL
// cannot be ignored) and false returned.
bool waitChild(pid_t pid, int& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // With WNOHANG waitpid gives 0 while the child still runs and reaps it once it has ended, so a
    // pid that went through here must not be waited for or signalled again.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The kill only requests the end; this blocking wait collects the child so no zombie
            // stays behind.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Collects what arrives on the editor's input: live payloads (chunks reassembled) and
// other SysEx messages.
struct Inbox {
    // Held by take while it fills the vectors. Test code locks it as well before it reads or
    // clears them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> payloads;
    std::vector<Bytes> foreign;
    // Splitter and chunks keep their state between calls of take, so a message or a chunked
    // payload may be spread over several reads.
    midi_sysex_buffer<4096> splitter;
    chop_reader_buffered<8192> chunks;

    // Feeds the bytes one at a time to the splitter, whose callback sorts each complete message:
    // damaged ones are dropped, those that are not remote frames go whole to foreign, chunks are
    // joined, and other packets go to payloads as they are.
    void take(const uint8_t* bytes, unsigned size) {
        std::lock_guard<std::mutex> guard(mutex);
        for (unsigned i = 0; i < size; ++i)
            splitter.process(bytes[i], [this](const uint8_t* data, unsigned n, bool error) {
                if (error) return;
                remote_packet_t packet;
                if (!remote_frame_read(data, n, packet)) {
                    foreign.emplace_back(data, data + n);
                } else if (packet.data[0] == VRERemoteCommandChunk) {
                    // Byte 0 is the command, so the chunk itself starts at byte 1 and a packet of
                    // size 1 carries none. A payload is stored when process reports that its last
                    // chunk has come.
                    if (packet.size >= 2 && chunks.process(packet.data + 1, packet.size - 1))
                        payloads.emplace_back(chunks.data(), chunks.data() + chunks.size());
                } else {
                    payloads.emplace_back(packet.data, packet.data + packet.size);
                }
            });
        changed.notify_all();
    }

    // The predicate runs with the mutex held, so it must not lock it itself. The lock is released
    // on return, so a caller locks again to look at the vectors. False means the timeout passed
    // first.
    template <typename Pred>
    bool wait(Pred pred, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock<std::mutex> guard(mutex);
        // wait_for checks the predicate before it sleeps, so messages that came before the call
        // count too.
        return changed.wait_for(guard, timeout, [&] { return pred(); });
    }
};

// Gives each test its own folder with two FIFOs, named from the device's side. A test calls
// launch, then connect, and talks through editor and inbox; TearDown ends whatever child is still
// recorded in pid. Tests of refused arguments use run instead, which leaves pid alone.
class DeviceSimProcess : public ::testing::Test {
protected:
    std::string dir, to_device, from_device;
    // Above 0 while a launched child has yet to be reaped. A test that reaps it itself must set
    // -1, or TearDown would signal a pid that is no longer its child.
    pid_t pid = -1;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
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
            int status = 0;
            EXPECT_TRUE(waitChild(pid, status, 5s)) << "the simulator did not end on SIGTERM";
        }
        // The chmod comes first because rm cannot empty a folder whose owner lacks the rights to
        // it.
        const std::string cmd = "chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    struct Outcome {
        bool finished = false; // within the time limit
        int code = -1;         // exit status
        std::string err;       // what it wrote to standard error
    };

    // Runs the simulator with args to its end, as an unprivileged user if asked and
    // running as root; one still running after the limit is killed.
    static Outcome run(const std::vector<std::string>& args, bool unprivileged = false) {
        int pipe_fds[2];
        EXPECT_EQ(pipe(pipe_fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::string> all = {VRE_DEVICESIM_PATH};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // argv points into the strings of all, which must stay unchanged from here to execv.
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            dup2(pipe_fds[1], 2);
            freopen("/dev/null", "w", stdout);
            // The group is changed first, since after setuid the process no longer has the right
            // to do it. Status 99 keeps a failure here apart from the simulator's own codes and
            // from the 127 of a failed execv.
            if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and the stdio buffers that the fork copied from the
            // test process.
            _exit(127);
        }
        // The read loop below ends when no write end is open any more, so the parent's copy must
        // be closed or the loop would never see the end.
        close(pipe_fds[1]);
        Outcome o;
        int status = 0;
        if (!waitChild(child, status, 5s)) {
            close(pipe_fds[0]);
            return o;
        }
        o.finished = true;
        // A child ended by a signal has no exit status and is given as -1, which matches no
        // expected code.
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        char buffer[4096];
        for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) o.err.append(buffer, size_t(n));
        close(pipe_fds[0]);
        return o;
    }

    // Starts the simulator on the two FIFOs and leaves it running, with its pid kept for TearDown.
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
        // The child opens its input some time after the fork, hence the polling. If execv failed
        // no reader ever appears, and the assertion below reports it after 5 seconds.
        while (!VRERawMidiStream::outputAvailable(to_device) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(VRERawMidiStream::outputAvailable(to_device));
    }

    // The editor's end of the stream, with what arrives on it.
    VRERawMidiStream editor{VRERawMidiStream::End::editor};
    Inbox inbox;

    void connect() {
        // The paths are named from the device's side, so the editor reads from_device and writes
        // to_device.
        ASSERT_TRUE(editor.openInput(from_device));
        ASSERT_TRUE(editor.openOutput(to_device));
        ASSERT_TRUE(editor.start([this](const uint8_t* b, unsigned n) { inbox.take(b, n); }));
    }

    // Frames a payload as a remote message. Messages with another form, such as the handshake and
    // the keep-alive, are written to the stream directly.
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
    // The handshake answer is not a remote frame, so it lands in foreign rather than in payloads.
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
        // Cleared so that the next wait is met by new payloads alone.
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
        // An answer to the keep-alive would have come ahead of the snapshot, so a single payload
        // shows there was none.
        EXPECT_EQ(inbox.payloads.size(), 1u);
    }
    EXPECT_FALSE(editor.vanished());
}

// The device's choices are flags: asked to wait for the editor's request after a patch
// change and to confirm saves without a name, the answer to a save sent right after a
// selection comes first and alone; the patch comes when asked for.
TEST_F(DeviceSimProcess, TheDevicesChoicesAreFlags) {
    launch({"--dump-when-asked", "--saved-without-name"});
    connect();
    send(editor, {VRERemoteCommandSelectPatch, 5});
    send(editor, {VRERemoteCommandSave});
    ASSERT_TRUE(inbox.wait([&] { return !inbox.payloads.empty(); }));
    {
        std::lock_guard<std::mutex> guard(inbox.mutex);
        // A dump sent by itself after the selection would be payload 0 here. The lone command byte
        // shows that the save was confirmed without a name.
        EXPECT_EQ(inbox.payloads[0], (Bytes{VRERemoteCommandSave}));
        inbox.payloads.clear();
    }
    send(editor, {VRERemoteCommandPatch});
    ASSERT_TRUE(inbox.wait([&] { return !inbox.payloads.empty(); }));
    std::lock_guard<std::mutex> guard(inbox.mutex);
    ASSERT_EQ(inbox.payloads[0].size(), remote_patch_dump_size);
    // Byte 1 of the dump is the patch number, here the 5 selected above, so the selection took
    // effect although no dump announced it.
    EXPECT_EQ(inbox.payloads[0][1], 5);
}

TEST_F(DeviceSimProcess, APersonOnTheDeviceTurnsKnobs) {
    launch({"--knob-every", "20"});
    connect();
    // Unasked, module updates arrive.
    ASSERT_TRUE(inbox.wait([&] { return inbox.payloads.size() >= 3; }));
    // Held through the loop, because updates keep arriving and would otherwise grow the vector
    // while it is being read.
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
    // An answer first proves that the link worked before the device went away.
    ASSERT_TRUE(inbox.wait([&] { return !inbox.payloads.empty(); }));

    // The process ends by itself; both paths lose their other end.
    int status = 0;
    const bool ended = waitChild(pid, status, 10s);
    // Reset before the assertion, since a failing ASSERT leaves the test at once and TearDown
    // would then signal a reaped pid.
    pid = -1;
    ASSERT_TRUE(ended) << "the simulator did not vanish";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The stream may notice the loss a little after the process has ended, so it gets up to 2
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!editor.vanished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(editor.vanished());
    EXPECT_FALSE(VRERawMidiStream::outputAvailable(to_device));
}

TEST_F(DeviceSimProcess, RefusesBadOptionsSayingWhichAndWhy) {
    const std::vector<std::string> paths = {"--in", to_device, "--out", from_device};
    struct Case {
        std::vector<std::string> args; // after the two paths unless it names them itself
        // In the table 2 stands for a mistake in the options themselves and 1 for well-formed
        // options whose path cannot be opened.
        int code;
        std::string words;
    } cases[] = {
        {{"--drop", "2"}, 2, "--drop takes a fraction from 0 to 1, not \"2\""},
        {{"--corrupt", ""}, 2, "--corrupt takes a fraction from 0 to 1, not \"\""},
        {{"--seed", "-1"}, 2, "--seed takes a whole number from 0 to 4294967295, not \"-1\""},
        {{"--seed", "99999999999999999999"}, 2, "--seed takes a whole number"},
        {{"--random-patches", "201"}, 2, "--random-patches takes a count from 0 to 200, not \"201\""},
        {{"--knob-every", "0"}, 2, "--knob-every takes milliseconds from 1 to 3600000"},
        {{"--delay", "5ms"}, 2, "--delay takes milliseconds from 0 to 60000, not \"5ms\""},
        {{"--version", std::string(65, 'v')}, 2, "--version takes a text of 1 to 64 characters"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"stray"}, 2, "unexpected argument \"stray\""},
        {{"--bank"}, 2, "--bank needs a value"},
        {{"--in", to_device}, 2, "--out is missing"},
        {{"--in", dir, "--out", from_device}, 1, "cannot open " + dir + " for reading (it is not a FIFO"},
        {{"--in", to_device, "--out", dir + "/none"}, 1, "for writing (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<std::string> args = c.args;
        // {"--drop", "2"} becomes --in, --out and their paths followed by --drop 2, so the option
        // under test is the sole mistake. Cases that start with --in are run as they stand.
        if (c.args.empty() || c.args[0] != "--in") args.insert(args.begin(), paths.begin(), paths.end());
        const Outcome o = run(args);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.code, c.code);
        EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
    }
}

// Every --bank that exists but cannot be used stops the simulator at once with the
// reason, and stays exactly as it was: it is never replaced by a fresh bank.
TEST_F(DeviceSimProcess, AnUnusableBankFileStopsItAndIsLeftAlone) {
    // mkdtemp makes the folder with mode 0700. Another user could not enter it, and the refusal
    // would come from the folder instead of the file's own mode.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // for the unprivileged case
    auto put = [&](const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        const std::string p = dir + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // Set after writing, so that mode 0 does not hinder the writing and the umask does not
        // alter the result.
        chmod(p.c_str(), mode);
        return p;
    };
    auto read_all = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // With the two leading bytes this makes 204800, the size of a saved bank, so the full-size
    // cases fail for their first bytes or mode and not for their length. The truncated case has 2
    // + 100000 = 100002 bytes.
    const std::string bank_body(204798, '\x80');
    const std::string sparse = dir + "/sparse";
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
    // Gives the file a size of 2 * 2^30 = 2147483648 bytes without writing data, so it takes
    // hardly any disk space. The cast to off_t keeps the shift from overflowing an int.
    ASSERT_EQ(ftruncate(fd, off_t(2) << 30), 0);
    close(fd);
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang; run's time
    // limit would show that as "blocked".
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    struct Case {
        std::string path;
        const char* reason;
        // Root can read a file whatever its mode, so the mode 0 case has to give up root to be
        // refused.
        bool unprivileged;
    } cases[] = {
        {put("text", "not a bank"), "too short for a bank file (10 bytes", false},
        {put("truncated", "B\x01" + bank_body.substr(0, 100000)), "too short for a bank file (100002 bytes", false},
        {put("newer", "B\x7f" + bank_body), "written by a newer version (format 127", false},
        {put("patch", "P\x01" + bank_body), "not a bank file", false},
        {put("secret", "B\x01" + bank_body, 0), "Permission denied", true},
        {dir + "/fifo", "FIFO", false},
        {dir + "/folder", "folder", false},
        {dir + "/zero", "character device", false},
        {sparse, "too large (2147483648 bytes", false},
        {dir + "/no folder/bank", "neither the file nor its folder exists", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat before;
        // lstat looks at the link itself, so for zero it is the link that must stay unchanged, not
        // the device behind it.
        const bool exists = lstat(c.path.c_str(), &before) == 0;
        std::string bytes_before;
        // Contents are kept for small regular files alone: reading the FIFO would block, and the
        // sparse file would fill 2 GiB of memory.
        if (exists && S_ISREG(before.st_mode) && before.st_size < 1000000) bytes_before = read_all(c.path);
        const Outcome o = run({"--in", to_device, "--out", from_device, "--bank", c.path}, c.unprivileged);
        ASSERT_TRUE(o.finished) << "blocked";
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find("cannot load the bank from " + c.path + ": "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("left as it is"), std::string::npos);
        struct stat after;
        // A path that did not exist before must not have been created either.
        ASSERT_EQ(lstat(c.path.c_str(), &after) == 0, exists);
        if (!exists) continue;
        // A new file renamed over the old one could have the same bytes but would have another
        // inode; a rewrite in place would show in the modification time.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (!bytes_before.empty()) {
            EXPECT_EQ(read_all(c.path), bytes_before);
        }
    }
}

// A missing bank file is created by the first save, with the usual mode and nothing
// left beside it; the ending signals end the simulator normally.
TEST_F(DeviceSimProcess, AMissingBankIsCreatedAndEndingSignalsEndIt) {
    const std::string bank = dir + "/new.velorin-bank";
    // SIGTERM has to come first: its round creates the bank, and the two later launches start with
    // that file in place.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        launch({"--bank", bank});
        if (signal == SIGTERM) {
            connect();
            send(editor, {VRERemoteCommandSave});
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            struct stat st;
            // The save happens in the other process, so the file is polled until it has its full
            // size. st is read only after stat has succeeded.
            while ((stat(bank.c_str(), &st) != 0 || st.st_size != 204800) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            ASSERT_EQ(stat(bank.c_str(), &st), 0);
            EXPECT_EQ(st.st_size, 204800);
        }
        kill(pid, signal);
        int status = 0;
        EXPECT_TRUE(waitChild(pid, status, 5s));
        // A process that a signal kills outright does not count as exited, so this holds only if
        // the simulator catches the signal and ends with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Already reaped; the next launch sets it again, and after the last round TearDown finds
        // nothing to end.
        pid = -1;
        editor.close();
    }
    DIR* d = opendir(dir.c_str());
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order, so the names are sorted before the exact comparison, in which
    // a leftover temporary file would show up.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"from_device", "new.velorin-bank", "to_device"}));
}

} // namespace

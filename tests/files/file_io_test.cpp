// The file module on real files, links, FIFOs and devices in a fresh folder per test.
// Anything that could block runs in a child process with a time limit, so a fault
// shows as a failed test instead of a hung run.

#include "files/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

struct Child {
    bool finished = false; // within the time limit
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Waits for child pid to end, at most limit; one still running then is killed (SIGKILL
// cannot be ignored) and false returned.
bool wait_child(pid_t pid, int& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Runs body in a child process; its return value is the exit status. A child still
// running after the limit is killed and reported as not finished.
Child run_child(const std::function<int()>& body, std::chrono::milliseconds limit = 5000ms) {
    Child result;
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (!wait_child(pid, status, limit)) return result;
    result.finished = true;
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Runs body as an unprivileged user when the tests run as root, whom permissions do not stop.
int as_unprivileged(const std::function<int()>& body) {
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 99;
    return body();
}

class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vre_files_test_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        ::chmod(dir_.c_str(), 0777); // so that the unprivileged children can work in it
    }
    void TearDown() override {
        const std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        const std::string p = path(name);
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::fchmod(fd, mode);
        ::close(fd);
        return p;
    }

    static std::string contents(const std::string& p) {
        std::string text;
        const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return "<unreadable>";
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        ::close(fd);
        return text;
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir_.c_str());
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

    static mode_t mode_of(const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
    }

    static vre_file_result write_text(const std::string& p, const std::string& text) {
        return vre_file_write(p.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    std::string dir_;
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(FileIo, ReadsRegularFilesUpToTheBound) {
    struct Case {
        const char* what;
        std::string text;
        size_t max;
        bool ok;
    } cases[] = {
        {"empty", "", 10, true},
        {"exactly the bound", "0123456789", 10, true},
        {"one byte over", "0123456789A", 10, false},
        {"well under", "abc", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = put("f", c.text);
        Bytes data{1, 2, 3};
        const vre_file_result r = vre_file_read(p.c_str(), c.max, data);
        EXPECT_EQ(r.ok, c.ok) << r.reason;
        if (c.ok) {
            EXPECT_EQ(std::string(data.begin(), data.end()), c.text);
            EXPECT_TRUE(r.reason.empty());
        } else {
            EXPECT_TRUE(data.empty());
            EXPECT_NE(r.reason.find("too large (11 bytes; at most 10"), std::string::npos) << r.reason;
        }
    }
    ASSERT_EQ(::symlink("f", path("link").c_str()), 0);
    Bytes data;
    EXPECT_TRUE(vre_file_read(path("link").c_str(), 1000, data).ok);
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
}

// Every refusal comes back at once with the reason, whatever kind of node is named.
TEST_F(FileIo, RefusesWhatIsNotAPlausibleRegularFileWithoutBlocking) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(path("fed fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    const int sparse = ::open(path("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::ftruncate(sparse, off_t(2) << 30), 0); // 2 GB, no blocks
    ::close(sparse);
    ASSERT_EQ(::symlink("fifo", path("link to fifo").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
    // A writer that holds the FIFO open and writes nothing: a blocking read would wait.
    const int writer = ::open(path("fed fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {path("fifo"), "FIFO"},
        {path("fed fifo"), "FIFO"},
        {path("link to fifo"), "FIFO"},
        {path("folder"), "folder"},
        {"/dev/zero", "character device"},
        {"/dev/null", "character device"},
        {path("sparse"), "too large (2147483648 bytes; at most 204800"},
        {path("missing"), "No such file"},
        {path("dangling"), "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Child child = run_child([&] {
            Bytes data;
            const vre_file_result r = vre_file_read(c.path.c_str(), 204800, data);
            return !r.ok && data.empty() && r.reason.find(c.reason) != std::string::npos ? 0 : 1;
        });
        EXPECT_TRUE(child.finished) << "blocked";
        EXPECT_EQ(child.code, 0);
    }
    ::close(writer);
    Bytes data;
    EXPECT_EQ(vre_file_read(path("missing").c_str(), 10, data).error_number, ENOENT);
}

TEST_F(FileIo, AnUnreadableFileIsRefusedWithTheSystemsReason) {
    const std::string p = put("secret", "x", 0);
    const Child child = run_child([&] {
        return as_unprivileged([&] {
            Bytes data;
            const vre_file_result r = vre_file_read(p.c_str(), 10, data);
            return !r.ok && r.error_number == EACCES && r.reason == "Permission denied" ? 0 : 1;
        });
    });
    EXPECT_EQ(child.code, 0);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(FileIo, ReplacesARegularFileAndLeavesNothingElse) {
    put("out", "old contents");
    EXPECT_TRUE(write_text(path("out"), "new").ok);
    EXPECT_EQ(contents(path("out")), "new");
    EXPECT_TRUE(write_text(path("fresh"), "made").ok);
    EXPECT_EQ(contents(path("fresh")), "made");
    // A name of 250 characters leaves no room for a suffix: the temporary name must not need it.
    const std::string long_name(250, 'n');
    EXPECT_TRUE(write_text(path(long_name), "long").ok);
    EXPECT_EQ(contents(path(long_name)), "long");
    EXPECT_EQ(entries(), (std::vector<std::string>{"fresh", long_name, "out"}));
}

TEST_F(FileIo, KeepsTheModeOfAReplacedFileAndGivesANewFileTheUmask) {
    struct Case {
        const char* what;
        bool exists;
        mode_t before; // of the existing file
        mode_t umask;
        mode_t after;
    } cases[] = {
        {"private file stays private", true, 0600, 022, 0600},
        {"group-readable kept", true, 0640, 077, 0640},
        {"executable kept", true, 0755, 022, 0755},
        {"new file, umask 077", false, 0, 077, 0600},
        {"new file, umask 022", false, 0, 022, 0644},
        {"new file, umask 002", false, 0, 002, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("f").c_str());
        if (c.exists) put("f", "old", c.before);
        const mode_t saved = ::umask(c.umask);
        const vre_file_result r = write_text(path("f"), "new");
        ::umask(saved);
        EXPECT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(mode_of(path("f")) & 07777, c.after);
        EXPECT_EQ(contents(path("f")), "new");
    }
}

TEST_F(FileIo, WritesThroughSymbolicLinks) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    put("real/target", "old", 0600);
    struct Case {
        const char* link;
        const char* points_to;
        const char* written; // the file that must hold the new bytes
    } cases[] = {
        {"relative", "real/target", "real/target"},
        {"absolute", nullptr, "real/target"}, // filled in below
        {"chain", "relative", "real/target"},
        {"dangling", "real/created", "real/created"},
    };
    const std::string absolute = path("real/target");
    cases[1].points_to = absolute.c_str();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(::symlink(c.points_to, path(c.link).c_str()), 0);
        const std::string text = "new " + std::to_string(++n);
        const vre_file_result r = write_text(path(c.link), text);
        EXPECT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(S_ISLNK(mode_of(path(c.link))));
        EXPECT_EQ(contents(path(c.written)), text);
    }
    EXPECT_EQ(mode_of(path("real/target")) & 07777, 0600);
    EXPECT_EQ(entries(), (std::vector<std::string>{"absolute", "chain", "dangling", "real", "relative"}));
    ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
    EXPECT_FALSE(write_text(path("loop"), "x").ok);
}

TEST_F(FileIo, WritesFifosAndDevicesInPlaceAndRefusesFolders) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    put("folder/inside", "kept");
    ASSERT_EQ(::symlink("/dev/null", path("null").c_str()), 0);

    // A FIFO with a reader gets every byte, more than a pipe holds at once.
    const std::string big(300000, 'b');
    const Child with_reader = run_child([&] {
        // The reader holds both ends, so the FIFO has a reader before the write opens it.
        const int fd = ::open(path("fifo").c_str(), O_RDWR);
        size_t got = 0;
        std::thread reader([&] {
            char buffer[65536];
            for (ssize_t n; got < big.size() && (n = ::read(fd, buffer, sizeof buffer)) > 0;) got += size_t(n);
        });
        const vre_file_result r = write_text(path("fifo"), big);
        reader.join();
        ::close(fd);
        return r.ok && got == big.size() ? 0 : 1;
    });
    EXPECT_TRUE(with_reader.finished);
    EXPECT_EQ(with_reader.code, 0);

    struct Case {
        std::string path;
        bool ok;
        const char* reason;
    } cases[] = {
        {path("fifo"), false, "nobody is reading"},
        {path("null"), true, ""},
        {path("folder"), false, "folder"},
        {path("folder/"), false, "folder"},
        {path("no such folder/file"), false, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Child child = run_child([&] {
            const vre_file_result r = write_text(c.path, "data");
            return r.ok == c.ok && r.reason.find(c.reason) != std::string::npos ? 0 : 1;
        });
        EXPECT_TRUE(child.finished) << "blocked";
        EXPECT_EQ(child.code, 0);
    }
    EXPECT_TRUE(S_ISFIFO(mode_of(path("fifo"))));
    EXPECT_TRUE(S_ISLNK(mode_of(path("null"))));
    EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
    EXPECT_EQ(contents(path("folder/inside")), "kept");
    EXPECT_EQ(entries(), (std::vector<std::string>{"fifo", "folder", "null"}));
    const vre_file_result full = write_text("/dev/full", "x");
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error_number, ENOSPC);
}

// Failures after the temporary file exists: the old file stays and the temporary goes.
TEST_F(FileIo, AFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    put("out", "old contents");
    put("protected", "read only", 0444);
    const std::string big(1 << 20, 'x');
    const Child too_big = run_child([&] {
        // Files may not grow past 1000 bytes: the write fails part-way.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const vre_file_result r = write_text(path("out"), big);
        return !r.ok && r.error_number == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(too_big.code, 0);
    const Child protected_file = run_child([&] {
        return as_unprivileged([&] {
            const vre_file_result r = write_text(path("protected"), "new");
            return !r.ok && r.error_number == EACCES ? 0 : 1;
        });
    });
    EXPECT_EQ(protected_file.code, 0);
    EXPECT_EQ(contents(path("out")), "old contents");
    EXPECT_EQ(contents(path("protected")), "read only");
    EXPECT_EQ(entries(), (std::vector<std::string>{"out", "protected"}));
}

// A link planted where a fixed temporary name would be is never followed.
TEST_F(FileIo, APlantedLinkBesideTheTargetIsLeftAlone) {
    put("victim", "precious");
    put("bank", "old");
    for (const char* name : {"bank.tmp", ".bank.tmp", "bank.XXXXXX"})
        ASSERT_EQ(::symlink(path("victim").c_str(), path(name).c_str()), 0);
    EXPECT_TRUE(write_text(path("bank"), "new").ok);
    EXPECT_EQ(contents(path("bank")), "new");
    EXPECT_EQ(contents(path("victim")), "precious");
    EXPECT_EQ(entries(), (std::vector<std::string>{".bank.tmp", "bank", "bank.XXXXXX", "bank.tmp", "victim"}));
}

// A process ended by SIGTERM or SIGINT in the middle of writes leaves a whole file and
// no temporary one. The tests may run with the signals ignored (started in the background,
// as a shell does for "cmd &"): the file module rightly leaves an ignored signal alone, so
// the writer, which stands for a program that wants them, takes them back first.
TEST_F(FileIo, AnEndingSignalRemovesTheTemporaryFile) {
    const std::string data(8 << 20, 'd');
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        put("out", data);
        // As inherited by a background job, whatever this run's own state.
        struct sigaction ignore = {}, before = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(signal, &ignore, &before);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            sigset_t ending;
            sigemptyset(&ending);
            sigaddset(&ending, SIGTERM);
            sigaddset(&ending, SIGINT);
            ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
            vre_file_clean_up_on_signals();
            for (;;) write_text(path("out"), data);
        }
        ::sigaction(signal, &before, nullptr);
        ASSERT_GT(pid, 0);
        // Wait for a temporary file to appear, then end the writer.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            seen = entries().size() > 1;
            if (!seen) std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(seen);
        ::kill(pid, signal);
        int status = 0;
        EXPECT_TRUE(wait_child(pid, status, 10s)) << "the writer did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(entries(), (std::vector<std::string>{"out"}));
        EXPECT_TRUE(contents(path("out")) == data);
    }
}

TEST_F(FileIo, TellsWhenTwoNamesAreOneFile) {
    put("a", "1");
    put("b", "1");
    ASSERT_EQ(::link(path("a").c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(::symlink("a", path("soft").c_str()), 0);
    EXPECT_TRUE(vre_file_same(path("a").c_str(), path("a").c_str()));
    EXPECT_TRUE(vre_file_same(path("a").c_str(), path("hard").c_str()));
    EXPECT_TRUE(vre_file_same(path("soft").c_str(), path("a").c_str()));
    EXPECT_FALSE(vre_file_same(path("a").c_str(), path("b").c_str()));
    EXPECT_FALSE(vre_file_same(path("a").c_str(), path("missing").c_str()));
}

} // namespace

// The library across processes: a bulk import killed at random moments, and two
// processes writing at once. Children are forked; every wait has a bound.
#include "tests/library/library_support.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

// Waits for the child to end, at most limit; kills it past that. Its exit status, or -1.
int wait_child(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(1ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads one byte from fd within limit; false at its end or past the limit.
bool read_byte(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(limit.count())) <= 0) return false;
    char c;
    return ::read(fd, &c, 1) == 1;
}

class LibraryProcesses : public LibraryFolder {};

TEST_F(LibraryProcesses, KilledImportLeavesEachFileWholeOrAbsent) {
    // Banks of distinct patches (each file's patches are its own) and single patch files.
    std::map<std::string, int64_t> expected; // patches per file
    ASSERT_EQ(::mkdir(path("files").c_str(), 0700), 0);
    for (int i = 0; i < 6; ++i) {
        const std::string p = path("files/b" + std::to_string(i) + ".velorin-bank");
        write_bytes(p, bank_file(1000 + 100 * uint64_t(i), 40 + i));
        expected[p] = 40 + i;
    }
    for (int i = 0; i < 8; ++i) {
        const std::string p = path("files/p" + std::to_string(i) + ".velorin-patch");
        write_bytes(p, sysex_file({test_patch(5000 + uint64_t(i), "Single")}));
        expected[p] = 1;
    }
    int killed_mid_way = 0;
    for (int run = 0; run < 24; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string db = path("run" + std::to_string(run) + ".sqlite");
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipe_fds[0]);
            VRELibrary library;
            if (!library.open(db).ok) ::_exit(3);
            library.setImportBatchPatches(20); // many commits for the kill to land among
            library.importPaths({path("files")}, [&](const VRELibraryImportProgress&) {
                const char c = 'p';
                if (::write(pipe_fds[1], &c, 1) != 1) ::_exit(4);
            });
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        // Kill after a different number of files each run, then a little into the next file.
        const int files_before_kill = 1 + run % 13; // at least one file left to read
        bool reached = true;
        for (int i = 0; i < files_before_kill && reached; ++i) reached = read_byte(pipe_fds[0], 10s);
        for (volatile int spin = 0; spin < (run * 7919) % 200000; ++spin) {
        }
        ::kill(pid, SIGKILL);
        const int status = wait_child(pid, 10s);
        ::close(pipe_fds[0]);
        if (status == 128 + SIGKILL && reached) ++killed_mid_way;

        VRELibrary library;
        const VRELibraryOpenResult r = library.open(db);
        ASSERT_TRUE(r.ok) << r.reason;
        ASSERT_TRUE(r.setAsidePath.empty());
        int64_t total = 0;
        for (const auto& [file, count] : expected) {
            // Patches whose sighting names this file.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM sighting WHERE path = ?", -1, &s, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(s, 1, file.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
            const int64_t found = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            sqlite3_close(raw);
            EXPECT_TRUE(found == 0 || found == count) << file << ": " << found << " of " << count;
            total += found;
        }
        EXPECT_EQ(library.stats().patches, total);
        EXPECT_EQ(library.stats().names, total);
    }
    // Most kills must land while the import runs, or the test shows nothing.
    EXPECT_GE(killed_mid_way, 12);
}

TEST_F(LibraryProcesses, TwoProcessesWriteAtOnce) {
    const std::string db = path("shared.sqlite");
    {
        VRELibrary library;
        ASSERT_TRUE(library.open(db).ok);
    }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0) ::_exit(5); // both start when the pipe closes
            VRELibrary library;
            if (!library.open(db).ok) ::_exit(3);
            try {
                // 150 patches of its own and the same 50 shared ones, one transaction each.
                for (int i = 0; i < 200; ++i) {
                    const uint64_t seed = i < 150 ? uint64_t(10000 * (w + 1) + i) : uint64_t(i);
                    library.add(test_patch(seed, w ? "Writer B" : "Writer A"), {});
                    if (i % 20 == 0) library.addTag(1, "shared");
                }
            } catch (const VRESqliteError&) {
                ::_exit(6);
            }
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(wait_child(pids[0], 60s), 0);
    EXPECT_EQ(wait_child(pids[1], 60s), 0);
    VRELibrary library;
    ASSERT_TRUE(library.open(db).ok);
    EXPECT_EQ(library.stats().patches, 350);
    EXPECT_EQ(library.stats().sightings, 400);
    VRELibraryQuery q;
    q.text = "Writer";
    EXPECT_EQ(library.count(q), 350);
}

// Two processes open the same damaged file at once: it is set aside once, and neither sets
// aside the fresh library the other has just started in its place.
TEST_F(LibraryProcesses, TwoProcessesFindingOneDamagedFileSetItAsideOnce) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string db = path("damaged" + std::to_string(round) + ".sqlite");
        const std::vector<uint8_t> junk(3000 + size_t(round), uint8_t('j'));
        write_bytes(db, junk);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t pids[2];
        for (int w = 0; w < 2; ++w) {
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 0) ::_exit(5);
                VRELibrary library;
                const VRELibraryOpenResult r = library.open(db);
                if (!r.ok) ::_exit(3);
                try {
                    library.add(test_patch(uint64_t(100 + w), w ? "From B" : "From A"), {});
                } catch (const VRESqliteError&) {
                    ::_exit(6);
                }
                ::_exit(r.setAsidePath.empty() ? 0 : 10);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        const int a = wait_child(pids[0], 30s), b = wait_child(pids[1], 30s);
        EXPECT_TRUE((a == 0 && b == 10) || (a == 10 && b == 0)) << a << " " << b;
        // One file set aside, the junk word for word; both patches in the one library.
        const std::string prefix = "damaged" + std::to_string(round) + ".sqlite.unreadable-";
        int aside = 0;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name.compare(0, prefix.size(), prefix) != 0 ||
                    name.find_first_of("ws", prefix.size()) != std::string::npos)
                    continue; // not its -wal or -shm
                ++aside;
                EXPECT_EQ(read_bytes(path(name)), junk);
            }
            ::closedir(d);
        }
        EXPECT_EQ(aside, 1);
        VRELibrary library;
        const VRELibraryOpenResult r = library.open(db);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(r.setAsidePath.empty());
        EXPECT_EQ(library.stats().patches, 2);
    }
}

// The editor's connection writes while the tool imports a folder into the same library:
// both finish, and everything either wrote is there.
TEST_F(LibraryProcesses, TheEditorsConnectionWritesWhileTheToolImports) {
    const std::string db = path("shared.sqlite");
    ASSERT_EQ(::mkdir(path("files").c_str(), 0700), 0);
    int64_t imported = 0;
    for (int i = 0; i < 20; ++i) {
        write_bytes(path("files/b" + std::to_string(i) + ".velorin-bank"), bank_file(50000 + 200 * uint64_t(i), 150));
        imported += 150;
    }
    VRELibrary library;
    ASSERT_TRUE(library.open(db).ok);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string out = path("tool.out");
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) ::_exit(7);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(VRE_TOOL_PATH, VRE_TOOL_PATH, "library", "import", path("files").c_str(), "--library", db.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(8);
    }
    // One patch at a time, as the editor keeps them, until the tool is done.
    int added = 0, status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_NO_THROW(library.add(test_patch(90000 + uint64_t(added), "Editor"), {}));
        ++added;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    if (!WIFEXITED(status)) ::kill(pid, SIGKILL), status = wait_child(pid, 10s);
    const std::vector<uint8_t> out = read_bytes(path("tool.out"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(out.begin(), out.end());
    EXPECT_GT(added, 1) << "the editor wrote while the tool imported";
    EXPECT_EQ(library.stats().patches, imported + added);
    VRELibraryQuery q;
    q.text = "Editor";
    EXPECT_EQ(library.count(q), added);
}

} // namespace

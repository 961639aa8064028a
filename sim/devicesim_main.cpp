// velorin-devicesim: the simulated device as a process of its own, speaking raw MIDI
// bytes over two paths (FIFOs or raw MIDI device nodes).

#include "sim/device.h"
#include "link/remote_protocol.h"
#include "ports/raw_midi_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// Set by the signal handler and polled by the main loop, hence atomic.
std::atomic<bool> quit{false};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: velorin-devicesim --in PATH --out PATH [options]\n"
                 "  --in PATH             where the editor's messages arrive (FIFO or raw MIDI device)\n"
                 "  --out PATH            where the device's messages go\n"
                 "  --bank FILE           load the bank from FILE and write every change back; a missing\n"
                 "                        FILE is created, one that exists but does not load stops the\n"
                 "                        simulator and is left as it is\n"
                 "  --seed N              seed of the random patches and of the faults (default 1)\n"
                 "  --random-patches N    bank slots filled with random patches (default 36)\n"
                 "  --confirm-discard     ask the editor to confirm before discarding changes\n"
                 "  --knob-every MS       a person on the device turns a knob every MS\n"
                 "where the protocol lets the device choose (each flag takes the other choice):\n"
                 "%s"
                 "faults (all off by default):\n"
                 "  --drop FRACTION       lose this fraction of messages in each direction\n"
                 "  --delay MS            send every answer this much later\n"
                 "  --duplicate FRACTION  send this fraction of messages twice\n"
                 "  --corrupt FRACTION    alter one byte of this fraction of messages\n"
                 "  --ignore-saves        never answer a save\n"
                 "  --version TEXT        answer the handshake with this version (default %s)\n"
                 "  --disappear-after MS  vanish (close both paths and exit) after MS\n"
                 "exit status: 0 after SIGINT, SIGTERM, SIGHUP or --disappear-after; 1 when a path or the\n"
                 "bank file cannot be used; 2 for a wrong option.\n",
                 VRESimChoicesHelp().c_str(), remote_firmware_version);
}

// Reads a fraction from 0 to 1 into out; false for anything else.
bool parse_fraction(const char* text, double& out) {
    // end == text means no number was found, and *end != 0 means something follows it, as in
    // "0.5x". NaN fails both range comparisons and is refused too. out is overwritten even when
    // the result is false.
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == 0 && out >= 0.0 && out <= 1.0;
}

// Reads a whole number from min to max into out; false for anything else.
bool parse_count(const char* text, long long min, long long max, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && out >= min && out <= max;
}

// Ends the main loop; the paths are closed and a bank save in progress completes.
void on_signal(int) { quit = true; }

void install_signal_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a blocked call returns and the loop sees quit
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

// Returns the exit status for a wrong option, so main can print the reason and leave in one
// statement.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "velorin-devicesim: %s\n(velorin-devicesim --help lists the options)\n", why.c_str());
    return 2;
}

// Why path cannot serve as a stream path, for a failed open.
std::string stream_path_problem(const std::string& path) {
    // Relies on errno as the failed open left it, which is why main clears it before each attempt.
    // A path that stat cannot reach gives stat's own error; a regular file or directory is named
    // as the wrong kind; otherwise the open's error is told, if there is one.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return "it is not a FIFO or a raw MIDI device";
    return errno ? std::strerror(errno) : "it cannot be opened";
}

} // namespace

// Reads the options, loads the bank, opens both paths and then runs the device until a signal
// arrives or it vanishes. Each setup step returns its own exit status on failure, so the loop
// starts only with a loaded bank and two open paths.
int main(int argc, char** argv) {
    install_signal_handlers();
    std::string in_path, out_path;
    VRESimOptions options;
    // 0 means that no knob is turned; the option itself accepts 1 or more.
    long long knob_every = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            // Help that could not be written counts as a failure.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--confirm-discard") {
            options.confirm_discard = true;
            continue;
        }
        if (arg == "--ignore-saves") {
            options.faults.ignore_saves = true;
            continue;
        }
        // Choice flags take no value, so they are tried before the options that do. The name is
        // passed without its two dashes.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && VRESimChoiceSet(arg.substr(2), options.choices)) continue;
        static const char* const valued[] = {
            "--in",   "--out",   "--bank",      "--seed",    "--random-patches", "--knob-every",
            "--drop", "--delay", "--duplicate", "--corrupt", "--version",        "--disappear-after"};
        // Checked before a value is fetched, so a mistyped last option is reported as unknown
        // rather than as lacking a value. It also limits what can reach the final else below.
        if (std::find(std::begin(valued), std::end(valued), arg) == std::end(valued))
            return usage_error(arg.empty() || arg[0] != '-' ? "unexpected argument \"" + arg + "\""
                                                            : "unknown option \"" + arg + "\"");
        if (i + 1 >= argc) return usage_error(arg + " needs a value");
        // The next argument is taken as the value whatever it looks like: "--in --out" makes
        // "--out" the input path.
        const char* value = argv[++i];
        const std::string given = std::string(", not \"") + value + "\"";
        long long n = 0;
        if (arg == "--in" || arg == "--out" || arg == "--bank") {
            if (!*value) return usage_error(arg + " needs a path");
            (arg == "--in" ? in_path : arg == "--out" ? out_path : options.bank_path) = value;
        } else if (arg == "--seed") {
            // The upper limit is the largest uint32_t, so the cast below loses nothing.
            if (!parse_count(value, 0, 0xFFFFFFFFll, n))
                return usage_error("--seed takes a whole number from 0 to 4294967295" + given);
            options.seed = uint32_t(n);
        } else if (arg == "--random-patches") {
            if (!parse_count(value, 0, VRESimDevice::bank_size, n))
                return usage_error("--random-patches takes a count from 0 to " +
                                   std::to_string(VRESimDevice::bank_size) + given);
            options.random_patches = unsigned(n);
        } else if (arg == "--knob-every") {
            if (!parse_count(value, 1, 3600ll * 1000, knob_every))
                return usage_error("--knob-every takes milliseconds from 1 to 3600000" + given);
        } else if (arg == "--delay") {
            if (!parse_count(value, 0, 60000, n))
                return usage_error("--delay takes milliseconds from 0 to 60000" + given);
            options.faults.delay_ms = unsigned(n);
        } else if (arg == "--disappear-after") {
            // 0 is accepted: the first process call records the start time, finds 0 ms elapsed,
            // which is already >= 0, and the device vanishes at once.
            if (!parse_count(value, 0, 24ll * 3600 * 1000, n))
                return usage_error("--disappear-after takes milliseconds from 0 to 86400000" + given);
            options.faults.disappear_after_ms = n;
        } else if (arg == "--version") {
            options.faults.version = value;
            if (options.faults.version.empty() || options.faults.version.size() > 64)
                return usage_error("--version takes a text of 1 to 64 characters" + given);
        } else {
            // Only --drop, --duplicate and --corrupt get this far, since the other names in the
            // table have branches above. The reference lets one parse call fill whichever field
            // was chosen.
            double& fraction = arg == "--drop"        ? options.faults.drop
                               : arg == "--duplicate" ? options.faults.duplicate
                                                      : options.faults.corrupt;
            if (!parse_fraction(value, fraction)) return usage_error(arg + " takes a fraction from 0 to 1" + given);
        }
    }
    // Tested after the loop because the options may come in any order.
    if (in_path.empty()) return usage_error("--in is missing: where the editor's messages arrive");
    if (out_path.empty()) return usage_error("--out is missing: where the device's messages go");

    // The bank first: a file that exists but does not load stops the simulator before it
    // could ever be written over.
    std::mutex lock;
    VRESimDevice device(options);
    if (!device.bankError().empty()) {
        std::fprintf(stderr, "velorin-devicesim: cannot load the bank from %s; the file is left as it is\n",
                     device.bankError().c_str());
        return 1;
    }

    // Declared after lock and device, which its callback uses: locals are destroyed in reverse
    // order, so the stream goes first.
    VRERawMidiStream stream(VRERawMidiStream::End::device);
    errno = 0;
    if (!stream.openInput(in_path)) {
        std::fprintf(stderr, "velorin-devicesim: cannot open %s for reading (%s)\n", in_path.c_str(),
                     stream_path_problem(in_path).c_str());
        return 1;
    }
    errno = 0;
    if (!stream.openOutput(out_path)) {
        std::fprintf(stderr, "velorin-devicesim: cannot open %s for writing (%s)\n", out_path.c_str(),
                     stream_path_problem(out_path).c_str());
        return 1;
    }

    // The steady clock is not moved by changes to the system time. The result wraps after 2^32 ms,
    // about 49.7 days, so times are compared by their signed difference.
    const auto start = std::chrono::steady_clock::now();
    auto now_ms = [start] {
        return uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };

    // Connected before the stream starts, so that an answer to the very first message already has
    // somewhere to go.
    device.setOutput([&stream](const uint8_t* message, unsigned size) { stream.write(message, size); });
    stream.start([&](const uint8_t* bytes, unsigned size) {
        // Keeps incoming messages from touching the device while the main loop is using it, and
        // the reverse.
        std::lock_guard<std::mutex> guard(lock);
        device.receive(bytes, size, now_ms());
    });
    std::printf("velorin-devicesim: listening on %s, answering on %s\n", in_path.c_str(), out_path.c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for this line might not
    // see it until exit.
    std::fflush(stdout);

    // The clock starts near 0, so the first turn comes one full interval after the start.
    uint32_t next_knob = uint32_t(knob_every);
    std::string reported; // the last bank error told, so that each is told once
    while (!quit.load()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            const uint32_t now = now_ms();
            // The signed difference survives the wrap: with next_knob at 5 and now at 4294967295
            // it is -6, so the turn is not due yet. The longest interval, 3600000 ms, is far below
            // the 2^31 this comparison can span.
            if (knob_every > 0 && int32_t(now - next_knob) >= 0) {
                device.userTurnRandomKnob(now);
                // Counted from now rather than from the missed time, so a delayed loop does not
                // make up for lost turns in a burst.
                next_knob = now + uint32_t(knob_every);
            }
            // Runs after the knob turn, so with no delay set the report of that turn leaves in the
            // same pass.
            device.process(now);
            // An error that clears empties reported as well, so the same text is told again if it
            // comes back later.
            if (device.bankError() != reported) {
                reported = device.bankError();
                if (!reported.empty())
                    std::fprintf(stderr, "velorin-devicesim: cannot save the bank to %s\n", reported.c_str());
            }
            // Tested right after process, which is where the disappearance time is checked. The
            // break also releases the lock.
            if (device.vanished()) break;
        }
        // The rest of a message the path took only in part leaves as soon as there is room.
        stream.flush();
        // Sleeps outside the locked block, so incoming messages can reach the device between
        // passes. The pause also limits how finely delays and knob times are kept.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Reached both after a signal and after the device has vanished, which is why either ends with
    // status 0.
    stream.close();
    return 0;
}

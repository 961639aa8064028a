// velorin-tool device: the device's bank backed up into a file, restored from one, or reset,
// over a raw MIDI pair, by the editor's own core and bank transfer.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "tools/device_link.h"
#include "files/file_io.h"
#include "model/ops.h"
#include "model/readwrite.h"
#include "tools/tool.h"
#include "tools/tool_cli.h"
#include "tools/tool_files.h"

namespace {

// The progress line on standard error: redrawn in place on a terminal, else one line
// for each stretch of 20 entries so that a log stays short.
class ProgressBar {
public:
    // The title is kept as a pointer, so it must outlive the bar; the callers pass string
    // literals. The clock starts here, so a bar made after the link is open leaves the opening out
    // of its times.
    ProgressBar(FILE* err, const char* title, bool quiet)
        : err_(err),
          title_(title),
          quiet_(quiet),
          terminal_(::isatty(::fileno(err)) == 1),
          start_(std::chrono::steady_clock::now()) {}

    void show(const VREBankProgress& p) {
        // Entry 0 means that nothing has been transferred yet, and a repeated report of the same
        // entry would only print the same line again.
        if (quiet_ || p.entry == 0 || p.entry == last_) return;
        // Integer division numbers the stretches, so a line is due when the quotient changes, even
        // if reports jump over the multiple of 20. Reported one by one, 200 entries give lines for
        // 1, 20, 40 and so on up to 200.
        const bool newStretch = last_ == 0 || p.entry / 20 != last_ / 20 || p.entry == p.total;
        // Stored before the return below, so that the next report is compared with the entry just
        // before it and not with the last one printed.
        last_ = p.entry;
        if (!terminal_ && !newStretch) return;
        const double elapsed = seconds();
        // Assumes a steady pace: 30 s spent on a fraction of 0.25 makes 30 / 0.25 * 0.75 = 90 s
        // remaining. A fraction of 0 shows 0 rather than dividing by zero.
        const double remaining = p.fraction > 0 ? elapsed / p.fraction * (1.0 - p.fraction) : 0.0;
        constexpr int width = 30;
        // Rounds to the nearest cell: 0.25 * 30 + 0.5 = 8.0 gives 8 marks and 22 dots. The
        // fraction has to stay within 0 to 1, because both counts are cast to size_t for the
        // string.
        const int filled = int(p.fraction * width + 0.5);
        std::string bar(size_t(filled), '#');
        bar.append(size_t(width - filled), '.');
        std::fprintf(err_, "%s%s [%s] entry %3u/%u  %s elapsed  %s remaining%s", terminal_ ? "\r" : "", title_,
                     bar.c_str(), p.entry, p.total, clock(elapsed).c_str(), clock(remaining).c_str(),
                     terminal_ ? "" : "\n");
        // The line redrawn on a terminal has no newline that could push it out of a buffered
        // stream.
        std::fflush(err_);
    }

    // Ends the redrawn line, so that the message printed next starts on a line of its own. Nothing
    // is written if no progress was shown or if each log line already ended itself.
    void done() {
        if (!quiet_ && terminal_ && last_ != 0) std::fputc('\n', err_);
    }

    // The steady clock does not jump when the system time is set. The count runs on after done(),
    // so a summary printed later includes the time spent since then.
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    static std::string clock(double s) {
        // Rounds to whole seconds before splitting, so 89.6 s shows as 1:30 and never as 1:60.
        // Minutes are not split into hours: 3700 s shows as 61:40.
        const unsigned t = unsigned(s + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "%u:%02u", t / 60, t % 60);
        return text;
    }

    FILE* err_;
    const char* title_;
    bool quiet_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    // The last entry reported, whether it was printed or not; 0 until the first one.
    unsigned last_ = 0;
};

// While a bank operation runs, Ctrl+C (or SIGTERM, SIGHUP) ends it on the device as the
// editor's Cancel does, instead of leaving the device inside the operation. A second signal
// finds the earlier handling back in place and ends the program at once.
class InterruptStopsTransfer {
public:
    // The link and the cleared signal number are set before the first handler goes in, since a
    // signal may arrive at once. All state is static, so only one of these objects may exist at a
    // time, and the link must outlive it.
    explicit InterruptStopsTransfer(VREDeviceLink& link) {
        target.store(&link);
        received = 0;
        for (int i = 0; i < signal_count; ++i) {
            struct sigaction action;
            // Zeroing leaves sa_flags without SA_RESTART, so a blocking call such as read can
            // return with EINTR when the signal comes instead of silently carrying on.
            std::memset(&action, 0, sizeof action);
            action.sa_handler = on_signal;
            sigemptyset(&action.sa_mask);
            // Remembers which calls succeeded: only for those does previous hold a handling that
            // can be put back.
            installed[i] = ::sigaction(signals[i], &action, &previous[i]) == 0;
        }
    }
    // Undoes the constructor in reverse: the handlers go first, then the link they use. The signal
    // number is kept, because interrupted_status() reads it after this object is gone.
    ~InterruptStopsTransfer() {
        for (int i = 0; i < signal_count; ++i)
            if (installed[i]) ::sigaction(signals[i], &previous[i], nullptr);
        target.store(nullptr);
    }
    InterruptStopsTransfer(const InterruptStopsTransfer&) = delete;
    InterruptStopsTransfer& operator=(const InterruptStopsTransfer&) = delete;

    // The signal that stopped the transfer, or 0.
    static int signal() { return received; }

private:
    static constexpr int signal_count = 3;
    static constexpr int signals[signal_count] = {SIGINT, SIGTERM, SIGHUP};
    // Static because a signal handler is given nothing but the signal's number and has to find the
    // link by itself.
    static inline std::atomic<VREDeviceLink*> target{nullptr};
    // volatile sig_atomic_t is the type that the language lets a handler write and the interrupted
    // code read.
    static inline volatile sig_atomic_t received = 0;
    static inline struct sigaction previous[signal_count];
    static inline bool installed[signal_count] = {};

    // Restores the earlier handling of all three signals, not just the one received, so Ctrl+C
    // followed by SIGTERM also ends the program. The number is stored before the stop is
    // requested, so whoever notices the stop can already read it.
    static void on_signal(int s) {
        received = s;
        for (int i = 0; i < signal_count; ++i)
            if (installed[i]) ::sigaction(signals[i], &previous[i], nullptr);
        if (VREDeviceLink* link = target.load()) link->requestStop();
    }
};

// Exit status of a program ended by a signal, as the shell reports it.
int interrupted_status() { return 128 + InterruptStopsTransfer::signal(); }

struct DeviceOptions {
    std::string file; // the bank file, for the commands that take one
    std::string in;
    std::string out;
    bool quiet = false;
};

// Returns false after a usage error, which the commands turn into status 2. takes_file is false
// for bank-reset, which has no file argument.
bool parse_device_args(const char* command, int argc, char** argv, bool takes_file, DeviceOptions& options, FILE* err) {
    velorin_tool_cli cli(command);
    if (takes_file) cli.argument("file", options.file);
    // These two are not marked as required for CLI11; their counts are checked after parsing, so
    // that the message can say what each path is for. If both are missing, only --in is named.
    const CLI::Option* in = cli.app.add_option("--in", options.in);
    const CLI::Option* out = cli.app.add_option("--out", options.out);
    cli.app.add_flag("--quiet", options.quiet);
    if (!cli.parse(argc, argv, err)) return false;
    if (in->count() == 0 || out->count() == 0) {
        velorin_tool_usage_error(command,
                                 in->count() == 0 ? "--in PATH is needed: where the device's messages arrive"
                                                  : "--out PATH is needed: where the messages to the device go",
                                 err);
        return false;
    }
    return true;
}

bool open_link(VREDeviceLink& link, const char* command, const DeviceOptions& options, FILE* err) {
    if (link.open(options.in.c_str(), options.out.c_str())) return true;
    std::fprintf(err, "velorin-tool %s: %s\n", command, link.error().c_str());
    return false;
}

// The common part of import and reset; resetting is passed on to the link and picks the wording.
// bank must point to synth_patch_bank_size patches and stay valid until the transfer returns.
// Returns 0, 1, or the signal's status if the transfer was interrupted.
int run_import(const char* command, const synth_patch_t* bank, bool resetting, const DeviceOptions& options, FILE* out,
               FILE* err) {
    auto link = std::make_unique<VREDeviceLink>();
    if (!open_link(*link, command, options, err)) return 1;
    ProgressBar bar(err, resetting ? "Resetting bank" : "Importing bank", options.quiet);
    // The callback refers to bar, which is destroyed before link, so it must not be called once
    // this function is returning; the transfer is over and the link closed by then.
    link->onProgress = [&bar](const VREBankProgress& p) { bar.show(p); };
    bool ok;
    {
        // The inner scope puts the earlier signal handling back as soon as the transfer returns,
        // before the link is closed, so Ctrl+C during the closing or the messages acts as usual.
        InterruptStopsTransfer interrupt(*link);
        ok = link->importBank(bank, resetting);
    }
    bar.done();
    link->close();
    if (!ok) {
        // An import can stop halfway, so the message tells how many entries the device
        // acknowledged before the end.
        std::fprintf(err, "velorin-tool %s: %s; the device stored %u of %u entries\n", command, link->error().c_str(),
                     link->acknowledgedEntries(), unsigned(synth_patch_bank_size));
        // A stop by Ctrl+C gives 128 + 2 = 130, one by SIGTERM 128 + 15 = 143; other failures give
        // 1.
        return link->interrupted() ? interrupted_status() : 1;
    }
    std::fprintf(out, "%s %u entries in %.1f s\n", resetting ? "reset" : "imported", unsigned(synth_patch_bank_size),
                 bar.seconds());
    return 0;
}

// The file is read and checked before the link is opened, so a file that is no bank ends the
// command without a message to the device.
int run_bank_import(int argc, char** argv, FILE* out, FILE* err) {
    DeviceOptions options;
    if (!parse_device_args("device bank-import", argc, argv, true, options, err)) return 2;
    const char* path = options.file.c_str();
    std::vector<uint8_t> data;
    if (!velorin_tool_read_file(path, data, err)) return 1;
    auto bank = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    // The size has to be checked first, because synth_patch_bank_read is given a pointer without a
    // length.
    if (data.size() < synth_patch_bank_read_size || !synth_patch_bank_read(bank.get(), data.data())) {
        std::fprintf(err, "%s: %s\n", velorin_tool_path_text(path).c_str(), velorin_tool_msg_not_bank);
        return 1;
    }
    return run_import("device bank-import", bank.get(), false, options, out, err);
}

int run_bank_reset(int argc, char** argv, FILE* out, FILE* err) {
    DeviceOptions options;
    if (!parse_device_args("device bank-reset", argc, argv, false, options, err)) return 2;
    auto bank = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    for (unsigned i = 0; i < synth_patch_bank_size; ++i) bank[i] = synth_patch_default();
    return run_import("device bank-reset", bank.get(), true, options, out, err);
}

// A bank that could not be written where asked is kept in a new private file instead of
// being lost with the transfer; returns its path, or empty.
std::string keep_elsewhere(const uint8_t* data, size_t size) {
    // A TMPDIR that is set but empty counts as unset; otherwise the path would start at the root
    // directory.
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/velorin-bank-XXXXXX.velorin-bank";
    // mkstemps writes the chosen name over the six X characters, so it needs a writable buffer
    // with a terminating zero.
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    // The suffix length, 13, tells mkstemps how far before the end the X characters stand. It
    // creates a file that did not exist before, open to its owner alone.
    const int fd = ::mkstemps(name.data(), int(std::strlen(".velorin-bank")));
    if (fd < 0) return "";
    ::close(fd);
    // The descriptor is closed by now because the write goes by name. If it fails, the file is
    // removed, so that no partial bank is left behind.
    if (!vre_file_write(name.data(), data, size).ok) {
        ::unlink(name.data());
        return "";
    }
    return name.data();
}

// The target file is not touched until the whole bank has arrived, so a failed or interrupted
// transfer leaves an existing file as it was.
int run_bank_export(int argc, char** argv, FILE* out, FILE* err) {
    DeviceOptions options;
    if (!parse_device_args("device bank-export", argc, argv, true, options, err)) return 2;
    const char* path = options.file.c_str();
    // Writing the bank over one of the ports would send it to the device as noise.
    if (vre_file_same(path, options.in.c_str()) || vre_file_same(path, options.out.c_str())) {
        std::fprintf(err, "%s: %s (it is one of the MIDI paths)\n", velorin_tool_path_text(path).c_str(),
                     velorin_tool_msg_unwritable);
        return 1;
    }
    auto link = std::make_unique<VREDeviceLink>();
    if (!open_link(*link, "device bank-export", options, err)) return 1;
    ProgressBar bar(err, "Exporting bank", options.quiet);
    link->onProgress = [&bar](const VREBankProgress& p) { bar.show(p); };
    bool ok;
    {
        InterruptStopsTransfer interrupt(*link);
        ok = link->exportBank();
    }
    bar.done();
    link->close();
    if (!ok) {
        std::fprintf(err, "velorin-tool device bank-export: %s; nothing was written\n", link->error().c_str());
        return link->interrupted() ? interrupted_status() : 1;
    }
    std::vector<uint8_t> data(synth_patch_bank_write_size);
    synth_patch_bank_write(link->exportedBank(), data.data());
    // The transfer was slow and has succeeded, so its result is saved elsewhere if possible. The
    // status is still 1, because the file that was asked for does not exist as requested.
    if (!velorin_tool_write_file(path, data.data(), data.size(), err)) {
        const std::string kept = keep_elsewhere(data.data(), data.size());
        if (!kept.empty())
            std::fprintf(err, "velorin-tool device bank-export: the bank is kept in %s instead\n",
                         velorin_tool_path_text(kept.c_str()).c_str());
        return 1;
    }
    // Unreadable entries are a warning and not a failure: the file is written and the status stays
    // 0.
    if (const unsigned unreadable = link->unreadableEntries())
        std::fprintf(err,
                     "velorin-tool device bank-export: %u entries did not read as patches and were saved as "
                     "default patches\n",
                     unreadable);
    std::fprintf(out, "exported %u entries in %.1f s\n", unsigned(synth_patch_bank_size), bar.seconds());
    return 0;
}

const char* const device_status_help =
    "exit status: 0 success; 1 failure (a path or file could not be used, the device did not\n"
    "             answer, runs another version or went away); 2 usage error; 128 + the signal\n"
    "             (130 for Ctrl+C) when interrupted: the transfer is ended on the device first.\n";

const velorin_tool_registration export_registration{
    {"device bank-export", "FILE --in PATH --out PATH [--quiet]",
     "read the device's whole bank over a raw MIDI pair (FIFOs or raw MIDI device nodes; --in carries the "
     "device's messages) and write it as a bank file, with a progress bar on standard error",
     run_bank_export, 1, device_status_help}};
const velorin_tool_registration import_registration{
    {"device bank-import", "FILE --in PATH --out PATH [--quiet]",
     "replace the device's whole bank with the 200 patches of a bank file", run_bank_import, 1, device_status_help}};
const velorin_tool_registration reset_registration{{"device bank-reset", "--in PATH --out PATH [--quiet]",
                                                    "replace the device's whole bank with 200 default patches",
                                                    run_bank_reset, 1, device_status_help}};

} // namespace

// A whole bank exported from and imported into velorin-devicesim over FIFOs by the editor
// core on a real clock, as velorin-tool does it. Next to each time stands the least time the
// pacing allows: 200 ms after every patch and 50 ms after every run of empty entries, plus
// 80 ms to send a patch's nine chunks 10 ms apart; overhead_percent is what the transfer
// takes beyond that.
#include "session/bank_transfer.h"
#include "tools/device_link.h"
#include "model/ops.h"
#include "model/random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr unsigned patchPace = VREBankTransfer::stepPatchMs;
constexpr unsigned emptyPace = VREBankTransfer::stepEmptyMs;
constexpr unsigned chunkSending = 8 * 10;

// The simulator on its own pair of FIFOs, for as long as this lives.
struct Device {
    std::string dir;
    pid_t pid = -1;

    explicit Device(unsigned randomPatches) {
        char pattern[] = "/tmp/vre-bank-bench-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "";
        ::mkfifo((dir + "/in").c_str(), 0600);
        ::mkfifo((dir + "/out").c_str(), 0600);
        const std::string patches = std::to_string(randomPatches);
        const char* argv[] = {VRE_DEVICESIM_PATH, "--in",          nullptr, "--out", nullptr,
                              "--random-patches", patches.c_str(), nullptr};
        const std::string in = dir + "/in", out = dir + "/out";
        argv[2] = in.c_str();
        argv[4] = out.c_str();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The simulator opens its ends; the link's open needs a reader on our output.
        for (int i = 0; i < 200 && !VRERawMidiStream::outputAvailable(in); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Device() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string in() const { return dir + "/in"; }
    std::string out() const { return dir + "/out"; }
};

// Least time of an export: the device reports each run of empty entries in one answer.
double exportMinimumMs(const synth_patch_t* bank) {
    double ms = 0;
    for (unsigned i = 0; i < synth_patch_bank_size;) {
        if (synth_patch_is_empty(bank[i])) {
            while (i < synth_patch_bank_size && synth_patch_is_empty(bank[i])) ++i;
            ms += emptyPace;
        } else {
            ++i;
            ms += patchPace;
        }
    }
    return ms;
}

// Least time of an import: runs of at most 16 empty entries, patches in nine chunks.
double importMinimumMs(const synth_patch_t* bank) {
    double ms = 0;
    for (unsigned i = 0; i < synth_patch_bank_size;) {
        if (VREBankTransfer::isEmptyEntry(bank[i])) {
            const unsigned start = i;
            while (i < synth_patch_bank_size && i < start + VREBankTransfer::emptyRunMax &&
                   VREBankTransfer::isEmptyEntry(bank[i]))
                ++i;
            ms += emptyPace;
        } else {
            ++i;
            ms += patchPace + chunkSending;
        }
    }
    return ms;
}

void report(benchmark::State& state, double totalMs, double minimumMs, int64_t runs) {
    const double ms = totalMs / double(runs);
    state.counters["transfer_ms"] = ms;
    state.counters["pacing_minimum_ms"] = minimumMs;
    state.counters["overhead_percent"] = 100.0 * (ms - minimumMs) / minimumMs;
}

void BM_BankExport(benchmark::State& state) {
    Device device(unsigned(state.range(0)));
    VREDeviceLink link;
    if (!link.open(device.out(), device.in())) {
        state.SkipWithError(link.error().c_str());
        return;
    }
    double totalMs = 0, minimumMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!link.exportBank()) {
            state.SkipWithError(link.error().c_str());
            return;
        }
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        minimumMs = exportMinimumMs(link.exportedBank());
    }
    report(state, totalMs, minimumMs, state.iterations());
}
BENCHMARK(BM_BankExport)->Arg(0)->Arg(36)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BankImport(benchmark::State& state) {
    Device device(0);
    VREDeviceLink link;
    if (!link.open(device.out(), device.in())) {
        state.SkipWithError(link.error().c_str());
        return;
    }
    // The bank to import: the first so many entries random patches, as a device would hold.
    std::vector<synth_patch_t> bank(synth_patch_bank_size, synth_patch_default());
    synth_random_t random(5);
    for (unsigned i = 0; i < unsigned(state.range(0)); ++i) synth_metapatch_init_random(bank[i].param, random);
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!link.importBank(bank.data(), false)) {
            state.SkipWithError(link.error().c_str());
            return;
        }
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, totalMs, importMinimumMs(bank.data()), state.iterations());
}
BENCHMARK(BM_BankImport)->Arg(0)->Arg(36)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

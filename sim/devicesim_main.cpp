// velorin-devicesim: the simulated device as a process of its own, speaking raw MIDI
// bytes over two paths (FIFOs or raw MIDI device nodes).

#include "device.h"
#include "raw_midi_stream.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<bool> quit{false};

void on_signal(int) { quit = true; }

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: velorin-devicesim --in PATH --out PATH [options]\n"
                 "  --in PATH             where the editor's messages arrive (FIFO or raw MIDI device)\n"
                 "  --out PATH            where the device's messages go\n"
                 "  --bank FILE           load the bank from FILE and write every change back\n"
                 "  --seed N              seed of the random patches and of the faults (default 1)\n"
                 "  --random-patches N    bank slots filled with random patches (default 36)\n"
                 "  --confirm-discard     ask the editor to confirm before discarding changes\n"
                 "  --knob-every MS       a person on the device turns a knob every MS\n"
                 "faults (all off by default):\n"
                 "  --drop FRACTION       lose this fraction of messages in each direction\n"
                 "  --delay MS            send every answer this much later\n"
                 "  --duplicate FRACTION  send this fraction of messages twice\n"
                 "  --corrupt FRACTION    alter one byte of this fraction of messages\n"
                 "  --ignore-saves        never answer a save\n"
                 "  --version TEXT        answer the handshake with this version (default 1.2.0)\n"
                 "  --disappear-after MS  vanish (close both paths and exit) after MS\n");
}

bool parse_fraction(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == 0 && out >= 0.0 && out <= 1.0;
}

bool parse_count(const char* text, long long max, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == 0 && out >= 0 && out <= max;
}

} // namespace

int main(int argc, char** argv) {
    std::string in_path, out_path;
    VRESimOptions options;
    long long knob_every = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        const char* value = has_value ? argv[i + 1] : "";
        long long n = 0;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--confirm-discard") {
            options.confirm_discard = true;
            continue;
        } else if (arg == "--ignore-saves") {
            options.faults.ignore_saves = true;
            continue;
        } else if (!has_value) {
            ok = false;
        } else if (arg == "--in") {
            in_path = value;
        } else if (arg == "--out") {
            out_path = value;
        } else if (arg == "--bank") {
            options.bank_path = value;
        } else if (arg == "--seed") {
            ok = parse_count(value, 0xFFFFFFFFll, n);
            options.seed = uint32_t(n);
        } else if (arg == "--random-patches") {
            ok = parse_count(value, VRESimDevice::bank_size, n);
            options.random_patches = unsigned(n);
        } else if (arg == "--knob-every") {
            ok = parse_count(value, 3600ll * 1000, knob_every) && knob_every > 0;
        } else if (arg == "--drop") {
            ok = parse_fraction(value, options.faults.drop);
        } else if (arg == "--delay") {
            ok = parse_count(value, 60000, n);
            options.faults.delay_ms = unsigned(n);
        } else if (arg == "--duplicate") {
            ok = parse_fraction(value, options.faults.duplicate);
        } else if (arg == "--corrupt") {
            ok = parse_fraction(value, options.faults.corrupt);
        } else if (arg == "--version") {
            options.faults.version = value;
            ok = !options.faults.version.empty() && options.faults.version.size() <= 64;
        } else if (arg == "--disappear-after") {
            ok = parse_count(value, 24ll * 3600 * 1000, n);
            options.faults.disappear_after_ms = n;
        } else {
            std::fprintf(stderr, "velorin-devicesim: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "velorin-devicesim: bad or missing value for %s\n", arg.c_str());
            return 2;
        }
        ++i;
    }
    if (in_path.empty() || out_path.empty()) {
        usage(stderr);
        return 2;
    }

    VRERawMidiStream stream(VRERawMidiStream::End::device);
    if (!stream.openInput(in_path)) {
        std::fprintf(stderr, "velorin-devicesim: cannot open %s for reading\n", in_path.c_str());
        return 1;
    }
    if (!stream.openOutput(out_path)) {
        std::fprintf(stderr, "velorin-devicesim: cannot open %s for writing\n", out_path.c_str());
        return 1;
    }

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    const auto start = std::chrono::steady_clock::now();
    auto now_ms = [start] {
        return uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };

    std::mutex lock;
    VRESimDevice device(options);
    device.setOutput([&stream](const uint8_t* message, unsigned size) { stream.write(message, size); });
    stream.start([&](const uint8_t* bytes, unsigned size) {
        std::lock_guard<std::mutex> guard(lock);
        device.receive(bytes, size, now_ms());
    });
    std::printf("velorin-devicesim: listening on %s, answering on %s\n", in_path.c_str(), out_path.c_str());
    std::fflush(stdout);

    uint32_t next_knob = uint32_t(knob_every);
    while (!quit.load()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            const uint32_t now = now_ms();
            if (knob_every > 0 && int32_t(now - next_knob) >= 0) {
                device.userTurnRandomKnob(now);
                next_knob = now + uint32_t(knob_every);
            }
            device.process(now);
            if (device.vanished()) break;
        }
        // The rest of a message the path took only in part leaves as soon as there is room.
        stream.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stream.close();
    return 0;
}

// What one poll costs the simulated device: the editor asks every 30 ms for a
// snapshot and, with the remote display shown, for the screen.
#include "sim/device.h"
#include "link/live_frame.h"
#include "link/remote_protocol.h"

#include <benchmark/benchmark.h>

namespace {

struct Poller {
    VRESimDevice device;
    uint32_t now = 0;
    size_t bytes = 0;
    uint8_t request[8];
    unsigned request_size;

    explicit Poller(uint8_t code) {
        device.setOutput([this](const uint8_t*, unsigned n) { bytes += n; });
        const uint8_t payload[] = {code};
        request_size = remote_frame_write(payload, 1, request, sizeof request);
        device.receive(request, request_size, now);
        device.process(now);
    }
    void poll() {
        now += 30;
        device.receive(request, request_size, now);
        device.process(now);
    }
};

void BM_SnapshotPoll(benchmark::State& state) {
    Poller p(VRERemoteCommandSnapshot);
    for (auto _ : state) p.poll();
    state.counters["wire_bytes_per_poll"] = double(p.bytes) / double(state.iterations() + 1);
}
BENCHMARK(BM_SnapshotPoll);

void BM_ScreenPoll(benchmark::State& state) {
    Poller p(VRERemoteCommandScreenContents);
    uint8_t value = 0;
    for (auto _ : state) {
        // A knob turning on every poll, so every frame carries a change.
        p.device.userEdit(8, 2, value++ & 0x7F, p.now);
        p.poll();
    }
    state.counters["wire_bytes_per_poll"] = double(p.bytes) / double(state.iterations() + 1);
}
BENCHMARK(BM_ScreenPoll);

} // namespace

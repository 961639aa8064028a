// The editing pipeline's own work, in virtual time beside the simulated device: from a
// pushed transaction to the bytes handed to the port (the 30 ms batch timer is by design and
// costs no work here), and one propagation of a single parameter and of a whole patch.
#include "tests/session/session_rig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {
// The thread's own CPU time: two cores shared with other work would otherwise count as ours.
double cpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The rig, timing the core's work around each edit in CPU time; the port can also swallow what is sent,
// so that only the editor's side is measured.
class TimedRig : public VRESessionRig {
public:
    TimedRig() {
        clock.onTimer = [this](VRETimerId id) {
            if (id == VRETimerId::transaction) flushStart = cpuNanos();
            flushing = id == VRETimerId::transaction;
            session.timerDidFire(id);
            flushing = false;
        };
    }

    bool discard = false;
    bool flushing = false;
    double flushStart = 0;
    // Set by the first message of a flush: the work from the timer to the port, and when.
    double flushNanos = -1;
    uint32_t sentAtMs = 0;
    size_t bytes = 0;

    void send(const uint8_t* message, unsigned size) override {
        bytes += size;
        if (flushing && flushNanos < 0) {
            flushNanos = cpuNanos() - flushStart;
            sentAtMs = clock.nowMs();
        }
        if (!discard) VRESessionRig::send(message, size);
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_EditToWire(benchmark::State& state) {
    TimedRig rig;
    rig.settings.feedbackSpeed = 2; // no polling between edits
    rig.start();
    if (!rig.waitReady()) {
        state.SkipWithError("the simulated device did not answer");
        return;
    }
    std::vector<double> work, latency;
    uint8_t value = 0;
    for (auto _ : state) {
        for (int edit = 0; edit < 1000; ++edit) {
            rig.flushNanos = -1;
            const uint32_t pushedAtMs = rig.clock.nowMs();
            value = uint8_t((value + 1) & 0x3F);
            const double start = cpuNanos();
            rig.session.pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, value));
            const double pushNanos = cpuNanos() - start;
            // One millisecond at a time until the batch reaches the port.
            while (rig.flushNanos < 0 && rig.clock.nowMs() - pushedAtMs < 100) rig.run(1);
            work.push_back(pushNanos + rig.flushNanos);
            latency.push_back(double(rig.sentAtMs - pushedAtMs));
        }
    }
    state.counters["work_p50_us"] = percentile(work, 0.50) / 1000;
    state.counters["work_p99_us"] = percentile(work, 0.99) / 1000;
    state.counters["latency_p50_ms"] = percentile(latency, 0.50);
    state.counters["latency_p99_ms"] = percentile(latency, 0.99);
}
BENCHMARK(BM_EditToWire)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PropagateUpdate(benchmark::State& state) {
    TimedRig rig;
    rig.settings.feedbackSpeed = 2;
    rig.start();
    if (!rig.waitReady()) {
        state.SkipWithError("the simulated device did not answer");
        return;
    }
    rig.discard = true;
    synth_patch_update_t update;
    if (state.range(0) == 0)
        update[0].param_updated(0);
    else
        update.update_all();
    for (auto _ : state) rig.session.propagateUpdate(update, true);
    state.counters["bytes_per_call"] = double(rig.bytes) / double(state.iterations());
}
BENCHMARK(BM_PropagateUpdate)->ArgName("whole_patch")->Arg(0)->Arg(1);
} // namespace

// A blend slider dragged across its range beside the simulated device, in virtual time: the
// editor's work per slider position (the blend of the two patches, what changed, the undo
// step) and per 30 ms batch (from the timer to the bytes handed to the port), in CPU time.
// Run on the simulated bank's patches, and on a patch with every instance full blended toward
// a variation of every value (each batch then goes out as the whole patch). Also a mutation
// rolled again, for comparison.
#include "tests/model/patch_fixtures.h"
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

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The rig, timing each batch from its timer until the core returns.
class TimedRig : public VRESessionRig {
public:
    TimedRig() {
        settings.feedbackSpeed = 2; // no polling between positions
        clock.onTimer = [this](VRETimerId id) {
            const double start = cpuNanos();
            session.timerDidFire(id);
            if (id == VRETimerId::transaction) batches.push_back(cpuNanos() - start);
        };
    }
    std::vector<double> batches;
};

void BM_BlendSliderStep(benchmark::State& state) {
    TimedRig rig;
    rig.start();
    if (!rig.waitReady()) {
        state.SkipWithError("the simulated device did not answer");
        return;
    }
    synth_patch_t other = rig.device.bankPatch(1);
    if (state.range(0) == 1) {
        if (!rig.session.pasteToCurrentPatch(full_patch())) {
            state.SkipWithError("the full patch was not taken");
            return;
        }
        rig.run(300);
        other = *rig.session.currentPatch();
        for (uint8_t i = 0; i < synth_patch_update_t::size; ++i) {
            const synth_metapatch_module_coords_t mc = synth_metapatch.module_coords[i];
            const synth_metapatch_module_t* m = synth_metapatch_module(other.param, mc);
            uint8_t* bytes = synth_metapatch_module_param(other.param, mc);
            for (uint8_t p = 0; m != nullptr && p < m->param_count; ++p)
                if (m->params[p].type->kind == synth_metapatch_type_kind_continuous) bytes[p] = uint8_t(127 - bytes[p]);
        }
    }
    std::vector<double> steps;
    unsigned changed = 0;
    for (auto _ : state) {
        if (!rig.session.beginBlend(other)) {
            state.SkipWithError("the blend did not begin");
            return;
        }
        // Across the range and back, a position every 4 ms as a fast drag delivers them.
        for (int i = 0; i <= 200; ++i) {
            const uint8_t amount = uint8_t(i <= 100 ? i : 200 - i);
            const double start = cpuNanos();
            changed += rig.session.setBlendAmount(amount);
            steps.push_back(cpuNanos() - start);
            rig.run(4);
        }
        rig.session.endBlend();
        rig.run(100);
    }
    state.counters["changed_steps"] = double(changed) / double(steps.size());
    state.counters["step_p50_us"] = percentile(steps, 0.50) / 1000;
    state.counters["step_p99_us"] = percentile(steps, 0.99) / 1000;
    state.counters["step_max_us"] = percentile(steps, 1.0) / 1000;
    state.counters["batch_p50_us"] = percentile(rig.batches, 0.50) / 1000;
    state.counters["batch_p99_us"] = percentile(rig.batches, 0.99) / 1000;
}
// 0: two patches of the simulated bank; 1: full patches, batches sent whole.
BENCHMARK(BM_BlendSliderStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MutateAgain(benchmark::State& state) {
    TimedRig rig;
    rig.start();
    if (!rig.waitReady()) {
        state.SkipWithError("the simulated device did not answer");
        return;
    }
    rig.session.mutateCurrentPatch(30, 1);
    uint64_t seed = 2;
    std::vector<double> rolls;
    for (auto _ : state) {
        const double start = cpuNanos();
        rig.session.mutateCurrentPatchAgain(30, seed++);
        rolls.push_back(cpuNanos() - start);
        state.PauseTiming();
        rig.run(40);
        state.ResumeTiming();
    }
    state.counters["roll_p50_us"] = percentile(rolls, 0.50) / 1000;
    state.counters["roll_p99_us"] = percentile(rolls, 0.99) / 1000;
}
BENCHMARK(BM_MutateAgain)->Unit(benchmark::kMicrosecond)->Iterations(500);
} // namespace

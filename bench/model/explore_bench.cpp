// The per-step work of exploring sounds: a blend slider's new position turned into the
// patch and the update to send, one mutation, one list of differences.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "model/blend.h"
#include "model/mutate.h"
#include "model/patch_diff.h"
#include "model/random.h"

namespace {

synth_patch_t random_patch(uint64_t seed) {
    synth_patch_t p = synth_patch_default();
    synth_random_t r(seed);
    synth_metapatch_init_random(p.param, r);
    return p;
}

// Two related patches (the second a strong mutation of the first, so that most modules
// are shared and interpolate) or two unrelated ones.
void blend_pair(bool related, synth_patch_t& a, synth_patch_t& b) {
    a = random_patch(7);
    if (!related) {
        b = random_patch(8);
        return;
    }
    b = a;
    synth_random_t r(9);
    synth_patch_update_t u;
    synth_patch_mutate(b.param, 100, {}, r, u);
}

// One slider step: the slider sweeps 0 to 100 and back a step of 1 at a time.
void BM_BlendStep(benchmark::State& state) {
    synth_patch_t a, b;
    blend_pair(state.range(0) != 0, a, b);
    uint8_t current[synth_patch_param_size];
    std::memcpy(current, a.param, sizeof current);
    int amount = 0, direction = 1;
    for (auto _ : state) {
        amount += direction;
        if (amount == 100 || amount == 0) direction = -direction;
        synth_patch_update_t update;
        synth_patch_blend_step(a.param, b.param, static_cast<uint8_t>(amount), current, update);
        benchmark::DoNotOptimize(update);
        benchmark::DoNotOptimize(current);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlendStep)->ArgName("related")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One mutation of a random patch at the amount, with its update.
void BM_Mutate(benchmark::State& state) {
    const synth_patch_t source = random_patch(11);
    synth_random_t r(12);
    for (auto _ : state) {
        synth_patch_t p = source;
        synth_patch_update_t update;
        synth_patch_mutate(p.param, static_cast<uint8_t>(state.range(0)), {}, r, update);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(update);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mutate)->ArgName("amount")->Arg(10)->Arg(60)->Arg(100)->Unit(benchmark::kMicrosecond);

// The list of what differs between a patch and a strong mutation of it.
void BM_Diff(benchmark::State& state) {
    synth_patch_t a, b;
    blend_pair(true, a, b);
    std::unique_ptr<synth_patch_diff_t> diff(new synth_patch_diff_t);
    for (auto _ : state) {
        synth_patch_diff(a.param, b.param, *diff);
        benchmark::DoNotOptimize(diff->count);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Diff)->Unit(benchmark::kMicrosecond);

} // namespace

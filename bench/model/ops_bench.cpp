#include <benchmark/benchmark.h>

#include <cstring>

#include "model/cpu_load.h"
#include "model/metapatch.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/transaction.h"

namespace {

// A busy patch: every mapping slot used, so re-targeting has work to do.
synth_patch_t busy_patch() {
    synth_patch_t p = synth_patch_default();
    synth_random_t r(1234);
    synth_metapatch_init_random(p.param, r);
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t* m = synth_metapatch_module_param(p.param, {synth_metapatch_section_id_mappings, j});
        if (m[0] == 0) {
            m[0] = static_cast<uint8_t>(12 + j % 16);
            m[1] = static_cast<uint8_t>(8 + j % 24);
        }
    }
    return p;
}

// Applies a pair of transactions that undo each other, so every round does the work.
void BM_Transactions(benchmark::State& state, synth_patch_transaction_t there, synth_patch_transaction_t back) {
    synth_patch_t p = busy_patch();
    const synth_patch_transaction_t t[2] = {there, back};
    for (auto _ : state) {
        synth_patch_update_t u;
        synth_patch_transaction_process(p.param, t, 2, u);
        benchmark::DoNotOptimize(u);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK_CAPTURE(BM_Transactions, set_param,
                  synth_patch_transaction_t::set_param({synth_metapatch_section_id_general, 0, 0}, 10),
                  synth_patch_transaction_t::set_param({synth_metapatch_section_id_general, 0, 0}, 20));
// Oscillator 1 between two module types with different parameter lists.
BENCHMARK_CAPTURE(BM_Transactions, type_change,
                  synth_patch_transaction_t::set_param({synth_metapatch_section_id_osc, 0, 0}, 12),
                  synth_patch_transaction_t::set_param({synth_metapatch_section_id_osc, 0, 0}, 38));
// The longest move in the section with the most references, there and back.
BENCHMARK_CAPTURE(BM_Transactions, move_modulator,
                  synth_patch_transaction_t::move_module(synth_metapatch_section_id_mod, 0, 15),
                  synth_patch_transaction_t::move_module(synth_metapatch_section_id_mod, 15, 0));

void BM_RandomPatch(benchmark::State& state) {
    synth_patch_t p = synth_patch_default();
    synth_random_t r(42);
    for (auto _ : state) {
        synth_metapatch_init_random(p.param, r);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomPatch);

void BM_CpuLoad(benchmark::State& state) {
    const synth_patch_t p = busy_patch();
    for (auto _ : state) benchmark::DoNotOptimize(synth_metapatch_cpu_load(p.param));
}
BENCHMARK(BM_CpuLoad);

} // namespace

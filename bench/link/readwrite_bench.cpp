/*
 * Times a round trip through the stored byte form, for one patch and for a whole bank. The patches
 * are generated before the timed loops, and each iteration writes the form first because the read
 * consumes it.
 */
#include "tests/model/patch_fixtures.h"
#include "model/readwrite.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

void PatchWriteRead(benchmark::State& state) {
    std::mt19937 rng(1);
    const synth_patch_t patch = random_valid_patch(rng);
    uint8_t form[synth_patch_write_size];
    synth_patch_t back;
    for (auto _ : state) {
        synth_patch_write(patch, form);
        benchmark::DoNotOptimize(synth_patch_read(back, form));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PatchWriteRead);

void BankWriteRead(benchmark::State& state) {
    std::mt19937 rng(2);
    auto patches = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    auto back = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    // One generator runs on through the loop, so each entry comes from fresh draws while the fixed
    // seed keeps the bank repeatable.
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) patches[i] = random_valid_patch(rng);
    std::vector<uint8_t> form(synth_patch_bank_write_size);
    for (auto _ : state) {
        synth_patch_bank_write(patches.get(), form.data());
        benchmark::DoNotOptimize(synth_patch_bank_read(back.get(), form.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BankWriteRead)->Unit(benchmark::kMicrosecond);

} // namespace

// Formatting every parameter of a patch, as the editor does when a patch arrives.
#include <benchmark/benchmark.h>

#include "model/format.h"
#include "model/ops.h"

namespace {

// The default patch with every typed slot holding a module (each module type in
// turn, at its defaults), so that most format functions take part.
synth_patch_t busy_patch() {
    synth_patch_t patch = synth_patch_default();
    int next = 1;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        if (!section.has_type_byte) continue;
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            const synth_metapatch_module_t& module = section.modules[1 + (next++ % (section.module_count - 1))];
            uint8_t* instance = synth_metapatch_module_param(patch.param, {s, j});
            for (uint8_t p = 0; p < module.param_count; ++p) instance[p] = module.params[p].default_value;
            instance[0] = module.order;
        }
    }
    return patch;
}

// Every parameter of every instance through the shared per-parameter text; counts
// the parameters formatted.
size_t format_all(const uint8_t* data, size_t& count) {
    char text[256];
    size_t total = 0;
    count = 0;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* module = synth_metapatch_module(data, {s, j});
            for (uint8_t p = 0; module && p < module->param_count; ++p) {
                const synth_metapatch_param_coords_t c = {s, j, p};
                ++count;
                total += size_t(synth_metapatch_param_format(text, sizeof text, *synth_patch_param(data, c), c, data));
            }
        }
    return total;
}

void BM_FormatWholePatch(benchmark::State& state) {
    const synth_patch_t patch = busy_patch();
    size_t count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_all(patch.param, count));
    state.SetItemsProcessed(int64_t(state.iterations() * count));
    state.counters["params"] = double(count);
}
BENCHMARK(BM_FormatWholePatch);

// One byte of the slowest families, for comparison with the whole patch.
void BM_FormatOneValue(benchmark::State& state, synth_metapatch_type_format_t format) {
    char text[256];
    uint8_t v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(text, sizeof text, v, {}, nullptr));
        v = uint8_t((v + 1) & 127);
    }
}
BENCHMARK_CAPTURE(BM_FormatOneValue, default, synth_metapatch_type_default_format);
BENCHMARK_CAPTURE(BM_FormatOneValue, lfo_rate, synth_metapatch_type_lfo_rate_format);
BENCHMARK_CAPTURE(BM_FormatOneValue, slow_lfo_period, synth_metapatch_type_slow_lfo_period_format);
BENCHMARK_CAPTURE(BM_FormatOneValue, envelope_time, synth_metapatch_type_envelope_time_format);
BENCHMARK_CAPTURE(BM_FormatOneValue, filter_cutoff, synth_metapatch_type_filter_cutoff_format);

} // namespace

// Cost of the metapatch lookups that the views and the file codecs run per parameter.
#include <benchmark/benchmark.h>

#include "model/metapatch.h"

namespace {

// A patch with a module in every typed slot, so that every lookup finds a record.
struct full_patch {
    uint8_t data[synth_patch_param_size] = {};
    full_patch() {
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            if (synth_metapatch.sections[s].has_type_byte)
                for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j)
                    synth_metapatch_module_param(data, {s, j})[0] =
                        uint8_t(1 + j % (synth_metapatch.sections[s].module_count - 1));
    }
};

// Every coordinate a 32-parameter sweep can name, valid or not.
void ParamLookupSweep(benchmark::State& state) {
    full_patch patch;
    for (auto _ : state) {
        uint32_t found = 0;
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j)
                for (uint8_t p = 0; p < synth_patch_module_max_param_size; ++p)
                    found += synth_patch_param(patch.data, {s, j, p}) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * synth_metapatch_module_size * synth_patch_module_max_param_size);
}
BENCHMARK(ParamLookupSweep);

// Order to uid and back for every parameter byte of a patch, as a file write and read do.
void PackUnpackPatch(benchmark::State& state) {
    full_patch patch;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                const synth_metapatch_module_t* m = synth_metapatch_module(patch.data, {s, j});
                const uint8_t* bytes = synth_metapatch_module_param(patch.data, {s, j});
                for (uint8_t p = 0; p < m->param_count; ++p) {
                    const synth_metapatch_type_t* t = m->params[p].type;
                    sum += synth_metapatch_type_unpack(t, synth_metapatch_type_pack(t, bytes[p]));
                }
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PackUnpackPatch);

} // namespace

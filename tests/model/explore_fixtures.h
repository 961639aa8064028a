#pragma once
// Patches for the mutate, blend and diff tests: valid patches of two kinds, the random
// patch (a playable sound) and every instance holding any module with any valid value.

#include <cstring>
#include <random>

#include "model/metapatch.h"
#include "model/ops_internal.h"
#include "model/random.h"
#include "model/transaction.h"
#include "tests/model/patch_fixtures.h"

namespace explore_test {

constexpr uint8_t GEN = synth_metapatch_section_id_general;
constexpr uint8_t OSC = synth_metapatch_section_id_osc;
constexpr uint8_t FX = synth_metapatch_section_id_fx;
constexpr uint8_t MOD = synth_metapatch_section_id_mod;
constexpr uint8_t MAP = synth_metapatch_section_id_mappings;

inline uint8_t* at(uint8_t* d, uint8_t s, uint8_t j) { return synth_metapatch_module_param(d, {s, j}); }
inline const uint8_t* at(const uint8_t* d, uint8_t s, uint8_t j) { return synth_metapatch_module_param(d, {s, j}); }

// Even seeds: the random patch, its deliberate out-of-range bytes brought into range.
// Odd seeds: any module anywhere, any valid value, every mapping pointed at one of
// its module's destinations.
inline synth_patch_t valid_patch(uint64_t seed) {
    if (seed % 2 == 0) {
        synth_patch_t p = synth_patch_default();
        synth_random_t r(seed);
        synth_metapatch_init_random(p.param, r);
        synth_patch_clamp_to_types(p.param);
        return p;
    }
    std::mt19937 rng(static_cast<uint32_t>(seed));
    synth_patch_t p = random_valid_patch(rng);
    for (uint8_t j = 0; j < synth_metapatch_section_mappings_instance_size; ++j) {
        uint8_t* m = at(p.param, MAP, j);
        if (m[synth_ops::mapping_source] == 0) continue;
        const synth_metapatch_module_t* dest = synth_metapatch_module(
            p.param, synth_metapatch_module_list_coords(m[synth_ops::mapping_destination_module]));
        const uint32_t n = dest ? dest->mapping_destination_count : 0;
        m[synth_ops::mapping_destination_param] = static_cast<uint8_t>(n ? rng() % n : 0);
    }
    return p;
}

inline bool same_section(const uint8_t* a, const uint8_t* b, uint8_t s) {
    const synth_metapatch_section_t& sec = synth_metapatch.sections[s];
    return std::memcmp(a + synth_metapatch_section_offsets[s], b + synth_metapatch_section_offsets[s],
                       size_t(sec.instance_count) * sec.size) == 0;
}

} // namespace explore_test

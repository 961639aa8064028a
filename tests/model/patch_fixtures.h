#pragma once
// Patches for the tests: random ones whose every byte is a valid value of its
// parameter, and random byte soup.
#include "model/metapatch.h"
#include "model/ops.h"
#include "model/ops_internal.h"

#include <cstring>
#include <random>

inline uint8_t random_value(std::mt19937& rng, const synth_metapatch_type_t* type) {
    if (type->kind == synth_metapatch_type_kind_ordinal && type->values && type->value_count > 0)
        return uint8_t(rng() % type->value_count);
    const unsigned lo = type->min, hi = type->max >= type->min ? type->max : type->min;
    return uint8_t(lo + rng() % (hi - lo + 1));
}

// Every instance holds a random module (or none), every parameter a valid value,
// every byte past the module's parameters 0.
inline synth_patch_t random_valid_patch(std::mt19937& rng) {
    synth_patch_t patch;
    std::memset(&patch, 0, sizeof patch);
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            uint8_t* bytes = patch.param + synth_metapatch_section_offsets[s] + j * section.size;
            if (section.has_type_byte) bytes[0] = uint8_t(rng() % section.module_count);
            const synth_metapatch_module_t* module = synth_metapatch_section_module(s, j, bytes);
            if (!module) continue;
            for (uint8_t p = section.has_type_byte ? 1 : 0; p < module->param_count; ++p)
                bytes[p] = random_value(rng, module->params[p].type);
        }
    }
    const unsigned name_length = rng() % 17;
    for (unsigned i = 0; i < name_length; ++i) patch.name[i] = char(' ' + rng() % 95);
    return patch;
}

inline synth_patch_t random_soup_patch(std::mt19937& rng) {
    synth_patch_t patch;
    for (auto& b : patch.param) b = uint8_t(rng());
    for (auto& c : patch.name) c = char(1 + rng() % 255);
    patch.name_end = 0;
    return patch;
}

// Every instance holding the module of its section with the most parameters: the patch
// whose module updates take the most bytes.
inline synth_patch_t full_patch() {
    synth_patch_t p = synth_patch_default();
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        if (!section.has_type_byte) continue;
        uint8_t widest = 0;
        for (uint8_t t = 0; t < section.module_count; ++t)
            if (section.modules[t].param_count > section.modules[widest].param_count) widest = t;
        for (uint8_t j = 0; j < section.instance_count; ++j) synth_ops::place_module(p.param, s, j, widest);
    }
    return p;
}

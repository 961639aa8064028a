#pragma once
// Small helpers shared by the patch operation tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/metapatch.h"
#include "model/ops.h"
#include "model/transaction.h"

namespace ops_test {

constexpr uint8_t GEN = synth_metapatch_section_id_general;
constexpr uint8_t OSC = synth_metapatch_section_id_osc;
constexpr uint8_t FX = synth_metapatch_section_id_fx;
constexpr uint8_t MOD = synth_metapatch_section_id_mod;
constexpr uint8_t MAP = synth_metapatch_section_id_mappings;

inline uint8_t* at(uint8_t* d, uint8_t s, uint8_t j) { return synth_metapatch_module_param(d, {s, j}); }
inline uint8_t index_of(uint8_t s, uint8_t j) { return synth_metapatch_module_index({s, j}); }

// A patch being edited the way the editor does it: every emitted transaction is
// applied at once and its changes are merged.
struct editor {
    synth_patch_t patch = synth_patch_default();
    synth_patch_update_t update;
    std::vector<synth_patch_transaction_t> log;

    uint8_t* data() { return patch.param; }
    uint8_t* at(uint8_t s, uint8_t j) { return ops_test::at(patch.param, s, j); }
    bool apply(const synth_patch_transaction_t& t) {
        log.push_back(t);
        synth_patch_transaction_process(patch.param, &t, 1, update);
        return true;
    }
    auto callback() {
        return [this](const synth_patch_transaction_t& t) { return apply(t); };
    }
    void set(uint8_t s, uint8_t j, uint8_t p, uint8_t v) { apply(synth_patch_transaction_t::set_param({s, j, p}, v)); }
    void clear_update() { update = synth_patch_update_t{}; }
    // Writes a mapping's first bytes directly.
    void mapping(uint8_t j, uint8_t source, uint8_t module, uint8_t param, uint8_t sidechain = 0) {
        uint8_t* m = at(MAP, j);
        m[0] = source;
        m[1] = module;
        m[2] = param;
        m[9] = sidechain;
    }
};

} // namespace ops_test

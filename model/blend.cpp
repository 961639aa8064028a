/*
 * Mixes two patches' parameter bytes into one at a given amount, and turns each such mix into a
 * change record against a working patch. The result starts as a copy of one side, chosen by the
 * switch point; only then are values moved between the sides, where both hold the same module in
 * the same instance. Whatever has no meaningful midpoint keeps the copied side's byte. Bytes that
 * influence a module's load estimate also stay with that side, using a table built once by probing
 * the load functions. The step function relies on the blend for its target and compares before it
 * overwrites.
 */
#include "model/blend.h"

#include <algorithm>
#include <cstring>

#include "model/ops_internal.h"
#include "model/patch_diff.h"

using namespace synth_ops;

namespace {

// Integer types carry their own limits; other kinds accept 0 to 127.
bool in_range(const synth_metapatch_type_t* t, uint8_t v) {
    if (t->kind == synth_metapatch_type_kind_integer) return v >= t->min && v <= t->max;
    return v <= 127;
}

// a + (b - a) * amount / 100, rounded half away from a.
uint8_t interpolate(uint8_t a, uint8_t b, uint8_t amount) {
    const int d = (static_cast<int>(b) - static_cast<int>(a)) * amount;
    const int step = d >= 0 ? (d + 50) / 100 : -((-d + 50) / 100);
    return static_cast<uint8_t>(a + step);
}

// Two mappings are comparable only when source, destination module, destination parameter and
// sidechain all match; otherwise their remaining values act on different connections.
bool same_routing(const uint8_t* ma, const uint8_t* mb) {
    return ma[mapping_source] == mb[mapping_source] &&
           ma[mapping_destination_module] == mb[mapping_destination_module] &&
           ma[mapping_destination_param] == mb[mapping_destination_param] &&
           ma[mapping_sidechain] == mb[mapping_sidechain];
}

bool routing_param(uint8_t section, uint8_t i) {
    return section == synth_metapatch_section_id_mappings && (i == mapping_source || i == mapping_destination_module ||
                                                              i == mapping_destination_param || i == mapping_sidechain);
}

static_assert(synth_patch_module_max_param_size <= 32, "a load mask holds one bit per parameter");

// The parameters that a module type's load estimate reads: those whose value alone,
// from the type's default instance, changes the estimate. Every load of the catalogue
// reads one or two bytes, whatever the others hold.
class load_params {
public:
    // The table is built on the first call. It is filled by position in the section and read by
    // the module's order, so the two must agree.
    static uint32_t of(const synth_metapatch_module_t* m) {
        static const load_params table;
        return table.mask[m->section][m->order];
    }

private:
    static constexpr uint8_t type_count =
        std::max({synth_metapatch_section_general_module_count, synth_metapatch_section_osc_module_count,
                  synth_metapatch_section_fx_module_count, synth_metapatch_section_mod_module_count,
                  synth_metapatch_section_mappings_module_count});
    // By section and module type.
    uint32_t mask[synth_metapatch_section_size][type_count]{};

    load_params() {
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
            const synth_metapatch_section_t& sec = synth_metapatch.sections[s];
            for (uint8_t t = 0; t < sec.module_count; ++t) {
                const synth_metapatch_module_t& m = sec.modules[t];
                if (!m.cpu_load_function) continue;
                uint8_t bytes[synth_patch_module_max_param_size]{};
                for (uint8_t i = 0; i < m.param_count; ++i) bytes[i] = m.params[i].default_value;
                if (sec.has_type_byte) bytes[0] = m.order;
                const float base = m.cpu_load_function(bytes, &m);
                // The type byte is left out, since changing it would describe another module.
                for (uint8_t i = sec.has_type_byte ? 1 : 0; i < m.param_count; ++i) {
                    const uint8_t kept = bytes[i];
                    // Values are tried until one shifts the estimate, because a load may react to
                    // only part of the range.
                    for (unsigned v = 0; v < 128 && !(mask[s][t] >> i & 1u); ++v) {
                        bytes[i] = static_cast<uint8_t>(v);
                        if (m.cpu_load_function(bytes, &m) != base) mask[s][t] |= 1u << i;
                    }
                    // Restoring the default keeps the next parameter's probe independent of this
                    // one.
                    bytes[i] = kept;
                }
            }
        }
    }
};

} // namespace

void synth_patch_blend(const uint8_t* a, const uint8_t* b, uint8_t amount, uint8_t* out) {
    if (!a || !b || !out) return;
    amount = std::min(amount, synth_patch_blend_amount_max);
    // Read both sides before writing: out may be either of them.
    uint8_t result[synth_patch_param_size];
    // At amount 0 and at the maximum this copy is the final result.
    std::memcpy(result, amount < synth_patch_blend_switch ? a : b, sizeof result);
    if (amount > 0 && amount < synth_patch_blend_amount_max) {
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                const synth_metapatch_module_t* m = synth_metapatch_module(a, {s, j});
                // Comparing descriptor pointers is enough to tell whether both sides hold the same
                // type.
                if (!m || m != synth_metapatch_module(b, {s, j})) continue;
                const uint8_t* pa = synth_metapatch_module_param(a, {s, j});
                const uint8_t* pb = synth_metapatch_module_param(b, {s, j});
                if (s == synth_metapatch_section_id_mappings && !same_routing(pa, pb)) continue;
                uint8_t* po = synth_metapatch_module_param(result, {s, j});
                const uint32_t load_mask = m->cpu_load_function ? load_params::of(m) : 0;
                for (uint8_t i = 0; i < m->param_count; ++i) {
                    const synth_metapatch_type_t* t = m->params[i].type;
                    if (t->kind == synth_metapatch_type_kind_ordinal || routing_param(s, i)) continue;
                    if (load_mask >> i & 1u) continue;
                    // A stored byte outside its type's range is not averaged; the copied side's
                    // byte remains.
                    if (!in_range(t, pa[i]) || !in_range(t, pb[i])) continue;
                    po[i] = interpolate(pa[i], pb[i], amount);
                }
                // The module costs what it costs on the side it switches to, or the point
                // could pass a ceiling that both ends keep; a load that the mask misses
                // takes the module whole from that side.
                if (m->cpu_load_function) {
                    const uint8_t* side =
                        synth_metapatch_module_param(amount < synth_patch_blend_switch ? a : b, {s, j});
                    if (m->cpu_load_function(po, m) > m->cpu_load_function(side, m))
                        std::memcpy(po, side, synth_metapatch.sections[s].size);
                }
            }
        }
    }
    std::memcpy(out, result, sizeof result);
}

void synth_patch_blend_step(const uint8_t* a, const uint8_t* b, uint8_t amount, uint8_t* current,
                            synth_patch_update_t& update) {
    if (!current) return;
    uint8_t next[synth_patch_param_size];
    synth_patch_blend(a, b, amount, next);
    // The comparison needs the old bytes, so it must come before the copy into current.
    synth_patch_update_between(current, next, update);
    std::memcpy(current, next, sizeof next);
}

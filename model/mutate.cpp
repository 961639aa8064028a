/*
 * Changes a patch in place by random draws, scaled by a percentage. The entry point saves the
 * parameter bytes, runs the mutation object over the patch and reports the difference between the
 * two states. A run first replaces module types, when the amount is large enough, and then walks
 * the parameters of the modules the patch holds by then. Both passes can drop a step whose
 * estimated load exceeds a ceiling fixed before the first edit.
 */
#include "model/mutate.h"

#include <algorithm>
#include <cstring>

#include "model/cpu_load.h"
#include "model/ops_internal.h"
#include "model/patch_diff.h"

using namespace synth_ops;

namespace {

constexpr uint8_t general = synth_metapatch_section_id_general;
constexpr uint8_t osc = synth_metapatch_section_id_osc;
constexpr uint8_t fx = synth_metapatch_section_id_fx;
constexpr uint8_t mod = synth_metapatch_section_id_mod;
constexpr uint8_t mappings = synth_metapatch_section_id_mappings;

// The parameters of the general section that the mutation may change where a module
// there also holds the patch's settings: glide in the patch module, and everything of
// the arpeggiator but its on switch.
struct general_params {
    uint8_t glide_time, glide_type, arp_enabled;

    static const general_params& get() {
        static const general_params p = [] {
            const synth_metapatch_module_t* modules = synth_metapatch.sections[general].modules;
            general_params g{};
            g.glide_time = param_index(&modules[synth_metapatch_general_general_order], "glide_time");
            g.glide_type = param_index(&modules[synth_metapatch_general_general_order], "glide_type");
            g.arp_enabled = param_index(&modules[synth_metapatch_general_arp_order], "enabled");
            return g;
        }();
        return p;
    }
};

bool routing_style(uint8_t style) {
    switch (style) {
        case synth_metapatch_type_style_module_type:
        case synth_metapatch_type_style_value_source:
        case synth_metapatch_type_style_trigger_source:
        case synth_metapatch_type_style_gate_source:
        case synth_metapatch_type_style_pitch_source:
        case synth_metapatch_type_style_color:
            return true;
        default:
            return false;
    }
}

// A mapping row counts as held once it has a source. In the other sections, order 0 means an empty
// slot only where there is a type byte; without one, the module of order 0 is a real one and
// counts.
bool holds_module(const uint8_t* data, synth_metapatch_module_coords_t mc, const synth_metapatch_module_t* m) {
    if (!m) return false;
    const uint8_t* bytes = synth_metapatch_module_param(data, mc);
    if (mc.section == mappings) return bytes[mapping_source] != synth_metapatch_type_value_source_none;
    return !(synth_metapatch.sections[mc.section].has_type_byte && m->order == 0);
}

// The lowest and highest value of a continuous or integer type.
void value_range(const synth_metapatch_type_t* t, int& lo, int& hi) {
    if (t->kind == synth_metapatch_type_kind_integer) {
        lo = t->min;
        // A max below min collapses the range to min alone, which keeps the span in draw_value
        // from going negative.
        hi = std::max(t->min, t->max);
    } else {
        lo = 0;
        hi = 127;
    }
}

// A value other than old: for ordinals any other value, for the others one at most
// amount percent of the range away, on either side (reflected at the ends).
uint8_t draw_value(const synth_metapatch_type_t* t, uint8_t old, uint8_t amount, synth_random_t& r) {
    if (t->kind == synth_metapatch_type_kind_ordinal) {
        const uint32_t n = t->value_count;
        if (old >= n) return static_cast<uint8_t>(r.rnd(n));
        // Draws from one value fewer and moves the results from old upwards by one, which skips
        // old without a second draw. With n = 4 and old = 2, the draws 0, 1, 2 become 0, 1, 3.
        uint32_t v = r.rnd(n - 1);
        if (v >= old) ++v;
        return static_cast<uint8_t>(v);
    }
    int lo = 0, hi = 0;
    value_range(t, lo, hi);
    const int span = hi - lo;
    // Rounded up, so a small amount still moves the value: a span of 127 at 10 percent gives (1270
    // + 99) / 100 = 13, and a span of 5 at 1 percent gives 104 / 100 = 1. The distance d then lies
    // between 1 and reach.
    const int reach = std::max(1, (span * amount + 99) / 100);
    const int d = 1 + static_cast<int>(r.rnd(static_cast<uint32_t>(reach)));
    const int sign = r.rnd(2) == 0 ? 1 : -1;
    // With the range 0 to 127, old = 5, d = 9 and a negative sign, there is -4 and back is 14, so
    // 14 is taken.
    const int there = old + sign * d, back = old - sign * d;
    if (there >= lo && there <= hi) return static_cast<uint8_t>(there);
    if (back >= lo && back <= hi) return static_cast<uint8_t>(back);
    // Farther than either end: the end on the drawn side, or the other when old is it.
    const int end = std::clamp(there, lo, hi);
    return static_cast<uint8_t>(end != old ? end : std::clamp(back, lo, hi));
}

bool same_bytes(const uint8_t* a, const uint8_t* b, uint8_t section) {
    const uint32_t size = synth_metapatch.sections[section].instance_count * synth_metapatch.sections[section].size;
    return std::memcmp(a + synth_metapatch_section_offsets[section], b + synth_metapatch_section_offsets[section],
                       size) == 0;
}

// Whether the type may replace the module of instance j: the random patch's rules
// (no oscillator it would not draw, unless the old one was already such; no effect
// twice).
bool allowed_type(const uint8_t* data, uint8_t section, uint8_t j, uint8_t old, uint8_t type) {
    if (section == osc) return synth_random_oscillator_excluded(old) || !synth_random_oscillator_excluded(type);
    if (section != fx) return true;
    for (uint8_t k = 0; k < synth_metapatch.sections[fx].instance_count; ++k)
        if (k != j && synth_metapatch_module_param(data, {fx, k})[0] == type) return false;
    return true;
}

class mutation {
public:
    // The ceiling is taken from the patch as it comes in. A patch already above the limit may thus
    // still be mutated, but an edit checked against the ceiling cannot take it above its own
    // starting load.
    mutation(uint8_t* data, uint8_t amount, const synth_patch_mutate_options_t& o, synth_random_t& r)
        : data_(data),
          amount_(amount),
          o_(o),
          r_(r),
          ceiling_(std::max(synth_random_load_limit, synth_metapatch_cpu_load(data))) {}

    // Types go first, so that the parameter pass works on the modules that stay in the patch. In
    // the other order a type change could discard values just drawn.
    void run() {
        if (amount_ > synth_patch_mutate_type_threshold) change_types();
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s)
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) change_params({s, j});
    }

private:
    uint8_t* data_;
    uint8_t amount_;
    const synth_patch_mutate_options_t& o_;
    synth_random_t& r_;
    float ceiling_;

    void change_types() {
        // Integer percent, growing linearly above the threshold: amount 61 gives 1 * 50 / 40 = 1,
        // amount 80 gives 20 * 50 / 40 = 25, and amount 100 gives 50. Multiplying before dividing
        // keeps the fraction from being lost early.
        const uint32_t chance = static_cast<uint32_t>(amount_ - synth_patch_mutate_type_threshold) *
                                synth_patch_mutate_type_chance_max /
                                (synth_patch_mutate_amount_max - synth_patch_mutate_type_threshold);
        for (uint8_t s : {osc, fx, mod}) {
            if (o_.keeps_section(s)) continue;
            for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
                const synth_metapatch_module_t* m = synth_metapatch_module(data_, {s, j});
                // Empty slots stay empty, and they use up no random number because the draw comes
                // last in the test.
                if (!m || m->order == 0 || r_.rnd(100) >= chance) continue;
                change_type(s, j, m->order);
            }
        }
    }

    // Another type of the same group, when one keeps the patch within the rules.
    void change_type(uint8_t s, uint8_t j, uint8_t old) {
        const synth_metapatch_type_t* t = synth_metapatch.sections[s].modules[0].params[0].type;
        const uint8_t group = old < t->value_count ? t->values[old].group : synth_metapatch_group_none;
        if (group == synth_metapatch_group_none) return;
        uint8_t candidates[synth_metapatch_section_module_max_size * 4];
        uint32_t n = 0;
        // Starts at 1 because 0 is the empty type, which would remove the module.
        for (uint32_t v = 1; v < t->value_count && n < sizeof candidates; ++v)
            if (v != old && t->values[v].group == group && allowed_type(data_, s, j, old, static_cast<uint8_t>(v)))
                candidates[n++] = static_cast<uint8_t>(v);
        if (n == 0) return;
        const uint8_t type = candidates[r_.rnd(n)];

        // The change is tried on a copy of the whole patch, as setting a type byte can alter bytes
        // outside the module, such as mappings. Rejecting it is then a plain return that leaves
        // data_ untouched, with no second candidate tried. The update u is dropped, because
        // synth_patch_mutate works out the differences itself.
        uint8_t trial[synth_patch_param_size];
        std::memcpy(trial, data_, sizeof trial);
        synth_patch_update_t u;
        synth_patch_set_param(trial, {s, j, 0}, type, u);
        if (o_.keep_mappings && !same_bytes(trial, data_, mappings)) return;
        if (synth_metapatch_cpu_load(trial) > ceiling_) return;
        std::memcpy(data_, trial, sizeof trial);
    }

    void change_params(synth_metapatch_module_coords_t mc) {
        const synth_metapatch_module_t* m = synth_metapatch_module(data_, mc);
        if (!m) return;
        uint8_t* bytes = synth_metapatch_module_param(data_, mc);
        uint8_t saved[synth_patch_module_max_param_size];
        const uint8_t size = synth_metapatch.sections[mc.section].size;
        std::memcpy(saved, bytes, size);
        synth_patch_update_t u;
        for (uint8_t i = 0; i < m->param_count; ++i) {
            const synth_metapatch_param_coords_t c{mc.section, mc.module, i};
            // Eligibility is tested before the draw, so only eligible parameters use a random
            // number for it. At amount 25 the draws 0 to 24 let the change through; at 100 every
            // draw does.
            if (!synth_patch_mutate_meaningful(data_, c, o_) || r_.rnd(100) >= amount_) continue;
            synth_patch_set_param(data_, c, draw_value(m->params[i].type, bytes[i], amount_, r_), u);
        }
        if (u.empty()) return;
        // A module whose load follows its parameters (voices, quality) may not take
        // the patch past the limit: its changes are dropped instead.
        if (m->cpu_load_function && synth_metapatch_cpu_load(data_) > ceiling_) std::memcpy(bytes, saved, size);
    }
};

} // namespace

bool synth_patch_mutate_options_t::keeps_section(uint8_t section) const {
    return (section == osc && keep_oscillators) || (section == fx && keep_effects) ||
           (section == mod && keep_modulators) || (section == mappings && keep_mappings);
}

bool synth_patch_mutate_meaningful(const uint8_t* data, synth_metapatch_param_coords_t c,
                                   const synth_patch_mutate_options_t& o) {
    if (!data || o.keeps_section(c.section)) return false;
    const synth_metapatch_module_coords_t mc = synth_metapatch_module_coords_of(c);
    const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
    // holds_module also refuses a null m, so it has to stand before the read of param_count.
    if (!holds_module(data, mc, m) || c.param >= m->param_count) return false;
    if (c.param == 0 && synth_metapatch.sections[c.section].has_type_byte) return false;
    const synth_metapatch_type_t* t = m->params[c.param].type;
    if (routing_style(t->style)) return false;
    switch (c.section) {
        case mappings:
            if (c.param == mapping_destination_module || c.param == mapping_destination_param ||
                c.param == mapping_sidechain)
                return false;
            break;
        case general: {
            const general_params& g = general_params::get();
            if (c.module == synth_metapatch_general_general_order && c.param != g.glide_time && c.param != g.glide_type)
                return false;
            if (c.module == synth_metapatch_general_arp_order && c.param == g.arp_enabled) return false;
            if (o.keep_mappings &&
                (c.module == synth_metapatch_general_macros_order || c.module == synth_metapatch_general_macros2_order))
                return false;
            break;
        }
        default:
            break;
    }
    // Types with a single value are refused, as draw_value needs another value to move to: with
    // value_count 1 it would ask for a draw among 0 values.
    if (t->kind == synth_metapatch_type_kind_ordinal) return t->value_count >= 2;
    if (t->kind == synth_metapatch_type_kind_integer) return t->max > t->min;
    return true;
}

void synth_patch_mutate(uint8_t* data, uint8_t amount, const synth_patch_mutate_options_t& options,
                        synth_random_t& random, synth_patch_update_t& update) {
    if (!data || amount == 0) return;
    // The edits may touch a byte and put it back (a module change, then a load check):
    // the update names what really changed.
    uint8_t before[synth_patch_param_size];
    std::memcpy(before, data, sizeof before);
    // The clamp keeps the type chance at 50 percent or below and the reach of a value within its
    // type's span.
    mutation(data, std::min(amount, synth_patch_mutate_amount_max), options, random).run();
    synth_patch_update_between(before, data, update);
}

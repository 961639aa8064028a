// The Matrix autofill: connects each Matrix macro that drives nothing yet to the
// parameter of its role in what the patch holds (oscillator timbre, resonator shape,
// filter resonance, drive, reverb as the fallback).
#include "model/autofill.h"

#include "model/ops_internal.h"

using namespace synth_ops;

namespace {

constexpr uint8_t general = synth_metapatch_section_id_general;
constexpr uint8_t osc = synth_metapatch_section_id_osc;
constexpr uint8_t fx = synth_metapatch_section_id_fx;

constexpr uint8_t general_mix_main = synth_metapatch_general_mix_main_order;
constexpr uint8_t general_reverb = synth_metapatch_general_reverb_order;

// Module types the survey looks for, by role: oscillators and effects that resonate
// (with a position), filters, drives and the EQ.
constexpr uint8_t osc_modal_resonator = synth_metapatch_osc_modal_resonator_order;
constexpr uint8_t osc_string_resonator = synth_metapatch_osc_string_resonator_order;
constexpr uint8_t fx_modal_resonator = synth_metapatch_fx_modal_resonator_order;
constexpr uint8_t fx_string_resonator = synth_metapatch_fx_string_resonator_order;
constexpr uint8_t fx_snare_drum = synth_metapatch_fx_snare_drum_order;

constexpr uint8_t fx_filter_svf = synth_metapatch_fx_filter_svf_order;
constexpr uint8_t fx_filter_ladder = synth_metapatch_fx_filter_ladder_order;

constexpr uint8_t fx_saturating_amplifier = synth_metapatch_fx_saturating_amplifier_order;
constexpr uint8_t fx_drive = synth_metapatch_fx_drive_order;
constexpr uint8_t fx_crossfader_drive = synth_metapatch_fx_crossfader_drive_order;
constexpr uint8_t fx_crossfolder = synth_metapatch_fx_crossfolder_order;

constexpr uint8_t fx_simple_eq = synth_metapatch_fx_simple_eq_order;

constexpr uint8_t vs_random = synth_metapatch_type_value_source_random;

// The Matrix macros by role.
constexpr uint8_t macro_timbre = synth_metapatch_type_value_source_macro1;
constexpr uint8_t macro_color = synth_metapatch_type_value_source_macro2;
constexpr uint8_t macro_chaos = synth_metapatch_type_value_source_macro3;
constexpr uint8_t macro_position = synth_metapatch_type_value_source_macro4;
constexpr uint8_t macro_geometry = synth_metapatch_type_value_source_macro5;
constexpr uint8_t macro_material = synth_metapatch_type_value_source_macro6;
constexpr uint8_t macro_decay = synth_metapatch_type_value_source_macro7;
constexpr uint8_t macro_resonate = synth_metapatch_type_value_source_macro8;
constexpr uint8_t macro_drive = synth_metapatch_type_value_source_macro9;
constexpr uint8_t macro_body = synth_metapatch_type_value_source_macro10;
constexpr uint8_t macro_space = synth_metapatch_type_value_source_macro11;
constexpr uint8_t macro_source2 = synth_metapatch_type_value_source_macro12;
constexpr uint8_t macro_fx1 = synth_metapatch_type_value_source_macro13;
constexpr uint8_t macro_fx2 = synth_metapatch_type_value_source_macro14;

// Stands for "no such parameter" in main_position, where 0 would be a real index.
constexpr uint8_t none_index = 0xFF;

// What the patch offers to the macros, collected in one go before any mapping is added.
// Coordinates mean something only when the matching has_ flag is set, or, for effect, below
// effect_count.
struct survey {
    // Main oscillator and its candidate parameters.
    bool has_main = false;
    uint8_t main = 0;
    uint8_t main_position = none_index;
    // Parameter indices within the main oscillator's module. Four are enough, because steps 1, 2,
    // 4 and 5 of the autofill use up at most one each.
    uint8_t candidates[4] = {};
    uint8_t candidate_count = 0;
    uint8_t consumed = 0; // candidates are consumed in order
    bool has_second = false;

    // Effects by role: resonator (structure, brightness, damping, position), filter
    // (resonance, dry/wet), drive, EQ dry/wet, and two further effects' dry/wet.
    synth_metapatch_param_coords_t resonator[4] = {};
    bool has_resonator = false;
    synth_metapatch_param_coords_t filter_resonance{}, filter_dry_wet{};
    bool has_filter = false;
    synth_metapatch_param_coords_t drive{};
    bool has_drive = false;
    synth_metapatch_param_coords_t eq_dry_wet{};
    bool has_eq = false;
    synth_metapatch_param_coords_t effect[2] = {};
    uint8_t effect_count = 0;

    bool candidate_left() const { return consumed < candidate_count; }
    // Call only while candidate_left() holds. It does not advance: the caller raises consumed
    // itself, which lets two macros share one candidate.
    synth_metapatch_param_coords_t next_candidate() const { return {osc, main, candidates[consumed]}; }
};

// Finds an effect parameter by its id in the module that instance j holds, so the survey does not
// depend on parameter positions. take_survey calls it only for instances whose module was found.
synth_metapatch_param_coords_t fx_param(const uint8_t* data, uint8_t j, const char* id) {
    return {fx, j, param_index(synth_metapatch_module(data, {fx, j}), id)};
}

// Walks the oscillators, then the effects, in instance order. The first module found for a role
// keeps it.
survey take_survey(const uint8_t* data) {
    survey s;
    for (uint8_t j = 0; j < synth_metapatch_section_osc_instance_size; ++j) {
        const synth_metapatch_module_t* m = synth_metapatch_module(data, {osc, j});
        // The first byte of an instance is its module type, and 0 means the oscillator slot is
        // empty. Empty slots are passed over, so the main oscillator need not be in slot 0.
        if (!m || instance(data, osc, j)[0] == 0) continue;
        // A second oscillator is only noted, its parameters are not collected, and the scan can
        // end there.
        if (s.has_main) {
            s.has_second = true;
            break;
        }
        s.has_main = true;
        s.main = j;
        const uint8_t type = instance(data, osc, j)[0];
        // Only the two resonating types have their position looked up; for others main_position
        // stays none_index and step 3 turns to the resonator effect.
        if (type == osc_modal_resonator || type == osc_string_resonator) s.main_position = param_index(m, "position");
        for (uint8_t i = 0; i < m->param_count && s.candidate_count < 4; ++i) {
            const synth_metapatch_param_t& p = m->params[i];
            // Takes parameters in module order, so the first suitable one becomes the target of
            // Timbre and Chaos.
            if (p.randomizable && p.type->kind == synth_metapatch_type_kind_continuous && p.type->mappable)
                s.candidates[s.candidate_count++] = i;
        }
    }

    for (uint8_t j = 0; j < synth_metapatch_section_fx_instance_size; ++j) {
        const synth_metapatch_module_t* m = synth_metapatch_module(data, {fx, j});
        if (!m) continue;
        const uint8_t type = instance(data, fx, j)[0];
        if (type == fx_modal_resonator || type == fx_string_resonator || type == fx_snare_drum) {
            // A further resonator is skipped altogether and does not take one of the two general
            // effect places. Filters, drives and the EQ are treated alike.
            if (s.has_resonator) continue;
            s.has_resonator = true;
            // The snare drum fills the resonator role with its own parameters. The order is what
            // matters to the steps below: 0 goes to Geometry, 1 to Material, 2 to Decay and 3 to
            // Position.
            const bool snare = type == fx_snare_drum;
            s.resonator[0] = fx_param(data, j, snare ? "tuning" : "structure");
            s.resonator[1] = fx_param(data, j, snare ? "buzz" : "brightness");
            s.resonator[2] = fx_param(data, j, "damping");
            s.resonator[3] = fx_param(data, j, snare ? "distance" : "position");
        } else if (type == fx_filter_svf || type == fx_filter_ladder) {
            if (s.has_filter) continue;
            s.has_filter = true;
            s.filter_resonance = fx_param(data, j, "resonance");
            s.filter_dry_wet = fx_param(data, j, "dry_wet");
        } else if (type == fx_saturating_amplifier || type == fx_drive || type == fx_crossfader_drive ||
                   type == fx_crossfolder) {
            if (s.has_drive) continue;
            s.has_drive = true;
            const synth_metapatch_param_coords_t dry_wet = fx_param(data, j, "dry_wet");
            // The index is checked before it is used to read the instance's bytes. With dry/wet at
            // 0 more gain would not be heard, so the macro then gets dry/wet itself; otherwise it
            // gets the gain or drive amount.
            const bool wet = dry_wet.param < m->param_count && instance(data, fx, j)[dry_wet.param] != 0;
            s.drive = wet ? fx_param(data, j, type == fx_drive ? "drive" : "gain") : dry_wet;
        } else if (type == fx_simple_eq) {
            if (s.has_eq) continue;
            s.has_eq = true;
            s.eq_dry_wet = fx_param(data, j, "dry_wet");
        } else if (s.effect_count < 2) {
            // Starts at 1 because byte 0 is the module type. An effect without a dry/wet parameter
            // is not counted, which leaves its place to a later one.
            for (uint8_t i = 1; i < m->param_count; ++i) {
                if (m->params[i].type->style != synth_metapatch_type_style_dry_wet) continue;
                s.effect[s.effect_count++] = {fx, j, i};
                break;
            }
        }
    }
    return s;
}

} // namespace

void synth_patch_operation_autofill_matrix(const uint8_t* data, synth_patch_transaction_callback_t callback) {
    // Taken once before the first add, so mappings made by the steps below do not count as use.
    // The index is the macro's distance from macro_timbre, which needs the macro source values to
    // be consecutive.
    bool unused[macro_count];
    for (uint8_t n = 0; n < macro_count; ++n)
        unused[n] =
            !synth_patch_operation_has_mapping_with_source_or_sidechain(data, static_cast<uint8_t>(macro_timbre + n));
    const auto free_macro = [&](uint8_t macro) { return unused[macro - macro_timbre]; };

    survey s = take_survey(data);
    // Each step returns as soon as this reports failure. Mappings added before that point are not
    // taken back here.
    const auto add = [&](uint8_t macro, synth_metapatch_param_coords_t to, uint8_t amount, uint8_t sidechain = 0,
                         uint8_t sidechain_amount = 64) {
        return synth_patch_operation_add_mapping(data, macro, to, amount, callback, sidechain, sidechain_amount);
    };
    // Addresses a parameter of the general section's reverb by id; steps 4, 5 and 6 fall back on
    // it and step 10 uses it directly.
    const auto reverb = [&](const char* id) {
        return synth_metapatch_param_coords_t{general, general_reverb,
                                              param_index(synth_metapatch_module(data, {general, general_reverb}), id)};
    };

    // 1. Timbre and Chaos on the main oscillator's first candidate.
    bool chaos_handled = false;
    if (s.has_main && s.candidate_left()) {
        // Timbre and Chaos share this candidate, so it is used up once however many of the two are
        // free.
        const synth_metapatch_param_coords_t c = s.next_candidate();
        bool used = false;
        if (free_macro(macro_timbre)) {
            used = true;
            if (!add(macro_timbre, c, 127)) return;
        }
        if (free_macro(macro_chaos)) {
            used = chaos_handled = true;
            if (!add(macro_chaos, c, 64, vs_random, 96)) return;
        }
        // If both macros already drive something, the candidate stays available: Color then gets
        // candidate 0 instead of 1.
        if (used) ++s.consumed;
    }
    // 2. Color, and Chaos again, on the next one.
    if (s.candidate_left()) {
        const synth_metapatch_param_coords_t c = s.next_candidate();
        bool used = false;
        if (free_macro(macro_color)) {
            used = true;
            if (!add(macro_color, c, 127)) return;
        }
        // Tests chaos_handled and not free_macro, so Chaos gets this mapping only if step 1 gave
        // it the first one. A Chaos macro that was in use from the start is left alone.
        if (chaos_handled) {
            used = true;
            if (!add(macro_chaos, c, 64, vs_random, 96)) return;
        }
        if (used) ++s.consumed;
    }
    // 3. Position: the resonating oscillator's, else the resonator effect's.
    if (free_macro(macro_position)) {
        if (s.main_position != none_index) {
            if (!add(macro_position, {osc, s.main, s.main_position}, 127)) return;
        } else if (s.has_resonator) {
            if (!add(macro_position, s.resonator[3], 127)) return;
        }
    }
    // 4, 5. Geometry and Material: the resonator effect, else a candidate, else the reverb.
    const uint8_t shape_macros[2] = {macro_geometry, macro_material};
    const char* reverb_fallback[2] = {"time", "diffusion"};
    // i selects the macro, the resonator parameter and the reverb parameter together, so the three
    // arrays must keep the same order. Without a resonator, and with three candidates of which
    // steps 1 and 2 used two, Geometry takes the third and Material falls to the reverb's
    // diffusion.
    for (int i = 0; i < 2; ++i) {
        if (!free_macro(shape_macros[i])) continue;
        synth_metapatch_param_coords_t to;
        if (s.has_resonator) {
            to = s.resonator[i];
        } else if (s.candidate_left()) {
            to = s.next_candidate();
            ++s.consumed;
        } else {
            to = reverb(reverb_fallback[i]);
        }
        if (!add(shape_macros[i], to, 127)) return;
    }
    // 6. Decay, inverted.
    if (free_macro(macro_decay) && !add(macro_decay, s.has_resonator ? s.resonator[2] : reverb("damping"), 0)) return;
    // 7. Resonate.
    if (free_macro(macro_resonate) && s.has_filter && !add(macro_resonate, s.filter_resonance, 127)) return;
    // 8. Drive.
    if (free_macro(macro_drive) && s.has_drive && !add(macro_drive, s.drive, 127)) return;
    // 9. Body, inverted.
    if (free_macro(macro_body) && (s.has_eq || s.has_filter) &&
        !add(macro_body, s.has_eq ? s.eq_dry_wet : s.filter_dry_wet, 0))
        return;
    // 10. Space.
    if (free_macro(macro_space) && !add(macro_space, reverb("send"), 96)) return;
    // 11. Source 2: the second oscillator's level.
    if (free_macro(macro_source2) && s.has_second) {
        // The level is a parameter of the main mix module in the general section, looked up by id,
        // and not one of the oscillator's own.
        const synth_metapatch_param_coords_t level{
            general, general_mix_main, param_index(synth_metapatch_module(data, {general, general_mix_main}), "osc2")};
        if (!add(macro_source2, level, 127)) return;
    }
    // 12. FX 1 and FX 2.
    const uint8_t fx_macros[2] = {macro_fx1, macro_fx2};
    // Effect i belongs to macro i. If FX 1 is already in use, the first effect stays unmapped and
    // does not move on to FX 2.
    for (uint8_t i = 0; i < s.effect_count; ++i)
        if (free_macro(fx_macros[i]) && !add(fx_macros[i], s.effect[i], 127)) return;
}

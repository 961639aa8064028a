// The random patch: a playable patch drawn from a seed (an exciter or a filtered pair
// of oscillators, effects while the load allows, a few modulations, then the Matrix
// filled in).
#include "model/random.h"

#include <chrono>
#include <random>

#include "model/autofill.h"
#include "model/cpu_load.h"
#include "model/ops_internal.h"
#include "model/transaction.h"

using namespace synth_ops;

namespace {

constexpr uint8_t general = synth_metapatch_section_id_general;
constexpr uint8_t osc = synth_metapatch_section_id_osc;
constexpr uint8_t fx = synth_metapatch_section_id_fx;
constexpr uint8_t mod = synth_metapatch_section_id_mod;

// General instances (one module each, in table order).
constexpr uint8_t general_patch = synth_metapatch_general_general_order;
constexpr uint8_t general_velocity_envelope = synth_metapatch_general_velocity_envelope_order;
constexpr uint8_t general_mix_main = synth_metapatch_general_mix_main_order;
constexpr uint8_t general_arp = synth_metapatch_general_arp_order;
constexpr uint8_t general_macros = synth_metapatch_general_macros_order;
constexpr uint8_t general_macros2 = synth_metapatch_general_macros2_order;

// Module types by section order.
constexpr uint8_t osc_bow = synth_metapatch_osc_bow_order, osc_wind = synth_metapatch_osc_wind_order;
constexpr uint8_t osc_strike = synth_metapatch_osc_strike_order, osc_white_noise = synth_metapatch_osc_noise_order;
constexpr uint8_t osc_artin_cymb = synth_metapatch_osc_artin_cymb_order;
constexpr uint8_t osc_replicant = synth_metapatch_osc_replicant_order;
constexpr uint8_t osc_sine = synth_metapatch_osc_sine_order;
constexpr uint8_t fx_modal_resonator = synth_metapatch_fx_modal_resonator_order;
constexpr uint8_t fx_string_resonator = synth_metapatch_fx_string_resonator_order;
constexpr uint8_t fx_snare_drum = synth_metapatch_fx_snare_drum_order;
constexpr uint8_t fx_filter_svf = synth_metapatch_fx_filter_svf_order;
constexpr uint8_t fx_filter_ladder = synth_metapatch_fx_filter_ladder_order;
constexpr uint8_t fx_booster = synth_metapatch_fx_booster_order;
constexpr uint8_t fx_saturating_amplifier = synth_metapatch_fx_saturating_amplifier_order;
constexpr uint8_t fx_pitch_shifter = synth_metapatch_fx_pitch_shifter_order;
constexpr uint8_t fx_delay = synth_metapatch_fx_delay_order;
constexpr uint8_t fx_granular_processor = synth_metapatch_fx_granular_processor_order;
constexpr uint8_t mod_lfo_simple = synth_metapatch_mod_lfo_simple_order;
constexpr uint8_t mod_env_simple = synth_metapatch_mod_env_simple_order;

// Value source of mod instance 0. Instance k is addressed as vs_mod1 + k, which is how
// modulations() ties a mapping to the module it places.
constexpr uint8_t vs_mod1 = synth_metapatch_type_value_source_mod1;

constexpr float load_limit = synth_random_load_limit;
// Rejection draws give up after this many tries; the odds of reaching it are nil.
constexpr int max_draws = 100;

// Keeps the low eight bits and does not clamp: 256 becomes 0 and -1 becomes 255. The expression
// passed in has to stay in the parameter's range by itself.
uint8_t byte_of(int v) { return static_cast<uint8_t>(v & 0xFF); }

uint8_t random_integer(const synth_metapatch_type_t* t, synth_random_t& r) { return synth_random_integer(t, r); }

// Builds one patch in place. Both members are borrowed, so the bytes and the random source must
// outlive the generator. The steps all draw from the one sequence in r, so adding, removing or
// reordering a draw changes the patch that a given seed yields.
struct generator {
    uint8_t* data;
    synth_random_t& r;

    uint32_t rnd(uint32_t n) { return r.rnd(n); }
    bool rnd_bool(uint32_t n) { return r.rnd_bool(n); }
    // Views instance j of a section through accessor type A. Nothing here compares A with the type
    // byte in the slot, so the caller must name the accessor that fits the module it placed.
    template <typename A>
    A acc(uint8_t section, uint8_t j) {
        return A(instance(data, section, j));
    }
    // Estimates the patch as it stands now, so a module has to be placed before its cost can be
    // seen. further_effects() relies on this to try out candidates.
    float load() const { return synth_metapatch_cpu_load(data); }

    // The generator's own callback: applies set transactions to its patch.
    bool apply(const synth_patch_transaction_t& t) {
        // Any other kind of transaction is passed over and still reported as applied. The update
        // record that synth_patch_set_param fills in is dropped, as nobody follows this patch
        // while it is being built.
        if (t.kind == synth_patch_transaction_kind_set_param) {
            synth_patch_update_t scratch;
            synth_patch_set_param(data, t.param_coords(), t.op.value, scratch);
        }
        return true;
    }

    // The three exciters are equally likely; a draw of 0 lands in the default case. Note that
    // rnd(127) ends at 126, so these parameters do not reach 127.
    void exciter_oscillator() {
        switch (rnd(3)) {
            case 1:
                place_module(data, osc, 0, osc_wind);
                acc<synth_metapatch_access_osc_wind_t>(osc, 0).timbre(byte_of(rnd(127)));
                acc<synth_metapatch_access_osc_wind_t>(osc, 0).color(byte_of(rnd(127)));
                acc<synth_metapatch_access_osc_wind_t>(osc, 0).flow(byte_of(rnd(127)));
                break;
            case 2:
                place_module(data, osc, 0, osc_strike);
                // Gives 32 to 63, a narrower band than the full draws used for the other exciters.
                acc<synth_metapatch_access_osc_strike_t>(osc, 0).timbre(byte_of(32 + rnd(32)));
                acc<synth_metapatch_access_osc_strike_t>(osc, 0).mallet(byte_of(rnd(127)));
                acc<synth_metapatch_access_osc_strike_t>(osc, 0).trigger(0);
                break;
            default:
                place_module(data, osc, 0, osc_bow);
                acc<synth_metapatch_access_osc_bow_t>(osc, 0).timbre(byte_of(rnd(127)));
                acc<synth_metapatch_access_osc_bow_t>(osc, 0).pressure(byte_of(rnd(127)));
                break;
        }
    }

    void exciter_resonator() {
        // Ten equal outcomes split three ways: 0 to 4 give the modal resonator (half), 5 to 8 the
        // string resonator (four in ten) and 9 the snare drum (one in ten).
        const uint32_t v = rnd(10);
        uint8_t* p = instance(data, fx, 0);
        if (v <= 4) {
            place_module(data, fx, 0, fx_modal_resonator);
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).pitch_source(1);
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).semitone(64);
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).fine(64);
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).structure(byte_of(rnd(127)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).brightness(byte_of(rnd(127)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).damping(byte_of(32 + rnd(64)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).position(byte_of(rnd(127)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).send(byte_of(64 + rnd(63)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).dry_wet(byte_of(64 + rnd(32)));
            acc<synth_metapatch_access_fx_modal_resonator_t>(fx, 0).voices(0);
            return;
        }
        // The snare drum takes the string resonator's writes byte for byte; its own
        // parameters end before the string's voices and pitch bytes.
        place_module(data, fx, 0, v == 9 ? fx_snare_drum : fx_string_resonator);
        synth_metapatch_access_fx_string_resonator_t string(p);
        string.pitch_source(1);
        string.semitone(64);
        string.fine(64);
        string.voices(1);
        string.structure(byte_of(rnd(127)));
        string.brightness(byte_of(8 + rnd(119)));
        string.damping(byte_of(32 + rnd(64)));
        string.position(byte_of(rnd(127)));
        string.send(byte_of(96 + rnd(31)));
        string.dry_wet(byte_of(96 + rnd(31)));
        // voices ends at 0 for the string resonator, while for the snare drum the 1 written above
        // stays in that byte.
        if (v != 9) string.voices(0);
    }

    // The range test comes before the narrowing: otherwise 256 would be cut to 0 and judged as
    // type 0.
    static bool excluded_oscillator(uint32_t type) {
        return type > 0xFF || synth_random_oscillator_excluded(static_cast<uint8_t>(type));
    }

    // Fills a free oscillator by rejection: types 1 to 53 are drawn until one is not excluded,
    // which keeps the remaining types equally likely among themselves.
    void random_oscillator(uint8_t j) {
        uint32_t type = 1 + rnd(53);
        // tries starts at 1 because the draw above already counts, so max_draws is the total.
        for (int tries = 1; excluded_oscillator(type) && tries < max_draws; ++tries) type = 1 + rnd(53);
        // Needed for a caller's draw function that keeps returning the same excluded type; the
        // loop then ends without a usable result and the sine takes its place.
        if (excluded_oscillator(type)) type = osc_sine;
        uint8_t* p = instance(data, osc, j);
        // The type byte must be written before the lookup below, which finds the module through
        // it. It is set directly rather than with place_module, so the loop has to give each
        // remaining parameter a value.
        p[0] = static_cast<uint8_t>(type);
        const synth_metapatch_module_t* m = synth_metapatch_module(data, {osc, j});
        if (!m) return;
        // Starts at 1 because byte 0 is the type just chosen.
        for (uint8_t i = 1; i < m->param_count; ++i) {
            const synth_metapatch_param_t& prm = m->params[i];
            if (!prm.randomizable) {
                p[i] = prm.default_value;
                continue;
            }
            switch (prm.type->kind) {
                case synth_metapatch_type_kind_ordinal:
                    p[i] = byte_of(rnd(prm.type->value_count));
                    break;
                case synth_metapatch_type_kind_integer:
                    p[i] = random_integer(prm.type, r);
                    break;
                default:
                    // Continuous parameters stay in 0 to 47, so a random oscillator starts with
                    // low settings.
                    p[i] = byte_of(rnd(48));
                    break;
            }
        }
    }

    // The other kind of voice: two oscillators into a filter that starts almost closed and is
    // driven by an envelope. It occupies osc 0 and 1, mod 0 and fx 0, which the later steps leave
    // in place.
    void filtered_oscillators() {
        random_oscillator(0);
        random_oscillator(1);
        acc<synth_metapatch_access_general_mix_main_t>(general, general_mix_main).osc1(127);
        // The second oscillator is only a faint addition: 0 to 15 against the first one's 127.
        acc<synth_metapatch_access_general_mix_main_t>(general, general_mix_main).osc2(byte_of(rnd(16)));

        // Mod slot 0 is reserved for this envelope; modulations() starts at slot 1 so as not to
        // replace it.
        place_module(data, mod, 0, mod_env_simple);
        acc<synth_metapatch_access_mod_env_simple_t>(mod, 0).attack(byte_of(rnd(32)));
        acc<synth_metapatch_access_mod_env_simple_t>(mod, 0).decay(byte_of(rnd(32)));
        // Gives 64 to 127. The cast to int keeps the subtraction signed.
        acc<synth_metapatch_access_mod_env_simple_t>(mod, 0).sustain(byte_of(127 - static_cast<int>(rnd(64))));
        acc<synth_metapatch_access_mod_env_simple_t>(mod, 0).release(byte_of(rnd(32)));

        if (rnd(2) == 1) {
            place_module(data, fx, 0, fx_filter_ladder);
            acc<synth_metapatch_access_fx_filter_ladder_t>(fx, 0).mode(byte_of(rnd(4)));
        } else {
            place_module(data, fx, 0, fx_filter_svf);
            acc<synth_metapatch_access_fx_filter_svf_t>(fx, 0).mode(0);
        }
        // Both filters share these parameters at the same bytes.
        synth_metapatch_access_fx_filter_svf_t filter = acc<synth_metapatch_access_fx_filter_svf_t>(fx, 0);
        filter.keyfollow(127);
        // At 0 to 15 the filter barely opens by itself; the mapping from the envelope added below
        // is what moves the cutoff.
        filter.cutoff(byte_of(rnd(16)));
        filter.resonance(byte_of(rnd(96)));
        filter.dry_wet(127);

        const uint8_t amount = byte_of(68 + rnd(59));
        // The parameter index is the distance from the module's first byte to its cutoff byte, so
        // it follows the accessor's layout. If cutoff were the fourth byte, the result would be 3.
        const synth_metapatch_param_coords_t cutoff{fx, 0, static_cast<uint8_t>(&filter.cutoff() - filter.param())};
        synth_patch_operation_add_mapping(
            data, vs_mod1, cutoff, amount, [this](const synth_patch_transaction_t& t) { return apply(t); }, 0, 64);
    }

    // Parameters of an added effect, shaped by per-type scales and offsets.
    void randomize_effect(uint8_t j, uint8_t type) {
        // S and O scale and shift ordinary parameters, D and E do the same for dry/wet. With these
        // defaults an ordinary parameter falls in 0 to 126 and a dry/wet in 32 to 126. The draw
        // shrinks by the offset (127 - O or 127 - E), so the sum cannot pass 126.
        float S = 1.0f, D = 1.0f;
        int O = 0, E = 32;
        switch (type) {
            // Kept subtle: ordinary parameters reach 126 * 0.25, cut to 31, and dry/wet reaches
            // 126 * 0.15, cut to 18.
            case fx_granular_processor:
                S = 0.25f;
                D = 0.15f;
                E = 0;
                break;
            case fx_booster:
                S = 0.5f;
                E = 64;
                break;
            // Ordinary parameters reach 88, and dry/wet lies in 32 to 79 (94 * 0.5 + 32).
            case fx_delay:
                S = 0.7f;
                D = 0.5f;
                E = 32;
                break;
            case fx_pitch_shifter:
                D = 0.5f;
                break;
            // The offset keeps ordinary parameters off the bottom: 32 to 97, from 94 * 0.7 cut to
            // 65, plus 32.
            case fx_modal_resonator:
            case fx_string_resonator:
                S = 0.7f;
                O = 32;
                break;
            default:
                break;
        }
        // The cast cuts toward zero, so a negative bipolar offset moves toward the centre: -32 *
        // 0.7 is -22.4 and becomes -22.
        const auto scaled = [](int v, float scale) { return static_cast<int>(static_cast<float>(v) * scale); };
        uint8_t* p = instance(data, fx, j);
        const synth_metapatch_module_t* m = synth_metapatch_module(data, {fx, j});
        if (!m) return;
        for (uint8_t i = 1; i < m->param_count; ++i) {
            const synth_metapatch_param_t& prm = m->params[i];
            const synth_metapatch_type_t* t = prm.type;
            const bool dry_wet = t->style == synth_metapatch_type_style_dry_wet;
            if (!prm.randomizable) {
                p[i] = prm.default_value;
                // A dry/wet gets a drawn mix even when it is marked as not randomizable, replacing
                // the default just written. The scale here is S, so the granular processor gets 32
                // to 55.
                if (dry_wet) p[i] = byte_of(scaled(static_cast<int>(rnd(95)), S) + 32);
            } else if (t->kind == synth_metapatch_type_kind_ordinal) {
                p[i] = byte_of(rnd(t->value_count));
            } else if (t->kind == synth_metapatch_type_kind_integer) {
                p[i] = random_integer(t, r);
            } else if (t->bipolar) {
                // Draws -32 to 30 around the centre of 64, giving 32 to 94 at full scale and 48 to
                // 79 at a scale of 0.5.
                p[i] = byte_of(scaled(static_cast<int>(rnd(63)) - 32, S) + 64);
            } else if (dry_wet) {
                p[i] = byte_of(scaled(static_cast<int>(rnd(static_cast<uint32_t>(127 - E))), D) + E);
            } else {
                p[i] = byte_of(scaled(static_cast<int>(rnd(static_cast<uint32_t>(127 - O))), S) + O);
            }
        }
    }

    // Adds up to three effects in slots 2 to 4, after the two that run() has dealt with. The first
    // slot that is not filled ends the loop, so the added effects stay next to each other.
    void further_effects() {
        static constexpr uint8_t candidates[] = {25, 11, 26, 30, 21, 14, 28, 35, 9, 27, 1, 2, 19, 17};
        // sizeof counts bytes, which equals the number of entries only while they are uint8_t.
        constexpr uint32_t candidate_count = sizeof candidates;
        for (uint8_t j = 0; j < 3; ++j) {
            // The chance to stop is 1 in 10, then 1 in 9, then 1 in 8. The draw comes before the
            // load test, so it is used up whatever the load is.
            if (rnd_bool(10u - j) || load() > load_limit) break;
            const uint8_t slot = static_cast<uint8_t>(2 + j);
            // 0 stands for nothing chosen yet, which works because 0 is not among the candidates.
            uint8_t chosen = 0;
            for (int tries = 0; tries < 30 && !chosen; ++tries) {
                const uint8_t c = candidates[rnd(candidate_count)];
                // No effect twice: compare with every effect placed before this slot.
                bool duplicate = false;
                for (uint8_t k = 0; k < slot; ++k) duplicate = duplicate || instance(data, fx, k)[0] == c;
                if (duplicate) continue;
                place_module(data, fx, slot, c);
                // The candidate is placed first and measured afterwards. If it is too heavy, the
                // slot is emptied again and another draw may still find a lighter one within the
                // 30 tries.
                if (load() >= load_limit) {
                    place_module(data, fx, slot, 0);
                    continue;
                }
                chosen = c;
            }
            if (!chosen) break;
            randomize_effect(slot, chosen);
        }
    }

    // Each round goes ahead with a chance of 2 in 3, so about two rounds run on average, 15 at
    // most. k is the next free mod slot and advances only when a round succeeds; it never exceeds
    // m, so the highest slot used is 15.
    void modulations(bool exciter) {
        uint8_t k = 1;
        for (int m = 1; m <= 15 && !rnd_bool(3); ++m) {
            // Two modulators in three are LFOs, the rest envelopes.
            const bool lfo = !rnd_bool(3);
            const bool to_osc = exciter ? rnd_bool(6) : rnd_bool(10);
            const uint8_t scale = lfo ? 64 : 127;
            const uint8_t amount = byte_of(64 + rnd(32));

            synth_metapatch_module_coords_t target{};
            if (to_osc) {
                // With an exciter only osc 0 was set up by this generator, so it is the sole
                // oscillator target; otherwise osc 0 or 1 is picked.
                target = {osc, exciter ? uint8_t(0) : byte_of(rnd(2))};
            } else {
                uint32_t filled = 0;
                for (uint8_t j = 0; j < synth_metapatch_section_fx_instance_size; ++j)
                    if (instance(data, fx, j)[0] != 0) ++filled;
                // The count of filled slots serves as an upper bound on the index, which assumes
                // they lie together from slot 0: three filled slots give index 0, 1 or 2. The
                // bound is at least 2, so slot 1 can come up even when it is empty.
                target = {fx, byte_of(rnd(filled < 2 ? 2 : filled))};
            }
            const synth_metapatch_module_t* tm = synth_metapatch_module(data, target);
            if (!tm) continue;

            int w = -1;
            // Looks for a parameter that is both randomizable and mappable with at most
            // param_count random tries. It may miss: with one suitable parameter in ten it
            // succeeds about 65% of the time, and otherwise the round is given up.
            for (uint8_t tries = 0; tries < tm->param_count; ++tries) {
                const uint32_t c = rnd(tm->param_count);
                if (tm->params[c].randomizable && tm->params[c].type->mappable) {
                    w = static_cast<int>(c);
                    break;
                }
            }
            if (w < 0) continue;
            // A mapping stores the position in the module's destination list, not the parameter
            // index. If the list were 2, 5, 7 and w were 5, jpos would be 1. A parameter missing
            // from the list ends the round.
            uint32_t jpos = 0;
            while (jpos < tm->mapping_destination_count && tm->mapping_destinations[jpos] != w) ++jpos;
            if (jpos == tm->mapping_destination_count) continue;

            const uint8_t slot = synth_metapatch_first_unassigned_mapping_slot(data);
            // No free mapping is left, so later rounds could not succeed either.
            if (slot >= synth_metapatch_section_mappings_instance_size) break;
            uint8_t* mp = mapping(data, slot);
            // The source must use the same k as the module placed below, or the mapping would
            // follow another modulator.
            mp[mapping_source] = static_cast<uint8_t>(vs_mod1 + k);
            mp[mapping_destination_module] = synth_metapatch_module_list_value(target);
            mp[mapping_destination_param] = static_cast<uint8_t>(jpos);
            mp[mapping_amount] = amount;
            mp[mapping_curve] = byte_of(40 + rnd(48));
            mp[mapping_min] = byte_of(rnd(16));
            // Gives 112 to 127, while the minimum is at most 15, so the two ends cannot cross.
            mp[mapping_max] = byte_of(127 - static_cast<int>(rnd(16)));
            mp[mapping_smoothing] = 0;
            mp[mapping_sidechain] = 0;
            mp[mapping_sidechain_amount] = 64;
            mp[mapping_scale] = scale;

            // The modulator is placed only once its mapping is written, so a round given up
            // earlier leaves no unused module behind.
            if (lfo) {
                place_module(data, mod, k, mod_lfo_simple);
                acc<synth_metapatch_access_mod_lfo_simple_t>(mod, k).rate(byte_of(8 + rnd(96)));
            } else {
                place_module(data, mod, k, mod_env_simple);
                acc<synth_metapatch_access_mod_env_simple_t>(mod, k).attack(byte_of(rnd(96)));
                acc<synth_metapatch_access_mod_env_simple_t>(mod, k).decay(byte_of(rnd(96)));
                // Two draws lean the sustain toward low values: the first lowers the ceiling of
                // the second. An inner of 27 allows 0 to 99, and the largest, 63, allows 0 to 63.
                const int inner = static_cast<int>(rnd(64));
                acc<synth_metapatch_access_mod_env_simple_t>(mod, k).sustain(
                    byte_of(rnd(static_cast<uint32_t>(127 - inner))));
                acc<synth_metapatch_access_mod_env_simple_t>(mod, k).release(byte_of(rnd(32)));
            }
            ++k;
        }
    }

    // A type byte that names no module would survive the reset below (it skips such
    // instances); a new patch starts from empty slots instead.
    void clear_unknown_types() {
        for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
            const synth_metapatch_section_t& sec = synth_metapatch.sections[s];
            // Without a type byte, byte 0 is an ordinary parameter and must not be cleared here.
            if (!sec.has_type_byte) continue;
            for (uint8_t j = 0; j < sec.instance_count; ++j)
                if (!synth_metapatch_module(data, {s, j})) instance(data, s, j)[0] = 0;
        }
    }

    // The order matters: the reset comes first, the voice and effects must be in place before
    // modulations() looks for targets in them, and the macros come last because they depend on the
    // mappings made before.
    void run() {
        clear_unknown_types();
        synth_metapatch_init_sensible(data);
        acc<synth_metapatch_access_general_general_t>(general, general_patch).color(byte_of(rnd(9)));
        // One patch in four is an exciter with a resonator, the others filtered oscillators.
        const bool exciter = rnd_bool(4);
        if (exciter) {
            exciter_oscillator();
            exciter_resonator();
        } else {
            filtered_oscillators();
        }

        // Slot 1 belongs to the amplifier. When the voice alone already reaches the limit it is
        // not placed, and further_effects() still starts at slot 2.
        if (load() < load_limit) {
            place_module(data, fx, 1, fx_saturating_amplifier);
            acc<synth_metapatch_access_fx_saturating_amplifier_t>(fx, 1).gain(byte_of(64 + rnd(63)));
            acc<synth_metapatch_access_fx_saturating_amplifier_t>(fx, 1).dry_wet(0);
        }
        further_effects();

        acc<synth_metapatch_access_general_arp_t>(general, general_arp).repeats(byte_of(1 + rnd(2)));
        acc<synth_metapatch_access_general_arp_t>(general, general_arp).gate(byte_of(16 + rnd(96)));
        acc<synth_metapatch_access_general_arp_t>(general, general_arp)
            .swing(rnd_bool(10) ? byte_of(48 + rnd(32)) : 64);
        acc<synth_metapatch_access_general_arp_t>(general, general_arp).mode(byte_of(rnd(15)));
        acc<synth_metapatch_access_general_arp_t>(general, general_arp).rate(byte_of(4 + rnd(10)));

        // One patch in seven draws its own velocity envelope. sustain_min stays within 0 to 15 and
        // sustain_max within 112 to 127, so they keep their order.
        if (rnd_bool(7)) {
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .shape(byte_of(rnd(127)));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .attack_min(byte_of(rnd(32)));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .sustain_min(byte_of(rnd(16)));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .attack_max(byte_of(rnd(16)));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .sustain_max(byte_of(127 - static_cast<int>(rnd(16))));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .release_max(byte_of(rnd(32)));
            acc<synth_metapatch_access_general_velocity_envelope_t>(general, general_velocity_envelope)
                .release_min(byte_of(rnd(64)));
        }
        if (rnd_bool(4)) {
            acc<synth_metapatch_access_general_general_t>(general, general_patch).glide_time(byte_of(rnd(32)));
            acc<synth_metapatch_access_general_general_t>(general, general_patch).glide_type(byte_of(rnd(2)));
        }
        if (exciter) {
            acc<synth_metapatch_access_general_mix_main_t>(general, general_mix_main).noise(byte_of(32 + rnd(95)));
            acc<synth_metapatch_access_general_mix_main_t>(general, general_mix_main).noise_source(2);
        }

        modulations(exciter);

        // Runs after the modulations so that their mappings are already in the patch when the
        // Matrix is filled in.
        synth_patch_operation_autofill_matrix(data, [this](const synth_patch_transaction_t& t) { return apply(t); });

        acc<synth_metapatch_access_general_macros_t>(general, general_macros).morph(0);
        for (uint8_t n = 1; n <= macro_count; ++n) {
            // Only a macro that some mapping uses, as source or sidechain, gets a random value;
            // the others keep what they have. Macro n has its value in byte n - 1 of the macros2
            // instance.
            if (!synth_patch_operation_has_mapping_with_source_or_sidechain(
                    data, static_cast<uint8_t>(synth_metapatch_type_value_source_macro1 + n - 1)))
                continue;
            instance(data, general, general_macros2)[n - 1] = byte_of(rnd(127));
        }
    }
};

} // namespace

bool synth_random_oscillator_excluded(uint8_t type) {
    return type == osc_bow || type == osc_wind || type == osc_strike || type == osc_white_noise ||
           type == osc_artin_cymb || type == osc_replicant;
}

uint8_t synth_random_integer(const synth_metapatch_type_t* t, synth_random_t& r) {
    // An inverted range returns the minimum without using a draw; the subtraction below would
    // otherwise turn negative and become a huge unsigned count.
    if (t->max < t->min) return t->min;
    // The + 1 makes the maximum reachable: 60 to 67 calls rnd(8), which gives 0 to 7.
    return static_cast<uint8_t>(t->min + r.rnd(static_cast<uint32_t>(t->max - t->min) + 1));
}

uint64_t synth_random_system_seed() {
    uint64_t seed = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        // Two 32-bit values fill the upper and lower halves. They are mixed into the clock rather
        // than replacing it, so seeds still vary if the device repeats its values.
        seed ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No entropy source on this system: the clock alone still gives a new patch.
    }
    return seed;
}

// The random source is advanced, not restarted, so a second call with the same object continues
// the sequence and draws a new patch.
void synth_metapatch_init_random(uint8_t* data, synth_random_t& random) {
    generator g{data, random};
    g.run();
}

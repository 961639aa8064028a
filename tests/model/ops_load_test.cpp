/*
 * Checks the CPU load estimate of a patch, both as a float and as a byte percentage. Whole-patch
 * tests start from the default patch, poke type or parameter bytes in place and compare the new
 * total with the earlier one, so the edits within a test build on each other and their order
 * matters. A table test calls the per-module load functions directly on small byte arrays. The
 * last test covers the limit of the percentage's byte.
 */
#include <gtest/gtest.h>

#include "model/cpu_load.h"
#include "tests/model/ops_test_util.h"

using namespace ops_test;

namespace {

// Whole-patch loads are the sum of the module loads times this factor; the per-module functions in
// the table below are compared without it.
constexpr float headroom = 1.0638298f;

TEST(OpsLoad, DefaultPatchAndReverbBypass) {
    synth_patch_t p = synth_patch_default();
    // The raw sum is 24.7701, which the factor raises to 26.3512. The last term is the default
    // patch's three assigned mappings.
    const float expected = (7.6f + 13.0f + 2.67f + 0.25f + 3 * 0.4167f) * headroom;
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), expected, 1e-4);
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), 26.35f, 0.01f);
    EXPECT_EQ(synth_metapatch_cpu_load_percent(p.param), 26);

    at(p.param, GEN, 4)[0] = 1; // reverb bypass
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), expected - 13.0f * headroom, 1e-4);

    // The reverb is still bypassed here, so both savings are subtracted from the original total.
    at(p.param, MAP, 0)[0] = 0; // an unassigned slot costs nothing
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), expected - (13.0f + 0.4167f) * headroom, 1e-4);

    EXPECT_EQ(synth_metapatch_cpu_load(nullptr), 100.0f);
    EXPECT_EQ(synth_metapatch_cpu_load_percent(nullptr), 100);
}

TEST(OpsLoad, ReplicantCopiesThePreviousOscillator) {
    synth_patch_t p = synth_patch_default();
    // Taking out the default oscillator leaves a base to which each step below adds the full cost
    // of its oscillators.
    const float base = synth_metapatch_cpu_load(p.param) - 2.67f * headroom; // without the sine
    uint8_t* osc0 = at(p.param, OSC, 0);
    osc0[0] = 38; // artin_x3
    osc0[6] = 4;  // ring-modulated sine: 4
    at(p.param, OSC, 1)[0] = 53;
    // The ring-modulated x3 costs 4 and its replicant another 4, hence 8.
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), base + 8.0f * headroom, 1e-4);
    at(p.param, OSC, 2)[0] = 53; // a replicant of the replicant
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), base + 12.0f * headroom, 1e-4);

    // Behind a slot without a module a replicant copies nothing.
    at(p.param, OSC, 1)[0] = 0x80;
    // Only the x3 in slot 0 still counts: slot 1 holds no module, so the replicant in slot 2 finds
    // nothing to copy.
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), base + 4.0f * headroom, 1e-4);

    // In the first slot a replicant costs its static load, 0.
    osc0[0] = 53;
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), base, 1e-4);
}

TEST(OpsLoad, ComputedLoadsByParameter) {
    using fn = float (*)(const uint8_t*, const synth_metapatch_module_t*);
    // Each case sets up to two parameter bytes. A case that needs one byte repeats the same pair,
    // because the second write would otherwise replace the value with its own.
    struct Case {
        const char* name;
        fn f;
        uint8_t index, value, index2, value2;
        float expected;
    } cases[] = {
        {"mapping unassigned", synth_metapatch_mappings_mapping_cpu_load, 0, 0, 0, 0, 0.0f},
        {"mapping assigned", synth_metapatch_mappings_mapping_cpu_load, 0, 46, 0, 46, 0.4167f},
        {"reverb on", synth_metapatch_general_reverb_cpu_load, 0, 0, 0, 0, 13.0f},
        {"x3 saw", synth_metapatch_osc_artin_x3_cpu_load, 6, 1, 6, 1, 6.5f},
        {"x3 sine", synth_metapatch_osc_artin_x3_cpu_load, 6, 3, 6, 3, 6.5f},
        {"x3 ring", synth_metapatch_osc_artin_x3_cpu_load, 6, 4, 6, 4, 4.0f},
        {"x3 square", synth_metapatch_osc_artin_x3_cpu_load, 6, 0, 6, 0, 8.34f},
        {"osc modal q0 1 voice", synth_metapatch_osc_modal_resonator_cpu_load, 9, 0, 8, 1, 12.0f},
        {"osc modal q4 3 voices", synth_metapatch_osc_modal_resonator_cpu_load, 9, 4, 8, 3, 67.0f},
        {"osc modal q7 counts as q0", synth_metapatch_osc_modal_resonator_cpu_load, 9, 7, 8, 2, 18.0f},
        {"osc modal voices 0 counts 1", synth_metapatch_osc_modal_resonator_cpu_load, 9, 2, 8, 0, 18.0f},
        {"osc string 2 voices structured", synth_metapatch_osc_string_resonator_cpu_load, 8, 2, 4, 9, 29.0f},
        {"osc string 3 voices plain", synth_metapatch_osc_string_resonator_cpu_load, 8, 3, 4, 0, 39.0f},
        {"osc string 1 voice plain", synth_metapatch_osc_string_resonator_cpu_load, 8, 1, 4, 0, 17.0f},
        {"fx modal q3 2 voices", synth_metapatch_fx_modal_resonator_cpu_load, 12, 3, 8, 2, 36.0f},
        {"fx modal q1 1 voice", synth_metapatch_fx_modal_resonator_cpu_load, 12, 1, 8, 1, 16.0f},
        {"fx string 2 voices plain", synth_metapatch_fx_string_resonator_cpu_load, 8, 2, 4, 0, 29.0f},
        {"fx string 3 voices structured", synth_metapatch_fx_string_resonator_cpu_load, 8, 3, 4, 1, 41.0f},
        {"fx string voices 0 structured", synth_metapatch_fx_string_resonator_cpu_load, 8, 0, 4, 1, 19.0f},
        {"granular sparse", synth_metapatch_fx_granular_processor_cpu_load, 6, 25, 6, 25, 13.0f},
        {"granular medium", synth_metapatch_fx_granular_processor_cpu_load, 6, 51, 6, 51, 15.0f},
        {"granular x = 0.5", synth_metapatch_fx_granular_processor_cpu_load, 6, 64, 6, 64, 18.5664f},
        {"fm 2x", synth_metapatch_fx_fm_operator_cpu_load, 11, 1, 11, 1, 34.5f},
        {"fm 4x", synth_metapatch_fx_fm_operator_cpu_load, 11, 2, 11, 2, 52.0f},
        {"fm 1x", synth_metapatch_fx_fm_operator_cpu_load, 11, 0, 11, 0, 10.8f},
        {"crossfolder 2x", synth_metapatch_fx_crossfolder_cpu_load, 6, 1, 6, 1, 29.66667f},
        {"ringmod 4x", synth_metapatch_fx_ringmod_cpu_load, 7, 2, 7, 2, 42.0f},
        {"xormod 1x", synth_metapatch_fx_xormod_cpu_load, 6, 0, 6, 0, 6.2f},
        {"cmpmod 2x", synth_metapatch_fx_cmpmod_cpu_load, 6, 1, 6, 1, 32.0f},
        {"crossfader drive 2x", synth_metapatch_fx_crossfader_drive_cpu_load, 6, 1, 6, 1, 29.3333f},
        {"amplifier 4x", synth_metapatch_fx_saturating_amplifier_cpu_load, 4, 2, 4, 2, 20.5f},
        {"drive 1x", synth_metapatch_fx_drive_cpu_load, 4, 0, 4, 0, 2.0f},
        {"compressor lookahead", synth_metapatch_fx_compressor_cpu_load, 10, 2, 10, 2, 8.2f},
        {"noise gate none", synth_metapatch_fx_noise_gate_cpu_load, 11, 0, 11, 0, 5.4f},
        {"free reed oversampled", synth_metapatch_osc_melodica_cpu_load, 6, 1, 6, 1, 17.34f},
        {"free reed plain", synth_metapatch_osc_melodica_cpu_load, 6, 0, 6, 0, 5.67f},
    };
    for (const Case& c : cases) {
        // Fresh zeros per case keep parameters from leaking into the next one; a new case's
        // indexes must stay below 20.
        uint8_t bytes[20] = {};
        bytes[c.index] = c.value;
        bytes[c.index2] = c.value2;
        // The module record is passed as null, so the results must come from the parameter bytes
        // alone.
        EXPECT_NEAR(c.f(bytes, nullptr), c.expected, 1e-4) << c.name;
    }
}

TEST(OpsLoad, ModuleRecordsUseTheirLoadFunctions) {
    synth_patch_t p = synth_patch_default();
    const float base = synth_metapatch_cpu_load(p.param);
    uint8_t* fx0 = at(p.param, FX, 0);
    fx0[0] = 35; // granular processor
    fx0[6] = 64;
    // The same byte 6 value as the "granular x = 0.5" case, now reached through the module's
    // record and therefore scaled by the headroom.
    EXPECT_NEAR(synth_metapatch_cpu_load(p.param), base + 18.5664f * headroom, 1e-3);
}

TEST(OpsLoad, PercentSaturatesInsteadOfWrapping) {
    synth_patch_t p = synth_patch_default();
    for (uint8_t j = 0; j < 5; ++j) {
        at(p.param, FX, j)[0] = 29; // FM operator
        at(p.param, FX, j)[11] = 2; // 4x: 52 each
    }
    // Five operators alone make 5 x 52 x 1.0638 = 276.6, which would wrap to 20 in a byte.
    EXPECT_GT(synth_metapatch_cpu_load(p.param), 256.0f);
    EXPECT_EQ(synth_metapatch_cpu_load_percent(p.param), 255);
    at(p.param, FX, 4)[0] = 0;
    at(p.param, FX, 3)[0] = 0;
    const float load = synth_metapatch_cpu_load(p.param);
    // With three operators left, about 166 after headroom, the load fits a byte again. The check
    // keeps the cast below in range; the percentage drops the fraction and does not round.
    ASSERT_LT(load, 255.0f);
    EXPECT_EQ(synth_metapatch_cpu_load_percent(p.param), static_cast<uint8_t>(load));
}

} // namespace

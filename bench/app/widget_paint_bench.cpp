// Painting one module's worth of parameter widgets in software rendering: 16 knobs with
// value arcs, feedback pointers and lit macro colours, into an image, at 1x and 2x scale.
#include "bench/app/bench_fixture.h"
#include "views/style/lookandfeel.h"
#include "model/ops.h"
#include "views/widgets/knob.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
// The parent's size below allows for four rows of four, and the widget values step by 8 up to 120,
// so a larger count needs both reworked.
constexpr int knobCount = 16;

// The Matrix: 14 macro knobs and two plain ones, each reporting a modulated value.
struct KnobModule {
    VREBenchEditor editor;
    VRELookAndFeel lookAndFeel{VREColourScheme{VREColourSchemeModeDark, VREColourSchemeColorTeal}};
    juce::Component parent;
    std::vector<std::unique_ptr<VREParamKnob>> knobs;

    KnobModule() {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setBounds(0, 0, 4 * 46, 4 * 56);
        synth_patch_snapshot_t s{};
        // Zero would name the first parameter, so each slot is marked empty before 16 of them are
        // filled below.
        for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
        synth_metapatch_access_t(editor.patch.param).mappings().mapping(5).source(28);
        for (int i = 0; i < knobCount; ++i) {
            // Sixteen knobs share 15 indices: i = 15 wraps to 0, so the last knob shows the same
            // parameter as the first.
            const synth_metapatch_param_coords_t c{0, 6, uint8_t(i % 15)};
            const synth_metapatch_param_t* p = synth_metapatch_param(editor.patch.param, c);
            auto knob = std::make_unique<VREParamKnob>(editor, c, *p);
            knob->setBounds((i % 4) * 46, (i / 4) * 56, 46, 56);
            knob->update(uint8_t(i * 8), 0);
            s.param_offset[i] = uint16_t(synth_patch_param(editor.patch.param, c) - editor.patch.param);
            // Feedback runs against the knob values: knob 0 holds 0 and reports 127, knob 15 holds
            // 120 and reports 7.
            s.param_value[i] = uint8_t(127 - i * 8);
            parent.addAndMakeVisible(*knob);
            knobs.push_back(std::move(knob));
        }
        // A second pass, because every knob is given the whole snapshot and the loop above must
        // have filled it first.
        for (auto& k : knobs) {
            k->updateFeedbackWithSnapshot(s);
            k->stopTimer();
        }
    }
    // The look and feel is detached while it still exists; JUCE requires that no component uses
    // one being destroyed.
    ~KnobModule() {
        knobs.clear();
        parent.setLookAndFeel(nullptr);
    }
};

void BM_PaintSixteenKnobs(benchmark::State& state) {
    KnobModule module;
    const float scale = float(state.range(0));
    const int w = int(module.parent.getWidth() * scale), h = int(module.parent.getHeight() * scale);
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    for (auto _ : state) {
        // A new context each pass starts unscaled; a reused one would compound the transform, 2x
        // and then 4x.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        module.parent.paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * knobCount);
    // The inverted rate is seconds per knob: a pass of 160 us over 16 knobs gives 10 us.
    state.counters["us_per_knob"] =
        benchmark::Counter(double(state.iterations()) * knobCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PaintSixteenKnobs)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

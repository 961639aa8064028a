// A whole-patch refresh of the advanced view, as after undo or randomize: patchDidUpdate
// with every module updated, then a repaint of the whole view into an image in software
// rendering. "same" refreshes one patch (widgets take their bytes); "alternating" swaps
// between two random patches, so every slot whose module type differs is rebuilt.
#include "views/advanced/advanced_view.h"
#include "bench/app/bench_fixture.h"
#include "views/style/lookandfeel.h"
#include "model/ops.h"
#include "model/random.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
void BM_WholePatchRefresh(benchmark::State& state) {
    const bool alternating = state.range(0) != 0;
    VREBenchEditor editor;
    synth_patch_t patches[2] = {synth_patch_default(), synth_patch_default()};
    synth_random_t random(7);
    for (auto& p : patches) synth_metapatch_init_random(p.param, random);
    editor.patch = patches[0];
    VRELookAndFeel lookAndFeel(VREColourScheme{VREColourSchemeModeLight, VREColourSchemeColorTeal});
    auto view = std::make_unique<VREAdvancedViewComponent>(editor);
    view->setLookAndFeel(&lookAndFeel);
    view->setBounds(0, 0, 1150, 850);
    synth_patch_update_t all;
    all.update_all();
    view->patchDidUpdate(all);
    juce::Image image(juce::Image::RGB, view->getWidth(), view->getHeight(), true, juce::SoftwareImageType());
    size_t n = 0;
    for (auto _ : state) {
        if (alternating) editor.patch = patches[++n % 2];
        view->patchDidUpdate(all);
        juce::Graphics g(image);
        view->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
    view->setLookAndFeel(nullptr);
}
BENCHMARK(BM_WholePatchRefresh)->ArgName("alternating")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

// The editor screen against the built-in simulated device: how long from connecting until the
// whole screen has been painted with the device's bank and patch, and how much memory the
// process holds with the editor showing. Needs a display (run under xvfb-run).
#include "bench/app/bench_fixture.h"
#include "bench/app/editor_host.h"
#include "app/editor_component.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

void configureSimulator(VREBenchShared& shared) {
    shared.useSimulator();
    // Pictures and timings in software: a virtual display has no useful OpenGL.
    shared.properties.setValue(VRESettingsKeyUseSoftwareRenderer, true);
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// From start() (the ports open, the greeting goes out) to the end of the first paint of the
// whole window with the device's bank and patch in it.
void BM_ConnectToFirstCompletePaint(benchmark::State& state) {
    if (!VREBenchHaveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    for (auto _ : state) {
        VREBenchShared shared("frame-bench");
        configureSimulator(shared);
        VREBenchEditorHost host(shared);
        host.setSize(1250, 690);
        host.addToDesktop(0);
        host.setVisible(true);
        VREBenchPump(50);
        const auto started = std::chrono::steady_clock::now();
        host.editor.start();
        host.editor.getHost().session().activeWindowStatusDidChange(true);
        for (int i = 0; i < 1000 && !host.readyPainted; ++i) VREBenchPump(1);
        if (!host.readyPainted) {
            state.SkipWithError("the editor never painted ready");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(host.readyPaintedAt - started).count());
        host.editor.stop();
        host.removeFromDesktop();
    }
}
BENCHMARK(BM_ConnectToFirstCompletePaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Resident size of this process with the editor linked and showing, and what the editor added
// to it (JUCE, the fonts and the simulated device are in the figure before).
void BM_ResidentMemoryWithEditorShowing(benchmark::State& state) {
    if (!VREBenchHaveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    for (auto _ : state) {
        const long before = residentKilobytes();
        VREBenchShared shared("frame-bench");
        configureSimulator(shared);
        auto host = std::make_unique<VREBenchEditorHost>(shared);
        host->setSize(1250, 690);
        host->addToDesktop(0);
        host->setVisible(true);
        host->editor.start();
        host->editor.getHost().session().activeWindowStatusDidChange(true);
        for (int i = 0; i < 1000 && !host->readyPainted; ++i) VREBenchPump(1);
        VREBenchPump(300);
        const long after = residentKilobytes();
        state.counters["rss_kB"] = double(after);
        state.counters["editor_kB"] = double(after - before);
        host->editor.stop();
        host.reset();
    }
}
BENCHMARK(BM_ResidentMemoryWithEditorShowing)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

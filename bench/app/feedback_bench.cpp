// The editor's cost per feedback answer in software rendering: a busy patch's snapshot
// applied to the image, decoded, fanned out to the widgets and the widgets painted; and
// one frame of the device's display taken in and painted.
#include "bench/app/bench_fixture.h"
#include "views/feedback/cpu_load_component.h"
#include "views/feedback/scope_component.h"
#include "views/feedback/signal_component.h"
#include "views/feedback/value_meter_component.h"
#include "sim/device.h"
#include "feedback/feedback_meter.h"
#include "link/heatshrink.h"
#include "views/style/lookandfeel.h"
#include "views/presenter/presenter_view_component.h"
#include "link/snapshot_receiver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The status bar's meters and the advanced view's top strip, laid out as in the editor.
struct Widgets {
    VREBenchEditor editor{synth_patch_t{}};
    std::vector<std::unique_ptr<VREValueMeterComponent>> meters;
    VRECPULoadComponent load{editor};
    VREScopeComponent scopeFocus{editor}, scopeExpression{editor};
    VRESignalComponent signal{editor};

    Widgets() {
        for (unsigned i = 0; i < feedback_input_meter_count; ++i) {
            meters.push_back(std::make_unique<VREValueMeterComponent>(editor));
            meters.back()->setTitle(feedback_input_meters[i].title);
            meters.back()->setBidirectional(feedback_input_meters[i].bidirectional);
            meters.back()->setSize(22, 22);
        }
        load.setSize(42, 22);
        scopeFocus.setSize(200, 40);
        scopeExpression.setSize(200, 40);
        signal.setSize(800, 80);
        scopeFocus.followFocus();
        scopeFocus.moduleDidFocus({3, 0});
        scopeExpression.setValueSource(1);
    }

    void feed(const synth_patch_snapshot_t& s) {
        for (unsigned i = 0; i < meters.size(); ++i) meters[i]->setValue(feedback_input_meter_level(s, i));
        load.setCPULoad(feedback_load_figure(load.showsDeviceFigure(), s, editor.patch.param));
        scopeFocus.updateFeedbackWithSnapshot(s);
        scopeExpression.updateFeedbackWithSnapshot(s);
        signal.updateFeedbackWithSnapshot(s);
    }

    // Paints every widget, as if all of them had changed (a busy patch's worst case).
    void paintAll(juce::Image& canvas) {
        juce::Graphics g(canvas);
        for (auto& m : meters) m->paintEntireComponent(g, false);
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&load, &scopeFocus, &scopeExpression, &signal})
            c->paintEntireComponent(g, false);
    }
};

// The answers of 64 polls to the simulated device playing its current (seeded random) patch:
// controller levels wander, modulators run, trigger ages and the load change.
struct BusyAnswers {
    VRESimDevice device;
    std::vector<std::vector<uint8_t>> streams;

    BusyAnswers() {
        uint8_t previous[synth_patch_snapshot_wire_size] = {}, current[synth_patch_snapshot_wire_size];
        uint8_t stream[diffstream_bound(synth_patch_snapshot_wire_size)];
        for (uint32_t now = 30; streams.size() < 64; now += 30) {
            synth_patch_snapshot_write(device.snapshotAt(now), current, now);
            const unsigned n =
                diffstream_write(previous, current, synth_patch_snapshot_wire_size, stream, sizeof stream);
            std::memcpy(previous, current, sizeof current);
            streams.emplace_back(stream, stream + n);
        }
    }
};

void BM_FeedbackSnapshotToWidgets(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    auto lf = MakeVRELookAndFeel({VREColourSchemeModeDark, VREColourSchemeColorBlue});
    juce::LookAndFeel::setDefaultLookAndFeel(lf.get());
    {
        BusyAnswers answers;
        auto widgets = std::make_unique<Widgets>();
        widgets->editor.patch = answers.device.currentPatch();
        synth_patch_update_t all;
        all.update_all();
        widgets->signal.patchDidUpdate(all);
        juce::Image canvas(juce::Image::ARGB, 800, 80, true, juce::SoftwareImageType());
        snapshot_receiver receiver;
        unsigned now = 0, k = 0;
        size_t bytes = 0;
        for (auto _ : state) {
            const auto& s = answers.streams[k++ % answers.streams.size()];
            receiver.process(s.data(), unsigned(s.size()), now += 30);
            widgets->feed(receiver.snapshot);
            if (paint) widgets->paintAll(canvas);
            bytes += s.size();
        }
        state.counters["stream_bytes"] = double(bytes) / double(state.iterations());
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
// 0: apply, decode and fan out; 1: and paint every widget in software.
BENCHMARK(BM_FeedbackSnapshotToWidgets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PresenterFrameToPicture(benchmark::State& state) {
    VRESimDevice device;
    device.userFocus(2, 0);
    device.renderScreen();
    std::vector<uint8_t> packet(4096);
    packet[0] = 0x07;
    packet.resize(1 + heatshrink_encode(device.screen().bytes(), 1056, packet.data() + 1, 4095));
    VREPresenterViewComponent presenter;
    presenter.setSize(194, 100);
    juce::Image canvas(juce::Image::RGB, 194, 100, true, juce::SoftwareImageType());
    std::vector<uint8_t> blank = packet;
    // Alternate with a dark screen so every frame changes the picture.
    std::vector<uint8_t> dark(1056, 0);
    blank.resize(4096);
    blank.resize(1 + heatshrink_encode(dark.data(), 1056, blank.data() + 1, 4095));
    unsigned k = 0;
    for (auto _ : state) {
        const auto& p = (k++ & 1) ? blank : packet;
        presenter.didReceiveScreenContentsPacket(p.data(), unsigned(p.size()));
        juce::Graphics g(canvas);
        presenter.paintEntireComponent(g, false);
    }
}
BENCHMARK(BM_PresenterFrameToPicture)->Unit(benchmark::kMicrosecond);

} // namespace

// The editor's receive path: live messages through handleIncomingMidiMessage, the
// 64-slot queue and processRemoteResponse, with the editor linked to the simulated
// device and ready.
#include "bench/app/bench_fixture.h"
#include "app/editor_component.h"

#include "link/live_frame.h"
#include "link/remote_protocol.h"
#include "link/snapshot.h"
#include "tests/app/message_loop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
// An editor linked to the simulated device and ready; feedback off, so that nothing but
// the benchmark's own messages reaches the receive path.
struct ReadyEditor {
    VREBenchShared shared{"bench"};
    std::unique_ptr<VREEditorComponent> editor;

    ReadyEditor() {
        shared.useSimulator();
        shared.properties.setValue(VRESettingsKeyFeedbackSpeed, int(VREFeedbackSpeedOff));
        editor = std::make_unique<VREEditorComponent>(shared);
        editor->start();
        editor->getHost().session().activeWindowStatusDidChange(true);
        for (int i = 0; i < 400 && !editor->getHost().session().isReady(); ++i) VREBenchPump(10);
    }
    ~ReadyEditor() {
        editor->stop();
        editor.reset();
    }
};

// Made on first use, released in main while JUCE is still up.
std::unique_ptr<ReadyEditor> readyInstance;

ReadyEditor& readyEditor() {
    if (!readyInstance) readyInstance = std::make_unique<ReadyEditor>();
    return *readyInstance;
}

juce::MidiMessage liveMessage(const std::vector<uint8_t>& payload) {
    uint8_t message[remote_message_capacity];
    const unsigned size = remote_frame_write(payload.data(), unsigned(payload.size()), message, sizeof message);
    return juce::MidiMessage(message, int(size));
}

// A knob on the device: one single-parameter module update.
juce::MidiMessage moduleUpdate() { return liveMessage({0x00, 0x03, 0x40}); }

// A whole snapshot image as one difference stream (the largest poll answer).
juce::MidiMessage snapshotAnswer() {
    uint8_t previous[synth_patch_snapshot_image_size] = {};
    uint8_t current[synth_patch_snapshot_image_size];
    for (unsigned i = 0; i < sizeof current; ++i) current[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> payload(1 + diffstream_bound(sizeof current));
    payload[0] = VRERemoteCommandSnapshot;
    const unsigned n =
        diffstream_write(previous, current, sizeof current, payload.data() + 1, unsigned(payload.size() - 1));
    payload.resize(1 + n);
    return liveMessage(payload);
}

// Bursts of up to 64 messages queued on the calling thread, then drained as the message
// thread would: packets per second through the whole path.
void receivePath(benchmark::State& state, const juce::MidiMessage& message) {
    auto& editor = *readyEditor().editor;
    if (!editor.getHost().session().isReady()) {
        state.SkipWithError("the editor did not get ready");
        return;
    }
    const int burst = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) editor.getHost().handleIncomingMidiMessage(nullptr, message);
        editor.getHost().handleReceivedMessages();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.SetBytesProcessed(state.iterations() * burst * message.getRawDataSize());
}

void BM_ReceiveModuleUpdates(benchmark::State& state) { receivePath(state, moduleUpdate()); }
void BM_ReceiveSnapshots(benchmark::State& state) { receivePath(state, snapshotAnswer()); }
BENCHMARK(BM_ReceiveModuleUpdates)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_ReceiveSnapshots)->Arg(1)->Arg(16)->Arg(64);

// A burst sent from another thread as fast as it can while the message loop drains the
// queue: how many of the burst's packets reach the handler. Bursts up to 64 always fit;
// beyond that, what survives depends on how fast the message thread keeps up.
void BM_BurstIntoTheQueue(benchmark::State& state) {
    auto& editor = *readyEditor().editor;
    const int burst = int(state.range(0));
    const juce::MidiMessage message = moduleUpdate();
    double lost = 0;
    for (auto _ : state) {
        const unsigned before = editor.getHost().handledPacketCount();
        std::atomic<bool> done{false};
        std::thread producer([&] {
            for (int i = 0; i < burst; ++i) editor.getHost().handleIncomingMidiMessage(nullptr, message);
            done = true;
        });
        while (!done) VREBenchPump(1);
        producer.join();
        VREBenchPump(5);
        lost += burst - double(editor.getHost().handledPacketCount() - before);
    }
    state.counters["lost_per_burst"] = benchmark::Counter(lost / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_BurstIntoTheQueue)->Arg(64)->Arg(65)->Arg(128)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);
} // namespace

namespace {
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main(int argc, char** argv) {
    // JUCE installs its tolerant X error handlers only when it believes it runs an
    // application; benchmarks that put windows on a display need them.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    readyInstance.reset();
    VRERunMessageLoopFor(20);
    return 0;
}

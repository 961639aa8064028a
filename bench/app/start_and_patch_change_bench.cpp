// The editor as a person meets it: from starting the program to the first complete paint
// of the editor linked to the built-in simulated device, and from pressing Ctrl+Down to the
// next patch painted. Needs a display (run under xvfb-run).
#include "bench/app/bench_fixture.h"
#include "bench/app/editor_host.h"
#include "app/editor_component.h"
#include "session/session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The whole program, as started from a shell: velorin-editor --simulator --quit-when-painted
// with a fresh home folder (a fresh simulated bank; argument 1: its settings ask for software
// rendering, 0: the defaults, OpenGL where built with it), timed from the spawn to its line on
// standard output.
void BM_ProcessStartToLinkedEditorPainted(benchmark::State& state) {
    if (!VREBenchHaveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    for (auto _ : state) {
        const juce::File home =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("start-bench-home", "");
        home.createDirectory();
        if (state.range(0) == 1) {
            auto settings = home.getChildFile(".Velorin Editor").getChildFile("Velorin Editor.xml");
            settings.getParentDirectory().createDirectory();
            juce::PropertiesFile file(settings, VRESettingsOptions());
            file.setValue(VRESettingsKeyUseSoftwareRenderer, true);
            file.saveIfNeeded();
        }
        const std::string homeVar = "HOME=" + home.getFullPathName().toStdString();
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "HOME=", 5) != 0) envStrings.emplace_back(*e);
        envStrings.push_back(homeVar);
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string binary = VRE_EDITOR_BINARY;
        std::string simulator = "--simulator", quit = "--quit-when-painted";
        char* argv[] = {binary.data(), simulator.data(), quit.data(), nullptr};

        const auto started = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            state.SkipWithError("could not start velorin-editor");
            return;
        }
        // Read until the line comes, 10 s at most.
        std::string text;
        bool painted = false;
        auto paintedAt = started;
        while (!painted && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
            if (text.find("painted") != std::string::npos) {
                painted = true;
                paintedAt = std::chrono::steady_clock::now();
            }
        }
        close(out[0]);
        if (!painted) kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        home.deleteRecursively();
        if (!painted) {
            state.SkipWithError("the editor never painted linked");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - started).count());
    }
}
BENCHMARK(BM_ProcessStartToLinkedEditorPainted)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Ctrl+Down through the key mappings, as typed, to the end of the paint that shows the next
// patch with the link ready again (the whole window repaints on a patch change: its colours
// follow the patch). The link's own pacing plays no part on this path: the selection and the
// request for the patch go out at once (VRESession::bankSelectPatch); only an answer lost on
// the wire waits for the re-request, ten ticks of the session's tick.
void BM_PatchChangeByKeyToNewPatchPainted(benchmark::State& state) {
    if (!VREBenchHaveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    VREBenchShared shared("patch-change-bench");
    shared.useSimulator();
    shared.properties.setValue(VRESettingsKeyUseSoftwareRenderer, true);
    VREBenchEditorHost host(shared);
    host.setSize(1250, 690);
    host.addToDesktop(0);
    host.setVisible(true);
    host.editor.start();
    host.editor.getHost().session().activeWindowStatusDidChange(true);
    for (int i = 0; i < 3000 && host.paintedPatch < 0; ++i) VREBenchPump(1);
    if (host.paintedPatch < 0) {
        state.SkipWithError("the editor never painted ready");
        return;
    }
    // The window hands commands to the editor's table first; so does this.
    shared.commands.setFirstCommandTarget(&host.editor.getCommands());
    auto* mappings = shared.commands.getKeyMappings();
    const juce::KeyPress ctrlDown(juce::KeyPress::downKey, juce::ModifierKeys::commandModifier, 0);
    double worst = 0.0;
    for (auto _ : state) {
        // Up and down the bank's first slots.
        const int from = host.editor.currentPatchNumber();
        const auto pressed = std::chrono::steady_clock::now();
        if (!mappings->keyPressed(ctrlDown, &host.editor)) {
            state.SkipWithError("Ctrl+Down did nothing");
            return;
        }
        for (int i = 0; i < 3000 && !(host.paintedPatch >= 0 && host.paintedPatch != from); ++i) VREBenchPump(1);
        if (host.paintedPatch == from || host.paintedPatch < 0) {
            state.SkipWithError("the next patch was never painted");
            return;
        }
        const double seconds = std::chrono::duration<double>(host.paintedAt - pressed).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        VREBenchPump(20);
    }
    state.counters["worst_ms"] = worst * 1000.0;
    host.editor.stop();
    host.removeFromDesktop();
}
BENCHMARK(BM_PatchChangeByKeyToNewPatchPainted)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

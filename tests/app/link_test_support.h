#pragma once
// What the link tests share: the services a screen needs, the built-in simulated device
// behind the port layer, a pumped message loop and captured message boxes.
#include "app/editor_component.h"
#include "tests/app/temp_files.h"
#include "app/message_box.h"
#include "app/ports.h"
#include "app/settings.h"
#include "app/shared.h"
#include "tests/app/message_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VRETestShared : public VREShared {
public:
    VRETestShared()
        : file(VRETestTempFile("link", ".xml")),
          properties(std::make_unique<juce::PropertiesFile>(file, VRESettingsOptions())) {}
    ~VRETestShared() { file.deleteFile(); }

    juce::PropertiesFile* settings() override { return properties.get(); }
    juce::ApplicationCommandManager* applicationCommandManager() override { return &commands; }
    juce::MenuBarModel* menuBarModel() override { return nullptr; }
    void appearanceDidUpdate() override {}
    void setColourSchemeColor(VREColourSchemeColor c) override { colour = c; }
    void zoomDidUpdate() override { ++zoomUpdates; }
    int largestZoomPercent() override { return largestZoom; }

    juce::File file;
    std::unique_ptr<juce::PropertiesFile> properties;
    juce::ApplicationCommandManager commands;
    VREColourSchemeColor colour = VREColourSchemeColorGrey;
    int zoomUpdates = 0;
    int largestZoom = 200;
};

struct VRECapturedBox {
    juce::String title;
    juce::String message;
};

class VRELinkTest : public testing::Test {
protected:
    VRETestShared shared;
    std::vector<VRECapturedBox> warnings;
    std::vector<VRECapturedBox> questions;
    bool questionAnswer = true;
    // Questions with their own buttons, and the button each is answered with at once (-1: the
    // box closed unanswered).
    std::vector<VREChoiceQuestion> choices;
    int choiceAnswer = 1;

    // Only the simulated device is offered, with these options.
    void useSimulator(const VRESimOptions& options = VRESimOptions()) {
        VREMidiPortOptions ports;
        ports.systemPorts = false;
        ports.simulator = true;
        ports.simulatorOptions = options;
        VREMidiPorts::configure(ports);
    }

    // Stores the simulator as the chosen pair, as a pick in the lists would.
    void chooseSimulatorPorts() {
        auto* settings = shared.settings();
        settings->setValue(VRESettingsKeyMIDIInputPort, VREMidiPortSimulatorIdentifier);
        settings->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
        settings->setValue(VRESettingsKeyMIDIInputPortName, VREMidiPortSimulatorName);
        settings->setValue(VRESettingsKeyMIDIOutputPortName, VREMidiPortSimulatorName);
    }

    void SetUp() override {
        VREMessageBoxHandler handler;
        handler.warning = [this](const juce::String& t, const juce::String& m) { warnings.push_back({t, m}); };
        // Answered at once with questionAnswer.
        handler.question = [this](const juce::String& t, const juce::String& m, VREYesNoAnswer answer) {
            questions.push_back({t, m});
            answer(questionAnswer);
        };
        handler.choice = [this](const VREChoiceQuestion& q, VREChoiceAnswer answer) {
            choices.push_back(q);
            answer(choiceAnswer);
        };
        VRESetMessageBoxHandler(handler);
        useSimulator();
    }

    void TearDown() override {
        VRESetMessageBoxHandler({});
        VREMidiPortOptions none;
        none.systemPorts = false;
        none.simulator = false;
        VREMidiPorts::configure(none);
        pump(20);
    }

    static void pump(int ms) { VRERunMessageLoopFor(ms); }

    // Runs the message loop until cond holds or timeoutMs pass; returns cond.
    static bool pumpUntil(const std::function<bool()>& cond, int timeoutMs) {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
        while (!cond()) {
            if (juce::Time::getMillisecondCounter() >= end) return cond();
            pump(5);
        }
        return true;
    }

    void setLeavePolicy(VRELeavePolicy policy) { VREEditorSettings(shared.settings()).setLeavePolicy(policy); }

    template <typename F>
    static void withDevice(F&& f) {
        VREMidiPorts::withSimulator([&](VRESimDevice& device, uint32_t now) { f(device, now); });
    }
};

// An editor linked to the simulated device, started as the main window starts it.
class VREEditorLinkTest : public VRELinkTest {
protected:
    std::unique_ptr<VREEditorComponent> editor;
    int disconnections = 0;

    void startEditor(const VRESimOptions& options = VRESimOptions()) {
        useSimulator(options);
        chooseSimulatorPorts();
        editor = std::make_unique<VREEditorComponent>(shared);
        editor->setSize(1250, 690);
        editor->getHost().onDisconnected = [this] { ++disconnections; };
        editor->start();
        editor->getHost().session().activeWindowStatusDidChange(true);
    }

    bool waitReady(int timeoutMs = 3000) {
        return pumpUntil([this] { return editor->getHost().session().isReady(); }, timeoutMs);
    }

    void TearDown() override {
        if (editor) editor->stop();
        editor.reset();
        VRELinkTest::TearDown();
    }

    // A payload as if it had come from the device.
    void send(const std::vector<uint8_t>& payload) {
        editor->getHost().session().processRemoteResponse(payload.data(), unsigned(payload.size()));
    }

    synth_patch_t devicePatch() {
        synth_patch_t p{};
        withDevice([&](VRESimDevice& d, uint32_t) { p = d.currentPatch(); });
        return p;
    }
};

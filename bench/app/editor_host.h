#pragma once
// A window holding the whole editor, for the benchmarks that time it to the screen: it notes
// the first paint with the editor ready (the bank and the patch on screen) and the end of each
// paint of all of it.
#include "app/editor_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>

class VREBenchEditorHost : public juce::Component {
public:
    explicit VREBenchEditorHost(VREShared& shared) : editor(shared) {
        setOpaque(true);
        addAndMakeVisible(editor);
    }
    void resized() override { editor.setBounds(getLocalBounds()); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    void paintOverChildren(juce::Graphics& g) override {
        const auto now = std::chrono::steady_clock::now();
        const bool ready = editor.getHost().session().isReady();
        if (ready && !readyPainted) {
            readyPainted = true;
            readyPaintedAt = now;
        }
        if (g.getClipBounds().contains(getLocalBounds())) {
            ++completePaints;
            paintedAt = now;
            paintedPatch = ready ? editor.currentPatchNumber() : -1;
        }
    }

    VREEditorComponent editor;
    bool readyPainted = false;
    std::chrono::steady_clock::time_point readyPaintedAt;
    int completePaints = 0;
    int paintedPatch = -1; // of the last complete paint; -1 when the editor was not ready
    std::chrono::steady_clock::time_point paintedAt;
};

inline bool VREBenchHaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

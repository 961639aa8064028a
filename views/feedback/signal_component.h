#pragma once
// The signal-flow display: oscillators feeding the main and aux buses, the effects on
// their bus rows, then pan, reverb and the output. The lines from the oscillators brighten
// with their mix levels, modulated levels included while snapshots arrive. Clicking a box
// focuses its module.
#include "views/editor_interface.h"
#include "feedback/feedback_signal.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class VRESignalComponent : public juce::Component {
public:
    // One box: a module slot or a fixed stage of the chain.
    class ModuleComponent : public juce::Component {
    public:
        ModuleComponent(VREEditor& editor, const feedback_signal_box& box);

        // Takes the box's title, help and presence; repaints when they changed.
        void update(const feedback_signal_box& box);
        const juce::String& getTitle() const { return title; }
        bool isPresent() const { return present; }
        synth_metapatch_module_coords_t getCoords() const { return coords; }

        void paint(juce::Graphics& g) override;
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void lookAndFeelChanged() override { repaint(); }

    private:
        VREEditor& editor;
        VREHoverHelp help;
        juce::String title;
        synth_metapatch_module_coords_t coords;
        bool present = true;
    };

    explicit VRESignalComponent(VREEditor& editor);

    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot);
    void clearFeedback();
    void patchDidUpdate(const synth_patch_update_t& update);
    void moduleDidFocus(synth_metapatch_module_coords_t) {}

    const feedback_signal& getState() const { return state; }
    ModuleComponent& oscillatorBox(unsigned i) { return *oscillators[i]; }
    ModuleComponent& effectBox(unsigned j) { return *effects[j]; }
    ModuleComponent& fixedBox(feedback_signal::fixed_box b) { return *fixed[b]; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override { repaint(); }

private:
    const uint8_t* patchParams() const;

    VREEditor& editor;
    feedback_signal state;
    std::vector<std::unique_ptr<ModuleComponent>> oscillators, effects, fixed;
};

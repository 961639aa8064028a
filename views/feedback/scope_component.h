#pragma once
// An oscilloscope of one value source's level, one value per pixel column, newest at the
// right. It follows the focused modulator or stays on a source chosen from its menu.
#include "views/editor_interface.h"
#include "feedback/feedback_scope.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VREScopeComponent : public juce::Component {
public:
    explicit VREScopeComponent(VREEditor& editor);

    void followFocus();
    void setValueSource(synth_metapatch_type_value_source_t source);

    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot);
    void clearFeedback();
    void patchDidUpdate(const synth_patch_update_t& update);
    void moduleDidFocus(synth_metapatch_module_coords_t coords);

    const feedback_scope& getState() const { return state; }
    const juce::String& getTitle() const { return title; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override { repaint(); }

    // The value-source menu (value 0 follows the focus), and what choosing a value does.
    juce::PopupMenu makeMenu();
    void chooseSource(int value);

private:
    void updateTitles();

    VREEditor& editor;
    feedback_scope state;
    VREHoverHelp help;
    juce::String title;
    static constexpr unsigned traceCapacity = feedback_scope_capacity + 2;
    feedback_point points[traceCapacity];
};

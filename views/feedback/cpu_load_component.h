#pragma once
// The load meter of the status bar: the patch's processing load as a bar and a figure,
// either the editor's own estimate or, after a double click, the device's figure (drawn in
// rotated colours so the two are told apart).
#include "views/editor_interface.h"
#include "feedback/feedback_meter.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VRECPULoadComponent : public juce::Component {
public:
    explicit VRECPULoadComponent(VREEditor& editor);

    void setCPULoad(uint8_t percent);

    // Which figure the editor should feed: the device's (true) or its own estimate.
    bool showsDeviceFigure() const { return state.device_figure; }
    uint8_t getCPULoad() const { return state.load; }
    juce::String getText() const { return state.text; }

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void lookAndFeelChanged() override { repaint(); }

private:
    VREHoverHelp help;
    feedback_load_meter state;
};

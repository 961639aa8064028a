#pragma once
// The editor's patch view: the whole patch on one screen. Four module columns (general,
// oscillators, effects, modulators) side by side in a horizontally scrolling area, the 32
// mappings in a strip along the bottom, and along the top the signal display and two
// scopes. The frame drives it through VREEditorView; every notification is fanned out to
// the columns, their modules and widgets, and the feedback displays.

#include "views/editor_interface.h"
#include "views/editor_view.h"
#include "views/feedback/scope_component.h"
#include "views/feedback/signal_component.h"
#include "views/modules/module_column.h"
#include "views/modules/module_layout.h"
#include "views/common/viewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VREAdvancedViewComponent : public juce::Component, public VREEditorView, public juce::ComponentListener {
public:
    class AdvancedViewViewportContents;

    enum Column { general, oscillators, effects, modulators };

    explicit VREAdvancedViewComponent(VREEditor& editor);
    ~VREAdvancedViewComponent() override;

    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) override;
    void clearFeedback() override;
    void patchDidUpdate(const synth_patch_update_t& update) override;
    void moduleDidFocus(synth_metapatch_module_coords_t coords) override;
    // Scrolls the widget of a parameter into view and gives it the keyboard focus (bringing
    // the window to the front); false when no widget shows the parameter.
    bool focusParam(synth_metapatch_param_coords_t coords);
    // The link started or stopped; the view keeps showing the patch either way.
    void start() override {}
    void stop() override {}

    // The mapping strip folded to its row of buttons gives its height to the columns. The fold
    // button asks the owner, which keeps the choice and calls setMappingsFolded.
    void setMappingsFolded(bool folded);
    bool areMappingsFolded() const { return mappingsFolded; }
    std::function<void()> onFoldClicked;
    VRETextButton& getFoldButton() const { return *foldButton; }

    // Horizontal scrolling in units of the visible width.
    void scrollViewportBy(double delta);
    void scrollViewportTo(double fraction);

    void resized() override;
    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    VREModuleColumnComponent& getColumn(Column c) const { return *columns[size_t(c)]; }
    VREModuleColumnComponent& getMappingStrip() const { return *mappings; }
    juce::Viewport& getViewport() const;
    VREScopeComponent& getFocusScope() const { return *focusScope; }
    VREScopeComponent& getExpressionScope() const { return *expressionScope; }
    VRESignalComponent& getSignal() const { return *signal; }
    const VREAdvancedViewLayout& getLayout() const { return layout; }

private:
    void initColumns();
    void resizeViewportContents();

    VREEditor& editor;
    std::unique_ptr<VREViewport> viewport;
    std::unique_ptr<AdvancedViewViewportContents> contents;
    std::array<std::unique_ptr<VREModuleColumnComponent>, VREAdvancedColumnCount> columns;
    std::unique_ptr<VREModuleColumnComponent> mappings;
    std::unique_ptr<VREScopeComponent> focusScope, expressionScope;
    std::unique_ptr<VRESignalComponent> signal;
    std::unique_ptr<VRETextButton> foldButton;
    bool mappingsFolded = false;
    VREAdvancedViewLayout layout;
    int lastDragDistance = 0;
    bool inLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VREAdvancedViewComponent)
};

#pragma once
// The module components of one section in a scrolling list, stacked top to bottom or side
// by side, under an optional title and a row of shortcut buttons (one per module: a click
// focuses it, an unlit one marks an empty instance). Lays its modules out without gaps,
// keeps the focused one in view, turns drags on module bodies into scrolling, and fans the
// editor's notifications out to its modules.

#include "views/editor_interface.h"
#include "views/modules/module_component.h"
#include "views/widgets/text_button.h"
#include "views/common/viewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class VREModuleColumnComponent : public juce::Component,
                                 public juce::ComponentListener,
                                 public VREModuleComponentContainer,
                                 public juce::DragAndDropContainer {
public:
    class ColumnViewportContents;

    VREModuleColumnComponent(VREEditor& editor, const juce::String& title, bool horizontal, bool forwardMouse);
    ~VREModuleColumnComponent() override;

    void addModule(std::unique_ptr<VREModuleComponent> module);
    // A control of the owner's at the right end of the button row (null: none); not owned.
    void setAccessory(juce::Component* accessory, int width);

    void moduleDidFocus(synth_metapatch_module_coords_t coords);
    void patchDidUpdate(const synth_patch_update_t& update);
    void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot);
    void clearFeedback();

    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override;

    bool isHorizontal() const override { return horizontal; }
    void autoScrollFromModule(const juce::MouseEvent&) override;
    void mouseDownFromModule(const juce::MouseEvent&) override;
    void mouseDragFromModule(const juce::MouseEvent&) override;
    void mouseUpFromModule(const juce::MouseEvent&) override;

    // Scrolls by the least movement that shows a component inside one of the modules.
    void scrollIntoView(const juce::Component& inModule);
    // In units of the viewport's visible size along the column's axis.
    void scrollViewportBy(double delta);
    void scrollViewportTo(double fraction);

    void resized() override;
    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    int moduleCount() const { return int(modules.size()); }
    VREModuleComponent& getModule(int i) const { return *modules[size_t(i)]; }
    VRETextButton& getButton(int i) const { return *buttons[size_t(i)]; }
    juce::Viewport& getViewport() const;
    juce::Component& getContents() const;

private:
    void resizeViewportContents();
    void scrollModuleIntoView(const VREModuleComponent& module);

    VREEditor& editor;
    std::unique_ptr<VREViewport> viewport;
    std::unique_ptr<ColumnViewportContents> contents;
    std::vector<std::unique_ptr<VRETextButton>> buttons;
    std::vector<std::unique_ptr<VREModuleComponent>> modules;
    juce::String title;
    juce::Component* accessory = nullptr;
    int accessoryWidth = 0;
    const bool horizontal;
    const bool forwardMouse;
    bool inLayout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VREModuleColumnComponent)
};

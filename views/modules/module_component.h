#pragma once
// One module instance of the patch: a 20-pixel title bar and the widgets of whatever module
// occupies the instance. The widgets are rebuilt only when the instance's type changes;
// edits reach single widgets through the widget table. The title bar focuses the module,
// opens its menu and, in a movable section, drags it onto another instance.

#include "views/editor_interface.h"
#include "model/metapatch.h"
#include "views/modules/module_layout.h"
#include "link/snapshot.h"
#include "model/transaction.h"
#include "views/widgets/label.h"
#include "views/widgets/param_component.h"
#include "views/widgets/text_button.h"
#include "views/common/hover_help.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// What holds module components (a module column): its direction, auto-scrolling during a
// module drag, and the pointer events on module bodies (used for grab scrolling).
class VREModuleComponentContainer {
public:
    virtual bool isHorizontal() const = 0;
    virtual void autoScrollFromModule(const juce::MouseEvent& event) = 0;
    virtual void mouseDownFromModule(const juce::MouseEvent& event) = 0;
    virtual void mouseDragFromModule(const juce::MouseEvent& event) = 0;
    virtual void mouseUpFromModule(const juce::MouseEvent& event) = 0;

protected:
    ~VREModuleComponentContainer() = default;
};

class VREModuleComponent : public juce::Component, public juce::DragAndDropTarget {
public:
    class Titlebar;

    VREModuleComponent(VREEditor& editor, synth_metapatch_module_coords_t coords);
    ~VREModuleComponent() override;

    void setContainer(VREModuleComponentContainer* container);
    VREModuleComponentContainer* getContainer() const { return container; }
    synth_metapatch_module_coords_t getCoords() const { return coords; }

    virtual void moduleDidUpdate(synth_patch_update_module_t update, VRETextButton* shortcutButton);
    virtual void focusDidChange(bool focused);
    virtual void clearFeedback();
    virtual void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot);

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    virtual void updateTitlebar();
    virtual void updateShortcutButton(VRETextButton* button);

    // The module menu: copy, paste, reset and the mappings of the module's value source.
    juce::PopupMenu makeModuleMenu(bool enabled);
    void showModulePopupMenu(bool enabled);
    // Every parameter back to its default (a typed slot: emptied), as one undo step.
    void resetModule();

    void resized() override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // What the component shows, for tests and the frame.
    Titlebar& getTitlebar() { return *titlebar; }
    VREParamComponent* widgetForParam(int index) const;
    int widgetCount() const { return int(widgets.size()); }
    const std::vector<std::unique_ptr<VRELabelComponent>>& getLabels() const { return labels; }
    const std::vector<VREModuleHeading>& getHeadings() const { return headings; }
    bool isFocused() const { return focused; }
    bool isEmpty() const { return empty; }
    bool isTyped() const { return typed; }
    bool isDraggable() const { return draggable; }
    bool showsEmptyOverlay() const { return emptyOverlay; }
    bool isDragHovered() const { return dragHover; }
    bool dropsBefore() const { return dropBefore; }
    bool isDragInProgress() const { return dragStarted; }

private:
    friend class Titlebar;

    const synth_metapatch_module_t* moduleRecord() const;
    const uint8_t* instanceBytes() const;
    void updateModuleParam(uint8_t index);
    void updateAllWidgets();
    void rebuildContents();
    void clearContents();
    // The index of the widget holding the keyboard focus, or -1.
    int focusedParam() const;
    // Positions the widgets and labels for the current width.
    void applyLayout();
    void updateDrag(const SourceDetails&, bool entering);

    VREEditor& editor;
    std::unique_ptr<Titlebar> titlebar;
    std::vector<std::unique_ptr<VREParamComponent>> widgets;
    std::vector<std::unique_ptr<VRELabelComponent>> labels;
    // Per laid out cell: its widget and label (null when it has none).
    std::vector<std::pair<VREParamComponent*, VRELabelComponent*>> cellComponents;
    // The headings over groups of parameters, painted by the module itself.
    std::vector<VREModuleHeading> headings;
    VREParamComponent* widgetByParam[synth_patch_module_max_param_size] = {};
    VREModuleComponentContainer* container = nullptr;
    const synth_metapatch_module_coords_t coords;
    bool focused = false, dragHover = false, dropBefore = false;
    bool draggable = false, emptyOverlay = false;
    bool dragStarted = false;
    const bool typed;
    bool empty = false;
    bool needsRebuild = true;
    bool inLayout = false;
    int paramCount = 0;
    uint8_t typeByte = 255;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VREModuleComponent)
};

class VREModuleComponent::Titlebar : public juce::Component {
public:
    explicit Titlebar(VREModuleComponent& owner);

    void setTitles(const juce::String& title, const juce::String& secondary);
    void setHelp(const juce::String& title, const juce::String& text);
    // Disabled (an empty movable instance): no help, and a menu without Copy and Reset.
    void setTitleEnabled(bool enabled);
    bool isTitleEnabled() const { return titleEnabled; }
    // Takes the keyboard focus while the module's widgets are rebuilt.
    void holdFocus();
    void focusLost(FocusChangeType) override;
    const juce::String& getTitle() const { return title; }
    const juce::String& getSecondaryTitle() const { return secondaryTitle; }
    const juce::String& getHelpTitle() const { return help.getTitle(); }
    const juce::String& getHelpText() const { return help.getText(); }

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    void exitBehaviour();
    // Starts the module drag once the pointer left the press by more than 3 pixels; true
    // when a drag runs.
    bool drag(const juce::MouseEvent&);

    VREModuleComponent& owner;
    VREHoverHelp help;
    juce::String title, secondaryTitle;
    bool titleEnabled = true;
};

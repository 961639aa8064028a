#pragma once
// The base of every parameter widget: knows its parameter, reaches the editor only through
// VREEditor, turns gestures and keys into edit transactions, and tells screen readers what
// it edits. A widget shows its own new value at once; the confirmed byte comes back later
// through update().

#include "views/editor_interface.h"
#include "model/metapatch.h"
#include "link/snapshot.h"
#include "views/widgets/wheel_steps.h"
#include "views/widgets/widget_logic.h"
#include "views/common/edit_gesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class VREParamComponent : public juce::Component {
public:
    VREParamComponent(VREEditor& editor, synth_metapatch_param_coords_t coords, const synth_metapatch_param_t& param);
    ~VREParamComponent() override;

    // The byte at this widget's parameter now holds value; paramIndex is the byte that
    // changed within the module (only the destination selector covers two bytes).
    virtual void update(uint8_t value, uint8_t paramIndex);
    virtual void moduleFocusDidChange(bool focused);
    virtual void clearFeedback();
    virtual void updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot);

    void pushSetParamTransaction(uint8_t value);
    void pushResetParamTransaction();

    synth_metapatch_param_coords_t getCoords() const { return coords; }
    const synth_metapatch_param_t& getParam() const { return param; }
    const synth_metapatch_type_t* getType() const { return param.type; }
    bool isHovered() const { return hovered; }

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    bool keyStateChanged(bool isKeyDown) override;
    // Over a knob, spinner or selector the wheel turns it (Shift: fine); elsewhere it scrolls.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    // A typed value: the box opens on Return or on typing, holding what was typed so far;
    // false when the widget takes no typed values.
    bool beginTypedValue(const juce::String& typed);
    // Return in the box: a text the widget reads as a value sets it and closes the box;
    // anything else changes nothing and leaves the box open. False for a refused text.
    bool commitTypedValue();
    void cancelTypedValue();
    juce::TextEditor* getTypedValueBox() const { return typedBox.get(); }
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // What screen readers are told: the role, the value as the device shows it, and the
    // range a value interface offers (none for widgets that only choose).
    virtual juce::AccessibilityRole accessibleRole() const { return juce::AccessibilityRole::group; }
    virtual juce::String accessibleValueText() const { return {}; }
    virtual bool accessibleHasRange() const { return false; }
    virtual double accessibleValue() const { return 0.0; }
    virtual void setAccessibleValue(double) {}
    virtual bool accessibleIsToggle() const { return false; }
    virtual bool accessibleIsOn() const { return false; }
    // Return or Space, or the screen reader's press: opens a menu or toggles.
    virtual bool activate() { return false; }

protected:
    // A key step (arrows, pages, Home, End); true when the widget handles it.
    virtual bool keyStep(VREKeyStep) { return false; }
    // Knobs, spinners and selectors of values take the wheel and typed values.
    virtual bool takesWheelAndTyping() const { return false; }
    // The wheel moves the value by units (signed steps of the widget's own kind).
    virtual void stepBy(int) {}
    // A typed value (see VRETypedValue).
    virtual void takeTypedValue(int) {}
    // The value the widget shows now, for typed texts that depend on it.
    virtual int shownValueForTyping() const { return 0; }
    // Delete: the widget has pushed a reset and shows the default at once.
    virtual void didResetFromKeyboard() {}
    // Ends a pointer gesture whose mouse-up the widget will not see (it was disabled,
    // hidden, taken out of its parent or destroyed mid-gesture). Derived destructors call
    // their own version: the base destructor cannot.
    virtual void cancelGesture() {}
    // While a gesture runs, the visibility of every parent is watched as well.
    void gestureBegan();
    void gestureEnded();
    // The mouse-exit behaviour of the base without an event (after a menu returns).
    void exitBehaviour();
    // A press lands on the widget: it is hovered even when no mouse-enter came (the editor
    // was disabled and enabled again under a resting pointer, which clears the hover).
    void pressedOver(const juce::MouseEvent&);
    // The patch byte of this parameter is its default (a reset would change nothing).
    bool isAtDefault() const;
    // The one-entry "Reset" menu; pushes the reset when chosen.
    void showResetMenu();
    // Shows a menu of this widget: its items act only while the widget, the patch and the
    // module's type are still those it was opened on. closed runs when it closes.
    void presentMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options = {},
                     std::function<void()> closed = {});
    // Tells screen readers that the shown value changed.
    void notifyValueChanged();
    // Shows the parameter's own help.
    void showParamHelp();
    void paintFocusRing(juce::Graphics&, juce::Rectangle<float> area);
    const uint8_t* patchData() const;

    VREEditor& editor;
    const synth_metapatch_param_coords_t coords;
    const synth_metapatch_param_t& param;
    bool hovered = false;

private:
    class GestureWatcher;
    class Accessibility;
    void endKeyGesture();

    std::unique_ptr<GestureWatcher> gestureWatcher;
    std::unique_ptr<juce::TextEditor> typedBox;
    VREWheelTurn wheel;
    // A held step key: its repeats are one undo step until the key goes up.
    std::optional<VREEditGesture> keyGesture;
    int keyGestureCode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VREParamComponent)
};

// The widget a module view makes for parameter record p at coords.
std::unique_ptr<VREParamComponent> VREParamComponentMake(VREEditor& editor, synth_metapatch_param_coords_t coords,
                                                         const synth_metapatch_param_t& param);

// Colours of the program's scheme, interpolated toward the background by amount.
juce::Colour VREWidgetColourToward(const juce::Component&, int colourId, int towardId, float amount);

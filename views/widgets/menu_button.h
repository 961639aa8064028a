#pragma once
// The base of the selectors: a press (or Return) opens the menu of values below the
// widget, a popup-menu click the widget's context menu.

#include "views/widgets/pressable.h"

class VREParamMenuButton : public VREParamPressable {
public:
    using VREParamPressable::VREParamPressable;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::comboBox; }
    bool activate() override;

protected:
    // The menu of values, each item taking its value (built once the type is known to be there).
    virtual juce::PopupMenu valueMenu() = 0;
    // The menu opens below a module's tab rather than below a box.
    virtual bool menuBelowTab() const { return false; }
    virtual void showContextMenu() = 0;

    // The box and its arrow as press and hover show them; glow (0..1) draws the outline
    // toward the accent while not pressed. Returns where the text goes and its size.
    struct TextPlace {
        juce::Rectangle<float> area;
        float fontSize;
    };
    TextPlace paintMenuBox(juce::Graphics&, float glow);

private:
    void openMenu();
};

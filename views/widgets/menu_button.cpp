/*
 * Opens a value menu on a left press or through activate() and paints the box that shows its
 * state. The pressed flag links the two: opening sets it, and the release or the closing of the
 * menu clears it, each followed by a refresh of the look.
 */
#include "views/widgets/menu_button.h"

#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"

void VREParamMenuButton::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        showContextMenu();
        return;
    }
    if (e.mods.isLeftButtonDown()) openMenu();
}

void VREParamMenuButton::openMenu() {
    pressed = true;
    refreshLook();
    if (param.type == nullptr) return;
    // The menu closes later, when this button may no longer exist, so the callback holds a
    // SafePointer instead of a bare this.
    juce::Component::SafePointer<VREParamMenuButton> alive(this);
    presentMenu(valueMenu(), VREPopupMenuOptionsAt(*this, menuBelowTab()), [alive] {
        if (alive == nullptr) return; // the module was rebuilt while the menu was open
        // Needed besides mouseUp(), because a menu opened through activate() has no mouse release
        // to clear the flag.
        alive->pressed = false;
        alive->endHover();
        alive->refreshLook();
    });
}

bool VREParamMenuButton::activate() {
    // The type is checked before openMenu(), which would set pressed and then return without a
    // menu, leaving no callback to clear it.
    if (!isEnabled() || param.type == nullptr) return false;
    openMenu();
    return true;
}

void VREParamMenuButton::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !e.mods.isLeftButtonDown()) return;
    followPointer(e);
}

void VREParamMenuButton::mouseUp(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    pressed = false;
    refreshLook();
}

VREParamMenuButton::TextPlace VREParamMenuButton::paintMenuBox(juce::Graphics& g, float glow) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    // The size s grows with tall buttons and is 11 otherwise: height 48 gives 16 and a box 21
    // high, height 30 gives 11 and a box 16 high.
    const float s = getHeight() > 36 ? float(getHeight()) / 3.0f : 11.0f;
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const auto box = r.withSizeKeepingCentre(r.getWidth() - 2.0f, s + 5.0f);
    // The box is filled only while the pointer is still over it; a press dragged outside keeps
    // just the accent outline.
    const bool down = pressed && hovered;

    juce::Colour plain = hovered ? findColour(VREColourId::controlHighlightColourId)
                                 : findColour(VREColourId::controlColourId).interpolatedWith(background, 0.67f);
    if (pressed) plain = findColour(VREColourId::accentDarkColourId);
    juce::Colour outline = plain;
    if (down) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.fillRoundedRectangle(box, 2.0f);
        outline = findColour(VREColourId::accentDarkColourId);
    } else if (!pressed) {
        // The glow blends the outline towards the accent colour, and only while not pressed, as
        // the outline already has that colour then.
        outline = plain.interpolatedWith(findColour(VREColourId::accentDarkColourId), glow);
    }
    g.setColour(outline);
    g.drawRoundedRectangle(box, 2.0f, 2.0f);

    juce::Path arrow;
    const float right = box.getRight(), centre = box.getCentreY();
    arrow.addTriangle(right - 9.0f, centre - 2.0f, right - 3.0f, centre - 2.0f, right - 6.0f, centre + 2.0f);
    g.setColour(down ? findColour(VREColourId::accentDarkTextColourId) : plain);
    g.fillPath(arrow);

    // The caller draws its text here: the full width less 7 pixels on the arrow's side.
    auto area = r.withSizeKeepingCentre(r.getWidth(), 16.0f);
    area.removeFromRight(7.0f);
    return {area, s};
}

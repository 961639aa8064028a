/*
 * Draws a flat text button and runs onClick when a left press is released over it. The mouse
 * handlers keep two flags, pressed and hovered, and a click needs both at release; paint() reads
 * hovered along with the active and unlit looks set from outside. The help text follows the
 * pointer's entry and exit.
 */
#include "views/widgets/text_button.h"

#include "views/widgets/label.h"
#include "views/widgets/label_fit.h"

#include "views/style/lookandfeel.h"

// Opaque promises JUCE that paint() covers the whole area, which its fillAll() does before the
// return for an empty text.
VRETextButton::VRETextButton(VREEditor& e) : help(e, *this) { setOpaque(true); }

void VRETextButton::setText(const juce::String& t) {
    text = t;
    repaint();
}

void VRETextButton::setHelp(const juce::String& title, const juce::String& t) { help.setHelp(title, t); }

void VRETextButton::setActive(bool a) {
    if (a == active) return;
    active = a;
    repaint();
}

void VRETextButton::setUnlit(bool u) {
    if (u == unlit) return;
    unlit = u;
    repaint();
}

void VRETextButton::paint(juce::Graphics& g) {
    const auto background =
        findColour(hovered || active ? VREColourId::accentDarkColourId : VREColourId::accentLightColourId);
    g.fillAll(background);
    if (text.isEmpty()) return;
    auto colour = findColour(hovered ? VREColourId::accentDarkTextColourId : VREColourId::accentLightTextColourId);
    // Unlit text lies halfway between its normal colour and the background.
    if (unlit) colour = colour.interpolatedWith(background, 0.5f);
    g.setColour(colour);
    // Shrunk, then abbreviated ("VELENV" as "VEL"), never squashed or cut to "VEL...".
    const auto font = [](float size) { return juce::Font(size, juce::Font::bold).withExtraKerningFactor(0.05f); };
    const auto area = getLocalBounds().reduced(2);
    const VREFittedLabel fit = VRELabelFit(text, area.getWidth(), 11.0f, font);
    // The font comes from the same function the fit was given, so the drawn text has the measured
    // style.
    g.setFont(font(fit.fontSize));
    g.drawText(juce::String::fromUTF8(fit.text.c_str()), area, juce::Justification::centred, false);
}

void VRETextButton::mouseEnter(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    hovered = true;
    help.enter();
    repaint();
}

// Shared by the pointer leaving and by a completed click, which ends the hover although the
// pointer is still inside.
void VRETextButton::exitBehaviour() {
    hovered = false;
    help.hide();
    repaint();
}

void VRETextButton::mouseExit(const juce::MouseEvent&) {
    if (isEnabled()) exitBehaviour();
}

void VRETextButton::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled() || !e.mods.isLeftButtonDown()) return;
    pressed = true;
    repaint();
}

void VRETextButton::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !pressed || !e.mods.isLeftButtonDown()) return;
    // Hover is worked out from the bounds during a drag: leaving clears it, so a release outside
    // does not click, and coming back restores it.
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over == hovered) return;
    hovered = over;
    repaint();
}

void VRETextButton::mouseUp(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    // The press is copied and cleared first, so it is already over when onClick runs.
    const bool wasPressed = pressed;
    pressed = false;
    if (wasPressed && hovered) {
        exitBehaviour();
        // The callback may change focus and relayout; it runs last.
        if (onClick) onClick();
    }
    repaint();
}

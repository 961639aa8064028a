/*
 * Paints a checkbox as a rounded box with a cross in it, using the on, valid, hovered and pressed
 * state kept by its base class. The cross is there in both states: strong when on, blended towards
 * the background when off.
 */
#include "views/widgets/checkbox.h"

#include "views/style/lookandfeel.h"

void VREParamCheckbox::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    // The box is a centred square, and the zero limits keep tiny components from giving negative
    // sizes. At 40 by 30 the box side is 26 - 8 = 18 and the cross side 18 - 12 = 6.
    const float side = std::max(0.0f, std::min(r.getWidth(), r.getHeight()) - 8.0f);
    const auto box = r.withSizeKeepingCentre(side, side);
    // Dragging off the control while pressed removes the pressed look.
    const bool down = pressed && hovered;
    const float alpha = valid ? 1.0f : 0.25f;
    if (down) {
        g.setColour(findColour(VREColourId::controlHighlightColourId).interpolatedWith(background, 0.87f));
        g.fillRoundedRectangle(box, 2.0f);
    }
    const juce::Colour outline = hovered ? findColour(VREColourId::controlHighlightColourId)
                                         : findColour(VREColourId::controlColourId).interpolatedWith(background, 0.67f);
    g.setColour(outline.withMultipliedAlpha(alpha));
    g.drawRoundedRectangle(box, 2.0f, 2.0f);

    juce::Colour mark;
    // While held down, the cross already appears at full strength, whichever state the box is in.
    if (on || down)
        mark = findColour(VREColourId::controlColourId);
    else
        mark = findColour(VREColourId::controlHighlightColourId)
                   .interpolatedWith(background, hovered || pressed ? 0.67f : 0.87f);
    const float crossSide = std::max(0.0f, side - 12.0f);
    const auto cross = r.withSizeKeepingCentre(crossSide, crossSide);
    juce::Path p;
    p.startNewSubPath(cross.getTopLeft());
    p.lineTo(cross.getBottomRight());
    p.startNewSubPath(cross.getTopRight());
    p.lineTo(cross.getBottomLeft());
    g.setColour(mark.withMultipliedAlpha(alpha));
    g.strokePath(p, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    paintFocusRing(g, getLocalBounds().toFloat());
}

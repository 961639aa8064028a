/*
 * Draws one line of text from a cached image and passes pointer input on. The setters that affect
 * the picture repaint only on a real change, since each repaint means rendering that image anew.
 * Hovering goes to the help object, while presses, drags and releases go to the parent.
 */
#include "views/widgets/label.h"

#include "views/style/lookandfeel.h"

VRELabelComponent::VRELabelComponent(VREEditor& e) : help(e, *this) {
    setOpaque(true);
    // Hundreds of labels are on screen and change only with the module type.
    setBufferedToImage(true);
}

void VRELabelComponent::setText(const juce::String& t) {
    if (t == text) return;
    text = t;
    repaint();
}

void VRELabelComponent::setHelp(const juce::String& title, const juce::String& t) { help.setHelp(title, t); }

void VRELabelComponent::setFontSize(float size) {
    if (size == fontSize) return;
    fontSize = size;
    repaint();
}

void VRELabelComponent::setJustificationType(juce::Justification j) {
    if (j == justification) return;
    justification = j;
    repaint();
}

void VRELabelComponent::paint(juce::Graphics& g) {
    // The label is declared opaque, so it has to fill its whole area itself.
    g.fillAll(findColour(VREColourId::backgroundColourId));
    g.setColour(findColour(VREColourId::textColourId));
    // With size 0, a label 16 pixels high gets a 12 pixel font.
    const float size = fontSize > 0.0f ? fontSize : 0.75f * float(getHeight());
    g.setFont(juce::Font(size, juce::Font::bold).withExtraKerningFactor(0.04f));
    g.drawFittedText(text, getLocalBounds(), justification, 1);
}

void VRELabelComponent::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VRELabelComponent::mouseExit(const juce::MouseEvent&) { help.exit(); }

void VRELabelComponent::mouseDown(const juce::MouseEvent& e) {
    // JUCE sends the drags and the release to the component that was pressed, so all three
    // handlers forward, with positions converted to the parent's coordinates.
    if (auto* p = getParentComponent()) p->mouseDown(e.getEventRelativeTo(p));
}

void VRELabelComponent::mouseDrag(const juce::MouseEvent& e) {
    if (auto* p = getParentComponent()) p->mouseDrag(e.getEventRelativeTo(p));
}

void VRELabelComponent::mouseUp(const juce::MouseEvent& e) {
    if (auto* p = getParentComponent()) p->mouseUp(e.getEventRelativeTo(p));
}

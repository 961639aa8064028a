#include "views/widgets/label.h"

#include "views/style/lookandfeel.h"
#include "views/widgets/label_fit.h"

#include <algorithm>

namespace {
// Side by side labels touch: each keeps this much of its width clear so that two never read as
// one word ("DAMPINGPOSITION"), and shrinks no further than the floor before abbreviating.
constexpr int labelClearance = 4;
constexpr float labelFloorSize = 9.0f;

juce::Font labelFont(float size) { return juce::Font(size, juce::Font::bold).withExtraKerningFactor(0.04f); }
} // namespace

VREFittedLabel VRELabelFit(const juce::String& text, int width, float size, juce::Font (*font)(float)) {
    const VRETextMeasure measure = [font](const std::string& t, float s) {
        return font(s).getStringWidthFloat(juce::String::fromUTF8(t.c_str()));
    };
    return VREFitLabel(text.toStdString(), float(width), measure, size, std::min(size, labelFloorSize));
}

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
    g.fillAll(findColour(VREColourId::backgroundColourId));
    g.setColour(findColour(VREColourId::textColourId));
    const float size = fontSize > 0.0f ? fontSize : 0.75f * float(getHeight());
    // Left or right justified labels sit beside their knob, not beside another label.
    const int clearance = justification.testFlags(juce::Justification::horizontallyCentred) ? labelClearance : 0;
    const VREFittedLabel fit = VRELabelFit(text, getWidth() - clearance, size, labelFont);
    g.setFont(labelFont(fit.fontSize));
    g.drawText(juce::String::fromUTF8(fit.text.c_str()), getLocalBounds().reduced(clearance / 2, 0), justification,
               false);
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

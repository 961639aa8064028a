/*
 * Draws the load held in a feedback_load_meter, which decides the colours, text and bar fraction.
 * The editor feeds values through setCPULoad, and a double click switches which figure
 * showsDeviceFigure asks it for.
 */
#include "views/feedback/cpu_load_component.h"

#include "views/feedback/feedback_paint.h"

VRECPULoadComponent::VRECPULoadComponent(VREEditor& e) : help(e, *this) {
    help.setHelp("Patch load", "The amount of resources used by the patch (must stay under 100%)");
}

void VRECPULoadComponent::setCPULoad(uint8_t percent) {
    if (state.set_load(percent)) repaint();
}

void VRECPULoadComponent::paint(juce::Graphics& g) {
    g.fillAll(VREFeedbackColour(*this, feedback_colour::bar));
    const auto r = getLocalBounds().reduced(4, 2).toFloat();
    const auto look = state.appearance();
    if (look.fill_background) {
        g.setColour(VREFeedbackColour(*this, look.background));
        g.fillRect(r);
    }
    g.setColour(VREFeedbackColour(*this, look.bar));
    // The bar grows from the left: a fraction of 0.25 fills 25 of 100 pixels. The text is drawn
    // afterwards so that it stays on top.
    g.fillRect(r.withWidth(r.getWidth() * look.fraction));
    g.setColour(VREFeedbackColour(*this, look.text));
    g.setFont(VREFeedbackFont(11.0f, -0.05f));
    g.drawFittedText(state.text, r.toNearestInt(), juce::Justification::centred, 1);
}

void VRECPULoadComponent::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VRECPULoadComponent::mouseExit(const juce::MouseEvent&) { help.exit(); }

void VRECPULoadComponent::mouseDoubleClick(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    state.toggle_figure();
    repaint();
}

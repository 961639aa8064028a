/*
 * Draws a small level meter whose title changes colour where the fill passes beneath it. The
 * setters store into the shared state, title and help and ask for a repaint; paint() then turns
 * the state into a rectangle and lays the title over it in two clipped passes. Mouse entry and
 * exit go to the hover help, and a popup click to the owner's callback.
 */
#include "views/feedback/value_meter_component.h"

#include "views/feedback/feedback_paint.h"

VREValueMeterComponent::VREValueMeterComponent(VREEditor& e) : help(e, *this) {}

void VREValueMeterComponent::setValue(float value) {
    // Repaints only when the state reports a change, so a stream of equal values costs no drawing.
    if (state.set_value(value)) repaint();
}

void VREValueMeterComponent::setTitle(const juce::String& t) {
    title = t;
    repaint();
}

void VREValueMeterComponent::setHelp(const juce::String& t, const juce::String& text) {
    help.setHelp(t, text);
    repaint();
}

void VREValueMeterComponent::setBidirectional(bool bidirectional) {
    state.set_bidirectional(bidirectional);
    repaint();
}

void VREValueMeterComponent::paint(juce::Graphics& g) {
    g.fillAll(VREFeedbackColour(*this, feedback_colour::bar));
    const auto inner = getLocalBounds().reduced(1, 2).toFloat();
    g.setColour(VREFeedbackColour(*this, feedback_colour::accent_dark));
    g.fillRect(inner);
    // The fill is relative to the inner area, hence the offsets added below. A 40 by 20 meter has
    // a 38 by 16 inner area starting at (1, 2).
    const feedback_rect fill = state.fill(inner.getWidth(), inner.getHeight());
    g.setColour(VREFeedbackColour(*this, feedback_colour::accent_light));
    g.fillRect(inner.getX() + fill.x, inner.getY() + fill.y, fill.w, fill.h);
    // The title lies over the fill and the empty part alike: on each it takes that part's text
    // colour (as the progress bar's percentage does).
    const juce::Rectangle<float> filled(inner.getX() + fill.x, inner.getY() + fill.y, fill.w, fill.h);
    g.setFont(VREFeedbackFont(11.0f, -0.05f));
    {
        // Restores the clip when the block ends; otherwise the second pass would intersect its
        // region with this one and draw nothing.
        juce::Graphics::ScopedSaveState saved(g);
        g.excludeClipRegion(filled.getSmallestIntegerContainer());
        g.setColour(VREFeedbackColour(*this, feedback_colour::accent_dark_text));
        g.drawFittedText(title, inner.toNearestInt(), juce::Justification::centred, 1);
    }
    if (!filled.isEmpty()) {
        juce::Graphics::ScopedSaveState saved(g);
        // The same rounded rectangle as excluded above, so each pixel of the title belongs to one
        // pass only and a letter across the edge is split between both colours.
        g.reduceClipRegion(filled.getSmallestIntegerContainer());
        g.setColour(VREFeedbackColour(*this, feedback_colour::accent_light_text));
        g.drawFittedText(title, inner.toNearestInt(), juce::Justification::centred, 1);
    }
}

void VREValueMeterComponent::mouseEnter(const juce::MouseEvent&) { help.enter(); }

void VREValueMeterComponent::mouseExit(const juce::MouseEvent&) { help.exit(); }

void VREValueMeterComponent::mouseDown(const juce::MouseEvent& e) {
    if (isEnabled() && e.mods.isPopupMenu() && onRightClick) onRightClick();
}

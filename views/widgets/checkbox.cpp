#include "widgets/checkbox.h"

#include "lookandfeel.h"

namespace {
bool validTwoValued(const synth_metapatch_type_t* t, uint8_t v) { return t != nullptr && v < t->value_count; }
} // namespace

VREParamCheckbox::VREParamCheckbox(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamComponent(e, c, p) {}

void VREParamCheckbox::update(uint8_t v, uint8_t) {
    valid = validTwoValued(param.type, v);
    on = valid && v != 0;
    notifyValueChanged();
    repaint();
}

void VREParamCheckbox::mouseEnter(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseEnter(e);
    repaint();
}

void VREParamCheckbox::mouseExit(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseExit(e);
    repaint();
}

void VREParamCheckbox::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        exitBehaviour();
        repaint();
        showResetMenu();
        return;
    }
    if (!e.mods.isLeftButtonDown()) return;
    pressed = true;
    gestureBegan();
    repaint();
}

void VREParamCheckbox::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !pressed) return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hovered) {
        hovered = over;
        repaint();
    }
}

void VREParamCheckbox::mouseUp(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    if (hovered && pressed) toggle();
    pressed = false;
    gestureEnded();
    repaint();
}

void VREParamCheckbox::cancelGesture() {
    if (!pressed) return;
    pressed = false;
    gestureEnded();
    repaint();
}

void VREParamCheckbox::setOnAndPush(bool v) {
    on = v;
    valid = true;
    pushSetParamTransaction(on ? 1 : 0);
    notifyValueChanged();
    repaint();
}

void VREParamCheckbox::toggle() { setOnAndPush(!on); }

bool VREParamCheckbox::activate() {
    if (!isEnabled()) return false;
    toggle();
    return true;
}

bool VREParamCheckbox::keyStep(VREKeyStep step) {
    const bool target = step == VREKeyStep::up || step == VREKeyStep::pageUp || step == VREKeyStep::end;
    if (target != on || !valid) setOnAndPush(target);
    return true;
}

void VREParamCheckbox::didResetFromKeyboard() {
    on = param.default_value != 0;
    valid = true;
    repaint();
}

juce::String VREParamCheckbox::accessibleValueText() const {
    if (!valid) return "(no value)";
    return juce::String::fromUTF8(VREParamValueText(&param, coords, on ? 1 : 0, patchData()).c_str());
}

void VREParamCheckbox::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const float side = std::max(0.0f, std::min(r.getWidth(), r.getHeight()) - 8.0f);
    const auto box = r.withSizeKeepingCentre(side, side);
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

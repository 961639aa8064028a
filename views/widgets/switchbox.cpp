#include "widgets/switchbox.h"

#include "lookandfeel.h"

namespace {
juce::String str(const char* s) { return s != nullptr ? juce::String::fromUTF8(s) : juce::String(); }
bool validTwoValued(const synth_metapatch_type_t* t, uint8_t v) { return t != nullptr && v < t->value_count; }
} // namespace

VREParamSwitchbox::VREParamSwitchbox(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamComponent(e, c, p) {
    setBufferedToImage(true);
    recomputePaintThings();
}

void VREParamSwitchbox::recomputePaintThings() {
    fontSize = getHeight() > 36 ? float(getHeight()) * 1.1f / 3.0f : 11.0f;
    font = juce::Font(fontSize, juce::Font::bold).withExtraKerningFactor(-0.03f);
    const auto* t = param.type;
    if (t != nullptr && t->value_count > 1 && t->values != nullptr) {
        label1 = str(t->values[1].short_name);
        label0 = str(t->values[0].short_name);
        width1 = font.getStringWidthFloat(label1);
        width0 = font.getStringWidthFloat(label0);
    }
}

void VREParamSwitchbox::lookAndFeelChanged() {
    recomputePaintThings();
    repaint();
}

void VREParamSwitchbox::update(uint8_t v, uint8_t) {
    valid = validTwoValued(param.type, v);
    value = valid && v != 0;
    notifyValueChanged();
    repaint();
}

juce::Rectangle<int> VREParamSwitchbox::controlArea() const {
    const auto r = getLocalBounds().reduced(2);
    return r.withSizeKeepingCentre(r.getWidth(), 16);
}

void VREParamSwitchbox::testControlArea(juce::Point<int> position, bool force) {
    const bool inside = controlArea().contains(position);
    if (inside == overControl && !force) return;
    overControl = inside;
    if (inside) {
        const auto* t = param.type;
        if (t != nullptr && valid && uint32_t(value ? 1 : 0) < t->value_count) {
            const auto& v = t->values[value ? 1 : 0];
            editor.showHelp(str(v.name), str(v.description));
        }
    } else if (hovered) {
        showParamHelp();
    }
}

void VREParamSwitchbox::mouseEnter(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseEnter(e);
    testControlArea(e.getPosition(), true);
    repaint();
}

void VREParamSwitchbox::mouseMove(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    testControlArea(e.getPosition(), false);
}

void VREParamSwitchbox::mouseExit(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseExit(e);
    overControl = false;
    repaint();
}

void VREParamSwitchbox::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        exitBehaviour();
        overControl = false;
        repaint();
        showResetMenu();
        return;
    }
    if (!e.mods.isLeftButtonDown()) return;
    pressed = true;
    gestureBegan();
    repaint();
}

void VREParamSwitchbox::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !pressed) return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hovered) {
        hovered = over;
        repaint();
    }
}

void VREParamSwitchbox::mouseUp(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (hovered && pressed) setValueAndPush(!value);
    pressed = false;
    gestureEnded();
    testControlArea(e.getPosition(), true);
    repaint();
}

void VREParamSwitchbox::cancelGesture() {
    if (!pressed) return;
    pressed = false;
    gestureEnded();
    repaint();
}

void VREParamSwitchbox::setValueAndPush(bool v) {
    value = v;
    valid = true;
    pushSetParamTransaction(value ? 1 : 0);
    notifyValueChanged();
    repaint();
}

bool VREParamSwitchbox::activate() {
    if (!isEnabled()) return false;
    setValueAndPush(!value);
    return true;
}

bool VREParamSwitchbox::keyStep(VREKeyStep step) {
    const bool target = step == VREKeyStep::up || step == VREKeyStep::pageUp || step == VREKeyStep::end;
    if (target != value || !valid) setValueAndPush(target);
    return true;
}

void VREParamSwitchbox::didResetFromKeyboard() {
    value = param.default_value != 0;
    valid = true;
    repaint();
}

juce::String VREParamSwitchbox::shownLabel() const {
    if (!valid) return "(no value)";
    const bool shown = pressed && hovered ? !value : value;
    return shown ? label1 : label0;
}

juce::String VREParamSwitchbox::accessibleValueText() const {
    if (!valid) return "(no value)";
    return juce::String::fromUTF8(VREParamValueText(&param, coords, value ? 1 : 0, patchData()).c_str());
}

void VREParamSwitchbox::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const bool down = pressed && hovered;
    const juce::String label = shownLabel();
    const float labelWidth = !valid ? font.getStringWidthFloat(label) : ((down ? !value : value) ? width1 : width0);
    const auto box = r.withSizeKeepingCentre(std::min(r.getWidth(), labelWidth + 8.0f), fontSize + 5.0f);

    juce::Colour plain = hovered ? findColour(VREColourId::controlHighlightColourId)
                                 : findColour(VREColourId::controlColourId).interpolatedWith(background, 0.67f);
    if (pressed) plain = findColour(VREColourId::accentDarkColourId);
    if (down) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.fillRoundedRectangle(box, 2.0f);
    }
    g.setColour(plain);
    g.drawRoundedRectangle(box, 2.0f, 2.0f);

    const juce::Colour ink = findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::textColourId);
    g.setColour(ink.withMultipliedAlpha(valid ? 1.0f : 0.25f));
    g.setFont(font);
    g.drawFittedText(label, r.withSizeKeepingCentre(labelWidth + 6.0f, 16.0f).toNearestInt(),
                     juce::Justification::centred, 1, 1.0f);
    paintFocusRing(g, getLocalBounds().toFloat());
}

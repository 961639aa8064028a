/*
 * Draws a two-valued parameter as a box fitted to the label it shows. The font, both labels and
 * their widths are measured on construction, on resizing and on a change of look, so paint can
 * reuse them. The state comes from the base class; while a press has the pointer inside, label,
 * width and colours preview the value that a release would set.
 */
#include "views/widgets/switchbox.h"

#include "views/style/lookandfeel.h"
#include "views/common/text.h"

VREParamSwitchbox::VREParamSwitchbox(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamTwoValued(e, c, p) {
    // The drawing is cached as an image, so a change of state needs a repaint to show.
    setBufferedToImage(true);
    measureLabels();
}

void VREParamSwitchbox::measureLabels() {
    // A height of 60 gives a font of 22; up to 36 it stays at 11.
    fontSize = getHeight() > 36 ? float(getHeight()) * 1.1f / 3.0f : 11.0f;
    font = juce::Font(fontSize, juce::Font::bold).withExtraKerningFactor(-0.03f);
    const auto* t = param.type;
    if (t != nullptr && t->value_count > 1 && t->values != nullptr) {
        label1 = VREText(t->values[1].short_name);
        label0 = VREText(t->values[0].short_name);
        width1 = font.getStringWidthFloat(label1);
        width0 = font.getStringWidthFloat(label0);
    }
}

void VREParamSwitchbox::lookAndFeelChanged() {
    measureLabels();
    repaint();
}

void VREParamSwitchbox::showControlHelp() {
    const auto* t = param.type;
    // valid starts out true and a reset sets it without looking at the type, so the type and its
    // count are tested again before values is indexed.
    if (t != nullptr && valid && uint32_t(on ? 1 : 0) < t->value_count) {
        const auto& v = t->values[on ? 1 : 0];
        editor.showHelp(VREText(v.name), VREText(v.description));
    }
}

juce::String VREParamSwitchbox::shownLabel() const {
    if (!valid) return VRENoValueText();
    const bool shown = pressed && hovered ? !on : on;
    return shown ? label1 : label0;
}

void VREParamSwitchbox::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const bool down = pressed && hovered;
    const juce::String label = shownLabel();
    // The text for no value is not among the measured labels, so its width is taken here.
    const float labelWidth = !valid ? font.getStringWidthFloat(label) : ((down ? !on : on) ? width1 : width0);
    // A label 20 wide in the 11 point font gets a box of 28 by 16, cut to the width available.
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

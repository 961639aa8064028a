/*
 * Shows one ordinal value as a box or a module tab and turns menu picks, wheel steps and keys into
 * parameter transactions. The value is kept as a raw byte; refreshText() derives the label and the
 * validity flag from it and must run after each change of value, since painting and help read only
 * those derived fields. Repaints for value and feedback changes go through a one-shot timer, while
 * a focus change repaints directly. Snapshots feed a level that paintBox() draws as a glow, for
 * source types only.
 */
#include "views/widgets/selector.h"

#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"
#include "views/widgets/ordinal_logic.h"
#include "views/common/text.h"

namespace {
constexpr int repaintIntervalMs = 30;
} // namespace

VREParamSelector::VREParamSelector(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : VREParamMenuButton(e, c, p), clock([] { return juce::Time::getApproximateMillisecondCounter(); }) {
    // Painting goes to a cached image that is reused until repaint() is called, so a changed field
    // stays invisible without refreshLook() or repaint().
    setBufferedToImage(true);
    if (const auto* t = param.type) {
        moduleType = t->style == synth_metapatch_type_style_module_type;
        valueSource = t->style == synth_metapatch_type_style_value_source;
        gateSource = t->style == synth_metapatch_type_style_gate_source;
        triggerSource = t->style == synth_metapatch_type_style_trigger_source;
        usesLongName = valueSource && coords.section == synth_metapatch_section_id_mappings;
    }
    hasFeedback = valueSource || gateSource || triggerSource;
    refreshText();
}

// A throttled repaint may still be pending; the timer stops before the members go.
VREParamSelector::~VREParamSelector() { stopTimer(); }

void VREParamSelector::setClock(std::function<uint32_t()> c) { clock = std::move(c); }

void VREParamSelector::refreshText() {
    const auto* t = param.type;
    if (t == nullptr) {
        valueValid = false;
        text = {};
        return;
    }
    // This flag guards the indexing of the values table here and in showControlHelp(). With a
    // value_count of 5, bytes 0 to 4 pass and 5 shows the no-value text.
    valueValid = value >= 0 && value < 128 && uint32_t(value) < t->value_count;
    if (valueValid) {
        const auto& v = t->values[value];
        text = VREText(usesLongName ? v.name : v.short_name);
    } else {
        // Bytes from files or the device may name no value; they are never used as an index.
        text = VRENoValueText();
    }
    notifyValueChanged();
    refreshLook();
}

// A running timer is left alone: restarting it would push the repaint back for as long as changes
// arrive faster than the interval. Changes at 0, 10 and 20 ms thus share one repaint, about 30 ms
// after the first.
void VREParamSelector::refreshLook() {
    if (!isTimerRunning()) startTimer(repaintIntervalMs);
}

void VREParamSelector::timerCallback() {
    // Stopping makes the timer one-shot, and lets the next refreshLook() start it again.
    stopTimer();
    repaint();
}

void VREParamSelector::update(uint8_t v, uint8_t) {
    value = v;
    refreshText();
}

void VREParamSelector::moduleFocusDidChange(bool focused) {
    moduleFocused = focused;
    repaint();
}

juce::Rectangle<int> VREParamSelector::controlArea() const {
    if (!moduleType) return middleStrip();
    const auto r = getLocalBounds().reduced(2);
    // The tab's strip ends 8 pixels below the middle but stays inside the inset bounds: at a
    // height of 40 it runs from 2 to 28, at 16 it ends at 14 instead of 16.
    return r.withBottom(std::min(r.getBottom(), getHeight() / 2 + 8));
}

void VREParamSelector::showControlHelp() {
    if (param.type != nullptr && valueValid) {
        // Help gives the full name even where the box shows the short one.
        const auto& v = param.type->values[value];
        editor.showHelp(VREText(v.name), VREText(v.description));
    }
}

juce::PopupMenu VREParamSelector::valueMenu() {
    return VREPopupMenuFromOrdinalType(*param.type, value, patchData(), [this](uint8_t v) { chooseValue(v); });
}

void VREParamSelector::chooseValue(int v) {
    // The cast also rejects negative numbers: -1 becomes 4294967295, which no value_count exceeds.
    // Choosing the current value sends no transaction.
    if (param.type == nullptr || v >= 129 || v == value || uint32_t(v) >= param.type->value_count) return;
    setValueAndPush(v);
}

// The value is stored before refreshText() so that the label shows it at once, without waiting for
// update(). Callers check the value first; nothing is checked here.
void VREParamSelector::setValueAndPush(int v) {
    value = v;
    pushSetParamTransaction(uint8_t(v));
    refreshText();
}

void VREParamSelector::showContextMenu() {
    endHover();
    juce::PopupMenu menu;
    menu.addItem("Reset", [this] { pushResetParamTransaction(); });
    if (valueSource && valueValid) {
        const synth_metapatch_module_coords_t producer = VREValueSourceProducer(value);
        // A section of 255 means the source has no module to go to, so the item is left out.
        if (producer.section != 255)
            menu.addItem("Go to " + juce::String::fromUTF8(
                                        VREModuleListName(synth_metapatch_module_list_value(producer), true).c_str()),
                         [this, producer] { editor.focusOnModule(producer); });
    }
    presentMenu(std::move(menu));
}

// Walks one value at a time, each step starting from the last result, then pushes once: three
// units make a single transaction, and none if the walk ends where it began.
void VREParamSelector::stepBy(int units) {
    const uint8_t* data = patchData();
    int target = value;
    for (int i = 0; i < std::abs(units); ++i) target = VREOrdinalStep(param.type, target, units > 0 ? 1 : -1, data);
    if (target != value) setValueAndPush(target);
}

bool VREParamSelector::keyStep(VREKeyStep step) {
    const auto* t = param.type;
    const uint8_t* data = patchData();
    int target = value;
    switch (step) {
        case VREKeyStep::up:
            target = VREOrdinalStep(t, value, 1, data);
            break;
        case VREKeyStep::down:
            target = VREOrdinalStep(t, value, -1, data);
            break;
        case VREKeyStep::pageUp:
        case VREKeyStep::pageDown: {
            const int delta = step == VREKeyStep::pageUp ? 1 : -1;
            // A page is a tenth of the type's values, rounded down but at least one step: 64
            // values give 6 steps, 7 values give 1.
            const int count = std::max(1, int(t->value_count / 10));
            for (int i = 0; i < count; ++i) target = VREOrdinalStep(t, target, delta, data);
            break;
        }
        case VREKeyStep::home:
            target = VREOrdinalEnd(t, false, data);
            break;
        case VREKeyStep::end:
            target = VREOrdinalEnd(t, true, data);
            break;
    }
    // A negative target is no value and is dropped. The key counts as handled even when nothing
    // changes.
    if (target >= 0 && target != value) setValueAndPush(target);
    return true;
}

// Brings only the display to the default; no transaction is pushed from here.
void VREParamSelector::didResetFromKeyboard() {
    value = param.default_value;
    refreshText();
}

juce::String VREParamSelector::accessibleValueText() const {
    if (param.type == nullptr) return {};
    return juce::String::fromUTF8(VREParamValueText(&param, coords, uint8_t(value), patchData()).c_str());
}

void VREParamSelector::clearFeedback() {
    if (!hasFeedback || !feedbackActive) return;
    feedbackActive = false;
    refreshLook();
}

void VREParamSelector::updateFeedbackWithSnapshot(const synth_patch_snapshot_t& snapshot) {
    if (!hasFeedback || param.type == nullptr) return;
    // An empty clock reads as time 0, because calling an empty std::function throws. The previous
    // level is passed in along with the new snapshot.
    const float level =
        VRESelectorFeedbackLevel(param.type->style, value, snapshot, clock ? clock() : 0u, feedbackLevel);
    if (level == feedbackLevel) return;
    feedbackActive = true;
    feedbackLevel = level;
    refreshLook();
}

void VREParamSelector::paint(juce::Graphics& g) {
    if (moduleType)
        paintTab(g);
    else
        paintBox(g);
    paintFocusRing(g, getLocalBounds().toFloat());
}

void VREParamSelector::paintBox(juce::Graphics& g) {
    // The sign is dropped and the size capped, so -0.4 glows as 0.4 and 1.7 as 1.
    const float glow = hasFeedback && feedbackActive ? juce::jlimit(0.0f, 1.0f, std::abs(feedbackLevel)) : 0.0f;
    const TextPlace place = paintMenuBox(g, glow);
    const bool down = pressed && hovered;
    const juce::Colour textColour = findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::textColourId);
    g.setColour(textColour.withMultipliedAlpha(valueValid ? 1.0f : 0.25f));
    g.setFont(juce::Font(place.fontSize, juce::Font::bold).withExtraKerningFactor(-0.03f));
    g.drawText(text, place.area.reduced(5.0f, 0.0f), juce::Justification::centredLeft, true);
}

void VREParamSelector::paintTab(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    auto tab = r.reduced(2.0f, 0.0f).withHeight(16.0f);
    // The top lies above the component, so the upper rounded corners are clipped away and only the
    // lower ones show. The visible part ends at y 18.
    tab = tab.withTop(-4.0f).withBottom(r.getY() + 16.0f);
    // Focus swaps the two colours; the second is used only by the gradient of a pressed tab.
    const juce::Colour first =
        findColour(moduleFocused ? VREColourId::accentDarkColourId : VREColourId::accentLightColourId);
    const juce::Colour second =
        findColour(moduleFocused ? VREColourId::accentLightColourId : VREColourId::accentDarkColourId);
    const bool down = pressed && hovered;
    if (down)
        g.setGradientFill(
            juce::ColourGradient(first, r.getX(), r.getY() - 2.0f, second, r.getX(), r.getY() + 8.0f, false));
    else
        g.setColour(first);
    g.fillRoundedRectangle(tab, 2.0f);

    const juce::Colour ink =
        findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::accentLightTextColourId);
    const juce::Colour colour = ink.withMultipliedAlpha(valueValid ? 1.0f : 0.25f);
    auto textArea = r.reduced(2.0f, 0.0f).withHeight(16.0f).reduced(3.0f, 0.0f);
    // Together with the inset of 3 this ends the text 12 pixels from the tab's right edge, 3 short
    // of the arrow.
    textArea.removeFromRight(9.0f);
    g.setColour(colour);
    g.setFont(juce::Font(10.0f, juce::Font::bold).withExtraKerningFactor(-0.04f));
    // A minimum scale of 1 keeps the letters from being squeezed; a name too long for the line is
    // shortened instead.
    g.drawFittedText(text, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);

    juce::Path arrow;
    const float right = tab.getRight(), centre = r.getY() + 8.0f;
    arrow.addTriangle(right - 9.0f, centre - 2.0f, right - 3.0f, centre - 2.0f, right - 6.0f, centre + 2.0f);
    g.setColour(ink);
    g.fillPath(arrow);
}

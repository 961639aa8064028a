#include "widgets/destination_selector.h"

#include "lookandfeel.h"
#include "menus/menu_show.h"
#include "menus/popup_menus.h"
#include "widgets/ordinal_logic.h"

#include <algorithm>

VREParamDestinationSelector::VREParamDestinationSelector(VREEditor& e, synth_metapatch_param_coords_t c,
                                                         const synth_metapatch_param_t& p)
    : VREParamComponent(e, c, p) {
    setBufferedToImage(true);
}

void VREParamDestinationSelector::update(uint8_t v, uint8_t paramIndex) {
    if (paramIndex == coords.param)
        destinationModule = v;
    else if (paramIndex == coords.param + 1)
        destinationIndex = v;
    refreshTexts();
}

void VREParamDestinationSelector::pushSetParamTransaction2(uint8_t v) {
    synth_metapatch_param_coords_t c = coords;
    c.param = uint8_t(c.param + 1);
    editor.pushTransaction(synth_patch_transaction_t::set_param(c, v));
}

void VREParamDestinationSelector::refreshTexts() {
    const VREDestinationTexts t = VREDestinationTextsOf(patchData(), destinationModule, destinationIndex);
    valid = t.valid;
    if (valid) {
        moduleName = juce::String::fromUTF8(t.moduleName.c_str());
        destinationName = juce::String::fromUTF8(t.destinationName.c_str());
        description = juce::String::fromUTF8(t.description.c_str());
        combined = moduleName + " > " + destinationName;
    }
    notifyValueChanged();
    repaint();
}

juce::Rectangle<int> VREParamDestinationSelector::controlArea() const {
    const auto r = getLocalBounds().reduced(2);
    return r.withSizeKeepingCentre(r.getWidth(), 16);
}

void VREParamDestinationSelector::testControlArea(juce::Point<int> position, bool force) {
    const bool inside = controlArea().contains(position);
    if (inside == overControl && !force) return;
    overControl = inside;
    if (inside) {
        if (valid) editor.showHelp(combined, description);
    } else if (hovered) {
        showParamHelp();
    }
}

void VREParamDestinationSelector::mouseEnter(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseEnter(e);
    testControlArea(e.getPosition(), true);
    repaint();
}

void VREParamDestinationSelector::mouseMove(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    testControlArea(e.getPosition(), false);
}

void VREParamDestinationSelector::mouseExit(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    VREParamComponent::mouseExit(e);
    overControl = false;
    repaint();
}

void VREParamDestinationSelector::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled()) return;
    if (e.mods.isPopupMenu()) {
        showContextMenu();
        return;
    }
    if (e.mods.isLeftButtonDown()) openMenu();
}

void VREParamDestinationSelector::openMenu() {
    pressed = true;
    repaint();
    if (param.type == nullptr) return;
    const juce::PopupMenu menu =
        VREPopupMenuForDestinationParam(destinationModule, destinationIndex, patchData(), VREMenuIdDestination);
    juce::Component::SafePointer<VREParamDestinationSelector> alive(this);
    const int r = VREPopupMenuShow(menu, VREPopupMenuOptionsAt(*this, false));
    if (alive == nullptr) return; // the mapping was rebuilt while the menu was open
    pressed = false;
    exitBehaviour();
    overControl = false;
    if (r > 0 && (r & VREMenuIdDestination) != 0) {
        const int v = r & ~VREMenuIdDestination;
        if ((v & 0xFF) < 129 && (v >> 16) == 0) {
            choose(uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF));
            return;
        }
    }
    repaint();
}

void VREParamDestinationSelector::choose(uint8_t m, uint8_t k) {
    bool modulePushed = false;
    if (m != destinationModule) {
        destinationModule = m;
        pushSetParamTransaction(m);
        modulePushed = true;
    }
    bool indexPushed = false;
    if (k != destinationIndex) {
        destinationIndex = k;
        if (modulePushed) editor.setTransactionCoalescence(true);
        pushSetParamTransaction2(k);
        if (modulePushed) editor.setTransactionCoalescence(false);
        indexPushed = true;
    }
    if (modulePushed || indexPushed)
        refreshTexts();
    else
        repaint();
}

bool VREParamDestinationSelector::activate() {
    if (!isEnabled() || param.type == nullptr) return false;
    openMenu();
    return true;
}

void VREParamDestinationSelector::showContextMenu() {
    exitBehaviour();
    overControl = false;
    const synth_metapatch_module_coords_t target = synth_metapatch_module_list_coords(destinationModule);
    if (!synth_metapatch_module_coords_valid(target)) return;
    juce::PopupMenu menu;
    menu.addItem(1, "Go to " + juce::String::fromUTF8(VREModuleListName(destinationModule, true).c_str()));
    juce::Component::SafePointer<VREParamDestinationSelector> alive(this);
    const int r = VREPopupMenuShow(menu);
    if (alive != nullptr && r == 1) editor.focusOnModule(target);
}

void VREParamDestinationSelector::mouseDrag(const juce::MouseEvent& e) {
    if (!isEnabled() || !e.mods.isLeftButtonDown()) return;
    const bool over = getLocalBounds().contains(e.getPosition());
    if (over != hovered) {
        hovered = over;
        repaint();
    }
}

void VREParamDestinationSelector::mouseUp(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    pressed = false;
    repaint();
}

void VREParamDestinationSelector::cancelGesture() {
    if (!pressed) return;
    pressed = false;
    repaint();
}

bool VREParamDestinationSelector::keyStep(VREKeyStep step) {
    const std::vector<VREDestination> all = VREDestinationsOfPatch(patchData());
    if (all.empty()) return true;
    const int n = int(all.size());
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)].module == destinationModule && all[size_t(i)].index == destinationIndex) current = i;
    const int page = std::max(1, n / 10);
    int target = current;
    switch (step) {
        case VREKeyStep::up:
            target = current < 0 ? 0 : current + 1;
            break;
        case VREKeyStep::down:
            target = current < 0 ? n - 1 : current - 1;
            break;
        case VREKeyStep::pageUp:
            target = current < 0 ? 0 : current + page;
            break;
        case VREKeyStep::pageDown:
            target = current < 0 ? n - 1 : current - page;
            break;
        case VREKeyStep::home:
            target = 0;
            break;
        case VREKeyStep::end:
            target = n - 1;
            break;
    }
    target = std::clamp(target, 0, n - 1);
    if (target != current) choose(all[size_t(target)].module, all[size_t(target)].index);
    return true;
}

juce::String VREParamDestinationSelector::accessibleValueText() const { return valid ? combined : "(no value)"; }

void VREParamDestinationSelector::paint(juce::Graphics& g) {
    const juce::Colour background = findColour(VREColourId::backgroundColourId);
    g.fillAll(background);
    const float s = getHeight() > 36 ? float(getHeight()) / 3.0f : 11.0f;
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    const auto box = r.withSizeKeepingCentre(r.getWidth() - 2.0f, s + 5.0f);
    const bool down = pressed && hovered;

    juce::Colour plain = hovered ? findColour(VREColourId::controlHighlightColourId)
                                 : findColour(VREColourId::controlColourId).interpolatedWith(background, 0.67f);
    if (pressed) plain = findColour(VREColourId::accentDarkColourId);
    if (down) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.fillRoundedRectangle(box, 2.0f);
    }
    g.setColour(down ? findColour(VREColourId::accentDarkColourId) : plain);
    g.drawRoundedRectangle(box, 2.0f, 2.0f);

    juce::Path arrow;
    const float right = box.getRight(), centre = box.getCentreY();
    arrow.addTriangle(right - 9.0f, centre - 2.0f, right - 3.0f, centre - 2.0f, right - 6.0f, centre + 2.0f);
    g.setColour(down ? findColour(VREColourId::accentDarkTextColourId) : plain);
    g.fillPath(arrow);

    const float alpha = valid ? 1.0f : 0.25f;
    auto area = r.withSizeKeepingCentre(r.getWidth(), 16.0f);
    area.removeFromRight(7.0f);
    const juce::Font bold = juce::Font(s, juce::Font::bold).withExtraKerningFactor(-0.03f);
    const juce::Font plainFont = bold.withStyle(juce::Font::plain);
    const juce::String shownModule = moduleName.isEmpty() && !valid ? juce::String("(no value)") : moduleName;
    g.setFont(bold);
    g.setColour(findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::controlColourId)
                    .withMultipliedAlpha(alpha));
    g.drawText(shownModule, area.reduced(5.0f, 0.0f), juce::Justification::centredLeft, true);
    const float moduleWidth = bold.getStringWidthFloat(shownModule) + 2.0f;
    auto rest = area.withTrimmedLeft(moduleWidth);
    g.setFont(plainFont);
    g.setColour(
        findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::textColourId).withMultipliedAlpha(alpha));
    g.drawText(destinationName, rest.reduced(5.0f, 0.0f), juce::Justification::centredLeft, true);
    paintFocusRing(g, getLocalBounds().toFloat());
}

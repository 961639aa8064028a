/*
 * Shows a mapping's destination as a module name and a destination name, and lets the user change
 * it by menu or by key. The destination is stored in two neighbouring parameters, which update()
 * receives one at a time. Menu choices and key steps both end in choose(), which turns the new
 * pair into patch transactions, hands them to the editor and refreshes the texts. The names are
 * always looked up from the patch data, so they depend on more than the two stored numbers.
 */
#include "views/widgets/destination_selector.h"

#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"
#include "views/widgets/ordinal_logic.h"
#include "views/common/text.h"
#include "model/edit_ops.h"

#include <algorithm>

VREParamDestinationSelector::VREParamDestinationSelector(VREEditor& e, synth_metapatch_param_coords_t c,
                                                         const synth_metapatch_param_t& p)
    : VREParamMenuButton(e, c, p) {
    // Paint results are cached as an image, so a state change becomes visible only after a
    // repaint() call.
    setBufferedToImage(true);
}

void VREParamDestinationSelector::update(uint8_t v, uint8_t paramIndex) {
    // The module is at this control's own parameter number and the index at the next one. The
    // texts are refreshed for other parameters too.
    if (paramIndex == coords.param)
        destinationModule = v;
    else if (paramIndex == coords.param + 1)
        destinationIndex = v;
    refreshTexts();
}

void VREParamDestinationSelector::refreshTexts() {
    const VREDestinationTexts t = VREDestinationTextsOf(patchData(), destinationModule, destinationIndex);
    valid = t.valid;
    // When the pair has no valid destination, the previous names stay in place and paint() shows
    // them faded.
    if (valid) {
        moduleName = juce::String::fromUTF8(t.moduleName.c_str());
        destinationName = juce::String::fromUTF8(t.destinationName.c_str());
        description = juce::String::fromUTF8(t.description.c_str());
        combined = moduleName + " > " + destinationName;
    }
    notifyValueChanged();
    repaint();
}

void VREParamDestinationSelector::showControlHelp() {
    if (valid) editor.showHelp(combined, description);
}

juce::PopupMenu VREParamDestinationSelector::valueMenu() {
    return VREPopupMenuForDestinationParam(destinationModule, destinationIndex, patchData(),
                                           [this](uint8_t m, uint8_t k) {
                                               // Menu results of 129 and above are dropped here and
                                               // change nothing.
                                               if (k < 129) choose(m, k);
                                           });
}

void VREParamDestinationSelector::choose(uint8_t m, uint8_t k) {
    const uint8_t* data = patchData();
    synth_patch_transaction_list_t list;
    // The list stays empty when there is no patch data, and an empty list means nothing to send:
    // the stored destination is kept and the control only redraws.
    if (data != nullptr) synth_patch_operation_set_mapping_destination(data, coords.module, m, k, list);
    if (list.empty()) {
        repaint();
        return;
    }
    // Stored before the transactions go out, so code that reads this control during the push
    // already sees the new pair.
    destinationModule = m;
    destinationIndex = k;
    editor.pushTransactions(list.items, list.count);
    refreshTexts();
}

void VREParamDestinationSelector::showContextMenu() {
    endHover();
    // The target is worked out when the menu opens and captured by value, so the item leads to the
    // module it names even if the destination changes meanwhile. Without a valid module no menu
    // appears.
    const synth_metapatch_module_coords_t target = synth_metapatch_module_list_coords(destinationModule);
    if (!synth_metapatch_module_coords_valid(target)) return;
    juce::PopupMenu menu;
    menu.addItem("Go to " + juce::String::fromUTF8(VREModuleListName(destinationModule, true).c_str()),
                 [this, target] { editor.focusOnModule(target); });
    presentMenu(std::move(menu));
}

bool VREParamDestinationSelector::keyStep(VREKeyStep step) {
    // Steps through the destinations the patch offers, in list order, with up moving towards the
    // end. An empty list still counts as handled, and returning here also guarantees n is at least
    // 1 for the clamp below.
    const std::vector<VREDestination> all = VREDestinationsOfPatch(patchData());
    if (all.empty()) return true;
    const int n = int(all.size());
    // Stays -1 if the current pair is not in the list. Upward steps then start at the first entry
    // and downward steps at the last.
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (all[size_t(i)].module == destinationModule && all[size_t(i)].index == destinationIndex) current = i;
    // A page is a tenth of the list but at least one entry: 4 for 45 destinations, 1 for 6.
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
    // Steps past either end stop at the end. With 45 entries, a page up from 43 gives 47 and is
    // cut to 44; a further step up gives 44 again, equals current and sends nothing.
    target = std::clamp(target, 0, n - 1);
    if (target != current) choose(all[size_t(target)].module, all[size_t(target)].index);
    return true;
}

juce::String VREParamDestinationSelector::accessibleValueText() const { return valid ? combined : VRENoValueText(); }

void VREParamDestinationSelector::paint(juce::Graphics& g) {
    const TextPlace place = paintMenuBox(g, 0.0f);
    const bool down = pressed && hovered;
    const float alpha = valid ? 1.0f : 0.25f;
    const juce::Font bold = juce::Font(place.fontSize, juce::Font::bold).withExtraKerningFactor(-0.03f);
    const juce::Font plainFont = bold.withStyle(juce::Font::plain);
    // The placeholder appears only if no valid destination has been shown yet; later invalid
    // states keep the last module name.
    const juce::String shownModule = moduleName.isEmpty() && !valid ? VRENoValueText() : moduleName;
    g.setFont(bold);
    g.setColour(findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::controlColourId)
                    .withMultipliedAlpha(alpha));
    g.drawText(shownModule, place.area.reduced(5.0f, 0.0f), juce::Justification::centredLeft, true);
    const float moduleWidth = bold.getStringWidthFloat(shownModule) + 2.0f;
    // The destination name follows directly after the module name. With a module name 60 wide,
    // that text covers 5 to 65 and the next starts at 62 + 5 = 67, both measured from the left of
    // the text area.
    auto rest = place.area.withTrimmedLeft(moduleWidth);
    g.setFont(plainFont);
    g.setColour(
        findColour(down ? VREColourId::accentDarkTextColourId : VREColourId::textColourId).withMultipliedAlpha(alpha));
    g.drawText(destinationName, rest.reduced(5.0f, 0.0f), juce::Justification::centredLeft, true);
    paintFocusRing(g, getLocalBounds().toFloat());
}

/*
 * Measures and paints menu entries made of a title, a short title, a description and a swatch, and
 * adds them to a JUCE menu. VREPopupMenuAddItem gives each item a custom component holding its
 * texts; the menu asks that component for its size and later has it paint. getIdealSize and paint
 * each spell out the fonts and spacing, so a change in one needs its match in the other.
 */
#include "views/menus/popup_menu_item.h"

#include "views/style/lookandfeel.h"

#include <algorithm>

namespace {
juce::Font titleFont(bool underlined) {
    juce::Font f(14.0f, juce::Font::bold | (underlined ? juce::Font::underlined : 0));
    return f.withExtraKerningFactor(-0.03f);
}
juce::Font shortFont() { return juce::Font(12.0f, juce::Font::bold).withExtraKerningFactor(-0.03f); }
juce::Font descriptionFont() { return juce::Font(11.0f).withExtraKerningFactor(-0.02f); }
} // namespace

// The base class gets true so that a click chooses the item without this component having to
// trigger it.
VREPopupMenuItem::VREPopupMenuItem(juce::String t, juce::String s, juce::String d, bool isTicked, bool subMenu, int c)
    : juce::PopupMenu::CustomComponent(true),
      title(std::move(t)),
      shortTitle(std::move(s)),
      description(std::move(d)),
      ticked(isTicked),
      opensSubMenu(subMenu),
      colour(c) {
    // These set the component's accessibility texts, since a screen reader cannot read what is
    // painted.
    setTitle(title);
    setDescription(description);
}

void VREPopupMenuItem::getIdealSize(int& idealWidth, int& idealHeight) {
    idealHeight = 20 + (description.isNotEmpty() ? 14 : 0);
    // Measured without the negative kerning that paint() uses, so the painted text is no wider
    // than this.
    const float titleWidth = juce::Font(14.0f, juce::Font::bold).getStringWidthFloat(title) + 4.0f +
                             juce::Font(12.0f, juce::Font::bold).getStringWidthFloat(shortTitle) + 4.0f;
    const float descriptionWidth = juce::Font(11.0f).getStringWidthFloat(description) + 4.0f;
    // The width passed in counts as a lower bound.
    int width = std::max({idealWidth, int(std::ceil(titleWidth)), int(std::ceil(descriptionWidth))});
    // The swatch and its gap, as paint() cuts them from the left.
    if (colour <= 8) width += 5 + 8;
    if (opensSubMenu) width += 16;
    idealWidth = width;
}

void VREPopupMenuItem::paint(juce::Graphics& g) {
    const bool highlighted = isItemHighlighted();
    if (highlighted) g.fillAll(findColour(VREColourId::accentLightColourId));
    const juce::Colour t = findColour(highlighted ? VREColourId::accentLightTextColourId : VREColourId::textColourId);

    auto r = getLocalBounds().toFloat().reduced(3.0f);
    if (colour >= 0 && colour <= 8) {
        const auto c = VREColourSchemeColor(colour);
        // Centres the swatch on the 12-pixel title row: 6 is the row's middle and 4 is half the
        // swatch.
        const juce::Rectangle<float> swatch(r.getX(), r.getY() + 6.0f - 4.0f, 8.0f, 8.0f);
        g.setColour(VRELookAndFeelGetColorLight(c));
        g.fillRoundedRectangle(swatch, 2.0f);
        g.setColour(VRELookAndFeelGetColorDark(c));
        g.drawRoundedRectangle(swatch, 2.0f, 1.0f);
        r.removeFromLeft(8.0f + 5.0f);
    }

    auto titleRow = r.removeFromTop(12.0f);
    if (opensSubMenu) {
        const float right = titleRow.getRight();
        const float centre = titleRow.getCentreY();
        juce::Path arrow;
        arrow.addTriangle(right - 6.0f, centre, right - 10.0f, centre - 4.0f, right - 10.0f, centre + 4.0f);
        g.setColour(t.withMultipliedAlpha(0.5f));
        g.fillPath(arrow);
        titleRow.removeFromRight(16.0f);
        // Cut from the remaining area as well, so the description also stops short of the arrow.
        r.removeFromRight(16.0f);
    }

    g.setColour(t);
    g.setFont(titleFont(ticked));
    g.drawText(title, titleRow, juce::Justification::centredLeft, true);

    // A short name equal to the title is not drawn twice, though getIdealSize still leaves room
    // for it.
    if (shortTitle.isNotEmpty() && shortTitle != title) {
        g.setColour(t.withMultipliedAlpha(0.5f));
        g.setFont(shortFont());
        g.drawText(shortTitle, titleRow.reduced(0.0f, 2.0f), juce::Justification::centredRight, true);
    }

    if (description.isNotEmpty()) {
        // In a 34-pixel entry the line is cut at y 15 to 29 and drawn at 19 to 33.
        const auto line = r.removeFromTop(14.0f).translated(0.0f, 4.0f);
        g.setColour(t.withMultipliedAlpha(0.75f));
        g.setFont(descriptionFont());
        g.drawFittedText(description, line.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
    }
}

void VREPopupMenuAddItem(juce::PopupMenu& menu, std::function<void()> action, const juce::String& title,
                         const juce::String& shortTitle, const juce::String& description, bool ticked, int colour,
                         std::unique_ptr<juce::PopupMenu> subMenu) {
    juce::PopupMenu::Item item;
    item.text = title;
    item.isTicked = ticked;
    // Numbered when the menu is shown; a submenu's own item is never chosen.
    item.itemID = subMenu != nullptr ? 0 : -1;
    item.action = subMenu != nullptr ? nullptr : std::move(action);
    // Reads subMenu, so it has to come before the pointer is moved into the item. The item holds
    // the component by reference count.
    item.customComponent = new VREPopupMenuItem(title, shortTitle, description, ticked, subMenu != nullptr, colour);
    item.subMenu = std::move(subMenu);
    menu.addItem(std::move(item));
}

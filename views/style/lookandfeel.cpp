/*
 * Turns a colour scheme into the colours, fonts and shapes of the JUCE widgets. One table binds
 * colour IDs to a mode colour or an accent shade, and applying a scheme walks that table and
 * stores plain ARGB values, which the drawing methods later read back with findColour. Drawing
 * therefore depends on the last scheme applied, and the constructor applies the first one before
 * any widget can be drawn. Sizes and drawing are paired: the tooltip, button and menu measurements
 * rely on the same fonts and insets as the code that paints them, so a change to one side needs
 * the same change on the other. Some free functions at file level give light-mode accent colours
 * and readable colours without a look-and-feel object.
 */
#include "views/style/lookandfeel.h"

#include "views/style/font_lato.h"

#include <algorithm>

namespace {
// Selects the table that a binding's index refers to, since the same number means a different
// colour in each.
enum class Source : std::uint8_t {
    // Depends on light or dark only, so changing the accent leaves these colours as they are.
    mode,
    // Depends on both the mode and the accent colour.
    accent,
};

// One row of the table below. Only the pair of source and index identifies a colour: index 2 is
// the separator for a mode row but the light accent for an accent row.
struct ColourBinding {
    int colourId;
    Source source;
    // Column in the chosen table: 0 to 10 for a mode row, 0 to 9 for an accent row. The lookups
    // clamp larger values, so a mistyped index shows up as a wrong colour and not as an error.
    std::uint8_t index;
};

// Which mode colour or accent shade every colour ID takes.
const ColourBinding colourBindings[] = {
    {VREColourId::accentDarkColourId, Source::accent, 0},
    {VREColourId::accentDarkTextColourId, Source::accent, 1},
    {VREColourId::accentLightColourId, Source::accent, 2},
    {VREColourId::accentLightTextColourId, Source::accent, 3},
    {VREColourId::barColourId, Source::accent, 4},
    {VREColourId::barTextColourId, Source::accent, 5},
    {VREColourId::controlColourId, Source::accent, 6},
    {VREColourId::controlHighlightColourId, Source::accent, 7},
    {VREColourId::backgroundColourId, Source::mode, 0},
    {VREColourId::fieldColourId, Source::mode, 1},
    {VREColourId::separatorColourId, Source::mode, 2},
    {VREColourId::outlineColourId, Source::mode, 3},
    {VREColourId::modeShade4ColourId, Source::mode, 4},
    {VREColourId::modeShade5ColourId, Source::mode, 5},
    {VREColourId::textColourId, Source::mode, 6},
    {VREColourId::secondaryTextColourId, Source::mode, 7},
    {VREColourId::modeShade8ColourId, Source::mode, 8},
    {VREColourId::modeShade9ColourId, Source::mode, 9},
    {VREColourId::scrollBarColourId, Source::mode, 10},
    {VREColourId::contrastDarkColourId, Source::accent, 8},
    {VREColourId::contrastLightColourId, Source::accent, 9},

    {juce::ResizableWindow::backgroundColourId, Source::mode, 0},
    {juce::ComboBox::backgroundColourId, Source::mode, 0},
    {juce::PopupMenu::backgroundColourId, Source::mode, 0},
    {juce::Slider::textBoxBackgroundColourId, Source::mode, 0},
    {juce::TooltipWindow::backgroundColourId, Source::mode, 0},
    {juce::BubbleComponent::backgroundColourId, Source::mode, 0},
    {juce::ListBox::backgroundColourId, Source::mode, 0},
    {juce::TextEditor::backgroundColourId, Source::mode, 0},
    {juce::TextEditor::shadowColourId, Source::mode, 0},
    {juce::TextButton::buttonColourId, Source::mode, 0},
    {juce::TextButton::buttonOnColourId, Source::mode, 0},

    {juce::ComboBox::outlineColourId, Source::mode, 2},
    {juce::ComboBox::focusedOutlineColourId, Source::mode, 2},
    {juce::BubbleComponent::outlineColourId, Source::mode, 2},
    {juce::ListBox::outlineColourId, Source::mode, 2},
    {juce::ToggleButton::tickDisabledColourId, Source::mode, 2},
    {juce::TextEditor::outlineColourId, Source::mode, 2},

    {juce::ComboBox::arrowColourId, Source::mode, 3},
    {juce::Slider::rotarySliderOutlineColourId, Source::mode, 3},
    {juce::Slider::textBoxOutlineColourId, Source::mode, 3},
    {juce::TooltipWindow::outlineColourId, Source::mode, 3},

    {juce::Label::textColourId, Source::mode, 6},
    {juce::ComboBox::textColourId, Source::mode, 6},
    {juce::PopupMenu::textColourId, Source::mode, 6},
    {juce::Slider::textBoxTextColourId, Source::mode, 6},
    {juce::TooltipWindow::textColourId, Source::mode, 6},
    {juce::ListBox::textColourId, Source::mode, 6},
    {juce::ToggleButton::tickColourId, Source::mode, 6},
    {juce::TextEditor::textColourId, Source::mode, 6},
    {juce::TextButton::textColourOffId, Source::mode, 6},
    {juce::TextButton::textColourOnId, Source::mode, 6},

    {juce::PopupMenu::headerTextColourId, Source::mode, 7},
    {juce::ScrollBar::thumbColourId, Source::mode, 10},

    {juce::AlertWindow::outlineColourId, Source::accent, 0},
    {juce::ProgressBar::backgroundColourId, Source::accent, 0},
    {juce::ProgressBar::foregroundColourId, Source::accent, 1},
    {juce::PopupMenu::highlightedBackgroundColourId, Source::accent, 2},
    {juce::TextEditor::highlightColourId, Source::accent, 2},
    {juce::AlertWindow::backgroundColourId, Source::accent, 2},
    {juce::PopupMenu::highlightedTextColourId, Source::accent, 3},
    {juce::TextEditor::highlightedTextColourId, Source::accent, 3},
    {juce::AlertWindow::textColourId, Source::accent, 3},
    {juce::Slider::thumbColourId, Source::accent, 6},
    {juce::Slider::rotarySliderFillColourId, Source::accent, 7},
    {juce::TextEditor::focusedOutlineColourId, Source::accent, 7},
    {juce::CaretComponent::caretColourId, Source::accent, 7},

    // The framework's own file chooser (shown where the desktop offers none) keeps the
    // base's dark-scheme colours otherwise: white names on the white list.
    {juce::DirectoryContentsDisplayComponent::textColourId, Source::mode, 6},
    {juce::DirectoryContentsDisplayComponent::highlightColourId, Source::accent, 2},
    {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Source::accent, 3},
    {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, Source::mode, 0},
    {juce::FileBrowserComponent::currentPathBoxTextColourId, Source::mode, 6},
    {juce::FileBrowserComponent::currentPathBoxArrowColourId, Source::mode, 3},
    {juce::FileBrowserComponent::filenameBoxBackgroundColourId, Source::mode, 0},
    {juce::FileBrowserComponent::filenameBoxTextColourId, Source::mode, 6},
    // Trees (the key list of the shortcuts window) keep the base's dark grey otherwise.
    {juce::TreeView::backgroundColourId, Source::mode, 0},
    {juce::TreeView::linesColourId, Source::mode, 3},
    {juce::TreeView::selectedItemBackgroundColourId, Source::accent, 2},
};

// Widest line of a tooltip's text in pixels; longer text wraps. The padding added in
// getTooltipBounds comes on top of this.
constexpr int maxTooltipWidth = 400;
// Width taken from the left of each menu item for the tick, which is also the upper limit of the
// tick's size.
constexpr int menuTickColumnWidth = 14;
// The framework lays an alert's text out this far in (when it has an icon) and down.
constexpr int alertIconSpace = 80, alertTextTop = 30;

// The kerning is a proportion of the font's height, so spacing scales with the text: 0.03 at
// height 14 adds 0.42 pixels after each character.
juce::Font boldFont(float height, float extraKerning) {
    return juce::Font(height, juce::Font::bold).withExtraKerningFactor(extraKerning);
}

// Fixed to light mode whatever scheme a look-and-feel object currently uses; only the accent
// colour and the shade vary.
juce::Colour lightModeShade(VREColourSchemeColor colour, int shade) {
    return juce::Colour(VREColourSchemeAccentShade(VREColourSchemeModeLight, colour, shade));
}

// Both measuring and painting a tooltip go through here, which keeps their line breaks identical.
// The colour has no effect on the size, so a caller that only measures may pass any.
juce::TextLayout layoutTooltipText(const juce::String& text, juce::Colour colour) {
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, boldFont(14.0f, 0.0f), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, (float)maxTooltipWidth);
    return layout;
}
} // namespace

// Shades 0 to 3 form two pairs of fill and text: shade 1 is meant to be read on shade 0, and shade
// 3 on shade 2. Mixing the pairs loses the contrast that the accent lookup provides for.
juce::Colour VRELookAndFeelGetColorDark(VREColourSchemeColor colour) { return lightModeShade(colour, 0); }
juce::Colour VRELookAndFeelGetColorDarkText(VREColourSchemeColor colour) { return lightModeShade(colour, 1); }
juce::Colour VRELookAndFeelGetColorLight(VREColourSchemeColor colour) { return lightModeShade(colour, 2); }
juce::Colour VRELookAndFeelGetColorLightText(VREColourSchemeColor colour) { return lightModeShade(colour, 3); }

// Converts to and from JUCE colours around the contrast search. A colour that already reaches the
// minimum comes back unchanged, and the colour's own alpha is kept. Alpha is ignored when contrast
// is measured, so a translucent background has to be composed over what lies behind it first.
juce::Colour VREReadableColour(juce::Colour colour, juce::Colour background, double minimum) {
    return juce::Colour(VREColourReadableOn(colour.getARGB(), background.getARGB(), minimum));
}

// The regular face becomes the default sans-serif typeface here, and getTypefaceForFont relies on
// that: it picks only the bold and italic faces itself and leaves plain text to the base class.
VRELookAndFeel::VRELookAndFeel(VREColourScheme initialScheme) {
    setDefaultSansSerifTypeface(VRELookAndFeelFonts::instance().regular);
    setScheme(initialScheme);
}

// Remembers the scheme as well as applying it. setColourScheme alone changes the colours but
// leaves the stored scheme as it was, so the two would then disagree.
void VRELookAndFeel::setScheme(VREColourScheme newScheme) {
    scheme = newScheme;
    setColourScheme(newScheme);
}

// Overwrites the colour of each bound ID, so it can be called again for every change of scheme.
// IDs without a row keep the value they had. Storing colours does not repaint anything; components
// already on screen need a repaint to show them.
void VRELookAndFeel::setColourScheme(VREColourScheme s) {
    for (const auto& binding : colourBindings) {
        // For example, the row for PopupMenu::textColourId reads mode colour 6, while the one for
        // its highlighted background reads accent shade 2 of the current mode and accent.
        const std::uint32_t argb = binding.source == Source::mode
                                       ? VREColourSchemeModeColour(s.mode, binding.index)
                                       : VREColourSchemeAccentShade(s.mode, s.colour, binding.index);
        setColour(binding.colourId, juce::Colour(argb));
    }
}

juce::Font VRELookAndFeel::getPopupMenuFont() { return boldFont(14.0f, 0.03f); }

juce::Font VRELookAndFeel::getSliderPopupFont(juce::Slider&) { return boldFont(14.0f, 0.02f); }

// The text follows the box's height up to a limit: a box 20 high gets a font of 12, and from 27
// upwards the font stays at 16.
juce::Font VRELookAndFeel::getComboBoxFont(juce::ComboBox& box) {
    return boldFont(std::min(16.0f, 0.6f * (float)box.getHeight()), 0.02f);
}

// The height is raised to at least 8 before scaling, so a button not yet laid out still gets a
// usable font of 4.8 and not one of zero height. From a height of 25 the font stays at 15.
juce::Font VRELookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight) {
    return boldFont(std::min(15.0f, 0.6f * (float)std::max(8, buttonHeight)), 0.04f);
}

// Maps bold and italic requests for the default sans-serif font to the embedded faces. Fonts asked
// for by another name skip this and go to the base class.
juce::Typeface::Ptr VRELookAndFeel::getTypefaceForFont(const juce::Font& font) {
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName()) {
        auto& fonts = VRELookAndFeelFonts::instance();
        juce::Typeface::Ptr face;
        // The combined case has to be tested first, since a bold italic font would also satisfy
        // either of the single tests.
        if (font.isBold() && font.isItalic())
            face = fonts.boldItalic;
        else if (font.isBold())
            face = fonts.bold;
        else if (font.isItalic())
            face = fonts.italic;
        // The face is null for plain text, and also when an embedded face could not be loaded.
        // Both cases fall through to the base class, which answers with the default typeface set
        // in the constructor if there is one.
        if (face != nullptr) return face;
    }
    return LookAndFeel_V4::getTypefaceForFont(font);
}

int VRELookAndFeel::getDefaultMenuBarHeight() { return 24; }

void VRELookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight) {
    LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // The extra height keeps the font from shrinking in drawPopupMenuItem, which insets the row by
    // a pixel on each side and limits the font to the rest divided by 1.3. An item of 18 becomes
    // 21, leaving 19 and room for a font of 14.6, so the menu font of 14 fits; at 18 it would be
    // cut to about 12.3.
    if (!isSeparator) idealHeight += 3;
}

// Measures with the font that getTextButtonFont gives for the same height, then adds the height
// itself as padding shared by both sides. A button 24 high is 24 wider than its text; below 14 the
// padding is a fixed 10, so that small buttons do not become cramped.
int VRELookAndFeel::getTextButtonWidthToFitText(juce::TextButton& button, int buttonHeight) {
    const int textWidth = getTextButtonFont(button, buttonHeight).getStringWidth(button.getButtonText());
    return textWidth + (buttonHeight < 14 ? 10 : buttonHeight);
}

void VRELookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label) {
    // The label ends 24 pixels before the box's right edge, which leaves 4 pixels before the arrow
    // zone that drawComboBox starts at width - 20. Widening that zone means narrowing the label
    // too.
    label.setBounds(1, 1, box.getWidth() - 25, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

// Colours are looked up in the look and feel, not in the menu bar component, so a colour set on
// the component itself has no effect here.
void VRELookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&) {
    g.setColour(findColour(VREColourId::barColourId));
    g.fillRect(0, 0, width, height);
}

void VRELookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                     bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&) {
    // Fill and text are switched together as a matching pair, so the text stays readable in each
    // state. An open menu takes precedence over the mouse being over its item.
    int fill = VREColourId::barColourId;
    int text = VREColourId::barTextColourId;
    if (isMenuOpen) {
        fill = VREColourId::accentLightColourId;
        text = VREColourId::accentLightTextColourId;
    } else if (isMouseOverItem) {
        fill = VREColourId::accentDarkColourId;
        text = VREColourId::accentDarkTextColourId;
    }
    g.setColour(findColour(fill));
    g.fillRect(0, 0, width, height);
    g.setColour(findColour(text));
    g.setFont(boldFont(13.0f, 0.03f));
    g.drawFittedText(itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

// Cuts the row up step by step: each removeFrom call shrinks r, and what is left at the end holds
// the item's text on the left and its shortcut on the right. The order of the cuts therefore
// decides the layout.
void VRELookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable*, const juce::Colour* textColour) {
    // A separator is a dark line with a light one below it, both translucent, so that one or the
    // other shows on a light or a dark menu. In a row 10 high they lie 4 and 5 pixels from the
    // top.
    if (isSeparator) {
        auto r = area.reduced(5, 0);
        r.removeFromTop(r.getHeight() / 2 - 1);
        g.setColour(juce::Colour(0x33000000));
        g.fillRect(r.removeFromTop(1));
        g.setColour(juce::Colour(0x66FFFFFF));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    // An item's own text colour replaces the menu's, but only while the item is not highlighted;
    // on the highlight the text takes the colour paired with that background.
    const juce::Colour baseColour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
    }
    // A disabled item is drawn at 0.3 opacity; JUCE drops the opacity whenever the colour is
    // set, so it is carried into every colour below.
    const float opacity = isActive ? 1.0f : 0.3f;

    // A ticked item shows its state twice: a tick in its own column, and a bold, underlined
    // text (a state read at a glance, and without telling shapes apart).
    juce::Font font = getPopupMenuFont();
    if (isTicked) {
        font.setBold(true);
        font.setUnderline(true);
    }
    // Leaves space above and below the letters when the row is low: a row of 15 inside the inset
    // allows a font of about 11.5.
    const float maxFontHeight = (float)r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight) font.setHeight(maxFontHeight);

    r.removeFromLeft(4);
    // Every item keeps the tick column, so that ticked and unticked texts line up.
    const auto tickArea = r.removeFromLeft(menuTickColumnWidth).toFloat();
    juce::Colour colour = isHighlighted ? findColour(juce::PopupMenu::highlightedTextColourId) : baseColour;
    // Both factors apply to a disabled item, so its text and tick end at 0.15 of the colour's
    // alpha, the same factor the submenu arrow gets from 0.5 * opacity.
    if (!isActive) colour = colour.withMultipliedAlpha(0.5f);
    colour = colour.withMultipliedAlpha(opacity);
    if (isTicked) {
        // The tick is fitted into a centred square no wider than its column: in a row 19 high the
        // side is 11.4, and from about 24 upwards the column's 14 pixels limit it.
        const float side = std::min(tickArea.getWidth(), 0.6f * (float)r.getHeight());
        const auto tick = getTickShape(1.0f);
        g.setColour(colour);
        g.fillPath(tick, tick.getTransformToScaleToFit(tickArea.withSizeKeepingCentre(side, side), true));
    }
    // The arrow's size comes from the unshrunk menu font. Its strip is cut from the right of r
    // before any text is drawn, which keeps the shortcut text clear of the arrow.
    if (hasSubMenu) {
        const float a = 0.6f * getPopupMenuFont().getAscent();
        r.removeFromRight(4);
        const auto slice = r.removeFromRight((int)std::ceil(a));
        const float x = (float)slice.getX();
        const float centre = (float)r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle(x, centre - a / 2.0f, x, centre + a / 2.0f, x + 0.6f * a, centre);
        // The item's own text colour is not used for the arrow. The two IDs are bound to the same
        // shades as the menu's highlighted and normal text colours.
        g.setColour(
            findColour(isHighlighted ? (int)VREColourId::accentLightTextColourId : (int)VREColourId::textColourId)
                .withMultipliedAlpha(0.5f * opacity));
        g.fillPath(arrow);
    }
    r.removeFromRight(3);

    // Set again because drawing the tick is optional and the arrow may have left its own colour
    // behind.
    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty()) {
        // Derived from the item's font after any shrinking, so it stays at three quarters of the
        // text's size: 10.5 beside text of 14. A ticked item's shortcut is bold and underlined as
        // well.
        juce::Font shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void VRELookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName) {
    const juce::Font font = getPopupMenuFont().boldened();
    g.setFont(font);
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    g.drawFittedText(sectionName, area.getX() + 3, area.getY(), area.getWidth(), area.getHeight(),
                     juce::Justification::centredLeft, 1);
    // Measured with the plain menu font, which is bold already, so the width agrees with the
    // boldened font used for drawing. The rule starts 11 pixels after that width; as the text
    // begins 3 pixels in, the gap between them is 8.
    const float textWidth = getPopupMenuFont().getStringWidthFloat(sectionName);
    const float y = (float)area.getCentreY() + 1.0f;
    g.drawLine((float)area.getX() + textWidth + 11.0f, y, (float)area.getRight() - 6.0f, y, 1.0f);
}

void VRELookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                     const juce::String& textToShow) {
    // The base draws the percentage in one colour between both fills, which is unreadable
    // over the accent's light and dark shades: the text takes, on each part of the bar, the
    // colour that stands out from that part.
    juce::LookAndFeel_V4::drawProgressBar(g, bar, width, height, progress, {});
    if (textToShow.isEmpty()) return;
    // A progress outside 0 to 1 has no filled part, so the whole text is drawn against the
    // background colour. With a width of 200 and a progress of 0.25, the first part covers pixels
    // 0 to 50 and the second the remaining 150.
    const int filled = progress >= 0.0 && progress <= 1.0 ? juce::roundToInt(width * progress) : 0;
    g.setFont((float)height * 0.6f);
    const struct {
        juce::Rectangle<int> area;
        int fillId;
    } parts[] = {{{0, 0, filled, height}, juce::ProgressBar::foregroundColourId},
                 {{filled, 0, width - filled, height}, juce::ProgressBar::backgroundColourId}};
    for (const auto& part : parts) {
        if (part.area.isEmpty()) continue;
        // Restores the clip region after each part. Without it the second part's clip would be
        // intersected with the first's, and as the two do not overlap, nothing of the second would
        // be drawn.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(part.area);
        // At full strength this gives black or white, depending on how bright the part's fill is.
        // The fill is looked up through the bar, so colours set on a single bar are respected.
        g.setColour(bar.findColour(part.fillId).contrasting(1.0f));
        // Laid out over the whole bar for both parts, so that a letter crossing the boundary
        // changes colour in the middle without shifting.
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void VRELookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                  juce::ComboBox& box) {
    const float cornerSize = 3.0f;
    const juce::Rectangle<int> bounds(0, 0, width, height);
    g.setColour(
        box.findColour(isButtonDown ? (int)VREColourId::fieldColourId : (int)juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), cornerSize);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The outline is 2 pixels thick and centred on its path; moving the path in by 1 keeps the
    // whole stroke inside the component.
    g.drawRoundedRectangle(bounds.toFloat().reduced(1.0f), cornerSize, 2.0f);

    // In a box 100 wide the zone spans 80 to 94, and the triangle runs from 83 to 91 with its
    // point at 87. The zone's left edge must stay clear of the label placed by
    // positionComboBoxText.
    const juce::Rectangle<int> arrowZone(width - 20, 0, 14, height);
    const float centre = (float)arrowZone.getCentreY();
    juce::Path arrow;
    arrow.startNewSubPath((float)arrowZone.getX() + 3.0f, centre - 2.0f);
    arrow.lineTo((float)arrowZone.getCentreX(), centre + 3.0f);
    arrow.lineTo((float)arrowZone.getRight() - 3.0f, centre - 2.0f);
    arrow.closeSubPath();
    // The opacity replaces the colour's own alpha, so a disabled box shows a faint arrow whatever
    // arrow colour was set.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath(arrow);
}

void VRELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) {
    const float cornerSize = 4.0f;
    const auto bounds = button.getLocalBounds().toFloat().reduced(1.0f);

    // Keyboard focus shows as a stronger saturation, and focus on a child of the button counts
    // too. A pure grey has no saturation to change, so for such a background focus makes no
    // difference.
    auto colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // Pressed is tested before highlighted, because a button held down usually has the mouse over
    // it as well and must show the stronger change.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(0.05f);
    g.setColour(colour);

    const bool flatOnLeft = button.isConnectedOnLeft();
    const bool flatOnRight = button.isConnectedOnRight();
    const bool flatOnTop = button.isConnectedOnTop();
    const bool flatOnBottom = button.isConnectedOnBottom();
    const juce::PathStrokeType outline(2.0f);
    // A corner is rounded only if neither of the edges meeting there touches a neighbouring
    // button. A button connected on its left alone gets two square corners on the left and two
    // round ones on the right, so a row of buttons looks like one strip.
    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom) {
        juce::Path path;
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize,
                                 cornerSize, !(flatOnLeft || flatOnTop), !(flatOnRight || flatOnTop),
                                 !(flatOnLeft || flatOnBottom), !(flatOnRight || flatOnBottom));
        g.fillPath(path);
        // Buttons share the combo box's outline colour, so the two kinds of control match; there
        // is no separate ID to set for buttons.
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.strokePath(path, outline);
    } else {
        g.fillRoundedRectangle(bounds, cornerSize);
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle(bounds, cornerSize, 2.0f);
    }
}

juce::Rectangle<int> VRELookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea) {
    // Measured with the font drawTooltip uses, so bold text is never clipped.
    const juce::TextLayout layout = layoutTooltipText(tipText, juce::Colours::black);
    // Adds 14 pixels to the width and 6 to the height as a margin; drawTooltip centres the text in
    // the resulting area, which spreads the margin over both sides.
    const int w = (int)(layout.getWidth() + 14.0f);
    const int h = (int)(layout.getHeight() + 6.0f);
    // The tip opens toward the middle of the parent area, away from the nearer edge. With the
    // pointer at x 900, the centre at 800 and a width of 200, it starts at 688 and ends 12 pixels
    // before the pointer. The final constraint moves it back inside the area where it would still
    // stick out.
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void VRELookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) {
    const juce::Rectangle<int> bounds(0, 0, width, height);
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(bounds.toFloat().reduced(0.5f), 1.0f);
    // Repeats the layout made in getTooltipBounds with the real colour; the lines break in the
    // same places because text, font and maximum width are the same.
    layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId)).draw(g, bounds.toFloat());
}

juce::Rectangle<int> VRELookAndFeelAlertIconArea(juce::Rectangle<int> window) {
    // A square in the margin the framework keeps beside the text, clear of the edges and of
    // the buttons' row.
    constexpr int side = 44;
    // The height limit leaves 30 pixels above the icon and 60 below it. A window 120 high gets an
    // icon of 30, from 134 upwards it has the full 44, and at 90 or less the area is empty and
    // never negative.
    const int room = std::max(0, std::min(side, window.getHeight() - 3 * alertTextTop));
    // The left margin is half of what the full-size icon leaves free in its column, 18 pixels, and
    // stays the same when the icon is smaller.
    return {window.getX() + (alertIconSpace - side) / 2, window.getY() + alertTextTop, room, room};
}

// The order matters: the outline is drawn first, then the clip is narrowed by a pixel so that the
// background fill cannot cover the outline's outer edge, and the icon and text go on top.
void VRELookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                  juce::TextLayout& textLayout) {
    const float cornerSize = 4.0f;
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced(1);
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), cornerSize);

    // Stays zero without an icon, so the text then starts at the left edge of the bounds.
    int iconSpaceUsed = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon) {
        // The base draws a 130-pixel icon from outside the corner, which the window cuts off.
        const auto area = VRELookAndFeelAlertIconArea(alert.getLocalBounds()).toFloat();
        juce::Path icon;
        char character = '!';
        if (type == juce::MessageBoxIconType::WarningIcon) {
            icon.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                             area.getBottom());
            icon = icon.createPathWithRoundedCorners(4.0f);
        } else {
            // Alert types other than warning and info show the question mark.
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse(area);
        }
        // The sign is cut out of the shape: it shows the window's own background.
        const auto signArea =
            type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop(area.getHeight() * 0.25f) : area;
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(boldFont(signArea.getHeight() * 0.7f, 0.0f), juce::String::charToString(character),
                             signArea.getX(), signArea.getY(), signArea.getWidth(), signArea.getHeight(),
                             juce::Justification::centred, 1);
        glyphs.createPath(icon);
        // With even-odd filling, the glyph's outline inside the shape becomes a hole. Non-zero
        // winding would make that depend on the direction of the outlines and could fill the sign
        // in. The glyph therefore has to be added to the same path before the fill.
        icon.setUsingNonZeroWinding(false);
        // In the text's colour: the accent's own shades stand out too little from the box.
        g.setColour(alert.findColour(juce::AlertWindow::textColourId));
        g.fillPath(icon);
        iconSpaceUsed = alertIconSpace;
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The left offset and top must match the framework's own alert layout, which textLayout was
    // made for. The height leaves out the row of buttons and 20 pixels of space.
    textLayout.draw(g, juce::Rectangle<int>(bounds.getX() + iconSpaceUsed, alertTextTop, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                           .toFloat());
}

// Returns the object through its base type, so callers need not know the concrete class. The
// caller owns it and must keep it alive for as long as any component uses it.
std::unique_ptr<VRELookAndFeelBase> MakeVRELookAndFeel(VREColourScheme scheme) {
    return std::make_unique<VRELookAndFeel>(scheme);
}

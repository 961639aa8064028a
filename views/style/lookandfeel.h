#pragma once

#include "views/style/colour_scheme.h"
#include "views/style/contrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's own colour IDs, set on the look and feel and read with findColour.
struct VREColourId {
    // JUCE keeps these in the same table as the IDs of its own components, so a value must not
    // clash with one of those. A new ID also needs a row in colourBindings in lookandfeel.cpp;
    // without one, findColour has no colour to return for it and falls back to black. The order
    // here has no effect on which shade an ID takes.
    enum Id : int {
        accentDarkColourId = 0x0FEF2110,
        accentDarkTextColourId = 0x0FEF2111,
        accentLightColourId = 0x0FEF2112,
        accentLightTextColourId = 0x0FEF2113,
        barColourId = 0x0FEF2114,
        barTextColourId = 0x0FEF2115,
        controlColourId = 0x0FEF2116,
        controlHighlightColourId = 0x0FEF2117,
        backgroundColourId = 0x0FEF2118,
        fieldColourId = 0x0FEF2119,
        separatorColourId = 0x0FEF211A,
        outlineColourId = 0x0FEF211B,
        modeShade4ColourId = 0x0FEF211C,
        modeShade5ColourId = 0x0FEF211D,
        textColourId = 0x0FEF211E,
        secondaryTextColourId = 0x0FEF211F,
        modeShade8ColourId = 0x0FEF2120,
        modeShade9ColourId = 0x0FEF2121,
        scrollBarColourId = 0x0FEF2122,
        contrastDarkColourId = 0x0FEF2123,
        contrastLightColourId = 0x0FEF2134,
    };
};

// Shades 0 to 3 of an accent colour, always from the light-mode table (bank badges and
// coloured menu items look the same in both modes).
juce::Colour VRELookAndFeelGetColorDark(VREColourSchemeColor colour);
// The text variants are meant to be drawn on the fill of the same name: shade 1 on shade 0, and
// shade 3 on shade 2.
juce::Colour VRELookAndFeelGetColorDarkText(VREColourSchemeColor colour);
juce::Colour VRELookAndFeelGetColorLight(VREColourSchemeColor colour);
juce::Colour VRELookAndFeelGetColorLightText(VREColourSchemeColor colour);

// colour made just dark or light enough to read on background (VREColourReadableOn): for
// text mixed from other colours of the scheme, whose mix no table can vouch for.
juce::Colour VREReadableColour(juce::Colour colour, juce::Colour background, double minimum = VREContrastMinimumText);

// Code that holds this type can read and replace the scheme, and still pass the object wherever
// JUCE expects a look and feel.
class VRELookAndFeelBase : public juce::LookAndFeel_V4 {
public:
    virtual void setScheme(VREColourScheme scheme) = 0;
    virtual VREColourScheme getScheme() const = 0;
};

class VRELookAndFeel : public VRELookAndFeelBase {
public:
    explicit VRELookAndFeel(VREColourScheme scheme);

    void setScheme(VREColourScheme scheme) override;
    VREColourScheme getScheme() const override { return scheme; }

    juce::Font getPopupMenuFont() override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    // JUCE calls this when a font needs its typeface, which makes it the one place where bold and
    // italic are mapped to the embedded faces.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    int getDefaultMenuBarHeight() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    int getTextButtonWidthToFitText(juce::TextButton&, int buttonHeight) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                         const juce::String& textToShow) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;

private:
    // Writes the colours but leaves the scheme field alone, so changes have to go through
    // setScheme or getScheme would return the old value. Within this class the name hides
    // LookAndFeel_V4::setColourScheme, which takes JUCE's own scheme type.
    void setColourScheme(VREColourScheme scheme);

    // The scheme last passed to setScheme. The constructor sets it through the same call, so
    // getScheme is valid from then on.
    VREColourScheme scheme;
};

// Where an alert window's icon goes: whole inside the 80 pixels the window keeps for it
// beside the text, below the top edge, never larger than the window's text allows.
juce::Rectangle<int> VRELookAndFeelAlertIconArea(juce::Rectangle<int> windowBounds);

std::unique_ptr<VRELookAndFeelBase> MakeVRELookAndFeel(VREColourScheme scheme);

// Colour schemes: the tables reach the look and feel's colour IDs as the scheme says.
#include "views/style/colour_scheme.h"
#include "views/style/contrast.h"
#include "views/style/lookandfeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {
// One expected result: the scheme to build, the ID to ask it for and the ARGB value that must come
// back. The ID is a plain int so that the program's own IDs and the framework's can stand in one
// table.
struct ColourCase {
    VREColourSchemeMode mode;
    VREColourSchemeColor colour;
    int colourId;
    std::uint32_t argb;
};

const ColourCase colourCases[] = {
    // Light yellow: the selected bank row is light yellow with black text.
    {VREColourSchemeModeLight, VREColourSchemeColorYellow, VREColourId::accentLightColourId, 0xFFFFE785},
    {VREColourSchemeModeLight, VREColourSchemeColorYellow, VREColourId::accentLightTextColourId, 0xFF000000},
    // Dark mode: background 0xFF3A3A3A, white text, whatever the accent.
    {VREColourSchemeModeDark, VREColourSchemeColorGreen, VREColourId::backgroundColourId, 0xFF3A3A3A},
    {VREColourSchemeModeDark, VREColourSchemeColorGreen, juce::ResizableWindow::backgroundColourId, 0xFF3A3A3A},
    {VREColourSchemeModeDark, VREColourSchemeColorGreen, VREColourId::textColourId, 0xFFFFFFFF},
    {VREColourSchemeModeDark, VREColourSchemeColorGreen, juce::Label::textColourId, 0xFFFFFFFF},
    // The last ID lies apart from the others and takes shade 9.
    {VREColourSchemeModeDark, VREColourSchemeColorRed, VREColourId::contrastLightColourId, 0xFF1EB365},
    {VREColourSchemeModeDark, VREColourSchemeColorRed, VREColourId::contrastDarkColourId, 0xFF7FF6B7},
    {VREColourSchemeModeLight, VREColourSchemeColorBlue, juce::PopupMenu::highlightedBackgroundColourId, 0xFF008ECD},
    {VREColourSchemeModeDark, VREColourSchemeColorTeal, juce::AlertWindow::backgroundColourId, 0xFF05B5C1},
    // White in the table, which reads poorly on the light teal: black.
    {VREColourSchemeModeDark, VREColourSchemeColorTeal, juce::AlertWindow::textColourId, 0xFF000000},
    {VREColourSchemeModeDark, VREColourSchemeColorTeal, juce::Slider::thumbColourId, 0xFF45EBF6},
    {VREColourSchemeModeLight, VREColourSchemeColorPink, juce::CaretComponent::caretColourId, 0xFFE851B9},
    {VREColourSchemeModeLight, VREColourSchemeColorViolet, VREColourId::barColourId, 0xFF2B1058},
    {VREColourSchemeModeDark, VREColourSchemeColorGrey, juce::ScrollBar::thumbColourId, 0xFFCCCCCC},
    {VREColourSchemeModeDark, VREColourSchemeColorGrey, juce::PopupMenu::headerTextColourId, 0xFFCCCCCC},
    {VREColourSchemeModeLight, VREColourSchemeColorOrange, juce::ComboBox::arrowColourId, 0xFFD8D8D8},
    {VREColourSchemeModeLight, VREColourSchemeColorOrange, juce::ComboBox::outlineColourId, 0xFFCCCCCC},
    {VREColourSchemeModeDark, VREColourSchemeColorYellow, juce::ProgressBar::foregroundColourId, 0xFF000000},
};

// Kept by hand: a new program ID is checked for being set and distinct only once it is added here.
const int allColourIds[] = {
    VREColourId::accentDarkColourId,    VREColourId::accentDarkTextColourId,
    VREColourId::accentLightColourId,   VREColourId::accentLightTextColourId,
    VREColourId::barColourId,           VREColourId::barTextColourId,
    VREColourId::controlColourId,       VREColourId::controlHighlightColourId,
    VREColourId::backgroundColourId,    VREColourId::fieldColourId,
    VREColourId::separatorColourId,     VREColourId::outlineColourId,
    VREColourId::modeShade4ColourId,    VREColourId::modeShade5ColourId,
    VREColourId::textColourId,          VREColourId::secondaryTextColourId,
    VREColourId::modeShade8ColourId,    VREColourId::modeShade9ColourId,
    VREColourId::scrollBarColourId,     VREColourId::contrastDarkColourId,
    VREColourId::contrastLightColourId,
};
} // namespace

TEST(ColourScheme, LookAndFeelColoursComeFromTheTables) {
    for (const auto& c : colourCases) {
        // Each row builds its own look and feel, so no colour set for an earlier row can answer
        // for a later one.
        const auto lookAndFeel = MakeVRELookAndFeel({c.mode, c.colour});
        // std::hex stays in force for whatever follows it in the stream, which is why the ID comes
        // last and mode and colour still print in decimal.
        EXPECT_EQ(lookAndFeel->findColour(c.colourId).getARGB(), c.argb)
            << "mode " << int(c.mode) << " colour " << int(c.colour) << " id 0x" << std::hex << c.colourId;
    }
}

TEST(ColourScheme, EveryProgramColourIdIsSetAndDistinct) {
    // A set drops duplicates, so a smaller size means that two IDs share a number. A look and feel
    // keeps one colour per number, and the second ID set would then overwrite the first.
    const std::set<int> distinct(std::begin(allColourIds), std::end(allColourIds));
    EXPECT_EQ(distinct.size(), std::size(allColourIds));
    // Walking the schemes by number relies on both enumerations running from 0 to their Count
    // value without gaps.
    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour) {
            const auto lookAndFeel = MakeVRELookAndFeel({VREColourSchemeMode(mode), VREColourSchemeColor(colour)});
            EXPECT_EQ(lookAndFeel->getScheme(),
                      (VREColourScheme{VREColourSchemeMode(mode), VREColourSchemeColor(colour)}));
            // Asking isColourSpecified matters because findColour gives black for an ID nobody has
            // set, which could pass for a real colour.
            for (int id : allColourIds) EXPECT_TRUE(lookAndFeel->isColourSpecified(id)) << std::hex << id;
        }
}

// The framework's file chooser draws with its own colour IDs: in every scheme its text must
// stand out from what it is drawn on.
TEST(ColourScheme, TheFileChooserIsReadableInEveryScheme) {
    struct Pair {
        int text, background;
    };
    // The first pair crosses two classes: the file names use the chooser's text colour but lie on
    // the list box's background.
    const Pair pairs[] = {
        {juce::DirectoryContentsDisplayComponent::textColourId, juce::ListBox::backgroundColourId},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId,
         juce::DirectoryContentsDisplayComponent::highlightColourId},
        {juce::FileBrowserComponent::currentPathBoxTextColourId,
         juce::FileBrowserComponent::currentPathBoxBackgroundColourId},
        {juce::FileBrowserComponent::filenameBoxTextColourId,
         juce::FileBrowserComponent::filenameBoxBackgroundColourId},
    };
    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour) {
            const auto lookAndFeel = MakeVRELookAndFeel({VREColourSchemeMode(mode), VREColourSchemeColor(colour)});
            for (const auto& p : pairs) {
                // Perceived brightness runs from 0 to 1 and weighs green most, so it follows what
                // the eye sees better than a plain mean of the channels.
                const float text = lookAndFeel->findColour(p.text).getPerceivedBrightness();
                const float background = lookAndFeel->findColour(p.background).getPerceivedBrightness();
                // The absolute difference lets either side be the lighter one. White on
                // 0xFF3A3A3A, for example, gives about 1.0 - 0.23 = 0.77 and passes easily.
                EXPECT_GT(std::abs(text - background), 0.25f)
                    << "mode " << mode << " colour " << colour << " text id 0x" << std::hex << p.text;
            }
        }
}

// The bank progress bar's percentage sits over both the filled and the empty part of the
// bar: each part of the text must stand out from what it is drawn on, in every scheme.
TEST(ColourScheme, TheProgressPercentageIsReadableOverBothPartsOfTheBar) {
    constexpr int width = 280, height = 20;
    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour) {
            const auto lookAndFeel = MakeVRELookAndFeel({VREColourSchemeMode(mode), VREColourSchemeColor(colour)});
            // The bar keeps a reference to this variable, not a copy, so it is declared first and
            // outlives the bar.
            double progress = 0.5;
            juce::ProgressBar bar(progress);
            bar.setLookAndFeel(lookAndFeel.get());
            bar.setBounds(0, 0, width, height);
            juce::Image image(juce::Image::ARGB, width, height, true);
            {
                // The inner block ends the Graphics object before any pixel is read, so that all
                // drawing has reached the image.
                juce::Graphics g(image);
                // Painting straight into an image needs no window, so this test runs without a
                // display.
                bar.paintEntireComponent(g, false);
            }
            bar.setLookAndFeel(nullptr);
            // "50%" is centred: its left part lies on the filled half, its right part on the empty one.
            const struct {
                // toX is exclusive. With a width of 280 the parts are columns 110 to 135 and 144
                // to 169; the eight columns around 140, where the filled half meets the empty one,
                // are left out.
                int fromX, toX, fillId;
            } parts[] = {
                {width / 2 - 30, width / 2 - 4, juce::ProgressBar::foregroundColourId},
                {width / 2 + 4, width / 2 + 30, juce::ProgressBar::backgroundColourId},
            };
            for (const auto& part : parts) {
                const float fill = lookAndFeel->findColour(part.fillId).getPerceivedBrightness();
                // Holds the greatest brightness distance from the fill found in this part. Text in
                // the fill's own colour would leave it near 0.
                float strongest = 0;
                // Two rows at the top and bottom are skipped, so an edge drawn around the bar
                // cannot be taken for text.
                for (int y = 2; y < height - 2; ++y)
                    for (int x = part.fromX; x < part.toX; ++x)
                        strongest =
                            std::max(strongest, std::abs(image.getPixelAt(x, y).getPerceivedBrightness() - fill));
                // One clearly different pixel is enough, since most pixels of the part are fill
                // and glyph edges are blended with it.
                EXPECT_GT(strongest, 0.4f)
                    << "mode " << mode << " colour " << colour << " over colour id 0x" << std::hex << part.fillId;
            }
        }
}

TEST(ColourScheme, BadgeShadesUseTheLightTableInEveryMode) {
    // The dark table differs for grey, so this catches a lookup that follows the mode.
    EXPECT_EQ(VRELookAndFeelGetColorDark(VREColourSchemeColorGrey).getARGB(), 0xFF666666u);
    EXPECT_EQ(VRELookAndFeelGetColorDarkText(VREColourSchemeColorYellow).getARGB(), 0xFF000000u);
    EXPECT_EQ(VRELookAndFeelGetColorLight(VREColourSchemeColorGrey).getARGB(), 0xFF888888u);
    // White in the table, which reads poorly on the light red: black.
    EXPECT_EQ(VRELookAndFeelGetColorLightText(VREColourSchemeColorRed).getARGB(), 0xFF000000u);
    EXPECT_EQ(VRELookAndFeelGetColorDarkText(VREColourSchemeColorRed).getARGB(), 0xFFFFFFFFu);

    const auto dark = MakeVRELookAndFeel({VREColourSchemeModeDark, VREColourSchemeColorGrey});
    EXPECT_EQ(dark->findColour(VREColourId::accentDarkColourId).getARGB(), 0xFF888888u);
}

// Every shade reads on what it is paired with, a shade that already did is the table's, and
// the colour areas (dark, light, bar) are always the table's.
TEST(ColourScheme, ShadesStandOutFromTheirTextAndTheBackground) {
    const struct {
        int shade;
        int against; // an accent shade, or -1 for the mode's background
        double minimum;
    } pairs[] = {
        {1, 0, VREContrastMinimumText},       {3, 2, VREContrastMinimumText},
        {5, 4, VREContrastMinimumText},       {6, -1, VREContrastMinimumText},
        {7, -1, VREContrastMinimumLargeText}, {8, -1, VREContrastMinimumLargeText},
        {9, -1, VREContrastMinimumLargeText},
    };
    int unchanged = 0, moved = 0;
    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour)
            for (const auto& p : pairs) {
                const auto m = VREColourSchemeMode(mode);
                const auto c = VREColourSchemeColor(colour);
                const std::uint32_t other =
                    p.against < 0 ? VREColourSchemeModeColour(m, 0) : VREColourSchemeAccentShade(m, c, p.against);
                const std::uint32_t drawn = VREColourSchemeAccentShade(m, c, p.shade);
                const std::uint32_t table = VREColourSchemeTableShade(m, c, p.shade);
                EXPECT_GE(VREContrastRatio(drawn, other), p.minimum)
                    << "mode " << mode << " colour " << colour << " shade " << p.shade;
                if (VREContrastRatio(table, other) >= p.minimum) {
                    EXPECT_EQ(drawn, table) << "mode " << mode << " colour " << colour << " shade " << p.shade;
                    ++unchanged;
                } else {
                    ++moved;
                }
            }
    // Both kinds occur: the rule neither leaves every table alone nor rewrites them all.
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(moved, 0);
    for (int mode = 0; mode < VREColourSchemeModeCount; ++mode)
        for (int colour = 0; colour < VREColourSchemeColorCount; ++colour)
            for (int shade : {0, 2, 4})
                EXPECT_EQ(VREColourSchemeAccentShade(VREColourSchemeMode(mode), VREColourSchemeColor(colour), shade),
                          VREColourSchemeTableShade(VREColourSchemeMode(mode), VREColourSchemeColor(colour), shade));
}

TEST(ColourScheme, PatchColourMapsToAccentAndOutOfRangeIsGrey) {
    // The patch's colour number is used directly as the accent's number, so reordering the accents
    // would change the colour of stored patches.
    for (int i = 0; i < VREColourSchemeColorCount; ++i)
        EXPECT_EQ(VREColourSchemeColorFromPatchColor(i), VREColourSchemeColor(i));
    EXPECT_EQ(VREColourSchemeColorFromPatchColor(9), VREColourSchemeColorGrey);
    EXPECT_EQ(VREColourSchemeColorFromPatchColor(255), VREColourSchemeColorGrey);
    // A negative number must take the same way out as one that is too large, so a check of the
    // upper bound alone would not do for a signed argument.
    EXPECT_EQ(VREColourSchemeColorFromPatchColor(-1), VREColourSchemeColorGrey);
}

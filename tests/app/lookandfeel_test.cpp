// The look and feel's fonts, metrics and drawing of menus.
#include "views/style/font_lato.h"
#include "views/style/lookandfeel.h"

#include <gtest/gtest.h>

namespace {
class LookAndFeelTest : public testing::Test {
protected:
    std::unique_ptr<VRELookAndFeelBase> lookAndFeel =
        MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorYellow});
    juce::Image image{juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType()};

    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get()); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    void drawItem(bool isActive, bool isTicked, bool isHighlighted = false) {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        lookAndFeel->drawPopupMenuItem(g, image.getBounds(), false, isActive, isHighlighted, isTicked, false,
                                       "Light appearance", {}, nullptr, nullptr);
    }

    // The pixels of the tick column (left of the text) drawn in colour, give or take
    // antialiasing.
    int tickPixels(juce::Colour colour) const {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 2; x < 19; ++x) {
                const auto p = image.getPixelAt(x, y);
                n += p.getAlpha() > 200 && std::abs(p.getRed() - colour.getRed()) < 8 &&
                     std::abs(p.getGreen() - colour.getGreen()) < 8 && std::abs(p.getBlue() - colour.getBlue()) < 8;
            }
        return n;
    }

    int maxAlpha() const {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) best = std::max(best, int(image.getPixelAt(x, y).getAlpha()));
        return best;
    }

    // Whether some row is a solid line under most of the text.
    bool hasUnderline() const {
        for (int y = 0; y < image.getHeight(); ++y) {
            int dark = 0;
            for (int x = 20; x < 75; ++x) dark += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
            if (dark > 50) return true;
        }
        return false;
    }
};
} // namespace

TEST_F(LookAndFeelTest, FontsAreBoldLatoAtTheirSizes) {
    juce::ComboBox box;
    juce::TextButton button;
    juce::Slider slider;
    struct Case {
        const char* what;
        juce::Font font;
        float height;
        float kerning;
    };
    box.setSize(100, 20);
    const juce::Font smallBox = lookAndFeel->getComboBoxFont(box);
    box.setSize(100, 40);
    const Case cases[] = {
        {"popup menu", lookAndFeel->getPopupMenuFont(), 14.0f, 0.03f},
        {"slider popup", lookAndFeel->getSliderPopupFont(slider), 14.0f, 0.02f},
        {"combo box 20 high", smallBox, 12.0f, 0.02f},
        {"combo box 40 high", lookAndFeel->getComboBoxFont(box), 16.0f, 0.02f},
        {"button 4 high", lookAndFeel->getTextButtonFont(button, 4), 4.8f, 0.04f},
        {"button 20 high", lookAndFeel->getTextButtonFont(button, 20), 12.0f, 0.04f},
        {"button 40 high", lookAndFeel->getTextButtonFont(button, 40), 15.0f, 0.04f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.font.getHeight(), c.height) << c.what;
        EXPECT_FLOAT_EQ(c.font.getExtraKerningFactor(), c.kerning) << c.what;
        EXPECT_TRUE(c.font.isBold()) << c.what;
        EXPECT_EQ(lookAndFeel->getTypefaceForFont(c.font), VRELookAndFeelFonts::instance().bold) << c.what;
    }
}

TEST_F(LookAndFeelTest, MetricsOverrides) {
    EXPECT_EQ(lookAndFeel->getDefaultMenuBarHeight(), 24);

    // Widths worked out from Lato Bold's own figures: the font height spans its
    // typographic ascent and descent, 1610 + 390 = 2000 units (the font asks for these
    // metrics); "Connect" advances 7504 units, "Import Patch..." 13043, with no kerning
    // pair in either. A text is ceil(height x (advances / 2000 + extra kerning x
    // characters)) pixels wide.
    struct Size {
        bool separator;
        int width, height;
    };
    // Item: the 20-pixel standard height, plus 3; the text at 14 (kerning 0.03) is
    // 97.6 pixels, plus twice the standard height. Separator: the base's 50 by a tenth
    // of the standard height, nothing added.
    for (const Size& c : {Size{false, 98 + 40, 23}, Size{true, 50, 2}}) {
        int w = 0, h = 0;
        lookAndFeel->getIdealPopupMenuItemSize("Import Patch...", c.separator, 20, w, h);
        EXPECT_EQ(w, c.width) << c.separator;
        EXPECT_EQ(h, c.height) << c.separator;
    }

    // Button text height min(15, 0.6 x max(8, height)) with kerning 0.04, plus 10 below
    // 14 pixels, else plus the height.
    struct Fit {
        int height;
        int width;
    };
    const Fit fits[] = {
        {10, 25 + 10}, // text height 6: 24.19
        {13, 32 + 10}, // 7.8: 31.45
        {14, 34 + 14}, // 8.4: 33.87
        {30, 61 + 30}, // 15: 60.48
    };
    juce::TextButton button("Connect");
    for (const Fit& c : fits)
        EXPECT_EQ(lookAndFeel->getTextButtonWidthToFitText(button, c.height), c.width) << c.height;

    juce::ComboBox box;
    juce::Label label;
    box.setSize(150, 30);
    lookAndFeel->positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(1, 1, 125, 28));
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 16.0f);
}

TEST_F(LookAndFeelTest, MenuBarItemColourFollowsItsState) {
    juce::MenuBarComponent bar;
    struct Case {
        bool isMouseOver;
        bool isMenuOpen;
        std::uint32_t fill;
    };
    const Case cases[] = {
        {false, false, 0xFF7A4400}, // bar
        {true, false, 0xFFFFCC00},  // accent dark
        {true, true, 0xFFFFE785},   // accent light: the open menu's title
        {false, true, 0xFFFFE785},
    };
    for (const auto& c : cases) {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        lookAndFeel->drawMenuBarItem(g, 60, 24, 0, "File", c.isMouseOver, c.isMenuOpen, false, bar);
        EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), c.fill) << c.isMouseOver << c.isMenuOpen;
    }
}

TEST_F(LookAndFeelTest, TickedItemIsUnderlinedAndDisabledItemIsFaint) {
    drawItem(true, false);
    EXPECT_FALSE(hasUnderline());
    EXPECT_GT(maxAlpha(), 200);

    drawItem(true, true);
    EXPECT_TRUE(hasUnderline());

    drawItem(false, false);
    const int faint = maxAlpha();
    EXPECT_GT(faint, 0);
    EXPECT_LT(faint, 60); // opacity 0.3 and half alpha
}

TEST_F(LookAndFeelTest, TickedItemHasATickInTheSchemesTextColours) {
    struct Case {
        VREColourScheme scheme;
        bool highlighted;
    } cases[] = {
        {{VREColourSchemeModeLight, VREColourSchemeColorYellow}, false},
        {{VREColourSchemeModeLight, VREColourSchemeColorYellow}, true},
        {{VREColourSchemeModeDark, VREColourSchemeColorBlue}, false},
        {{VREColourSchemeModeDark, VREColourSchemeColorBlue}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.scheme.mode) << (c.highlighted ? ", highlighted" : ""));
        lookAndFeel = MakeVRELookAndFeel(c.scheme);
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        const auto ink = lookAndFeel->findColour(c.highlighted ? juce::PopupMenu::highlightedTextColourId
                                                               : juce::PopupMenu::textColourId);
        drawItem(true, true, c.highlighted);
        EXPECT_GT(tickPixels(ink), 10) << "a ticked item shows a tick";
        drawItem(true, false, c.highlighted);
        EXPECT_EQ(tickPixels(ink), 0) << "an unticked item leaves the column empty";
    }
}

TEST_F(LookAndFeelTest, SeparatorIsTwoThinRows) {
    juce::Graphics g(image);
    lookAndFeel->drawPopupMenuItem(g, {0, 0, 100, 10}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    EXPECT_EQ(image.getPixelAt(50, 4).getARGB(), 0x33000000u);
    EXPECT_EQ(image.getPixelAt(50, 5).getAlpha(), 0x66);
    EXPECT_EQ(image.getPixelAt(50, 5).getRed(), 0xFF);
    EXPECT_EQ(image.getPixelAt(2, 4).getAlpha(), 0); // inset by 5
    EXPECT_EQ(image.getPixelAt(50, 3).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 6).getAlpha(), 0);
}

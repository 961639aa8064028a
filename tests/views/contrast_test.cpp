// The contrast ratio of two colours, checked against pairs whose ratios are published with
// the rule, and the composition of a translucent colour over its background.
#include "views/style/contrast.h"

#include <gtest/gtest.h>

TEST(Contrast, KnownPairs) {
    const struct {
        std::uint32_t a, b;
        double ratio;
    } cases[] = {
        {0xFF000000, 0xFFFFFFFF, 21.0},  // black on white, the most
        {0xFFFFFFFF, 0xFF000000, 21.0},  // either order
        {0xFF3A3A3A, 0xFF3A3A3A, 1.0},   // the same colour, the least
        {0xFF777777, 0xFFFFFFFF, 4.48},  // the grey just below the text minimum
        {0xFF767676, 0xFFFFFFFF, 4.54},  // and the one just above
        {0xFFFF0000, 0xFFFFFFFF, 4.00},  //
        {0xFF0000FF, 0xFFFFFFFF, 8.59},  //
        {0xFF00FF00, 0xFF000000, 15.30}, //
        {0xFFFFFF00, 0xFFFFFFFF, 1.07},  // yellow on white hardly shows
        {0x00000000, 0xFFFFFFFF, 21.0},  // alpha is not looked at
        {0xFF010101, 0xFF000000, 1.006}, // the linear part of the curve near black
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VREContrastRatio(c.a, c.b), c.ratio, 0.005) << std::hex << c.a << " on " << c.b;
    EXPECT_DOUBLE_EQ(VRERelativeLuminance(0xFFFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(VRERelativeLuminance(0xFF000000), 0.0);
    EXPECT_NEAR(VRERelativeLuminance(0xFF808080), 0.2159, 0.0001);
    EXPECT_LT(VREContrastRatio(0xFF777777, 0xFFFFFFFF), VREContrastMinimumText);
    EXPECT_GE(VREContrastRatio(0xFF767676, 0xFFFFFFFF), VREContrastMinimumText);
}

TEST(Contrast, TranslucentColoursComposeOverTheirBackground) {
    const struct {
        std::uint32_t top, bottom, expected;
    } cases[] = {
        {0xFF123456, 0xFFFFFFFF, 0xFF123456}, // opaque: the top
        {0x00123456, 0xFFABCDEF, 0xFFABCDEF}, // transparent: the bottom
        {0x80000000, 0xFFFFFFFF, 0xFF7F7F7F}, // half black over white
        {0x80FFFFFF, 0xFF000000, 0xFF808080}, // half white over black
        {0x40FF0000, 0xFF0000FF, 0xFF4000BF}, // a quarter red over blue
        {0x80FFFFFF, 0x00000000, 0x80FFFFFF}, // over nothing: as translucent as it was
        {0x80FFFFFF, 0x80000000, 0xC0AAAAAA}, // over a translucent colour
        {0x00FFFFFF, 0x00000000, 0x00000000}, //
    };
    for (const auto& c : cases) EXPECT_EQ(VREColourOver(c.top, c.bottom), c.expected) << std::hex << c.top;
    // A faint label is judged by what is drawn: 40 % black on white reads poorly.
    EXPECT_LT(VREContrastRatio(VREColourOver(0x66000000, 0xFFFFFFFF), 0xFFFFFFFF), VREContrastMinimumLargeText);
}

// A colour that reads poorly is moved toward black or white just far enough, keeping its hue.
TEST(Contrast, ReadableColoursMoveTheLeastWayAndKeepTheirHue) {
    const struct {
        std::uint32_t colour, background;
        double minimum;
    } cases[] = {
        {0xFF000000, 0xFFFFFFFF, 4.5}, // already readable: as it is
        {0xFFFFCC00, 0xFFFFFFFF, 3.0}, // yellow on white darkens
        {0xFFE851B9, 0xFFFFFFFF, 3.0}, // pink on white
        {0xFFDF6461, 0xFFA40905, 4.5}, // a light red on a dark red lightens
        {0xFFFFE785, 0xFFFFCC00, 4.5}, // a light yellow on yellow darkens (white cannot reach it)
        {0xFF888888, 0xFF3A3A3A, 4.5}, // grey on the dark background lightens
        {0x80FFCC00, 0xFFFFFFFF, 3.0}, // alpha is kept
    };
    for (const auto& c : cases) {
        const std::uint32_t r = VREColourReadableOn(c.colour, c.background, c.minimum);
        EXPECT_GE(VREContrastRatio(r, c.background), c.minimum) << std::hex << c.colour;
        EXPECT_EQ(r >> 24, c.colour >> 24);
        if (VREContrastRatio(c.colour, c.background) >= c.minimum) {
            EXPECT_EQ(r, c.colour);
            continue;
        }
        // One step less would not do: the move is the least.
        const bool darker = VRERelativeLuminance(r) < VRERelativeLuminance(c.colour);
        const std::uint32_t pole = darker ? 0xFF000000 : 0xFFFFFFFF;
        const std::uint32_t unmoved = c.colour | 0xFF000000;
        int step = 0;
        while (step < 255 &&
               (VREColourOver((std::uint32_t(step) << 24) | (pole & 0xFFFFFF), unmoved) & 0xFFFFFF) != (r & 0xFFFFFF))
            ++step;
        ASSERT_LT(step, 255) << std::hex << c.colour;
        EXPECT_LT(
            VREContrastRatio(VREColourOver((std::uint32_t(step - 1) << 24) | (pole & 0xFFFFFF), unmoved), c.background),
            c.minimum);
        // The channels keep their order: the hue stays.
        const int R = (r >> 16) & 0xFF, G = (r >> 8) & 0xFF, B = r & 0xFF;
        const int R0 = (c.colour >> 16) & 0xFF, G0 = (c.colour >> 8) & 0xFF, B0 = c.colour & 0xFF;
        EXPECT_EQ(R >= G, R0 >= G0);
        EXPECT_EQ(G >= B, G0 >= B0);
    }
    // Nothing reaches 21 on a mid grey: the pole is as far as it goes.
    EXPECT_EQ(VREColourReadableOn(0xFF777777, 0xFF777777, 21.0), 0xFF000000u);
}

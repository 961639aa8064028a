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

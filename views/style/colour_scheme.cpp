#include "views/style/colour_scheme.h"

#include "views/style/contrast.h"

#include <algorithm>

// The mode's value is the row index, so the rows must stay in the order of the mode enum. Each
// entry is fully opaque.
const std::uint32_t VREColourSchemeModeColours[VREColourSchemeModeCount][VREColourSchemeModeShadeCount] = {
    // light
    {0xFFFFFFFF, 0xFFEEEEEE, 0xFFCCCCCC, 0xFFD8D8D8, 0xFF888888, 0xFFD6D6D6, 0xFF000000, 0xFF444444, 0xFFAAAAAA,
     0xFFCCCCCC, 0xFF888888},
    // dark
    {0xFF3A3A3A, 0xFF444444, 0xFF666666, 0xFF555555, 0xFF888888, 0xFF666666, 0xFFFFFFFF, 0xFFCCCCCC, 0xFF666666,
     0xFF666666, 0xFFCCCCCC},
};

// Indexed by mode, accent colour and shade, so rows must follow the enum's order. Apart from grey,
// the last two shades repeat the control pair (shades 6 and 7) of a partner colour: red with
// green, orange with violet, yellow with blue, teal with pink. Change such a pair in both rows.
// Shades 0 to 5 are the same in both modes except for grey, and yellow alone has black text on its
// dark and light shades.
const std::uint32_t
    VREColourSchemeColorColours[VREColourSchemeModeCount][VREColourSchemeColorCount][VREColourSchemeColorShadeCount] = {
        {
            // light
            /* grey   */ {0xFF666666, 0xFFFFFFFF, 0xFF888888, 0xFFFFFFFF, 0xFF444444, 0xFFFFFFFF, 0xFF888888,
                          0xFF333333, 0xFF000033, 0xFF000088},
            /* red    */
            {0xFFA40905, 0xFFFFFFFF, 0xFFDF6461, 0xFFFFFFFF, 0xFF440200, 0xFFFFFFFF, 0xFFBB1611, 0xFFFF8B88, 0xFF1C804C,
             0xFF42A772},
            /* orange */
            {0xFFDA4600, 0xFFFFFFFF, 0xFFF69244, 0xFFFFFFFF, 0xFF7E2C03, 0xFFFFFFFF, 0xFFBC5303, 0xFFF69244, 0xFF4C2292,
             0xFF9B68F0},
            /* yellow */
            {0xFFFFCC00, 0xFF000000, 0xFFFFE785, 0xFF000000, 0xFF7A4400, 0xFFFFFFFF, 0xFFAB6000, 0xFFFFCC00, 0xFF0081BA,
             0xFF00B1FF},
            /* green  */
            {0xFF1C804C, 0xFFFFFFFF, 0xFF42A772, 0xFFFFFFFF, 0xFF194F33, 0xFFFFFFFF, 0xFF1C804C, 0xFF42A772, 0xFFBB1611,
             0xFFFF8B88},
            /* teal   */
            {0xFF016F77, 0xFFFFFFFF, 0xFF05B5C1, 0xFFFFFFFF, 0xFF00393D, 0xFFFFFFFF, 0xFF0A9DA7, 0xFF80E1E7, 0xFF9E1172,
             0xFFE851B9},
            /* blue   */
            {0xFF006D9D, 0xFFFFFFFF, 0xFF008ECD, 0xFFFFFFFF, 0xFF003E59, 0xFFFFFFFF, 0xFF0081BA, 0xFF00B1FF, 0xFFAB6000,
             0xFFFFCC00},
            /* violet */
            {0xFF4C2292, 0xFFFFFFFF, 0xFF7746C9, 0xFFFFFFFF, 0xFF2B1058, 0xFFFFFFFF, 0xFF4C2292, 0xFF9B68F0, 0xFFBC5303,
             0xFFF69244},
            /* pink   */
            {0xFF9E1172, 0xFFFFFFFF, 0xFFE851B9, 0xFFFFFFFF, 0xFF42052F, 0xFFFFFFFF, 0xFF9E1172, 0xFFE851B9, 0xFF0A9DA7,
             0xFF80E1E7},
        },
        {
            // dark
            /* grey   */ {0xFF888888, 0xFFFFFFFF, 0xFF666666, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFC0C0C0,
                          0xFFDEDEDE, 0xFFDEDEDE, 0xFFC0C0C0},
            /* red    */
            {0xFFA40905, 0xFFFFFFFF, 0xFFDF6461, 0xFFFFFFFF, 0xFF440200, 0xFFFFFFFF, 0xFFFFA6A4, 0xFFD73935, 0xFF7FF6B7,
             0xFF1EB365},
            /* orange */
            {0xFFDA4600, 0xFFFFFFFF, 0xFFF69244, 0xFFFFFFFF, 0xFF7E2C03, 0xFFFFFFFF, 0xFFFFC190, 0xFFF78048, 0xFFC6A5FF,
             0xFF8E4FF8},
            /* yellow */
            {0xFFFFCC00, 0xFF000000, 0xFFFFE785, 0xFF000000, 0xFF7A4400, 0xFFFFFFFF, 0xFFFFF1B7, 0xFFFFCC00, 0xFF9AE0FF,
             0xFF00B1FF},
            /* green  */
            {0xFF1C804C, 0xFFFFFFFF, 0xFF42A772, 0xFFFFFFFF, 0xFF194F33, 0xFFFFFFFF, 0xFF7FF6B7, 0xFF1EB365, 0xFFFFA6A4,
             0xFFD73935},
            /* teal   */
            {0xFF016F77, 0xFFFFFFFF, 0xFF05B5C1, 0xFFFFFFFF, 0xFF00393D, 0xFFFFFFFF, 0xFF45EBF6, 0xFF05A5B0, 0xFFFFAFE6,
             0xFFD33AA4},
            /* blue   */
            {0xFF006D9D, 0xFFFFFFFF, 0xFF008ECD, 0xFFFFFFFF, 0xFF003E59, 0xFFFFFFFF, 0xFF9AE0FF, 0xFF00B1FF, 0xFFFFF1B7,
             0xFFFFCC00},
            /* violet */
            {0xFF4C2292, 0xFFFFFFFF, 0xFF7746C9, 0xFFFFFFFF, 0xFF2B1058, 0xFFFFFFFF, 0xFFC6A5FF, 0xFF8E4FF8, 0xFFFFC190,
             0xFFF78048},
            /* pink   */
            {0xFF9E1172, 0xFFFFFFFF, 0xFFE851B9, 0xFFFFFFFF, 0xFF42052F, 0xFFFFFFFF, 0xFFFFAFE6, 0xFFD33AA4, 0xFF45EBF6,
             0xFF05A5B0},
        },
};

// Needs one entry per colour: a missing last entry would still compile and silently become 0,
// which is grey.
const VREColourSchemeColor VREColourSchemeColorForPatchColor[VREColourSchemeColorCount] = {
    VREColourSchemeColorGrey,   VREColourSchemeColorRed,    VREColourSchemeColorOrange,
    VREColourSchemeColorYellow, VREColourSchemeColorGreen,  VREColourSchemeColorTeal,
    VREColourSchemeColorBlue,   VREColourSchemeColorViolet, VREColourSchemeColorPink,
};

VREColourSchemeColor VREColourSchemeColorFromPatchColor(int patchColour) {
    // Tested on both sides because the value is a signed int. 8 still gives pink, while 9 and -1
    // give grey; clamping would have turned 9 into pink.
    if (patchColour < 0 || patchColour >= VREColourSchemeColorCount) return VREColourSchemeColorGrey;
    return VREColourSchemeColorForPatchColor[patchColour];
}

// count must be at least 1, or the upper bound falls below the lower one, which std::clamp does
// not allow.
static int clampIndex(int index, int count) { return std::clamp(index, 0, count - 1); }

// The mode is clamped too, since an enum stored in a byte can hold values without a name. Index 20
// gives the last shade, 10, and index -1 gives shade 0.
std::uint32_t VREColourSchemeModeColour(VREColourSchemeMode mode, int index) {
    return VREColourSchemeModeColours[clampIndex(mode, VREColourSchemeModeCount)]
                                     [clampIndex(index, VREColourSchemeModeShadeCount)];
}

namespace {
// What each accent shade must stand out from, and by how much. The shades of the colour
// areas (dark, light, bar) are the scheme and stay as they are; the text on each that falls
// short takes black or white, whichever reads on it (as yellow's tables already have it). A
// shade drawn on the mode's background (text 4.5, a knob's arcs and marks 3) that falls short
// is made darker or lighter by the least amount that reaches the ratio, keeping its hue.
enum class Against : std::uint8_t { nothing, shade, background };
struct ShadeRule {
    Against against;
    std::uint8_t shade; // the accent shade it is drawn on
    double minimum;
};
const ShadeRule shadeRules[VREColourSchemeColorShadeCount] = {
    {Against::nothing, 0, 0.0},                            // dark
    {Against::shade, 0, VREContrastMinimumText},           // its text
    {Against::nothing, 0, 0.0},                            // light
    {Against::shade, 2, VREContrastMinimumText},           // its text
    {Against::nothing, 0, 0.0},                            // bar
    {Against::shade, 4, VREContrastMinimumText},           // its text
    {Against::background, 0, VREContrastMinimumText},      // control: a destination's module name
    {Against::background, 0, VREContrastMinimumLargeText}, // highlight: a knob's value arc
    {Against::background, 0, VREContrastMinimumLargeText}, // contrasting dark: a lit knob's pointer
    {Against::background, 0, VREContrastMinimumLargeText}, // contrasting light: a lit knob's arc
};
} // namespace

std::uint32_t VREColourSchemeTableShade(VREColourSchemeMode mode, VREColourSchemeColor colour, int shade) {
    return VREColourSchemeColorColours[clampIndex(mode, VREColourSchemeModeCount)][clampIndex(
        colour, VREColourSchemeColorCount)][clampIndex(shade, VREColourSchemeColorShadeCount)];
}

std::uint32_t VREColourSchemeAccentShade(VREColourSchemeMode mode, VREColourSchemeColor colour, int shade) {
    shade = clampIndex(shade, VREColourSchemeColorShadeCount);
    const ShadeRule& rule = shadeRules[shade];
    const std::uint32_t own = VREColourSchemeTableShade(mode, colour, shade);
    switch (rule.against) {
        case Against::nothing:
            return own;
        case Against::shade: {
            const std::uint32_t under = VREColourSchemeTableShade(mode, colour, rule.shade);
            return VREContrastRatio(own, under) >= rule.minimum ? own : VREContrastPole(under);
        }
        case Against::background:
            return VREColourReadableOn(own, VREColourSchemeModeColour(mode, 0), rule.minimum);
    }
    return own;
}

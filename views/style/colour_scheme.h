#pragma once

#include <cstdint>

// Light or dark drawing.
enum VREColourSchemeMode : std::uint8_t {
    VREColourSchemeModeLight = 0,
    VREColourSchemeModeDark = 1,
};

// The accent colour; its values equal a patch's colour value.
enum VREColourSchemeColor : std::uint8_t {
    VREColourSchemeColorGrey = 0,
    VREColourSchemeColorRed,
    VREColourSchemeColorOrange,
    VREColourSchemeColorYellow,
    VREColourSchemeColorGreen,
    VREColourSchemeColorTeal,
    VREColourSchemeColorBlue,
    VREColourSchemeColorViolet,
    VREColourSchemeColorPink,
};

constexpr int VREColourSchemeModeCount = 2;
constexpr int VREColourSchemeColorCount = 9;
constexpr int VREColourSchemeModeShadeCount = 11;
constexpr int VREColourSchemeColorShadeCount = 10;

struct VREColourScheme {
    VREColourSchemeMode mode = VREColourSchemeModeLight;
    VREColourSchemeColor colour = VREColourSchemeColorGrey;
};

inline bool operator==(VREColourScheme a, VREColourScheme b) { return a.mode == b.mode && a.colour == b.colour; }
inline bool operator!=(VREColourScheme a, VREColourScheme b) { return !(a == b); }

// ARGB colours of each mode: background, field, separator, outline, shades 4 and 5, text,
// secondary text, shades 8 and 9, scroll bar.
extern const std::uint32_t VREColourSchemeModeColours[VREColourSchemeModeCount][VREColourSchemeModeShadeCount];

// ARGB shades of each accent colour in each mode: dark and its text, light and its text,
// bar and its text, control and its highlight, contrasting dark and light.
extern const std::uint32_t VREColourSchemeColorColours[VREColourSchemeModeCount][VREColourSchemeColorCount]
                                                      [VREColourSchemeColorShadeCount];

// A patch's colour value to the accent colour (entry i is i).
extern const VREColourSchemeColor VREColourSchemeColorForPatchColor[VREColourSchemeColorCount];

// Accent colour for a patch colour byte; values outside the table give grey.
VREColourSchemeColor VREColourSchemeColorFromPatchColor(int patchColour);

// One mode colour or accent shade; out-of-range indices are clamped to the table.
std::uint32_t VREColourSchemeModeColour(VREColourSchemeMode mode, int index);
// The accent shade as drawn: the table's, or, where it would not stand out, black or white
// for text on another shade, and a darker or lighter one on the background (colour_scheme.cpp).
std::uint32_t VREColourSchemeAccentShade(VREColourSchemeMode mode, VREColourSchemeColor colour, int shade);
// The accent shade as the table has it.
std::uint32_t VREColourSchemeTableShade(VREColourSchemeMode mode, VREColourSchemeColor colour, int shade);

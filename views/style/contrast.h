#pragma once
// How well one colour reads on another, by the WCAG rule that accessibility checkers use:
// the ratio of the two colours' relative luminances (each plus 0.05), from 1 (the same
// colour) to 21 (black on white). Text wants 4.5 or more; large or bold text and the parts
// of a control 3 or more. Colours are 0xAARRGGBB sRGB values as the colour schemes store
// them. Plain C++, so that the schemes' tables and rendered pixels can both be checked.

#include <cstdint>

constexpr double VREContrastMinimumText = 4.5;
constexpr double VREContrastMinimumLargeText = 3.0;

// Relative luminance 0..1 of an sRGB colour (alpha ignored).
double VRERelativeLuminance(std::uint32_t argb);

// The contrast ratio of two colours, the same in either order (alpha ignored: compose a
// translucent colour over its background first).
double VREContrastRatio(std::uint32_t a, std::uint32_t b);

// top drawn over bottom with top's alpha, per sRGB channel as the renderer blends, rounded
// to the nearest value; the result is opaque when bottom is, and fully transparent only
// when both are.
std::uint32_t VREColourOver(std::uint32_t top, std::uint32_t bottom);

// Black or white, whichever stands out more from background (alpha ignored, opaque result).
std::uint32_t VREContrastPole(std::uint32_t background);

// colour moved toward black or white (whichever stands out more from background) by the
// least amount that makes the two reach minimum, or all the way when even that falls
// short; a colour that already reaches it is returned as it is. The move is a straight
// sRGB mix, so the colour keeps its hue and only grows darker or lighter.
std::uint32_t VREColourReadableOn(std::uint32_t colour, std::uint32_t background, double minimum);

#include "views/style/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear_channel(std::uint32_t byte) {
    const double c = double(byte & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double VRERelativeLuminance(std::uint32_t argb) {
    return 0.2126 * linear_channel(argb >> 16) + 0.7152 * linear_channel(argb >> 8) + 0.0722 * linear_channel(argb);
}

double VREContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = VRERelativeLuminance(a);
    const double lb = VRERelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t VREColourOver(std::uint32_t top, std::uint32_t bottom) {
    // Straight (not premultiplied) alpha: the bottom shows through by its own alpha.
    const std::uint32_t ta = top >> 24;
    const std::uint32_t ba = (bottom >> 24) * (255 - ta); // in 255ths of 255ths
    const std::uint32_t total = ta * 255 + ba;            // the result's alpha, likewise
    if (total == 0) return 0;
    std::uint32_t out = ((total + 127) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t t = (top >> shift) & 0xFF;
        const std::uint32_t b = (bottom >> shift) & 0xFF;
        out |= ((t * ta * 255 + b * ba + total / 2) / total) << shift;
    }
    return out;
}

std::uint32_t VREContrastPole(std::uint32_t background) {
    return VREContrastRatio(0xFF000000, background) >= VREContrastRatio(0xFFFFFFFF, background) ? 0xFF000000
                                                                                                : 0xFFFFFFFF;
}

std::uint32_t VREColourReadableOn(std::uint32_t colour, std::uint32_t background, double minimum) {
    if (VREContrastRatio(colour, background) >= minimum) return colour;
    const std::uint32_t pole =
        VREContrastRatio(0xFF000000, background) >= VREContrastRatio(0xFFFFFFFF, background) ? 0xFF000000 : 0xFFFFFFFF;
    // The ratio need not grow steadily along the way (a colour on the pole's side of the
    // background first passes it), so the steps are tried in order, one per byte value.
    for (std::uint32_t step = 1; step < 255; ++step) {
        const std::uint32_t mixed = VREColourOver((step << 24) | (pole & 0xFFFFFF), colour | 0xFF000000);
        if (VREContrastRatio(mixed, background) >= minimum) return (colour & 0xFF000000) | (mixed & 0xFFFFFF);
    }
    return (colour & 0xFF000000) | (pole & 0xFFFFFF);
}

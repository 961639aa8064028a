#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

// The four Lato faces, each the complete TrueType file, compiled in at build time.
extern const unsigned char font_lato_regular[];
extern const std::uint32_t font_lato_regular_size;
extern const unsigned char font_lato_italic[];
extern const std::uint32_t font_lato_italic_size;
extern const unsigned char font_lato_bold[];
extern const std::uint32_t font_lato_bold_size;
extern const unsigned char font_lato_bolditalic[];
extern const std::uint32_t font_lato_bolditalic_size;

// True when the bytes hold a TrueType font whose table directory and 'head' table lie within
// them. The font loader does not check its input, so nothing else may reach it.
bool VREFontDataIsUsable(const void* data, std::size_t size);

// A typeface from font bytes, or null when the bytes are not usable.
juce::Typeface::Ptr VRECreateTypefaceFromFontData(const void* data, std::size_t size);

// The embedded faces, loaded once on first use and kept until the process ends.
class VRELookAndFeelFonts {
public:
    static VRELookAndFeelFonts& instance();

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr italic;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr boldItalic;

private:
    VRELookAndFeelFonts();
};

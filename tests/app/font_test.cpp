// Embedded typefaces: the bytes are the shipped files, bad bytes never reach the loader, and
// text of the default family is drawn in Lato.
#include "views/style/font_lato.h"
#include "views/style/lookandfeel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Ties an embedded array to the file it must equal and to the style name its typeface must report.
struct Face {
    const char* file;
    const unsigned char* data;
    std::uint32_t size;
    const char* style;
};

// The order matters: LoadedFacesAreLatoInTheirStyles pairs these entries by index with its own
// list of typefaces.
const Face faces[] = {
    {"Lato-Regular.ttf", font_lato_regular, font_lato_regular_size, "Regular"},
    {"Lato-Italic.ttf", font_lato_italic, font_lato_italic_size, "Italic"},
    {"Lato-Bold.ttf", font_lato_bold, font_lato_bold_size, "Bold"},
    {"Lato-BoldItalic.ttf", font_lato_bolditalic, font_lato_bolditalic_size, "Bold Italic"},
};

// A writable copy, so a test can damage bytes without touching the embedded array.
std::vector<unsigned char> regularCopy() {
    return std::vector<unsigned char>(font_lato_regular, font_lato_regular + font_lato_regular_size);
}

// Writes the high byte first, as font files store numbers: the shifts run 24, 16, 8, 0. The caller
// must leave four bytes free from `at`.
void putBE32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Offset of the table directory record of `tag`.
std::size_t tableRecord(const std::vector<unsigned char>& bytes, const char* tag) {
    // The table count is a big-endian 16-bit number at byte 4: bytes 00 12 (hex) give 18 tables.
    const std::size_t numTables = std::size_t((bytes[4] << 8) | bytes[5]);
    for (std::size_t i = 0; i < numTables; ++i) {
        // Records of 16 bytes follow a 12-byte header, so record 2 starts at 44. Within a record
        // the tag is at 0, the table's offset at 8 and its length at 12.
        const std::size_t record = 12 + 16 * i;
        if (std::equal(tag, tag + 4, bytes.begin() + std::ptrdiff_t(record))) return record;
    }
    // No record can start before byte 12, so 0 is free to mean "not found".
    return 0;
}

juce::Image render(const juce::Font& font, const juce::String& text) {
    // A cleared image of the software type keeps the pixels independent of the platform's native
    // renderer.
    juce::Image image(juce::Image::ARGB, 200, 30, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

// Walks the bounds of `a`, so both images must have the same size; those from render are both 200
// by 30.
bool sameImage(const juce::Image& a, const juce::Image& b) {
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
}
} // namespace

TEST(EmbeddedFonts, ArraysHoldTheShippedFilesWhole) {
    for (const auto& face : faces) {
        juce::MemoryBlock file;
        ASSERT_TRUE(juce::File(VRE_FONT_DIR).getChildFile(face.file).loadFileAsData(file)) << face.file;
        EXPECT_EQ(file.getSize(), face.size) << face.file;
        EXPECT_TRUE(file.matches(face.data, face.size)) << face.file;
        // The counterpart of the damage test: a check that refused everything would fail here.
        EXPECT_TRUE(VREFontDataIsUsable(face.data, face.size)) << face.file;
    }
}

TEST(EmbeddedFonts, LoadedFacesAreLatoInTheirStyles) {
    auto& fonts = VRELookAndFeelFonts::instance();
    // Same order as `faces`: regular, italic, bold, bold italic.
    const juce::Typeface::Ptr loaded[] = {fonts.regular, fonts.italic, fonts.bold, fonts.boldItalic};
    for (std::size_t i = 0; i < std::size(faces); ++i) {
        ASSERT_NE(loaded[i], nullptr) << faces[i].file;
        EXPECT_EQ(loaded[i]->getName(), "Lato");
        EXPECT_EQ(loaded[i]->getStyle(), faces[i].style);
    }
}

// Each case changes one thing in a fresh copy of a good font, so a failure points at one kind of
// damage.
TEST(EmbeddedFonts, DamagedFontBytesAreRejectedBeforeLoading) {
    const auto good = regularCopy();
    const std::size_t head = tableRecord(good, "head");
    // With a record offset of 0, the edits below would hit the file header instead of the head
    // record.
    ASSERT_NE(head, 0u);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"shorter than the offset table", std::vector<unsigned char>(good.begin(), good.begin() + 11)});
    // 40 bytes hold the header and one whole record (12 + 16 = 28), then only 12 bytes of the
    // second.
    cases.push_back({"directory cut off", std::vector<unsigned char>(good.begin(), good.begin() + 40)});
    cases.push_back(
        {"file cut in half", std::vector<unsigned char>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))});
    {
        auto b = good;
        putBE32(b, 0, 0x4F54544F); // 'OTTO': not TrueType outlines
        cases.push_back({"wrong version", b});
    }
    {
        auto b = good;
        b[4] = 0;
        b[5] = 0;
        cases.push_back({"no tables", b});
    }
    {
        auto b = good;
        // The offset itself still lies inside the file; only offset plus length shows that the
        // table runs past the end.
        putBE32(b, head + 8, std::uint32_t(b.size()) - 10);
        cases.push_back({"head table beyond the end", b});
    }
    {
        auto b = good;
        // Reads where the head table starts, because the magic number lies in the table, 12 bytes
        // in, not in its directory record.
        const std::uint32_t offset = (std::uint32_t(b[head + 8]) << 24) | (std::uint32_t(b[head + 9]) << 16) |
                                     (std::uint32_t(b[head + 10]) << 8) | b[head + 11];
        putBE32(b, offset + 12, 0x12345678);
        cases.push_back({"head magic number wrong", b});
    }
    {
        auto b = good;
        // Added in 32 bits, this length wraps: offset 0x1000 would give an end of 0xFF0, which
        // looks valid.
        putBE32(b, tableRecord(b, "glyf") + 12, 0xFFFFFFF0);
        cases.push_back({"glyph table length overflows", b});
    }
    {
        auto b = good;
        // Only the tag changes, so the record stays well formed but a search for "head" finds
        // nothing.
        b[head] = 'x';
        cases.push_back({"no head table", b});
    }

    for (const auto& c : cases) {
        EXPECT_FALSE(VREFontDataIsUsable(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(VRECreateTypefaceFromFontData(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    }
    // The size is plausible here, so the null pointer itself must be the reason to refuse.
    EXPECT_FALSE(VREFontDataIsUsable(nullptr, 100));
    EXPECT_NE(VRECreateTypefaceFromFontData(good.data(), good.size()), nullptr);
}

TEST(EmbeddedFonts, DefaultFamilyResolvesToLatoByStyle) {
    const auto lookAndFeel = MakeVRELookAndFeel({});
    auto& fonts = VRELookAndFeelFonts::instance();
    struct Case {
        int style;
        juce::Typeface::Ptr expected;
    };
    // The last case adds the underline flag, which must not affect the choice of face.
    const Case cases[] = {
        {juce::Font::plain, fonts.regular},
        {juce::Font::bold, fonts.bold},
        {juce::Font::italic, fonts.italic},
        {juce::Font::bold | juce::Font::italic, fonts.boldItalic},
        {juce::Font::bold | juce::Font::underlined, fonts.bold},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookAndFeel->getTypefaceForFont(juce::Font(14.0f, c.style)), c.expected) << c.style;

    // Another family is left to the system.
    const juce::Font other("DejaVu Sans", 14.0f, juce::Font::bold);
    // Only rules out the embedded bold face, so the result does not depend on which fonts the
    // system has.
    EXPECT_NE(lookAndFeel->getTypefaceForFont(other), fonts.bold);
}

TEST(EmbeddedFonts, LabelsRenderInLatoNotASystemFont) {
    auto lookAndFeel = MakeVRELookAndFeel({});
    // A font made without a family name gets its typeface from the default look and feel, so this
    // must precede any measuring or drawing.
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    auto& fonts = VRELookAndFeelFonts::instance();
    const juce::String text = "Velorin Editor 42";

    // The same face reached by two routes: through the default family, and straight from the
    // embedded typeface.
    struct Case {
        juce::Font viaDefault;
        juce::Font direct;
    };
    const Case cases[] = {
        {juce::Font(14.0f, juce::Font::bold), juce::Font(fonts.bold).withHeight(14.0f)},
        {juce::Font(12.0f, juce::Font::plain), juce::Font(fonts.regular).withHeight(12.0f)},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.viaDefault.getStringWidthFloat(text), c.direct.getStringWidthFloat(text));
        EXPECT_TRUE(sameImage(render(c.viaDefault, text), render(c.direct, text)));
    }
    // Bold and regular really differ, so the comparison above can tell faces apart.
    EXPECT_FALSE(
        sameImage(render(cases[0].viaDefault, text), render(juce::Font(fonts.regular).withHeight(14.0f), text)));

    // JUCE does not own the default, so it is cleared before `lookAndFeel` is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(EmbeddedFonts, RebuildingTheLookAndFeelReusesTheFaces) {
    const auto light = MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorGrey});
    const auto dark = MakeVRELookAndFeel({VREColourSchemeModeDark, VREColourSchemeColorRed});
    const juce::Font bold(14.0f, juce::Font::bold);
    // Compares pointers: both schemes must hand out the same typeface object, not equal copies.
    EXPECT_EQ(light->getTypefaceForFont(bold).get(), dark->getTypefaceForFont(bold).get());
    EXPECT_EQ(light->getTypefaceForFont(juce::Font(12.0f)).get(), dark->getTypefaceForFont(juce::Font(12.0f)).get());
}

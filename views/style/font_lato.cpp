/*
 * Checks embedded font bytes before JUCE loads them and keeps the resulting faces in one shared
 * object. The first call to instance() builds the regular, italic, bold and bold italic faces, and
 * each passes through VREFontDataIsUsable on its way to createSystemTypefaceFor. A face whose
 * bytes fail the check is a null pointer, so code that uses a face must allow for null.
 */
#include "views/style/font_lato.h"

namespace {
std::uint32_t readBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t readBE16(const unsigned char* p) { return std::uint16_t((p[0] << 8) | p[1]); }

constexpr std::size_t offsetTableSize = 12;
constexpr std::size_t tableRecordSize = 16;
constexpr std::size_t headTableMinSize = 54;
constexpr std::uint32_t headMagicNumber = 0x5F0F3CF5;
} // namespace

bool VREFontDataIsUsable(const void* data, std::size_t size) {
    if (data == nullptr || size < offsetTableSize) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::uint32_t version = readBE32(bytes);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */) return false;
    const std::size_t numTables = readBE16(bytes + 4);
    // The whole directory has to fit before the loop reads a record from it: 10 tables need 12 +
    // 10 * 16 = 172 bytes.
    if (numTables == 0 || offsetTableSize + numTables * tableRecordSize > size) return false;

    bool headFound = false;
    for (std::size_t i = 0; i < numTables; ++i) {
        const unsigned char* record = bytes + offsetTableSize + i * tableRecordSize;
        // The file stores both fields as 32-bit numbers; adding them as 64-bit values keeps the
        // sum from wrapping round and passing the size check.
        const std::uint64_t offset = readBE32(record + 8);
        const std::uint64_t length = readBE32(record + 12);
        if (offset + length > size) return false;
        if (readBE32(record) == 0x68656164 /* 'head' */) {
            // The length test has to come first: it ensures that the four bytes read at offset 12
            // lie inside the table, and so inside the data.
            if (length < headTableMinSize || readBE32(bytes + offset + 12) != headMagicNumber) return false;
            headFound = true;
        }
    }
    return headFound;
}

juce::Typeface::Ptr VRECreateTypefaceFromFontData(const void* data, std::size_t size) {
    if (!VREFontDataIsUsable(data, size)) return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data, size);
}

VRELookAndFeelFonts& VRELookAndFeelFonts::instance() {
    static VRELookAndFeelFonts fonts;
    return fonts;
}

VRELookAndFeelFonts::VRELookAndFeelFonts()
    : regular(VRECreateTypefaceFromFontData(font_lato_regular, font_lato_regular_size)),
      italic(VRECreateTypefaceFromFontData(font_lato_italic, font_lato_italic_size)),
      bold(VRECreateTypefaceFromFontData(font_lato_bold, font_lato_bold_size)),
      boldItalic(VRECreateTypefaceFromFontData(font_lato_bolditalic, font_lato_bolditalic_size)) {}

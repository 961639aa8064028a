// Labels that fit their width: shrink to the floor, then abbreviate, then cut with an
// ellipsis, never wider than the width. A fake font: every character (code point) is 0.6 of
// the size wide.
#include "views/widgets/label_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t code_points(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

float fake_width(const std::string& text, float size) { return float(code_points(text)) * size * 0.6f; }

const char* const ellipsis = "\xE2\x80\xA6";

// Every UTF-8 lead byte followed by all its continuation bytes.
bool whole_characters(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

} // namespace

TEST(LabelFit, ShrinksThenAbbreviatesThenCuts) {
    const struct {
        const char* text;
        float width;
        float size; // expected
        const char* shown;
        bool shortened;
    } cases[] = {
        {"VOLUME", 64, 12, "VOLUME", false},              // fits at the normal size
        {"POSITION", 58, 12, "POSITION", false},          // 57.6 wide
        {"POSITION", 50, 10, "POSITION", false},          // shrunk in half steps: 10.5 is 50.4 wide
        {"POSITION", 43.2f, 9, "POSITION", false},        // down to the floor
        {"POSITION", 40, 12, "POS", true},                // past the floor: abbreviated, at the largest size
        {"V.FOLLOW", 35, 11.5f, "V.FOL", true},           // a word of a dotted label
        {"DAMPING POSITION", 60, 9, "DAMPING POS", true}, // the longest word goes first
        {"DAMPING POSITION", 50, 10, "DAMP POS", true},   // then the next
        {"Velocity", 20, 11, "Vel", true},                // a capitalised word keeps its case
        {"velocity", 20, 11, "vel", true},                //
        {"MTXalt", 30, 12, "MTX2", true},                 // another mix: as the table writes it
        {"VelEnv", 30, 12, "VENV", true},                 //
        {"SAWSWARM", 30, 9, "SAWS\xE2\x80\xA6", true},    // nothing to abbreviate: cut at the floor
        {"MOD.RATE", 27, 9, "MOD\xE2\x80\xA6", true},     // no separator before the ellipsis
        {"POSITION", 5.4f, 9, "\xE2\x80\xA6", true},      // the ellipsis alone
        {"POSITION", 5, 9, "", true},                     // not even that
        {"", 10, 12, "", false},                          //
    };
    for (const auto& c : cases) {
        const VREFittedLabel got = VREFitLabel(c.text, c.width, fake_width, 12.0f, 9.0f);
        EXPECT_EQ(got.text, c.shown) << c.text << " in " << c.width;
        EXPECT_FLOAT_EQ(got.fontSize, c.size) << c.text << " in " << c.width;
        EXPECT_EQ(got.shortened, c.shortened) << c.text << " in " << c.width;
    }
}

// Whatever the width, the result is never wider, its size lies between the floor and the
// normal size, and a cut never splits a character.
TEST(LabelFit, NeverWiderThanTheWidth) {
    const char* const texts[] = {"DAMPING POSITION", "MOD.RATE", "ÉCHO DÉTÉ", "VELOCITY", "TO.PARAM", "X"};
    for (const char* text : texts)
        for (float width = 0.0f; width <= 120.0f; width += 0.75f) {
            const VREFittedLabel got = VREFitLabel(text, width, fake_width, 12.0f, 9.0f);
            EXPECT_LE(fake_width(got.text, got.fontSize), width) << text << " in " << width;
            EXPECT_GE(got.fontSize, 9.0f);
            EXPECT_LE(got.fontSize, 12.0f);
            EXPECT_TRUE(whole_characters(got.text)) << text << " in " << width << ": " << got.text;
        }
}

TEST(LabelFit, TakesTheCallersTableAndSizes) {
    const std::vector<VRELabelAbbreviation> table = {{"CUTOFF", "CUT"}, {"LONGWORD", "LONGWORDS"}};
    // A longer "abbreviation" is never used; a floor above the normal size is the normal size.
    VREFittedLabel got = VREFitLabel("CUTOFF LONGWORD", 40, fake_width, 10.0f, 8.0f, table);
    EXPECT_EQ(got.text, std::string("CUT LON") + ellipsis);
    EXPECT_FLOAT_EQ(got.fontSize, 8.0f);
    got = VREFitLabel("CUTOFF", 30, fake_width, 10.0f, 14.0f, table);
    EXPECT_EQ(got.text, "CUT");
    EXPECT_FLOAT_EQ(got.fontSize, 10.0f);
    // The default table knows the labels that overflow their cells today.
    for (const char* word :
         {"POSITION", "DAMPING", "VELOCITY", "TOPOLOGY", "DISTANCE", "SMOOTH", "CURVE", "VELENV", "MTXalt", "PATCH"}) {
        const VREFittedLabel fitted = VREFitLabel(word, 4 * 0.6f * 9.0f, fake_width, 12.0f, 9.0f);
        EXPECT_TRUE(fitted.shortened);
        EXPECT_EQ(fitted.text.find(ellipsis), std::string::npos) << word << " was cut, not abbreviated";
    }
}

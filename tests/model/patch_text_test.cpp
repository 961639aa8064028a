// Names as UTF-8 within 16 bytes, names shown safely, and the patch clipboard's text.
#include "model/ops.h"
#include "model/patch_text.h"
#include "model/readwrite.h"
#include "model/transaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Builds the expected 16-byte name field: the text, then zeros. A full 16-character name has no
// terminator, which is why the string is made with an explicit length and keeps its zeros in the
// comparison.
std::string field(const char* bytes) {
    char f[16] = {};
    std::memcpy(f, bytes, std::min<size_t>(16, std::strlen(bytes)));
    return std::string(f, 16);
}
} // namespace

TEST(PatchTextTest, NamesKeepOnlyWholeCharacters) {
    struct Case {
        const char* text;
        const char* stored;
    };
    // The limit is counted in bytes, but the cut falls between characters. The degree sign takes
    // two bytes: after 15 letters it would need bytes 16 and 17 and is dropped whole, after 14
    // letters it just fits.
    const Case cases[] = {
        {"Plain", "Plain"},
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},            // 17 letters: the 17th is cut
        {"ABCDEFGHIJKLMNO\xC2\xB0", "ABCDEFGHIJKLMNO"},       // 16 characters, 17 bytes
        {"ABCDEFGHIJKLMN\xC2\xB0", "ABCDEFGHIJKLMN\xC2\xB0"}, // exactly 16 bytes
        {"Bad \xB0 byte", "Bad "},                            // a stray continuation byte ends it
        {"Cut \xE2\x82", "Cut "},                             // a sequence cut short
    };
    for (const auto& c : cases) {
        char f[16];
        // Filling the field with 'x' first shows that the setter zeroes the bytes after the name
        // and doesn't leave old ones behind.
        std::memset(f, 'x', sizeof f);
        synth_patch_set_name_utf8(f, c.text);
        EXPECT_EQ(std::string(f, 16), field(c.stored)) << c.text;
    }
}

TEST(PatchTextTest, StoredNamesAreShownSafely) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    // Printable text and complete UTF-8 pass through, while control characters and invalid bytes
    // become \x and two upper-case hex digits. A sequence cut off by the end of the 16 bytes is
    // dropped instead of escaped.
    const Case cases[] = {
        {"Night Drive", "Night Drive"},
        {"90\xC2\xB0 Warm", "90\xC2\xB0 Warm"},
        {"ABCDEFGHIJKLMNO\xC2", "ABCDEFGHIJKLMNO"}, // 16 bytes ending in half a degree sign
        {"A\x1b[31mB", "A\\x1B[31mB"},
        {"Tab\there\n", "Tab\\x09here\\x0A"},
        {"\xFF\xFE", "\\xFF\\xFE"},
        {std::string(16, 'Z') + "tail", std::string(16, 'Z')}, // no terminator within 16 bytes
    };
    for (const auto& c : cases) {
        // The buffer is four bytes longer than a name field, so "tail" lands directly behind the
        // 16 letters and would show up if the function read too far.
        char f[20] = {};
        std::memcpy(f, c.stored.data(), std::min<size_t>(c.stored.size(), sizeof f));
        EXPECT_EQ(synth_patch_name_display(f), c.shown) << c.stored;
    }
}

TEST(PatchTextTest, Base64RoundTripsAndRefusesWhatIsNotBase64) {
    const uint8_t data[] = {0x00, 0xFF, 0x10, 0x80, 0x7F};
    // Lengths 0 to 5 cover every remainder by 3, and so the endings with no, one and two padding
    // characters, as well as empty input.
    for (uint32_t n = 0; n <= sizeof data; ++n) {
        const std::string text = synth_base64_encode(data, n);
        uint8_t out[8];
        uint32_t size = 0;
        ASSERT_TRUE(synth_base64_decode(text, out, sizeof out, size)) << text;
        ASSERT_EQ(size, n);
        EXPECT_EQ(std::memcmp(out, data, n), 0);
    }
    EXPECT_EQ(synth_base64_encode(reinterpret_cast<const uint8_t*>("Man"), 3), "TWFu");
    EXPECT_EQ(synth_base64_encode(reinterpret_cast<const uint8_t*>("Ma"), 2), "TWE=");
    uint8_t out[8];
    uint32_t size = 0;
    // In order: a character outside the alphabet, a lone character whose 6 bits can't fill a byte,
    // padding after a complete group, data after padding, and too much padding.
    for (const char* bad : {"TW!u", "T", "TWFu=", "TW=u", "TWE==="})
        EXPECT_FALSE(synth_base64_decode(bad, out, sizeof out, size)) << bad;
    // Twelve characters decode to 9 bytes, one more than out can hold. The decoder must refuse
    // instead of returning the first 8.
    EXPECT_FALSE(synth_base64_decode("TWFuTWFuTWFu", out, sizeof out, size)) << "more than the room";
}

TEST(PatchTextTest, ClipboardTextCarriesAWholePatchAndRefusesAnythingLess) {
    synth_patch_t patch = synth_patch_default();
    std::strncpy(patch.name, "Clip", 16);
    const std::string text = synth_patch_clipboard_text(patch);
    synth_patch_t read{};
    ASSERT_TRUE(synth_patch_from_clipboard_text(text, read));
    EXPECT_EQ(std::memcmp(read.param, patch.param, synth_patch_param_size), 0);
    EXPECT_EQ(std::string(read.name), "Clip");

    uint8_t record[synth_patch_write_size];
    synth_patch_write(patch, record);
    // read now holds a good patch. This copy of it shows whether a refused text wrote anything
    // into the output.
    const synth_patch_t untouched = read;
    // One byte less than a reader needs, but still well-formed base64, so the refusal has to come
    // from the size check.
    const std::string truncated = synth_base64_encode(record, synth_patch_read_size - 1);
    std::string wrongHeader = synth_base64_encode(record, synth_patch_write_size);
    // The first base64 character carries the top six bits of the record's first byte, so the size
    // and the encoding stay valid and only the start of the header is wrong.
    wrongHeader[0] = 'Q';
    for (const std::string& bad :
         {std::string(), std::string("not base64 at all"), truncated, text.substr(0, text.size() / 2), wrongHeader}) {
        EXPECT_FALSE(synth_patch_from_clipboard_text(bad, read)) << bad.substr(0, 20);
        // The whole struct is compared, name included: a failed paste must not leave a
        // half-written patch.
        EXPECT_EQ(std::memcmp(&read, &untouched, sizeof read), 0);
    }
}

TEST(PatchTextTest, APastedPatchIsBroughtIntoItsTypesRanges) {
    synth_patch_t patch = synth_patch_default();
    uint8_t record[synth_patch_write_size];
    synth_patch_write(patch, record);
    // Every stored parameter byte at 0x7F or 0xFF: out of range for integers and for 7 bits.
    for (uint32_t i = 2 + 17; i < 2 + synth_patch_record_size; ++i) record[i] = i % 2 ? 0xFF : 0x7F;
    synth_patch_t read{};
    // Values out of range are no reason to refuse the text; the reader accepts the record and
    // corrects them.
    ASSERT_TRUE(synth_patch_from_clipboard_text(synth_base64_encode(record, sizeof record), read));
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count; ++j) {
            const synth_metapatch_module_t* m = synth_metapatch_module(read.param, {s, j});
            // The overwritten bytes can leave a slot without a recognised module. Such a slot has
            // no parameter types to check against.
            if (!m) continue;
            const uint8_t* bytes = synth_metapatch_module_param(read.param, {s, j});
            for (uint8_t p = 0; p < m->param_count; ++p) {
                const synth_metapatch_type_t* t = m->params[p].type;
                // Ordinals are left out here; the loop checks the 7-bit limit on the other kinds,
                // and min and max on integers.
                if (t->kind == synth_metapatch_type_kind_ordinal) continue;
                EXPECT_LE(bytes[p], 127) << int(s) << "/" << int(j) << "/" << int(p);
                if (t->kind == synth_metapatch_type_kind_integer) {
                    EXPECT_GE(bytes[p], t->min);
                    EXPECT_LE(bytes[p], t->max);
                }
            }
        }
    }
}

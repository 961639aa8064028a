/*
 * Checks the stored byte form of single patches and of the 200-patch bank by writing with the
 * model's read/write functions and reading the result back. Fixed-seed generators supply valid
 * patches or arbitrary bytes; for the latter, normalised() works out the expected result from the
 * metapatch tables. Other tests edit chosen bytes of a written form, so they depend on its layout:
 * two header bytes (kind letter, version), 17 name bytes, then the parameters. Output buffers
 * start as 0xEE, which makes bytes the writer skipped stand out.
 */
#include "tests/model/patch_fixtures.h"
#include "model/readwrite.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes write_patch(const synth_patch_t& patch) {
    bytes out(synth_patch_write_size, 0xEE);
    // EXPECT rather than ASSERT, since a fatal gtest assertion cannot sit in a function that
    // returns a value.
    EXPECT_EQ(synth_patch_write(patch, out.data()), synth_patch_write_size);
    return out;
}

// What a patch reads back as: the stored-form rules applied to arbitrary bytes.
synth_patch_t normalised(const synth_patch_t& in) {
    synth_patch_t out = in;
    for (uint8_t s = 0; s < synth_metapatch_section_size; ++s) {
        const synth_metapatch_section_t& section = synth_metapatch.sections[s];
        for (uint8_t j = 0; j < section.instance_count; ++j) {
            const uint32_t offset = synth_metapatch_section_offsets[s] + j * section.size;
            // The lookup takes the untouched input, so rewriting out below cannot change which
            // module's rules apply.
            const synth_metapatch_module_t* module = synth_metapatch_section_module(s, j, in.param + offset);
            uint8_t* bytes = out.param + offset;
            if (!module) {
                std::memset(bytes, 0, section.size);
                continue;
            }
            for (uint8_t p = 0; p < section.size; ++p) {
                // Bytes past the module's last parameter have no params entry, so they are zeroed
                // before the table is indexed.
                if (p >= module->param_count) {
                    bytes[p] = 0;
                    continue;
                }
                const synth_metapatch_type_t* type = module->params[p].type;
                const bool ordinal = type->kind == synth_metapatch_type_kind_ordinal && type->value_count > 0;
                // The stored form uses 0x80 as its no-value marker, so values from there up cannot
                // survive. An ordinal must also stay below its count: with four values, 3 is kept
                // and 4 becomes the default.
                if (bytes[p] >= 0x80 || (ordinal && bytes[p] >= type->value_count))
                    bytes[p] = module->params[p].default_value;
            }
        }
    }
    return out;
}

// Pass the patch read back as b, since only its name_end is checked. Names compare up to the first
// zero, or 16 characters without one, so leftovers behind a terminator do not count. A failed
// ASSERT leaves only this helper; the calling test runs on.
void expect_same_patch(const synth_patch_t& a, const synth_patch_t& b) {
    for (uint32_t i = 0; i < synth_patch_param_size; ++i) ASSERT_EQ(a.param[i], b.param[i]) << "byte " << i;
    ASSERT_EQ(std::string(a.name, strnlen(a.name, 16)), std::string(b.name, strnlen(b.name, 16)));
    ASSERT_EQ(b.name_end, 0);
}

constexpr uint32_t osc_offset(uint8_t j) { return 128 + j * 20; }

} // namespace

TEST(PatchForm, ValidPatchesRoundTripExactly) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        const synth_patch_t patch = random_valid_patch(rng);
        const bytes form = write_patch(patch);
        ASSERT_EQ(form[0], 'P');
        ASSERT_EQ(form[1], synth_metapatch.version);
        ASSERT_TRUE(std::all_of(form.begin() + 979, form.end(), [](uint8_t b) { return b == 0x80; }));
        synth_patch_t back;
        ASSERT_TRUE(synth_patch_read(back, form.data()));
        expect_same_patch(patch, back);
    }
}

TEST(PatchForm, ArbitraryBytesReadBackNormalised) {
    std::mt19937 rng(23);
    for (int round = 0; round < 300; ++round) {
        const synth_patch_t patch = random_soup_patch(rng);
        synth_patch_t back;
        ASSERT_TRUE(synth_patch_read(back, write_patch(patch).data()));
        expect_same_patch(normalised(patch), back);
        // Reading is stable: a second round trip changes nothing.
        synth_patch_t again;
        ASSERT_TRUE(synth_patch_read(again, write_patch(back).data()));
        expect_same_patch(back, again);
    }
}

TEST(PatchForm, EmptyOscillatorIsStoredAsNoneAndNoValueMarkers) {
    synth_patch_t patch = random_valid_patch(*std::make_unique<std::mt19937>(5));
    // A nonzero fill shows whether old oscillator values are dropped or carried through the round
    // trip.
    std::memset(patch.param + osc_offset(1), 0x33, 20);
    patch.param[osc_offset(1)] = 0; // none
    const bytes form = write_patch(patch);
    // For oscillator 1 this is byte 2 + 17 + 148 = 167.
    const uint8_t* stored = form.data() + 2 + 17 + osc_offset(1);
    // The patch holds the module's order, the stored form its uid, so order 0 is expected as the
    // first module's uid.
    EXPECT_EQ(stored[0], synth_metapatch.sections[1].modules[0].uid);
    for (int i = 1; i < 20; ++i) EXPECT_EQ(stored[i], 0x80) << i;
    synth_patch_t back;
    ASSERT_TRUE(synth_patch_read(back, form.data()));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(back.param[osc_offset(1) + i], 0) << i;
}

TEST(PatchForm, UnknownModuleUidLeavesNoModule) {
    std::mt19937 rng(8);
    bytes form = write_patch(random_valid_patch(rng));
    // Find a uid no oscillator type uses.
    const synth_metapatch_type_t* type = synth_metapatch.sections[1].modules[0].params[0].type;
    // uid_to_order gives 128 for a uid without a module; the search relies on there being one.
    uint8_t unknown = 0;
    while (type->uid_to_order[unknown] != 128) ++unknown;
    form[2 + 17 + osc_offset(0)] = unknown;
    synth_patch_t back;
    ASSERT_TRUE(synth_patch_read(back, form.data()));
    // 128 rather than 0 keeps an unknown module distinct from none.
    EXPECT_EQ(back.param[osc_offset(0)], 128);
    for (int i = 1; i < 20; ++i) EXPECT_EQ(back.param[osc_offset(0) + i], 0);
}

TEST(PatchForm, HeaderAndVersionChecks) {
    std::mt19937 rng(3);
    const synth_patch_t patch = random_valid_patch(rng);
    bytes form = write_patch(patch);
    synth_patch_t back;
    std::memset(&back, 0x5A, sizeof back);
    const synth_patch_t untouched = back;

    form[1] = 0; // an older version reads the same way
    ASSERT_TRUE(synth_patch_read(back, form.data()));
    expect_same_patch(patch, back);

    // The successful read above filled back, so the known pattern is restored before the refusals.
    back = untouched;
    form[1] = synth_metapatch.version + 1;
    EXPECT_FALSE(synth_patch_read(back, form.data()));
    // With the version valid again, the wrong letter is the sole reason for the next refusal.
    form[1] = synth_metapatch.version;
    form[0] = 'B';
    EXPECT_FALSE(synth_patch_read(back, form.data()));
    // back was not reset between the two refused reads, so one comparison covers both.
    EXPECT_EQ(std::memcmp(&back, &untouched, sizeof back), 0);
    synth_patch_metadata_t metadata;
    EXPECT_FALSE(synth_patch_read_metadata(form.data(), metadata));
}

TEST(PatchForm, NamesAreZeroFilledAfterTheirEnd) {
    synth_patch_t patch;
    std::memset(&patch, 0, sizeof patch);
    std::memcpy(patch.name, "ABCDEFGHIJKLMNOP", 16); // exactly 16 characters
    bytes form = write_patch(patch);
    EXPECT_EQ(std::memcmp(form.data() + 2, "ABCDEFGHIJKLMNOP", 16), 0);
    EXPECT_EQ(form[18], 0);

    synth_patch_t back;
    ASSERT_TRUE(synth_patch_read(back, form.data()));
    EXPECT_EQ(std::string(back.name, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(back.name_end, 0);

    // A short name read over a long one leaves nothing of the long one.
    std::memcpy(form.data() + 2, "AB\0GARBAGE", 10);
    // The stored name is now AB, a zero, GARBAGE and the old KLMNOP, while back still holds the
    // long name.
    ASSERT_TRUE(synth_patch_read(back, form.data()));
    EXPECT_EQ(std::string(back.name, 16), std::string("AB") + std::string(14, '\0'));
    synth_patch_metadata_t metadata;
    std::memset(&metadata, 'x', sizeof metadata);
    ASSERT_TRUE(synth_patch_read_metadata(form.data(), metadata));
    EXPECT_EQ(std::string(metadata.name, 17), std::string("AB") + std::string(15, '\0'));

    // The stored name bytes after the end are zero too.
    std::memcpy(patch.name, "XY\0ZZZZZZZZZZZZZ", 16);
    form = write_patch(patch);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.data() + 2), 17),
              std::string("XY") + std::string(15, '\0'));
}

TEST(PatchForm, MetadataTakesNameAndStoredColour) {
    std::mt19937 rng(12);
    synth_patch_t patch = random_valid_patch(rng);
    std::memcpy(patch.name, "Pad\0", 4);
    patch.param[1] = 5;
    const bytes form = write_patch(patch);
    synth_patch_metadata_t metadata;
    ASSERT_TRUE(synth_patch_read_metadata(form.data(), metadata));
    EXPECT_STREQ(metadata.name, "Pad");
    // Byte 20 is 2 + 17 + 1, the stored place of parameter 1.
    EXPECT_EQ(metadata.color, form[20]);
    EXPECT_EQ(metadata.color, 5);
}

TEST(BankForm, RoundTripsAndReadsSingleRecords) {
    std::mt19937 rng(31);
    auto patches = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) patches[i] = random_valid_patch(rng);
    bytes form(synth_patch_bank_write_size, 0xEE);
    ASSERT_EQ(synth_patch_bank_write(patches.get(), form.data()), synth_patch_bank_write_size);
    EXPECT_EQ(form[0], 'B');
    // The records end at 2 + 200 * 977 = 195402; each takes a patch's 979 content bytes less the
    // two header bytes.
    EXPECT_TRUE(std::all_of(form.begin() + 195402, form.end(), [](uint8_t b) { return b == 0x80; }));
    EXPECT_EQ(form.end() - (form.begin() + 195402), 9398);

    auto back = std::make_unique<synth_patch_t[]>(synth_patch_bank_size);
    // Only the records are read: a buffer of exactly 195402 bytes is enough.
    const bytes exact(form.begin(), form.begin() + synth_patch_bank_read_size);
    ASSERT_TRUE(synth_patch_bank_read(back.get(), exact.data()));
    for (uint32_t i = 0; i < synth_patch_bank_size; ++i) expect_same_patch(patches[i], back[i]);

    // A wrong record stride would go unnoticed at index 0, so higher ones up to the last are read
    // too.
    for (uint32_t i : {0u, 1u, 117u, 199u}) {
        synth_patch_t one;
        ASSERT_TRUE(synth_patch_bank_read_patch(one, i, exact.data()));
        expect_same_patch(patches[i], one);
    }
    synth_patch_t one;
    EXPECT_FALSE(synth_patch_bank_read_patch(one, 200, exact.data()));
    form[0] = 'P';
    EXPECT_FALSE(synth_patch_bank_read(back.get(), form.data()));
    // Index 0 is in range, so this refusal comes from the letter.
    EXPECT_FALSE(synth_patch_bank_read_patch(one, 0, form.data()));
}

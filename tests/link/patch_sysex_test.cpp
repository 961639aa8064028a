/*
 * Tests how a patch is compressed, split into short SysEx messages and put together again. The
 * writer hands out one message per process call until it returns 0; the reader collects message
 * data and yields a patch once the stream is complete and valid. The file functions are checked on
 * top of both, including noise, lost messages and garbage, and patches are compared with
 * same_params. The last test also covers telling a SysEx file from a plain 1024-byte record.
 */
#include "tests/model/patch_fixtures.h"
#include "link/midi_sysex.h"
#include "link/patch_sysex.h"
#include "model/readwrite.h"
#include "link/remote_protocol.h"
#include "link/sysex8.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {

// The returned size becomes the vector's size, so a failed write shows up as an empty file, which
// callers assert against.
bytes write_file(const synth_patch_t& patch) {
    bytes out(synth_patch_sysex_file_capacity);
    out.resize(synth_patch_sysex_write_file(patch, out.data(), out.size()));
    return out;
}

// Splits a file into messages without their F0 and F7, so offsets in a result are one lower than
// in the file: the flags are at 5 here, at 6 there.
std::vector<bytes> messages_of(const bytes& file) {
    auto splitter = std::make_unique<midi_sysex_buffer<4096>>();
    std::vector<bytes> out;
    for (uint8_t b : file)
        splitter->process(b, [&](const uint8_t* d, unsigned n, bool) { out.emplace_back(d, d + n); });
    return out;
}

bool same_params(const synth_patch_t& a, const synth_patch_t& b) {
    return std::memcmp(a.param, b.param, 960) == 0 && std::strncmp(a.name, b.name, 16) == 0;
}

} // namespace

TEST(PatchSysex, MessagesCarryHeaderFlagsAndAtMost28Bytes) {
    std::mt19937 rng(1);
    const synth_patch_t patch = random_valid_patch(rng);
    const bytes file = write_file(patch);
    ASSERT_FALSE(file.empty());
    const auto messages = messages_of(file);
    ASSERT_GE(messages.size(), 2u);
    size_t compressed = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        const bytes& m = messages[i];
        // The two bytes added are F0 and F7. Framing, header and flags take 8 bytes, and 28 data
        // bytes take at most 56 when each is escaped, which makes exactly 64.
        ASSERT_LE(m.size() + 2, 64u);
        EXPECT_EQ(bytes(m.begin(), m.begin() + 5),
                  (bytes{VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x70, 0x10}));
        const uint8_t expected_flags = (i == 0 ? 1 : 0) | (i + 1 == messages.size() ? 2 : 0);
        EXPECT_EQ(m[5], expected_flags);
        bytes data(m.size());
        const unsigned n = sysex8_parse(m.data() + 6, unsigned(m.size() - 6), data.data(), unsigned(data.size()));
        // Every message but the last must be filled with 28 decoded bytes, however many of them
        // were escaped.
        EXPECT_TRUE(n == 28 || i + 1 == messages.size());
        compressed += n;
    }
    EXPECT_LE(compressed, synth_patch_sysex_stream_capacity);
    synth_patch_t back;
    ASSERT_TRUE(synth_patch_sysex_read_file(file.data(), file.size(), back));
    EXPECT_TRUE(same_params(patch, back));
}

TEST(PatchSysex, ShortStreamIsOneMessageWithBothFlags) {
    auto writer = std::make_unique<synth_patch_sysex_writer>();
    const uint8_t stream[] = {0x01, 0x80, 0x61};
    // The fields are set directly, without reset, so the stream is known. 0x01 goes out as it is,
    // 0x80 as 62 00 and 0x61 as 61 61; flags 3 means first and last at once.
    std::memcpy(writer->data, stream, 3);
    writer->size = 3;
    writer->position = 0;
    uint8_t out[64];
    const unsigned n = writer->process(out, 64);
    EXPECT_EQ(bytes(out, out + n), (bytes{0xF0, VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x70,
                                          0x10, 0x03, 0x01, 0x62, 0x00, 0x61, 0x61, 0xF7}));
    EXPECT_EQ(writer->process(out, 64), 0u);
}

TEST(PatchSysex, WriterRefusesCapacitiesTooSmallForOneByte) {
    std::mt19937 rng(2);
    auto writer = std::make_unique<synth_patch_sysex_writer>();
    ASSERT_TRUE(writer->reset(random_valid_patch(rng)));
    uint8_t out[16];
    // The smallest message that fits whatever byte comes next is 8 bytes of framing plus 2 for an
    // escaped one, so 9 is refused too. A return of 0 can therefore mean too little room as well
    // as the end; is_done tells them apart.
    for (unsigned capacity : {0u, 1u, 7u, 8u, 9u}) {
        EXPECT_EQ(writer->process(out, capacity), 0u) << capacity;
        EXPECT_FALSE(writer->is_done());
    }
    EXPECT_GE(writer->process(out, 10), 9u);
}

TEST(PatchSysex, MessagesNeverExceedTheCapacityEvenWhenEveryByteIsEscaped) {
    auto writer = std::make_unique<synth_patch_sysex_writer>();
    for (unsigned capacity = 10; capacity <= 80; ++capacity) {
        std::memset(writer->data, 0xE1, 100); // every byte takes two
        writer->size = 100;
        writer->position = 0;
        uint8_t out[128];
        unsigned total = 0;
        while (unsigned n = writer->process(out, capacity)) {
            ASSERT_LE(n, capacity);
            ASSERT_EQ(out[n - 1], 0xF7);
            // Takes off the 8 framing bytes and halves the rest. At capacity 11, for example, a
            // message is 10 bytes with one data byte, since an escape pair must not be split.
            total += (n - 8) / 2;
        }
        ASSERT_EQ(total, 100u);
        ASSERT_TRUE(writer->is_done());
    }
}

TEST(PatchSysex, RoundTripsRandomPatchesAndKeepsNormalisation) {
    std::mt19937 rng(44);
    for (int round = 0; round < 150; ++round) {
        const synth_patch_t patch = round % 2 ? random_soup_patch(rng) : random_valid_patch(rng);
        const bytes file = write_file(patch);
        ASSERT_FALSE(file.empty());
        synth_patch_t via_sysex, via_record;
        ASSERT_TRUE(synth_patch_sysex_read_file(file.data(), file.size(), via_sysex));
        uint8_t form[1024];
        // The patch read from SysEx is compared with one read from the record form, not with the
        // original, as reading may normalise values. Both routes must give the same result.
        synth_patch_write(patch, form);
        ASSERT_TRUE(synth_patch_read(via_record, form));
        ASSERT_TRUE(same_params(via_sysex, via_record));
    }
}

TEST(PatchSysex, ReadingToleratesOtherMessagesModelBytesAndAMissingLastFlag) {
    std::mt19937 rng(9);
    const synth_patch_t patch = random_valid_patch(rng);
    const bytes file = write_file(patch);
    synth_patch_t back;

    // Other SysEx messages and stray bytes before the patch.
    bytes noisy = {0xF0, 0x43, 0x10, 0x4C, 0xF7, 0x90, 0x40, 0x7F, 0xF0, 0x71, 0x62, 0xF7};
    noisy.insert(noisy.end(), file.begin(), file.end());
    ASSERT_TRUE(synth_patch_sysex_read_file(noisy.data(), noisy.size(), back));
    EXPECT_TRUE(same_params(patch, back));

    // Replaces the model byte, the fourth after F0, in each message. F0 cannot occur inside a
    // message, where bytes have 7 bits. The writer uses 0x70; 0x71 and 0x72 are accepted as well,
    // their outer neighbours are not.
    auto with_model = [&](uint8_t model) {
        bytes f = file;
        for (size_t i = 0; i + 4 < f.size(); ++i)
            if (f[i] == 0xF0) f[i + 4] = model;
        return f;
    };
    for (uint8_t model : {0x71, 0x72}) {
        const bytes f = with_model(model);
        EXPECT_TRUE(synth_patch_sysex_read_file(f.data(), f.size(), back)) << int(model);
    }
    for (uint8_t model : {0x6F, 0x73}) {
        const bytes f = with_model(model);
        EXPECT_FALSE(synth_patch_sysex_read_file(f.data(), f.size(), back)) << int(model);
    }

    // The last message without its last flag still yields the patch.
    bytes unflagged = file;
    const size_t last_start = [&] {
        size_t p = 0;
        for (size_t i = 0; i < unflagged.size(); ++i)
            if (unflagged[i] == 0xF0) p = i;
        return p;
    }();
    unflagged[last_start + 6] &= uint8_t(~2);
    ASSERT_TRUE(synth_patch_sysex_read_file(unflagged.data(), unflagged.size(), back));
    EXPECT_TRUE(same_params(patch, back));

    // A missing middle message gives no patch.
    const auto messages = messages_of(file);
    bytes holed;
    // Messages carry no sequence number, so a lost one has to be noticed from the assembled
    // stream.
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i == 1) continue;
        holed.push_back(0xF0);
        holed.insert(holed.end(), messages[i].begin(), messages[i].end());
        holed.push_back(0xF7);
    }
    EXPECT_FALSE(synth_patch_sysex_read_file(holed.data(), holed.size(), back));
}

TEST(PatchSysex, OverlongAndGarbageStreamsYieldNoPatch) {
    auto reader = std::make_unique<synth_patch_sysex_reader>();
    synth_patch_t patch;
    // 2000 bytes of data in messages without the last flag, then a last one.
    bytes msg = {0x01};
    // The reader is given messages from the flags byte on, without the header. 41 of them with 50
    // bytes each make 2050, past what it can hold: its size must stay within the capacity, and the
    // last flag must reject the stream and empty the reader.
    msg.insert(msg.end(), 50, 0x10);
    EXPECT_FALSE(reader->process(msg.data(), unsigned(msg.size()), patch));
    msg[0] = 0;
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(reader->process(msg.data(), unsigned(msg.size()), patch));
    EXPECT_LE(reader->size, synth_patch_sysex_stream_capacity);
    msg[0] = 2;
    EXPECT_FALSE(reader->process(msg.data(), unsigned(msg.size()), patch));
    EXPECT_EQ(reader->size, 0u);
    EXPECT_FALSE(reader->process(msg.data(), 0, patch));

    std::mt19937 rng(13);
    for (int round = 0; round < 100; ++round) {
        bytes garbage(rng() % 3000);
        for (auto& b : garbage) b = uint8_t(rng());
        // Every second round gets a valid header with the first flag, so that the garbage reaches
        // the decompressor instead of being skipped as foreign.
        if (round % 2 == 0 && garbage.size() > 8) {
            garbage[0] = 0xF0;
            std::memcpy(&garbage[1], VREManufacturerId, 3);
            garbage[4] = 0x70;
            garbage[5] = 0x10;
            garbage[6] = 0x01;
        }
        EXPECT_EQ(synth_patch_file_read(garbage.data(), garbage.size(), patch), synth_patch_file_form::none);
    }
}

TEST(PatchFile, ReadsEitherForm) {
    std::mt19937 rng(21);
    const synth_patch_t patch = random_valid_patch(rng);
    bytes record(1024);
    synth_patch_write(patch, record.data());
    synth_patch_t back;
    ASSERT_EQ(synth_patch_file_read(record.data(), record.size(), back), synth_patch_file_form::record);
    EXPECT_TRUE(same_params(patch, back));
    // A record cut short is not read as one (nor as SysEx).
    EXPECT_EQ(synth_patch_file_read(record.data(), 1023, back), synth_patch_file_form::none);

    const bytes file = write_file(patch);
    ASSERT_EQ(synth_patch_file_read(file.data(), file.size(), back), synth_patch_file_form::sysex);
    EXPECT_TRUE(same_params(patch, back));
    EXPECT_EQ(synth_patch_file_read(file.data(), file.size() / 2, back), synth_patch_file_form::none);
}

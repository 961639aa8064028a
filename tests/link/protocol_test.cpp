/*
 * Checks the byte messages of the remote link, from the handshake to patch updates, by building
 * and parsing them without a device or a connection. An incoming module update passes through
 * three stages: parsing looks at the message alone, accepting compares it with the patch at hand,
 * and applying writes the bytes and marks a change record. In the other direction a change record
 * and the current patch bytes become messages through a callback. Which form those take depends on
 * their size once framed, so the tests count wire bytes for themselves and compare. Builders
 * report a refused argument with size 0, parsers with false.
 */
#include "tests/model/patch_fixtures.h"
#include "model/readwrite.h"
#include "link/remote_protocol.h"
#include "link/live_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {

// The flat index that opens a module update. The same module is {1, 0} in section and module
// coordinates, and its bytes start at 128 in the patch, the type byte first; the tests change that
// byte to make the module come and go.
constexpr uint8_t osc_module_index = 8; // first oscillator

// The fixed seed gives each fixture the same patch, so a failure can be repeated. Tests write
// through data() to bend single bytes of it.
struct patch_fixture {
    std::unique_ptr<synth_patch_t> patch = std::make_unique<synth_patch_t>();
    patch_fixture() {
        std::mt19937 rng(77);
        *patch = random_valid_patch(rng);
    }
    uint8_t* data() { return patch->param; }
};

} // namespace

// A single parameter is marked alone; a run of several, which the device may send, marks
// the whole module, so that every parameter it carries is shown and answered.
TEST(ModuleUpdate, AppliesRunsAndMarksEveryParameterTheyCarry) {
    // A payload is the module index, a start byte, then the values. The low bits of the start byte
    // are the first parameter and 0x20 asks for the whole module to be marked, so 0x23 is
    // parameter 3 with that mark.
    struct example {
        bytes payload;
        bool whole;
    };
    // All three start at parameter 3 of module 0. The first is whole through its 0x20 bit, the
    // second carries one plain value and stays single, the third is whole because it carries two
    // values.
    for (const example& e : {example{{0x00, 0x23, 0x40}, true}, example{{0x00, 0x03, 0x40}, false},
                             example{{0x00, 0x03, 0x40, 0x41}, true}}) {
        // A new patch and change record for each example, so marks left by one cannot satisfy the
        // next.
        patch_fixture f;
        remote_module_update_t update;
        ASSERT_TRUE(remote_parse_module_update(e.payload.data(), unsigned(e.payload.size()), update));
        synth_patch_update_t changes;
        ASSERT_TRUE(remote_module_update_apply(f.data(), update, changes));
        EXPECT_EQ(f.data()[3], 0x40);
        if (e.payload.size() == 4) {
            EXPECT_EQ(f.data()[4], 0x41);
        }
        EXPECT_EQ(changes[0].is_whole_module(), e.whole);
        if (!e.whole) {
            // For a single change the state is the parameter's own index.
            EXPECT_EQ(changes[0].state, 3);
        }
        for (size_t i = 1; i < synth_patch_update_t::size; ++i) EXPECT_FALSE(changes[i].has_update());
    }
}

TEST(ModuleUpdate, RefusesRunsOutsideTheInstanceAndModulesThatAreNotThere) {
    patch_fixture f;
    remote_module_update_t update;
    // An index and a start byte with no value after them.
    EXPECT_FALSE(remote_parse_module_update(bytes{0x00, 0x03}.data(), 2, update));
    // Module 0x40 is 64, one past the last index, 63. Parsing can refuse it without seeing a
    // patch.
    EXPECT_FALSE(remote_parse_module_update(bytes{0x40, 0x00, 0x01}.data(), 3, update));

    const synth_metapatch_section_t& general = synth_metapatch.sections[0];
    const synth_metapatch_module_t* module = synth_metapatch_module(f.data(), {0, 0});
    ASSERT_NE(module, nullptr);
    // A run that ends exactly at the instance's last byte is taken; one byte more is not.
    const uint8_t p = uint8_t(module->param_count - 1);
    // The run starts at the last parameter the module has but may go on through the rest of the
    // instance. With 5 parameters in 16 bytes, p would be 4 and twelve values would fill bytes 4
    // to 15.
    bytes payload = {0x00, p};
    payload.insert(payload.end(), general.size - p, 0x01);
    ASSERT_TRUE(remote_parse_module_update(payload.data(), unsigned(payload.size()), update));
    EXPECT_TRUE(remote_module_update_accept(f.data(), update));
    payload.push_back(0x01);
    // The longer run still parses, since its length is only wrong against this patch. Applying
    // must refuse it before the first write, hence the comparison of the full parameter area and
    // the empty record.
    const bytes before(f.data(), f.data() + synth_patch_param_size);
    ASSERT_TRUE(remote_parse_module_update(payload.data(), unsigned(payload.size()), update));
    synth_patch_update_t changes;
    EXPECT_FALSE(remote_module_update_apply(f.data(), update, changes));
    EXPECT_EQ(bytes(f.data(), f.data() + synth_patch_param_size), before);
    EXPECT_TRUE(changes.empty());

    // Oscillator slot of type none: only its parameter 0 exists.
    f.data()[128] = 0;
    const bytes p0 = {osc_module_index, 0x00, 0x00};
    const bytes p1 = {osc_module_index, 0x01, 0x00};
    ASSERT_TRUE(remote_parse_module_update(p0.data(), 3, update));
    EXPECT_TRUE(remote_module_update_accept(f.data(), update));
    ASSERT_TRUE(remote_parse_module_update(p1.data(), 3, update));
    EXPECT_FALSE(remote_module_update_accept(f.data(), update));
    // An instance whose type byte names no module takes nothing.
    f.data()[128] = 0x80;
    // The same message was accepted a moment ago; only the type byte in the patch differs.
    ASSERT_TRUE(remote_parse_module_update(p0.data(), 3, update));
    EXPECT_FALSE(remote_module_update_accept(f.data(), update));
}

TEST(ModuleUpdate, ChangeRecordsBecomeTheSmallestMessages) {
    patch_fixture f;
    // Holds a copy of the payload, so the messages can be compared after the build has ended.
    struct sent {
        bytes payload;
        bool chunked;
    };
    // Reads the patch as it is at the time of the call. The same change record can therefore give
    // different messages once a type byte has been altered, which the end of this test uses.
    auto collect = [&](const synth_patch_update_t& changes) {
        std::vector<sent> out;
        remote_build_update(f.data(), changes, [&](const uint8_t* d, unsigned n, bool chunked) {
            out.push_back({bytes(d, d + n), chunked});
        });
        return out;
    };

    synth_patch_update_t all;
    all.update_all();
    auto whole = collect(all);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_TRUE(whole[0].chunked);
    // Two leading bytes and the 960 parameter bytes.
    ASSERT_EQ(whole[0].payload.size(), 962u);
    EXPECT_EQ(whole[0].payload[0], 0x89);
    EXPECT_EQ(whole[0].payload[1], 0);
    EXPECT_EQ(bytes(whole[0].payload.begin() + 2, whole[0].payload.end()), bytes(f.data(), f.data() + 960));

    synth_patch_update_t some;
    some[0].param_updated(1);
    some[osc_module_index].module_updated();
    // The record only says which modules changed; types and values are read when the messages are
    // built. Setting the type after marking is therefore early enough.
    f.data()[128] = 1; // some oscillator type
    const synth_metapatch_module_t* osc = synth_metapatch_module(f.data(), {1, 0});
    ASSERT_NE(osc, nullptr);
    auto parts = collect(some);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].payload, (bytes{0x00, 0x01, f.data()[1]}));
    EXPECT_FALSE(parts[0].chunked);
    // Only the parameters this type has are sent, not the unused rest of the instance.
    ASSERT_EQ(parts[1].payload.size(), 2u + osc->param_count);
    EXPECT_LE(parts[1].payload.size(), 22u);
    EXPECT_EQ(parts[1].payload[0], osc_module_index);
    // The whole-module bit with first parameter 0.
    EXPECT_EQ(parts[1].payload[1], 0x20);
    EXPECT_EQ(bytes(parts[1].payload.begin() + 2, parts[1].payload.end()),
              bytes(f.data() + 128, f.data() + 128 + osc->param_count));

    // A module that is not there sends nothing.
    f.data()[128] = 0x80;
    // The oscillator is still marked in the record, but only the one-parameter message of module 0
    // remains.
    EXPECT_EQ(collect(some).size(), 1u);
}

namespace {

// Bytes on the wire, counted as the link frames them: every message framed, a chunked
// payload cut into its chunk messages first.
unsigned framedSize(const uint8_t* payload, unsigned size, bool chunked) {
    uint8_t message[remote_message_capacity];
    if (!chunked) return remote_frame_write(payload, size, message, sizeof message);
    // The writer hands out the payload piece by piece and returns 0 when nothing is left. Pieces
    // land behind the command code, which stays in chunk[0] for each round, so a piece of n bytes
    // is framed as 1 + n.
    chop_writer writer;
    writer.reset(payload, size);
    uint8_t chunk[1 + chop_chunk_size] = {chop_command_code};
    unsigned total = 0;
    while (const unsigned n = writer.process(chunk + 1, chop_chunk_size))
        total += remote_frame_write(chunk, 1 + n, message, sizeof message);
    return total;
}

} // namespace

// A record of many changed modules (a blend, a wide mutation) goes out in whichever form
// is fewer bytes on the wire: the whole patch in chunks, or one update per module.
TEST(ModuleUpdate, ChangeRecordsGoInWhicheverFormIsFewerBytes) {
    // A fixed seed, so a failing round number leads back to the same patch and record.
    std::mt19937 rng(5);
    unsigned wholeChosen = 0, modulesChosen = 0;
    for (int round = 0; round < 400; ++round) {
        // Even rounds use a full patch, whose modules make long updates; odd rounds a random one,
        // where some modules may be missing.
        synth_patch_t patch = round % 2 ? random_valid_patch(rng) : full_patch();
        // Some modules whole, some with one parameter, in random places.
        synth_patch_update_t changes;
        const unsigned wholeCount = rng() % 65, paramCount = rng() % 65;
        // Shuffled indexes give wholeCount distinct modules; drawing each at random could pick one
        // twice.
        uint8_t order[synth_patch_update_t::size];
        for (uint8_t i = 0; i < synth_patch_update_t::size; ++i) order[i] = i;
        std::shuffle(order, order + synth_patch_update_t::size, rng);
        for (unsigned k = 0; k < wholeCount; ++k) changes[order[k]].module_updated();
        for (unsigned k = 0; k < paramCount; ++k) {
            // May hit a module that is already marked. That needs no care, because the expected
            // size is worked out from the finished record.
            const uint8_t i = uint8_t(rng() % 64);
            // A module that is not there has no parameter count to draw from.
            const synth_metapatch_module_t* m = synth_metapatch_module(patch.param, synth_metapatch.module_coords[i]);
            if (m != nullptr) changes[i].param_updated(uint8_t(rng() % m->param_count));
        }
        if (changes.is_whole_patch()) continue;

        unsigned modulesSize = 0;
        uint8_t buffer[remote_whole_patch_size];
        for (uint8_t i = 0; i < synth_patch_update_t::size; ++i) {
            const synth_patch_update_module_t entry = changes[i];
            const synth_metapatch_module_coords_t mc = synth_metapatch.module_coords[i];
            // A marked module missing from the patch sends nothing, so it must not count towards
            // the expected size either.
            if (!entry.has_update() || !synth_metapatch_module(patch.param, mc)) continue;
            const unsigned n = entry.is_whole_module()
                                   ? remote_build_module_update_whole(patch.param, i, buffer)
                                   : remote_build_module_update_param(
                                         i, entry.state,
                                         *synth_patch_param(patch.param, {mc.section, mc.module, entry.state}), buffer);
            modulesSize += framedSize(buffer, n, false);
        }
        // The build call is an argument, so it has filled the buffer before framedSize reads it.
        // The buffer's earlier module update is no longer needed by then.
        const unsigned wholeSize = framedSize(buffer, remote_build_whole_patch(patch.param, false, buffer), true);

        unsigned sentSize = 0, messages = 0;
        bool chunked = false;
        remote_build_update(patch.param, changes, [&](const uint8_t* d, unsigned n, bool c) {
            sentSize += framedSize(d, n, c);
            chunked = c;
            ++messages;
        });
        // Comparing sizes rather than forms leaves a tie open: either form passes when both cost
        // the same.
        ASSERT_EQ(sentSize, std::min(modulesSize, wholeSize)) << "round " << round;
        if (chunked) {
            ASSERT_EQ(messages, 1u);
            ++wholeChosen;
        } else {
            // Also counts a round that sent no message, as chunked then keeps its false.
            ++modulesChosen;
        }
    }
    // Without enough rounds on each side, the equality above would have tried only one of the two
    // forms.
    EXPECT_GT(wholeChosen, 10u);
    EXPECT_GT(modulesChosen, 10u);
}

// The border: whole modules added one by one, the form turns to the whole patch exactly
// when the module updates outgrow it, and stays there.
TEST(ModuleUpdate, TheWholePatchTakesOverOnceModuleUpdatesOutgrowIt) {
    synth_patch_t full = full_patch();
    uint8_t* data = full.param;
    uint8_t buffer[remote_whole_patch_size];
    const unsigned wholeSize = remote_chunked_wire_size(buffer, remote_build_whole_patch(data, false, buffer));
    // The library's own size calculation against the count made by really cutting and framing the
    // payload.
    EXPECT_EQ(wholeSize, framedSize(buffer, remote_whole_patch_size, true));
    EXPECT_GT(wholeSize, 962u + 8 * 5) << "eight chunks, each framed and its code escaped";
    synth_patch_update_t changes;
    unsigned modulesSize = 0;
    bool turned = false;
    // Stops one module short of all, so that the turn has to come from the byte count and not from
    // a record with everything marked.
    for (uint8_t i = 0; i < synth_patch_update_t::size - 1; ++i) {
        changes[i].module_updated();
        // A size of 0 means the module is not in the patch and adds nothing.
        if (const unsigned n = remote_build_module_update_whole(data, i, buffer))
            modulesSize += framedSize(buffer, n, false);
        const bool whole = remote_update_takes_whole_patch(data, changes);
        // Strictly more: at equal size the module updates are kept.
        EXPECT_EQ(whole, modulesSize > wholeSize) << "with " << int(i) + 1 << " modules";
        EXPECT_TRUE(!turned || whole) << "with " << int(i) + 1 << " modules";
        turned = whole;
    }
    EXPECT_TRUE(turned) << "63 full modules are more bytes than the whole patch";

    // A small change stays a module update, even beside a patch this full.
    synth_patch_update_t small;
    small[8].module_updated();
    small[20].param_updated(3);
    EXPECT_FALSE(remote_update_takes_whole_patch(data, small));
}

TEST(Messages, PatchNamesAreSentTerminatedAndReadZeroFilled) {
    uint8_t out[remote_patch_name_max_size];
    // The code, four letters and the closing zero.
    ASSERT_EQ(remote_build_patch_name("Bass", out), 6u);
    EXPECT_EQ(bytes(out, out + 6), (bytes{0x87, 'B', 'a', 's', 's', 0}));
    ASSERT_EQ(remote_build_patch_name("", out), 2u);
    EXPECT_EQ(bytes(out, out + 2), (bytes{0x87, 0}));
    // Nineteen letters are cut to 16; with the code and the zero that makes 18 bytes, the zero at
    // index 17.
    ASSERT_EQ(remote_build_patch_name("ABCDEFGHIJKLMNOPQRS", out), 18u);
    EXPECT_EQ(out[17], 0);

    char name[17];
    ASSERT_TRUE(remote_parse_patch_name(bytes{0x87, 'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E'}.data(), 9, name));
    EXPECT_STREQ(name, "LONGNAME");
    ASSERT_TRUE(remote_parse_patch_name(bytes{0x87, 'A', 'B'}.data(), 3, name));
    // Compares all 17 bytes, because the buffer still held LONGNAME: a short name must clear what
    // follows it, not just end with one zero.
    EXPECT_EQ(std::string(name, 17), std::string("AB") + std::string(15, '\0'));
    // Text after the first zero is dropped.
    ASSERT_TRUE(remote_parse_patch_name(bytes{0x87, 'C', 0, 'x'}.data(), 4, name));
    EXPECT_STREQ(name, "C");
    EXPECT_FALSE(remote_parse_patch_name(bytes{0x87}.data(), 1, name));

    // Starts out true, and name still holds "C", so both have to be reset by a message without a
    // name.
    bool has_name = true;
    ASSERT_TRUE(remote_parse_saved(bytes{0x84}.data(), 1, name, has_name));
    EXPECT_FALSE(has_name);
    EXPECT_STREQ(name, "");
    uint8_t saved[17];
    // Here the name takes 16 bytes although "Lead" has four letters, unlike the name message,
    // whose length follows the text.
    ASSERT_EQ(remote_build_saved("Lead", saved), 17u);
    ASSERT_TRUE(remote_parse_saved(saved, 17, name, has_name));
    EXPECT_TRUE(has_name);
    EXPECT_STREQ(name, "Lead");
}

TEST(Messages, PatchDumpAndBankMetadataNeedTheirExactSize) {
    patch_fixture f;
    std::memcpy(f.patch->name, "Strings\0", 8);
    // One byte more than a dump, so that the parse with 980 stays within the buffer.
    bytes dump(remote_patch_dump_size + 1);
    // Flags 3 sets two bits, which come back as modified and confirm_discard.
    ASSERT_EQ(remote_build_patch_dump(199, 3, *f.patch, dump.data()), 979u);
    auto parsed = std::make_unique<remote_patch_dump_t>();
    // Filled with 'x' so that any name byte the parser leaves alone shows up in the 17-byte
    // comparison.
    std::memset(parsed.get(), 'x', sizeof *parsed);
    ASSERT_TRUE(remote_parse_patch_dump(dump.data(), 979, *parsed));
    EXPECT_EQ(parsed->number, 199);
    EXPECT_TRUE(parsed->modified);
    EXPECT_TRUE(parsed->confirm_discard);
    EXPECT_EQ(std::string(parsed->patch.name, 17), std::string("Strings") + std::string(10, '\0'));
    EXPECT_EQ(std::memcmp(parsed->patch.param, f.patch->param, 960), 0);
    EXPECT_FALSE(remote_parse_patch_dump(dump.data(), 978, *parsed));
    EXPECT_FALSE(remote_parse_patch_dump(dump.data(), 980, *parsed));
    // The size is right again, but slots end at 199.
    dump[1] = 200;
    EXPECT_FALSE(remote_parse_patch_dump(dump.data(), 979, *parsed));

    auto entries = std::make_unique<synth_patch_metadata_t[]>(200);
    for (int i = 0; i < 200; ++i) {
        // Odd entries such as "P001-LONGER-NAME" have exactly 16 letters, the longest name that
        // fits before the terminator; even ones have four.
        std::snprintf(entries[i].name, sizeof entries[i].name, "P%03d%s", i, i % 2 ? "-LONGER-NAME" : "");
        entries[i].color = uint8_t(i % 9);
    }
    bytes bank(remote_bank_metadata_size);
    // One code byte and 200 entries of 17 bytes, a 16-byte name and a color each.
    ASSERT_EQ(remote_build_bank_metadata(entries.get(), bank.data()), 3401u);
    auto back = std::make_unique<synth_patch_metadata_t[]>(200);
    EXPECT_FALSE(remote_parse_bank_metadata(bank.data(), 3400, back.get()));
    ASSERT_TRUE(remote_parse_bank_metadata(bank.data(), 3401, back.get()));
    for (int i = 0; i < 200; ++i) {
        EXPECT_STREQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].color, entries[i].color);
    }
}

TEST(Messages, SmallMessagesCheckTheirRanges) {
    uint8_t out[8];
    uint8_t a = 0, b = 0;
    ASSERT_EQ(remote_build_select_patch(12, out), 2u);
    ASSERT_TRUE(remote_parse_select_patch(out, 2, a));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(remote_build_select_patch(200, out), 0u);
    EXPECT_FALSE(remote_parse_select_patch(bytes{0x83, 200}.data(), 2, a));

    ASSERT_EQ(remote_build_focus(63, out), 2u);
    ASSERT_TRUE(remote_parse_focus(out, 2, a));
    EXPECT_EQ(a, 63);
    EXPECT_FALSE(remote_parse_focus(bytes{0x85, 64}.data(), 2, a));
    EXPECT_FALSE(remote_parse_focus(bytes{0x85}.data(), 1, a));

    // The pairs of functions share these signatures, so one loop can build, compare and parse each
    // range.
    struct range_case {
        unsigned (*build)(uint8_t, uint8_t, uint8_t*);
        bool (*parse)(const uint8_t*, unsigned, uint8_t&, uint8_t&);
        uint8_t first, second;
        bytes expected;
    };
    // A stored or empty range of a single slot is sent with one number, and parsing gives it back
    // as both ends. The run form keeps both numbers and takes 200, one past the last slot, as its
    // second.
    const range_case cases[] = {
        {remote_build_bank_stored, remote_parse_bank_stored, 4, 4, {0xE2, 4}},
        {remote_build_bank_stored, remote_parse_bank_stored, 4, 9, {0xE2, 4, 9}},
        {remote_build_bank_empty, remote_parse_bank_empty, 16, 16, {0xE4, 16}},
        {remote_build_bank_empty, remote_parse_bank_empty, 0, 15, {0xE4, 0, 15}},
        {remote_build_bank_empty_run, remote_parse_bank_empty_run, 190, 200, {0xE4, 190, 200}},
    };
    for (const auto& c : cases) {
        const unsigned n = c.build(c.first, c.second, out);
        ASSERT_EQ(bytes(out, out + n), c.expected);
        ASSERT_TRUE(c.parse(out, n, a, b));
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
    // The ends are in the wrong order.
    EXPECT_FALSE(remote_parse_bank_stored(bytes{0xE2, 9, 4}.data(), 3, a, b));
    EXPECT_FALSE(remote_parse_bank_stored(bytes{0xE2, 200}.data(), 2, a, b));
    EXPECT_FALSE(remote_parse_bank_empty_run(bytes{0xE4, 0, 201}.data(), 3, a, b));
    // One number is enough for the plain empty message, but not for a run.
    EXPECT_FALSE(remote_parse_bank_empty_run(bytes{0xE4, 0}.data(), 2, a, b));
    EXPECT_EQ(remote_build_bank_empty(9, 4, out), 0u);
}

TEST(Messages, SnapshotAndScreenPacketsCarryTheirData) {
    uint8_t out[16];
    const uint8_t diff[] = {0, 2, 7, 9};
    ASSERT_EQ(remote_build_snapshot(diff, 4, out), 5u);
    const uint8_t* data = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(remote_parse_snapshot(out, 5, data, n));
    EXPECT_EQ(bytes(data, data + n), bytes(diff, diff + 4));
    // A snapshot needs at least one byte of data after its code, and the builder likewise refuses
    // an empty one.
    EXPECT_FALSE(remote_parse_snapshot(out, 1, data, n));
    EXPECT_EQ(remote_build_snapshot(diff, 0, out), 0u);

    ASSERT_EQ(remote_build_screen_packet(remote_screen_flag_first | remote_screen_flag_full, diff, 4, out), 6u);
    remote_screen_packet_t packet;
    ASSERT_TRUE(remote_parse_screen_packet(out, 6, packet));
    EXPECT_EQ(packet.flags, 5);
    EXPECT_EQ(bytes(packet.data, packet.data + packet.size), bytes(diff, diff + 4));
    // The same packet cut to its code and flags: unlike a snapshot, a screen packet may be empty.
    ASSERT_TRUE(remote_parse_screen_packet(out, 2, packet));
    EXPECT_EQ(packet.size, 0u);
    EXPECT_FALSE(remote_parse_screen_packet(out, 1, packet));

    EXPECT_TRUE(remote_parse_patch_changed(bytes{0x83, 0x55}.data(), 2));
    EXPECT_FALSE(remote_parse_patch_changed(bytes{0x84}.data(), 1));
}

TEST(Messages, BankPatchesCarryThePatchForm) {
    patch_fixture f;
    std::memcpy(f.patch->name, "Keys\0", 5);
    bytes msg(remote_bank_patch_size);
    // The code, the slot and a record of 1024 bytes that begins with 'P'.
    ASSERT_EQ(remote_build_bank_write_patch(7, *f.patch, msg.data()), 1026u);
    EXPECT_EQ(msg[0], 0xE2);
    EXPECT_EQ(msg[2], 'P');
    uint8_t slot = 0;
    auto back = std::make_unique<synth_patch_t>();
    ASSERT_TRUE(remote_parse_bank_write_patch(msg.data(), 1026, slot, *back));
    EXPECT_EQ(slot, 7);
    EXPECT_EQ(std::memcmp(back->param, f.patch->param, 960), 0);
    EXPECT_FALSE(remote_parse_bank_write_patch(msg.data(), 1025, slot, *back));

    ASSERT_EQ(remote_build_bank_patch(199, *f.patch, msg.data()), 1026u);
    const uint8_t* record = nullptr;
    ASSERT_TRUE(remote_parse_bank_patch(msg.data(), 1026, slot, record));
    EXPECT_EQ(slot, 199);
    // This parser points into the message instead of copying, so the record is good only as long
    // as msg is. The write form above fills a patch of its own.
    EXPECT_EQ(record, msg.data() + 2);
    EXPECT_FALSE(remote_parse_bank_patch(msg.data(), 1025, slot, record));
    EXPECT_EQ(remote_build_bank_patch(200, *f.patch, msg.data()), 0u);
}

TEST(Handshake, RequestAndAnswer) {
    uint8_t out[remote_handshake_answer_max_size + 1];
    ASSERT_EQ(remote_build_handshake_request(out), 7u);
    EXPECT_EQ(bytes(out, out + 7),
              (bytes{0xF0, VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x71, 0x00, 0xF7}));
    // In MIDI a first byte of 0 announces a manufacturer ID of three bytes.
    EXPECT_EQ(VREManufacturerId[0], 0x00);
    // The handshake parsers take what lies between 0xF0 and 0xF7, here 5 of the 7 bytes.
    EXPECT_TRUE(remote_parse_handshake_request(out + 1, 5));

    const unsigned n = remote_build_handshake_answer("1.2.0", out);
    // The 7 bytes around the text and the five letters of "1.2.0".
    ASSERT_EQ(n, 12u);
    EXPECT_EQ(out[n - 1], 0xF7);
    char version[65];
    ASSERT_TRUE(remote_parse_handshake_answer(out + 1, n - 2, version));
    EXPECT_STREQ(version, "1.2.0");
    // An answer must not pass for a request, though both come under the same manufacturer ID.
    EXPECT_FALSE(remote_parse_handshake_request(out + 1, n - 2));
    EXPECT_FALSE(remote_parse_handshake_answer(out + 1, 5, version)); // no version text
    EXPECT_EQ(remote_build_handshake_answer("", out), 0u);
    EXPECT_EQ(remote_build_handshake_answer(std::string(65, '9').c_str(), out), 0u);
    // The longest version allowed, 64 characters, with the same 7 bytes around it.
    ASSERT_EQ(remote_build_handshake_answer(std::string(64, '9').c_str(), out), 71u);
    // Drops the first and last byte of the 71, leaving the 69 the parser expects.
    bytes other(out + 1, out + 70);
    // Alters the second byte of the manufacturer ID; the length and the version text stay valid,
    // so only the ID can cause the refusal.
    other[1] ^= 1;
    EXPECT_FALSE(remote_parse_handshake_answer(other.data(), unsigned(other.size()), version));
}

/*
 * Checks a simulated device by exchanging its MIDI protocol with it and comparing the answers with
 * the state the device object reports. Apart from the choices-text test, tests build a SimHarness,
 * send requests through ask, askOne, sendBytes or sendChunked, and call advance to move simulated
 * time so that answers arrive. Command payloads are then read from payloads after reassembly, raw
 * messages from messages, and handshake answers from foreign. Tests that act on the device
 * directly clear payloads first where older answers would upset the counts. Snapshot and screen
 * tests keep their own image and apply every answer in order, since a difference only makes sense
 * on top of the one before.
 */
#include "tests/sim/sim_harness.h"

#include "model/cpu_load.h"
#include "link/heatshrink.h"
#include "model/ops.h"
#include "model/readwrite.h"
#include "link/snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using Bytes = SimHarness::Bytes;

// Reads a fixed 16-byte name field. A shorter name ends at its first zero byte, while a full
// 16-character name has no terminator inside the field, so the count must bound the loop.
std::string name16(const uint8_t* p) {
    std::string s;
    for (unsigned i = 0; i < 16 && p[i]; ++i) s += char(p[i]);
    return s;
}

// Turns section, module and parameter numbers into an index in the flat parameter array: start of
// the section, plus whole instances skipped, plus the parameter. Nothing is range-checked here, so
// callers pass coordinates that exist.
unsigned param_offset(synth_metapatch_param_coords_t c) {
    return synth_metapatch_section_offsets[c.section] + c.module * synth_metapatch.sections[c.section].size + c.param;
}

// ---------------------------------------------------------------------------

TEST(SimHandshake, AnswersWithItsVersion) {
    SimHarness sim;
    sim.handshake();
    sim.advance();
    ASSERT_EQ(sim.foreign.size(), 1u);
    const Bytes& a = sim.foreign[0];
    // Three manufacturer bytes, the model byte 0x71 and the code 0x00 make the first five, and the
    // characters of "1.2.0" the other five. The SysEx start and end bytes are not part of a stored
    // message.
    ASSERT_EQ(a.size(), 5u + 5u);
    EXPECT_EQ(std::memcmp(a.data(), VREManufacturerId, 3), 0);
    EXPECT_EQ(a[3], 0x71);
    EXPECT_EQ(a[4], 0x00);
    EXPECT_EQ(std::string(a.begin() + 5, a.end()), "1.2.0");
}

TEST(SimHandshake, IgnoresOtherRequests) {
    SimHarness sim;
    const Bytes requests[] = {
        {0xF0, 0x00, 0x7F, 0x7F, 0x71, 0x00, 0xF7},                                                 // other maker
        {0xF0, VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x70, 0x00, 0xF7}, // other model
        {0xF0, VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x71, 0x01, 0xF7}, // other code
        {0x90, 0x40, 0x7F},                                                                         // a note
    };
    // All requests go out before time moves, so a single check afterwards covers them together.
    for (const Bytes& r : requests) sim.sendBytes(r);
    sim.advance();
    EXPECT_TRUE(sim.foreign.empty());
    EXPECT_TRUE(sim.payloads.empty());
}

TEST(SimHandshake, VersionFaultAnswersAnotherText) {
    VRESimOptions options;
    options.faults.version = "1.2.1";
    SimHarness sim(options);
    sim.handshake();
    sim.advance();
    ASSERT_EQ(sim.foreign.size(), 1u);
    EXPECT_EQ(std::string(sim.foreign[0].begin() + 5, sim.foreign[0].end()), "1.2.1");
}

// ---------------------------------------------------------------------------

TEST(SimBank, MetadataIsChunkedAndDescribesEveryPatch) {
    SimHarness sim;
    const Bytes bank = sim.askOne({VRERemoteCommandBank});
    // One command byte, then 17 bytes for each of 200 slots: 1 + 17 * 200 = 3401.
    ASSERT_EQ(bank.size(), 3401u);
    EXPECT_EQ(bank[0], VRERemoteCommandBank);
    // 3401 bytes in chunks of 127.
    EXPECT_EQ(sim.messages.size(), 27u);
    // The raw messages are all chunks, while askOne hands back the payload joined from them: 26
    // chunks of 127 bytes carry 3302, and the 27th carries the remaining 99.
    for (const Bytes& m : sim.messages) EXPECT_EQ(m[0], VRERemoteCommandChunk);
    std::set<std::string> names;
    unsigned empty = 0;
    for (unsigned i = 0; i < 200; ++i) {
        // An entry is a colour byte followed by a 16-byte name. Slot 0 starts at byte 1 and slot
        // 199 at 1 + 17 * 199 = 3384, so the last entry ends exactly at byte 3400.
        const uint8_t* entry = bank.data() + 1 + 17 * i;
        const synth_patch_t& patch = sim.device.bankPatch(i);
        EXPECT_EQ(entry[0], patch.param[1]) << "colour of slot " << i;
        EXPECT_EQ(name16(entry + 1), std::string(patch.name)) << "name of slot " << i;
        if (synth_patch_is_empty(patch)) ++empty;
        names.insert(name16(entry + 1));
    }
    // A few dozen named random patches, the rest defaults.
    EXPECT_EQ(empty, 200u - VRESimOptions().random_patches);
    EXPECT_GT(names.size(), 10u);
}

TEST(SimBank, DumpCarriesTheCurrentPatch) {
    SimHarness sim;
    const Bytes dump = sim.askOne({VRERemoteCommandPatch});
    // Command, patch number and flags take 3 bytes, the name 16 and the parameters 960, which
    // gives 979. The parameters therefore start at byte 19.
    ASSERT_EQ(dump.size(), 979u);
    EXPECT_EQ(dump[1], 0);
    EXPECT_EQ(dump[2], 0); // not modified, no confirmation asked
    const synth_patch_t& patch = sim.device.currentPatch();
    EXPECT_EQ(name16(dump.data() + 3), std::string(patch.name));
    EXPECT_EQ(std::memcmp(dump.data() + 19, patch.param, 960), 0);
    // One unchunked message.
    EXPECT_EQ(sim.messages.size(), 1u);
}

TEST(SimBank, SelectSendsTheNewDumpByItself) {
    VRESimOptions options;
    // With this option the dump's flag byte becomes 2 after a selection. The modified flag stays
    // clear because the patch has just been loaded.
    options.confirm_discard = true;
    SimHarness sim(options);
    const Bytes dump = sim.askOne({VRERemoteCommandSelectPatch, 5});
    ASSERT_EQ(dump.size(), 979u);
    EXPECT_EQ(dump[1], 5);
    EXPECT_EQ(dump[2], 2);
    EXPECT_EQ(std::memcmp(dump.data() + 19, sim.device.bankPatch(5).param, 960), 0);
    // Out of the bank: nothing happens.
    EXPECT_TRUE(sim.ask({VRERemoteCommandSelectPatch, 200}).empty());
    // Slot 200 is one past the last slot, 199. The request must leave the earlier selection in
    // place as well as stay unanswered.
    EXPECT_EQ(sim.device.currentPatchNumber(), 5u);
}

// A rename touches only the current patch and marks it modified. The save is what copies it to the
// selected slot, clears the mark and answers with the command byte and the 16-byte name, 17 bytes
// in all.
TEST(SimBank, RenameAndSaveStoreTheCurrentPatch) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 3});
    EXPECT_TRUE(sim.ask({VRERemoteCommandPatchName, 'N', 'e', 'w', 0}).empty());
    EXPECT_TRUE(sim.device.modified());
    const Bytes saved = sim.askOne({VRERemoteCommandSave});
    ASSERT_EQ(saved.size(), 17u);
    EXPECT_EQ(saved[0], VRERemoteCommandSave);
    EXPECT_EQ(name16(saved.data() + 1), "New");
    EXPECT_EQ(std::string(sim.device.bankPatch(3).name), "New");
    EXPECT_FALSE(sim.device.modified());
    // A 16-character name keeps all 16.
    sim.ask(
        {VRERemoteCommandPatchName, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0});
    // Building a string from the name reads up to a zero byte, so this also needs a terminator
    // stored after the sixteenth character.
    EXPECT_EQ(std::string(sim.device.currentPatch().name), "ABCDEFGHIJKLMNOP");
}

// The patch reaches slot 0, which is current at the start, although no answer comes. An editor
// that hears nothing therefore cannot conclude that nothing was saved.
TEST(SimBank, SaveFaultStoresButNeverAnswers) {
    VRESimOptions options;
    options.faults.ignore_saves = true;
    SimHarness sim(options);
    sim.ask({VRERemoteCommandPatchName, 'Q', 0});
    EXPECT_TRUE(sim.ask({VRERemoteCommandSave}).empty());
    EXPECT_EQ(std::string(sim.device.bankPatch(0).name), "Q");
}

TEST(SimBank, BankFileKeepsStateAcrossRuns) {
    // mkstemp writes the chosen name over the X characters, so the path has to be a writable array
    // and not a pointer to a literal. Creating and then removing the file yields an unused name.
    char path[] = "/tmp/vre_sim_bankXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::remove(path); // missing: the first save creates it
    VRESimOptions options;
    options.bank_path = path;
    {
        SimHarness sim(options);
        // A path with no file behind it is not an error, unlike a file that exists but cannot be
        // read as a bank.
        EXPECT_EQ(sim.device.bankError(), "");
        sim.ask({VRERemoteCommandSelectPatch, 7});
        sim.ask({VRERemoteCommandPatchName, 'K', 'e', 'p', 't', 0});
        sim.ask({VRERemoteCommandSave});
    }
    options.seed = 99; // a different seed would give other random patches
    SimHarness again(options);
    EXPECT_EQ(std::string(again.device.bankPatch(7).name), "Kept");
    std::remove(path);
}

// A bank file that exists but does not load is reported and never written over: the
// device runs on its own bank, and its saves leave the file as it was.
TEST(SimBank, ABankFileThatDoesNotLoadIsNeverWrittenOver) {
    // With the two header bytes in front this makes exactly 204800 bytes, the size of a bank file.
    // The cases with a wrong version or header letter therefore pass the size check and fail on
    // the byte they are about, and one added byte gives 204801.
    const std::string bank_body(204798, '\x80');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text", "not a bank", "it is too short for a bank file (10 bytes; a bank file has 204800)"},
        {"truncated", "B\x01" + bank_body.substr(0, 195399), "it is too short for a bank file (195401 bytes"},
        {"newer version", "B\x02" + bank_body, "it was written by a newer version (format 2; this one reads up to 1)"},
        {"patch header", "P\x01" + bank_body, "it is not a bank file"},
        {"too large", "B\x01" + bank_body + "x", "it is too large (204801 bytes; at most 204800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char path[] = "/tmp/vre_sim_bankXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        close(fd);
        VRESimOptions options;
        options.bank_path = path;
        {
            SimHarness sim(options);
            // Finding the text at position 0 means the message starts with it, so a reason in the
            // table may stop early, as the one for the truncated file does after "195401 bytes".
            EXPECT_EQ(sim.device.bankError().find(std::string(path) + ": " + c.reason), 0u) << sim.device.bankError();
            // A default-constructed device holds the bank generated from the default options. An
            // equal name shows that the device fell back to its generated bank. The name is copied
            // into a string before the temporary device is destroyed.
            EXPECT_EQ(std::string(sim.device.bankPatch(0).name), std::string(VRESimDevice().bankPatch(0).name));
            sim.ask({VRERemoteCommandPatchName, 'Q', 0});
            sim.ask({VRERemoteCommandSave});
            // Saving still works in memory for the session, even though the file is left alone.
            EXPECT_EQ(std::string(sim.device.bankPatch(0).name), "Q");
        }
        FILE* f = std::fopen(path, "rb");
        // The buffer is one byte larger than the original content, so a file that has grown reads
        // back longer and fails the comparison instead of being cut to a matching length.
        std::string after(c.bytes.size() + 1, '\0');
        after.resize(std::fread(&after[0], 1, after.size(), f));
        std::fclose(f);
        EXPECT_TRUE(after == c.bytes);
        std::remove(path);
    }
}

// ---------------------------------------------------------------------------

TEST(SimEdits, ModuleUpdatesApplyAndAreNotEchoed) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 150}); // a default patch: osc 0 is a sine
    const uint8_t osc0 = synth_metapatch_module_index({synth_metapatch_section_id_osc, 0});
    // The description depends on the patch data as well as the coordinates, so it is looked up
    // after slot 150 has been selected.
    const synth_metapatch_module_t* sine = synth_metapatch_module(sim.device.currentPatch().param, {1, 0});
    ASSERT_NE(sine, nullptr);
    const unsigned base = param_offset({1, 0, 0});

    // Single parameter.
    EXPECT_TRUE(sim.ask({osc0, 2, 0x33}).empty());
    EXPECT_EQ(sim.device.currentPatch().param[base + 2], 0x33);
    EXPECT_TRUE(sim.device.modified());

    // Whole module: flag 0x20, all parameters from 0.
    Bytes whole = {osc0, 0x20};
    // Parameter 0 goes out with its present value and the others with 10 + p, so 11, 12 and so on.
    // That is why the check below starts at parameter 1.
    for (unsigned p = 0; p < sine->param_count; ++p)
        whole.push_back(p == 0 ? sim.device.currentPatch().param[base] : uint8_t(10 + p));
    EXPECT_TRUE(sim.ask(whole).empty());
    for (unsigned p = 1; p < sine->param_count; ++p) EXPECT_EQ(sim.device.currentPatch().param[base + p], 10 + p);

    // Refused: a run one byte past the instance, a parameter past the module, a bad index.
    const synth_patch_t before = sim.device.currentPatch();
    Bytes past = {osc0, 0};
    // Two header bytes plus one value more than an instance holds. Applied from parameter 0, the
    // last value would land in whatever follows this instance in the flat array.
    past.resize(2 + synth_metapatch.sections[1].size + 1, 0x11);
    // The last entry names a module and a parameter but carries no value, so it is refused for
    // being too short.
    const Bytes refused[] = {past, {osc0, uint8_t(sine->param_count), 1}, {64, 0, 1}, {osc0, 1}};
    for (const Bytes& r : refused) EXPECT_TRUE(sim.ask(r).empty());
    // Comparing the whole patch also rules out partial application, such as writing the part of
    // the long run that would have fitted.
    EXPECT_EQ(std::memcmp(&before, &sim.device.currentPatch(), sizeof before), 0);
}

// The keep-alive is the single byte 0x71 in a SysEx frame, without a manufacturer id. It is
// counted and stamps the time of the last sign of life, here the clock value of 5000 set
// beforehand, but it is never answered.
TEST(SimEdits, KeepAliveIsASignOfLife) {
    SimHarness sim;
    sim.now = 5000;
    sim.sendBytes({0xF0, 0x71, 0xF7});
    sim.sendBytes({0xF0, 0x71, 0xF7});
    sim.advance();
    EXPECT_EQ(sim.device.keepAliveCount(), 2u);
    EXPECT_EQ(sim.device.lastSignOfLife(), 5000u);
    EXPECT_TRUE(sim.payloads.empty());
}

TEST(SimEdits, WholePatchArrivesInChunks) {
    SimHarness sim;
    synth_patch_t target = sim.device.bankPatch(0);
    // Flipping bits guarantees a value different from the one in slot 0, which a plain assignment
    // might happen to repeat.
    target.param[130] ^= 0x05;
    target.param[700] = 0x61; // an escape byte on the wire
    // The second byte tells how the patch is meant: 1 loads it fresh and leaves the device
    // unmodified, 0 replaces the contents as an edit and marks it modified. Parameter i then sits
    // at payload[2 + i].
    Bytes payload = {VRERemoteCommandWholePatch, 1};
    payload.insert(payload.end(), target.param, target.param + 960);
    sim.sendChunked(payload);
    sim.advance();
    EXPECT_TRUE(sim.payloads.empty());
    EXPECT_EQ(std::memcmp(sim.device.currentPatch().param, target.param, 960), 0);
    EXPECT_FALSE(sim.device.modified()); // a fresh load

    payload[1] = 0; // an edit replacing the whole patch
    payload[2 + 131] ^= 0x01;
    sim.sendChunked(payload);
    // Read without an advance in between: simulated time is needed for answers to arrive, not for
    // the device to take in what was sent.
    EXPECT_EQ(sim.device.currentPatch().param[131], payload[2 + 131]);
    EXPECT_TRUE(sim.device.modified());
}

// Reassembly must happen exactly once. If the joined payload went back into the chunk reader, its
// three bytes would look like a complete first-and-last chunk and the device would answer the bank
// request inside it.
TEST(SimEdits, AReassembledPayloadIsNeverReadAsChunksAgain) {
    SimHarness sim;
    // A chunked payload whose content is itself a complete chunk carrying a bank request.
    sim.sendChunked({VRERemoteCommandChunk, chop_flag_first | chop_flag_last, VRERemoteCommandBank});
    sim.advance();
    EXPECT_TRUE(sim.payloads.empty());
    // The chunk reader is still in order: a chunked request is answered.
    sim.sendChunked({VRERemoteCommandPatch});
    sim.advance();
    ASSERT_EQ(sim.payloads.size(), 1u);
    EXPECT_EQ(sim.payloads[0][0], VRERemoteCommandPatch);
}

TEST(SimEdits, DeviceUserKnobIsReportedAsAModuleUpdate) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 150});
    const uint8_t osc0 = synth_metapatch_module_index({1, 0});
    // Drops what the selection produced, so that the size check below counts only the knob's
    // report.
    sim.payloads.clear();
    ASSERT_TRUE(sim.device.userEdit(osc0, 2, 99, sim.now));
    sim.advance();
    ASSERT_EQ(sim.payloads.size(), 1u);
    // A single edit travels as module index, parameter number and new value, the same layout the
    // device accepts from the editor.
    EXPECT_EQ(sim.payloads[0], (Bytes{osc0, 2, 99}));

    sim.payloads.clear();
    // The last argument asks for the whole module: the second byte is then 0x20 and the values
    // start at parameter 0, which puts parameter 3 at m[2 + 3].
    ASSERT_TRUE(sim.device.userEdit(osc0, 3, 40, sim.now, true));
    sim.advance();
    ASSERT_EQ(sim.payloads.size(), 1u);
    const Bytes& m = sim.payloads[0];
    const synth_metapatch_module_t* sine = synth_metapatch_module(sim.device.currentPatch().param, {1, 0});
    ASSERT_EQ(m.size(), 2u + sine->param_count);
    EXPECT_EQ(m[1], 0x20);
    EXPECT_EQ(m[2 + 3], 40);
    // A parameter the module does not have is refused.
    EXPECT_FALSE(sim.device.userEdit(osc0, sine->param_count, 1, sim.now));
}

// Plays the editor's side: a copy taken before the first turn is changed only by parsing and
// applying the reported updates. It is compared after every turn, so a lost or misplaced update is
// caught on the turn that caused it.
TEST(SimEdits, RandomKnobTurnsKeepTheEditorsCopyInStep) {
    SimHarness sim;
    synth_patch_t editor = sim.device.currentPatch();
    for (int turn = 0; turn < 50; ++turn) {
        sim.payloads.clear();
        ASSERT_TRUE(sim.device.userTurnRandomKnob(sim.now));
        sim.advance(10);
        ASSERT_EQ(sim.payloads.size(), 1u);
        remote_module_update_t update;
        synth_patch_update_t changes;
        const Bytes& m = sim.payloads[0];
        ASSERT_TRUE(remote_parse_module_update(m.data(), unsigned(m.size()), update));
        EXPECT_FALSE(update.whole_module);
        ASSERT_TRUE(remote_module_update_apply(editor.param, update, changes)) << "turn " << turn;
        ASSERT_EQ(std::memcmp(editor.param, sim.device.currentPatch().param, 960), 0) << "turn " << turn;
    }
}

TEST(SimEdits, DeviceUserActionsSpeakFirst) {
    SimHarness sim;
    sim.device.userSelectPatch(9, sim.now);
    sim.device.userFocus(17, sim.now);
    sim.device.userRename("Knob", sim.now);
    sim.advance();
    // Three actions give four payloads, because a patch change sends a bare select command and
    // then the full dump. The order of the payloads follows the order of the actions.
    ASSERT_EQ(sim.payloads.size(), 4u);
    EXPECT_EQ(sim.payloads[0], (Bytes{VRERemoteCommandSelectPatch}));
    EXPECT_EQ(sim.payloads[1].size(), 979u);
    EXPECT_EQ(sim.payloads[1][1], 9);
    EXPECT_EQ(sim.payloads[2], (Bytes{VRERemoteCommandFocus, 17}));
    EXPECT_EQ(sim.payloads[3], (Bytes{VRERemoteCommandPatchName, 'K', 'n', 'o', 'b', 0}));
}

// ---------------------------------------------------------------------------

TEST(SimSnapshot, DifferenceStreamsReproduceTheDeviceImage) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 150});
    // The editor's image starts with leftovers of an earlier session.
    uint8_t image[synth_patch_snapshot_image_size];
    // Filling with 0x5A instead of zero exposes an incomplete first answer: a byte it leaves out
    // keeps this value and differs from the device's image, where a zero could match by luck.
    std::memset(image, 0x5A, sizeof image);
    sim.handshake();
    std::set<uint8_t> level_a;
    for (int poll = 0; poll < 150; ++poll) {
        const Bytes answer = sim.askOne({VRERemoteCommandSnapshot});
        ASSERT_GE(answer.size(), 2u);
        ASSERT_EQ(answer[0], VRERemoteCommandSnapshot);
        // The command byte is skipped and the rest is applied to the image in place, so each poll
        // builds on the result of the one before.
        diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), image, sizeof image);
        ASSERT_EQ(std::memcmp(image, sim.device.lastSnapshotImage(), synth_patch_snapshot_wire_size), 0)
            << "poll " << poll;
        // Polls 0 and 100 are exempt because they may carry the whole image. On the others the
        // answer has to be shorter than command byte plus full image.
        if (poll > 0 && poll % 100 != 0) {
            EXPECT_LT(answer.size(), 1u + synth_patch_snapshot_wire_size) << "only changes travel";
        }
        level_a.insert(image[synth_patch_snapshot_offset_levels + 2]);
        sim.advance(30);
    }
    EXPECT_GT(level_a.size(), 3u) << "controller levels wander";
}

// Works out from the patch itself which parameters the mappings reach, then looks for each in the
// offsets the snapshot reports. The comparison goes one way only: further offsets in the snapshot
// do not fail the test.
TEST(SimSnapshot, ReportsMappingDestinationsAndLoad) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 150});
    const uint8_t* data = sim.device.currentPatch().param;
    const Bytes answer = sim.askOne({VRERemoteCommandSnapshot});
    uint8_t image[synth_patch_snapshot_image_size] = {};
    diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), image, sizeof image);
    synth_patch_snapshot_t s;
    synth_patch_snapshot_read(s, image, sim.now);

    std::set<unsigned> offsets(s.param_offset, s.param_offset + 32);
    unsigned expected = 0;
    for (uint8_t m = 0; m < 32; ++m) {
        const uint8_t* mapping = data + param_offset({4, m, 0});
        if (mapping[0] == 0) continue;
        // Byte 1 of a mapping is a module index and byte 2 a position in that module's destination
        // list, not a parameter number. A mapping holding osc 0's index and position 0 leads to
        // section 1, module 0, then to parameter p = mapping_destinations[0], at
        // section_offsets[1] + p.
        const synth_metapatch_module_coords_t dest = synth_metapatch_module_list_coords(mapping[1]);
        const synth_metapatch_module_t* module = synth_metapatch_module(data, dest);
        // Mappings to an absent module, or to a position past its list, reach no parameter and are
        // left out of the expectation.
        if (!module || mapping[2] >= module->mapping_destination_count) continue;
        const uint8_t p = module->mapping_destinations[mapping[2]];
        if (p >= module->param_count) continue;
        ++expected;
        EXPECT_TRUE(offsets.count(param_offset({dest.section, dest.module, p}))) << "mapping " << int(m);
    }
    // Without this, a patch whose mappings were all skipped would pass with nothing checked.
    EXPECT_GT(expected, 0u) << "the default patch maps to parameters";
    EXPECT_EQ(s.load, synth_metapatch_cpu_load_percent(data));
    EXPECT_FLOAT_EQ(s.level[synth_metapatch_type_value_source_constant], 1.0f);
}

// Samples one trigger byte and one gate byte over 60 polls of 30 ms, 1800 ms in all. The gate must
// show exactly two values, while the trigger's age has to move through more than three.
TEST(SimSnapshot, TriggersAndGatesChange) {
    SimHarness sim;
    std::set<uint8_t> ages;
    std::set<uint8_t> gates;
    uint8_t image[synth_patch_snapshot_image_size] = {};
    for (int poll = 0; poll < 60; ++poll) {
        const Bytes answer = sim.askOne({VRERemoteCommandSnapshot});
        diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), image, sizeof image);
        ages.insert(image[synth_patch_snapshot_offset_triggers + 1]);
        gates.insert(image[synth_patch_snapshot_offset_gates + 1]);
        sim.advance(30);
    }
    EXPECT_GT(ages.size(), 3u);
    EXPECT_EQ(gates.size(), 2u);
}

// ---------------------------------------------------------------------------

struct ScreenFrame {
    // Tells whether data is a complete picture or a difference to apply to the previous one.
    bool full = false;
    Bytes data; // decompressed
};

// Joins screen packets into frames and decompresses them. In the flag byte 1 marks the first
// packet, 2 the last and 4 a full picture, so flags 5, 0, 2 are one full frame in three packets
// and 7 is one in a single packet. A frame whose last packet has not come is not returned.
std::vector<ScreenFrame> collect_frames(const std::vector<Bytes>& payloads) {
    std::vector<ScreenFrame> frames;
    Bytes compressed;
    bool full = false;
    for (const Bytes& p : payloads) {
        if (p.size() < 3 || p[0] != VRERemoteCommandScreenContents) continue;
        if (p[1] & 1) {
            compressed.clear();
            // Only the first packet tells whether the frame is full, so the value is kept until
            // the last one arrives.
            full = (p[1] & 4) != 0;
        }
        compressed.insert(compressed.end(), p.begin() + 2, p.end());
        if (p[1] & 2) {
            // An EXPECT is needed here because the ASSERT macros return without a value and do not
            // compile in a function that returns one.
            EXPECT_LE(compressed.size(), 3171u);
            Bytes out(3172);
            // The decoder's return value is the number of bytes it produced, and the buffer is
            // trimmed to it.
            out.resize(heatshrink_decode(compressed.data(), unsigned(compressed.size()), out.data(), 3172));
            frames.push_back({full, out});
        }
    }
    return frames;
}

TEST(SimScreen, FramesRebuildTheDisplay) {
    SimHarness sim;
    sim.ask({VRERemoteCommandSelectPatch, 150});
    uint8_t screen[vre_sim_screen_size] = {};
    const uint8_t osc0 = synth_metapatch_module_index({1, 0});
    for (int poll = 0; poll < 8; ++poll) {
        if (poll == 3) sim.ask({osc0, 2, 0x10}); // an edit changes what the display shows
        if (poll == 5) sim.ask({osc0, 2, 0x70});
        const std::vector<ScreenFrame> frames = collect_frames(sim.ask({VRERemoteCommandScreenContents}));
        ASSERT_EQ(frames.size(), 1u);
        const ScreenFrame& f = frames[0];
        if (poll == 0) {
            EXPECT_TRUE(f.full);
            EXPECT_EQ(f.data.size(), 1056u);
        }
        // A full frame replaces the picture and a difference is applied to the existing one.
        // Skipping a frame would leave later differences on the wrong base, so the result is
        // compared with the device's screen at every poll.
        if (f.full)
            std::memcpy(screen, f.data.data(), std::min<size_t>(f.data.size(), sizeof screen));
        else
            diffstream_parse(f.data.data(), unsigned(f.data.size()), screen, sizeof screen);
        ASSERT_EQ(std::memcmp(screen, sim.device.screen().bytes(), sizeof screen), 0) << "poll " << poll;
        if (poll == 4) {
            EXPECT_FALSE(f.full) << "an edit travels as a difference";
        }
    }
    // Something is drawn.
    unsigned lit = 0;
    // Counts the set bits, so that the comparisons above cannot pass merely because both pictures
    // are blank.
    for (uint8_t b : screen) lit += __builtin_popcount(b);
    EXPECT_GT(lit, 100u);
}

TEST(SimScreen, LongFramesSpanSeveralPackets) {
    SimHarness sim;
    const std::vector<Bytes> packets = sim.ask({VRERemoteCommandScreenContents});
    ASSERT_GE(packets.size(), 1u);
    EXPECT_EQ(packets.front()[1] & 5, 5);
    EXPECT_EQ(packets.back()[1] & 2, 2);
    // Only the packets strictly between first and last must have no flags. With a single packet
    // the loop does not run, and the two checks above apply to that same packet. Writing i + 1 <
    // size avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < packets.size(); ++i) EXPECT_EQ(packets[i][1], 0);
}

// ---------------------------------------------------------------------------

TEST(SimBankOperation, ImportWritesAndEmptiesWithAcknowledgements) {
    SimHarness sim;
    EXPECT_EQ(sim.askOne({VRERemoteCommandBankBegin}), (Bytes{VRERemoteCommandBankBegin}));
    EXPECT_TRUE(sim.device.bankOperationActive());

    synth_patch_t patch = synth_patch_default();
    // Nine bytes are the eight letters and their terminator.
    std::memcpy(patch.name, "Imported", 9);
    patch.param[1] = 3;
    Bytes write = {VRERemoteCommandBankWritePatch, 4};
    // The record is command, slot and the written patch. The vector gets its full size before
    // synth_patch_write fills it through a raw pointer.
    write.resize(2 + synth_patch_write_size);
    synth_patch_write(patch, write.data() + 2);
    sim.payloads.clear();
    sim.sendChunked(write);
    sim.advance();
    ASSERT_EQ(sim.payloads.size(), 1u);
    EXPECT_EQ(sim.payloads[0], (Bytes{VRERemoteCommandBankWritePatch, 4}));
    EXPECT_EQ(std::string(sim.device.bankPatch(4).name), "Imported");
    EXPECT_EQ(sim.device.bankPatch(4).param[1], 3);

    // A run of empty slots, and a single one.
    EXPECT_EQ(sim.askOne({VRERemoteCommandBankEmptyPatches, 0, 3}), (Bytes{VRERemoteCommandBankWritePatch, 0, 3}));
    EXPECT_EQ(sim.askOne({VRERemoteCommandBankEmptyPatches, 5}), (Bytes{VRERemoteCommandBankWritePatch, 5}));
    // Slot 4 is left out because it holds the patch just imported.
    for (unsigned i : {0u, 1u, 2u, 3u, 5u}) EXPECT_TRUE(synth_patch_is_empty(sim.device.bankPatch(i))) << i;
    // Malformed runs are refused.
    EXPECT_TRUE(sim.ask({VRERemoteCommandBankEmptyPatches, 9, 8}).empty());
    // Slot 199 exists but 200 does not, and the run is refused as a whole. The one above ends
    // before it starts.
    EXPECT_TRUE(sim.ask({VRERemoteCommandBankEmptyPatches, 199, 200}).empty());

    EXPECT_TRUE(sim.ask({VRERemoteCommandBankEnd}).empty());
    EXPECT_FALSE(sim.device.bankOperationActive());
}

TEST(SimBankOperation, ARecordThatDoesNotReadIsNeitherStoredNorAcknowledged) {
    synth_patch_t patch = synth_patch_default();
    std::memcpy(patch.name, "Imported", 9);
    Bytes good = {VRERemoteCommandBankWritePatch, 4}; // a slot holding a random patch
    good.resize(2 + synth_patch_write_size);
    synth_patch_write(patch, good.data() + 2);

    // Each case is the good record with one thing changed, so a rejection can be put down to that
    // change alone.
    struct Case {
        const char* what;
        Bytes record;
    };
    std::vector<Case> cases;
    cases.push_back({"header not a patch", good});
    // Byte 2 is the first byte of the patch record, its header, and byte 3 is its version. The two
    // bytes before them are the command and the slot.
    cases.back().record[2] = synth_patch_header_bank;
    cases.push_back({"version newer than the device's", good});
    cases.back().record[3] = uint8_t(synth_metapatch.version + 1);
    cases.push_back({"one byte short", Bytes(good.begin(), good.end() - 1)});
    cases.push_back({"one byte long", good});
    cases.back().record.push_back(0);
    cases.push_back({"slot past the bank", good});
    cases.back().record[1] = uint8_t(VRESimDevice::bank_size);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimHarness sim;
        sim.askOne({VRERemoteCommandBankBegin});
        // Slot 4 holds a random patch that differs from the record, so storing the record by
        // mistake would show up in the comparison below.
        const synth_patch_t before = sim.device.bankPatch(4);
        sim.payloads.clear();
        sim.sendChunked(c.record);
        sim.advance();
        EXPECT_TRUE(sim.payloads.empty()) << "acknowledged";
        EXPECT_EQ(std::memcmp(&sim.device.bankPatch(4), &before, sizeof before), 0) << "stored";
        // The operation goes on: the next good record is stored and acknowledged.
        sim.payloads.clear();
        sim.sendChunked(good);
        sim.advance();
        EXPECT_EQ(sim.payloads, std::vector<Bytes>{(Bytes{VRERemoteCommandBankWritePatch, 4})});
        EXPECT_EQ(std::string(sim.device.bankPatch(4).name), "Imported");
    }
}

TEST(SimBankOperation, ExportReadsPatchesAndEmptyRuns) {
    SimHarness sim; // slots 0..35 random, the rest empty
    sim.askOne({VRERemoteCommandBankBegin});
    const Bytes record = sim.askOne({VRERemoteCommandBankReadPatch, 2});
    ASSERT_GE(record.size(), 1026u);
    EXPECT_EQ(record[0], VRERemoteCommandBankReadPatch);
    EXPECT_EQ(record[1], 2);
    EXPECT_GT(sim.messages.size(), 1u) << "a bank record travels in chunks";
    synth_patch_t patch;
    ASSERT_TRUE(synth_patch_read(patch, record.data() + 2));
    EXPECT_EQ(std::string(patch.name), std::string(sim.device.bankPatch(2).name));

    const unsigned first_empty = VRESimOptions().random_patches;
    // An empty slot is answered with the run of empty slots it starts. Here the last byte is the
    // slot after the run: slots 36 to 199 are empty, so it is 200. In an import request the same
    // position holds the last slot itself.
    EXPECT_EQ(sim.askOne({VRERemoteCommandBankReadPatch, uint8_t(first_empty)}),
              (Bytes{VRERemoteCommandBankEmptyPatches, uint8_t(first_empty), 200}));
    EXPECT_TRUE(sim.ask({VRERemoteCommandBankReadPatch, 200}).empty());
}

// ---------------------------------------------------------------------------
// Where the protocol lets the device choose, each choice.

VRESimOptions with(void (*choose)(VRESimChoices&)) {
    // Starts from the defaults and lets the caller change only the choices. The lambdas passed in
    // capture nothing, which is what allows them to convert to a plain function pointer.
    VRESimOptions options;
    choose(options.choices);
    return options;
}

TEST(SimChoices, APatchChangeSendsThePatchUnaskedOrWhenAsked) {
    for (bool unasked : {true, false}) {
        SCOPED_TRACE(unasked);
        VRESimOptions options;
        options.choices.dump_unasked = unasked;
        SimHarness sim(options);
        // The editor's selection.
        std::vector<Bytes> answers = sim.ask({VRERemoteCommandSelectPatch, 5});
        ASSERT_EQ(answers.size(), unasked ? 1u : 0u);
        // When the device does not send the dump by itself, it has to be requested, and the same
        // checks then apply to it.
        Bytes dump = unasked ? answers[0] : sim.askOne({VRERemoteCommandPatch});
        ASSERT_EQ(dump.size(), remote_patch_dump_size);
        EXPECT_EQ(dump[1], 5);
        // Its own user's change.
        sim.payloads.clear();
        sim.device.userSelectPatch(7, sim.now);
        sim.advance();
        // The bare select command goes out in both modes when the device's own user changes the
        // patch. Only the dump after it depends on the choice.
        ASSERT_EQ(sim.payloads.size(), unasked ? 2u : 1u);
        EXPECT_EQ(sim.payloads[0], (Bytes{VRERemoteCommandSelectPatch}));
        dump = unasked ? sim.payloads[1] : sim.askOne({VRERemoteCommandPatch});
        ASSERT_EQ(dump.size(), remote_patch_dump_size);
        EXPECT_EQ(dump[1], 7);
    }
}

// The editor keeps its image across connections; the device's next answer after a handshake
// is what changed since its previous one, or the whole image when it starts over.
TEST(SimChoices, TheSnapshotBaselineIsKeptOrResetAtAHandshake) {
    // Compares two receivers of the second answer: image already holds the first answer, stranger
    // holds only filler. The 30 ms and the handshake come between the two answers.
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        VRESimOptions options;
        options.choices.snapshot_baseline_kept = kept;
        SimHarness sim(options);
        uint8_t image[synth_patch_snapshot_image_size] = {};
        Bytes answer = sim.askOne({VRERemoteCommandSnapshot});
        ASSERT_GE(answer.size(), 2u);
        diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), image, sizeof image);
        sim.advance(30);
        sim.handshake();
        answer = sim.askOne({VRERemoteCommandSnapshot});
        ASSERT_GE(answer.size(), 2u);
        // Applied to a stranger's image, only a whole image gives the device's.
        uint8_t stranger[synth_patch_snapshot_image_size];
        std::memset(stranger, 0x5A, sizeof stranger);
        diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), stranger, sizeof stranger);
        diffstream_parse(answer.data() + 1, unsigned(answer.size() - 1), image, sizeof image);
        EXPECT_EQ(std::memcmp(image, sim.device.lastSnapshotImage(), synth_patch_snapshot_wire_size), 0);
        // With the baseline kept, the second answer carries only changes and cannot complete the
        // stranger's image. With it reset, the answer is the whole image and both receivers end up
        // equal to the device.
        EXPECT_EQ(std::memcmp(stranger, sim.device.lastSnapshotImage(), synth_patch_snapshot_wire_size) == 0, !kept);
    }
}

// With edit_runs the device may report neighbouring parameters together with the turned one. A
// receiver can rely only on the run containing that parameter and on every value in it being
// current.
TEST(SimChoices, AKnobIsReportedAsAnyRunThatHoldsIt) {
    SimHarness sim(with([](VRESimChoices& c) { c.edit_runs = true; }));
    const uint8_t module = 0; // the general module, with many parameters
    std::set<unsigned> lengths;
    for (int turn = 0; turn < 40; ++turn) {
        const uint8_t param = uint8_t(2 + turn % 5);
        sim.payloads.clear();
        ASSERT_TRUE(sim.device.userEdit(module, param, uint8_t(turn), sim.now));
        sim.advance();
        ASSERT_EQ(sim.payloads.size(), 1u);
        const Bytes& p = sim.payloads[0];
        remote_module_update_t update;
        ASSERT_TRUE(remote_parse_module_update(p.data(), unsigned(p.size()), update));
        EXPECT_EQ(p[1] & 0x20, 0) << "not a whole module";
        // The low five bits give the first parameter, and the payload has two header bytes before
        // its values. A 6-byte payload starting at 2 holds four values, so last = 2 + 6 - 3 = 5.
        const unsigned first = p[1] & 0x1F, last = first + unsigned(p.size()) - 3;
        ASSERT_LE(first, param);
        ASSERT_GE(last, param);
        const uint8_t* bytes =
            synth_metapatch_module_param(sim.device.currentPatch().param, synth_metapatch.module_coords[module]);
        // The neighbours are checked too, because a receiver writes the entire run and would
        // otherwise overwrite good values with stale ones.
        for (unsigned i = first; i <= last; ++i) EXPECT_EQ(p[2 + i - first], bytes[i]) << i;
        lengths.insert(last - first + 1);
    }
    EXPECT_GT(lengths.size(), 2u) << "runs of several lengths";
}

TEST(SimChoices, SavesStoresAndEmptySlotsTakeEitherForm) {
    {
        SimHarness sim(with([](VRESimChoices& c) { c.saved_without_name = true; }));
        EXPECT_EQ(sim.askOne({VRERemoteCommandSave}), (Bytes{VRERemoteCommandSave}));
    }
    {
        // A single slot is then acknowledged as a range with equal ends, 5 and 5, while a real
        // range looks the same as by default.
        SimHarness sim(with([](VRESimChoices& c) { c.stored_as_range = true; }));
        sim.askOne({VRERemoteCommandBankBegin});
        EXPECT_EQ(sim.askOne({VRERemoteCommandBankEmptyPatches, 5}), (Bytes{VRERemoteCommandBankWritePatch, 5, 5}));
        EXPECT_EQ(sim.askOne({VRERemoteCommandBankEmptyPatches, 6, 9}), (Bytes{VRERemoteCommandBankWritePatch, 6, 9}));
    }
    {
        // Reading an empty slot then gives an ordinary patch record that reads back as an empty
        // patch, instead of the short message describing a run.
        SimHarness sim(with([](VRESimChoices& c) { c.empty_slots_as_patches = true; }));
        sim.askOne({VRERemoteCommandBankBegin});
        const unsigned empty = VRESimOptions().random_patches;
        const Bytes answer = sim.askOne({VRERemoteCommandBankReadPatch, uint8_t(empty)});
        ASSERT_EQ(answer.size(), remote_bank_patch_size);
        EXPECT_EQ(answer[1], empty);
        synth_patch_t patch;
        ASSERT_TRUE(synth_patch_read(patch, answer.data() + 2));
        EXPECT_TRUE(synth_patch_is_empty(patch));
    }
    {
        // The select command then carries the new patch number, where by default it is sent bare.
        SimHarness sim(with([](VRESimChoices& c) { c.changed_with_number = true; }));
        sim.device.userSelectPatch(9, sim.now);
        sim.advance();
        ASSERT_FALSE(sim.payloads.empty());
        EXPECT_EQ(sim.payloads[0], (Bytes{VRERemoteCommandSelectPatch, 9}));
    }
}

TEST(SimChoices, TheirTextNamesTheFlagsAndReadsBack) {
    VRESimChoices choices;
    EXPECT_EQ(VRESimChoicesText(choices), "defaults");
    choices.dump_unasked = false;
    choices.edit_runs = true;
    const std::string text = VRESimChoicesText(choices);
    EXPECT_EQ(text, "dump-when-asked,edit-runs");
    VRESimChoices back;
    std::string unknown;
    ASSERT_TRUE(VRESimChoicesParse(text, back, unknown));
    EXPECT_EQ(VRESimChoicesText(back), text);
    // back still holds the two changed flags from the parse above, so this shows that parsing
    // "defaults" resets them and does not merely leave them alone.
    ASSERT_TRUE(VRESimChoicesParse("defaults", back, unknown));
    EXPECT_EQ(VRESimChoicesText(back), "defaults");
    // One unrecognised word makes the whole parse fail, even after a valid one, and that word is
    // handed back for the error message.
    EXPECT_FALSE(VRESimChoicesParse("edit-runs,dump-late", back, unknown));
    EXPECT_EQ(unknown, "dump-late");
}

// ---------------------------------------------------------------------------

TEST(SimFaults, DropLosesEverything) {
    VRESimOptions options;
    options.faults.drop = 1.0;
    SimHarness sim(options);
    // Both kinds of answer are covered: the command payload here and the handshake answer below,
    // which would arrive in foreign.
    EXPECT_TRUE(sim.ask({VRERemoteCommandPatch}).empty());
    sim.handshake();
    sim.advance();
    EXPECT_TRUE(sim.foreign.empty());
}

// Pins the delay to the millisecond: nothing after 249, the dump after one more. The sums work
// only because ask itself does not use up any of the delay.
TEST(SimFaults, DelayHoldsAnswersBack) {
    VRESimOptions options;
    options.faults.delay_ms = 250;
    SimHarness sim(options);
    EXPECT_TRUE(sim.ask({VRERemoteCommandPatch}).empty());
    sim.advance(249);
    EXPECT_TRUE(sim.payloads.empty());
    sim.advance(1);
    ASSERT_EQ(sim.payloads.size(), 1u);
    EXPECT_EQ(sim.payloads[0].size(), 979u);
}

TEST(SimFaults, DuplicateSendsTwice) {
    VRESimOptions options;
    options.faults.duplicate = 1.0;
    SimHarness sim(options);
    const std::vector<Bytes> answers = sim.ask({VRERemoteCommandPatch});
    // Nothing filters repeats on the receiving side, so both copies appear as separate, equal
    // payloads.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], answers[1]);
}

TEST(SimFaults, CorruptAltersButKeepsTheFrame) {
    SimHarness clean;
    // A patch dump travels as one unchunked message, so this payload can be compared directly with
    // the raw message below.
    const Bytes good = clean.askOne({VRERemoteCommandPatch});
    VRESimOptions options;
    options.faults.corrupt = 1.0;
    SimHarness sim(options);
    sim.ask({VRERemoteCommandPatch});
    // Still one SysEx message, now different (or no longer ours when the id byte was hit).
    ASSERT_EQ(sim.messages.size() + sim.foreign.size(), 1u);
    if (!sim.messages.empty()) {
        EXPECT_NE(sim.messages[0], good);
    }
}

// The device answers normally until 500 ms have gone by, and after that it reports itself vanished
// and stays silent. The first request shows that the silence comes from the elapsed time and not
// from the setup.
TEST(SimFaults, DisappearSilencesTheDevice) {
    VRESimOptions options;
    options.faults.disappear_after_ms = 500;
    SimHarness sim(options);
    sim.advance();
    EXPECT_EQ(sim.ask({VRERemoteCommandPatch}).size(), 1u);
    sim.advance(500);
    EXPECT_TRUE(sim.device.vanished());
    EXPECT_TRUE(sim.ask({VRERemoteCommandPatch}).empty());
}

} // namespace

// A patch read from a file replaces the current patch: the device gets it whole as a fresh
// load, the name follows, and it is saved into the current slot half a second later, unless
// the patch changes first.
#include "model/ops.h"
#include "model/readwrite.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Rig = VRESessionRig;

synth_patch_t filePatch(uint32_t seed) {
    synth_patch_t p = synth_patch_default();
    synth_random_t random(seed);
    synth_metapatch_init_random(p.param, random);
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, "From a file", 11);
    return p;
}

} // namespace

TEST(PatchImportTest, TheImportedPatchIsLoadedSentAndSavedHalfASecondLater) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const int slot = rig.session.currentPatchNumber();
    const synth_patch_t before = *rig.session.currentPatch();
    synth_patch_t imported = filePatch(3);
    ASSERT_TRUE(rig.session.importPatch(imported));
    EXPECT_FALSE(rig.session.isReady()) << "the editor waits for the save";
    EXPECT_FALSE(rig.session.isModified());
    EXPECT_EQ(Rig::nameOf(rig.session.bankMetadataForPatch(slot).name), "From a file");
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
    rig.run(499);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
    rig.run(1);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 1u);
    ASSERT_TRUE(rig.waitReady(1000));
    // The device stored the patch in the slot, under its name.
    uint8_t a[synth_patch_write_size], b[synth_patch_write_size];
    synth_patch_write(imported, a);
    synth_patch_write(rig.device.bankPatch(unsigned(slot)), b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_FALSE(rig.device.modified());
    // One undo step back to the patch held before.
    rig.session.undo();
    EXPECT_EQ(std::memcmp(rig.session.currentPatch()->param, before.param, synth_patch_param_size), 0);
}

TEST(PatchImportTest, APatchChangeBeforeTheSaveStopsIt) {
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.waitReady());
    const int slot = rig.session.currentPatchNumber();
    const synth_patch_t stored = rig.device.bankPatch(unsigned(slot));
    ASSERT_TRUE(rig.session.importPatch(filePatch(4)));
    rig.run(200);
    // The device's user picks another patch: the import is never saved into any slot.
    rig.device.userSelectPatch(unsigned(slot + 1) % 200, rig.clock.nowMs());
    ASSERT_TRUE(rig.waitReady(2000));
    rig.run(1000);
    EXPECT_EQ(rig.countSent(VRERemoteCommandSave), 0u);
    EXPECT_EQ(std::memcmp(&rig.device.bankPatch(unsigned(slot)), &stored, sizeof stored), 0);
    EXPECT_EQ(rig.session.currentPatchNumber(), (slot + 1) % 200);
}

TEST(PatchImportTest, OutOfRangeBytesAreClampedAndNothingHappensWhenNotReady) {
    Rig rig;
    rig.start();
    EXPECT_FALSE(rig.session.importPatch(filePatch(5))) << "before the link is ready";
    ASSERT_TRUE(rig.waitReady());
    synth_patch_t wild = filePatch(5);
    std::memset(wild.param, 0x7F, synth_patch_param_size);
    synth_patch_t clamped = wild;
    synth_patch_clamp_to_types(clamped.param);
    ASSERT_NE(std::memcmp(wild.param, clamped.param, synth_patch_param_size), 0);
    ASSERT_TRUE(rig.session.importPatch(wild));
    EXPECT_EQ(std::memcmp(rig.session.currentPatch()->param, clamped.param, synth_patch_param_size), 0);
    rig.run(100);
    EXPECT_EQ(std::memcmp(rig.device.currentPatch().param, clamped.param, synth_patch_param_size), 0);
}

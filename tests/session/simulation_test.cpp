// The editor core and the simulated device together over many seeds: each seed draws the
// wire's and the device's faults and a scripted session, runs it in virtual time, heals the
// wire, lets the traffic settle and checks the invariants. A failing seed says how to replay
// it alone. VRE_SIM_SEEDS sets how many seeds run (default 200), VRE_SIM_FIRST_SEED the first;
// VRE_SIM_TRACE prints each seed's plan and steps. Where the protocol lets the device choose,
// each seed draws one choice or the other; VRE_SIM_DEVICE (the simulator's flags without
// dashes, separated by commas, or "defaults") sets them instead for every seed.
#include "model/mutate.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/readwrite.h"
#include "model/transaction.h"
#include "tests/session/session_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace {

using Rig = VRESessionRig;

unsigned envOr(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? unsigned(std::strtoul(text, nullptr, 10)) : fallback;
}

struct Plan {
    VREWireFaults wire;
    // Also the device's choices (device.choices).
    VRESimOptions device;
    bool knobs = false;
    bool devicePatchChanges = false;
    bool namesAndSaves = false; // only on a lossless wire: a lost rename is never repeated
    int vanishAtStep = -1;
    bool bankOperations = false;
    // Mutations, blends and compares between the other steps.
    bool exploring = false;
};

Plan drawPlan(uint32_t seed) {
    std::mt19937 r(seed);
    auto coin = [&](unsigned percent) { return r() % 100 < percent; };
    Plan p;
    p.device.seed = seed;
    p.device.confirm_discard = coin(30);
    if (coin(50)) {
        p.wire.drop = (r() % 60) / 1000.0;
        p.wire.corrupt = coin(50) ? (r() % 30) / 1000.0 : 0.0;
    }
    if (coin(40)) p.wire.duplicate = (r() % 150) / 1000.0;
    if (coin(40)) p.device.faults.delay_ms = r() % 60;
    p.device.faults.ignore_saves = coin(10);
    p.knobs = coin(60);
    p.devicePatchChanges = coin(50);
    p.namesAndSaves = p.wire.drop == 0.0 && p.wire.corrupt == 0.0;
    if (coin(8)) p.vanishAtStep = int(r() % 30);
    p.bankOperations = coin(30);
    // The device's choices draw from their own stream, so that the rest of a seed's plan
    // stays as it was before they were drawn.
    std::mt19937 c(seed ^ 0xc401);
    auto choose = [&](unsigned percent) { return c() % 100 < percent; };
    VRESimChoices& choices = p.device.choices;
    choices.dump_unasked = choose(50);
    choices.snapshot_baseline_kept = choose(50);
    choices.edit_runs = choose(30);
    choices.saved_without_name = choose(30);
    choices.stored_as_range = choose(30);
    choices.empty_slots_as_patches = choose(30);
    choices.changed_with_number = choose(30);
    std::mt19937 e(seed ^ 0xe491);
    p.exploring = e() % 100 < 70;
    return p;
}

std::string describe(const Plan& p) {
    std::ostringstream text;
    text << "drop " << p.wire.drop << " corrupt " << p.wire.corrupt << " duplicate " << p.wire.duplicate << " delay "
         << p.device.faults.delay_ms << " ms, ignore saves " << p.device.faults.ignore_saves << ", confirm discard "
         << p.device.confirm_discard << ", knobs " << p.knobs << ", device patch changes " << p.devicePatchChanges
         << ", names and saves " << p.namesAndSaves << ", vanish at step " << p.vanishAtStep << ", bank operations "
         << p.bankOperations << ", exploring " << p.exploring << "; device: " << VRESimChoicesText(p.device.choices);
    return text.str();
}

std::string nameOf(const char* n) { return Rig::nameOf(n); }

// A knob-like gesture on a random continuous parameter of the current patch: one undo
// step, its values a few milliseconds apart.
void localGesture(Rig& rig, std::mt19937& r) {
    const uint8_t* data = rig.session.currentPatch()->param;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const synth_metapatch_module_coords_t mc = synth_metapatch.module_coords[r() % synth_metapatch_module_size];
        const synth_metapatch_module_t* m = synth_metapatch_module(data, mc);
        if (m == nullptr) continue;
        const uint8_t p = uint8_t(r() % m->param_count);
        if (m->params[p].type->kind != synth_metapatch_type_kind_continuous) continue;
        const unsigned steps = 1 + r() % 20;
        rig.session.beginEditGesture();
        for (unsigned i = 0; i < steps; ++i) {
            rig.session.pushTransaction(
                synth_patch_transaction_t::set_param({mc.section, mc.module, p}, uint8_t(r() % 128)));
            rig.run(1 + r() % 8);
        }
        rig.session.endEditGesture();
        return;
    }
}

// A module type change, a move or a swap within a movable section.
void localStructureEdit(Rig& rig, std::mt19937& r) {
    const uint8_t sections[] = {synth_metapatch_section_id_osc, synth_metapatch_section_id_fx,
                                synth_metapatch_section_id_mod};
    const uint8_t s = sections[r() % 3];
    const uint8_t count = synth_metapatch.sections[s].instance_count;
    const uint8_t a = uint8_t(r() % count), b = uint8_t(r() % count);
    switch (r() % 3) {
        case 0:
            rig.session.pushTransaction(synth_patch_transaction_t::set_param({s, a, 0}, uint8_t(r() % 12)));
            break;
        case 1:
            if (synth_metapatch.sections[s].movable)
                rig.session.pushTransaction(synth_patch_transaction_t::move_module(s, a, b));
            break;
        default:
            if (synth_metapatch.sections[s].movable)
                rig.session.pushTransaction(synth_patch_transaction_t::swap_module(s, a, b));
            break;
    }
}

void wholePatchEdit(VRESession& session, std::mt19937& r) {
    switch (r() % 5) {
        case 0:
            session.resetCurrentPatch();
            break;
        case 1:
            session.randomizeCurrentPatch(r());
            break;
        case 2:
            session.compactCurrentPatch();
            break;
        case 3:
            session.autofillMatrix();
            break;
        default:
            session.unmapMatrix();
            break;
    }
}

// A bank import or export in the middle of the session: it must end, and on a wire that
// alters nothing the two banks must agree. Nothing guards a patch on its way: an altered
// byte, or a lost chunk together with a repeated one (the length comes out right), can
// make a wrong patch that reads well; lost or repeated chunks alone never do.
std::string bankOperation(Rig& rig, const Plan& plan, std::mt19937& r) {
    if (!rig.session.isReady()) return "";
    const bool import = r() % 2 == 0;
    std::vector<synth_patch_t> file(200, synth_patch_default());
    if (import) {
        synth_random_t random(r());
        for (unsigned i = 0; i < 200; ++i) {
            if (r() % 4 != 0) continue;
            synth_metapatch_init_random(file[i].param, random);
            const std::string name = "Bank " + std::to_string(i);
            std::memset(file[i].name, 0, sizeof file[i].name);
            std::memcpy(file[i].name, name.data(), name.size());
        }
    }
    // A save on its way goes out first, and the operation starts once it is answered.
    const bool started = import ? rig.session.importBank(file.data(), false) : rig.session.exportBank();
    if (!started) return "a bank operation was refused while ready";
    if (!rig.runUntil([&] { return rig.session.bankOperation() == VREBankOperation::none; }, 60u * 60 * 1000))
        return "a bank operation did not end within an hour";
    if (rig.bankEnds.empty() || rig.bankEnds.back() != VREBankOutcome::finished) return "a bank operation failed";
    if (plan.wire.corrupt > 0 || (plan.wire.drop > 0 && plan.wire.duplicate > 0)) return "";
    uint8_t a[synth_patch_write_size], b[synth_patch_write_size];
    for (unsigned i = 0; i < 200; ++i) {
        synth_patch_t expected = import ? file[i] : rig.device.bankPatch(i);
        if (import) synth_patch_clamp_to_types(expected.param);
        synth_patch_write(expected, a);
        synth_patch_write(import ? rig.device.bankPatch(i) : rig.session.bankTransfer().entry(i), b);
        if (std::memcmp(a, b, sizeof a) != 0) {
            unsigned at = 0;
            while (a[at] == b[at]) ++at;
            return std::string(import ? "imported" : "exported") + " bank entry " + std::to_string(i) +
                   " differs from byte " + std::to_string(at);
        }
    }
    return "";
}

// The sound as a patch file holds it, whatever the name and the bytes that mean nothing.
bool sameSound(const synth_patch_t& a, const synth_patch_t& b) {
    synth_patch_t x = a, y = b;
    std::memset(x.name, 0, sizeof x.name);
    std::memset(y.name, 0, sizeof y.name);
    uint8_t ra[synth_patch_write_size], rb[synth_patch_write_size];
    synth_patch_write(x, ra);
    synth_patch_write(y, rb);
    return std::memcmp(ra, rb, sizeof ra) == 0;
}

// A mutation, a roll again, a few positions of a blend slider (left held for the next steps
// now and then), or a compare toggled, drawn from e. While the device should play the
// stored version, on a wire that neither loses nor alters nor repeats, it does.
std::string exploreStep(Rig& rig, const Plan& plan, std::mt19937& e) {
    VRESession& s = rig.session;
    auto drawOptions = [&] {
        synth_patch_mutate_options_t options;
        options.keep_mappings = e() % 4 == 0;
        const unsigned kept = e() % 6;
        options.keep_oscillators = kept == 0;
        options.keep_effects = kept == 1;
        options.keep_modulators = kept == 2;
        return options;
    };
    auto blendPositions = [&] {
        for (unsigned i = 0, n = 2 + e() % 6; i < n; ++i) {
            s.setBlendAmount(uint8_t(e() % 101));
            rig.run(1 + e() % 20);
        }
    };
    // The user turns to the editor once what the device said has arrived: an edit carries no
    // patch number, so one crossing a patch change made on the device lands in the new patch
    // (as on a real device; see the device's patch changes in runSeed).
    rig.run(100);
    const unsigned action = e() % 8;
    if (std::getenv("VRE_SIM_TRACE"))
        std::printf("t=%u explore %u blending %d comparing %d\n", rig.clock.nowMs(), action, s.isBlending(),
                    s.isComparing());
    if (s.isBlending() && action < 4) {
        blendPositions();
        s.endBlend();
        return "";
    }
    switch (action) {
        case 0:
        case 1: {
            const uint8_t amount = uint8_t(1 + e() % 100);
            const uint64_t seed = e();
            const synth_patch_mutate_options_t options = drawOptions();
            if (action == 0)
                s.mutateCurrentPatch(amount, seed, options);
            else
                s.mutateCurrentPatchAgain(amount, seed, options);
            break;
        }
        case 2:
        case 3: {
            synth_patch_t other = rig.device.bankPatch(e() % 200);
            if (e() % 3 == 0) {
                synth_random_t random(e());
                synth_metapatch_init_random(other.param, random);
            }
            if (!s.beginBlend(other)) break;
            blendPositions();
            // Held on: whatever the next steps do happens under the slider.
            if (action == 2) s.endBlend();
            break;
        }
        default: {
            const bool on = s.toggleCompare() && s.isComparing();
            const bool clean = plan.wire.drop == 0 && plan.wire.corrupt == 0 && plan.wire.duplicate == 0;
            if (!on || !clean) break;
            rig.run(300);
            const synth_patch_t* stored = s.storedPatch();
            // A change on the device or a patch change on its way ends the compare meanwhile.
            if (s.isComparing() && stored != nullptr &&
                std::memcmp(rig.device.currentPatch().param, stored->param, synth_patch_param_size) != 0)
                return "while comparing the device does not play the stored version";
            break;
        }
    }
    return "";
}

// Returns the first broken invariant, or an empty text. choices, when given, replace the
// device's drawn ones; without exploring no seed mutates, blends or compares (the seeds
// found before those existed run as they did then).
std::string runSeed(uint32_t seed, const VRESimChoices* choices = nullptr, bool exploring = true) {
    Plan plan = drawPlan(seed);
    if (choices != nullptr) plan.device.choices = *choices;
    if (!exploring) plan.exploring = false;
    Rig rig(plan.device, seed);
    rig.faults = plan.wire;
    std::mt19937 r(seed ^ 0x5eed);
    // Bank operations draw from their own stream, so the rest of a seed's script stays as it was.
    std::mt19937 bankDraws(seed ^ 0xba4c);
    std::mt19937 exploreDraws(seed ^ 0xe4b1);
    if (std::getenv("VRE_SIM_TRACE")) std::printf("plan: %s\n", describe(plan).c_str());
    rig.start();
    rig.session.activeWindowStatusDidChange(true);

    // Until when the editor's user waits for a patch change made on the device to arrive.
    uint32_t changeArrives = 0;
    for (int step = 0; step < 30; ++step) {
        rig.run(50 + r() % 450);
        if (int32_t(changeArrives - rig.clock.nowMs()) > 0) rig.run(changeArrives - rig.clock.nowMs());
        if (step == plan.vanishAtStep) {
            rig.device.disappear();
            if (!rig.runUntil([&] { return rig.disconnections > 0; }, 1000))
                return "a vanished device was not noticed within a second";
            if (rig.session.isEnabled()) return "enabled after the link ended";
            return "";
        }
        if (plan.bankOperations && bankDraws() % 6 == 0) {
            const std::string broken = bankOperation(rig, plan, bankDraws);
            if (!broken.empty()) return broken;
            continue;
        }
        const uint32_t now = rig.clock.nowMs();
        const unsigned action = r() % 10;
        if (std::getenv("VRE_SIM_TRACE"))
            std::printf("t=%u step %d action %u ready %d patch %d (device %d)\n", now, step, action,
                        rig.session.isReady(), rig.session.currentPatchNumber(), rig.device.currentPatchNumber());
        switch (action) {
            case 0:
                if (rig.session.isReady()) rig.session.bankSelectPatch(int(r() % 200));
                break;
            case 1:
                if (plan.knobs) rig.device.userTurnRandomKnob(now);
                break;
            case 2:
                // A live edit or name carries no patch number: one still on its way when the
                // device changes patch lands in the new one, on a real device as here, and one
                // sent before the editor hears of the change does too, while the device's dump
                // holds neither. The person at the device waits until the wire is quiet, and the
                // editor's waits until the change has arrived, so that race stays out of the check.
                if (plan.devicePatchChanges) {
                    rig.run(400);
                    rig.device.userSelectPatch(r() % 200, rig.clock.nowMs());
                    changeArrives = rig.clock.nowMs() + plan.device.faults.delay_ms + 1;
                }
                break;
            case 3:
                rig.device.userFocus(uint8_t(r() % synth_metapatch_module_size), now);
                break;
            case 4:
                if (plan.namesAndSaves) {
                    rig.device.userRename(("Seed " + std::to_string(seed % 1000) + "/" + std::to_string(step)).c_str(),
                                          now);
                    if (r() % 2) rig.device.userSave(now);
                }
                break;
            case 5:
                if (plan.namesAndSaves && rig.session.isReady()) rig.session.save();
                break;
            case 6:
                localGesture(rig, r);
                break;
            case 7:
                localStructureEdit(rig, r);
                break;
            case 8:
                if (r() % 2)
                    rig.session.undo();
                else
                    rig.session.redo();
                break;
            case 9:
                wholePatchEdit(rig.session, r);
                break;
        }
        if (plan.exploring && exploreDraws() % 3 == 0) {
            const std::string broken = exploreStep(rig, plan, exploreDraws);
            if (!broken.empty()) return broken;
        }
        if (rig.enabledWhileNotReady) return "enabled while not ready";
        if (rig.session.currentPatchNumber() < 0 || rig.session.currentPatchNumber() >= 200)
            return "patch number out of the bank";
    }
    // The user lets go of the slider and turns the compare off, as before any end.
    rig.session.endBlend();
    if (rig.session.isComparing() && !rig.session.toggleCompare()) return "a compare did not end";
    if (rig.session.isBlending() || rig.session.isComparing()) return "still exploring after the end";

    // The wire heals. A save the device ignored, or a patch garbled on the way, is settled by
    // one patch change on the device, as a user would do.
    // Chunked payloads carry no check: a lost chunk and a repeated one of the same size, or a
    // garbled byte, can make a wrong bank or patch that reads well, and a repeated chunk of a
    // whole patch makes the device drop it; edits are never repeated. After such a wire only a
    // fresh start is sure to agree; it must also carry nothing over from the garbled link.
    // A device that stores without answering leaves the editor unable to know a slot's name,
    // and waiting for the answer until a patch change settles it or the wait runs out.
    rig.faults = VREWireFaults();
    if (plan.device.faults.ignore_saves) {
        rig.device.userSelectPatch(r() % 200, rig.clock.nowMs());
        if (!rig.waitReady(5000)) return "a patch change did not settle an unanswered save";
    }
    if (plan.wire.drop > 0 || plan.wire.corrupt > 0 || plan.wire.duplicate > 0 || plan.device.faults.ignore_saves) {
        rig.session.stop();
        rig.start();
    }
    if (!rig.waitReady(5000)) {
        std::ostringstream why;
        why << "not ready 5 s after the wire healed (bank " << rig.session.isBankReceived() << ", patch "
            << rig.session.isPatchReceived() << ", save pending " << rig.session.isSavePending() << ")";
        return why.str();
    }
    rig.run(2000);
    if (!rig.session.isReady()) return "not ready once the link is quiet";
    if (rig.enabledWhileNotReady) return "enabled while not ready";

    if (rig.session.currentPatchNumber() != int(rig.device.currentPatchNumber())) return "patch numbers differ";
    const synth_patch_t& mine = *rig.session.currentPatch();
    const synth_patch_t& theirs = rig.device.currentPatch();
    // Every byte that means something, as the record form holds them; bytes past a module's
    // parameters (left over from an earlier module type) mean nothing on either side.
    uint8_t mineRecord[synth_patch_write_size], theirsRecord[synth_patch_write_size];
    synth_patch_write(mine, mineRecord);
    synth_patch_write(theirs, theirsRecord);
    for (unsigned i = 0; i < synth_patch_write_size; ++i)
        if (mineRecord[i] != theirsRecord[i])
            return "record byte " + std::to_string(i) + " differs: " + std::to_string(mineRecord[i]) + " against " +
                   std::to_string(theirsRecord[i]);
    if (std::memcmp(mine.name, theirs.name, synth_patch_name_size) != 0) return "patch names differ";
    // What the editor would compare with is what the device stores in the slot. The editor
    // takes the device's word that its patch is unmodified; after a lost or garbled message
    // (a whole patch loaded as stored whose save never arrived) that word can be wrong, and
    // a device that does not answer saves leaves the editor not knowing what it stored.
    const bool clean =
        plan.wire.drop == 0 && plan.wire.corrupt == 0 && plan.wire.duplicate == 0 && !plan.device.faults.ignore_saves;
    if (const synth_patch_t* stored = rig.session.storedPatch())
        if (clean && !sameSound(*stored, rig.device.bankPatch(rig.device.currentPatchNumber())))
            return "the stored version differs from the device's slot";
    for (int i = 0; i < 200; ++i) {
        const std::string device = i == int(rig.device.currentPatchNumber())
                                       ? nameOf(theirs.name)
                                       : nameOf(rig.device.bankPatch(unsigned(i)).name);
        if (std::string(rig.session.bankMetadataForPatch(i).name) != device)
            return "bank name of slot " + std::to_string(i) + " differs: \"" +
                   rig.session.bankMetadataForPatch(i).name + "\" against \"" + device + "\"";
    }

    // The editor's snapshot image follows the device's answers through whatever came between
    // them: patch changes, bank operations, a new connection. Feedback stops first so that no
    // answer is on its way. A lost or garbled answer leaves stale bytes until the device's next
    // whole image, so only a wire that loses and alters nothing is held to it.
    rig.settings.feedbackSpeed = 2;
    rig.session.updateFeedbackSpeed();
    rig.run(200);
    if (plan.wire.drop == 0 && plan.wire.corrupt == 0)
        for (unsigned i = 0; i < synth_patch_snapshot_wire_size; ++i)
            if (rig.session.snapshotImageData()[i] != rig.device.lastSnapshotImage()[i])
                return "snapshot image byte " + std::to_string(i) + " differs from the device's";
    return "";
}

} // namespace

TEST(SimulationTest, EditorAndDeviceStayInStepOverManySeeds) {
    const unsigned first = envOr("VRE_SIM_FIRST_SEED", 1);
    const unsigned count = envOr("VRE_SIM_SEEDS", 200);
    VRESimChoices given;
    const char* device = std::getenv("VRE_SIM_DEVICE");
    if (device != nullptr) {
        std::string unknown;
        ASSERT_TRUE(VRESimChoicesParse(device, given, unknown))
            << "VRE_SIM_DEVICE names no choice \"" << unknown << "\"";
    }
    unsigned failures = 0;
    for (unsigned seed = first; seed < first + count; ++seed) {
        const std::string broken = runSeed(seed, device != nullptr ? &given : nullptr);
        if (broken.empty()) continue;
        ++failures;
        Plan plan = drawPlan(seed);
        if (device != nullptr) plan.device.choices = given;
        ADD_FAILURE() << "seed " << seed << ": " << broken << "\n  plan: " << describe(plan)
                      << "\n  replay: VRE_SIM_FIRST_SEED=" << seed
                      << " VRE_SIM_SEEDS=1 VRE_SIM_DEVICE=" << VRESimChoicesText(plan.device.choices)
                      << " vre_session_tests --gtest_filter=SimulationTest.*";
        if (failures >= 10) break;
    }
}

// Seeds that once broke an invariant, each with the device's choices it ran with then.
TEST(SimulationTest, SeedsThatOnceFailedStayInStep) {
    const struct {
        uint32_t seed;
        const char* device;
        const char* found;
    } cases[] = {
        {237124, "defaults",
         "an export on a wire that only repeats kept a default patch for an entry whose answers came "
         "lengthened by a repeated chunk many times in a row"},
        {1538, "snapshot-reset-at-handshake,edit-runs",
         "a knob on the device reported as a run crossed an undo going out in chunks: the editor "
         "took the run's other parameters without marking them, so its answer left them out"},
        {44, "dump-when-asked",
         "against a device that sends the patch only when asked, the editor's selection waited for "
         "it for good: the tick repeated the selection and never asked for the patch"},
        {7, "edit-runs",
         "after a reconnection the editor's snapshot image was cleared while the device went on "
         "sending differences from its previous answer"},
        {176, "dump-when-asked,edit-runs",
         "a save on the device after it took the editor's selection, reported before the patch the "
         "tick asked for, named the slot the editor had left"},
        {1504, "dump-when-asked",
         "a save on the device after patch changes of its own, reported before the patch the tick "
         "asked for, was dropped: the list kept the slot's old name"},
        {54742, "snapshot-reset-at-handshake,saved-without-name,stored-as-range",
         "a rename on the device crossed the naming of the editor's save on a slow wire: each side "
         "took the other's name, and a save confirmed without the name left them apart"},
        {329336, "snapshot-reset-at-handshake",
         "the editor named a patch for its save while the device's patch change was on its way: "
         "the name landed in the device's new patch, whose dump did not hold it (a race the check "
         "keeps out, as it does for edits on their way when the device changes patch)"},
    };
    for (const auto& c : cases) {
        VRESimChoices choices;
        std::string unknown;
        ASSERT_TRUE(VRESimChoicesParse(c.device, choices, unknown)) << unknown;
        EXPECT_EQ(runSeed(c.seed, &choices, false), "") << "seed " << c.seed << " (" << c.found << ")";
    }
}

// Seeds that broke an invariant once mutations, blends and compares were among the steps.
TEST(SimulationTest, ExploringSeedsThatOnceFailedStayInStep) {
    const struct {
        uint32_t seed;
        const char* device;
        const char* found;
    } cases[] = {
        {935, "dump-when-asked,snapshot-reset-at-handshake,edit-runs,saved-without-name,empty-slots-as-patches",
         "a save made on the device was taken to store the editor's patch, while the device played the "
         "stored version for a compare, or its answer crossed the editor's edits on the wire"},
        {1200, "dump-when-asked,empty-slots-as-patches,changed-with-number",
         "the same: the version a compare plays differed from the device's slot after a save made on it"},
        {22037, "defaults",
         "a knob turned on the device while the editor's save waited behind a compare's whole patch was "
         "overwritten by it on the device, yet taken into the version the editor counted as stored"},
        {188369, "dump-when-asked,snapshot-reset-at-handshake,saved-without-name,stored-as-range",
         "the same on a slow wire, the knob's report arriving once the whole patch was out and the "
         "save request behind it: the editor, not ready, did not send it back"},
    };
    for (const auto& c : cases) {
        VRESimChoices choices;
        std::string unknown;
        ASSERT_TRUE(VRESimChoicesParse(c.device, choices, unknown)) << unknown;
        EXPECT_EQ(runSeed(c.seed, &choices), "") << "seed " << c.seed << " (" << c.found << ")";
    }
}

// The Explore window against the simulated device: a mutation and its roll again, a blend
// drag, the compare toggle and a revert from the "What changed" list each reach the device,
// each as one undo step, and the screen says when the device plays the stored sound.
#include "model/readwrite.h"
#include "tests/app/temp_files.h"
#include "tests/app/link_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {
bool same(const synth_patch_t& a, const synth_patch_t& b) { return std::memcmp(a.param, b.param, sizeof a.param) == 0; }
// Alike in every byte that means something (a module's bytes past its parameters do not).
bool alike(const synth_patch_t& a, const synth_patch_t& b) {
    uint8_t ra[synth_patch_write_size], rb[synth_patch_write_size];
    synth_patch_write(a, ra);
    synth_patch_write(b, rb);
    return std::memcmp(ra, rb, sizeof ra) == 0;
}

class ExploreWindowTest : public VREEditorLinkTest {
protected:
    VREExplorePanel* panel = nullptr;

    void SetUp() override {
        VREEditorLinkTest::SetUp();
        startEditor();
        ASSERT_TRUE(waitReady());
        editor->showExplore();
        ASSERT_NE(editor->getExploreWindow(), nullptr);
        panel = &editor->getExploreWindow()->getPanel();
        ASSERT_NE(session().storedPatch(), nullptr) << "an unmodified dump is the stored sound";
    }

    VRESession& session() { return editor->getHost().session(); }
    const synth_patch_t& edited() { return *editor->currentPatch(); }
    synth_patch_t stored() { return *session().storedPatch(); }
    // The device holds what the editor shows, its batch gone out.
    bool deviceFollows() {
        return pumpUntil([&] { return alike(devicePatch(), edited()); }, 2000);
    }
};
} // namespace

TEST_F(ExploreWindowTest, AMutationAndItsRollAgainAreOneUndoStepOnTheDevice) {
    panel->getAmountSlider().setValue(60.0);
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_FALSE(same(edited(), stored()));
    ASSERT_TRUE(deviceFollows());
    EXPECT_GT(panel->changes().changeCount(), 0u) << "the list follows the patch";

    const synth_patch_t first = edited();
    ASSERT_TRUE(editor->mutateAgain());
    EXPECT_FALSE(same(edited(), first));
    ASSERT_TRUE(deviceFollows());
    session().undo();
    EXPECT_TRUE(same(edited(), stored())) << "rolling again took no step of its own";
    ASSERT_TRUE(deviceFollows());
    EXPECT_EQ(panel->changes().changeCount(), 0u);
}

TEST_F(ExploreWindowTest, ABlendDragIsOneUndoStepAndEndsOnTheOtherPatch) {
    ASSERT_TRUE(panel->mutate(false));
    const synth_patch_t mutated = edited();
    auto& slider = panel->getBlendSlider();
    slider.onDragStart();
    for (double v : {10.0, 50.0, 100.0}) slider.setValue(v, juce::sendNotificationSync);
    slider.onDragEnd();
    EXPECT_TRUE(same(edited(), stored())) << "all the way toward the stored sound";
    EXPECT_EQ(slider.getValue(), 0.0) << "the blended patch is where the next drag starts";
    ASSERT_TRUE(deviceFollows());
    session().undo();
    EXPECT_TRUE(same(edited(), mutated));
    ASSERT_TRUE(deviceFollows());
}

TEST_F(ExploreWindowTest, CompareLetsTheDevicePlayTheStoredSoundAndComesBack) {
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_TRUE(deviceFollows());
    const synth_patch_t mutated = edited();

    panel->getCompareButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return session().isComparing(); }, 1000));
    ASSERT_TRUE(pumpUntil([&] { return same(devicePatch(), stored()); }, 2000));
    EXPECT_FALSE(editor->getViewContainer().isEnabled()) << "edits are off, and the screen says so";
    EXPECT_TRUE(panel->getCompareStatus().startsWith("Comparing"));
    EXPECT_FALSE(panel->getMutateButton().isEnabled());
    EXPECT_FALSE(panel->mutate(false)) << "no edit while comparing";

    panel->getCompareButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !session().isComparing(); }, 1000));
    ASSERT_TRUE(pumpUntil([&] { return same(devicePatch(), mutated); }, 2000));
    EXPECT_TRUE(editor->getViewContainer().isEnabled());
    EXPECT_TRUE(same(edited(), mutated));
}

TEST_F(ExploreWindowTest, RevertPutsOneLineBackAsOneUndoStep) {
    panel->getAmountSlider().setValue(30.0);
    ASSERT_TRUE(panel->mutate(false));
    // The list follows with the batch that shows the change.
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    const size_t before = panel->changes().changeCount();
    // The first parameter row (row 0 is its module's heading).
    ASSERT_TRUE(panel->changes().rows()[0].heading);
    panel->getChangeListBox().selectRow(1);
    // A click on the line shows its parameter: its module focused, its widget given the keys.
    const VREChangeRow line = panel->changes().rows()[1];
    editor->getExploreWindow()->getPanel().getChangeListBox().getModel()->listBoxItemClicked(
        1, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            panel, panel, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ(session().focusedModuleCoords(), line.module);
    ASSERT_TRUE(panel->getRevertButton().isEnabled());
    const synth_patch_t mutated = edited();
    panel->getRevertButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() < before; }, 1000));
    ASSERT_TRUE(deviceFollows());
    session().undo();
    EXPECT_TRUE(same(edited(), mutated));
}

TEST_F(ExploreWindowTest, TheListComparesWithTheClipboardsPatchWhenAsked) {
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    editor->getDialogs().copyCurrentPatch();
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::clipboard), juce::sendNotificationSync);
    EXPECT_EQ(panel->changes().changeCount(), 0u) << "the clipboard holds the edited patch";
    ASSERT_TRUE(panel->mutate(true));
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::stored), juce::sendNotificationSync);
    synth_patch_t stored = *session().storedPatch();
    VREChangeList expected;
    expected.compare(stored.param, edited().param);
    EXPECT_EQ(panel->changes().changeCount(), expected.changeCount());
}

namespace {
// The window's other sources: a bank slot as the editor last saw it, and the Library panel's
// selected result, both out of the library.
class ExploreSourcesTest : public ExploreWindowTest {
protected:
    juce::File folder;

    void SetUp() override {
        folder = VRETestTempFile("explore", "");
        ASSERT_TRUE(folder.createDirectory());
        ExploreWindowTest::SetUp();
        if (HasFatalFailure()) return;
        editor->getLibrary().openAt(folder.getChildFile("library.sqlite").getFullPathName().toStdString());
        // Opened on a thread of its own.
        ASSERT_TRUE(pumpUntil([&] { return editor->getLibrary().library() != nullptr; }, 5000));
    }
    void TearDown() override {
        ExploreWindowTest::TearDown();
        folder.deleteRecursively();
    }
    // The source box's item for id: its text and whether it can be chosen.
    std::optional<std::pair<juce::String, bool>> item(juce::ComboBox& box, int id) {
        for (juce::PopupMenu::MenuItemIterator i(*box.getRootMenu(), true); i.next();)
            if (i.getItem().itemID == id) return std::make_pair(i.getItem().text, i.getItem().isEnabled);
        return std::nullopt;
    }
};
} // namespace

TEST_F(ExploreSourcesTest, ABlendTowardASlotAsLastSeenEndsOnThatSlotsPatch) {
    const int home = session().currentPatchNumber();
    const int other = (home + 7) % 200;
    auto& box = panel->getBlendSourceBox();
    panel->fillSources(box, false);
    const int otherItem = VREExplorePanel::sourceItemId({VREBlendSource::slot, other});
    ASSERT_TRUE(item(box, otherItem));
    EXPECT_FALSE(item(box, otherItem)->second) << "a slot never seen cannot be chosen";

    // Loading the other slot lets the editor see it; then back home.
    session().bankSelectPatch(other);
    ASSERT_TRUE(pumpUntil([&] { return session().isReady() && session().currentPatchNumber() == other; }, 3000));
    const synth_patch_t otherPatch = edited();
    session().bankSelectPatch(home);
    ASSERT_TRUE(pumpUntil([&] { return session().isReady() && session().currentPatchNumber() == home; }, 3000));
    ASSERT_FALSE(same(edited(), otherPatch)) << "the fixture needs two sounds";
    const synth_patch_t before = edited();

    panel->fillSources(box, false);
    ASSERT_TRUE(item(box, otherItem)->second);
    EXPECT_TRUE(item(box, otherItem)
                    ->first.contains(juce::String::fromUTF8(
                        reinterpret_cast<const char*>(otherPatch.name),
                        int(strnlen(reinterpret_cast<const char*>(otherPatch.name), sizeof otherPatch.name)))));
    box.setSelectedId(otherItem, juce::sendNotificationSync);
    auto& slider = panel->getBlendSlider();
    slider.onDragStart();
    for (double v : {30.0, 100.0}) slider.setValue(v, juce::sendNotificationSync);
    slider.onDragEnd();
    EXPECT_TRUE(same(edited(), otherPatch)) << "all the way toward the other slot";
    ASSERT_TRUE(deviceFollows());
    session().undo();
    EXPECT_TRUE(same(edited(), before)) << "the drag was one step";
}

TEST_F(ExploreSourcesTest, TheListComparesWithTheLibrarysSelectedResult) {
    VRELibrary& library = *editor->getLibrary().library();
    synth_patch_t entry = edited();
    entry.param[0] = uint8_t(entry.param[0] ^ 0x11);
    entry.param[40] = uint8_t(entry.param[40] ^ 0x03);
    synth_patch_copy_name(entry.name, reinterpret_cast<const uint8_t*>("Other Pad"), 9);
    library.add(entry, {VRELibrarySource::manual, {}, -1, 0});
    editor->setShowsLibrary(true);
    auto& libraryPanel = editor->getLibraryPanel();
    libraryPanel.getSearchField().setText("Other Pad");
    libraryPanel.refresh();
    pump(30);
    int row = -1;
    for (int r = 0; r < libraryPanel.getNumRows(); ++r)
        if (const VRELibraryEntry* e = libraryPanel.resultAt(r); e != nullptr && e->name == "Other Pad") row = r;
    ASSERT_GE(row, 0);

    const int libraryItem = VREExplorePanel::sourceItemId({VREBlendSource::library});
    panel->getAgainstBox().setSelectedId(libraryItem, juce::sendNotificationSync);
    EXPECT_EQ(panel->changes().changeCount(), 0u) << "nothing selected: nothing to compare with";
    libraryPanel.getListBox().selectRow(row);
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::stored), juce::sendNotificationSync);
    panel->getAgainstBox().setSelectedId(libraryItem, juce::sendNotificationSync);
    VREChangeList expected;
    expected.compare(entry.param, edited().param);
    ASSERT_GT(expected.changeCount(), 0u);
    EXPECT_EQ(panel->changes().changeCount(), expected.changeCount());
}

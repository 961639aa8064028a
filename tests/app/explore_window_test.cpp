// The Explore window against the simulated device: a mutation and its roll again, a blend
// drag, the compare toggle and a revert from the "What changed" list each reach the device,
// each as one undo step, and the screen says when the device plays the stored sound.
#include "model/mutate.h"
#include "model/patch_text.h"
#include "model/readwrite.h"
#include "tests/app/temp_files.h"
#include "tests/app/link_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {
// Looks at the raw parameter bytes only, so two patches that differ just in name count as the
// same. It is the strict comparison: an undo or a finished blend has to give back exactly these
// bytes.
bool same(const synth_patch_t& a, const synth_patch_t& b) { return std::memcmp(a.param, b.param, sizeof a.param) == 0; }
// Alike in every byte that means something (a module's bytes past its parameters do not).
bool alike(const synth_patch_t& a, const synth_patch_t& b) {
    // Both patches go through the same writer and the written forms are compared, so bytes the
    // writer treats alike cannot make a difference. The buffers must hold synth_patch_write_size
    // bytes each, and sizeof ra covers the whole array because it is a local array and not a
    // pointer.
    uint8_t ra[synth_patch_write_size], rb[synth_patch_write_size];
    synth_patch_write(a, ra);
    synth_patch_write(b, rb);
    return std::memcmp(ra, rb, sizeof ra) == 0;
}

// Each test starts with a ready editor, the Explore window open and a stored patch available. The
// tests edit through the panel or the session and then pump the message loop until the simulated
// device shows the same sound.
class ExploreWindowTest : public VREEditorLinkTest {
protected:
    // Borrowed from the Explore window, not owned here. It stays null if SetUp stops before the
    // window exists.
    VREExplorePanel* panel = nullptr;

    void SetUp() override {
        // The order matters: the link has to be set up before the editor starts, and the Explore
        // window is asked for only once the editor is ready. A failed ASSERT leaves this function
        // at once, and GoogleTest then skips the test body.
        VREEditorLinkTest::SetUp();
        startEditor();
        ASSERT_TRUE(waitReady());
        editor->showExplore();
        ASSERT_NE(editor->getExploreWindow(), nullptr);
        panel = &editor->getExploreWindow()->getPanel();
        // stored() dereferences this pointer unchecked, so a null must stop the test here.
        ASSERT_NE(session().storedPatch(), nullptr) << "an unmodified dump is the stored sound";
    }

    VRESession& session() { return editor->getHost().session(); }
    // A reference to what the editor holds at the moment of the call. A test that needs the patch
    // from before an edit copies it into a synth_patch_t first.
    const synth_patch_t& edited() { return *editor->currentPatch(); }
    synth_patch_t stored() { return *session().storedPatch(); }
    // The device holds what the editor shows, its batch gone out.
    bool deviceFollows() {
        // The condition runs again on each turn, so both patches are read afresh. It uses alike
        // and not same because the device's copy may differ in bytes that carry no meaning. False
        // means the time ran out.
        return pumpUntil([&] { return alike(devicePatch(), edited()); }, 2000);
    }
    // A click on a line of the "What changed" list.
    void clickLine(int row) {
        // Calls the list's model directly and so passes by the list box's own mouse handling. The
        // row is therefore not selected by this; a test that needs a selection calls selectRow
        // itself. The event only stands for a single click without a drag, its position plays no
        // part.
        panel->getChangeListBox().getModel()->listBoxItemClicked(
            row,
            juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             panel, panel, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    }
};
} // namespace

TEST_F(ExploreWindowTest, AMutationAndItsRollAgainAreOneUndoStepOnTheDevice) {
    panel->getAmountSlider().setValue(60.0);
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_FALSE(same(edited(), stored()));
    ASSERT_TRUE(deviceFollows());
    EXPECT_GT(panel->changes().changeCount(), 0u) << "the list follows the patch";

    // Kept as a copy, since rolling again replaces the edited patch.
    const synth_patch_t first = edited();
    ASSERT_TRUE(editor->mutateAgain());
    EXPECT_FALSE(same(edited(), first));
    ASSERT_TRUE(deviceFollows());
    // One undo has to pass both rolls and land on the stored bytes. Had the second roll pushed a
    // step of its own, this would land on first instead.
    session().undo();
    EXPECT_TRUE(same(edited(), stored())) << "rolling again took no step of its own";
    ASSERT_TRUE(deviceFollows());
    EXPECT_EQ(panel->changes().changeCount(), 0u);
}

// Where module types start to change is on screen under the amount, not only in a tooltip,
// whole at the window's smallest size.
TEST_F(ExploreWindowTest, TheAmountSaysWhereModuleTypesStartToChange) {
    auto& window = *editor->getExploreWindow();
    for (const auto size : {juce::Point<int>(520, 620), juce::Point<int>(420, 420)}) {
        window.setSize(size.x, size.y);
        const juce::Label& note = panel->getTypesNote();
        // The expected text is built from the same constant the mutation code uses, so a changed
        // threshold needs no change here.
        EXPECT_TRUE(note.getText().contains(juce::String(int(synth_patch_mutate_type_threshold)) + " %"));
        EXPECT_TRUE(note.isVisible());
        EXPECT_TRUE(panel->getLocalBounds().contains(note.getBounds()));
        EXPECT_GE(note.getY(), panel->getAmountSlider().getBottom());
        // The text is measured in the label's own font and must fit on one line of its width,
        // otherwise JUCE would squeeze or shorten it.
        EXPECT_LE(note.getFont().getStringWidthFloat(note.getText()), float(note.getWidth()));
    }
}

TEST_F(ExploreWindowTest, ABlendDragIsOneUndoStepAndEndsOnTheOtherPatch) {
    ASSERT_TRUE(panel->mutate(false));
    // The state just before the drag, which a single undo has to bring back.
    const synth_patch_t mutated = edited();
    auto& slider = panel->getBlendSlider();
    // Setting a slider's value from code starts no drag, so the test calls the drag callbacks
    // itself, in the order a mouse would: start, values, end.
    slider.onDragStart();
    // The notification must be synchronous. With JUCE's default the slider's listeners would hear
    // of the values later from the message loop, after onDragEnd had already run.
    for (double v : {10.0, 50.0, 100.0}) slider.setValue(v, juce::sendNotificationSync);
    slider.onDragEnd();
    EXPECT_TRUE(same(edited(), stored())) << "all the way toward the stored sound";
    EXPECT_EQ(slider.getValue(), 0.0) << "the blended patch is where the next drag starts";
    ASSERT_TRUE(deviceFollows());
    // Three values were sent, yet one undo must lead to the mutated patch and not to the blend at
    // 50 or at 10.
    session().undo();
    EXPECT_TRUE(same(edited(), mutated));
    ASSERT_TRUE(deviceFollows());
}

TEST_F(ExploreWindowTest, CompareLetsTheDevicePlayTheStoredSoundAndComesBack) {
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_TRUE(deviceFollows());
    const synth_patch_t mutated = edited();

    // triggerClick only posts a message, so nothing has happened when it returns; the loop has to
    // be pumped before the state is looked at.
    panel->getCompareButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return session().isComparing(); }, 1000));
    // Only the device changes its sound here. The editor keeps the mutated patch, which the end of
    // the test checks.
    ASSERT_TRUE(pumpUntil([&] { return same(devicePatch(), stored()); }, 2000));
    EXPECT_FALSE(editor->getViewContainer().isEnabled()) << "edits are off, and the screen says so";
    EXPECT_TRUE(panel->getCompareStatus().startsWith("Comparing"));
    EXPECT_FALSE(panel->getMutateButton().isEnabled());
    // Called directly and not through the disabled button, so this shows that mutate itself
    // refuses and does not rely on the button being off.
    EXPECT_FALSE(panel->mutate(false)) << "no edit while comparing";

    panel->getCompareButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !session().isComparing(); }, 1000));
    // Leaving the comparison must also bring the edited sound back to the device, not just clear
    // the flag.
    ASSERT_TRUE(pumpUntil([&] { return same(devicePatch(), mutated); }, 2000));
    EXPECT_TRUE(editor->getViewContainer().isEnabled());
    EXPECT_TRUE(same(edited(), mutated));
}

TEST_F(ExploreWindowTest, RevertPutsOneLineBackAsOneUndoStep) {
    panel->getAmountSlider().setValue(30.0);
    ASSERT_TRUE(panel->mutate(false));
    // The list follows with the batch that shows the change.
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    // The count to fall below after the revert. It is taken after the pump above, as the list is
    // still empty until the batch arrives.
    const size_t before = panel->changes().changeCount();
    // The first parameter row (row 0 is its module's heading).
    ASSERT_TRUE(panel->changes().rows()[0].heading);
    // Selects the row for the revert; the click simulated below does not select.
    panel->getChangeListBox().selectRow(1);
    // A click on the line shows its parameter: its module focused, its widget given the keys.
    const VREChangeRow line = panel->changes().rows()[1];
    clickLine(1);
    EXPECT_EQ(session().focusedModuleCoords(), line.module);
    ASSERT_TRUE(panel->getRevertButton().isEnabled());
    const synth_patch_t mutated = edited();
    // Also a posted click, hence the wait that follows. That wait asks only for fewer changes than
    // before, not for exactly one less.
    panel->getRevertButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() < before; }, 1000));
    ASSERT_TRUE(deviceFollows());
    session().undo();
    // Getting the full mutation back shows that the revert was a step apart from the mutation's
    // own.
    EXPECT_TRUE(same(edited(), mutated));
}

// A click on a line gives its parameter's widget the keys, scrolled into view in its column
// and the column in the patch view, from wherever both were scrolled: a parameter of the
// last modulator, far along both, and of the first general module, back at the start.
TEST_F(ExploreWindowTest, AClickOnALineGivesItsWidgetTheKeysInView) {
    // Small enough that the patch view and its columns have to scroll. The editor is then put on
    // the desktop and made visible, because JUCE gives keyboard focus only to components that are
    // showing.
    editor->setSize(700, 520);
    editor->addToDesktop(0);
    editor->setVisible(true);
    auto& view = editor->getPatchView();
    // One parameter's module and the scroll position that hides it: 0 for the module far along,
    // 100 for the one at the start.
    struct Case {
        const char* name;
        synth_metapatch_module_coords_t module;
        uint8_t type; // placed there first, unless the section has no type byte
        VREAdvancedViewComponent::Column column;
        double scrollTo; // where both viewports are before the click
    };
    // Instances count from 0, so a section with 8 of them has 7 as its last index.
    const uint8_t lastModulator = synth_metapatch.sections[synth_metapatch_section_id_mod].instance_count - 1;
    const Case cases[] = {
        {"the last modulator",
         {synth_metapatch_section_id_mod, lastModulator},
         synth_metapatch_mod_stepsequencer_order,
         VREAdvancedViewComponent::modulators,
         0.0},
        {"the general module", {synth_metapatch_section_id_general, 0}, 0, VREAdvancedViewComponent::general, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parameter 0 is the type byte in sections that have one. It has to be set before the
        // module is looked up below, since the lookup reads the edited patch and the type decides
        // which parameters exist.
        if (synth_metapatch.sections[c.module.section].has_type_byte)
            session().pushTransaction(
                synth_patch_transaction_t::set_param({c.module.section, c.module.module, 0}, c.type));
        // A continuous parameter of the module.
        const synth_metapatch_module_t* m = synth_metapatch_module(edited().param, c.module);
        ASSERT_NE(m, nullptr);
        synth_metapatch_param_coords_t param{};
        bool found = false;
        // Runs from the last parameter down, so it finds the last continuous one. With param_count
        // 6 the body sees 5 first and 0 last; the value is tested before it is decremented, so the
        // unsigned index never wraps inside the body.
        for (uint8_t p = m->param_count; p-- > 0 && !found;)
            if (m->params[p].type->kind == synth_metapatch_type_kind_continuous) {
                param = {c.module.section, c.module.module, p};
                found = true;
            }
        ASSERT_TRUE(found);
        const uint8_t value = *synth_patch_param(edited().param, param);
        // Flipping one bit gives a different value whatever was there, for example 0x40 becomes
        // 0x50, so the parameter is sure to be edited.
        session().pushTransaction(synth_patch_transaction_t::set_param(param, uint8_t(value ^ 0x10)));
        int row = -1;
        ASSERT_TRUE(pumpUntil(
            [&] {
                // The rows are fetched anew on each turn because the list is rebuilt as batches
                // arrive. Headings are skipped, as a click there names no parameter.
                const auto& rows = panel->changes().rows();
                for (size_t r = 0; r < rows.size(); ++r)
                    if (!rows[r].heading &&
                        rows[r].module == synth_metapatch_module_coords_t{param.section, param.module} &&
                        rows[r].param == param.param)
                        row = int(r);
                return row >= 0;
            },
            1000));

        auto& column = view.getColumn(c.column);
        VREParamComponent* widget = nullptr;
        for (int i = 0; i < column.moduleCount(); ++i)
            if (column.getModule(i).getCoords() == synth_metapatch_module_coords_t{param.section, param.module})
                widget = column.getModule(i).widgetForParam(param.param);
        ASSERT_NE(widget, nullptr);
        // Both viewports are checked because they are nested: a widget can be in view within its
        // column while the column itself is scrolled out of the patch view. The whole widget has
        // to be inside, not just a part.
        auto inView = [&] {
            const auto area = widget->getScreenBounds();
            return column.getViewport().getScreenBounds().contains(area) &&
                   view.getViewport().getScreenBounds().contains(area);
        };
        column.scrollViewportTo(c.scrollTo);
        view.scrollViewportTo(c.scrollTo);
        EXPECT_FALSE(inView()) << "the fixture starts with the widget out of view";
        // The Explore window takes the focus first, as it would when a user clicks in it, so the
        // widget can only have the keys below if the click moved them.
        editor->getExploreWindow()->toFront(true);
        clickLine(row);
        // The false asks for focus on the widget itself; a focused child would not count.
        EXPECT_TRUE(widget->hasKeyboardFocus(false));
        EXPECT_TRUE(inView());
    }
}

TEST_F(ExploreWindowTest, TheListComparesWithTheClipboardsPatchWhenAsked) {
    ASSERT_TRUE(panel->mutate(false));
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    editor->getDialogs().copyCurrentPatch();
    // Sent synchronously so that the list has been compared anew by the next line.
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::clipboard), juce::sendNotificationSync);
    EXPECT_EQ(panel->changes().changeCount(), 0u) << "the clipboard holds the edited patch";
    // The clipboard still holds the earlier patch, so a further mutation must make the list show
    // changes again.
    ASSERT_TRUE(panel->mutate(true));
    ASSERT_TRUE(pumpUntil([&] { return panel->changes().changeCount() > 0; }, 1000));
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::stored), juce::sendNotificationSync);
    // The expected count comes from a separate change list over the same two patches, since the
    // number of parameters a mutation touches is not fixed here.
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
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the code below would go on with an editor that may not be ready.
        if (HasFatalFailure()) return;
        // The database lies in the test's own folder, so the entries a test adds go away with it
        // in TearDown.
        editor->getLibrary().openAt(folder.getChildFile("library.sqlite").getFullPathName().toStdString());
        // Opened on a thread of its own.
        ASSERT_TRUE(pumpUntil([&] { return editor->getLibrary().library() != nullptr; }, 5000));
    }
    void TearDown() override {
        // The base goes first, so the folder with the database is deleted only after the editor's
        // teardown.
        ExploreWindowTest::TearDown();
        folder.deleteRecursively();
    }
    // The source box's item for id: its text and whether it can be chosen.
    std::optional<std::pair<juce::String, bool>> item(juce::ComboBox& box, int id) {
        // The true makes the iterator go into submenus too. An empty result means no such item,
        // which is different from an item that is there but disabled.
        for (juce::PopupMenu::MenuItemIterator i(*box.getRootMenu(), true); i.next();)
            if (i.getItem().itemID == id) return std::make_pair(i.getItem().text, i.getItem().isEnabled);
        return std::nullopt;
    }
};
} // namespace

TEST_F(ExploreSourcesTest, ABlendTowardASlotAsLastSeenEndsOnThatSlotsPatch) {
    const int home = session().currentPatchNumber();
    // Wraps within 200 slots and cannot equal home: from 195 it gives 2.
    const int other = (home + 7) % 200;
    auto& box = panel->getBlendSourceBox();
    panel->fillSources(box, false);
    const int otherItem = VREExplorePanel::sourceItemId({VREBlendSource::slot, other});
    // Must hold before the next line dereferences the optional.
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

    // Filled again because the items show what the editor knew when the box was last filled, and
    // the visit to the other slot came after that.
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
    // Two bytes are flipped so that the entry is sure to differ from the edited patch. Without a
    // difference the final comparison would prove nothing.
    entry.param[0] = uint8_t(entry.param[0] ^ 0x11);
    entry.param[40] = uint8_t(entry.param[40] ^ 0x03);
    // The 9 is the length of "Other Pad" and has to follow the text if that changes.
    synth_patch_copy_name(entry.name, reinterpret_cast<const uint8_t*>("Other Pad"), 9);
    library.add(entry, {VRELibrarySource::manual, {}, -1, 0});
    editor->setShowsLibrary(true);
    auto& libraryPanel = editor->getLibraryPanel();
    libraryPanel.getSearchField().setText("Other Pad");
    libraryPanel.refresh();
    pump(30);
    // The row is searched by exact name, as its place among the results is not known. It stays -1
    // if the entry is missing, and the ASSERT below stops the test.
    int row = -1;
    for (int r = 0; r < libraryPanel.getNumRows(); ++r)
        if (const VRELibraryEntry* e = libraryPanel.resultAt(r); e != nullptr && e->name == "Other Pad") row = r;
    ASSERT_GE(row, 0);

    const int libraryItem = VREExplorePanel::sourceItemId({VREBlendSource::library});
    panel->getAgainstBox().setSelectedId(libraryItem, juce::sendNotificationSync);
    EXPECT_EQ(panel->changes().changeCount(), 0u) << "nothing selected: nothing to compare with";
    libraryPanel.getListBox().selectRow(row);
    // JUCE's combo box reports only a change of its selected id. Going to the stored sound and
    // back makes the library item a new choice, so the list is compared again, now with a row
    // selected.
    panel->getAgainstBox().setSelectedId(int(VREBlendSource::stored), juce::sendNotificationSync);
    panel->getAgainstBox().setSelectedId(libraryItem, juce::sendNotificationSync);
    VREChangeList expected;
    expected.compare(entry.param, edited().param);
    // Keeps the last check from passing with 0 on both sides.
    ASSERT_GT(expected.changeCount(), 0u);
    EXPECT_EQ(panel->changes().changeCount(), expected.changeCount());
}

// A blend toward the clipboard's patch and toward the library's selected result: the drag
// ends on that patch as one undo step the device follows. Without a patch there (text that
// is no patch, no result selected) the slider does nothing.
TEST_F(ExploreSourcesTest, ABlendTowardTheClipboardOrTheLibraryEndsOnThatPatch) {
    struct Case {
        const char* name;
        VREBlendSource source;
        bool offered; // the source holds a patch
    };
    const Case cases[] = {
        {"the clipboard's patch", VREBlendSource::clipboard, true},
        {"text on the clipboard that is no patch", VREBlendSource::clipboard, false},
        {"the library's selected result", VREBlendSource::library, true},
        {"no library result selected", VREBlendSource::library, false},
    };
    auto& libraryPanel = editor->getLibraryPanel();
    editor->setShowsLibrary(true);
    // Counts library entries only. It gives each its own name and also shifts the seed: the first
    // three cases use 17, the fourth 18.
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const synth_patch_t before = edited();
        // A sound near the current one, valid as a mutation leaves it.
        synth_patch_t other = before;
        // A fixed seed makes the target the same on each run.
        synth_random_t random(uint64_t(17 + added));
        synth_patch_update_t unused;
        // Works on the local copy only, so neither the session nor its undo history is touched.
        synth_patch_mutate(other.param, 40, {}, random, unused);
        ASSERT_FALSE(same(other, before));
        // The previous library case leaves its row selected, and the last case needs none.
        libraryPanel.getListBox().deselectAllRows();
        if (c.source == VREBlendSource::clipboard) {
            juce::SystemClipboard::copyTextToClipboard(c.offered ? juce::String(synth_patch_clipboard_text(other))
                                                                 : juce::String("not a patch"));
        } else if (c.offered) {
            const std::string name = "Blend Target " + std::to_string(++added);
            synth_patch_copy_name(other.name, reinterpret_cast<const uint8_t*>(name.data()), unsigned(name.size()));
            editor->getLibrary().library()->add(other, {VRELibrarySource::manual, {}, -1, 0});
            libraryPanel.getSearchField().setText(name);
            libraryPanel.refresh();
            pump(30);
            int row = -1;
            for (int r = 0; r < libraryPanel.getNumRows(); ++r)
                if (const VRELibraryEntry* e = libraryPanel.resultAt(r); e != nullptr && e->name == name) row = r;
            ASSERT_GE(row, 0);
            libraryPanel.getListBox().selectRow(row);
        }
        // Read after the target is prepared and before the drag, so the difference at the end is
        // the drag's alone.
        const unsigned depth = session().undoPositionForTests();

        panel->getBlendSourceBox().setSelectedId(VREExplorePanel::sourceItemId({c.source}), juce::sendNotificationSync);
        auto& slider = panel->getBlendSlider();
        slider.onDragStart();
        // Whether there is a patch to blend toward is settled at the start of the drag: without
        // one no blend begins, and the values sent below must have no effect.
        EXPECT_EQ(session().isBlending(), c.offered);
        for (double v : {30.0, 70.0, 100.0}) slider.setValue(v, juce::sendNotificationSync);
        slider.onDragEnd();
        EXPECT_FALSE(session().isBlending());
        if (!c.offered) {
            EXPECT_TRUE(same(edited(), before)) << "nothing to blend toward";
            EXPECT_EQ(session().undoPositionForTests(), depth);
            // Skips the undo further down: no step was added, so it could only take back something
            // older.
            continue;
        }
        EXPECT_TRUE(same(edited(), other)) << "all the way toward it";
        ASSERT_TRUE(deviceFollows());
        EXPECT_EQ(session().undoPositionForTests(), depth + 1) << "the drag is one step";
        // Besides proving the single step, this puts the patch back for the next case, which
        // starts from the same sound.
        session().undo();
        EXPECT_TRUE(same(edited(), before));
        ASSERT_TRUE(deviceFollows());
    }
}

// The Library panel in the editor, against the simulated device: typing a search, auditioning
// a result on the device, dropping a result onto a bank row, the patches the editor keeps on
// its own, a folder import, and a library file that does not open.
#include "app/commands.h"
#include "tests/app/temp_files.h"
#include "app/editor_component.h"
#include "model/ops.h"
#include "model/random.h"
#include "model/readwrite.h"
#include "tests/app/link_test_support.h"
#include "tests/app/widgets/fake_editor.h"
#include "views/frame/bank_component.h"
#include "views/library/library_panel.h"
#include "views/menus/menu_show.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

class LibraryPanelTest : public VREEditorLinkTest {
protected:
    juce::File folder;

    void SetUp() override {
        VREEditorLinkTest::SetUp();
        folder = VRETestTempFile("library", "");
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override {
        VREEditorLinkTest::TearDown();
        folder.deleteRecursively();
    }

    // A started, ready editor with its library open in the test's folder.
    void startWithLibrary() {
        startEditor();
        ASSERT_TRUE(waitReady());
        editor->getLibrary().openAt(folder.getChildFile("library.sqlite").getFullPathName().toStdString());
        // Opened on a thread of its own: the call returns at once, and the library is there
        // once the message thread has the result.
        EXPECT_TRUE(editor->getLibrary().isOpening());
        EXPECT_EQ(library(), nullptr);
        ASSERT_TRUE(pumpUntil([&] { return library() != nullptr; }, 5000));
        EXPECT_FALSE(editor->getLibrary().isOpening());
        pump(20);
    }
    VRELibrary* library() { return editor->getLibrary().library(); }

    // The device's patch under another name and volume: a sound of its own.
    synth_patch_t variant(const char* name, uint8_t volume) {
        // Parameter 0 is what sets two variants apart: sameSound ignores the name, so variants of
        // one device patch need different volumes to count as different sounds.
        synth_patch_t p = devicePatch();
        p.param[0] = volume;
        synth_patch_copy_name(p.name, reinterpret_cast<const uint8_t*>(name), unsigned(std::strlen(name)));
        return p;
    }
    int64_t add(const synth_patch_t& p) { return library()->add(p, {VRELibrarySource::manual, {}, -1, 0}).id; }

    // Names come in row order. A row without an entry is left out, so the result can be shorter
    // than getNumRows().
    std::vector<std::string> shownNames() {
        auto& panel = editor->getLibraryPanel();
        std::vector<std::string> names;
        for (int row = 0; row < panel.getNumRows(); ++row)
            if (const VRELibraryEntry* e = panel.resultAt(row)) names.push_back(e->name);
        return names;
    }

    // Types into the search field as keys would, and lets the change message arrive.
    void type(const juce::String& text) {
        auto& field = editor->getLibraryPanel().getSearchField();
        // Text goes in at the caret and replaces nothing, so successive calls build up one query.
        // Call clearSearch() before starting a new one.
        field.insertTextAtCaret(text);
        pump(30);
    }
    void clearSearch() {
        editor->getLibraryPanel().getSearchField().clear();
        // Searches again at once for the emptied field, with no need to pump for a change message.
        editor->getLibraryPanel().refresh();
    }

    bool sameSound(const synth_patch_t& a, const synth_patch_t& b) {
        return std::memcmp(a.param, b.param, synth_patch_param_size) == 0;
    }
    synth_patch_t deviceSlot(int slot) {
        synth_patch_t p{};
        withDevice([&](VRESimDevice& d, uint32_t) { p = d.bankPatch(unsigned(slot)); });
        return p;
    }
    // The result rows whose names are given, selected as Ctrl clicks would.
    void selectNamed(const std::vector<std::string>& names) {
        auto& panel = editor->getLibraryPanel();
        panel.getListBox().deselectAllRows();
        for (int row = 0; row < panel.getNumRows(); ++row)
            if (const VRELibraryEntry* e = panel.resultAt(row))
                if (std::find(names.begin(), names.end(), e->name) != names.end())
                    panel.getListBox().selectRow(row, false, false);
    }
    std::vector<VRELibrarySource> sourcesOf(const synth_patch_t& p) {
        std::vector<VRELibrarySource> sources;
        if (const auto id = library()->find(p))
            for (const auto& s : library()->sightings(*id)) sources.push_back(s.source);
        return sources;
    }
};

TEST_F(LibraryPanelTest, TheButtonAndTheCommandPutThePanelInTheBankColumnsPlace) {
    startWithLibrary();
    auto& panel = editor->getLibraryPanel();
    auto& bank = editor->getBankList();
    EXPECT_FALSE(panel.isVisible());
    bank.getLibraryButton().triggerClick();
    pump(20);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(bank.isVisible());
    EXPECT_EQ(panel.getBounds(), bank.getBounds());
    EXPECT_TRUE(shared.settings()->getBoolValue(VRESettingsKeyShowLibrary));

    // Ctrl+L, ticked while the panel is shown, takes it away again.
    juce::ApplicationCommandInfo info(VRECommandIDShowLibrary);
    editor->getCommands().getCommandInfo(VRECommandIDShowLibrary, info);
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isTicked, 0);
    ASSERT_FALSE(info.defaultKeypresses.isEmpty());
    EXPECT_EQ(info.defaultKeypresses[0], juce::KeyPress('l', juce::ModifierKeys::commandModifier, 0));
    editor->getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(VRECommandIDShowLibrary));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(bank.isVisible());

    // The panel's own BANK button does the same.
    editor->setShowsLibrary(true);
    panel.getBankButton().triggerClick();
    pump(20);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(LibraryPanelTest, TypingSearchesAndADoubleClickedResultPlaysOnTheDeviceWithoutSaving) {
    startWithLibrary();
    const synth_patch_t pad = variant("Warm Pad", 91), bass = variant("Deep Bass", 92),
                        sweep = variant("Pad Sweep", 93);
    const int64_t padId = add(pad);
    const int64_t bassId = add(bass);
    add(sweep);
    ASSERT_TRUE(library()->addTag(padId, "soft"));
    editor->setShowsLibrary(true);
    auto& panel = editor->getLibraryPanel();
    // The library also holds the patch the device sent first.
    ASSERT_STREQ(devicePatch().name, "Dust Sweep");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Deep Bass", "Dust Sweep", "Pad Sweep", "Warm Pad"}));

    struct Step {
        const char* typed; // added to what is in the field
        std::vector<std::string> shown;
        const char* status;
    };
    const Step steps[] = {
        {"p", {"Deep Bass", "Dust Sweep", "Pad Sweep", "Warm Pad"}, "4 patches"}, // "Deep" holds a p
        {"a", {"Pad Sweep", "Warm Pad"}, "2 patches"},
        {"d tag:soft", {"Warm Pad"}, "1 patch"},
        {"x", {}, "No patch found"}, // a tag no patch has
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        type(step.typed);
        EXPECT_EQ(shownNames(), step.shown);
        EXPECT_EQ(panel.getStatusText(), step.status);
    }

    clearSearch();
    type("bass");
    ASSERT_EQ(shownNames(), std::vector<std::string>{"Deep Bass"});
    const int slot = editor->currentPatchNumber();
    const synth_patch_t stored = [&] {
        synth_patch_t p{};
        withDevice([&](VRESimDevice& d, uint32_t) { p = d.bankPatch(unsigned(slot)); });
        return p;
    }();
    MouseMaker maker{panel.getListBox()};
    panel.listBoxItemDoubleClicked(0, maker.make({10.0f, 10.0f}, MouseMaker::left(), 2));
    ASSERT_TRUE(pumpUntil([&] { return sameSound(devicePatch(), bass); }, 3000));
    EXPECT_STREQ(devicePatch().name, "Deep Bass");
    EXPECT_TRUE(sameSound(*editor->currentPatch(), bass));
    EXPECT_EQ(editor->getLibrary().currentEntry(), bassId);
    // One undo step back, and the slot keeps its patch until the user saves.
    EXPECT_TRUE(editor->getHost().session().canUndo());
    withDevice([&](VRESimDevice& d, uint32_t) { EXPECT_TRUE(sameSound(d.bankPatch(unsigned(slot)), stored)); });

    // Return on a selected result does the same.
    clearSearch();
    type("warm");
    panel.getListBox().selectRow(0);
    panel.returnKeyPressed(0);
    ASSERT_TRUE(pumpUntil([&] { return sameSound(devicePatch(), pad); }, 3000));

    // Not while the editor waits for a patch.
    editor->getHost().session().bankSelectPatch(slot == 0 ? 1 : 0);
    EXPECT_FALSE(editor->getLibrary().audition(bassId));
}

TEST_F(LibraryPanelTest, AResultDroppedOnABankRowIsStoredThereOnceTheUserAgrees) {
    startWithLibrary();
    editor->setShowsLibrary(true);
    struct Case {
        const char* what;
        const char* name; // of the result dropped
        bool currentSlot; // dropped onto the row being edited, or another
        bool answer;
        bool modified; // the patch being edited has changes
    };
    const Case cases[] = {
        {"another slot", "Other Slot", false, true, false},
        {"the slot being edited", "Same Slot", true, true, false},
        {"declined", "Declined", false, false, false},
        {"another slot, leaving changes the user agreed to drop", "Edits Dropped", false, true, true},
    };
    uint8_t volume = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitReady());
        const synth_patch_t patch = variant(c.name, ++volume);
        const int64_t id = add(patch);
        if (c.modified) {
            editor->pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, uint8_t(volume + 40)));
            ASSERT_TRUE(pumpUntil([&] { return editor->getHost().session().isModified(); }, 1000));
        }
        const int current = editor->currentPatchNumber();
        const int slot = c.currentSlot ? current : (current + 7) % int(synth_patch_bank_size);
        synth_patch_t before{};
        withDevice([&](VRESimDevice& d, uint32_t) { before = d.bankPatch(unsigned(slot)); });
        const juce::String oldName = VREPatchNameText(editor->bankMetadataForPatch(slot).name);

        // The drop comes while the bank list is over the panel, as during a drag.
        auto& bank = editor->getBankList();
        auto& list = bank.getListBox();
        list.scrollToEnsureRowIsOnscreen(slot);
        const auto row = list.getRowPosition(slot, true);
        const auto at = bank.getLocalPoint(&list, row.getCentre());
        const juce::DragAndDropTarget::SourceDetails details(VRELibraryDragDescription(id),
                                                             &editor->getLibraryPanel().getListBox(), at);
        ASSERT_TRUE(bank.isInterestedInDragSource(details));
        questions.clear();
        questionAnswer = c.answer;
        bank.itemDropped(details);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].message.startsWith("Store '" + juce::String(c.name) + "' into slot " +
                                                    juce::String(slot + 1) + ", replacing '" + oldName + "'?"))
            << questions[0].message;
        EXPECT_EQ(questions[0].message.contains("discarded"), c.modified);

        if (!c.answer) {
            pump(300);
            withDevice([&](VRESimDevice& d, uint32_t) { EXPECT_TRUE(sameSound(d.bankPatch(unsigned(slot)), before)); });
            EXPECT_EQ(editor->currentPatchNumber(), current);
            continue;
        }
        ASSERT_TRUE(pumpUntil(
            [&] {
                bool stored = false;
                withDevice([&](VRESimDevice& d, uint32_t) { stored = sameSound(d.bankPatch(unsigned(slot)), patch); });
                return stored && editor->getHost().session().isReady();
            },
            5000));
        EXPECT_EQ(editor->currentPatchNumber(), slot);
        EXPECT_TRUE(warnings.empty()) << warnings[0].message;
    }
    // Anything else dragged over the list is not taken.
    const juce::DragAndDropTarget::SourceDetails other(juce::var(3), &editor->getBankList(), {10, 40});
    EXPECT_FALSE(editor->getBankList().isInterestedInDragSource(other));
}

// The menu item whose title starts with prefix, anywhere in the menu; 0 when none.
int menuIdStartingWith(const juce::PopupMenu& menu, const std::string& prefix, std::string* title = nullptr) {
    for (const MenuEntry& e : MenuEntries(menu))
        if (e.id != 0 && e.title.rfind(prefix, 0) == 0) {
            if (title != nullptr) *title = e.title;
            return e.id;
        }
    return 0;
}

// Several results selected (Ctrl click, Ctrl+A) make a bank: a bank file of them in the list's
// order with the rest empty, or a run of slots on the device from the slot being edited or
// from the bank row they are dropped on, each asked first.
TEST_F(LibraryPanelTest, SelectedResultsMakeABankFileOrGoIntoARunOfSlots) {
    startWithLibrary();
    editor->setShowsLibrary(true);
    const std::vector<synth_patch_t> made = {variant("Made A", 61), variant("Made B", 62), variant("Made C", 63),
                                             variant("Made D", 64)};
    for (const auto& p : made) add(p);
    auto& panel = editor->getLibraryPanel();
    type("made");
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"Made A", "Made B", "Made C", "Made D"}));

    // Ctrl+A takes every result.
    panel.getListBox().keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(panel.selectedEntries().size(), 4u);
    EXPECT_FALSE(panel.editedEntry()) << "the strip edits one result only";

    std::string chosenTitle;
    std::function<int(const juce::PopupMenu&)> choose;
    ScopedMenuPresenter presenter(
        [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return choose ? choose(menu) : 0; });

    // A bank file of B, D and A as the list orders them.
    selectNamed({"Made D", "Made A", "Made B"});
    // Typed without its extension, the name gets it.
    const juce::File bankFile = folder.getChildFile("made.velorin-bank");
    VRESetFileChooserHandler([&](const VREFileChooserRequest& r, VREFileChosen chosen) {
        EXPECT_TRUE(r.save);
        chosen(folder.getChildFile("made"));
    });
    choose = [&](const juce::PopupMenu& menu) { return menuIdStartingWith(menu, "Save 3 patches", &chosenTitle); };
    panel.getMakeBankButton().triggerClick();
    pump(30);
    VRESetFileChooserHandler({});
    EXPECT_EQ(chosenTitle, "Save 3 patches as Bank File...");
    std::vector<synth_patch_t> bank(synth_patch_bank_size);
    ASSERT_EQ(VREReadBankFile(bankFile.getFullPathName().toRawUTF8(), bank.data()), VREFileReadResult::ok);
    const int order[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameSound(bank[size_t(i)], made[size_t(order[i])])) << "slot " << i;
        EXPECT_STREQ(bank[size_t(i)].name, made[size_t(order[i])].name);
    }
    for (size_t i = 3; i < bank.size(); ++i) ASSERT_TRUE(synth_patch_is_empty(bank[i])) << "slot " << i;

    // Into the slots from the one being edited: declined, then agreed to.
    selectNamed({"Made B", "Made C"});
    const int current = editor->currentPatchNumber() < 190 ? editor->currentPatchNumber() : 0;
    if (current != editor->currentPatchNumber()) {
        editor->getHost().session().bankSelectPatch(current);
        ASSERT_TRUE(waitReady());
    }
    const synth_patch_t after = deviceSlot(current + 2);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "agreed" : "declined");
        questions.clear();
        questionAnswer = yes;
        const synth_patch_t before = deviceSlot(current);
        choose = [&](const juce::PopupMenu& menu) { return menuIdStartingWith(menu, "Send to Slots", &chosenTitle); };
        panel.getMakeBankButton().triggerClick();
        pump(30);
        const juce::String range = juce::String(current + 1) + "-" + juce::String(current + 2);
        EXPECT_EQ(chosenTitle, ("Send to Slots " + range + "...").toStdString());
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].message, "Replace slots " + range + " on the Velorin?");
        if (!yes) {
            pump(300);
            EXPECT_TRUE(sameSound(deviceSlot(current), before));
            continue;
        }
        EXPECT_TRUE(editor->getFiles().getProgressWindow().isVisible());
        ASSERT_TRUE(pumpUntil(
            [&] { return editor->getHost().session().isReady() && sameSound(deviceSlot(current + 1), made[2]); },
            10000));
        EXPECT_TRUE(sameSound(deviceSlot(current), made[1]));
        EXPECT_TRUE(sameSound(deviceSlot(current + 2), after)) << "past the run";
        // The slot being edited was written: the editor holds what it now stores.
        EXPECT_TRUE(sameSound(*editor->currentPatch(), made[1]));
        // Each slot's history shows what went into it.
        for (int k = 0; k < 2; ++k) {
            const std::vector<VRELibrarySlotSave> saves = library()->slotHistory(current + k);
            ASSERT_FALSE(saves.empty()) << "slot " << current + k;
            EXPECT_EQ(saves[0].patchId, library()->find(made[size_t(k + 1)])) << "slot " << current + k;
        }
        EXPECT_FALSE(editor->getFiles().getProgressWindow().isVisible());
    }

    // Dropped onto a bank row: from that row on, the last ones left out past the bank's end.
    selectNamed({"Made A", "Made B", "Made C"});
    const juce::var description = panel.getDragSourceDescription(panel.getListBox().getSelectedRows());
    auto& bankList = editor->getBankList();
    auto& rows = bankList.getListBox();
    rows.scrollToEnsureRowIsOnscreen(198);
    const auto at = bankList.getLocalPoint(&rows, rows.getRowPosition(198, true).getCentre());
    const juce::DragAndDropTarget::SourceDetails details(description, &panel.getListBox(), at);
    ASSERT_TRUE(bankList.isInterestedInDragSource(details));
    questions.clear();
    questionAnswer = true;
    bankList.itemDropped(details);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message,
              "Replace slots 199-200 on the Velorin? The last patch does not fit into the bank and is left out.");
    ASSERT_TRUE(
        pumpUntil([&] { return editor->getHost().session().isReady() && sameSound(deviceSlot(199), made[1]); }, 10000));
    EXPECT_TRUE(sameSound(deviceSlot(198), made[0]));
    EXPECT_TRUE(warnings.empty()) << warnings[0].message;
}

// "slot:N" (the HISTORY button types it for the slot being edited) lists what was saved into
// the slot, newest first with its time; an earlier version is auditioned as any result is.
TEST_F(LibraryPanelTest, ASlotsHistoryListsItsSavesAndAnEarlierOneIsAuditioned) {
    startWithLibrary();
    editor->setShowsLibrary(true);
    const int slot = editor->currentPatchNumber();
    const synth_patch_t v1 = variant("Lead v1", 51), v2 = variant("Lead v2", 52), other = variant("Elsewhere", 53);
    const int64_t t0 = 1'700'000'000'000;
    library()->add(v1, {VRELibrarySource::deviceSave, {}, slot, t0});
    library()->add(v2, {VRELibrarySource::deviceSave, {}, slot, t0 + 60000});
    library()->add(other, {VRELibrarySource::deviceSave, {}, (slot + 1) % 200, t0 + 120000});
    auto& panel = editor->getLibraryPanel();
    panel.getHistoryButton().triggerClick();
    pump(20);
    EXPECT_EQ(panel.getSearchField().getText(), "slot:" + juce::String(slot + 1));
    ASSERT_EQ(panel.historySlot(), slot);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Lead v2", "Lead v1"}));
    EXPECT_EQ(panel.getStatusText(), "Slot " + juce::String(slot + 1) + ": 2 saves");
    EXPECT_EQ(panel.savedAt(0), t0 + 60000);
    EXPECT_EQ(panel.savedAt(1), t0);

    const synth_patch_t stored = deviceSlot(slot);
    MouseMaker maker{panel.getListBox()};
    panel.listBoxItemDoubleClicked(1, maker.make({10.0f, 10.0f}, MouseMaker::left(), 2));
    ASSERT_TRUE(pumpUntil([&] { return sameSound(devicePatch(), v1); }, 3000));
    EXPECT_TRUE(editor->getHost().session().canUndo());
    EXPECT_TRUE(sameSound(deviceSlot(slot), stored)) << "not saved until the user saves";

    // A slot nothing was saved into, and back to a search.
    clearSearch();
    type("slot:" + juce::String((slot + 2) % 200 + 1));
    EXPECT_TRUE(shownNames().empty());
    EXPECT_TRUE(panel.getStatusText().endsWith("nothing saved yet")) << panel.getStatusText();
    clearSearch();
    EXPECT_FALSE(panel.historySlot());
    EXPECT_EQ(panel.savedAt(0), 0);
}

// The strip at the foot and the result's menu set its marks; the list follows at once.
TEST_F(LibraryPanelTest, TheStripAndTheMenuSetFavouriteRatingTagsAndNote) {
    startWithLibrary();
    editor->setShowsLibrary(true);
    const int64_t id = add(variant("Marked", 41));
    add(variant("Unmarked", 42));
    auto& panel = editor->getLibraryPanel();
    type("marked");
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"Marked", "Unmarked"}));
    EXPECT_FALSE(panel.getTagField().isEnabled()) << "nothing selected, nothing to edit";
    panel.getListBox().selectRow(0);
    ASSERT_EQ(panel.editedEntry(), id);
    ASSERT_TRUE(panel.getTagField().isEnabled());
    auto returnIn = [](juce::TextEditor& field, const juce::String& text) {
        field.setText(text, true);
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        pump(20);
    };

    panel.getFavouriteButton().triggerClick();
    pump(20);
    auto& stars = panel.getRatingStars();
    MouseMaker starMouse{stars};
    const float starWidth = float(stars.getWidth()) / 5.0f;
    stars.mouseDown(starMouse.make({starWidth * 3.5f, 5.0f}, MouseMaker::left()));
    returnIn(panel.getTagField(), "warm");
    returnIn(panel.getTagField(), "#dark");
    returnIn(panel.getNoteField(), "from the 2019 sessions");
    auto entry = library()->entry(id);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->favourite);
    EXPECT_EQ(entry->rating, 4);
    EXPECT_EQ(entry->tags, (std::vector<std::string>{"dark", "warm"}));
    EXPECT_EQ(entry->note, "from the 2019 sessions");
    EXPECT_TRUE(panel.getTagField().isEmpty());
    EXPECT_EQ(panel.resultAt(0)->tags, entry->tags) << "the list shows the new tags";
    // The star shown last clears the rating; "-tag" takes a tag away.
    stars.mouseDown(starMouse.make({starWidth * 3.5f, 5.0f}, MouseMaker::left()));
    returnIn(panel.getTagField(), "-warm");
    entry = library()->entry(id);
    EXPECT_EQ(entry->rating, 0);
    EXPECT_EQ(entry->tags, std::vector<std::string>{"dark"});

    struct MenuCase {
        std::vector<std::string> path;
        const char* item;
        std::function<bool(const VRELibraryEntry&)> holds;
    };
    const MenuCase cases[] = {
        {{}, "Favourite", [](const VRELibraryEntry& e) { return !e.favourite; }},
        {{"Rating"}, "5 stars", [](const VRELibraryEntry& e) { return e.rating == 5; }},
        {{"Remove Tag"}, "#dark", [](const VRELibraryEntry& e) { return e.tags.empty(); }},
        {{"Rating"}, "No rating", [](const VRELibraryEntry& e) { return e.rating == 0; }},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.item);
        int chosen = 0;
        ScopedMenuPresenter presenter([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            return chosen = MenuIdOf(menu, c.path, c.item);
        });
        panel.showMenuForRow(0);
        ASSERT_NE(chosen, 0);
        EXPECT_TRUE(c.holds(*library()->entry(id)));
    }
    // "Add Tag..." puts the typing into the strip, for that result.
    panel.getListBox().selectRow(1);
    {
        ScopedMenuPresenter presenter([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            return MenuIdOfTitle(menu, "Add Tag...");
        });
        panel.showMenuForRow(0);
    }
    EXPECT_EQ(panel.editedEntry(), id);
    // A favourite filter loses the row once it is no favourite.
    panel.setFavourite(id, true);
    clearSearch();
    type("fav");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"Marked"});
    panel.setFavourite(id, false);
    EXPECT_TRUE(shownNames().empty());
}

// A result dragged onto the patch view plays there as a double click would; several do not.
TEST_F(LibraryPanelTest, AResultDroppedOnThePatchViewIsAuditioned) {
    startWithLibrary();
    editor->setShowsLibrary(true);
    const synth_patch_t dropped = variant("Dropped", 31);
    const int64_t id = add(dropped);
    const int64_t other = add(variant("Other", 32));
    auto* target = dynamic_cast<juce::DragAndDropTarget*>(&editor->getViewContainer());
    ASSERT_NE(target, nullptr);
    auto& source = editor->getLibraryPanel().getListBox();
    const juce::DragAndDropTarget::SourceDetails several(VRELibraryDragDescription({id, other}), &source, {50, 50});
    EXPECT_FALSE(target->isInterestedInDragSource(several));
    const juce::DragAndDropTarget::SourceDetails unrelated(juce::var("library:x1"), &source, {50, 50});
    EXPECT_FALSE(target->isInterestedInDragSource(unrelated));
    const juce::DragAndDropTarget::SourceDetails one(VRELibraryDragDescription(id), &source, {50, 50});
    ASSERT_TRUE(target->isInterestedInDragSource(one));
    const int slot = editor->currentPatchNumber();
    const synth_patch_t stored = deviceSlot(slot);
    target->itemDragEnter(one);
    target->itemDropped(one);
    ASSERT_TRUE(pumpUntil([&] { return sameSound(devicePatch(), dropped); }, 3000));
    EXPECT_EQ(editor->currentPatchNumber(), slot);
    EXPECT_TRUE(editor->getHost().session().canUndo());
    EXPECT_TRUE(sameSound(deviceSlot(slot), stored));
}

TEST_F(LibraryPanelTest, PatchesPassingThroughTheEditorAreKeptWhileTheSettingIsOn) {
    startWithLibrary();
    auto& session = editor->getHost().session();
    const juce::File patchFile = folder.getChildFile("lead.velorin-patch");
    const synth_patch_t fromFile = variant("From File", 77);
    ASSERT_TRUE(VREWritePatchFile(patchFile.getFullPathName().toRawUTF8(), fromFile));
    {
        // The device's first dump came before the library had opened: it is kept all the same.
        const std::vector<VRELibrarySource> sources = sourcesOf(*editor->currentPatch());
        EXPECT_NE(std::find(sources.begin(), sources.end(), VRELibrarySource::deviceDump), sources.end());
    }

    struct Case {
        const char* what;
        std::function<void()> act;
        VRELibrarySource source;
    };
    const Case cases[] = {
        {"a patch loaded from the device",
         [&] {
             session.bankSelectPatch((session.currentPatchNumber() + 3) % 200);
             ASSERT_TRUE(pumpUntil([&] { return session.isReady(); }, 3000));
         },
         VRELibrarySource::deviceDump},
        {"a patch file imported",
         [&] {
             ASSERT_TRUE(editor->getFiles().importPatchFromFilename(patchFile.getFullPathName()));
             ASSERT_TRUE(pumpUntil([&] { return session.isReady(); }, 3000));
         },
         VRELibrarySource::fileImport},
        {"a save",
         [&] {
             editor->pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, 66));
             pump(100);
             session.save();
             ASSERT_TRUE(pumpUntil([&] { return session.isReady() && !session.isModified(); }, 3000));
         },
         VRELibrarySource::deviceSave},
        {"a copy", [&] { editor->getDialogs().copyCurrentPatch(); }, VRELibrarySource::clipboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        const std::vector<VRELibrarySource> sources = sourcesOf(*editor->currentPatch());
        EXPECT_NE(std::find(sources.begin(), sources.end(), c.source), sources.end());
    }
    EXPECT_TRUE(library()->find(fromFile).has_value());

    // Off, a patch loaded is not kept; "Add to Library" keeps it all the same.
    editor->getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(VRECommandIDKeepEveryPatch));
    EXPECT_FALSE(VREEditorSettings(shared.settings()).keepsEveryPatch());
    withDevice([&](VRESimDevice& d, uint32_t now) { d.userEdit(0, 0, 55, now); });
    session.bankSelectPatch((session.currentPatchNumber() + 5) % 200);
    ASSERT_TRUE(pumpUntil([&] { return session.isReady(); }, 3000));
    synth_patch_t loaded = *editor->currentPatch();
    loaded.param[0] = 13; // a sound no earlier step met
    editor->getHost().session().pasteToCurrentPatch(loaded);
    EXPECT_FALSE(library()->find(loaded));
    editor->getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(VRECommandIDAddToLibrary));
    EXPECT_EQ(sourcesOf(loaded), std::vector<VRELibrarySource>{VRELibrarySource::manual});
}

// What the bank flows and a kept random patch leave in the library: an exported bank's
// patches with the file they went into and their slots, a bank file sent to the device as
// saves into its slots (their histories), and a randomized patch the user saved as kept.
TEST_F(LibraryPanelTest, BankFlowsAndAKeptRandomPatchAreRecordedWithTheirPlaces) {
    startWithLibrary();
    auto& session = editor->getHost().session();
    const auto idle = [&] {
        return pumpUntil([&] { return session.bankOperation() == VREBankOperation::none && session.isReady(); }, 30000);
    };
    const juce::File exported = folder.getChildFile("exported.velorin-bank");
    VRESetFileChooserHandler([&](const VREFileChooserRequest&, VREFileChosen chosen) { chosen(exported); });
    editor->getFiles().exportBank();
    ASSERT_TRUE(idle());
    VRESetFileChooserHandler({});
    ASSERT_TRUE(exported.existsAsFile());
    const synth_patch_t slot5 = deviceSlot(5);
    ASSERT_FALSE(synth_patch_is_empty(slot5));
    const auto id5 = library()->find(slot5);
    ASSERT_TRUE(id5);
    bool seen = false;
    for (const VRELibrarySighting& s : library()->sightings(*id5))
        seen = seen || (s.source == VRELibrarySource::bankExport && s.slot == 5 &&
                        s.path == exported.getFullPathName().toStdString());
    EXPECT_TRUE(seen) << "the bank export's sighting names its file and slot";

    // A bank file replacing the whole bank: its patches are saves into their slots.
    std::vector<synth_patch_t> bank(synth_patch_bank_size, synth_patch_default());
    for (int i = 0; i < 3; ++i) bank[size_t(i)] = variant(("Banked " + std::to_string(i)).c_str(), uint8_t(30 + i));
    const juce::File bankFile = folder.getChildFile("three.velorin-bank");
    ASSERT_TRUE(VREWriteBankFile(bankFile.getFullPathName().toRawUTF8(), bank.data()));
    const size_t slot3Saves = library()->slotHistory(3).size();
    choiceAnswer = 0; // Import and Replace All
    ASSERT_TRUE(editor->getFiles().importBankFromFilename(bankFile.getFullPathName()));
    ASSERT_TRUE(idle());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<VRELibrarySlotSave> saves = library()->slotHistory(i);
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves[0].patchId, library()->find(bank[size_t(i)]));
    }
    EXPECT_EQ(library()->slotHistory(3).size(), slot3Saves) << "a default entry is no one's sound";

    // A randomized patch, saved, is a kept random patch; another save is not.
    editor->getCommands().perform(juce::ApplicationCommandTarget::InvocationInfo(VRECommandIDRandomizePatch));
    pump(100);
    const synth_patch_t random = *editor->currentPatch();
    session.save();
    ASSERT_TRUE(pumpUntil([&] { return session.isReady() && !session.isModified(); }, 3000));
    pump(50);
    std::vector<VRELibrarySource> sources = sourcesOf(random);
    EXPECT_NE(std::find(sources.begin(), sources.end(), VRELibrarySource::randomizeKept), sources.end());
    EXPECT_NE(std::find(sources.begin(), sources.end(), VRELibrarySource::deviceSave), sources.end());
    session.bankSelectPatch((session.currentPatchNumber() + 7) % 200);
    ASSERT_TRUE(pumpUntil([&] { return session.isReady(); }, 3000));
    editor->pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, 21));
    pump(100);
    session.save();
    ASSERT_TRUE(pumpUntil([&] { return session.isReady() && !session.isModified(); }, 3000));
    pump(50);
    sources = sourcesOf(*editor->currentPatch());
    EXPECT_NE(std::find(sources.begin(), sources.end(), VRELibrarySource::deviceSave), sources.end());
    EXPECT_EQ(std::find(sources.begin(), sources.end(), VRELibrarySource::randomizeKept), sources.end());
}

TEST_F(LibraryPanelTest, AFolderIsImportedInTheBackgroundAndTheEndSaysWhatWasSkippedAndWhy) {
    startWithLibrary();
    const juce::File tree = folder.getChildFile("patches");
    ASSERT_TRUE(tree.getChildFile("sub").createDirectory());
    ASSERT_TRUE(VREWritePatchFile(tree.getChildFile("a.velorin-patch").getFullPathName().toRawUTF8(),
                                  variant("Imported A", 70)));
    ASSERT_TRUE(VREWritePatchFile(tree.getChildFile("sub/b.velorin-patch").getFullPathName().toRawUTF8(),
                                  variant("Imported B", 71)));
    // A name holding a control byte is shown escaped.
    ASSERT_TRUE(tree.getChildFile("no\x1btes.syx").replaceWithText("not a patch"));
    editor->setShowsLibrary(true);

    ASSERT_TRUE(editor->getLibrary().importFolder(tree));
    EXPECT_TRUE(editor->getLibrary().isImporting());
    EXPECT_TRUE(editor->getLibrary().getImportWindow().isVisible());
    // One import at a time.
    EXPECT_FALSE(editor->getLibrary().importFolder(tree));
    ASSERT_TRUE(pumpUntil([&] { return !editor->getLibrary().isImporting(); }, 10000));
    EXPECT_FALSE(editor->getLibrary().getImportWindow().isVisible());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Import finished");
    EXPECT_TRUE(warnings[0].message.startsWith("2 patches added, 0 already in the library, from 2 files."))
        << warnings[0].message;
    EXPECT_TRUE(warnings[0].message.contains("1 file skipped:\n'no\\x1btes.syx': ")) << warnings[0].message;
    // The panel shows what came in.
    type("imported");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Imported A", "Imported B"}));

    // Again: nothing new.
    warnings.clear();
    ASSERT_TRUE(editor->getLibrary().importFolder(tree));
    ASSERT_TRUE(pumpUntil([&] { return !editor->getLibrary().isImporting(); }, 10000));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].message.startsWith("0 patches added, 2 already in the library")) << warnings[0].message;
}

// Cancel in the progress window stops the import between files: each bank file's patches are
// all in the library or none of them.
TEST_F(LibraryPanelTest, ACancelledFolderImportLeavesWholeFilesOnly) {
    startWithLibrary();
    const juce::File tree = folder.getChildFile("banks");
    ASSERT_TRUE(tree.createDirectory());
    constexpr int files = 100, perFile = 100;
    std::vector<std::vector<synth_patch_t>> banks(files);
    synth_random_t random(77);
    for (int f = 0; f < files; ++f) {
        std::vector<synth_patch_t> bank(synth_patch_bank_size, synth_patch_default());
        for (int i = 0; i < perFile; ++i) {
            synth_metapatch_init_random(bank[size_t(i)].param, random);
            const std::string name = "F" + std::to_string(f) + " P" + std::to_string(i);
            synth_patch_copy_name(bank[size_t(i)].name, reinterpret_cast<const uint8_t*>(name.data()),
                                  unsigned(name.size()));
        }
        const juce::File file = tree.getChildFile("bank" + juce::String(f) + ".velorin-bank");
        ASSERT_TRUE(VREWriteBankFile(file.getFullPathName().toRawUTF8(), bank.data()));
        bank.resize(perFile);
        banks[size_t(f)] = std::move(bank);
    }
    auto& importer = editor->getLibrary();
    ASSERT_TRUE(importer.importFolder(tree));
    ASSERT_TRUE(pumpUntil([&] { return importer.getImportWindow().progress > 0.0 || !importer.isImporting(); }, 10000));
    ASSERT_TRUE(importer.isImporting()) << "the import ended before it could be cancelled";
    importer.getImportWindow().getCancelButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !importer.isImporting(); }, 20000));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Import cancelled");
    EXPECT_TRUE(warnings[0].message.startsWith("Cancelled. ")) << warnings[0].message;

    int whole = 0;
    for (int f = 0; f < files; ++f) {
        int found = 0;
        for (const synth_patch_t& p : banks[size_t(f)]) found += library()->find(p).has_value();
        ASSERT_TRUE(found == 0 || found == perFile) << "file " << f << ": " << found << " patches";
        whole += found == perFile;
    }
    EXPECT_LT(whole, files) << "cancelled before the end";
}

// Damage met after the open: the editor says so, writes nothing more into the file, and opens
// it afresh, which finds it unusable and sets it aside; whether a write or a search meets it.
class LibraryDamageTest : public LibraryPanelTest {
protected:
    std::string path;
    std::vector<char> bytes;

    // The editor's library, open, then damaged under it: every page past the tables' first ones
    // is noise, and another connection's write makes the editor read its pages again.
    void openThenDamage() {
        path = folder.getChildFile("library.sqlite").getFullPathName().toStdString();
        {
            VRELibrary made;
            ASSERT_TRUE(made.open(path).ok);
            std::vector<synth_patch_t> patches;
            for (int i = 0; i < 300; ++i) patches.push_back(variant(("Kept " + std::to_string(i)).c_str(), uint8_t(i)));
            made.addAll(patches, std::vector<VRELibrarySighting>(patches.size()));
        }
        startEditor();
        ASSERT_TRUE(waitReady());
        editor->getLibrary().openAt(path);
        ASSERT_TRUE(pumpUntil([&] { return library() != nullptr; }, 5000));
        // Written in place: the editor's connection has this very file open.
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            ASSERT_GT(bytes.size(), size_t(60 * 4096));
            for (size_t i = 40 * 4096; i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
            file.clear();
            file.seekp(0);
            file.write(bytes.data(), std::streamsize(bytes.size()));
            ASSERT_TRUE(file.good());
        }
        VRESqliteDatabase other;
        other.open(path);
        other.exec("PRAGMA user_version = 1");
        warnings.clear();
    }

    void expectToldAndSetAside() {
        ASSERT_TRUE(pumpUntil([&] { return warnings.size() >= 2 && library() != nullptr; }, 5000));
        EXPECT_EQ(warnings[0].title, "Library damaged");
        EXPECT_EQ(warnings[1].title, "Library set aside");
        // The damaged file is kept word for word; the fresh library takes patches again.
        juce::Array<juce::File> kept;
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
            if (f.getFileName().startsWith("library.sqlite.unreadable-") && !f.getFileName().endsWith("-wal") &&
                !f.getFileName().endsWith("-shm"))
                kept.add(f);
        ASSERT_EQ(kept.size(), 1);
        juce::MemoryBlock aside;
        ASSERT_TRUE(kept[0].loadFileAsData(aside));
        EXPECT_TRUE(aside == juce::MemoryBlock(bytes.data(), bytes.size())) << "left as it was";
        EXPECT_EQ(library()->stats().patches, 0);
        EXPECT_TRUE(editor->getLibrary().addCurrentPatch());
    }
};

TEST_F(LibraryDamageTest, AWriteThatMeetsItIsToldAndTheFileIsSetAsideByAFreshOpen) {
    openThenDamage();
    synth_patch_t fresh = variant("Fresh", 201);
    editor->getHost().session().pasteToCurrentPatch(fresh);
    EXPECT_FALSE(editor->getLibrary().addCurrentPatch());
    EXPECT_EQ(library(), nullptr) << "nothing more goes into a damaged file";
    expectToldAndSetAside();
}

TEST_F(LibraryDamageTest, ASearchThatMeetsItIsToldAndTheFileIsSetAsideByAFreshOpen) {
    openThenDamage();
    editor->setShowsLibrary(true);
    type("Kept");
    expectToldAndSetAside();
}

TEST_F(LibraryPanelTest, TheLibraryOpensAfterTheFirstPaintAndAnUnusableFileIsSetAsideAndTold) {
    // The folder's name holds a control byte: the message shows it escaped.
    const juce::File data = folder.getChildFile("da\x07ta");
    const juce::File file = data.getChildFile("velorin-editor/library.sqlite");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("this is not a database, and it is the user's"));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);

    startEditor();
    editor->setShowsLibrary(true);
    EXPECT_EQ(library(), nullptr) << "the library waits for the first paint";
    EXPECT_EQ(editor->getLibraryPanel().getStatusText(), "The library is not open");
    juce::Image image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g(image);
    editor->paintEntireComponent(g, false);
    ASSERT_TRUE(pumpUntil([&] { return library() != nullptr && !warnings.empty(); }, 3000));
    EXPECT_FALSE(editor->getLibrary().isOpening());
    if (saved.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", saved.c_str(), 1);

    EXPECT_EQ(editor->getLibrary().path(), file.getFullPathName().toStdString());
    EXPECT_EQ(warnings[0].title, "Library set aside");
    // The user's file is kept under another name, word for word.
    juce::Array<juce::File> kept;
    for (const auto& f : file.getParentDirectory().findChildFiles(juce::File::findFiles, false))
        if (f != file && f.loadFileAsString() == "this is not a database, and it is the user's") kept.add(f);
    ASSERT_EQ(kept.size(), 1);
    const juce::String keptPath = kept[0].getFullPathName();
    EXPECT_TRUE(warnings[0].message.contains(keptPath.replace("\x07", "\\x07"))) << warnings[0].message;
    EXPECT_FALSE(warnings[0].message.containsChar(juce::juce_wchar(7)));
    // A fresh library, searched at once (the device's patch may already be in it), and the
    // panel finds what goes into it.
    EXPECT_EQ(editor->getLibraryPanel().getStatusText().toStdString(), VRELibraryCountText(library()->count({})));
    add(variant("Opened Late", 44));
    type("late");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"Opened Late"});
}

} // namespace

// The editor's file flows against the built-in simulated device: patch export and import
// with the save that follows, a bank export whose file is chosen late, a bank dropped on the
// editor and cancelled from the progress window, and the file of a dragged-out patch.
#include "app/editor_component.h"
#include "tests/app/temp_files.h"
#include "app/editor_files.h"
#include "session/file_flows.h"
#include "tests/app/link_test_support.h"

#include "model/ops.h"
#include "model/random.h"
#include "model/readwrite.h"

#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

// Fixture for the editor's file flows. The file chooser is replaced by a handler that answers at
// once, so a test sets chosen first, calls the flow, and can look at the result on the next line.
// The transfers and saves a flow starts run on while the test pumps, which is why those are waited
// for.
class EditorFilesTest : public VREEditorLinkTest {
protected:
    juce::File dir = VRETestTempFile("files", "");
    // Each chooser request in the order it was opened. Tests check the size before they index it.
    std::vector<VREFileChooserRequest> choosers;
    // The answer to the next chooser. Left as a default juce::File it means that the user
    // cancelled.
    juce::File chosen;

    void SetUp() override {
        VREEditorLinkTest::SetUp();
        dir.createDirectory();
        // Answered at once with chosen.
        VRESetFileChooserHandler([this](const VREFileChooserRequest& r, VREFileChosen done) {
            // Noted before the answer is given, because done carries on with the flow inside this
            // call.
            choosers.push_back(r);
            done(chosen);
        });
    }
    void TearDown() override {
        // The handler captured this, so it is removed before the fixture goes away.
        VRESetFileChooserHandler({});
        VREEditorLinkTest::TearDown();
        dir.deleteRecursively();
    }

    // Options for the tests that move whole banks. The bank still has 200 slots, and the export
    // tests compare all of them.
    VRESimOptions fewPatches() {
        VRESimOptions o;
        o.random_patches = 3;
        return o;
    }

    // Pumps until the session has no bank operation, or gives false after timeoutMs. Idle does not
    // mean success: a cancelled or failed transfer ends here too, so callers check the outcome
    // themselves.
    bool waitIdle(int timeoutMs) {
        return pumpUntil([this] { return editor->getHost().session().bankOperation() == VREBankOperation::none; },
                         timeoutMs);
    }
};

// The patch as the bytes synth_patch_write produces. Comparing these instead of the structs leaves
// out padding and whatever the written form does not carry, which a patch read back from a file
// could not match.
std::vector<uint8_t> recordOf(const synth_patch_t& p) {
    std::vector<uint8_t> r(synth_patch_write_size);
    synth_patch_write(p, r.data());
    return r;
}

} // namespace

TEST_F(EditorFilesTest, AnExportedPatchImportsBackAndIsSavedIntoTheSlot) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // The name already ends in the patch extension, so the file is written under exactly this name
    // and the check on chosen below holds.
    chosen = dir.getChildFile("mine.velorin-patch");
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, "Export patch");
    EXPECT_TRUE(choosers[0].save);
    EXPECT_TRUE(choosers[0].initial.getFileName().endsWith(".velorin-patch"));
    ASSERT_TRUE(chosen.existsAsFile());
    // A copy, because the editor's patch is changed twice before the comparison.
    const synth_patch_t exported = *editor->currentPatch();

    // Something else is loaded, then the file comes back into the current slot.
    ASSERT_TRUE(editor->getHost().session().randomizeCurrentPatch(99));
    // Without the randomizing just before, the comparison after this import would pass even if the
    // import did nothing.
    ASSERT_TRUE(editor->getFiles().importPatchFromFilename(chosen.getFullPathName()));
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, exported.param, synth_patch_param_size), 0);
    // The import changes the editor's patch at once but stores it on the device later. The session
    // is not ready in between, so the device's slot is read only after waitReady.
    EXPECT_FALSE(editor->getHost().session().isReady()) << "waits for the save";
    ASSERT_TRUE(waitReady(3000));
    const int slot = editor->currentPatchNumber();
    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(std::memcmp(d.bankPatch(unsigned(slot)).param, exported.param, synth_patch_param_size), 0);
    });
    EXPECT_TRUE(warnings.empty());
}

// The three refused calls below must stay in this order, since the warnings are matched to them by
// index.
TEST_F(EditorFilesTest, FilesThatAreNotPatchesOrBanksAreRefusedWithTheirMessage) {
    startEditor();
    ASSERT_TRUE(waitReady());
    const synth_patch_t before = *editor->currentPatch();
    // It carries the patch extension, so the patch import has to refuse it for its contents and
    // not for its name.
    const juce::File junk = dir.getChildFile("junk.velorin-patch");
    junk.replaceWithText("not a patch");
    EXPECT_FALSE(editor->getFiles().importPatchFromFilename(junk.getFullPathName()));
    EXPECT_FALSE(editor->getFiles().importPatchFromFilename(dir.getChildFile("missing.syx").getFullPathName()));
    EXPECT_FALSE(editor->getFiles().importBankFromFilename(junk.getFullPathName()));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].message, "The file is not a valid patch file.");
    EXPECT_EQ(warnings[1].message, "Unable to read the file.");
    EXPECT_EQ(warnings[2].message, "This file is not a valid bank file.");
    // The whole struct is compared, the name included, since a refused file may change nothing at
    // all.
    EXPECT_EQ(std::memcmp(editor->currentPatch(), &before, sizeof before), 0);
    EXPECT_TRUE(editor->getHost().session().isReady());
}

// Export Bank asks for the file before it fetches: nothing goes to the device while the chooser
// is open, a cancel sends nothing, and the chosen name gets the bank's extension.
TEST_F(EditorFilesTest, ExportBankAsksForTheFileBeforeItFetches) {
    startEditor(fewPatches());
    ASSERT_TRUE(waitReady());
    // Keeps the chooser's answer back, which leaves the chooser open for as long as the test
    // likes. Calling held later plays the user's choice.
    VREFileChosen held;
    VRESetFileChooserHandler([&](const VREFileChooserRequest& r, VREFileChosen done) {
        choosers.push_back(r);
        held = std::move(done);
    });
    auto nothingFetched = [&] {
        // Starts as true so that the check fails, and does not pass by accident, if the device is
        // never asked.
        bool deviceBusy = true;
        withDevice([&](VRESimDevice& d, uint32_t) { deviceBusy = d.bankOperationActive(); });
        return editor->getHost().session().bankOperation() == VREBankOperation::none && !deviceBusy &&
               !editor->getFiles().getProgressWindow().isVisible() && editor->isEnabled();
    };
    editor->getFiles().exportBank();
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, "Export bank");
    EXPECT_TRUE(choosers[0].save);
    EXPECT_TRUE(choosers[0].initial.getFileName().endsWith(".velorin-bank"));
    // Gives a transfer that started too early time to show on the device before the check.
    pump(300);
    EXPECT_TRUE(nothingFetched()) << "no bank traffic before the answer";
    // A second Export Bank while the chooser is open opens no second one.
    editor->getFiles().exportBank();
    EXPECT_EQ(choosers.size(), 1u);

    // An empty file is the cancel. It also ends the wait for an answer, so the next Export Bank
    // opens a chooser again, the second in the list.
    held(juce::File());
    pump(300);
    EXPECT_TRUE(nothingFetched()) << "a cancel sends nothing";
    EXPECT_FALSE(editor->getFiles().hasUnsavedExport());

    editor->getFiles().exportBank();
    ASSERT_EQ(choosers.size(), 2u);
    // The name has no extension, so the bank goes to all.velorin-bank and nothing may appear under
    // the bare name. The answer itself starts the transfer, which the next line sees without any
    // pumping.
    held(dir.getChildFile("all"));
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::exportBank);
    EXPECT_TRUE(editor->getFiles().getProgressWindow().isVisible());
    ASSERT_TRUE(waitIdle(20000));
    const juce::File written = dir.getChildFile("all.velorin-bank");
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_FALSE(dir.getChildFile("all").exists());
    EXPECT_FALSE(editor->getFiles().hasUnsavedExport());
    // VREReadBankFile gets a bare pointer, so the vector must already have room for the whole bank
    // of 200.
    std::vector<synth_patch_t> bank(200);
    ASSERT_EQ(VREReadBankFile(written.getFullPathName().toRawUTF8(), bank.data()), VREFileReadResult::ok);
    withDevice([&](VRESimDevice& d, uint32_t) {
        // A failed ASSERT inside a lambda leaves only the lambda. The first differing slot ends
        // the loop and is named by its index, and the test goes on after withDevice.
        for (unsigned i = 0; i < 200; ++i) ASSERT_EQ(recordOf(bank[i]), recordOf(d.bankPatch(i))) << i;
    });
    EXPECT_TRUE(warnings.empty());
}

// An export stopped before its end writes nothing: neither the chosen file nor a bank to save.
TEST_F(EditorFilesTest, AnExportCancelledDuringTheFetchWritesNothing) {
    startEditor(fewPatches());
    ASSERT_TRUE(waitReady());
    chosen = dir.getChildFile("all.velorin-bank");
    editor->getFiles().exportBank();
    ASSERT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::exportBank);
    // Long enough for the fetch to get going and short enough not to finish it. The ASSERT after
    // it checks that, because a cancel after the end would prove nothing.
    pump(30);
    ASSERT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::exportBank) << "still fetching";
    // Calls the handler directly, so the operation is over by the next line without the message
    // loop running.
    editor->getFiles().getProgressWindow().getCancelButton().onClick();
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none);
    ASSERT_TRUE(waitIdle(3000));
    EXPECT_FALSE(chosen.exists());
    EXPECT_FALSE(editor->getFiles().hasUnsavedExport());
    EXPECT_TRUE(warnings.empty());
    // Read through a new settings object, so this is what was stored. A file joins the recent list
    // when it is written, not when it is chosen.
    EXPECT_TRUE(VREEditorSettings(shared.settings()).recentFiles().entries().empty());
}

// A fetched bank whose file cannot be written is not lost: the user is told where and why and
// offered another file; declined, it is kept, and the next Export Bank offers to save it without
// fetching again.
TEST_F(EditorFilesTest, AFetchedBankThatCannotBeWrittenIsKeptForTheNextExport) {
    startEditor(fewPatches());
    ASSERT_TRUE(waitReady());
    // The folder "gone" is never created, so the write fails with "No such file or directory" once
    // the bank has been fetched.
    const juce::File unwritable = dir.getChildFile("gone").getChildFile("all.velorin-bank");
    chosen = unwritable;
    // Declines the offer of another file, which is the case where the bank has to be kept.
    questionAnswer = false;
    editor->getFiles().exportBank();
    ASSERT_TRUE(waitIdle(20000));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Export failed");
    EXPECT_TRUE(questions[0].message.startsWith("Unable to write the file '" + unwritable.getFullPathName() +
                                                "': No such file or directory."))
        << questions[0].message;
    EXPECT_TRUE(questions[0].message.contains("another file"));
    EXPECT_TRUE(editor->getFiles().hasUnsavedExport());

    chosen = dir.getChildFile("bank.velorin-bank");
    // This time yes to the offer to save the kept bank, with a path that can be written.
    questionAnswer = true;
    editor->getFiles().exportBank();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[1].message.contains("not been saved"));
    // An export that fetches is under way as soon as exportBank returns, as the cancel test above
    // relies on. Finding none here therefore shows that the file came from the kept bank.
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none) << "no second transfer";
    ASSERT_TRUE(chosen.existsAsFile());
    EXPECT_EQ(chosen.getSize(), juce::int64(synth_patch_bank_write_size));
    EXPECT_FALSE(editor->getFiles().hasUnsavedExport());
    std::vector<synth_patch_t> bank(200);
    ASSERT_EQ(VREReadBankFile(chosen.getFullPathName().toRawUTF8(), bank.data()), VREFileReadResult::ok);
    withDevice([&](VRESimDevice& d, uint32_t) {
        // Every slot matches the device, so the bank that was kept was the complete one.
        for (unsigned i = 0; i < 200; ++i) ASSERT_EQ(recordOf(bank[i]), recordOf(d.bankPatch(i))) << i;
    });
}

TEST_F(EditorFilesTest, ADroppedBankAsksFirstAndCanBeCancelledFromTheProgressWindow) {
    startEditor(fewPatches());
    // Inside a parent, as in the main window.
    juce::Component window;
    // The progress window becomes a child of this parent, beside the editor and not inside it. A
    // JUCE component counts as disabled when its parent is, so as a child of the editor its Cancel
    // button would be disabled during the import.
    window.setSize(1300, 700);
    window.addAndMakeVisible(*editor);
    ASSERT_TRUE(waitReady());
    std::vector<synth_patch_t> bank(200, synth_patch_default());
    synth_random_t random(3);
    for (auto& p : bank) synth_metapatch_init_random(p.param, random);
    const juce::File file = dir.getChildFile("drop.velorin-bank");
    ASSERT_TRUE(VREWriteBankFile(file.getFullPathName().toRawUTF8(), bank.data()));

    // The same bank listed twice is refused although the file alone is accepted below: it is the
    // number of files that counts. The patch file on the next line does not exist, so that one is
    // refused by its name.
    EXPECT_FALSE(editor->isInterestedInFileDrag({file.getFullPathName(), file.getFullPathName()}));
    EXPECT_FALSE(editor->isInterestedInFileDrag({dir.getChildFile("a.velorin-patch").getFullPathName()}));
    ASSERT_TRUE(editor->isInterestedInFileDrag({file.getFullPathName()}));

    choiceAnswer = 2; // Cancel
    // Entering with a bank turns the drag mark on, and the drop must turn it off even when the
    // question is then cancelled.
    editor->fileDragEnter({file.getFullPathName()}, 10, 10);
    EXPECT_TRUE(editor->getFiles().isBankDragOver());
    editor->filesDropped({file.getFullPathName()}, 10, 10);
    EXPECT_FALSE(editor->getFiles().isBankDragOver());
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_TRUE(choices[0].message.startsWith("Import the bank 'drop.velorin-bank'?"));
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none);

    choiceAnswer = 0; // Import and Replace All
    editor->filesDropped({file.getFullPathName()}, 10, 10);
    ASSERT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::import);
    auto& progress = editor->getFiles().getProgressWindow();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.getParentComponent(), &window);
    // Lets the import get under way before it is cancelled, so that the cancel falls in the middle
    // of the transfer and not before its start.
    ASSERT_TRUE(pumpUntil([&] { return editor->getHost().session().bankTransfer().index() >= 2; }, 10000));
    // The editor is disabled; the window's Cancel is not.
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(progress.getCancelButton().isEnabled());
    // Unlike a direct call of onClick, triggerClick posts the click as a message. It takes effect
    // while waitIdle pumps, and only if the button is enabled.
    progress.getCancelButton().triggerClick();
    ASSERT_TRUE(waitIdle(2000));
    EXPECT_FALSE(progress.isVisible());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Import cancelled");
    // How many patches were written before the cancel depends on timing, so only the end of the
    // message is compared.
    EXPECT_TRUE(warnings[0].message.endsWith("of 200 patches were written to the Velorin."));
    EXPECT_TRUE(waitReady(2000));
}

TEST_F(EditorFilesTest, ADraggedOutPatchIsWrittenIntoAPrivateFolder) {
    startEditor();
    ASSERT_TRUE(waitReady());
    const juce::String path = editor->bankExportCurrentPatchToTemporaryFile();
    ASSERT_TRUE(path.isNotEmpty());
    EXPECT_TRUE(path.endsWith(".velorin-patch"));
    const juce::File folder = juce::File(path).getParentDirectory();
    struct stat st;
    ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &st), 0);
    // st_mode also holds the file type, which the mask removes: a folder's 040700 & 0777 leaves
    // 0700, read, write and enter for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    synth_patch_t read{};
    ASSERT_EQ(VREReadPatchFile(path.toRawUTF8(), read), VREFileReadResult::ok);
    EXPECT_EQ(std::memcmp(read.param, editor->currentPatch()->param, synth_patch_param_size), 0);
    // The editor picked the folder, so the test removes the file itself and does not leave it to
    // TearDown.
    juce::File(path).deleteFile();
}

TEST_F(EditorFilesTest, APatchFileDroppedOnThePatchViewIsImported) {
    startEditor();
    ASSERT_TRUE(waitReady());
    synth_patch_t patch = synth_patch_default();
    synth_random_t random(8);
    synth_metapatch_init_random(patch.param, random);
    const juce::File file = dir.getChildFile("drop.velorin-patch");
    ASSERT_TRUE(VREWritePatchFile(file.getFullPathName().toRawUTF8(), patch));
    // A cast to a reference throws when the view container is no drop target, so the test fails
    // here and does not go on with a null pointer.
    auto& container = dynamic_cast<juce::FileDragAndDropTarget&>(editor->getViewContainer());
    EXPECT_FALSE(container.isInterestedInFileDrag({file.getFullPathName(), file.getFullPathName()}));
    EXPECT_FALSE(container.isInterestedInFileDrag({dir.getChildFile("b.velorin-bank").getFullPathName()}));
    EXPECT_FALSE(editor->isInterestedInFileDrag({file.getFullPathName()})) << "the editor takes banks only";
    ASSERT_TRUE(container.isInterestedInFileDrag({file.getFullPathName()}));
    container.fileDragEnter({file.getFullPathName()}, 5, 5);
    container.filesDropped({file.getFullPathName()}, 5, 5);
    synth_patch_t expected = patch;
    // The random parameters may hold values that the import clamps. The expected copy gets the
    // same clamp, or the comparison could fail for a correct import.
    synth_patch_clamp_to_types(expected.param);
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, expected.param, synth_patch_param_size), 0);
    EXPECT_FALSE(container.isInterestedInFileDrag({file.getFullPathName()})) << "disabled until saved";
    EXPECT_TRUE(waitReady(3000));
}

// A patch file replaces the slot's patch only once the user agreed, named as the question says
// (a file name's control bytes escaped); No leaves the editor and the device as they were.
TEST_F(EditorFilesTest, APatchImportAsksBeforeItReplacesTheSlot) {
    synth_patch_t patch = synth_patch_default();
    synth_random_t random(5);
    synth_metapatch_init_random(patch.param, random);
    // A name unlike the file's, so that the question's text shows which of the two it uses: it
    // names the file.
    std::strncpy(patch.name, "From a file", sizeof patch.name);
    // Each answer gets an editor of its own, stopped and destroyed at the end of the pass, so the
    // second pass does not inherit the first one's undo history or slot.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        questions.clear();
        startEditor();
        ASSERT_TRUE(waitReady());
        const int slot = editor->currentPatchNumber();
        // What the editor shows and what the device holds are both copied before the import,
        // because after No each side is compared with its own earlier state.
        const synth_patch_t shown = *editor->currentPatch();
        const synth_patch_t stored = devicePatch();
        const juce::String slotName = VREPatchNameText(editor->bankMetadataForPatch(slot).name);
        const juce::File file =
            dir.getChildFile(juce::String::fromUTF8("odd\x1b"
                                                    "name.velorin-patch"));
        ASSERT_TRUE(VREWritePatchFile(file.getFullPathName().toRawUTF8(), patch));

        questionAnswer = yes;
        // True for both answers: the result says that the file was read and the question put, not
        // that the patch was replaced.
        EXPECT_TRUE(editor->getFiles().importPatchFromFilename(file.getFullPathName()));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, "Import patch");
        // Slots count from 0 in the code and from 1 in the question, so slot 0 is asked about as
        // "slot 1". The control byte in the file's name appears as the four characters \x1b.
        EXPECT_EQ(questions[0].message, "Import 'odd\\x1bname.velorin-patch' into slot " + juce::String(slot + 1) +
                                            ", replacing '" + slotName + "'?");
        if (yes) {
            ASSERT_TRUE(pumpUntil([&] { return editor->getHost().session().isReady(); }, 3000));
            withDevice([&](VRESimDevice& d, uint32_t) {
                EXPECT_EQ(std::memcmp(d.bankPatch(unsigned(slot)).param, patch.param, synth_patch_param_size), 0);
            });
        } else {
            pump(700); // past the moment a save would have followed
            EXPECT_TRUE(editor->getHost().session().isReady());
            EXPECT_EQ(std::memcmp(editor->currentPatch()->param, shown.param, synth_patch_param_size), 0);
            // A declined import leaves no undo step behind either.
            EXPECT_FALSE(editor->getHost().session().canUndo());
            withDevice([&](VRESimDevice& d, uint32_t) {
                EXPECT_EQ(std::memcmp(d.bankPatch(unsigned(slot)).param, stored.param, synth_patch_param_size), 0);
                EXPECT_EQ(std::memcmp(d.currentPatch().param, stored.param, synth_patch_param_size), 0);
            });
        }
        editor->stop();
        editor.reset();
    }
}

// Reset Bank and Import Bank say that the whole bank goes, keep it on Return and Escape, and
// offer the bank's export first; only "Replace All" starts replacing.
TEST_F(EditorFilesTest, ReplacingTheWholeBankAsksWithKeepingItAsTheDefault) {
    std::vector<synth_patch_t> bank(200, synth_patch_default());
    const juce::File file = dir.getChildFile("whole.velorin-bank");
    ASSERT_TRUE(VREWriteBankFile(file.getFullPathName().toRawUTF8(), bank.data()));
    // One row of the table: which of the two flows, the index of the button pressed, and the
    // operation that must be running straight afterwards. The answer -1 is no button's index and
    // has to keep the bank just as Cancel does.
    struct Case {
        bool reset;
        int answer;
        VREBankOperation started;
    };
    const VREBankOperation none = VREBankOperation::none;
    // A confirmed reset is expected to run as an import, since it replaces the bank through the
    // same operation. Both flows start an export for answer 1 and nothing for 2 and -1.
    for (const Case c : {Case{true, 0, VREBankOperation::import}, Case{true, 1, VREBankOperation::exportBank},
                         Case{true, 2, none}, Case{true, -1, none}, Case{false, 0, VREBankOperation::import},
                         Case{false, 1, VREBankOperation::exportBank}, Case{false, 2, none}, Case{false, -1, none}}) {
        SCOPED_TRACE(testing::Message() << (c.reset ? "reset" : "import") << ", answer " << c.answer);
        choices.clear();
        startEditor(fewPatches());
        ASSERT_TRUE(waitReady());
        // Set before the flow is called, because the question is answered inside that call.
        choiceAnswer = c.answer;
        // "Export the bank first..." asks for the file, then fetches.
        chosen = dir.getChildFile("first.velorin-bank");
        if (c.reset)
            editor->getFiles().resetBank();
        else
            EXPECT_TRUE(editor->getFiles().importBankFromFilename(file.getFullPathName()));
        ASSERT_EQ(choices.size(), 1u);
        // Refers into choices, so it is good only as long as no further question is added to the
        // vector.
        const VREChoiceQuestion& q = choices[0];
        EXPECT_EQ(q.title, c.reset ? "Reset bank" : "Import bank");
        EXPECT_TRUE(q.message.contains("All 200 patches on the Velorin will be replaced."));
        ASSERT_EQ(q.buttons.size(), 3);
        EXPECT_EQ(q.buttons[0], c.reset ? "Reset All" : "Import and Replace All");
        EXPECT_EQ(q.buttons[1], "Export the bank first...");
        EXPECT_EQ(q.buttons[2], "Cancel");
        EXPECT_EQ(q.defaultButton, 2) << "Return keeps the bank";
        EXPECT_EQ(q.escapeButton, 2);
        EXPECT_EQ(editor->getHost().session().bankOperation(), c.started);
        EXPECT_EQ(editor->getFiles().getProgressWindow().isVisible(), c.started != none);
        if (c.started != none) {
            // The rows test what is started, not the transfer, so it is cut short. It must be idle
            // before the editor is stopped for the next row.
            editor->getFiles().cancelBankOperation();
            ASSERT_TRUE(waitIdle(2000));
        }
        editor->stop();
        editor.reset();
    }
}

// A save gets its kind's extension when the user typed none, and Import lists every file an
// export wrote, whatever the case of a typed extension.
TEST_F(EditorFilesTest, SavesAddTheExtensionAndImportListsWhatExportWrote) {
    startEditor();
    ASSERT_TRUE(waitReady());
    editor->getFiles().importToCurrentPatch(); // cancelled: only its patterns are wanted
    ASSERT_EQ(choosers.size(), 1u);
    // Built from the patterns the chooser was given, so the test judges names by the list the user
    // would get.
    const juce::WildcardFileFilter importable(choosers[0].patterns, "*", "patch files");
    // The patch extension and .syx are kept in whatever case they were typed. Any other ending
    // counts as part of the name and the extension is added behind it: "Pad 1.5" becomes "Pad
    // 1.5.velorin-patch".
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"bass", "bass.velorin-patch"},
        {"Pad 1.5", "Pad 1.5.velorin-patch"},
        {"lead.txt", "lead.txt.velorin-patch"},
        {"Keys.VELORIN-PATCH", "Keys.VELORIN-PATCH"},
        {"dump.syx", "dump.syx"},
        {"DUMP2.SYX", "DUMP2.SYX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        chosen = dir.getChildFile(c.typed);
        editor->getFiles().exportCurrentPatch();
        const juce::File written = dir.getChildFile(c.written);
        ASSERT_TRUE(written.existsAsFile());
        // Where the typed name was kept, chosen is the written file itself and must exist, so the
        // check applies only to names that were extended.
        if (juce::String(c.typed) != c.written) {
            EXPECT_FALSE(chosen.exists());
        }
        EXPECT_TRUE(importable.isFileSuitable(written));
        synth_patch_t read{};
        EXPECT_EQ(VREReadPatchFile(written.getFullPathName().toRawUTF8(), read), VREFileReadResult::ok);
    }
    // The chooser asked about "bass" only: the file the extension makes is not replaced unasked.
    const juce::File existing = dir.getChildFile("bass.velorin-patch");
    // The first case above has already written this file. The plain text in its place shows later
    // whether the export replaced it.
    existing.replaceWithText("mine");
    chosen = dir.getChildFile("bass");
    questionAnswer = false;
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, "'bass.velorin-patch' already exists. Replace it?");
    EXPECT_EQ(existing.loadFileAsString(), "mine");
    questionAnswer = true;
    editor->getFiles().exportCurrentPatch();
    EXPECT_NE(existing.loadFileAsString(), "mine");
    // A name of dots and spaces writes nothing.
    chosen = dir.getChildFile(" . ");
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "No file name was given: nothing was written.");

    // Only the request's patterns are wanted. What the import makes of the name still in chosen is
    // not checked.
    editor->getFiles().importBank();
    const juce::WildcardFileFilter banks(choosers.back().patterns, "*", "bank files");
    // The filter looks at names alone, so these files need not exist.
    EXPECT_TRUE(banks.isFileSuitable(dir.getChildFile("all.velorin-bank")));
    EXPECT_TRUE(banks.isFileSuitable(dir.getChildFile("ALL.VELORIN-BANK")));
    EXPECT_FALSE(banks.isFileSuitable(dir.getChildFile("bass.velorin-patch")));
}

// Each kind of file has its chooser's folder: the first time ~/Documents, or home where that
// does not exist; then the folder last used for that kind, kept across a settings reload.
TEST_F(EditorFilesTest, ChoosersStartInTheFolderLastUsedForTheirKind) {
    const juce::File home = dir.getChildFile("home");
    ASSERT_TRUE(home.createDirectory());
    // Copied into a string, because the pointer from getenv need not stay valid once setenv
    // changes the variable.
    const std::string previousHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Puts HOME back in its destructor, so also when a failed ASSERT leaves the test early. The
    // environment belongs to the whole process, and later tests would otherwise look for a deleted
    // folder.
    struct RestoreHome {
        std::string value;
        ~RestoreHome() { setenv("HOME", value.c_str(), 1); }
    } restore{previousHome};

    startEditor();
    ASSERT_TRUE(waitReady());
    // chosen is still empty, so this chooser is cancelled and no folder is remembered. The next
    // one can therefore show the first-time folder again, now with Documents in place.
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(choosers.size(), 1u);
    // An export proposes a file, so its folder is compared. An import proposes the folder itself.
    EXPECT_EQ(choosers[0].initial.getParentDirectory(), home) << "no Documents: home";
    ASSERT_TRUE(home.getChildFile("Documents").createDirectory());
    editor->getFiles().importToCurrentPatch();
    EXPECT_EQ(choosers[1].initial, home.getChildFile("Documents"));

    const juce::File patches = dir.getChildFile("patches");
    ASSERT_TRUE(patches.createDirectory());
    chosen = patches.getChildFile("kept");
    editor->getFiles().exportCurrentPatch();
    ASSERT_TRUE(patches.getChildFile("kept.velorin-patch").existsAsFile());
    editor->stop();
    editor.reset();

    // The settings file is read again from disk.
    shared.properties.reset();
    // The old object was destroyed first, which saves what is still pending. Assigning straight
    // over it would build the new one, and read the file, before that save.
    shared.properties = std::make_unique<juce::PropertiesFile>(shared.file, VRESettingsOptions());
    // Cancels the choosers that follow, so that none of them changes the remembered folders.
    chosen = juce::File();
    startEditor();
    ASSERT_TRUE(waitReady());
    editor->getFiles().exportCurrentPatch();
    EXPECT_EQ(choosers.back().initial.getParentDirectory(), patches);
    EXPECT_TRUE(choosers.back().initial.getFileName().endsWith(".velorin-patch"));
    editor->getFiles().importToCurrentPatch();
    // Export and import of patches share one remembered folder, while banks, checked next, have
    // not used theirs yet.
    EXPECT_EQ(choosers.back().initial, patches);
    editor->getFiles().importBank();
    EXPECT_EQ(choosers.back().initial, home.getChildFile("Documents")) << "banks have their own folder";
    // A remembered folder that has gone: back to the first-time folder.
    ASSERT_TRUE(patches.deleteRecursively());
    editor->getFiles().importToCurrentPatch();
    EXPECT_EQ(choosers.back().initial, home.getChildFile("Documents"));
}

// A write that fails says where (escaped as the questions escape names) and why.
TEST_F(EditorFilesTest, AFailedWriteNamesThePathAndTheReason) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the f of "folder" would become part of the escape.
    const juce::File odd =
        dir.getChildFile(juce::String::fromUTF8("odd\x1b"
                                                "folder"));
    chosen = odd.getChildFile("x.velorin-patch");
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Export failed");
    EXPECT_EQ(warnings[0].message, "Unable to write the file '" + dir.getFullPathName() +
                                       "/odd\\x1bfolder/x.velorin-patch': No such file or directory.");
    // Creates the missing parent as well, so the second export no longer fails for a missing
    // folder but because a folder stands where the file should go.
    ASSERT_TRUE(chosen.createDirectory()); // a folder where the file should go
    editor->getFiles().exportCurrentPatch();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[1].message.endsWith("x.velorin-patch': it is a folder, not a file.")) << warnings[1].message;
}

// File > Open Recent: the files last opened or written, most recent first, ten at most; a file
// that has gone is dropped when chosen, and said; one that is there is opened as its import
// opens it, with the same question.
TEST_F(EditorFilesTest, OpenRecentListsTheLastTenFilesAndDropsOnesThatHaveGone) {
    startEditor(fewPatches());
    ASSERT_TRUE(waitReady());
    // Turns a menu into one line for comparison, with "-" for a separator. The text is cut at the
    // two spaces and bracket before the folder. "Clear Recent" has none and stays whole.
    auto shape = [](const juce::PopupMenu& menu) {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.add(it.getItem().isSeparator ? "-" : it.getItem().text.upToFirstOccurrenceOf("  (", false, false));
        return items.joinIntoString("|");
    };
    // With no files there is not even a Clear Recent item.
    EXPECT_EQ(editor->getFiles().openRecentMenu().getNumItems(), 0);
    // Eleven files for a list of ten: p0, the oldest, falls off the end and p10 comes first.
    for (int i = 0; i < 11; ++i) {
        chosen = dir.getChildFile("p" + juce::String(i));
        editor->getFiles().exportCurrentPatch();
    }
    EXPECT_EQ(shape(editor->getFiles().openRecentMenu()),
              "p10.velorin-patch|p9.velorin-patch|p8.velorin-patch|p7.velorin-patch|p6.velorin-patch|"
              "p5.velorin-patch|p4.velorin-patch|p3.velorin-patch|p2.velorin-patch|p1.velorin-patch|-|Clear Recent");
    // Opened again, a file moves to the front once; a bank joins the same list.
    questionAnswer = false;
    // Declining the question still counts as opening the file. p5 leaves its old place for the
    // front, so the list keeps ten entries; the bank below then comes in ahead of it and pushes
    // out p1.
    ASSERT_TRUE(editor->getFiles().importPatchFromFilename(dir.getChildFile("p5.velorin-patch").getFullPathName()));
    std::vector<synth_patch_t> bank(200, synth_patch_default());
    const juce::File bankFile = dir.getChildFile("all.velorin-bank");
    ASSERT_TRUE(VREWriteBankFile(bankFile.getFullPathName().toRawUTF8(), bank.data()));
    choiceAnswer = 2; // Cancel
    ASSERT_TRUE(editor->getFiles().importBankFromFilename(bankFile.getFullPathName()));
    EXPECT_EQ(shape(editor->getFiles().openRecentMenu()),
              "all.velorin-bank|p5.velorin-patch|p10.velorin-patch|p9.velorin-patch|p8.velorin-patch|"
              "p7.velorin-patch|p6.velorin-patch|p4.velorin-patch|p3.velorin-patch|p2.velorin-patch|-|Clear Recent");
    // The folder is in the item.
    const juce::PopupMenu listed = editor->getFiles().openRecentMenu();
    // The iterator refers to its menu, so the menu is kept in a named variable that lives longer.
    juce::PopupMenu::MenuItemIterator first(listed);
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.getItem().text, "all.velorin-bank  (" + dir.getFullPathName() + ")");
    EXPECT_TRUE(first.getItem().isEnabled);
    // A menu picks only items with an identifier of their own.
    std::set<int> ids;
    for (juce::PopupMenu::MenuItemIterator all(listed); all.next();)
        if (!all.getItem().isSeparator) {
            // In a JUCE menu 0 stands for nothing picked, so an item with that identifier could
            // not be chosen.
            EXPECT_NE(all.getItem().itemID, 0) << all.getItem().text;
            EXPECT_EQ(shared.commands.getCommandForID(all.getItem().itemID), nullptr) << "no command's identifier";
            ids.insert(all.getItem().itemID);
        }
    // A set keeps equal values once. Ten files and Clear Recent give 11 only if no two of them
    // share an identifier.
    EXPECT_EQ(ids.size(), 11u);

    // Chosen, each goes through its import's question.
    questions.clear();
    choices.clear();
    // choiceAnswer is still Cancel and questionAnswer still No, so both files are only asked about
    // and nothing is replaced.
    editor->getFiles().openRecent(bankFile.getFullPathName());
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_TRUE(choices[0].message.contains("All 200 patches on the Velorin will be replaced."));
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none);
    editor->getFiles().openRecent(dir.getChildFile("p9.velorin-patch").getFullPathName());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].message.startsWith("Import 'p9.velorin-patch' into slot "));
    EXPECT_TRUE(warnings.empty());

    // A file that has gone.
    ASSERT_TRUE(dir.getChildFile("p8.velorin-patch").deleteFile());
    questions.clear();
    editor->getFiles().openRecent(dir.getChildFile("p8.velorin-patch").getFullPathName());
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
              "'p8.velorin-patch' is no longer in " + dir.getFullPathName() + ": it was removed from Open Recent.");
    EXPECT_FALSE(shape(editor->getFiles().openRecentMenu()).contains("p8."));
    // The count leaves out the separator.
    EXPECT_EQ(editor->getFiles().openRecentMenu().getNumItems(), 10) << "nine files and Clear Recent";

    // Kept in the settings; Clear Recent empties them.
    EXPECT_EQ(VREEditorSettings(shared.settings()).recentFiles().entries().size(), 9u);
    const juce::PopupMenu nine = editor->getFiles().openRecentMenu();
    juce::PopupMenu::MenuItemIterator it(nine);
    while (it.next())
        if (it.getItem().text == "Clear Recent") it.getItem().action();
    EXPECT_TRUE(VREEditorSettings(shared.settings()).recentFiles().entries().empty());

    // Not ready: the items are there but disabled.
    chosen = dir.getChildFile("again");
    // The list was just cleared, and an empty one gives a menu without items. This export puts one
    // file in it, so there is an item to find disabled after the stop.
    editor->getFiles().exportCurrentPatch();
    editor->stop();
    const juce::PopupMenu whileStopped = editor->getFiles().openRecentMenu();
    juce::PopupMenu::MenuItemIterator stopped(whileStopped);
    ASSERT_TRUE(stopped.next());
    EXPECT_FALSE(stopped.getItem().isEnabled);
}

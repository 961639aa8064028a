// Questions, menus and file choosers answered after the link moved on: each kind is opened on
// a live editor (the simulated device in-process), the device does something while it is open,
// then the answer comes. What each answer does then:
//
//   question / menu / chooser     | device meanwhile       | the answer
//   ------------------------------+------------------------+---------------------------------------
//   Import Patch chooser          | changes patch          | dropped, with a warning: the file never
//                                 |                        | goes into the slot the device moved to
//   Export Patch chooser          | changes patch          | applied where the user meant: the patch
//                                 |                        | shown when asked, under its name
//   input meter "Add mapping to"  | changes patch          | dropped (built from the old patch)
//   input meter "Add mapping to"  | saves                  | applied (the same patch)
//   rename prompt                 | changes patch          | dropped: neither patch is renamed
//   rename prompt                 | saves                  | applied (the same patch)
//   "Discard changes?"            | changes patch          | dropped: the device's patch stays
//   "Save changes to 'NAME'?" Save| changes patch          | dropped: nothing is stored, the device's
//                                 |                        | patch stays
//   bank row menu "Reset"         | changes patch          | dropped: the row is no longer loaded
//   module title bar "Reset"      | changes the module type| dropped: another module is there now
//   Import Bank "Replace?"        | link lost              | dropped, with a warning
//   Export Bank file chooser      | link lost              | dropped, with a warning: the chooser comes
//                                 |                        | before the fetch, and nothing is fetched
#include "app/editor_component.h"
#include "tests/app/temp_files.h"
#include "tests/app/link_test_support.h"
#include "tests/app/widgets/fake_editor.h"

#include "session/file_flows.h"
#include "model/readwrite.h"
#include "views/menus/menu_show.h"

#include <cstring>
#include <string>

namespace {

using Coords = synth_metapatch_module_coords_t;

enum class Traffic { patchChange, typeChange, save, disconnect };

class AsyncAnswerTest : public VREEditorLinkTest {
protected:
    juce::File dir = VRETestTempFile("async", "");
    // What is open, waiting for its answer.
    VREYesNoAnswer question;
    VREChoiceAnswer choice;
    VREPatchNameAnswer rename;
    VREFileChosen chooser;
    VREPopupMenuAnswer menuAnswer;
    juce::PopupMenu menu;
    VREPopupMenuPresenter previousPresenter;

    void SetUp() override {
        VREEditorLinkTest::SetUp();
        dir.createDirectory();
        VREMessageBoxHandler handler;
        handler.warning = [this](const juce::String& t, const juce::String& m) { warnings.push_back({t, m}); };
        handler.question = [this](const juce::String& t, const juce::String& m, VREYesNoAnswer answer) {
            questions.push_back({t, m});
            question = std::move(answer);
        };
        handler.patchName = [this](int, const juce::String&, VREPatchNameAnswer answer) { rename = std::move(answer); };
        handler.choice = [this](const VREChoiceQuestion& q, VREChoiceAnswer answer) {
            questions.push_back({q.title, q.message});
            choice = std::move(answer);
        };
        VRESetMessageBoxHandler(handler);
        VRESetFileChooserHandler(
            [this](const VREFileChooserRequest&, VREFileChosen chosen) { chooser = std::move(chosen); });
        previousPresenter = VREPopupMenuSetPresenter(
            [this](const juce::PopupMenu& shown, const juce::PopupMenu::Options&, VREPopupMenuAnswer answer) {
                menu = shown;
                menuAnswer = std::move(answer);
            });
    }

    void TearDown() override {
        VREPopupMenuSetPresenter(std::move(previousPresenter));
        VRESetFileChooserHandler({});
        VREEditorLinkTest::TearDown();
        dir.deleteRecursively();
    }

    // Patch 0 loaded; confirm: the device asks before an edited patch is left.
    void ready(bool confirm = false) {
        VRESimOptions options;
        options.confirm_discard = confirm;
        startEditor(options);
        ASSERT_TRUE(waitReady());
        ASSERT_EQ(editor->currentPatchNumber(), 0);
    }

    void inject(Traffic traffic) {
        switch (traffic) {
            case Traffic::patchChange:
                withDevice([](VRESimDevice& d, uint32_t now) { d.userSelectPatch(7, now); });
                ASSERT_TRUE(pumpUntil(
                    [this] { return editor->getHost().session().isReady() && editor->currentPatchNumber() == 7; },
                    3000));
                break;
            case Traffic::typeChange: {
                const Coords osc2{synth_metapatch_section_id_osc, 1};
                const uint8_t before = synth_metapatch_module_param(editor->currentPatch()->param, osc2)[0];
                const uint8_t type = before == 1 ? 2 : 1;
                withDevice([&](VRESimDevice& d, uint32_t now) {
                    d.userEdit(synth_metapatch_module_list_value(osc2), 0, type, now, true);
                });
                ASSERT_TRUE(pumpUntil(
                    [&] { return synth_metapatch_module_param(editor->currentPatch()->param, osc2)[0] == type; },
                    3000));
                // The editor's own follow-up of the new type (its batch) has gone out before the answer.
                pump(100);
                break;
            }
            case Traffic::save: {
                withDevice([](VRESimDevice& d, uint32_t now) { d.userSave(now); });
                pump(100);
                ASSERT_TRUE(waitReady());
                break;
            }
            case Traffic::disconnect:
                withDevice([](VRESimDevice& d, uint32_t) { d.disappear(); });
                ASSERT_TRUE(pumpUntil([this] { return disconnections > 0; }, 5000));
                break;
        }
    }

    void answerMenu(const std::vector<std::string>& path, const std::string& title) {
        ASSERT_TRUE(menuAnswer != nullptr);
        int id = 0;
        for (const auto& e : MenuEntries(menu))
            if (e.id != 0 && e.title == title && (path.empty() || e.path == path)) {
                id = e.id;
                break;
            }
        ASSERT_NE(id, 0) << title;
        auto answer = std::move(menuAnswer);
        answer(id);
    }

    // The first "Add mapping to..." item of the open menu.
    void answerFirstNewMapping() {
        ASSERT_TRUE(menuAnswer != nullptr);
        for (const auto& e : MenuEntries(menu))
            if (e.id != 0 && !e.path.empty() && e.path[0] == "Add mapping to...") {
                auto answer = std::move(menuAnswer);
                answer(e.id);
                return;
            }
        FAIL() << "no destination offered";
    }

    unsigned deviceEdits() {
        unsigned n = 0;
        withDevice([&](VRESimDevice& d, uint32_t) { n = d.editorEditCount(); });
        return n;
    }

    std::string deviceName(unsigned slot) {
        std::string name;
        withDevice([&](VRESimDevice& d, uint32_t) {
            name.assign(d.bankPatch(slot).name, strnlen(d.bankPatch(slot).name, synth_patch_name_size));
        });
        return name;
    }

    synth_patch_t deviceStored(unsigned slot) {
        synth_patch_t p{};
        withDevice([&](VRESimDevice& d, uint32_t) { p = d.bankPatch(slot); });
        return p;
    }

    int mappingsUsing(uint8_t source) {
        uint8_t found[synth_metapatch_mappings_using_source_max];
        return synth_metapatch_mappings_using_source(editor->currentPatch()->param, source, found);
    }

    void rightClick(juce::Component& c) {
        MouseMaker maker{c, {5.0f, 5.0f}};
        c.mouseDown(maker.make({5.0f, 5.0f}, MouseMaker::right()));
    }
};

} // namespace

TEST_F(AsyncAnswerTest, AnImportChosenAfterTheDevicesPatchChangeGoesNowhere) {
    ready();
    synth_patch_t patch = synth_patch_default();
    std::strncpy(patch.name, "From a file", sizeof patch.name);
    const juce::File file = dir.getChildFile("in.velorin-patch");
    ASSERT_TRUE(VREWritePatchFile(file.getFullPathName().toRawUTF8(), patch));
    withDevice([](VRESimDevice&, uint32_t) {});
    synth_patch_t slot7{};
    withDevice([&](VRESimDevice& d, uint32_t) { slot7 = d.bankPatch(7); });

    editor->getFiles().importToCurrentPatch();
    ASSERT_TRUE(chooser != nullptr);
    inject(Traffic::patchChange);
    chooser(file);
    pump(700); // past the save that follows an import
    EXPECT_TRUE(editor->getHost().session().isReady());
    EXPECT_FALSE(editor->getHost().session().isModified());
    withDevice([&](VRESimDevice& d, uint32_t) {
        EXPECT_EQ(std::memcmp(d.bankPatch(7).param, slot7.param, synth_patch_param_size), 0) << "slot 7 untouched";
        EXPECT_EQ(std::memcmp(d.currentPatch().param, slot7.param, synth_patch_param_size), 0);
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Import failed");

    // Chosen for the patch still loaded, the same file is imported once the user agrees.
    warnings.clear();
    editor->getFiles().importToCurrentPatch();
    chooser(file);
    ASSERT_TRUE(question != nullptr);
    question(true);
    EXPECT_TRUE(warnings.empty());
    EXPECT_STREQ(editor->currentPatch()->name, "From a file");
}

TEST_F(AsyncAnswerTest, AnExportChosenAfterTheDevicesPatchChangeWritesThePatchItWasNamedFor) {
    ready();
    const synth_patch_t shown = *editor->currentPatch();
    editor->getFiles().exportCurrentPatch();
    ASSERT_TRUE(chooser != nullptr);
    inject(Traffic::patchChange);
    ASSERT_NE(std::memcmp(editor->currentPatch()->param, shown.param, synth_patch_param_size), 0);
    const juce::File file = dir.getChildFile("out.velorin-patch");
    chooser(file);
    synth_patch_t written{};
    ASSERT_EQ(VREReadPatchFile(file.getFullPathName().toRawUTF8(), written), VREFileReadResult::ok);
    EXPECT_EQ(std::memcmp(written.param, shown.param, synth_patch_param_size), 0);
    EXPECT_EQ(std::memcmp(written.name, shown.name, synth_patch_name_size), 0);
}

// Each kind of question, the device's traffic while it is open, and whether the answer acted.
TEST_F(AsyncAnswerTest, AnswersThatOutliveTheirPatchOrModuleActOnNothing) {
    const uint8_t controlA = 2; // the source of input meter "A"
    struct Case {
        const char* name;
        Traffic traffic;
        bool acts; // the answer acts (the world it was asked in still holds)
        bool confirm;
        std::function<void()> open;
        std::function<void()> answer;
        std::function<void(bool acts)> check;
    };
    int before = 0;
    std::string name7, name0;
    synth_patch_t stored0{};
    unsigned edits = 0;
    const Case cases[] = {
        {"input meter menu, patch changed", Traffic::patchChange, false, false,
         [&] {
             before = -1;
             rightClick(editor->getInputMeter(3));
         },
         [&] {
             before = mappingsUsing(controlA);
             edits = deviceEdits();
             answerFirstNewMapping();
         },
         [&](bool acts) {
             EXPECT_EQ(mappingsUsing(controlA), before + (acts ? 1 : 0));
             EXPECT_EQ(editor->getHost().session().isModified(), acts);
         }},
        {"input meter menu, device saved", Traffic::save, true, false, [&] { rightClick(editor->getInputMeter(3)); },
         [&] {
             before = mappingsUsing(controlA);
             answerFirstNewMapping();
         },
         [&](bool acts) { EXPECT_EQ(mappingsUsing(controlA), before + (acts ? 1 : 0)); }},
        {"rename prompt, patch changed", Traffic::patchChange, false, false,
         [&] {
             name0 = deviceName(0);
             name7 = deviceName(7);
             editor->getDialogs().renameCurrentPatch();
         },
         [&] { rename("Renamed"); },
         [&](bool) {
             EXPECT_EQ(deviceName(0), name0);
             EXPECT_EQ(deviceName(7), name7);
             EXPECT_STRNE(editor->bankMetadataForPatch(7).name, "Renamed");
             EXPECT_FALSE(editor->getHost().session().isModified());
         }},
        {"rename prompt, device saved", Traffic::save, true, false, [&] { editor->getDialogs().renameCurrentPatch(); },
         [&] { rename("Renamed"); }, [&](bool) { EXPECT_STREQ(editor->bankMetadataForPatch(0).name, "Renamed"); }},
        {"discard question, patch changed", Traffic::patchChange, false, true,
         [&] {
             setLeavePolicy(VRELeavePolicy::whenDeviceAsks);
             editor->pushTransaction(
                 synth_patch_transaction_t::set_param({0, 0, 0}, uint8_t(editor->currentPatch()->param[0] ^ 1)));
             ASSERT_TRUE(pumpUntil([this] { return editor->getHost().session().isModified(); }, 2000));
             editor->bankSelectPatch(3);
             EXPECT_EQ(editor->currentPatchNumber(), 0) << "kept until answered";
             EXPECT_EQ(questions.size(), 1u);
         },
         [&] { question(true); },
         [&](bool) {
             pump(200);
             EXPECT_EQ(editor->currentPatchNumber(), 7);
             EXPECT_TRUE(editor->getHost().session().isReady());
             setLeavePolicy(VRELeavePolicy::always);
         }},
        {"unsaved-changes question answered Save, patch changed", Traffic::patchChange, false, false,
         [&] {
             editor->pushTransaction(
                 synth_patch_transaction_t::set_param({0, 0, 0}, uint8_t(editor->currentPatch()->param[0] ^ 1)));
             ASSERT_TRUE(pumpUntil([this] { return editor->getHost().session().isModified(); }, 2000));
             stored0 = deviceStored(0);
             editor->bankSelectPatch(3);
             EXPECT_EQ(editor->currentPatchNumber(), 0) << "kept until answered";
             EXPECT_EQ(questions.size(), 1u);
         },
         [&] { choice(0); },
         [&](bool) {
             pump(200);
             EXPECT_EQ(editor->currentPatchNumber(), 7);
             EXPECT_EQ(std::memcmp(deviceStored(0).param, stored0.param, synth_patch_param_size), 0);
         }},
        {"bank row menu Reset, patch changed", Traffic::patchChange, false, false,
         [&] {
             auto& list = editor->getBankList();
             MouseMaker maker{list};
             list.listBoxItemClicked(0, maker.make({10.0f, 10.0f}, MouseMaker::right()));
         },
         [&] {
             edits = deviceEdits();
             answerMenu({}, "Reset");
         },
         [&](bool) {
             pump(100);
             EXPECT_EQ(deviceEdits(), edits);
             EXPECT_FALSE(editor->getHost().session().isModified());
         }},
        {"module title bar Reset, module type changed", Traffic::typeChange, false, false,
         [&] {
             auto& column = editor->getPatchView().getColumn(VREAdvancedViewComponent::oscillators);
             rightClick(column.getModule(1).getTitlebar());
         },
         [&] {
             edits = deviceEdits();
             answerMenu({}, "Reset");
         },
         [&](bool) {
             pump(100);
             EXPECT_EQ(deviceEdits(), edits);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        warnings.clear();
        menuAnswer = nullptr;
        ready(c.confirm);
        c.open();
        inject(c.traffic);
        c.answer();
        c.check(c.acts);
        EXPECT_TRUE(warnings.empty());
        editor->stop();
        editor.reset();
    }
}

TEST_F(AsyncAnswerTest, ABankImportAnsweredAfterTheLinkWasLostStartsNothing) {
    ready();
    std::vector<synth_patch_t> bank(synth_patch_bank_size, synth_patch_default());
    const juce::File file = dir.getChildFile("b.velorin-bank");
    ASSERT_TRUE(VREWriteBankFile(file.getFullPathName().toRawUTF8(), bank.data()));
    EXPECT_TRUE(editor->getFiles().importBankFromFilename(file.getFullPathName()));
    ASSERT_TRUE(choice != nullptr);
    inject(Traffic::disconnect);
    choice(0);
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none);
    EXPECT_FALSE(editor->getFiles().getProgressWindow().isVisible());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Import failed");
}

TEST_F(AsyncAnswerTest, AnExportBankFileChosenAfterTheLinkWasLostFetchesNothing) {
    VRESimOptions options;
    options.random_patches = 3;
    startEditor(options);
    ASSERT_TRUE(waitReady());
    editor->getFiles().exportBank();
    ASSERT_TRUE(chooser != nullptr);
    inject(Traffic::disconnect);
    const juce::File file = dir.getChildFile("out.velorin-bank");
    chooser(file);
    EXPECT_EQ(editor->getHost().session().bankOperation(), VREBankOperation::none);
    EXPECT_FALSE(editor->getFiles().getProgressWindow().isVisible());
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(editor->getFiles().hasUnsavedExport());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Export failed");
}

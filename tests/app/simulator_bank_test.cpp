// The built-in simulator keeps its bank in the user's data folder: what was saved into it is
// there after the editor starts again, and a file there that does not load is set aside with
// its bytes intact, never written over.
#include "app/editor_component.h"
#include "tests/app/temp_files.h"
#include "tests/app/link_test_support.h"

#include "session/file_flows.h"

#include <cstdlib>
#include <string>

namespace {

class SimulatorBankTest : public VREEditorLinkTest {
protected:
    juce::File data = VRETestTempFile("data", "");
    std::string oldData;
    bool hadData = false;

    void SetUp() override {
        VREEditorLinkTest::SetUp();
        if (const char* d = std::getenv("XDG_DATA_HOME")) {
            hadData = true;
            oldData = d;
        }
        setenv("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override {
        VREEditorLinkTest::TearDown();
        if (hadData)
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        data.deleteRecursively();
    }

    juce::File bankFile() const { return juce::File(juce::String::fromUTF8(VRESimulatorBankPath().c_str())); }

    // The editor started as the application starts it: the ports from a command line that
    // names the simulator, which is made afresh (a new run of the editor).
    void startAsTheApplication() {
        juce::String error;
        ASSERT_TRUE(VREMidiPorts::configureFromCommandLine({"--simulator"}, error)) << error;
        VREMidiPortOptions ports = VREMidiPorts::options();
        ports.systemPorts = false;
        VREMidiPorts::configure(ports);
        chooseSimulatorPorts();
        editor = std::make_unique<VREEditorComponent>(shared);
        editor->setSize(1250, 690);
        editor->getHost().onDisconnected = [this] { ++disconnections; };
        editor->start();
        ASSERT_TRUE(waitReady());
    }

    void quit() {
        editor->stop();
        editor.reset();
    }
};

} // namespace

TEST_F(SimulatorBankTest, ASavedPatchIsThereWhenTheEditorStartsAgain) {
    EXPECT_EQ(bankFile().getFullPathName(), data.getFullPathName() + "/velorin-editor/simulator.velorin-bank");
    startAsTheApplication();
    ASSERT_TRUE(editor->getHost().session().renameCurrentPatch("Kept Demo"));
    editor->getHost().session().save();
    ASSERT_TRUE(pumpUntil([this] { return editor->getHost().session().isReady(); }, 3000));
    EXPECT_TRUE(bankFile().existsAsFile());
    quit();

    startAsTheApplication();
    EXPECT_STREQ(editor->bankMetadataForPatch(0).name, "Kept Demo");
    EXPECT_STREQ(editor->currentPatch()->name, "Kept Demo");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SimulatorBankTest, AFileThatDoesNotLoadIsSetAsideAndNeverWrittenOver) {
    ASSERT_TRUE(bankFile().getParentDirectory().createDirectory());
    const juce::String junk = "not a bank, but someone's file";
    ASSERT_TRUE(bankFile().replaceWithText(junk));
    startAsTheApplication();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Simulator bank");
    EXPECT_TRUE(warnings[0].message.contains("could not be read"));

    // The unreadable file is kept, whole, beside the new one.
    juce::Array<juce::File> aside =
        bankFile().getParentDirectory().findChildFiles(juce::File::findFiles, false, "*.unreadable-*");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].getFileName().startsWith("simulator.velorin-bank.unreadable-"));
    EXPECT_EQ(aside[0].loadFileAsString(), junk);
    EXPECT_TRUE(warnings[0].message.contains(aside[0].getFullPathName()));

    // The fresh bank is kept from now on.
    ASSERT_TRUE(editor->getHost().session().renameCurrentPatch("After Junk"));
    editor->getHost().session().save();
    ASSERT_TRUE(pumpUntil([this] { return editor->getHost().session().isReady(); }, 3000));
    std::vector<synth_patch_t> bank(synth_patch_bank_size);
    ASSERT_EQ(VREReadBankFile(bankFile().getFullPathName().toRawUTF8(), bank.data()), VREFileReadResult::ok);
    EXPECT_STREQ(bank[0].name, "After Junk");
    EXPECT_EQ(aside[0].loadFileAsString(), junk);
}

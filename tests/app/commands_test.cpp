// The command set on a real application window with the built-in simulated device: every
// command's enabled and ticked state in the states that matter, the keys that two screens
// share, the menus built from the commands, the Help windows, and the patch-level commands
// that reach the system clipboard and the prompts.
#include "app/application.h"
#include "tests/app/display.h"
#include "app/commands.h"
#include "app/help_windows.h"
#include "app/message_box.h"
#include "app/platform.h"
#include "app/ports.h"
#include "app/settings.h"
#include "views/frame/window_zoom.h"

#include "model/patch_text.h"
#include "model/readwrite.h"
#include "tests/app/message_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
void pump(int ms) { VRERunMessageLoopFor(ms); }

// The condition is tested before the clock, so one that already holds returns true without pumping
// at all. Between tests the message loop runs for 5 ms, because timers and asynchronous callbacks
// on this thread are what bring the awaited state about; a plain sleep would hold them up. At the
// deadline the condition is read once more and that reading is the result.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!cond()) {
        if (juce::Time::getMillisecondCounter() >= end) return cond();
        pump(5);
    }
    return true;
}

// commandModifier is Ctrl on Windows and Linux and Command on macOS, so the key presses built from
// it follow the platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

// A real application object whose quit request is counted rather than carried out, so that a
// command or a closing window that asks to quit leaves the test process running.
class QuitCountingApplication : public VREApplication {
public:
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

// Records every command the manager invokes, by whatever route.
struct InvocationLog : juce::ApplicationCommandManagerListener {
    void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo& info) override {
        ids.push_back(info.commandID);
    }
    // Pure virtual in the listener interface, so it needs a body; a changed command list is of no
    // interest to the log.
    void applicationCommandListChanged() override {}
    // Kept in the order of invocation. Tests clear it before a key and then compare the whole
    // vector, so a key that set off two commands fails as surely as one that set off none.
    std::vector<juce::CommandID> ids;
};

// The fixture answers prompts at once through handlers installed in SetUp. A test calls start()
// for the connection screen and then openEditor() for a ready session; state that would last from
// one test to the next, the settings file and the simulator's bank, is deleted before each.
class CommandsTest : public testing::Test {
protected:
    void SetUp() override {
        // Zoom, appearance and changed keys are kept in this file, so one left by an earlier run
        // would alter the defaults that the tests count on.
        VRESettingsOptions().getDefaultFile().deleteFile();
        // Each test's simulator starts from its own fresh bank.
        juce::File(VRESimulatorBankPath()).deleteFile();
        VREMessageBoxHandler handler;
        handler.question = [this](const juce::String&, const juce::String&, VREYesNoAnswer answer) {
            ++questions;
            answer(true);
        };
        // Answered at once; an empty answer stands for Cancel.
        handler.patchName = [this](int number, const juce::String& current, VREPatchNameAnswer rename) {
            // The order matters: the prompt is recorded, then duringPrompt may load another patch,
            // and after that the answer is given. The rename callback was made for the patch
            // loaded when the prompt opened, so this is how a test lets it outlive that patch.
            prompts.push_back({number, current});
            if (duringPrompt) duringPrompt();
            if (nameAnswer.isNotEmpty()) rename(nameAnswer);
        };
        handler.alertSound = [this] { ++alerts; };
        // "Save changes to ...?" before leaving an edited patch: Discard.
        handler.choice = [this](const VREChoiceQuestion&, VREChoiceAnswer answer) {
            ++questions;
            // Buttons are counted from 0, so 1 picks the second.
            answer(1);
        };
        VRESetMessageBoxHandler(handler);
    }

    void TearDown() override {
        // The handlers capture this fixture, so they are taken out before it goes away and before
        // shutdown can raise another question.
        VRESetMessageBoxHandler({});
        // A test that ended before start() has no application, and then there is nothing to shut
        // down. Otherwise the log is unhooked first, while the command manager that refers to it
        // still exists.
        if (app != nullptr) {
            app->applicationCommandManager()->removeListener(&log);
            app->shutdown();
            app.reset();
        }
        VRESettingsOptions().getDefaultFile().deleteFile();
    }

    // The window on the connection screen, the built-in simulator chosen as the ports.
    void start(int appearance = VREAppearanceLight) {
        {
            // The appearance has to be on disk before initialise() runs. The enclosing block ends
            // this PropertiesFile before the application works with the same settings, so two
            // objects never write over each other.
            juce::PropertiesFile file(VRESettingsOptions());
            file.setValue(VRESettingsKeyAppearance, appearance);
            ASSERT_TRUE(file.save());
        }
        app = std::make_unique<QuitCountingApplication>();
        app->initialise({});
        window = app->getMainWindow();
        ASSERT_NE(window, nullptr);
        // Whatever the connection screen may have begun by itself is stopped before the simulator
        // is chosen below, so the tests start from an idle screen.
        window->getConnectionComponent().cancel();
        pump(50);
        auto* settings = app->settings();
        // Input and output get the same identifier, so both directions lead to the one built-in
        // simulated device.
        settings->setValue(VRESettingsKeyMIDIInputPort, VREMidiPortSimulatorIdentifier);
        settings->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
        // Added last, so commands invoked while the application was starting are not in the log.
        manager()->addListener(&log);
    }

    // Looked up through app at each call, so it stays right when a test replaces the application
    // with a new one.
    juce::ApplicationCommandManager* manager() { return app->applicationCommandManager(); }
    VREEditorComponent& editor() { return window->getEditorComponent(); }
    VRESession& session() { return editor().getHost().session(); }

    // Switching the screen starts the link, but the session becomes ready later, through the
    // message loop. False means that it was not ready within 5 seconds; callers assert on the
    // result because currentPatch() and most commands depend on a ready session.
    bool openEditor() {
        window->setState(VREMainWindow::StateEditor);
        return pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000);
    }

    // Enabled and ticked as a menu or a key sees it: through the command chain.
    std::string stateOf(juce::CommandID id) {
        // getTargetForCommand fills info with the target's current flags. Without a target the
        // flags mean nothing, so the command counts as disabled and unticked; that is also how an
        // unregistered command comes out as ".".
        juce::ApplicationCommandInfo info(id);
        const auto* target = manager()->getTargetForCommand(id, info);
        const bool enabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        const bool ticked = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
        // One letter per command lets a test join several states into one string. "x" stands for
        // ticked but disabled, which no expectation here contains, so such a state shows up as a
        // mismatch.
        return ticked ? (enabled ? "t" : "x") : (enabled ? "e" : ".");
    }

    // The key goes straight to the key mappings with the window as its origin, so no system focus
    // is needed. The result is false when no enabled command took the key. The 100 ms afterwards
    // let messages set off by the command run before the caller looks.
    bool pressKey(const juce::KeyPress& key) {
        const bool handled = manager()->getKeyMappings()->keyPressed(key, window);
        pump(100);
        return handled;
    }

    // A module instance of a section that holds a module in the current patch.
    synth_metapatch_module_coords_t filledModule(uint8_t section, int skip = 0) {
        // The && stops at an empty slot, so skip counts down at filled ones alone. With modules in
        // slots 1 and 3 and skip = 1, slot 1 compares 1 with 0 and leaves skip at 0, then slot 3
        // matches and {section, 3} is returned.
        for (uint8_t m = 0; m < synth_metapatch.sections[section].instance_count; ++m)
            if (synth_metapatch_module(editor().currentPatch()->param, {section, m}) != nullptr && skip-- == 0)
                return {section, m};
        // ADD_FAILURE instead of an ASSERT, which cannot be used in a function that returns a
        // value. The test is marked as failed and goes on with slot 0.
        ADD_FAILURE() << "no module in section " << int(section);
        return {section, 0};
    }

    std::unique_ptr<QuitCountingApplication> app;
    // Points into the running application and is stale once that has shut down. A test that
    // restarts the application has to fetch it again from getMainWindow().
    VREMainWindow* window = nullptr;
    InvocationLog log;
    int questions = 0;
    int alerts = 0;
    struct Prompt {
        int number;
        juce::String current;
    };
    std::vector<Prompt> prompts;
    juce::String nameAnswer;
    // What happens on the link while the prompt is open.
    std::function<void()> duringPrompt;
};

// Columns: connection screen, editor not ready yet, ready at patch 0 with an empty history,
// after one edit, after its undo, with a full history, ready at patch 199, save pending.
// '.' disabled, 'e' enabled, 't' enabled and ticked.
struct StateRow {
    juce::CommandID id;
    const char* states;
};
// Read a row by position: undo is "...e.e..", so it is enabled after one edit (position 3) and
// with a full history (position 5), and disabled again at patch 199 because the history does not
// follow to another patch. A new state needs one more letter in every row and a higher stateCount.
const StateRow stateTable[] = {
    {VRECommandIDConnect, /*                          */ "e......."},
    {VRECommandIDDisconnect, /*                       */ ".eeeeeee"},
    {VRECommandIDRenamePatch, /*                      */ "..eeeee."},
    {VRECommandIDSavePatch, /*                        */ "..eeeee."},
    {VRECommandIDCloseWindow, /*                      */ "eeeeeeee"},
    {juce::StandardApplicationCommandIDs::undo, /*    */ "...e.e.."},
    {juce::StandardApplicationCommandIDs::redo, /*    */ "....e..."},
    // The focus is on the general module, which is never copied.
    {juce::StandardApplicationCommandIDs::copy, /*    */ "........"},
    {juce::StandardApplicationCommandIDs::paste, /*   */ "........"},
    {VRECommandIDCopyPatch, /*                        */ "..eeeee."},
    {VRECommandIDPastePatch, /*                       */ "..eeeee."},
    {VRECommandIDAutofillMatrix, /*                   */ "..eeeee."},
    {VRECommandIDUnmapMatrix, /*                      */ "..eeeee."},
    {VRECommandIDCompactifyPatch, /*                  */ "..eeeee."},
    {VRECommandIDRandomizePatch, /*                   */ "..eeeee."},
    {VRECommandIDResetPatch, /*                       */ "..eeeee."},
    {VRECommandIDPreviousPatch, /*                    */ "......e."},
    {VRECommandIDNextPatch, /*                        */ "..eeee.."},
    {VRECommandIDRemoteDisplay, /*                    */ "..eeeee."},
    {VRECommandIDAppearanceAutomatic, /*              */ ".eeeeeee"},
    {VRECommandIDAppearanceLight, /*                  */ ".ttttttt"},
    {VRECommandIDAppearanceDark, /*                   */ ".eeeeeee"},
    {VRECommandIDSoftwareRendering, /*                */ ".eeeeeee"},
    {VRECommandIDFreezeFeedbackWhenInactive, /*       */ ".eeeeeee"},
    {VRECommandIDFeedbackNormal, /*                   */ ".ttttttt"},
    {VRECommandIDFeedbackSlow, /*                     */ ".eeeeeee"},
    {VRECommandIDFeedbackOff, /*                      */ ".eeeeeee"},
    {VRECommandIDKeyboardShortcuts, /*                */ "eeeeeeee"},
    {VRECommandIDAbout, /*                            */ "eeeeeeee"},
};
constexpr int stateCount = 8;
} // namespace

TEST_F(CommandsTest, EveryCommandIsEnabledAndTickedAsItsStateSays) {
    REQUIRE_DISPLAY();
    start();
    // One string for each row of the table, longer by one letter with each call of record. The
    // calls therefore have to come in the order of the table's columns.
    std::string seen[std::size(stateTable)];
    auto record = [&](const char* label) {
        SCOPED_TRACE(label);
        for (size_t i = 0; i < std::size(stateTable); ++i) seen[i] += stateOf(stateTable[i].id);
    };

    record("connection screen");
    // setState is called directly, not through openEditor(), because the state before the session
    // is ready has to be seen. No messages are pumped until it has been recorded.
    window->setState(VREMainWindow::StateEditor);
    ASSERT_FALSE(editor().getHost().session().isReady());
    record("not ready");
    ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
    ASSERT_EQ(editor().currentPatchNumber(), 0);
    record("ready");

    // Flipping the lowest bit gives a value that surely differs from the current one (100 becomes
    // 101, 101 becomes 100), so the edit is a real change and makes an undo step.
    const auto volume = [&](uint8_t v) { return synth_patch_transaction_t::set_param({0, 0, 0}, v); };
    editor().pushTransaction(volume(editor().currentPatch()->param[0] ^ 1));
    record("one edit");
    editor().getHost().session().undo();
    record("undone");
    // The values run from 0 to 63 and start over, so neighbouring edits differ and none repeats
    // the one before it. The 600 of them take the undo position to its last slot, undoSlots - 1,
    // where it stays however many more follow. They also leave nothing to redo.
    for (int i = 0; i < 600; ++i) editor().pushTransaction(volume(uint8_t(i & 0x3F)));
    EXPECT_EQ(session().undoPositionForTests(), VRESession::undoSlots - 1);
    record("history full");

    // The edits are given time to leave first: saveNow() is called once the transaction timer has
    // stopped, so the save does not begin with edits still waiting.
    ASSERT_TRUE(pumpUntil([this] { return !session().isTimerRunning(VRETimerId::transaction); }, 1000));
    editor().getHost().session().saveNow();
    // Read before the device's answer can arrive.
    std::string pending[std::size(stateTable)];
    for (size_t i = 0; i < std::size(stateTable); ++i) pending[i] = stateOf(stateTable[i].id);
    // The save has to be finished before another patch is selected. Its letters wait in pending,
    // because save pending is the last column although it is reached before patch 199.
    ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));

    // Patch 199 is the last of the bank: there Next patch is disabled and Previous patch enabled,
    // the reverse of patch 0.
    editor().bankSelectPatch(199);
    ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
    ASSERT_EQ(editor().currentPatchNumber(), 199);
    record("patch 199");
    for (size_t i = 0; i < std::size(stateTable); ++i) seen[i] += pending[i];

    for (size_t i = 0; i < std::size(stateTable); ++i) {
        // Without a system preference to follow, Automatic is not registered at all. Its row is
        // then not compared; the command's absence is checked instead.
        if (stateTable[i].id == VRECommandIDAppearanceAutomatic && !VRESupportsSystemColourSchemeMode()) {
            EXPECT_EQ(manager()->getCommandForID(stateTable[i].id), nullptr);
            continue;
        }
        EXPECT_EQ(seen[i], stateTable[i].states) << "command 0x" << std::hex << stateTable[i].id;
        ASSERT_EQ(seen[i].size(), size_t(stateCount));
    }
}

TEST_F(CommandsTest, WithNothingStoredLightIsTickedWhereThePlatformHasNoPreference) {
    REQUIRE_DISPLAY();
    // start() always stores an appearance, so the empty setting is made by removing the value
    // again before the editor opens.
    start(VREAppearanceAutomatic);
    app->settings()->removeValue(VRESettingsKeyAppearance);
    ASSERT_TRUE(openEditor());
    const bool automatic = VRESupportsSystemColourSchemeMode();
    EXPECT_EQ(stateOf(VRECommandIDAppearanceLight), automatic ? "e" : "t");
    EXPECT_EQ(stateOf(VRECommandIDAppearanceAutomatic), automatic ? "t" : ".");
    EXPECT_EQ(manager()->getCommandForID(VRECommandIDAppearanceAutomatic) != nullptr, automatic);

    // Choosing writes the setting, rebuilds the look and feel and moves the tick.
    manager()->invokeDirectly(VRECommandIDAppearanceDark, false);
    EXPECT_EQ(app->settings()->getIntValue(VRESettingsKeyAppearance), int(VREAppearanceDark));
    EXPECT_EQ(app->getLookAndFeel()->getScheme().mode, VREColourSchemeModeDark);
    EXPECT_EQ(stateOf(VRECommandIDAppearanceDark), "t");
    EXPECT_EQ(stateOf(VRECommandIDAppearanceLight), "e");
}

TEST_F(CommandsTest, TogglesFlipTheirSettingAndTheirTick) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    struct Case {
        juce::CommandID id;
        const char* key;
    };
    for (const Case c : {Case{VRECommandIDRemoteDisplay, VRESettingsKeyShowPresenter},
                         Case{VRECommandIDSoftwareRendering, VRESettingsKeyUseSoftwareRenderer},
                         Case{VRECommandIDFreezeFeedbackWhenInactive, VRESettingsKeyFeedbackFreezeWhenInactive},
                         Case{VRECommandIDFoldMappings, VRESettingsKeyFoldMappings}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(stateOf(c.id), "e");
        // The second argument asks for a synchronous call: the command has run when invokeDirectly
        // returns, so setting and tick can be read at once.
        ASSERT_TRUE(manager()->invokeDirectly(c.id, false));
        // The fallback is the opposite of what is expected, here false and true after the second
        // toggle. A setting that was never written then fails the check instead of passing by its
        // default.
        EXPECT_TRUE(app->settings()->getBoolValue(c.key, false));
        EXPECT_EQ(stateOf(c.id), "t");
        ASSERT_TRUE(manager()->invokeDirectly(c.id, false));
        EXPECT_FALSE(app->settings()->getBoolValue(c.key, true));
        EXPECT_EQ(stateOf(c.id), "e");
    }
    // The remote display polls the device's screen while it is shown.
    manager()->invokeDirectly(VRECommandIDRemoteDisplay, false);
    EXPECT_TRUE(session().isTimerRunning(VRETimerId::presenter));
    manager()->invokeDirectly(VRECommandIDRemoteDisplay, false);
    EXPECT_FALSE(session().isTimerRunning(VRETimerId::presenter));
}

// Folded, the strip keeps its row of numbers: a number clicked unfolds it, onto that mapping.
TEST_F(CommandsTest, AMappingsNumberClickedWhileFoldedUnfoldsTheStrip) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDFoldMappings, false));
    ASSERT_TRUE(app->settings()->getBoolValue(VRESettingsKeyFoldMappings, false));
    const synth_metapatch_module_coords_t third{synth_metapatch_section_id_mappings, 2};
    // Mappings are counted from 0, so this is the number 3 in the strip. Focusing it also writes
    // the fold setting, which the next two checks read.
    editor().focusOnModule(third);
    EXPECT_FALSE(app->settings()->getBoolValue(VRESettingsKeyFoldMappings, true));
    EXPECT_EQ(stateOf(VRECommandIDFoldMappings), "e");
    // Another section's module leaves the fold as it is.
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDFoldMappings, false));
    editor().focusOnModule({synth_metapatch_section_id_mod, 0});
    EXPECT_TRUE(app->settings()->getBoolValue(VRESettingsKeyFoldMappings, false));
}

TEST_F(CommandsTest, ZoomKeysStepThroughTheZoomsAsFarAsTheScreenHoldsAndTheMenuTicksTheShownOne) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    // 1920 x 1080 holds the minimum size up to 150 %, not at 175 %.
    if (window->largestZoomPercent() != 150) GTEST_SKIP() << "needs a 1920 x 1080 screen";
    const int ctrl = juce::ModifierKeys::commandModifier;
    const int ctrlShift = ctrl | juce::ModifierKeys::shiftModifier;
    struct Case {
        juce::KeyPress key;
        int zoom;
    } cases[] = {
        {{'=', ctrl, 0}, 110},
        {{'+', ctrlShift, 0}, 125},
        {{juce::KeyPress::numberPadAdd, ctrl, 0}, 150},
        {{'=', ctrl, 0}, 150}, // no room for 175 %
        {{'-', ctrl, 0}, 125},
        {{'0', ctrl, 0}, 100},
        {{'-', ctrl, 0}, 90},
        {{juce::KeyPress::numberPadSubtract, ctrl, 0}, 75},
        {{'-', ctrl, 0}, 75},
        {{'+', ctrl, 0}, 90},
    };
    // The cases are one walk in which each key starts from the zoom the one before left: from 100
    // up to 150, where another step changes nothing, then back to 100, down to 75, where it stops
    // again, and up to 90. Moving or removing a case changes what the later ones must expect.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.getTextDescription());
        // The return value is left alone, because at either end of the range the command is
        // disabled and the key is not taken; what counts is the resulting zoom.
        pressKey(c.key);
        EXPECT_EQ(app->settings()->getIntValue(VRESettingsKeyZoom), c.zoom);
        EXPECT_EQ(window->getZoomPercent(), c.zoom);
        std::string ticks;
        // This relies on the zoom command IDs being consecutive and in the order of
        // VREZoomPercents.
        for (juce::CommandID id = VRECommandIDZoom75; id <= VRECommandIDZoom200; ++id) ticks += stateOf(id);
        // The place of the zoom in the list is also the place of its letter. For 125 it is 4,
        // which turns "eeeeee.." into "eeeete.."; the two dots are 175 and 200, too large for this
        // screen.
        const int step = int(std::find(std::begin(VREZoomPercents), std::end(VREZoomPercents), c.zoom) -
                             std::begin(VREZoomPercents));
        std::string expected = "eeeeee..";
        expected[size_t(step)] = 't';
        EXPECT_EQ(ticks, expected);
        EXPECT_EQ(stateOf(VRECommandIDZoomIn), c.zoom < 150 ? "e" : ".");
        EXPECT_EQ(stateOf(VRECommandIDZoomOut), c.zoom > 75 ? "e" : ".");
    }
    // A step from the menu, and one the screen has no room for.
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDZoom125, false));
    EXPECT_EQ(window->getZoomPercent(), 125);
    // The result is not asserted, since the command is disabled at this screen size. Window and
    // setting both keep 125.
    manager()->invokeDirectly(VRECommandIDZoom200, false);
    EXPECT_EQ(window->getZoomPercent(), 125);
    EXPECT_EQ(app->settings()->getIntValue(VRESettingsKeyZoom), 125);
}

TEST_F(CommandsTest, TheRemoteDisplaySizeIsAChoiceKeptInTheSettingsAndWidensTheBankColumn) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    manager()->invokeDirectly(VRECommandIDRemoteDisplay, false);
    // The display is 128 x 64 pixels times the scale. At 2x that is 256 in a column of 280 and at
    // 3x 384 in 408, 24 more in both. At 1x the same margin would give 152, but the column is 194,
    // so it does not shrink in step with the display. The 1x case comes last to show that the
    // column narrows again.
    struct Case {
        juce::CommandID id;
        int scale, columnWidth;
        const char* ticks;
    } cases[] = {
        {VRECommandIDRemoteDisplay2x, 2, 280, "ete"},
        {VRECommandIDRemoteDisplay3x, 3, 408, "eet"},
        {VRECommandIDRemoteDisplay1x, 1, 194, "tee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(manager()->invokeDirectly(c.id, false));
        EXPECT_EQ(app->settings()->getIntValue(VRESettingsKeyPresenterScale), c.scale);
        // Three letters in the order 1x, 2x, 3x. Exactly one is "t", so choosing a size must also
        // take the tick from the previous one.
        EXPECT_EQ(stateOf(VRECommandIDRemoteDisplay1x) + stateOf(VRECommandIDRemoteDisplay2x) +
                      stateOf(VRECommandIDRemoteDisplay3x),
                  c.ticks);
        auto& presenter = editor().getPresenter();
        EXPECT_EQ(presenter.getScale(), c.scale);
        EXPECT_EQ(presenter.getWidth(), c.columnWidth);
        EXPECT_EQ(editor().getBankList().getWidth(), c.columnWidth);
        EXPECT_EQ(presenter.getDisplayBounds().getWidth(), 128 * c.scale);
        EXPECT_EQ(presenter.getDisplayBounds().getHeight(), 64 * c.scale);
        EXPECT_TRUE(presenter.getLocalBounds().contains(presenter.getDisplayBounds()));
    }
}

TEST_F(CommandsTest, CtrlRConnectsOnTheConnectionScreenAndRenamesOnTheEditorScreen) {
    REQUIRE_DISPLAY();
    start();
    const juce::KeyPress ctrlR('r', ctrl, 0);
    EXPECT_TRUE(pressKey(ctrlR));
    ASSERT_EQ(log.ids, std::vector<juce::CommandID>{VRECommandIDConnect});
    EXPECT_TRUE(prompts.empty());
    // The key really started a connection. It is cancelled and the connection screen set again, so
    // that openEditor() begins from a known state.
    window->getConnectionComponent().cancel();

    window->setState(VREMainWindow::StateConnection);
    ASSERT_TRUE(openEditor());
    log.ids.clear();
    nameAnswer = "Renamed";
    EXPECT_TRUE(pressKey(ctrlR));
    ASSERT_EQ(log.ids, std::vector<juce::CommandID>{VRECommandIDRenamePatch});
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].number, 0);
    // The editor shows the new name at once, but the device gets it over the link, so the test
    // waits for it there. The bound of 16 in strnlen keeps the read inside the name when it has no
    // terminator.
    ASSERT_TRUE(pumpUntil(
        [this] {
            bool named = false;
            VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) {
                named = std::string(d.currentPatch().name, strnlen(d.currentPatch().name, 16)) == "Renamed";
            });
            return named;
        },
        2000));
    EXPECT_STREQ(editor().bankMetadataForPatch(0).name, "Renamed");
    EXPECT_TRUE(session().canUndo());
}

TEST_F(CommandsTest, KeysReachTheirCommandsAndDisabledOnesDoNothing) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    // An id of 0 means that the key must do nothing: pressKey returns false and the log stays
    // empty.
    struct Case {
        juce::KeyPress key;
        juce::CommandID id;
        bool comparing = false; // the device plays the stored sound after the key
    };
    // These keys are one session and their order matters. Randomize makes the edit that Compare
    // needs, Ctrl+Z is refused while comparing although there is something to undo, and undo has
    // to come before redo. The last key leaves an edited patch; the question this raises is
    // answered with Discard by the fixture.
    for (const Case c :
         {Case{{'z', ctrl, 0}, 0}, // nothing to undo: disabled
          Case{{'n', ctrlShift, 0}, VRECommandIDRandomizePatch},
          // Compare with the stored sound, and back; no edit meanwhile.
          Case{{'k', ctrl, 0}, VRECommandIDCompare, true}, Case{{'z', ctrl, 0}, 0, true},
          Case{{'k', ctrl, 0}, VRECommandIDCompare, false},
          Case{{'z', ctrl, 0}, juce::StandardApplicationCommandIDs::undo},
          Case{{'z', ctrlShift, 0}, juce::StandardApplicationCommandIDs::redo},
          Case{{'r', ctrlShift, 0}, VRECommandIDResetPatch}, Case{{'y', ctrlShift, 0}, VRECommandIDCompactifyPatch},
          Case{{'l', ctrlShift, 0}, VRECommandIDAutofillMatrix}, Case{{'u', ctrlShift, 0}, VRECommandIDUnmapMatrix},
          Case{{juce::KeyPress::upKey, ctrl, 0}, 0}, // at patch 0: disabled
          Case{{juce::KeyPress::downKey, ctrl, 0}, VRECommandIDNextPatch}}) {
        SCOPED_TRACE(c.key.getTextDescription());
        log.ids.clear();
        EXPECT_EQ(pressKey(c.key), c.id != 0);
        EXPECT_EQ(log.ids, c.id != 0 ? std::vector<juce::CommandID>{c.id} : std::vector<juce::CommandID>{});
        ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
        EXPECT_EQ(session().isComparing(), c.comparing);
        if (c.id == VRECommandIDCompare) {
            // The device plays the stored sound while comparing, the edited one after.
            const synth_patch_t expected = c.comparing ? *session().storedPatch() : *editor().currentPatch();
            // Sounds reach the device after a delay, so it is polled. Parameters alone are
            // compared, against a copy taken before the wait.
            EXPECT_TRUE(pumpUntil(
                [&] {
                    bool same = false;
                    VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) {
                        same = std::memcmp(d.currentPatch().param, expected.param, synth_patch_param_size) == 0;
                    });
                    return same;
                },
                2000));
        }
    }
    EXPECT_EQ(editor().currentPatchNumber(), 1);
}

TEST_F(CommandsTest, MenusShowTheCommandsInTheirGroupsWithoutStraySeparators) {
    REQUIRE_DISPLAY();
    start();
    // Turns a menu into one line of text, for example "Undo|Redo|-|Copy": "-" is a separator and a
    // trailing ">" marks a submenu, which is not entered. The clean flag is false for a separator
    // at the start, at the end or next to another one; an empty menu counts as clean.
    auto shapeOf = [](const juce::PopupMenu& menu, bool& clean) {
        juce::StringArray shape;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            shape.add(item.isSeparator ? "-" : item.subMenu != nullptr ? item.text + ">" : item.text);
        }
        clean = shape.isEmpty() ||
                (shape[0] != "-" && shape[shape.size() - 1] != "-" && !shape.joinIntoString("|").contains("-|-"));
        return shape.joinIntoString("|");
    };
    const juce::String view =
        "Previous patch|Next patch|-|Library|Remote display|Remote display size>|Fold mapping strip|-|Zoom>|"
        "Appearance>|Software rendering|"
        "Freeze feedback when inactive|-|Show real-time feedback|Slow down feedback|"
        "Disable feedback";
    juce::String expected[] = {
        "Connect|Disconnect|-|Rename patch|Save Patch|-|Import Patch...|Export Patch...|-|Import Bank...|Export "
        "Bank...|Reset Bank|-|Open Recent>|-|Add to Library|Import Folder into Library...|Keep every patch in the "
        "library|-|"
        "Close Window",
        "Undo|Redo|-|Copy|Paste|-|Copy Patch|Paste Patch|-|Autofill Matrix|Unmap Matrix|Compactify Patch|"
        "Randomize Patch|Reset Patch|-|Explore...|Mutate Again|Compare with Stored|-|"
        "Ask before leaving an edited patch: always|Ask before leaving an edited patch: only when the Velorin asks",
        view,
        "Keyboard Shortcuts...|About Velorin Editor",
    };
    // Both screens are held to the same texts: a command that does not apply is disabled in the
    // menu, not left out.
    for (auto state : {VREMainWindow::StateConnection, VREMainWindow::StateEditor}) {
        window->setState(state);
        for (int i = 0; i < VREMenuCount; ++i) {
            SCOPED_TRACE(VREMenuNames[i]);
            bool clean = false;
            // Where OpenGL found only a software rasteriser (a virtual display), the item says so.
            const bool fallback = window->getEditorComponent().rendersInSoftwareForRasteriser();
            expected[2] = fallback ? view.replace("Software rendering", VRERenderingFallbackName) : view;
            EXPECT_EQ(shapeOf(app->getMenuForIndex(i, VREMenuNames[i]), clean), expected[i]);
            EXPECT_TRUE(clean);
        }
    }
    // The submenus: the display's sizes, the zoom steps, and the appearances (Automatic only
    // where the platform has a preference).
    const std::map<juce::String, juce::String> submenus = {
        {"Remote display size", "1x|2x|3x"},
        {"Zoom", "Zoom In|Zoom Out|-|75 %|90 %|100 %|110 %|125 %|150 %|175 %|200 %"},
        {"Appearance", VRESupportsSystemColourSchemeMode() ? "Automatic|Light|Dark" : "Light|Dark"},
    };
    const juce::PopupMenu viewMenu = app->getMenuForIndex(2, "View");
    int seen = 0;
    for (juce::PopupMenu::MenuItemIterator it(viewMenu); it.next();) {
        if (it.getItem().subMenu == nullptr) continue;
        SCOPED_TRACE(it.getItem().text);
        // An assertion, so that a submenu missing from the map ends the test with its name in the
        // trace before at() could throw. The count after the loop covers the reverse, a submenu
        // that is expected but not in the menu.
        ASSERT_EQ(submenus.count(it.getItem().text), 1u);
        bool clean = false;
        EXPECT_EQ(shapeOf(*it.getItem().subMenu, clean), submenus.at(it.getItem().text));
        EXPECT_TRUE(clean);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    // Zoom In has several keys; the menu shows the first.
    juce::String zoomInKeys = "(not in the menu)";
    // The second argument makes the iterator enter submenus, which is needed because Zoom In sits
    // inside Zoom.
    for (juce::PopupMenu::MenuItemIterator it(viewMenu, true); it.next();)
        if (it.getItem().itemID == VRECommandIDZoomIn) zoomInKeys = it.getItem().shortcutKeyDescription;
    EXPECT_EQ(zoomInKeys, "ctrl + =");
}

TEST_F(CommandsTest, KeyboardShortcutsAreShownChangedAndKeptAndAboutNamesTheVersions) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDKeyboardShortcuts, false));
    ASSERT_NE(window->getShortcutsWindow(), nullptr);
    EXPECT_NE(dynamic_cast<juce::KeyMappingEditorComponent*>(window->getShortcutsWindow()->getContentComponent()),
              nullptr);
    // Asked again, the same window comes forward.
    auto* first = window->getShortcutsWindow();
    manager()->invokeDirectly(VRECommandIDKeyboardShortcuts, false);
    EXPECT_EQ(window->getShortcutsWindow(), first);

    // A key changed in the editor is stored and comes back at the next start.
    const juce::KeyPress f5(juce::KeyPress::F5Key, 0, 0);
    auto* mappings = manager()->getKeyMappings();
    mappings->addKeyPress(VRECommandIDSavePatch, f5);
    // The mapping set tells its listeners of a change asynchronously, so the setting is written
    // once the message loop has run.
    pump(50);
    EXPECT_TRUE(app->settings()->containsKey(VRESettingsKeyKeyMappings));
    // A restart in the order TearDown uses, but with the settings file left in place: the second
    // application can know F5 from there alone. The window pointer and the log's registration
    // belonged to the first one and are both renewed.
    app->applicationCommandManager()->removeListener(&log);
    app->shutdown();
    app.reset();
    app = std::make_unique<QuitCountingApplication>();
    app->initialise({});
    window = app->getMainWindow();
    window->getConnectionComponent().cancel();
    manager()->addListener(&log);
    EXPECT_TRUE(manager()->getKeyMappings()->containsMapping(VRECommandIDSavePatch, f5));
    // The added key stands beside the default one and does not replace it.
    EXPECT_TRUE(manager()->getKeyMappings()->containsMapping(VRECommandIDSavePatch, juce::KeyPress('s', ctrl, 0)));
    // Back to the defaults, nothing is stored.
    manager()->getKeyMappings()->resetToDefaultMappings();
    pump(50);
    EXPECT_FALSE(app->settings()->containsKey(VRESettingsKeyKeyMappings));

    const juce::String about = VREAboutText();
    EXPECT_TRUE(about.contains(juce::String("Velorin Editor ") + VRE_APP_VERSION)) << about;
    EXPECT_TRUE(about.contains(juce::String("firmware version ") + remote_firmware_version)) << about;
    EXPECT_TRUE(about.contains("SIL OPEN FONT LICENSE Version 1.1"));
    EXPECT_TRUE(about.contains("Reserved Font Name Lato"));
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDAbout, false));
    ASSERT_NE(window->getAboutWindow(), nullptr);
}

TEST_F(CommandsTest, ModuleCopyAndPasteFollowTheFocusedModule) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    // After a reset the patch has known contents, so the modules that filledModule finds do not
    // depend on what the simulator's bank holds.
    editor().getHost().session().resetCurrentPatch();
    pump(100);
    const auto osc = filledModule(synth_metapatch_section_id_osc);
    const auto fx = filledModule(synth_metapatch_section_id_fx);
    editor().focusOnModule(fx);
    EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::copy), "e");
    // Nothing from this section has been copied yet, so paste is disabled although the focused
    // module itself can be copied.
    EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::paste), ".");

    editor().focusOnModule(osc);
    ASSERT_TRUE(manager()->invokeDirectly(juce::StandardApplicationCommandIDs::copy, false));
    EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::paste), "e");
    // Another section: no paste.
    editor().focusOnModule(fx);
    EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::paste), ".");
    // An empty slot of the same section: nothing to copy from or paste into.
    for (uint8_t m = 0; m < synth_metapatch.sections[synth_metapatch_section_id_osc].instance_count; ++m) {
        if (synth_metapatch_module(editor().currentPatch()->param, {synth_metapatch_section_id_osc, m}) != nullptr)
            continue;
        editor().focusOnModule({synth_metapatch_section_id_osc, m});
        EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::copy), ".");
        EXPECT_EQ(stateOf(juce::StandardApplicationCommandIDs::paste), ".");
        break;
    }
}

TEST_F(CommandsTest, PastePatchTakesOnlyAWholeRecordAndBeepsAtAnythingElse) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    manager()->invokeDirectly(VRECommandIDCopyPatch, false);
    const std::string copied = juce::SystemClipboard::getTextFromClipboard().toStdString();
    synth_patch_t fromClipboard{};
    ASSERT_TRUE(synth_patch_from_clipboard_text(copied, fromClipboard));
    EXPECT_EQ(std::memcmp(fromClipboard.param, editor().currentPatch()->param, synth_patch_param_size), 0);

    // A record one byte short of what a patch needs, Base64 that is cut, and plain text.
    uint8_t record[synth_patch_write_size];
    synth_patch_write(*editor().currentPatch(), record);
    // 978 is a multiple of 3, so it encodes to 1304 characters without padding. The text is valid
    // Base64 from end to end and can be refused for its length alone.
    const std::string shortRecord = synth_base64_encode(record, 978);
    const synth_patch_t before = *editor().currentPatch();
    for (const std::string& text : {shortRecord, copied.substr(0, copied.size() / 2), std::string("Velorin")}) {
        SCOPED_TRACE(text.substr(0, 20));
        juce::SystemClipboard::copyTextToClipboard(juce::String(text));
        alerts = 0;
        // True means that the command ran: it is enabled whatever the clipboard holds, and refuses
        // the text itself, with one beep. The checks below show that a refusal leaves the patch as
        // it was, adds no undo step and has nothing to send.
        ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDPastePatch, false));
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(std::memcmp(&before, editor().currentPatch(), sizeof before), 0);
        EXPECT_FALSE(session().canUndo());
        EXPECT_FALSE(session().isTimerRunning(VRETimerId::transaction));
    }

    // The copied patch pasted into another slot arrives at the device whole, name included.
    editor().bankSelectPatch(5);
    ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
    // The loop left plain text on the clipboard, so the copied record is put back before the real
    // paste.
    juce::SystemClipboard::copyTextToClipboard(juce::String(copied));
    alerts = 0;
    ASSERT_TRUE(manager()->invokeDirectly(VRECommandIDPastePatch, false));
    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(session().canUndo());
    // The name travels with the record: slot 5 now has the name of patch 0, from which it was
    // copied.
    EXPECT_EQ(std::memcmp(editor().bankMetadataForPatch(5).name, before.name, synth_patch_name_size), 0);
    ASSERT_TRUE(pumpUntil(
        [&] {
            bool same = false;
            VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) {
                same = std::memcmp(d.currentPatch().param, before.param, synth_patch_param_size) == 0 &&
                       std::memcmp(d.currentPatch().name, before.name, synth_patch_name_size) == 0;
            });
            return same;
        },
        3000));
}

TEST_F(CommandsTest, RenameKeepsWholeCharactersAndIgnoresCancelAndShortNames) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    const std::string original = editor().bankMetadataForPatch(0).name;
    // The two answers fail at different places. The empty one is never passed on, as when the user
    // cancels; "A" does reach the rename and is refused there as too short.
    for (const char* answer : {"", "A"}) {
        nameAnswer = juce::String::fromUTF8(answer);
        manager()->invokeDirectly(VRECommandIDRenamePatch, false);
        EXPECT_EQ(std::string(editor().bankMetadataForPatch(0).name), original);
        EXPECT_FALSE(session().canUndo());
    }
    // Sixteen characters ending in the degree sign are 17 bytes: the sign is left out whole.
    nameAnswer = juce::String::fromUTF8("ABCDEFGHIJKLMNO\xC2\xB0");
    manager()->invokeDirectly(VRECommandIDRenamePatch, false);
    EXPECT_STREQ(editor().bankMetadataForPatch(0).name, "ABCDEFGHIJKLMNO");
    // Cancelled and refused prompts are recorded too, so the accepted one is the third.
    ASSERT_EQ(prompts.size(), 3u);
    // The field starts from the name as it stands.
    EXPECT_EQ(prompts[2].current, juce::String::fromUTF8(original.c_str()));
}

TEST(RenameWindow, TakesSixteenAllowedCharacters) {
    REQUIRE_DISPLAY();
    // Patches are counted from 0 in the code and from 1 on screen, so 41 is titled patch 42.
    auto window = VREMakeRenameWindow(41, "Old name");
    EXPECT_EQ(window->getName(), "Rename patch 42");
    auto* field = window->getTextEditor("name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "Old name");
    field->setText({});
    // Inserted as if typed, because the field's filter acts on insertion and not on setText. Of
    // this text ~, <, > and é are dropped, and "(" is the sixteenth character kept, so j and all
    // after it are refused. The literal is split because d is a hexadecimal digit and would be
    // read as part of \xA9.
    field->insertTextAtCaret(
        juce::String::fromUTF8("a~b<c>\xC2\xB0\xC3\xA9"
                               "d\\e\"f|g h+i(j)k[l]m{n}o"));
    // Characters outside the set are refused, and the 17th is.
    EXPECT_EQ(field->getText(), juce::String::fromUTF8("abc\xC2\xB0"
                                                       "d\\e\"f|g h+i("));
    EXPECT_EQ(field->getText().length(), 16);
    juce::StringArray buttons;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child)) buttons.add(button->getButtonText());
    EXPECT_EQ(buttons.joinIntoString("|"), "Rename|Cancel");
}

// The keys of a question with its own buttons go where the question says: a question that
// keeps the bank on Return must not be answered "Replace" by Return.
TEST(ChoiceWindow, ReturnAndEscapePickTheButtonsTheQuestionNames) {
    REQUIRE_DISPLAY();
    struct Case {
        int defaultButton, escapeButton;
        int onReturn, onEscape; // results: button + 1, 0 for closed
    };
    // The first case has Return on button 0 and Escape on button 2, so the results are 1 and 3. In
    // the last, -1 names no button for Escape, which then closes the window with 0.
    for (const Case c : {Case{0, 2, 1, 3}, Case{2, 2, 3, 3}, Case{1, -1, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "default " << c.defaultButton << ", escape " << c.escapeButton);
        // A key ends the modal state, so each of the two gets a window of its own.
        for (const bool escape : {false, true}) {
            VREChoiceQuestion q;
            q.title = "Question";
            q.message = "Which?";
            q.buttons = {"First", "Second", "Third"};
            q.defaultButton = c.defaultButton;
            q.escapeButton = c.escapeButton;
            auto window = VREMakeChoiceWindow(q);
            juce::StringArray buttons;
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(child)) buttons.add(button->getButtonText());
            EXPECT_EQ(buttons.joinIntoString("|"), "First|Second|Third");
            // -1 is no possible result, which tells a key that did nothing from a window closed
            // with 0.
            int result = -1;
            // The last argument keeps the window from deleting itself when dismissed, since the
            // unique_ptr owns it.
            window->enterModalState(false, juce::ModalCallbackFunction::create([&](int r) { result = r; }), false);
            // Called through Component, where keyPressed is public; being virtual, it still
            // reaches the window's own handling. The modal callback runs later from the message
            // loop, hence the pump before the result is read.
            static_cast<juce::Component&>(*window).keyPressed(
                juce::KeyPress(escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
            pump(20);
            EXPECT_EQ(result, escape ? c.onEscape : c.onReturn) << (escape ? "Escape" : "Return");
        }
    }
}

TEST_F(CommandsTest, ANameAskedForOnePatchIsNeverGivenToTheNext) {
    REQUIRE_DISPLAY();
    start();
    ASSERT_TRUE(openEditor());
    const std::string first = editor().bankMetadataForPatch(0).name;
    const std::string fourth = editor().bankMetadataForPatch(3).name;
    // The prompt is open while the device's messages and the user's clicks go on.
    duringPrompt = [this] {
        // Runs inside the rename command, between the prompt and its answer. Waiting for the
        // session to be ready makes sure that patch 3 is fully loaded when the name meant for
        // patch 0 arrives.
        editor().bankSelectPatch(3);
        ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
    };
    nameAnswer = "Not for this one";
    manager()->invokeDirectly(VRECommandIDRenamePatch, false);
    ASSERT_TRUE(pumpUntil([this] { return editor().getHost().session().isReady(); }, 5000));
    EXPECT_EQ(editor().currentPatchNumber(), 3);
    // Neither patch may take the name: patch 0 is no longer loaded and patch 3 was not the one
    // asked about. The empty undo history shows that no edit was made on the way.
    EXPECT_EQ(std::string(editor().bankMetadataForPatch(0).name), first);
    EXPECT_EQ(std::string(editor().bankMetadataForPatch(3).name), fourth);
    EXPECT_FALSE(session().canUndo());
}

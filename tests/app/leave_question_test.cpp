// Leaving an edited patch on a real application window with the built-in simulated device:
// every way of leaving (a bank row, Ctrl+Down, a bank row's menu, Disconnect, closing the
// window) asks "Save changes to 'NAME'?" through the message-box seam, and each answer is
// checked where it lands: the device's stored slot, the patch the editor ends on, the link and
// the window.
#include "app/application.h"
#include "tests/app/display.h"
#include "app/commands.h"
#include "app/message_box.h"
#include "app/ports.h"
#include "app/settings.h"

#include "tests/app/message_loop.h"
#include "tests/app/widgets/fake_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
void pump(int ms) { VRERunMessageLoopFor(ms); }

// The condition is tested before the loop first runs, so one that already holds returns without
// pumping a single message. At the deadline it is asked once more, and that answer is the result.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!cond()) {
        if (juce::Time::getMillisecondCounter() >= end) return cond();
        pump(5);
    }
    return true;
}

// Counts a request to quit instead of acting on it, so the message loop keeps running after the
// window's close button and the test can still look at the device and the window.
class QuitCountingApplication : public VREApplication {
public:
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

enum class Way { rowClick, ctrlDown, rowMenu, disconnect, close };
// The values are what the message box reports: a button's index in Save|Discard|Cancel, or -1 when
// the box went away without a button. The enum is unscoped so that they convert to the int the
// handler passes on.
enum Answer { save = 0, discard = 1, cancel = 2, closed = -1 };

const char* wayName(Way way) {
    switch (way) {
        case Way::rowClick:
            return "bank row";
        case Way::ctrlDown:
            return "Ctrl+Down";
        case Way::rowMenu:
            return "menu of another row";
        case Way::disconnect:
            return "Disconnect";
        case Way::close:
            return "closing the window";
    }
    return "?";
}

// A test sets the answer, calls startEdited() and then leave(), and reads what the handlers
// recorded. SetUp and TearDown run once per test, so one that starts several applications must
// shut each down and clear the records itself.
class LeaveQuestionTest : public testing::Test {
protected:
    std::vector<VREChoiceQuestion> choices;
    std::vector<juce::String> questions;
    std::vector<juce::String> warnings;
    // Read at the moment a choice question comes, so it has to be set before leave().
    int answer = cancel;
    // Tells a menu that came after the question from one that never came: 1 or 0 per round.
    int menuShown = 0;

    void SetUp() override {
        // Settings left by an earlier run must not decide when the editor asks.
        VRESettingsOptions().getDefaultFile().deleteFile();
        // Each test's simulator starts from its own fresh bank.
        juce::File(VRESimulatorBankPath()).deleteFile();
        VREMessageBoxHandler handler;
        // The answer is given inside the call that asks, so the question is recorded and answered
        // before that call returns.
        handler.choice = [this](const VREChoiceQuestion& q, VREChoiceAnswer answered) {
            choices.push_back(q);
            answered(answer);
        };
        // The plain yes/no question is kept apart from the three-button one, which lets a test
        // tell which of them was asked. It is answered with yes.
        handler.question = [this](const juce::String& title, const juce::String&, VREYesNoAnswer answered) {
            questions.push_back(title);
            answered(true);
        };
        handler.warning = [this](const juce::String& title, const juce::String&) { warnings.push_back(title); };
        VRESetMessageBoxHandler(handler);
    }

    void TearDown() override {
        // The handlers capture this fixture, so they are taken out before it goes. The application
        // is still there at this point only if the test ended early, as each test resets it when
        // it gets to the end of a round.
        VRESetMessageBoxHandler({});
        if (app != nullptr) {
            app->shutdown();
            app.reset();
        }
        VRESettingsOptions().getDefaultFile().deleteFile();
    }

    // The editor linked to the simulator (with these options), patch 0 loaded and edited.
    void startEdited(const VRESimOptions& options = VRESimOptions()) {
        app = std::make_unique<QuitCountingApplication>();
        app->initialise({});
        window = app->getMainWindow();
        ASSERT_NE(window, nullptr);
        // Whatever the connection component has under way is cancelled, and messages already
        // queued get 50 ms to run, before the ports are configured anew.
        window->getConnectionComponent().cancel();
        pump(50);
        VREMidiPortOptions ports;
        // Without the system's ports the result does not depend on the MIDI hardware of the
        // machine running the test.
        ports.systemPorts = false;
        ports.simulator = true;
        ports.connectToSimulator = true;
        ports.simulatorOptions = options;
        VREMidiPorts::configure(ports);
        auto* settings = app->settings();
        settings->setValue(VRESettingsKeyMIDIInputPort, VREMidiPortSimulatorIdentifier);
        settings->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
        window->setState(VREMainWindow::StateEditor);
        ASSERT_TRUE(pumpUntil([this] { return session().isReady(); }, 5000));
        ASSERT_EQ(session().currentPatchNumber(), 0);
        // Read on each start, not once per test: the bank file is deleted only in SetUp, so a
        // round answered with Save may change what the next one finds in slot 0.
        storedBefore = deviceStored(0);
        const uint8_t volume = session().patchRecord().param[0];
        // Flipping the lowest bit gives a value that differs from the old one whatever it was: 100
        // becomes 101, 101 becomes 100, and 127 becomes 126 rather than running past it.
        editor().pushTransaction(synth_patch_transaction_t::set_param({0, 0, 0}, uint8_t(volume ^ 1)));
        ASSERT_TRUE(pumpUntil([this] { return session().isModified(); }, 2000));
        edited = session().patchRecord();
        // The editor knows of the edit before the device does. Waiting until the device holds it
        // too keeps a late parameter change from being mistaken for something the leaving sent.
        ASSERT_TRUE(pumpUntil([this] { return sameParams(deviceCurrent(), edited); }, 2000));
    }

    VREEditorComponent& editor() { return window->getEditorComponent(); }
    VRESession& session() { return editor().getHost().session(); }

    // The row counts only for the two clicks. Ctrl+Down goes to the row after the current one, and
    // Disconnect and closing the window have no target row.
    void leave(Way way, int row) {
        auto& list = editor().getBankList();
        MouseMaker maker{list};
        switch (way) {
            case Way::rowClick:
                list.listBoxItemClicked(row, maker.make({10.0f, 10.0f}, MouseMaker::left()));
                break;
            case Way::ctrlDown:
                // Sent through the key mappings rather than as a command, so the key binding is
                // tested as well.
                app->applicationCommandManager()->getKeyMappings()->keyPressed(
                    juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::commandModifier, 0), window);
                break;
            case Way::rowMenu:
                list.listBoxItemClicked(row, maker.make({10.0f, 10.0f}, MouseMaker::right()));
                break;
            case Way::disconnect:
                app->applicationCommandManager()->invokeDirectly(VRECommandIDDisconnect, false);
                break;
            case Way::close:
                window->closeButtonPressed();
                break;
        }
    }

    // Compares the parameters only; names are not looked at.
    static bool sameParams(const synth_patch_t& a, const synth_patch_t& b) {
        return std::memcmp(a.param, b.param, synth_patch_param_size) == 0;
    }
    // Asks the simulator itself and not the session, so a wrong belief in the editor cannot hide
    // what the device has stored. The patch is copied out inside the callback.
    static synth_patch_t deviceStored(unsigned slot) {
        synth_patch_t p{};
        VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) { p = d.bankPatch(slot); });
        return p;
    }
    // The patch the device is playing, with unsaved edits, as opposed to the stored one in
    // deviceStored().
    static synth_patch_t deviceCurrent() {
        synth_patch_t p{};
        VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) { p = d.currentPatch(); });
        return p;
    }
    static unsigned deviceSlot() {
        unsigned n = 0;
        VREMidiPorts::withSimulator([&](VRESimDevice& d, uint32_t) { n = d.currentPatchNumber(); });
        return n;
    }

    // A row's menu, whenever it comes, is answered with Reset (its third item).
    ScopedMenuPresenter menus{[this](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
        ++menuShown;
        return 3;
    }};
    std::unique_ptr<QuitCountingApplication> app;
    // Belongs to the application: it dangles after app.reset() until startEdited() fetches it
    // again.
    VREMainWindow* window = nullptr;
    synth_patch_t storedBefore{};
    synth_patch_t edited{};
};
} // namespace

TEST_F(LeaveQuestionTest, EveryWayOfLeavingAnEditedPatchAsksAndEachAnswerDoesWhatItSays) {
    REQUIRE_DISPLAY();
    for (const Way way : {Way::rowClick, Way::ctrlDown, Way::rowMenu, Way::disconnect, Way::close}) {
        for (const int given : {save, discard, cancel, closed}) {
            SCOPED_TRACE(testing::Message() << wayName(way) << ", answer " << given);
            // All twenty rounds, five ways by four answers, share one fixture, so the records of
            // the last round are dropped here.
            choices.clear();
            warnings.clear();
            menuShown = 0;
            answer = given;
            startEdited();
            // Taken before leaving, since the session's record is another patch's afterwards. The
            // title counts slots from 1, so patch 0 shows as 001.
            const juce::String name = VREPatchNameText(session().patchRecord().name);
            // The modified mark, in the title as on the device's display.
            EXPECT_EQ(window->getName(), "001 " + name + "* - Velorin Editor");
            EXPECT_TRUE(editor().bankCurrentPatchIsModified());
            // From patch 0, Ctrl+Down can only reach row 1; row 3 for the others shows that the
            // row clicked is the one loaded.
            const int target = way == Way::ctrlDown ? 1 : 3;

            leave(way, target);
            ASSERT_EQ(choices.size(), 1u);
            EXPECT_EQ(choices[0].message.upToFirstOccurrenceOf("\n", false, false), "Save changes to '" + name + "'?");
            EXPECT_EQ(choices[0].buttons.joinIntoString("|"), "Save|Discard|Cancel");
            EXPECT_EQ(choices[0].defaultButton, save);
            EXPECT_EQ(choices[0].escapeButton, cancel);

            const bool goesOn = given == save || given == discard;
            const bool leavesPatch = way == Way::rowClick || way == Way::ctrlDown || way == Way::rowMenu;
            if (goesOn && leavesPatch) {
                // The number alone is not enough: the session must also be ready before the new
                // patch can be checked.
                ASSERT_TRUE(
                    pumpUntil([&] { return session().isReady() && session().currentPatchNumber() == target; }, 5000));
                EXPECT_EQ(int(deviceSlot()), target);
                // No undo step of the patch left may apply to this one.
                if (way != Way::rowMenu) {
                    // Not checked for the row menu, whose Reset is itself an edit of the patch
                    // arrived at.
                    EXPECT_FALSE(session().canUndo());
                } else {
                    EXPECT_EQ(menuShown, 1);
                    ASSERT_TRUE(pumpUntil([&] { return sameParams(deviceCurrent(), synth_patch_default()); }, 2000))
                        << "the menu's Reset acts on the row's patch";
                }
            } else if (goesOn && way == Way::disconnect) {
                ASSERT_TRUE(pumpUntil([&] { return window->getState() == VREMainWindow::StateConnection; }, 5000));
            } else if (goesOn) {
                ASSERT_TRUE(pumpUntil([&] { return app->quitRequests == 1; }, 5000));
            } else {
                // Cancel, or the box closed: nothing moves and nothing is sent.
                pump(300);
                EXPECT_EQ(window->getState(), VREMainWindow::StateEditor);
                EXPECT_EQ(app->quitRequests, 0);
                EXPECT_EQ(session().currentPatchNumber(), 0);
                EXPECT_EQ(deviceSlot(), 0u);
                EXPECT_TRUE(session().isModified());
                EXPECT_TRUE(session().canUndo());
                EXPECT_TRUE(sameParams(deviceCurrent(), edited));
                EXPECT_EQ(menuShown, 0);
                // The click on another row must not leave the selection there when the patch
                // stays.
                EXPECT_EQ(editor().getBankList().getListBox().getSelectedRow(), 0);
            }
            // Only Save stores the edit, and into the slot it was made in.
            if (given == save)
                EXPECT_TRUE(sameParams(deviceStored(0), edited));
            else
                EXPECT_TRUE(sameParams(deviceStored(0), storedBefore));
            EXPECT_TRUE(warnings.empty());
            app->shutdown();
            app.reset();
        }
    }
}

TEST_F(LeaveQuestionTest, TheSettingKeepsTheDevicesOwnRule) {
    REQUIRE_DISPLAY();
    // Only when the device asks: this device does not, so an edited patch is left at once.
    struct Case {
        // What the simulated device is set to, and whether the yes/no question is expected as a
        // result.
        bool deviceAsks;
        bool asked;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.deviceAsks ? "the device asks" : "the device does not ask");
        choices.clear();
        questions.clear();
        VRESimOptions options;
        options.confirm_discard = c.deviceAsks;
        startEdited(options);
        app->applicationCommandManager()->invokeDirectly(VRECommandIDAskBeforeLeavingWhenDeviceAsks, false);
        EXPECT_EQ(VREEditorSettings(app->settings()).leavePolicy(), VRELeavePolicy::whenDeviceAsks);
        leave(Way::rowClick, 3);
        // Under this policy the three-button question stays away in both cases; only the device's
        // own rule may bring up the yes/no one.
        EXPECT_TRUE(choices.empty());
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(questions[0], "Discard changes?");
        }
        // Both cases end on row 3, either unasked or because the handler says yes, and the edit is
        // dropped without reaching slot 0.
        ASSERT_TRUE(pumpUntil([&] { return session().isReady() && session().currentPatchNumber() == 3; }, 5000));
        EXPECT_TRUE(sameParams(deviceStored(0), storedBefore));
        // The settings file is not deleted between the cases, so each puts the policy back itself.
        app->applicationCommandManager()->invokeDirectly(VRECommandIDAskBeforeLeavingAlways, false);
        EXPECT_EQ(VREEditorSettings(app->settings()).leavePolicy(), VRELeavePolicy::always);
        app->shutdown();
        app.reset();
    }
}

// A save the device never confirms: the editor stays on the edited patch and says so.
TEST_F(LeaveQuestionTest, ASaveTheDeviceNeverConfirmsStaysAndSaysSo) {
    REQUIRE_DISPLAY();
    VRESimOptions options;
    options.faults.ignore_saves = true;
    answer = save;
    startEdited(options);
    leave(Way::rowClick, 3);
    ASSERT_EQ(choices.size(), 1u);
    // One wait for the first save and one for each repeat, plus three seconds of slack. With a
    // wait of 500 ms and 2 repeats, for example, that is 500 * 3 + 3000 = 4500 ms.
    const int waitMs = int(VRESession::saveAnswerWaitMs * (VRESession::saveRepeats + 1)) + 3000;
    ASSERT_TRUE(pumpUntil([&] { return !warnings.empty(); }, waitMs));
    EXPECT_EQ(warnings[0], "Save not confirmed");
    // A move to row 3 that came after the warning would show up in this time.
    pump(200);
    EXPECT_TRUE(session().isReady());
    EXPECT_EQ(session().currentPatchNumber(), 0);
    EXPECT_EQ(deviceSlot(), 0u);
    EXPECT_TRUE(session().isModified());
    EXPECT_TRUE(window->getName().contains("*"));
}

// The connection screen against the simulated device through the port layer, with the
// message loop pumped in the test.
#include "app/connection_component.h"
#include "tests/app/link_test_support.h"

#include "link/remote_protocol.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Drives the connection screen through start, connect, cancel and incoming MIDI messages, then
// checks its controls, the stored settings, the recorded warnings and the onConnected callback.
// Tests that need a device set up ports or settings first, build the screen with makeScreen, start
// or connect it, and pump the message loop until a connection is counted or a warning appears. The
// fixture owns the screen and the counter, while ports, settings and warnings come from its base.
// The helpers below supply a port pair that stays silent, a user's choice in a list and a device's
// reply.
class ConnectionTest : public VRELinkTest {
protected:
    std::unique_ptr<VREConnectionComponent> screen;
    // Counted up by the callback and not reset by makeScreen, so a test that loops over cases has
    // to set it back to 0 itself.
    int connections = 0;

    // When a screen already exists, the new one is constructed before the assignment destroys the
    // old one, so both exist for a moment.
    void makeScreen() {
        screen = std::make_unique<VREConnectionComponent>(shared);
        screen->setSize(800, 600);
        screen->onConnected = [this] { ++connections; };
    }

    // The screen was built on the base fixture's shared object, so it is stopped and destroyed
    // before the base tears down. It is null if a test ended before makeScreen.
    void TearDown() override {
        if (screen) screen->stop();
        screen.reset();
        VRELinkTest::TearDown();
    }

    // Starts from fresh options each time, so the version is the only setting that differs from
    // the defaults.
    void useVersion(const char* version) {
        VRESimOptions options;
        options.faults.version = version;
        useSimulator(options);
    }
};

// Two FIFOs standing for a raw MIDI port pair, with the device's ends held open by the test
// (so both are present) and nothing behind them that answers.
struct SilentRawPorts {
    // Named from the editor's side: it reads from "in" and writes to "out", which is why written()
    // drains outEnd.
    std::string dir, in, out;
    // Stays -1 when opening fails. The constructor reports nothing, so the test asserts both
    // descriptors before using the pair.
    int inEnd = -1, outEnd = -1;
    SilentRawPorts() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a string literal.
        char templ[] = "/tmp/vre_connection_XXXXXX";
        dir = mkdtemp(templ);
        in = dir + "/in";
        out = dir + "/out";
        mkfifo(in.c_str(), 0600);
        mkfifo(out.c_str(), 0600);
        // On Linux, opening a FIFO for reading and writing succeeds without a peer and keeps both
        // directions open, so the editor finds a partner when it opens its own end. Non-blocking
        // mode makes a read from an empty FIFO return at once.
        inEnd = open(in.c_str(), O_RDWR | O_NONBLOCK);
        outEnd = open(out.c_str(), O_RDWR | O_NONBLOCK);
    }
    // rmdir removes only an empty directory, so both FIFOs are unlinked first.
    ~SilentRawPorts() {
        close(inEnd);
        close(outEnd);
        unlink(in.c_str());
        unlink(out.c_str());
        rmdir(dir.c_str());
    }
    // Bytes the editor wrote since the last call.
    size_t written() {
        uint8_t buffer[256];
        size_t total = 0;
        // Ends when the FIFO is empty and read returns -1. With 300 bytes pending, the reads give
        // 256, then 44, then -1, and the total is 300. The bytes are consumed, so the next call
        // counts from zero.
        for (ssize_t n; (n = read(outEnd, buffer, sizeof buffer)) > 0;) total += size_t(n);
        return total;
    }
};

// The synchronous notification runs the list's change handler before this returns, as a user's
// click would. A name that is not in the list changes nothing, so callers check the result through
// the screen.
void choose(juce::ComboBox& list, const juce::String& name) {
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemText(i) == name) list.setSelectedId(list.getItemId(i), juce::sendNotificationSync);
}

// The builder returns the length it really used, which may be below the buffer's maximum.
// MidiMessage copies the bytes, so the local buffer may go out of scope.
juce::MidiMessage handshakeAnswer(const char* version) {
    uint8_t message[remote_handshake_answer_max_size];
    const unsigned size = remote_build_handshake_answer(version, message);
    return juce::MidiMessage(message, int(size));
}
} // namespace

TEST_F(ConnectionTest, FirstStartWithSavedPortsConnectsWithoutUserAction) {
    chooseSimulatorPorts();
    makeScreen();
    screen->start(true);
    // Checked before the loop is pumped, so the waiting state is seen before an answer can be
    // handled.
    EXPECT_TRUE(screen->isWaiting());
    EXPECT_EQ(screen->getTitleLabel().getText(), "CONNECTING...");
    EXPECT_EQ(screen->getMessageLabel().getText(), "Waiting for a response from the Velorin...");
    EXPECT_TRUE(screen->getCancelButton().isVisible());
    EXPECT_FALSE(screen->getConnectButton().isVisible());
    EXPECT_FALSE(screen->getInputList().isVisible());

    ASSERT_TRUE(pumpUntil([this] { return connections > 0; }, 2000));
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ConnectionTest, ALostHandshakeIsRepeatedUntilTheDeviceAnswers) {
    VRESimOptions options;
    options.faults.lose_first = 1; // the first request never reaches the device
    useSimulator(options);
    chooseSimulatorPorts();
    makeScreen();
    screen->start(true);
    ASSERT_TRUE(screen->isWaiting());
    // Well before the repeat: nothing can have answered the lost request.
    pump(100);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(screen->isWaiting());

    // The longer limit leaves room for the repeat as well as for the answer to it.
    ASSERT_TRUE(pumpUntil([this] { return connections > 0; }, 3000));
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ConnectionTest, ShownAgainAfterADisconnectionItStaysIdle) {
    chooseSimulatorPorts();
    makeScreen();
    screen->start(false);
    EXPECT_FALSE(screen->isWaiting());
    EXPECT_EQ(screen->getTitleLabel().getText(), "PLEASE CONNECT YOUR VELORIN");
    EXPECT_TRUE(screen->getMessageLabel().getText().startsWith("Please connect your Velorin, turn it on,"));
    EXPECT_TRUE(
        screen->getMessageLabel().getText().endsWith("click \"Connect\".\nThe ports should be named \"Velorin\"."));
    EXPECT_TRUE(screen->getConnectButton().isVisible());
    EXPECT_TRUE(screen->getConnectButton().isEnabled());
    EXPECT_FALSE(screen->getCancelButton().isVisible());
    // Usable ports are chosen, so an attempt started without the user would have time to connect
    // here.
    pump(700);
    EXPECT_EQ(connections, 0);
}

TEST_F(ConnectionTest, CommandConnectsAndCancelsWithTwoFaces) {
    chooseSimulatorPorts();
    // A device that never answers the right way keeps the screen waiting.
    useVersion("1.2.1");
    makeScreen();
    screen->start(false);
    juce::ApplicationCommandInfo info(VRECommandIDConnect);
    screen->getCommandInfo(VRECommandIDConnect, info);
    EXPECT_EQ(info.shortName, "Connect");
    EXPECT_EQ(info.description, "Connect to the Velorin");
    EXPECT_EQ(info.categoryName, "File");
    ASSERT_EQ(info.defaultKeypresses.size(), 1);
    EXPECT_EQ(info.defaultKeypresses[0], juce::KeyPress('r', juce::ModifierKeys::commandModifier, 0));

    juce::ApplicationCommandTarget::InvocationInfo invocation(VRECommandIDConnect);
    EXPECT_TRUE(screen->perform(invocation));
    EXPECT_TRUE(screen->isWaiting());
    // A fresh info object, so nothing filled in while the screen was idle can pass for the waiting
    // text.
    juce::ApplicationCommandInfo waitingInfo(VRECommandIDConnect);
    screen->getCommandInfo(VRECommandIDConnect, waitingInfo);
    EXPECT_EQ(waitingInfo.shortName, "Cancel Connect");
    EXPECT_EQ(waitingInfo.description, "Cancel the current connection attempt");

    // The same command now cancels, because the screen is waiting. The loop is not pumped between
    // the two calls, so no answer can have ended the wait instead.
    EXPECT_TRUE(screen->perform(invocation));
    EXPECT_FALSE(screen->isWaiting());
}

TEST_F(ConnectionTest, VersionDecidesBetweenEditorAndUpdateBox) {
    struct Case {
        const char* version;
        bool connects;
    };
    const Case cases[] = {{"1.2.0", true}, {"1.2", true}, {"1.2.0.7", true}, {"1.2.1", false}, {"0.9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        useVersion(c.version);
        chooseSimulatorPorts();
        makeScreen();
        connections = 0;
        warnings.clear();
        ASSERT_TRUE(screen->connect());
        // Either outcome ends the wait, so a wrong one fails in the checks below and not by
        // running into the time limit.
        ASSERT_TRUE(pumpUntil([this] { return connections > 0 || !warnings.empty(); }, 2000));
        // Gives a second callback or warning time to show up, so the exact counts below mean
        // something.
        pump(50);
        EXPECT_EQ(connections, c.connects ? 1 : 0);
        EXPECT_FALSE(screen->isWaiting());
        if (c.connects) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].title, "Please update your Velorin");
        EXPECT_TRUE(
            warnings[0].message.startsWith("Connection with the Velorin could be established, but its "
                                           "version does not match that of the editor.\n\n"));
        // The screen stays idle, with its lists back.
        EXPECT_EQ(screen->getTitleLabel().getText(), "PLEASE CONNECT YOUR VELORIN");
        EXPECT_TRUE(screen->getInputList().isVisible());
        screen->stop();
    }
}

TEST_F(ConnectionTest, AnAnswerNoticedBeforeCancelDoesNotConnect) {
    chooseSimulatorPorts();
    makeScreen();
    ASSERT_TRUE(screen->connect());
    // The answer arrives on the MIDI thread and its update is pending when the user cancels.
    screen->handleIncomingMidiMessage(nullptr, handshakeAnswer("1.2.0"));
    screen->cancel();
    // A late update (as if it had been queued before the cancel) finds nothing to do.
    screen->handleAsyncUpdate();
    // Also leaves time for the simulator's own answer to the request sent by connect(), which must
    // be ignored after the cancel too.
    pump(300);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(screen->isWaiting());
}

TEST_F(ConnectionTest, AnswersWhileIdleOrFromOthersAreIgnored) {
    chooseSimulatorPorts();
    makeScreen();
    screen->start(false);
    // A well-formed answer with an accepted version, so being idle is the only reason to ignore
    // it.
    screen->handleIncomingMidiMessage(nullptr, handshakeAnswer("1.2.0"));
    pump(100);
    EXPECT_EQ(connections, 0);

    ASSERT_TRUE(screen->connect());
    // Laid out like an answer with an accepted version, but under another manufacturer's
    // identifier.
    const uint8_t other[] = {0xF0, 0x00, 0x11, 0x22, 0x71, 0x00, '1', '.', '2', '.', '0', 0xF7};
    screen->handleIncomingMidiMessage(nullptr, juce::MidiMessage(other, int(sizeof other)));
    screen->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 60, 0.5f));
    // A version text of 65 bytes is not an answer.
    std::vector<uint8_t> tooLong = {0xF0, VREManufacturerId[0], VREManufacturerId[1], VREManufacturerId[2], 0x71, 0x00};
    // Six header bytes, 65 version characters and the closing 0xF7 make a message of 72 bytes.
    tooLong.insert(tooLong.end(), 65, uint8_t('1'));
    tooLong.push_back(0xF7);
    screen->handleIncomingMidiMessage(nullptr, juce::MidiMessage(tooLong.data(), int(tooLong.size())));
    // The simulator itself answers properly in the end.
    ASSERT_TRUE(pumpUntil([this] { return connections > 0; }, 2000));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ConnectionTest, ListsFindAMovedDeviceByNameAndStoreItsNewIdentifier) {
    auto* settings = shared.settings();
    // Neither stored identifier belongs to a present port while both names do, so only the search
    // by name can find the device.
    settings->setValue(VRESettingsKeyMIDIInputPort, "an-identifier-from-before");
    settings->setValue(VRESettingsKeyMIDIInputPortName, VREMidiPortSimulatorName);
    settings->setValue(VRESettingsKeyMIDIOutputPort, "another-old-identifier");
    settings->setValue(VRESettingsKeyMIDIOutputPortName, VREMidiPortSimulatorName);
    makeScreen();
    screen->lookupDevices();
    EXPECT_EQ(screen->getInputList().getText(), VREMidiPortSimulatorName);
    // Present devices have positive item ids; a stored device that is absent is shown under -1.
    EXPECT_GT(screen->getInputList().getSelectedId(), 0);
    EXPECT_TRUE(screen->getConnectButton().isEnabled());
    // The selection notifies asynchronously; the handler stores the present identifier.
    pump(100);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPort), VREMidiPortSimulatorIdentifier);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIOutputPort), VREMidiPortSimulatorIdentifier);
}

TEST_F(ConnectionTest, OnlyAnAnsweringPairFromTheCommandLineIsStoredAtTheHandover) {
    // The editor opens the ports by their stored identifiers as soon as the screen hands
    // over, so what counts is the settings at that moment. (Afterwards the lists, which
    // the screen refreshes, store a device they find by name in any case.)
    struct Case {
        const char* what;
        bool fromCommandLine; // else found by the stored name
        const char* version;
        bool stored;
    };
    const Case cases[] = {
        {"named on the command line, answers", true, "1.2.0", true},
        {"named on the command line, wrong version", true, "1.2.1", false},
        {"found by name, answers", false, "1.2.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VREMidiPortOptions ports;
        ports.systemPorts = false;
        ports.simulatorOptions.faults.version = c.version;
        ports.connectToSimulator = c.fromCommandLine;
        VREMidiPorts::configure(ports);
        auto* settings = shared.settings();
        // "Old Interface" matches no present device, so in the command line cases the pair cannot
        // have been found by name. In the other case the stored name is the only way to the
        // simulator, since the identifiers are "gone".
        const juce::String name = c.fromCommandLine ? "Old Interface" : VREMidiPortSimulatorName;
        for (const char* key : {VRESettingsKeyMIDIInputPort, VRESettingsKeyMIDIOutputPort})
            settings->setValue(key, "gone");
        for (const char* key : {VRESettingsKeyMIDIInputPortName, VRESettingsKeyMIDIOutputPortName})
            settings->setValue(key, name);
        makeScreen();
        juce::StringArray atHandover;
        // Replaces the callback set by makeScreen, so it has to count the connection itself. It
        // records both identifiers and then both names, the order in which the expected list is
        // built.
        screen->onConnected = [&] {
            ++connections;
            for (const char* key : {VRESettingsKeyMIDIInputPort, VRESettingsKeyMIDIOutputPort,
                                    VRESettingsKeyMIDIInputPortName, VRESettingsKeyMIDIOutputPortName})
                atHandover.add(settings->getValue(key));
        };
        connections = 0;
        warnings.clear();
        ASSERT_TRUE(screen->connect());
        ASSERT_TRUE(pumpUntil([this] { return connections > 0 || !warnings.empty(); }, 2000));
        pump(50);
        screen->stop();
        const bool answers = juce::String(c.version) == "1.2.0";
        ASSERT_EQ(connections, answers ? 1 : 0);
        // For the device found by name, the identifiers must still read "gone" at the handover,
        // although the connection succeeded.
        const juce::StringArray expected =
            c.stored ? juce::StringArray(VREMidiPortSimulatorIdentifier, VREMidiPortSimulatorIdentifier,
                                         VREMidiPortSimulatorName, VREMidiPortSimulatorName)
                     : juce::StringArray("gone", "gone", name, name);
        // With a wrong version the callback never runs and atHandover stays empty, so the settings
        // are read directly.
        if (answers) {
            EXPECT_EQ(atHandover, expected);
        } else {
            // Nothing answered the right way: the stored pair is as it was.
            EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPort), "gone");
            EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIOutputPort), "gone");
            EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPortName), name);
        }
    }
}

TEST_F(ConnectionTest, WithoutDevicesTheStoredNamesShowDisabledAndConnectStaysOff) {
    VREMidiPortOptions none;
    none.systemPorts = false;
    none.simulator = false;
    VREMidiPorts::configure(none);
    auto* settings = shared.settings();
    settings->setValue(VRESettingsKeyMIDIInputPort, "gone");
    settings->setValue(VRESettingsKeyMIDIInputPortName, "Old Interface In");
    makeScreen();
    screen->start(true);
    EXPECT_FALSE(screen->isWaiting());
    auto& inputs = screen->getInputList();
    // The stored name is shown as a disabled placeholder item with id -1, in dimmed text.
    EXPECT_EQ(inputs.getSelectedId(), -1);
    EXPECT_EQ(inputs.getText(), "Old Interface In");
    EXPECT_FALSE(inputs.isItemEnabled(-1));
    EXPECT_LT(inputs.findColour(juce::ComboBox::textColourId).getFloatAlpha(), 0.6f);
    // No output name was stored, so this list has no placeholder to show and its text stays empty.
    EXPECT_LE(screen->getOutputList().getSelectedId(), 0);
    EXPECT_EQ(screen->getOutputList().getText(), "");
    EXPECT_FALSE(screen->getConnectButton().isEnabled());
    EXPECT_FALSE(screen->connect());
    // Neither showing the placeholder nor the refused connect() overwrites the stored identifier.
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPort), "gone");
}

TEST_F(ConnectionTest, LayoutPlacesTheControlsInTheCentredBox) {
    makeScreen();
    screen->setSize(1000, 620);
    screen->start(false);
    // A box of 400 by 220 centred in 1000 by 620: x is (1000 - 400) / 2 = 300 and y is (620 - 220)
    // / 2 = 200. The button ends at 635 + 65 = 700 and 400 + 20 = 420, the box's lower right
    // corner.
    const juce::Rectangle<int> box(300, 200, 400, 220);
    EXPECT_EQ(screen->getTitleLabel().getBounds(), box.withHeight(48));
    EXPECT_EQ(screen->getConnectButton().getBounds(), juce::Rectangle<int>(635, 400, 65, 20));
    // The two buttons can share one place because the screen shows only one of them at a time.
    EXPECT_EQ(screen->getCancelButton().getBounds(), screen->getConnectButton().getBounds());
    EXPECT_EQ(screen->getOutputList().getBounds(), juce::Rectangle<int>(300, 368, 400, 22));
    EXPECT_EQ(screen->getInputList().getBounds(), juce::Rectangle<int>(300, 325, 400, 22));
    EXPECT_EQ(screen->getMessageLabel().getBounds(), juce::Rectangle<int>(300, 248, 400, 61));
}

TEST_F(ConnectionTest, TheCommandLinePicksTheFirstConnectionOnlyAndAChoiceInTheListsWinsAfterIt) {
    // The command line named a raw port pair on which nothing answers; the simulator is
    // offered beside it.
    SilentRawPorts raw;
    ASSERT_GE(raw.inEnd, 0);
    ASSERT_GE(raw.outEnd, 0);
    VREMidiPortOptions ports;
    ports.systemPorts = false;
    ports.simulator = true;
    ports.rawInputPath = raw.in;
    ports.rawOutputPath = raw.out;
    ports.connectToRawStream = true;
    VREMidiPorts::configure(ports);
    makeScreen();

    // The first screen connects to the command line's pair by itself.
    screen->start(true);
    ASSERT_TRUE(screen->isWaiting());
    // This call also drains the FIFO, so the later check for 0 counts only what is written after
    // this point.
    ASSERT_TRUE(pumpUntil([&] { return raw.written() > 0; }, 2000));
    screen->cancel();

    // The user picks the simulator in both lists and presses CONNECT.
    choose(screen->getInputList(), VREMidiPortSimulatorName);
    choose(screen->getOutputList(), VREMidiPortSimulatorName);
    // Refreshes the lists once more, to show that the user's choice survives and the command
    // line's pair does not come back.
    screen->lookupDevices();
    ASSERT_TRUE(screen->getConnectButton().isEnabled());
    // triggerClick posts the click to the message loop, so the attempt begins only once pumpUntil
    // runs.
    screen->getConnectButton().triggerClick();
    ASSERT_TRUE(pumpUntil([this] { return connections > 0; }, 2000));
    EXPECT_EQ(raw.written(), 0u);
    auto* settings = shared.settings();
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPort), VREMidiPortSimulatorIdentifier);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIOutputPort), VREMidiPortSimulatorIdentifier);
    EXPECT_TRUE(warnings.empty());
}

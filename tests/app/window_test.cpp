// The application and its window on a (virtual) display: start-up, size, menus, Ctrl+W,
// appearance, the settings file, and the real binary's --screenshot.
#include "app/application.h"
#include "tests/app/display.h"
#include "tests/app/temp_files.h"
#include "app/commands.h"
#include "app/ports.h"
#include "link/remote_protocol.h"
#include "app/settings.h"
#include "app/explore_window.h"
#include "views/frame/window_zoom.h"
#include "tests/app/message_loop.h"

#include "views/frame/frame_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {
// The path comes from the same options that storeSetting writes with, so what a test stores,
// deletes and compares is one and the same file.
juce::File settingsFile() { return VRESettingsOptions().getDefaultFile(); }

// Window and command work is delivered by the message loop, so a test that never pumps would look
// at the window before that work is done.
void pumpMessages(int milliseconds) { VRERunMessageLoopFor(milliseconds); }

// Writes a settings file before the application starts.
void storeSetting(const char* key, const juce::var& value) {
    // Opening the file loads what it already holds, so several calls in a row add up to one file
    // with all the keys. A failed save ends only this helper, not the test that called it.
    juce::PropertiesFile file(VRESettingsOptions());
    file.setValue(key, value);
    ASSERT_TRUE(file.save());
}

// The application as it is, except that a quit request is counted instead of ending the message
// loop, which can end only once per process. The real quit is seen in the binary's tests below.
class QuitCountingApplication : public VREApplication {
public:
    // The base class is deliberately not called: the application keeps running, and a test can go
    // on to send further requests and compare the count.
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        settingsFile().deleteFile();
        // Each test's simulator starts from its own fresh bank.
        juce::File(VRESimulatorBankPath()).deleteFile();
    }

    // The window exists only after initialise(), so it is fetched afterwards. The method can be
    // called again within a test once the previous application has been shut down and reset.
    void start() {
        app = std::make_unique<QuitCountingApplication>();
        app->initialise({});
        window = app->getMainWindow();
        ASSERT_NE(window, nullptr);
        // Without sound devices the first screen links the built-in simulator at once; these
        // tests are about the window, so that attempt is called off before it is answered.
        window->getConnectionComponent().cancel();
        // Lets messages posted during start-up, and by calling off the attempt, run before the
        // test looks at the window.
        pumpMessages(50);
    }

    // Must bear being called with no application: a skipped test never made one, some tests reset
    // it themselves, and the stored appearance test calls this by hand before the framework does.
    void TearDown() override {
        if (app != nullptr) {
            app->shutdown();
            app.reset();
        }
        // Comes after the shutdown, because changed settings can still be written while the
        // application ends; deleting earlier could leave a file behind for the next test.
        settingsFile().deleteFile();
    }

    // Hands the key straight to the command manager's key mappings, so the result does not depend
    // on which component has the keyboard focus. It returns whether a command took the key, and
    // pumps first so that follow-up work is done before the caller reads the quit count.
    bool pressKey(const juce::KeyPress& key) {
        const bool handled = app->applicationCommandManager()->getKeyMappings()->keyPressed(key, window);
        pumpMessages(200);
        return handled;
    }

    std::unique_ptr<QuitCountingApplication> app;
    // Not owned: it belongs to the application and is valid only until that shuts down. Each new
    // start has to fetch it again.
    VREMainWindow* window = nullptr;
};
} // namespace

TEST_F(WindowTest, OpensOnTheConnectionScreenAtItsFirstSize) {
    REQUIRE_DISPLAY();
    start();
    EXPECT_EQ(window->getName(), "Velorin Editor");
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getWidth(), 1250);
    // With the settings file deleted no earlier size can be restored, so these are the built-in
    // defaults. The screenshot test expects the same 1250 x 714 from the real binary.
    EXPECT_EQ(window->getHeight(), 714);
    ASSERT_NE(window->getMenuBarComponent(), nullptr);
    EXPECT_EQ(window->getMenuBarComponent()->getHeight(), 24);
    EXPECT_EQ(window->getState(), VREMainWindow::StateConnection);
    EXPECT_TRUE(window->getConnectionComponent().isVisible());
    EXPECT_FALSE(window->getEditorComponent().isVisible());
    // The connection screen fills the whole content area, with no margin left around it.
    EXPECT_EQ(window->getConnectionComponent().getBounds(), window->getContentComponent()->getLocalBounds());
    // The application's own version, not the firmware version it speaks.
    EXPECT_EQ(app->getApplicationVersion(), "1.0.0");
    EXPECT_STRNE(remote_firmware_version, "1.0.0");
}

// Every visible component under c that has no area, by its class. What a viewport shows is
// sized by its contents, which come with the patch: the viewports themselves are judged.
juce::StringArray emptyDescendants(juce::Component& c) {
    juce::StringArray empty;
    auto* viewport = dynamic_cast<juce::Viewport*>(&c);
    for (auto* child : c.getChildren()) {
        if (!child->isVisible()) continue;
        if (viewport != nullptr && viewport->getViewedComponent() != nullptr &&
            child == viewport->getViewedComponent()->getParentComponent())
            continue;
        if (child->getWidth() <= 0 || child->getHeight() <= 0) empty.add(typeid(*child).name());
        empty.addArray(emptyDescendants(*child));
    }
    return empty;
}

// The window is shown laid out: before the message loop runs (so before its first paint) it
// is visible with its screen filling the content and every child of it placed, and so is the
// editor the moment the window switches to it, and after a resize.
TEST_F(WindowTest, EveryFrameShowsTheScreenLaidOut) {
    REQUIRE_DISPLAY();
    app = std::make_unique<QuitCountingApplication>();
    app->initialise({});
    window = app->getMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    auto& connection = window->getConnectionComponent();
    EXPECT_TRUE(connection.isVisible());
    EXPECT_EQ(connection.getBounds(), window->getContentComponent()->getLocalBounds());
    EXPECT_EQ(emptyDescendants(connection).joinIntoString(" "), "");

    // Without sound devices the connection screen links the built-in simulator: the editor,
    // looked at the moment it is shown.
    struct ShownLayout : juce::ComponentListener {
        bool shown = false;
        juce::Rectangle<int> bankList, statusBar, viewContainer;
        juce::StringArray empty;
        void componentVisibilityChanged(juce::Component& c) override {
            auto& e = dynamic_cast<VREEditorComponent&>(c);
            if (!e.isVisible() || shown) return;
            shown = true;
            bankList = e.getBankList().getBounds();
            statusBar = e.getStatusBar().getBounds();
            viewContainer = e.getViewContainer().getBounds();
            empty = emptyDescendants(e);
        }
    } atShow;
    auto& editor = window->getEditorComponent();
    editor.addComponentListener(&atShow);
    for (int waited = 0; !atShow.shown && waited < 3000; waited += 10) pumpMessages(10);
    editor.removeComponentListener(&atShow);
    ASSERT_TRUE(atShow.shown);
    const auto expected = VREComputeFrameLayout(window->getContentComponent()->getLocalBounds(),
                                                editor.getPresenter().isVisible(), editor.getPresenter().getScale());
    EXPECT_EQ(atShow.bankList, expected.bankList);
    EXPECT_EQ(atShow.statusBar, expected.statusBar);
    EXPECT_EQ(atShow.viewContainer, expected.viewContainer);
    EXPECT_EQ(atShow.empty.joinIntoString(" "), "");

    window->setSize(window->getWidth() + 200, window->getHeight() + 100);
    const auto resized = VREComputeFrameLayout(window->getContentComponent()->getLocalBounds(),
                                               editor.getPresenter().isVisible(), editor.getPresenter().getScale());
    EXPECT_EQ(editor.getStatusBar().getBounds(), resized.statusBar);
    EXPECT_EQ(editor.getViewContainer().getBounds(), resized.viewContainer);
}

// The bank progress window lies over the editor but beside it in the window: a renderer that
// drew the editor alone would cover it.
TEST_F(WindowTest, TheRendererDrawsTheWholeWindowOnceTheEditorIsInIt) {
    REQUIRE_DISPLAY();
    // OpenGL whatever rasteriser this machine has (a virtual display has a software one).
    VRESetSoftwareRasteriserRule([](const juce::String&) { return false; });
    struct Restore {
        ~Restore() { VRESetSoftwareRasteriserRule({}); }
    } restore;
    start();
#if VRE_WITH_OPENGL
    auto& editor = window->getEditorComponent();
    ASSERT_TRUE(editor.hasRenderer());
    EXPECT_EQ(editor.rendererTarget(), window);
    editor.setUsesSoftwareRenderer(true);
    EXPECT_EQ(editor.rendererTarget(), nullptr);
    editor.setUsesSoftwareRenderer(false);
    EXPECT_EQ(editor.rendererTarget(), window);
#endif
}

TEST_F(WindowTest, CannotBeMadeSmallerThanItsLimits) {
    REQUIRE_DISPLAY();
    start();
    auto* constrainer = window->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 1175);
    EXPECT_EQ(constrainer->getMinimumHeight(), 512);
    EXPECT_EQ(constrainer->getMaximumWidth(), 3120);
    EXPECT_EQ(constrainer->getMaximumHeight(), 3120);
    // This call passes the wanted bounds through the constrainer. 300 x 200 lies below both
    // minimums, so each side is raised on its own: 300 to 1175 and 200 to 512.
    window->setBoundsConstrained(window->getBounds().withSize(300, 200));
    EXPECT_EQ(window->getWidth(), 1175);
    EXPECT_EQ(window->getHeight(), 512);
}

// The zoom draws the window's contents and menu bar through one transform: the window's own
// coordinates stay screen pixels, so its minimum size, the window system's limits and
// --window-size are exact.
TEST_F(WindowTest, ZoomScalesTheContentsAndTheMinimumSizeAndKeepsTheWindowOnTheScreen) {
    REQUIRE_DISPLAY();
    start();
    if (window->largestZoomPercent() < 150)
        GTEST_SKIP() << "needs a screen of 1763 x 768: run with -screen 0 1920x1080x24";
    auto& editor = window->getEditorComponent();
    auto* content = window->getContentComponent();
    const auto screen =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds())->userArea;

    app->settings()->setValue(VRESettingsKeyZoom, 150);
    app->zoomDidUpdate();
    EXPECT_EQ(window->getZoomPercent(), 150);
    auto* constrainer = window->getConstrainer();
    EXPECT_EQ(constrainer->getMinimumWidth(), 1763);
    EXPECT_EQ(constrainer->getMinimumHeight(), 768);
    // Grown from 1250 x 714 to the minimum, and on the screen.
    EXPECT_EQ(window->getWidth(), 1763);
    EXPECT_EQ(window->getHeight(), 768);
    EXPECT_TRUE(screen.contains(window->getScreenBounds()));
    // The menu bar is 36 pixels high on the screen, the contents below it are drawn at 1.5:
    // the editor lays out 1176 x 488 (1763 / 1.5 rounded up), the window's minimum at 100 %.
    auto* bar = window->getMenuBarComponent();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getScreenBounds().getHeight(), 36);
    EXPECT_EQ(content->getY(), 36);
    EXPECT_EQ(editor.getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(editor.getWidth(), 1176);
    EXPECT_EQ(editor.getHeight(), 488);
    // A point of the editor is where the transform puts it on the screen, and back.
    const auto origin = content->getScreenPosition();
    EXPECT_EQ(editor.localPointToGlobal(juce::Point<int>(100, 200)), origin + juce::Point<int>(150, 300));
    EXPECT_EQ(editor.getLocalPoint(nullptr, origin + juce::Point<int>(300, 90)), juce::Point<int>(200, 60));
    // It cannot be made smaller than the zoomed minimum.
    window->setBoundsConstrained(window->getBounds().withSize(300, 200));
    EXPECT_EQ(window->getWidth(), 1763);
    EXPECT_EQ(window->getHeight(), 768);
    // Zooming out keeps the window's size and lays the editor out larger.
    app->settings()->setValue(VRESettingsKeyZoom, 75);
    app->zoomDidUpdate();
    EXPECT_EQ(constrainer->getMinimumWidth(), 882);
    EXPECT_EQ(constrainer->getMinimumHeight(), 384);
    EXPECT_EQ(window->getWidth(), 1763);
    EXPECT_EQ(editor.getWidth(), 2351); // 1763 / 0.75, rounded up
    EXPECT_EQ(bar->getScreenBounds().getHeight(), 18);
    // Back at 100 % nothing is transformed.
    app->settings()->setValue(VRESettingsKeyZoom, 100);
    app->zoomDidUpdate();
    EXPECT_TRUE(editor.getTransform().isIdentity());
    EXPECT_TRUE(bar->getTransform().isIdentity());
    EXPECT_EQ(constrainer->getMinimumWidth(), 1175);
    EXPECT_EQ(editor.getWidth(), 1763);
    EXPECT_EQ(bar->getHeight(), 24);
}

// The Explore window beside the editor takes its zoom: opened at 150 % and brought back to 100 %
// while open, its panel keeps its own size and the window grows and shrinks around it.
TEST_F(WindowTest, TheExploreWindowTakesTheZoom) {
    REQUIRE_DISPLAY();
    start();
    if (window->largestZoomPercent() < 150)
        GTEST_SKIP() << "needs a screen of 1763 x 768: run with -screen 0 1920x1080x24";
    auto& editor = window->getEditorComponent();
    app->settings()->setValue(VRESettingsKeyZoom, 150);
    app->zoomDidUpdate();
    editor.showExplore();
    VREExploreWindow* explore = editor.getExploreWindow();
    ASSERT_NE(explore, nullptr);
    auto& panel = explore->getPanel();
    EXPECT_FLOAT_EQ(explore->getZoomScale(), 1.5f);
    EXPECT_EQ(panel.getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(panel.getWidth(), 520);
    EXPECT_EQ(panel.getHeight(), 620);
    EXPECT_EQ(explore->getContentComponent()->getWidth(), 780);
    EXPECT_EQ(explore->getConstrainer()->getMinimumWidth(), 630);
    const auto screen =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(explore->getScreenBounds())->userArea;
    EXPECT_TRUE(screen.contains(explore->getBounds()));

    app->settings()->setValue(VRESettingsKeyZoom, 100);
    app->zoomDidUpdate();
    EXPECT_FLOAT_EQ(explore->getZoomScale(), 1.0f);
    EXPECT_TRUE(panel.getTransform().isIdentity());
    EXPECT_EQ(panel.getWidth(), 520);
    EXPECT_EQ(explore->getContentComponent()->getWidth(), 520);
    EXPECT_EQ(explore->getConstrainer()->getMinimumWidth(), 420);
}

// A stored zoom the screen has no room for (the settings came from a larger screen) shows at
// the largest that fits, and the choice is kept.
TEST_F(WindowTest, AStoredZoomShowsAsFarAsTheScreenHoldsIt) {
    REQUIRE_DISPLAY();
    storeSetting(VRESettingsKeyZoom, 200);
    start();
    const int largest = window->largestZoomPercent();
    EXPECT_EQ(window->getZoomPercent(), std::min(200, largest));
    const auto minimum = VREZoomMinimumSize({1175, 512}, window->getZoomPercent());
    EXPECT_EQ(window->getConstrainer()->getMinimumWidth(), minimum.x);
    EXPECT_GE(window->getWidth(), minimum.x);
    EXPECT_GE(window->getHeight(), minimum.y);
    EXPECT_EQ(app->settings()->getIntValue(VRESettingsKeyZoom), 200);
}

TEST_F(WindowTest, MenuBarHasFourMenus) {
    REQUIRE_DISPLAY();
    start();
    auto* model = app->menuBarModel();
    EXPECT_EQ(model->getMenuBarNames(), juce::StringArray({"File", "Edit", "View", "Help"}));
    EXPECT_EQ(model->getMenuForIndex(3, "Help").getNumItems(), 2);
    EXPECT_EQ(model->getMenuForIndex(4, "").getNumItems(), 0);

    // The file commands are not there yet: no stray separators around their place.
    const juce::PopupMenu file = model->getMenuForIndex(0, "File");
    juce::StringArray shape;
    bool closeEnabled = false;
    for (juce::PopupMenu::MenuItemIterator it(file); it.next();) {
        const auto& item = it.getItem();
        shape.add(item.isSeparator ? "-" : item.text);
        if (item.itemID == VRECommandIDCloseWindow) closeEnabled = item.isEnabled;
    }
    EXPECT_EQ(shape.joinIntoString("|"),
              "Connect|Disconnect|-|Rename patch|Save Patch|-|Import Patch...|Export Patch...|-|Import Bank...|Export "
              "Bank...|Reset Bank|-|Open Recent|-|Add to Library|Import Folder into Library...|Keep every patch in "
              "the library|-|Close Window");
    EXPECT_TRUE(closeEnabled);

    const auto keys =
        app->applicationCommandManager()->getKeyMappings()->getKeyPressesAssignedToCommand(VRECommandIDCloseWindow);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0], juce::KeyPress('w', juce::ModifierKeys::commandModifier, 0));
}

TEST_F(WindowTest, MenusFollowTheCommandsThatAreRegistered) {
    REQUIRE_DISPLAY();
    start();
    // A stand-in target with a few commands from different groups of the View menu.
    struct Target : juce::ApplicationCommandTarget {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands(juce::Array<juce::CommandID>& c) override {
            c.addArray({VRECommandIDRemoteDisplay, VRECommandIDAppearanceDark, VRECommandIDFeedbackOff});
        }
        void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override {
            info.setInfo(juce::String::toHexString(id), {}, "View", 0);
        }
        bool perform(const InvocationInfo&) override { return true; }
    } target;
    app->applicationCommandManager()->registerAllCommandsForTarget(&target);

    juce::StringArray shape;
    const juce::PopupMenu view = app->getMenuForIndex(2, "View");
    for (juce::PopupMenu::MenuItemIterator it(view); it.next();) {
        const auto& item = it.getItem();
        shape.add(item.isSeparator ? "-" : item.subMenu != nullptr ? item.text + ">" : item.text);
    }
    // The stand-in's commands take the places of the editor's (the rendering item says when
    // OpenGL found only a software rasteriser, as on a virtual display).
    const juce::String rendering =
        window->getEditorComponent().rendersInSoftwareForRasteriser() ? VRERenderingFallbackName : "Software rendering";
    EXPECT_EQ(shape.joinIntoString(" "),
              "Previous patch Next patch - Library 2015 Remote display size> Fold mapping strip - Zoom> Appearance> " +
                  rendering + " Freeze feedback when inactive - Show real-time feedback Slow down feedback 200d");
}

TEST_F(WindowTest, CtrlWQuitsFromEitherScreenAndOtherKeysDoNot) {
    REQUIRE_DISPLAY();
    start();
    for (auto state : {VREMainWindow::StateConnection, VREMainWindow::StateEditor}) {
        window->setState(state);
        // Each pass starts from zero, so one Ctrl+W must give exactly one request on either
        // screen.
        app->quitRequests = 0;
        // The plain letter carries its text character but no modifier, as when typing a name, and
        // must not close the window. Ctrl+Q on the next line has no command either.
        EXPECT_FALSE(pressKey(juce::KeyPress('w', 0, 'w')));
        EXPECT_FALSE(pressKey(juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ(app->quitRequests, 0);
        EXPECT_TRUE(pressKey(juce::KeyPress('w', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ(app->quitRequests, 1) << "state " << int(state);
    }
    // The close button asks the same.
    window->closeButtonPressed();
    // The last pass of the loop left the count at 1, so the close button brings it to 2.
    EXPECT_EQ(app->quitRequests, 2);
}

TEST_F(WindowTest, EditorScreenReceivesTheCommandChainAndRecordsTheScreen) {
    REQUIRE_DISPLAY();
    start();
    // Commands travel from the application to the window and on to the component of the current
    // screen. Only this last link changes with the state.
    EXPECT_EQ(window->getNextCommandTarget(), &window->getConnectionComponent());
    EXPECT_EQ(app->getNextCommandTarget(), window);

    // The editor opens the chosen ports; the built-in simulator stands in for the device.
    app->settings()->setValue(VRESettingsKeyMIDIInputPort, VREMidiPortSimulatorIdentifier);
    // Both ports have to be stored before the state changes, since the editor reads them as it
    // starts; without them it could hand back to the connection screen.
    app->settings()->setValue(VRESettingsKeyMIDIOutputPort, VREMidiPortSimulatorIdentifier);
    window->setState(VREMainWindow::StateEditor);
    EXPECT_EQ(window->getNextCommandTarget(), &window->getEditorComponent().getCommands());
    EXPECT_TRUE(window->getEditorComponent().isVisible());
    EXPECT_FALSE(window->getConnectionComponent().isVisible());
    EXPECT_TRUE(app->settings()->containsKey(VRESettingsKeyLastScreenWasSettings));
    // The fallback is true, so reading false proves that the value was really stored.
    EXPECT_FALSE(app->settings()->getBoolValue(VRESettingsKeyLastScreenWasSettings, true));

    // Calls the host's callback directly, as if the device had gone, and expects the window to
    // leave the editor without further help.
    window->getEditorComponent().getHost().onDisconnected();
    EXPECT_EQ(window->getState(), VREMainWindow::StateConnection);
}

TEST_F(WindowTest, PortsNamedOnTheCommandLineAreStoredOnceTheyAnswer) {
    REQUIRE_DISPLAY();
    // A pair from an earlier session that is no longer there.
    storeSetting(VRESettingsKeyMIDIInputPort, "gone-in");
    storeSetting(VRESettingsKeyMIDIInputPortName, "Old Interface In");
    storeSetting(VRESettingsKeyMIDIOutputPort, "gone-out");
    storeSetting(VRESettingsKeyMIDIOutputPortName, "Old Interface Out");
    // start() is not used here: it passes no command line, and it would cancel the very connection
    // attempt that this test waits for.
    app = std::make_unique<QuitCountingApplication>();
    app->initialise("--simulator");
    window = app->getMainWindow();
    ASSERT_NE(window, nullptr);

    // The editor opens the ports by their stored identifiers: it reaches ready only when
    // the pair that answered the first screen was stored.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Polls in steps of 10 ms until the editor is shown and its session is ready, or 5 seconds
    // have passed. A timeout is not reported here; the expectations after the loop then fail.
    while (!(window->getState() == VREMainWindow::StateEditor &&
             window->getEditorComponent().getHost().session().isReady()) &&
           juce::Time::getMillisecondCounter() < deadline)
        pumpMessages(10);
    EXPECT_EQ(window->getState(), VREMainWindow::StateEditor);
    EXPECT_TRUE(window->getEditorComponent().getHost().session().isReady());
    auto* settings = app->settings();
    // All four stale values must be replaced, names as well as identifiers, or the settings would
    // show the old interface's name beside the simulator's port.
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPort), VREMidiPortSimulatorIdentifier);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIOutputPort), VREMidiPortSimulatorIdentifier);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIInputPortName), VREMidiPortSimulatorName);
    EXPECT_EQ(settings->getValue(VRESettingsKeyMIDIOutputPortName), VREMidiPortSimulatorName);
}

TEST_F(WindowTest, StoredAppearanceChoosesTheScheme) {
    REQUIRE_DISPLAY();
    struct Case {
        int stored;
        std::uint32_t background;
    };
    // 2 gives the dark background. 7 stands for a value the application does not offer and must
    // end up with the same white as 1.
    for (const Case c : {Case{2, 0xFF3A3A3A}, Case{7, 0xFFFFFFFF}, Case{1, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.stored);
        storeSetting(VRESettingsKeyAppearance, c.stored);
        start();
        EXPECT_EQ(window->findColour(juce::ResizableWindow::backgroundColourId).getARGB(), c.background);
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), app->getLookAndFeel());
        // Ends the application and deletes its file, so the next case begins from nothing. The
        // framework calls this once more after the test and then finds no application.
        TearDown();
    }
}

TEST_F(WindowTest, SwitchingAppearanceRedrawsTheWindowInTheNewMode) {
    REQUIRE_DISPLAY();
    storeSetting(VRESettingsKeyAppearance, 1);
    start();
    EXPECT_EQ(window->getBackgroundColour().getARGB(), 0xFFFFFFFFu);
    app->settings()->setValue(VRESettingsKeyAppearance, 2);
    // Storing the value is only half of the switch; this call makes the running application
    // rebuild its colours from it.
    app->appearanceDidUpdate();
    EXPECT_EQ(app->getLookAndFeel()->getScheme().mode, VREColourSchemeModeDark);
    EXPECT_EQ(window->getBackgroundColour().getARGB(), 0xFF3A3A3Au);
    const juce::Image picture = window->createComponentSnapshot(window->getLocalBounds());
    // The snapshot is painted into an image, so nothing covering the window on screen matters. The
    // point (600, 400) lies in the body, while (1200, 12) lies halfway down the 24 pixel menu bar,
    // to the right of the menu names.
    EXPECT_EQ(picture.getPixelAt(600, 400).getARGB(), 0xFF3A3A3Au);
    EXPECT_EQ(picture.getPixelAt(1200, 12).getARGB(), 0xFF000000u); // dark grey bar
}

TEST_F(WindowTest, AccentColourRebuildsTheLookAndFeelOnlyWhenItChanges) {
    REQUIRE_DISPLAY();
    start();
    EXPECT_EQ(app->getColourSchemeColor(), VREColourSchemeColorGrey);
    const auto* first = app->getLookAndFeel();
    app->setColourSchemeColor(VREColourSchemeColorGrey);
    // Compares addresses: setting the colour already in use must keep the very same object. The
    // old pointer is not used after the change to yellow, which may have destroyed it.
    EXPECT_EQ(app->getLookAndFeel(), first);
    app->setColourSchemeColor(VREColourSchemeColorYellow);
    EXPECT_EQ(app->getLookAndFeel()->getScheme().colour, VREColourSchemeColorYellow);
    EXPECT_EQ(window->findColour(VREColourId::accentLightColourId).getARGB(), 0xFFFFE785u);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), app->getLookAndFeel());
}

TEST_F(WindowTest, SettingsFileIsWrittenOnlyWhenSomethingChanged) {
    REQUIRE_DISPLAY();
    start();
    app->shutdown();
    app.reset();
    // Starting and ending without a change must leave no file, even after the full shutdown. The
    // second half repeats the cycle with one changed value.
    EXPECT_FALSE(settingsFile().exists());

    start();
    app->settings()->setValue(VRESettingsKeyFeedbackSpeed, 1);
    app->shutdown();
    app.reset();
    ASSERT_TRUE(settingsFile().exists());
    // A separate object reads the file from disk, so the value cannot come from the application's
    // memory.
    juce::PropertiesFile reread(VRESettingsOptions());
    EXPECT_EQ(reread.getIntValue(VRESettingsKeyFeedbackSpeed), 1);
}

TEST(EditorBinary, ScreenshotShowsTheWindowAndLeavesTheSettingsUntouched) {
    REQUIRE_DISPLAY();
    // Light chosen explicitly, so the desktop's own theme cannot change the picture.
    settingsFile().deleteFile();
    storeSetting(VRESettingsKeyAppearance, 1);
    const juce::String storedSettings = settingsFile().loadFileAsString();
    const juce::Time storedTime = settingsFile().getLastModificationTime();

    const juce::File png = VRETestTempFile("window", ".png");
    juce::ChildProcess editor;
    ASSERT_TRUE(editor.start(juce::StringArray{VRE_EDITOR_BINARY, "--screenshot", png.getFullPathName(),
                                               // Ports that are not there: the window stays on the connection screen.
                                               "--midi-in", "/nonexistent/in", "--midi-out", "/nonexistent/out"}));
    ASSERT_TRUE(editor.waitForProcessToFinish(60000)) << "the editor did not quit after its screenshot";
    EXPECT_EQ(editor.getExitCode(), 0u);

    const juce::Image image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1250);
    EXPECT_EQ(image.getHeight(), 714);
    // Grey accent: the menu bar in the bar colour, the screen white.
    EXPECT_EQ(image.getPixelAt(1200, 12).getARGB(), 0xFF444444u);
    EXPECT_EQ(image.getPixelAt(600, 400).getARGB(), 0xFFFFFFFFu);
    // Nothing changed, so nothing was written.
    EXPECT_EQ(settingsFile().loadFileAsString(), storedSettings);
    EXPECT_EQ(settingsFile().getLastModificationTime(), storedTime);
    png.deleteFile();
    settingsFile().deleteFile();
}

// The start benchmark's measure: the program says when the linked editor is first painted
// whole, then ends by itself.
TEST(EditorBinary, QuitWhenPaintedReportsTheLinkedEditorsFirstPaint) {
    REQUIRE_DISPLAY();
    juce::ChildProcess editor;
    ASSERT_TRUE(editor.start(juce::StringArray{VRE_EDITOR_BINARY, "--simulator", "--quit-when-painted"},
                             juce::ChildProcess::wantStdOut));
    const juce::String output = editor.readAllProcessOutput();
    ASSERT_TRUE(editor.waitForProcessToFinish(60000));
    EXPECT_EQ(editor.getExitCode(), 0u);
    EXPECT_EQ(output, "velorin-editor: painted\n");
}

TEST(EditorBinary, ScreenshotToAnUnwritablePlaceFails) {
    REQUIRE_DISPLAY();
    juce::ChildProcess editor;
    ASSERT_TRUE(editor.start(juce::StringArray{VRE_EDITOR_BINARY, "--screenshot", "/nonexistent-folder/x.png"},
                             juce::ChildProcess::wantStdErr));
    // Reads until the process closes its output, and only then waits, so the child cannot get
    // stuck on a full pipe.
    const juce::String output = editor.readAllProcessOutput();
    ASSERT_TRUE(editor.waitForProcessToFinish(60000));
    // A failed screenshot ends with 1 and a missing display with 2, so a calling script can tell
    // them apart.
    EXPECT_EQ(editor.getExitCode(), 1u);
    EXPECT_TRUE(output.contains("could not write the screenshot")) << output;
}

TEST(EditorBinary, WithoutADisplayItSaysHowToUseXvfb) {
    juce::ChildProcess editor;
    // env removes the variable for the child alone. This test therefore needs no display itself
    // and also runs where the others are skipped.
    ASSERT_TRUE(editor.start(juce::StringArray{"/usr/bin/env", "-u", "DISPLAY", VRE_EDITOR_BINARY},
                             juce::ChildProcess::wantStdErr));
    const juce::String output = editor.readAllProcessOutput();
    ASSERT_TRUE(editor.waitForProcessToFinish(10000));
    EXPECT_EQ(editor.getExitCode(), 2u);
    EXPECT_TRUE(output.contains("no display")) << output;
    EXPECT_TRUE(output.contains("xvfb-run")) << output;
}

TEST_F(WindowTest, AnEditorThatCannotStartLeavesOnlyTheConnectionScreen) {
    REQUIRE_DISPLAY();
    start();
    // The stored output port is not there: the editor's start fails and hands back at once.
    app->settings()->setValue(VRESettingsKeyMIDIInputPort, VREMidiPortSimulatorIdentifier);
    app->settings()->setValue(VRESettingsKeyMIDIOutputPort, "not-there");
    window->setState(VREMainWindow::StateEditor);
    // No messages are pumped in between: the failed start must have put the state back by the time
    // setState returns.
    EXPECT_EQ(window->getState(), VREMainWindow::StateConnection);
    EXPECT_FALSE(window->getEditorComponent().isVisible());
    EXPECT_TRUE(window->getConnectionComponent().isVisible());
    EXPECT_EQ(window->getNextCommandTarget(), &window->getConnectionComponent());
}

#include "app/application.h"

#include "app/commands.h"
#include "app/help_windows.h"
#include "app/platform.h"
#include "app/ports.h"
#include "app/settings.h"
#include "views/common/geometry_juce.h"
#include "views/frame/window_zoom.h"

#include <cmath>

namespace {
constexpr int initialContentWidth = 1250;
constexpr int initialContentHeight = 690; // below the menu bar
constexpr int minimumWidth = 1175;
constexpr int minimumHeight = 512;
constexpr int maximumSize = 3120;
} // namespace

// ---------------------------------------------------------------------------------------------
// Main window

VREMainWindow::VREMainWindow(const juce::String& title, VREShared& s)
    : juce::DocumentWindow(
          title, juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons, true),
      shared(s),
      connection(s),
      editor(s),
      content(*this) {
    setResizable(true, true);
    setUsingNativeTitleBar(true);
    setDraggable(false);

    menuBarHeight = getLookAndFeel().getDefaultMenuBarHeight();
    setMenuBar(shared.menuBarModel(), menuBarHeight);

    content.addChildComponent(connection);
    content.addChildComponent(editor);
    content.setSize(100, 100);
    // The window is never sized from its content: that is drawn zoomed.
    setContentNonOwned(&content, false);

    setResizeLimits(minimumWidth, minimumHeight, maximumSize, maximumSize);
    centreWithSize(initialContentWidth, initialContentHeight + menuBarHeight);
    applyZoom();

    connection.onConnected = [this] { setState(StateEditor); };
    editor.getHost().onDisconnected = [this] { setState(StateConnection); };
    editor.onTitleChanged = [this] { updateTitle(); };

    auto* commandManager = shared.applicationCommandManager();
    commandManager->registerAllCommandsForTarget(this);
    addKeyListener(commandManager->getKeyMappings());

    // Shown only once its screen is chosen and laid out, and painted at once, so that no
    // frame shows an empty, black or half-placed window.
    setState(StateConnection);
    setVisible(true);
    if (auto* peer = getPeer()) peer->performAnyPendingRepaintsNow();
    if (state == StateConnection)
        connection.grabKeyboardFocus();
    else if (state == StateEditor)
        editor.grabKeyboardFocus();
}

VREMainWindow::~VREMainWindow() {
    for (auto* window : {&shortcutsWindow, &aboutWindow}) delete window->getComponent();
    editor.detachRenderer();
    removeKeyListener(shared.applicationCommandManager()->getKeyMappings());
    setMenuBar(nullptr);
    clearContentComponent();
}

void VREMainWindow::setState(State newState) {
    if (newState == state) return;
    const bool firstSwitch = state == StateNone;

    if (state == StateConnection) {
        connection.stop();
        connection.setVisible(false);
    } else if (state == StateEditor) {
        editor.stop();
        editor.setVisible(false);
    }

    state = newState;
    updateTitle();

    if (state == StateConnection) {
        connection.start(firstSwitch);
        connection.setVisible(true);
    } else if (state == StateEditor) {
        editor.start();
        // A start that fails has already gone back to the connection screen.
        if (state != StateEditor) return;
        editor.getHost().session().activeWindowStatusDidChange(isActiveWindow());
        editor.setVisible(true);
        shared.settings()->setValue(VRESettingsKeyLastScreenWasSettings, false);
        shared.applicationCommandManager()->commandStatusChanged();
    }
}

void VREMainWindow::closeButtonPressed() {
    auto quit = [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit();
    };
    if (state != StateEditor) {
        quit();
        return;
    }
    // An edited patch is not closed away without the user's word.
    editor.getDialogs().leaveCurrentPatchThen(quit);
}

void VREMainWindow::updateTitle() {
    const juce::String title = state == StateEditor ? editor.windowTitle() : juce::String(VREApplicationName);
    if (getName() != title) setName(title);
}

void VREMainWindow::activeWindowStatusChanged() {
    if (state == StateEditor) editor.getHost().session().activeWindowStatusDidChange(isActiveWindow());
}

void VREMainWindow::lookAndFeelChanged() {
    // The window was given its background colour when it was built; follow a new appearance.
    setBackgroundColour(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    juce::DocumentWindow::lookAndFeelChanged();
}

namespace {
// The window's frame (title bar and borders) where the window system draws one.
juce::BorderSize<int> frameOf(const juce::Component& window) {
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent()) return *frame;
    return {};
}

juce::Rectangle<int> screenAreaFor(const juce::Component& window) {
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getDisplayForRect(window.getScreenBounds())) return display->userArea;
    if (const auto* display = displays.getPrimaryDisplay()) return display->userArea;
    return window.getScreenBounds();
}
} // namespace

int VREMainWindow::largestZoomPercent() const {
    const auto frame = frameOf(*this);
    const auto area = screenAreaFor(*this);
    return VREZoomLargestFitting({minimumWidth, minimumHeight}, {frame.getLeftAndRight(), frame.getTopAndBottom()},
                                 {area.getWidth(), area.getHeight()});
}

void VREMainWindow::applyZoom() {
    zoomPercent = std::min(VREEditorSettings(shared.settings()).zoomPercent(), largestZoomPercent());
    const VREPoint minimum = VREZoomMinimumSize({minimumWidth, minimumHeight}, zoomPercent);
    setResizeLimits(minimum.x, minimum.y, maximumSize, maximumSize);
    const auto frame = frameOf(*this);
    const VRERect placed =
        VREZoomPlaceWindow(VREFromJuce(frame.addedTo(getBounds())), minimum,
                           {frame.getLeftAndRight(), frame.getTopAndBottom()}, VREFromJuce(screenAreaFor(*this)));
    setBounds(frame.subtractedFrom(VREToJuce(placed)));
    // The bounds may be the same while the drawing scale is not.
    resized();
    content.resized();
}

juce::BorderSize<int> VREMainWindow::getContentComponentBorder() {
    auto border = juce::DocumentWindow::getContentComponentBorder();
    if (getMenuBarComponent() != nullptr)
        border.setTop(border.getTop() - menuBarHeight + juce::roundToInt(float(menuBarHeight) * getZoomScale()));
    return border;
}

void VREMainWindow::resized() {
    juce::DocumentWindow::resized();
    // The menu bar was placed at its size at 100 %: it is drawn zoomed from the same corner.
    if (auto* bar = getMenuBarComponent()) {
        const auto area = bar->getBounds();
        const float scale = getZoomScale();
        bar->setTransform(zoomPercent == 100 ? juce::AffineTransform()
                                             : juce::AffineTransform::scale(scale).translated(area.getPosition()));
        if (zoomPercent != 100) bar->setBounds(0, 0, int(std::ceil(float(area.getWidth()) / scale)), area.getHeight());
    }
}

juce::ApplicationCommandTarget* VREMainWindow::getNextCommandTarget() {
    if (state == StateEditor) return &editor.getCommands();
    return &connection;
}

void VREMainWindow::getAllCommands(juce::Array<juce::CommandID>& commands) {
    commands.addArray({VRECommandIDCloseWindow, VRECommandIDKeyboardShortcuts, VRECommandIDAbout});
}

void VREMainWindow::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
    switch (commandID) {
        case VRECommandIDCloseWindow:
            result.setInfo("Close Window", "Close the editor window", "File", 0);
            result.addDefaultKeypress('w', juce::ModifierKeys::commandModifier);
            break;
        case VRECommandIDKeyboardShortcuts:
            result.setInfo("Keyboard Shortcuts...", "Show every command with its keys", "Help", 0);
            break;
        case VRECommandIDAbout:
            result.setInfo("About Velorin Editor", "Show the version and the licences", "Help", 0);
            break;
        default:
            break;
    }
}

bool VREMainWindow::perform(const InvocationInfo& info) {
    switch (info.commandID) {
        case VRECommandIDCloseWindow:
            closeButtonPressed();
            return true;
        case VRECommandIDKeyboardShortcuts:
            showHelpWindow(shortcutsWindow,
                           [this] { return VREShowKeyboardShortcuts(*shared.applicationCommandManager(), this); });
            return true;
        case VRECommandIDAbout:
            showHelpWindow(aboutWindow, [this] { return VREShowAbout(this); });
            return true;
        default:
            return false;
    }
}

void VREMainWindow::showHelpWindow(juce::Component::SafePointer<juce::DialogWindow>& window,
                                   const std::function<juce::DialogWindow*()>& open) {
    // One of each: asking again brings the open one to the front.
    if (window != nullptr) {
        window->toFront(true);
        return;
    }
    window = open();
}

void VREMainWindow::ContentComponent::resized() {
    // Both screens are laid out at their zoomed size and drawn scaled to the whole area, so
    // mouse positions, popups and snapshots all go through the one transform.
    const float scale = window.getZoomScale();
    const juce::Rectangle<int> area(int(std::ceil(float(getWidth()) / scale)),
                                    int(std::ceil(float(getHeight()) / scale)));
    const auto transform = window.zoomPercent == 100 ? juce::AffineTransform() : juce::AffineTransform::scale(scale);
    for (juce::Component* screen :
         {static_cast<juce::Component*>(&window.connection), static_cast<juce::Component*>(&window.editor)}) {
        screen->setTransform(transform);
        screen->setBounds(area);
    }
}

// ---------------------------------------------------------------------------------------------
// Screenshot on request: once the window is on screen and painted, save it as PNG and quit.

class VREApplication::ScreenshotTaker : private juce::Timer {
public:
    ScreenshotTaker(VREApplication& a, juce::File f) : app(a), file(std::move(f)) { startTimer(tickMs); }

private:
    static constexpr int tickMs = 100;
    // A link that never becomes ready is pictured as it is after this long.
    static constexpr int linkPatienceMs = 10000;

    // A window that is linking to a device is pictured once the editor is ready to edit.
    bool linkStillComing(VREMainWindow& window) const {
        if (waitedMs >= linkPatienceMs) return false;
        if (window.getState() == VREMainWindow::StateConnection) return window.getConnectionComponent().isWaiting();
        return window.getState() == VREMainWindow::StateEditor &&
               !window.getEditorComponent().getHost().session().isReady();
    }

    void timerCallback() override {
        waitedMs += tickMs;
        auto* window = app.getMainWindow();
        if (window == nullptr || !window->isShowing() || window->getPeer() == nullptr) return;
        if (linkStillComing(*window)) {
            ticksShown = 0;
            return;
        }
        // A few ticks to let the first paint reach the screen before taking the picture.
        if (++ticksShown < 3) return;
        stopTimer();

        // A component drawn through OpenGL gives its last frame buffer to a snapshot, which may
        // be blank: the picture is taken in software.
        window->getEditorComponent().detachRenderer();
        const juce::Image image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
        bool written = false;
        file.deleteFile();
        if (auto stream = file.createOutputStream()) {
            juce::PNGImageFormat png;
            written = png.writeImageToStream(image, *stream);
        }
        if (!written) {
            std::fprintf(stderr, "velorin-editor: could not write the screenshot to %s\n",
                         file.getFullPathName().toRawUTF8());
            app.setApplicationReturnValue(1);
        }
        app.systemRequestedQuit();
    }

    VREApplication& app;
    juce::File file;
    int ticksShown = 0;
    int waitedMs = 0;
};

// ---------------------------------------------------------------------------------------------
// Application

VREApplication::VREApplication() = default;

VREApplication::~VREApplication() {
    commandManager.getKeyMappings()->removeChangeListener(this);
    screenshotTaker.reset();
    mainWindow.reset();
    // JUCE keeps a reference to its default look and feel: release it before deleting ours.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
    properties.closeFiles();
    // The menu bar model's own destructor would otherwise unregister from a command manager
    // that no longer exists.
    setApplicationCommandManagerToWatch(nullptr);
}

const juce::String VREApplication::getApplicationName() { return VREApplicationName; }

const juce::String VREApplication::getApplicationVersion() { return VRE_APP_VERSION; }

void VREApplication::initialise(const juce::String& commandLine) {
    properties.setStorageParameters(VRESettingsOptions());
    appearanceDidUpdate();
    commandManager.registerAllCommandsForTarget(this);
    commandManager.setFirstCommandTarget(this);
    setApplicationCommandManagerToWatch(&commandManager);

    // The ports are known before the first screen looks for them.
    const juce::StringArray args = juce::StringArray::fromTokens(commandLine, true);
    juce::String portError;
    if (!VREMidiPorts::configureFromCommandLine(args, portError)) {
        std::fprintf(stderr, "velorin-editor: %s\n", portError.toRawUTF8());
        setApplicationReturnValue(2);
        systemRequestedQuit();
        return;
    }

    mainWindow = std::make_unique<VREMainWindow>(getApplicationName(), *this);
    // Every command is registered now, with its default keys: the user's changes go on top.
    auto* mappings = commandManager.getKeyMappings();
    if (auto stored = settings()->getXmlValue(VRESettingsKeyKeyMappings)) mappings->restoreFromXml(*stored);
    mappings->addChangeListener(this);
    VREOnLoad();

    // --window-size WIDTHxHEIGHT: the window's size (within its limits), for pictures.
    const int sizeIndex = args.indexOf("--window-size");
    if (sizeIndex >= 0) {
        const juce::String size = args[sizeIndex + 1];
        const int width = size.upToFirstOccurrenceOf("x", false, false).getIntValue();
        const int height = size.fromFirstOccurrenceOf("x", false, false).getIntValue();
        if (width <= 0 || height <= 0 || !size.containsOnly("0123456789x")) {
            std::fprintf(stderr, "velorin-editor: --window-size needs WIDTHxHEIGHT\n");
            setApplicationReturnValue(2);
            systemRequestedQuit();
            return;
        }
        // Kept centred where the window was placed for its first size.
        mainWindow->setBoundsConstrained(mainWindow->getBounds().withSizeKeepingCentre(width, height));
    }

    if (args.contains("--quit-when-painted")) quitWhenPainted();

    const int screenshotIndex = args.indexOf("--screenshot");
    if (screenshotIndex >= 0) {
        const juce::String path = args[screenshotIndex + 1].unquoted();
        if (path.isEmpty()) {
            std::fprintf(stderr, "velorin-editor: --screenshot needs a file name\n");
            setApplicationReturnValue(2);
            systemRequestedQuit();
            return;
        }
        screenshotTaker =
            std::make_unique<ScreenshotTaker>(*this, juce::File::getCurrentWorkingDirectory().getChildFile(path));
    }
}

void VREApplication::quitWhenPainted() {
    // The first paint of the linked editor is reported on standard output, then the program
    // ends: a measure of the start.
    mainWindow->getEditorComponent().onReadyPainted = [this] {
        std::printf("velorin-editor: painted\n");
        std::fflush(stdout);
        juce::MessageManager::callAsync([this] { systemRequestedQuit(); });
    };
}

void VREApplication::shutdown() {
    screenshotTaker.reset();
    properties.saveIfNeeded();
}

juce::ApplicationCommandTarget* VREApplication::getNextCommandTarget() { return mainWindow.get(); }

juce::StringArray VREApplication::getMenuBarNames() { return juce::StringArray(VREMenuNames, VREMenuCount); }

juce::PopupMenu VREApplication::getMenuForIndex(int topLevelMenuIndex, const juce::String&) {
    // Open Recent lists what the settings hold now.
    if (topLevelMenuIndex == 0 && mainWindow != nullptr) {
        const juce::PopupMenu recent = mainWindow->getEditorComponent().getFiles().openRecentMenu();
        return VREBuildMenu(commandManager, topLevelMenuIndex, &recent);
    }
    return VREBuildMenu(commandManager, topLevelMenuIndex);
}

juce::PropertiesFile* VREApplication::settings() { return properties.getUserSettings(); }

void VREApplication::changeListenerCallback(juce::ChangeBroadcaster*) {
    // The mappings also announce their own building: nothing is written until a key differs
    // from its default, and a return to the defaults removes the entry.
    const auto changes = commandManager.getKeyMappings()->createXml(true);
    if (changes != nullptr && changes->getNumChildElements() > 0)
        settings()->setValue(VRESettingsKeyKeyMappings, changes.get());
    else if (settings()->containsKey(VRESettingsKeyKeyMappings))
        settings()->removeValue(VRESettingsKeyKeyMappings);
}

void VREApplication::appearanceDidUpdate() {
    // Read clamped: a stored value out of range draws light even where the system is dark.
    const VREAppearance appearance = VRESettingsReadAppearance(*settings());
    const VREColourScheme scheme{VREColourSchemeModeFromAppearance(appearance), colour};

    // Install the new one before letting the old one go: JUCE still refers to the old default.
    auto newLookAndFeel = MakeVRELookAndFeel(scheme);
    juce::LookAndFeel::setDefaultLookAndFeel(newLookAndFeel.get());
    lookAndFeel = std::move(newLookAndFeel);
    if (mainWindow != nullptr) mainWindow->lookAndFeelChanged();
}

void VREApplication::zoomDidUpdate() {
    if (mainWindow != nullptr) mainWindow->applyZoom();
}

int VREApplication::largestZoomPercent() {
    return mainWindow != nullptr ? mainWindow->largestZoomPercent() : VREZoomDefaultPercent;
}

void VREApplication::setColourSchemeColor(VREColourSchemeColor newColour) {
    if (newColour == colour) return;
    colour = newColour;
    appearanceDidUpdate();
}

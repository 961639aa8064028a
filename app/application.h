#pragma once

#include "app/connection_component.h"
#include "app/editor_component.h"
#include "views/style/lookandfeel.h"
#include "app/shared.h"

#include <cstdint>
#include <functional>
#include <memory>

// The single main window: the connection screen until a device answers, then the editor.
class VREMainWindow : public juce::DocumentWindow, public juce::ApplicationCommandTarget {
public:
    // StateNone holds only until the constructor's first setState; that first switch is what lets
    // the connection screen try to connect by itself.
    enum State : std::uint8_t {
        StateNone = 0,
        StateConnection = 1,
        StateEditor = 2,
    };

    VREMainWindow(const juce::String& title, VREShared& shared);
    ~VREMainWindow() override;

    // Stops and hides the old screen, records the new state, then starts the new screen. The state
    // is recorded before the start because editor.start() can fail and call back into
    // setState(StateConnection); the outer call then sees the changed state and returns. Asking
    // for the current state does nothing.
    void setState(State newState);
    State getState() const { return state; }

    VREConnectionComponent& getConnectionComponent() { return connection; }
    VREEditorComponent& getEditorComponent() { return editor; }

    // Asks first when the editor holds an edited patch (see VREEditorDialogs).
    void closeButtonPressed() override;
    // The editor's title while it shows, the application's name otherwise.
    void updateTitle();
    void activeWindowStatusChanged() override;
    void lookAndFeelChanged() override;

    // The zoom: the window's contents and menu bar drawn larger or smaller by a transform,
    // the window's minimum size scaled with it. applyZoom takes the stored zoom, as far as
    // the screen has room for (largestZoomPercent), and keeps the window on the screen.
    void applyZoom();
    int largestZoomPercent() const;
    int getZoomPercent() const { return zoomPercent; }
    float getZoomScale() const { return float(zoomPercent) / 100.0f; }
    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // The Help menu's windows, while they are open.
    juce::DialogWindow* getShortcutsWindow() { return shortcutsWindow; }
    juce::DialogWindow* getAboutWindow() { return aboutWindow; }

    // Holds both screens and gives each its whole area; only the current one is visible.
    class ContentComponent : public juce::Component {
    public:
        explicit ContentComponent(VREMainWindow& owner) : window(owner) {}
        void resized() override;

    private:
        VREMainWindow& window;
    };

private:
    void showHelpWindow(juce::Component::SafePointer<juce::DialogWindow>& window,
                        const std::function<juce::DialogWindow*()>& open);

    VREShared& shared;
    juce::Component::SafePointer<juce::DialogWindow> shortcutsWindow;
    juce::Component::SafePointer<juce::DialogWindow> aboutWindow;
    VREConnectionComponent connection;
    VREEditorComponent editor;
    ContentComponent content;
    State state = StateNone;
    int menuBarHeight = 0; // at 100 %
    int zoomPercent = 100;
};

class VREApplication : public juce::JUCEApplication,
                       public juce::MenuBarModel,
                       public VREShared,
                       private juce::ChangeListener {
public:
    VREApplication();
    ~VREApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // An unusable port option sets return value 2 and asks to quit before the window is made, so
    // getMainWindow() can still be null afterwards.
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

    // No commands of its own: the chain goes on to the main window.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>&) override {}
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform(const InvocationInfo&) override { return false; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int, int) override {}

    juce::PropertiesFile* settings() override;
    juce::ApplicationCommandManager* applicationCommandManager() override { return &commandManager; }
    juce::MenuBarModel* menuBarModel() override { return this; }
    void appearanceDidUpdate() override;
    void setColourSchemeColor(VREColourSchemeColor colour) override;
    void zoomDidUpdate() override;
    int largestZoomPercent() override;

    VREMainWindow* getMainWindow() { return mainWindow.get(); }
    VRELookAndFeelBase* getLookAndFeel() { return lookAndFeel.get(); }
    VREColourSchemeColor getColourSchemeColor() const { return colour; }

private:
    class ScreenshotTaker;
    void quitWhenPainted();

    // Changed keys are stored as they change.
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // Must outlive the window, whose destructor still removes its key listener from here.
    juce::ApplicationCommandManager commandManager;
    juce::ApplicationProperties properties;
    std::unique_ptr<VRELookAndFeelBase> lookAndFeel;
    std::unique_ptr<VREMainWindow> mainWindow;
    VREColourSchemeColor colour = VREColourSchemeColorGrey;
    std::unique_ptr<ScreenshotTaker> screenshotTaker;
};

#pragma once
// The editor's commands as a command target of their own: one table, a row per command
// with its texts, category, default key, when it is enabled and ticked, and what it does.
// They act on the link's host (the core's queries and operations, the settings) and on what
// only the screen does (dialogs, the clipboard, files, what it shows).
#include "app/session_host.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VREEditorDialogs;
class VREEditorFiles;
class VREEditorLibrary;

// What the commands ask of the screen.
class VREEditorScreenActions {
public:
    // The clipboard and the rename prompt.
    virtual VREEditorDialogs& editorDialogs() = 0;
    virtual VREEditorFiles& editorFiles() = 0;
    virtual VREEditorLibrary& editorLibrary() = 0;
    // Each is written to the settings, then the screen follows.
    virtual void setShowsPresenter(bool on) = 0;
    virtual void setUsesSoftwareRenderer(bool on) = 0;
    // OpenGL found only a software rasteriser, so the screen draws in software.
    virtual bool rendersInSoftwareForRasteriser() const = 0;
    // The Explore window, shown and brought to the front; a mutation drawn anew with its
    // settings (the window's defaults before it was first shown).
    virtual void showExplore() = 0;
    virtual bool mutateAgain() = 0;
    virtual void setShowsLibrary(bool on) = 0;

protected:
    ~VREEditorScreenActions() = default;
};

// The rendering item's name while OpenGL found only a software rasteriser.
inline constexpr char VRERenderingFallbackName[] = "OpenGL (software rasteriser found: using software rendering)";

class VREEditorCommands : public juce::ApplicationCommandTarget {
public:
    VREEditorCommands(VREShared& shared, VRESessionHost& host, VREEditorScreenActions& screen);

    // One row of the table (null enabled: always enabled; null ticked: never ticked).
    struct Command {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        const char* category;
        int key; // 0: no default key
        int modifiers;
        bool (*enabled)(const VREEditorCommands&);
        bool (*ticked)(const VREEditorCommands&);
        void (*perform)(VREEditorCommands&);
    };
    // The editor's commands in the order they are registered.
    static const Command* findCommand(juce::CommandID id);

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

private:
    static const Command table[];
    static const int tableSize;

    static bool ready(const VREEditorCommands& c) { return c.session().isReady(); }
    const VRESession& session() const { return host.session(); }
    VRESession& session() { return host.session(); }
    VREEditorSettings settings() const { return host.settings(); }
    // The focused module, when the patch has a module there.
    bool focusedModuleExists() const;
    void setAppearance(VREAppearance appearance);
    void setLeavePolicy(VRELeavePolicy policy);

    VREShared& shared;
    VRESessionHost& host;
    VREEditorScreenActions& screen;
};

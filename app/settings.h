#pragma once

#include "views/style/colour_scheme.h"

#include "session/recent_files.h"
#include "session/session.h"

#include <juce_data_structures/juce_data_structures.h>

// Keys of the user settings file.
inline constexpr char VRESettingsKeyMIDIInputPort[] = "MIDIInputPort";
inline constexpr char VRESettingsKeyMIDIOutputPort[] = "MIDIOutputPort";
inline constexpr char VRESettingsKeyMIDIInputPortName[] = "MIDIInputPortName";
inline constexpr char VRESettingsKeyMIDIOutputPortName[] = "MIDIOutputPortName";
inline constexpr char VRESettingsKeyUseSoftwareRenderer[] = "UseSoftwareRenderer";
inline constexpr char VRESettingsKeyFeedbackFreezeWhenInactive[] = "FeedbackFreezeWhenInactive";
inline constexpr char VRESettingsKeyFeedbackSpeed[] = "FeedbackSpeed";
inline constexpr char VRESettingsKeyAppearance[] = "Appearance";
inline constexpr char VRESettingsKeyShowPresenter[] = "ShowPresenter";
inline constexpr char VRESettingsKeyRemoteFollowsFocus[] = "RemoteFollowsFocus";
inline constexpr char VRESettingsKeyShowLibrary[] = "ShowLibrary";
inline constexpr char VRESettingsKeyKeepEveryPatch[] = "KeepEveryPatchInLibrary";
inline constexpr char VRESettingsKeyAskOnlyWhenDeviceAsks[] = "AskBeforeLeavingOnlyWhenDeviceAsks";
inline constexpr char VRESettingsKeyLastScreenWasSettings[] = "LastScreenWasSettings";
// File > Open Recent and the folder each kind of file was last chosen in (recent_files.h).
inline constexpr char VRESettingsKeyRecentFiles[] = "RecentFiles";
inline constexpr char VRESettingsKeyLastFolders[] = "LastFolders";
// The user's changes to the default keys (differences only).
inline constexpr char VRESettingsKeyKeyMappings[] = "KeyMappings";

enum VREAppearance : int {
    VREAppearanceAutomatic = 0,
    VREAppearanceLight = 1,
    VREAppearanceDark = 2,
};

enum VREFeedbackSpeed : int {
    VREFeedbackSpeedNormal = 0,
    VREFeedbackSpeedSlow = 1,
    VREFeedbackSpeedOff = 2,
};

// Name of the application, of its settings file and of its window.
inline constexpr char VREApplicationName[] = "Velorin Editor";

// Where and how the settings are stored.
juce::PropertiesFile::Options VRESettingsOptions();

// Stored values outside 0..2 read as light.
VREAppearance VRESettingsReadAppearance(const juce::PropertySet& settings);
// Stored values outside 0..2 (a negative one included) read as off.
VREFeedbackSpeed VRESettingsReadFeedbackSpeed(const juce::PropertySet& settings);

// Light for 1, dark for 2; anything else follows the system where it reports a preference,
// else light.
VREColourSchemeMode VREColourSchemeModeFromAppearance(int appearance, bool systemSupportsMode,
                                                      VREColourSchemeMode systemMode);
// The same with this platform's answers.
VREColourSchemeMode VREColourSchemeModeFromAppearance(int appearance);

// The user's settings as typed values over the properties file. Each value is read from
// the file on every use, so the file stays the one truth; without a file (none could be
// opened) every value reads as its default and a change goes nowhere.
class VREEditorSettings {
public:
    explicit VREEditorSettings(juce::PropertiesFile* file) : store(file) {}

    VREFeedbackSpeed feedbackSpeed() const;
    void setFeedbackSpeed(VREFeedbackSpeed speed);
    bool feedbackFreezesWhenInactive() const;
    void setFeedbackFreezesWhenInactive(bool on);
    bool remoteFollowsFocus() const;
    void setRemoteFollowsFocus(bool on);
    // The device's display under the bank list.
    bool showsPresenter() const;
    void setShowsPresenter(bool on);
    // The Library panel in the bank column's place.
    bool showsLibrary() const;
    void setShowsLibrary(bool on);
    // Every patch that passes through the editor goes into the library (on unless turned off).
    bool keepsEveryPatch() const;
    void setKeepsEveryPatch(bool on);
    // "Ask before leaving an edited patch": always (the default), or only when the device asks.
    VRELeavePolicy leavePolicy() const;
    void setLeavePolicy(VRELeavePolicy policy);
    // Hardware rendering through OpenGL unless this is set.
    bool usesSoftwareRenderer() const;
    void setUsesSoftwareRenderer(bool on);
    VREAppearance appearance() const;
    void setAppearance(VREAppearance value);

    // The chosen MIDI port of each direction: its identifier, and its name to find it again
    // under another identifier. Empty when none was chosen.
    struct Port {
        juce::String identifier;
        juce::String name;
    };
    Port port(bool input) const;
    void choosePort(bool input, const juce::String& identifier, const juce::String& name);

    // File > Open Recent, most recent first.
    VRERecentFiles recentFiles() const;
    void setRecentFiles(const VRERecentFiles& files);
    // A patch or bank file was opened or written: it goes first in Open Recent.
    void addRecentFile(const std::string& path, VREFileKind kind);
    // The folder each kind of file was last chosen in.
    VRELastFolders lastFolders() const;
    // A file of this kind was chosen: the next chooser for the kind starts in its folder.
    void folderWasUsed(const std::string& path, VREFileKind kind);
    // Where a chooser for the kind starts: the last folder used for it while it exists, else
    // ~/Documents, else the home folder.
    std::string chooserFolder(VREFileKind kind) const;

    // What the core reads.
    VRESessionSettings sessionSettings() const;

private:
    bool flag(const char* key) const;
    void setFlag(const char* key, bool on);

    juce::PropertiesFile* store;
};

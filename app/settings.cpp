/*
 * Turns the application's stored properties into typed values and back, and works out the light or
 * dark mode from the appearance setting. The store may be null: getters then return defaults and
 * setters do nothing. Values are read from the store on every call, so a getter sees what a setter
 * has just written, even through another VREEditorSettings on the same store. Recent files and
 * last folders are each kept as one text, which is read, changed and written back whole.
 */
#include "app/settings.h"

#include "app/platform.h"

// JUCE derives the file's location from these fields together, so changing one makes existing
// settings seem lost. The Library subfolder matters on macOS only.
juce::PropertiesFile::Options VRESettingsOptions() {
    juce::PropertiesFile::Options options;
    options.applicationName = VREApplicationName;
    options.filenameSuffix = ".xml";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

VREAppearance VRESettingsReadAppearance(const juce::PropertySet& settings) {
    // A missing key gives automatic, but a number outside the range gives light. The check relies
    // on automatic being the lowest enumerator and dark the highest; a new one beyond them would
    // be read as light.
    const int value = settings.getIntValue(VRESettingsKeyAppearance, VREAppearanceAutomatic);
    if (value < VREAppearanceAutomatic || value > VREAppearanceDark) return VREAppearanceLight;
    return static_cast<VREAppearance>(value);
}

VREFeedbackSpeed VRESettingsReadFeedbackSpeed(const juce::PropertySet& settings) {
    const int value = settings.getIntValue(VRESettingsKeyFeedbackSpeed, VREFeedbackSpeedNormal);
    // Missing and invalid differ here too: no stored value means normal speed, while an
    // out-of-range number turns feedback off. The check comes before the cast so that no undefined
    // enumerator gets through.
    if (value < VREFeedbackSpeedNormal || value > VREFeedbackSpeedOff) return VREFeedbackSpeedOff;
    return static_cast<VREFeedbackSpeed>(value);
}

VREColourSchemeMode VREColourSchemeModeFromAppearance(int appearance, bool systemSupportsMode,
                                                      VREColourSchemeMode systemMode) {
    switch (appearance) {
        case VREAppearanceLight:
            return VREColourSchemeModeLight;
        case VREAppearanceDark:
            return VREColourSchemeModeDark;
        // Takes automatic and any other number, since the parameter is a plain int. With system
        // support and a dark system the result is dark; without support it is light, whatever
        // systemMode says.
        default:
            return systemSupportsMode ? systemMode : VREColourSchemeModeLight;
    }
}

VREColourSchemeMode VREColourSchemeModeFromAppearance(int appearance) {
    // Only ask the platform when the answer matters: the query may start a helper process.
    if (appearance == VREAppearanceLight || appearance == VREAppearanceDark)
        return VREColourSchemeModeFromAppearance(appearance, false, VREColourSchemeModeLight);
    // The system's mode is queried only when it is supported; the light value passed otherwise is
    // a filler that the three-argument version ignores.
    const bool supported = VRESupportsSystemColourSchemeMode();
    return VREColourSchemeModeFromAppearance(appearance, supported,
                                             supported ? VRESystemColourSchemeMode() : VREColourSchemeModeLight);
}

// ---------------------------------------------------------------------------
// Typed settings

bool VREEditorSettings::flag(const char* key) const { return store != nullptr && store->getBoolValue(key, false); }

// Shared by the boolean setters. Its counterpart flag reads a missing key as false, so a setting
// that should start as true needs its own getter.
void VREEditorSettings::setFlag(const char* key, bool on) {
    if (store != nullptr) store->setValue(key, juce::var(on));
}

VREFeedbackSpeed VREEditorSettings::feedbackSpeed() const {
    return store != nullptr ? VRESettingsReadFeedbackSpeed(*store) : VREFeedbackSpeedNormal;
}

void VREEditorSettings::setFeedbackSpeed(VREFeedbackSpeed speed) {
    // Stored as the enumerator's number, so renumbering the enum would change the meaning of
    // settings already saved.
    if (store != nullptr) store->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(speed)));
}

bool VREEditorSettings::feedbackFreezesWhenInactive() const { return flag(VRESettingsKeyFeedbackFreezeWhenInactive); }

void VREEditorSettings::setFeedbackFreezesWhenInactive(bool on) {
    setFlag(VRESettingsKeyFeedbackFreezeWhenInactive, on);
}

bool VREEditorSettings::remoteFollowsFocus() const { return flag(VRESettingsKeyRemoteFollowsFocus); }

void VREEditorSettings::setRemoteFollowsFocus(bool on) { setFlag(VRESettingsKeyRemoteFollowsFocus, on); }

bool VREEditorSettings::showsPresenter() const { return flag(VRESettingsKeyShowPresenter); }

void VREEditorSettings::setShowsPresenter(bool on) { setFlag(VRESettingsKeyShowPresenter, on); }

bool VREEditorSettings::showsLibrary() const { return flag(VRESettingsKeyShowLibrary); }

void VREEditorSettings::setShowsLibrary(bool on) { setFlag(VRESettingsKeyShowLibrary, on); }

bool VREEditorSettings::keepsEveryPatch() const {
    // Read without flag because this setting defaults to true, both for a missing key and for a
    // null store.
    return store == nullptr || store->getBoolValue(VRESettingsKeyKeepEveryPatch, true);
}

void VREEditorSettings::setKeepsEveryPatch(bool on) { setFlag(VRESettingsKeyKeepEveryPatch, on); }

VRELeavePolicy VREEditorSettings::leavePolicy() const {
    // The key records the exception, so a missing key or a null store gives the policy that always
    // asks.
    return flag(VRESettingsKeyAskOnlyWhenDeviceAsks) ? VRELeavePolicy::whenDeviceAsks : VRELeavePolicy::always;
}

void VREEditorSettings::setLeavePolicy(VRELeavePolicy policy) {
    setFlag(VRESettingsKeyAskOnlyWhenDeviceAsks, policy == VRELeavePolicy::whenDeviceAsks);
}

bool VREEditorSettings::usesSoftwareRenderer() const { return flag(VRESettingsKeyUseSoftwareRenderer); }

void VREEditorSettings::setUsesSoftwareRenderer(bool on) { setFlag(VRESettingsKeyUseSoftwareRenderer, on); }

VREAppearance VREEditorSettings::appearance() const {
    // A null store gives automatic, the same as a store without the key.
    return store != nullptr ? VRESettingsReadAppearance(*store) : VREAppearanceAutomatic;
}

void VREEditorSettings::setAppearance(VREAppearance value) {
    if (store != nullptr) store->setValue(VRESettingsKeyAppearance, juce::var(int(value)));
}

VREEditorSettings::Port VREEditorSettings::port(bool input) const {
    // An empty identifier stands for no port chosen, also when the key is missing;
    // VRESessionHost::start then returns false.
    if (store == nullptr) return {};
    return {store->getValue(input ? VRESettingsKeyMIDIInputPort : VRESettingsKeyMIDIOutputPort),
            store->getValue(input ? VRESettingsKeyMIDIInputPortName : VRESettingsKeyMIDIOutputPortName)};
}

void VREEditorSettings::choosePort(bool input, const juce::String& identifier, const juce::String& name) {
    if (store == nullptr) return;
    // Identifier and name are written together so that the name never belongs to an earlier
    // choice. The session host opens and looks up ports by the identifier alone.
    store->setValue(input ? VRESettingsKeyMIDIInputPort : VRESettingsKeyMIDIOutputPort, identifier);
    store->setValue(input ? VRESettingsKeyMIDIInputPortName : VRESettingsKeyMIDIOutputPortName, name);
}

VRERecentFiles VREEditorSettings::recentFiles() const {
    if (store == nullptr) return {};
    return VRERecentFiles::fromText(store->getValue(VRESettingsKeyRecentFiles).toStdString());
}

void VREEditorSettings::setRecentFiles(const VRERecentFiles& files) {
    // Converted explicitly from UTF-8, because paths may hold characters outside ASCII. JUCE
    // copies the text, so the temporary string may end with this statement.
    if (store != nullptr) store->setValue(VRESettingsKeyRecentFiles, juce::String::fromUTF8(files.toText().c_str()));
}

// Needs no null check of its own: with a null store the file is added to an empty list, which
// setRecentFiles then discards.
void VREEditorSettings::addRecentFile(const std::string& path, VREFileKind kind) {
    VRERecentFiles files = recentFiles();
    files.add(path, kind);
    setRecentFiles(files);
}

VRELastFolders VREEditorSettings::lastFolders() const {
    if (store == nullptr) return {};
    return VRELastFolders::fromText(store->getValue(VRESettingsKeyLastFolders).toStdString());
}

void VREEditorSettings::folderWasUsed(const std::string& path, VREFileKind kind) {
    // Checked here because this method writes to the store directly instead of through a setter
    // that checks.
    if (store == nullptr) return;
    VRELastFolders folders = lastFolders();
    folders.usedFile(path, kind);
    store->setValue(VRESettingsKeyLastFolders, juce::String::fromUTF8(folders.toText().c_str()));
}

std::string VREEditorSettings::chooserFolder(VREFileKind kind) const {
    // With nothing stored the folders are empty, and the home folder is all startFolder has to go
    // on.
    return lastFolders().startFolder(kind, VREHomeFolder());
}

// Returns a copy of the values as they are now; later changes do not reach it, so the session host
// builds a new one each time the core asks. With a null store it holds normal speed and three
// false flags; a stored speed out of range arrives as off.
VRESessionSettings VREEditorSettings::sessionSettings() const {
    VRESessionSettings result;
    result.feedbackSpeed = feedbackSpeed();
    result.feedbackFreezesWhenInactive = feedbackFreezesWhenInactive();
    result.remoteFollowsFocus = remoteFollowsFocus();
    result.showsPresenter = showsPresenter();
    return result;
}

#include "app/settings.h"

#include "app/platform.h"

juce::PropertiesFile::Options VRESettingsOptions() {
    juce::PropertiesFile::Options options;
    options.applicationName = VREApplicationName;
    options.filenameSuffix = ".xml";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

VREAppearance VRESettingsReadAppearance(const juce::PropertySet& settings) {
    const int value = settings.getIntValue(VRESettingsKeyAppearance, VREAppearanceAutomatic);
    if (value < VREAppearanceAutomatic || value > VREAppearanceDark) return VREAppearanceLight;
    return static_cast<VREAppearance>(value);
}

VREFeedbackSpeed VRESettingsReadFeedbackSpeed(const juce::PropertySet& settings) {
    const int value = settings.getIntValue(VRESettingsKeyFeedbackSpeed, VREFeedbackSpeedNormal);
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
        default:
            return systemSupportsMode ? systemMode : VREColourSchemeModeLight;
    }
}

VREColourSchemeMode VREColourSchemeModeFromAppearance(int appearance) {
    // Only ask the platform when the answer matters: the query may start a helper process.
    if (appearance == VREAppearanceLight || appearance == VREAppearanceDark)
        return VREColourSchemeModeFromAppearance(appearance, false, VREColourSchemeModeLight);
    const bool supported = VRESupportsSystemColourSchemeMode();
    return VREColourSchemeModeFromAppearance(appearance, supported,
                                             supported ? VRESystemColourSchemeMode() : VREColourSchemeModeLight);
}

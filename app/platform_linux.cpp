#include "app/platform.h"

#if defined(__linux__) || defined(__FreeBSD__)
// The X11 window system's internals, to see whether a settings manager is there.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

void VREOnLoad() {}

bool VRESupportsSystemColourSchemeMode() {
    // JUCE reads the desktop's theme name from the XSETTINGS manager, or failing that from
    // gsettings; without either there is no preference to follow.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (windowSystem->getXSettings() != nullptr) return true;
    return juce::File("/usr/bin/gsettings").existsAsFile();
}

VREColourSchemeMode VRESystemColourSchemeMode() {
    return juce::Desktop::getInstance().isDarkModeActive() ? VREColourSchemeModeDark : VREColourSchemeModeLight;
}

const char* VRESystemFontName() { return nullptr; }

#else

void VREOnLoad() {}
bool VRESupportsSystemColourSchemeMode() { return false; }
VREColourSchemeMode VRESystemColourSchemeMode() { return VREColourSchemeModeLight; }
const char* VRESystemFontName() { return nullptr; }

#endif

#pragma once

#include "views/style/colour_scheme.h"

// Per-platform glue.

// Called once at the end of start-up, after the main window exists.
void VREOnLoad();
// Whether the system reports a light or dark preference.
bool VRESupportsSystemColourSchemeMode();
// The system's current preference (meaningful only where supported).
VREColourSchemeMode VRESystemColourSchemeMode();
// Name of the system's user-interface font, or null when there is none to report.
const char* VRESystemFontName();

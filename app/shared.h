#pragma once

#include "views/style/colour_scheme.h"
#include "views/common/timer.h"

#include <juce_gui_extra/juce_gui_extra.h>

// The services that live as long as the process, as the screens see them.
// A pure interface: screens hold a reference and use nothing else of the application.
class VREShared {
public:
    virtual juce::PropertiesFile* settings() = 0;
    virtual juce::ApplicationCommandManager* applicationCommandManager() = 0;
    virtual juce::MenuBarModel* menuBarModel() = 0;
    // Rebuilds the look and feel from the stored appearance and the current accent colour.
    virtual void appearanceDidUpdate() = 0;
    // Sets the accent colour; rebuilds the look and feel only when it changes.
    virtual void setColourSchemeColor(VREColourSchemeColor colour) = 0;
    // Zooms the window to the stored zoom, as far as its screen has room for.
    virtual void zoomDidUpdate() = 0;
    // The largest zoom in percent at which the window's minimum size fits its screen.
    virtual int largestZoomPercent() = 0;

protected:
    ~VREShared() = default;
};

/*
 * Tracks in shown whether this view put up help, so that hide() asks the editor to take back only
 * help shown from here.
 */
#include "views/common/hover_help.h"

void VREHoverHelp::setHelp(const juce::String& t, const juce::String& x) {
    title = t;
    text = x;
}

void VREHoverHelp::setActive(bool a) {
    if (!a) hide();
    active = a;
}

void VREHoverHelp::hide() {
    if (!shown) return;
    shown = false;
    editor.hideHelp();
}

void VREHoverHelp::enter() {
    if (!active || !view.isEnabled()) return;
    shown = true;
    editor.showHelp(title, text);
}

void VREHoverHelp::exit() {
    if (view.isEnabled()) hide();
}

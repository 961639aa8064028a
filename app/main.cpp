// Entry point of velorin-editor.
#include "app/application.h"

#include <cstdio>
#include <cstdlib>

namespace {
juce::JUCEApplicationBase* createApplication() { return new VREApplication(); }

bool hasDisplay() {
#if JUCE_LINUX || JUCE_BSD
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none, just like one that is not set.
    return display != nullptr && *display != '\0';
#else
    return true;
#endif
}
} // namespace

int main(int argc, char* argv[]) {
    // Checked before the framework starts, so that a missing display ends in a readable message
    // and exit status 2.
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "velorin-editor: no display (DISPLAY is not set), so the window cannot open.\n"
                     "Run it under a virtual display instead, for example:\n"
                     "  xvfb-run -a -s '-screen 0 1920x1080x24' %s --screenshot editor.png\n",
                     argc > 0 ? argv[0] : "velorin-editor");
        return 2;
    }
    // Must be set before the framework's main runs, since that calls it to create the application
    // object.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

// Test entry: runs every test with HOME in a fresh temporary folder, so settings never touch
// the real home folder, and with JUCE's tolerant X error handlers in place.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
juce::JUCEApplicationBase* noApplication() { return nullptr; }

std::string makeTemporaryHome() {
    char pattern[] = "/tmp/vre-app-tests-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string home = makeTemporaryHome();
    if (home.empty()) {
        std::fprintf(stderr, "cannot create a temporary home folder\n");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    // The patch library goes under the temporary home too.
    unsetenv("XDG_DATA_HOME");
    // JUCE installs its X error handlers only when it believes it runs an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::File(home).deleteRecursively();
    return result;
}

#pragma once
// Files and folders of a test under the temporary folder, named for the process: ctest runs
// tests as parallel processes, and a name that is merely unused when two of them look would be
// shared by both.
#include <juce_core/juce_core.h>

#include <unistd.h>

inline juce::File VRETestTempFile(const juce::String& stem, const juce::String& suffix) {
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getNonexistentChildFile(stem + "-" + juce::String(static_cast<int>(getpid())), suffix);
}

#pragma once
// Runs the message loop for a while, as the window and link tests (and the benchmarks) need:
// the framework's runDispatchLoopUntil exists only with modal loops, and the editor is built
// without them.
#include <juce_events/juce_events.h>

namespace juce {
// One step of the framework's own loop (its Linux messaging); false when nothing was waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

inline void VRERunMessageLoopFor(int milliseconds) {
    const juce::int64 end = juce::Time::currentTimeMillis() + milliseconds;
    while (juce::Time::currentTimeMillis() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true)) juce::Thread::sleep(1);
}

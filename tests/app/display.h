#pragma once
// Window tests need an X display; without one (not under xvfb-run) they are skipped, not failed.
#include <gtest/gtest.h>

#include <cstdlib>

inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

#define REQUIRE_DISPLAY() \
    if (!haveDisplay()) GTEST_SKIP() << "needs a display: run under xvfb-run"

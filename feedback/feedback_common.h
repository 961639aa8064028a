// Shared vocabulary of the feedback widgets' state: the colour roles a widget paints with
// (the views map them to the look and feel's colour IDs) and plain rectangles.
#pragma once

#include <cstdint>

enum class feedback_colour : uint8_t {
    accent_dark,
    accent_dark_text,
    accent_light,
    accent_light_text,
    bar,
    outline,
    text,
};

struct feedback_rect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct feedback_irect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int centre_y() const { return y + h / 2; }
};

inline bool operator==(const feedback_irect& a, const feedback_irect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

struct feedback_point {
    float x = 0, y = 0;
};

#pragma once
// Integer points and rectangles for the plain layout rules: the few operations the layouts
// use, with the framework's meaning (a rectangle is x, y, width, height; taking a strip off
// a side shrinks it), so the rules build and run without JUCE. Components convert at the
// boundary (VREToJuce and VREFromJuce in views/common/geometry_juce.h).

#include <algorithm>

struct VREPoint {
    int x = 0;
    int y = 0;

    constexpr VREPoint() = default;
    constexpr VREPoint(int px, int py) : x(px), y(py) {}

    friend bool operator==(VREPoint a, VREPoint b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(VREPoint a, VREPoint b) { return !(a == b); }
    friend VREPoint operator+(VREPoint a, VREPoint b) { return {a.x + b.x, a.y + b.y}; }
    friend VREPoint operator-(VREPoint a, VREPoint b) { return {a.x - b.x, a.y - b.y}; }
};

struct VRERect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr VRERect() = default;
    constexpr VRERect(int rx, int ry, int rw, int rh) : x(rx), y(ry), w(rw), h(rh) {}

    int right() const { return x + w; }
    int bottom() const { return y + h; }
    VREPoint position() const { return {x, y}; }
    bool isEmpty() const { return w <= 0 || h <= 0; }
    // True when r lies wholly inside.
    bool contains(const VRERect& r) const {
        return r.x >= x && r.y >= y && r.right() <= right() && r.bottom() <= bottom();
    }

    // Each removes a strip of at most the whole size from one side and returns it.
    VRERect removeFromTop(int n) {
        n = std::clamp(n, 0, h);
        const VRERect strip{x, y, w, n};
        y += n;
        h -= n;
        return strip;
    }
    VRERect removeFromBottom(int n) {
        n = std::clamp(n, 0, h);
        h -= n;
        return {x, y + h, w, n};
    }
    VRERect removeFromLeft(int n) {
        n = std::clamp(n, 0, w);
        const VRERect strip{x, y, n, h};
        x += n;
        w -= n;
        return strip;
    }
    VRERect removeFromRight(int n) {
        n = std::clamp(n, 0, w);
        w -= n;
        return {x + w, y, n, h};
    }
    // Smaller by dx on the left and right and dy on the top and bottom (never negative).
    VRERect reduced(int dx, int dy) const {
        const int nw = std::max(0, w - 2 * dx), nh = std::max(0, h - 2 * dy);
        return {x + dx, y + dy, nw, nh};
    }
    // Moved to lie inside area, cut to its size; one larger than area keeps its far edge on
    // area's far edge (as the framework does).
    VRERect constrainedWithin(const VRERect& area) const {
        const auto place = [](int v, int low, int high) { return v < low ? low : (high < v ? high : v); };
        return {place(x, area.x, area.right() - w), place(y, area.y, area.bottom() - h), std::min(w, area.w),
                std::min(h, area.h)};
    }

    friend bool operator==(const VRERect& a, const VRERect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }
    friend bool operator!=(const VRERect& a, const VRERect& b) { return !(a == b); }
};

/*
 * Converts points and rectangles field by field in both directions, keeping width and height as
 * they are, so a round trip changes nothing.
 */
#pragma once
// The plain layout geometry at the framework's boundary.

#include "views/common/geometry.h"

#include <juce_graphics/juce_graphics.h>

inline juce::Rectangle<int> VREToJuce(const VRERect& r) { return {r.x, r.y, r.w, r.h}; }
inline juce::Point<int> VREToJuce(VREPoint p) { return {p.x, p.y}; }
inline VRERect VREFromJuce(const juce::Rectangle<int>& r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }
inline VREPoint VREFromJuce(juce::Point<int> p) { return {p.x, p.y}; }

/*
 * Tries the sides of the pointer in a fixed order and takes the first with room, then slides the
 * menu along the other axis to keep it inside the area. The release rule is independent of this: a
 * one-byte mask records the presses it is told of, and a release reads and clears its own bit.
 */
#include "views/menus/menu_placement.h"

#include <algorithm>

namespace {

// start moved so that [start, start + size) lies in [low, high) where it can; a size larger
// than the range starts at low.
int constrained(int start, int size, int low, int high) { return std::max(low, std::min(start, high - size)); }

} // namespace

VREMenuPlacement VREPlaceMenu(VREPoint p, VREPoint size, VRERect area, int gap) {
    const int w = std::min(std::max(0, size.x), area.w);
    const int h = std::min(std::max(0, size.y), area.h);
    gap = std::max(0, gap);
    VREMenuPlacement out;
    const int rightX = p.x + 1 + gap; // the pointer's pixel is p; the menu starts past it
    const int leftX = p.x - gap - w;
    const int belowY = p.y + 1 + gap;
    const int aboveY = p.y - gap - h;
    // In an area 800 wide from 0, a menu 200 wide at p.x 790 with gap 4 would span 795 to 995, so
    // it goes left, from 586 to 786.
    if (rightX + w <= area.right() && rightX >= area.x) {
        out.bounds = {rightX, constrained(belowY, h, area.y, area.bottom()), w, h};
        out.side = VREMenuSide::right;
    } else if (leftX >= area.x && leftX + w <= area.right()) {
        out.bounds = {leftX, constrained(belowY, h, area.y, area.bottom()), w, h};
        out.side = VREMenuSide::left;
    } else if (belowY + h <= area.bottom() && belowY >= area.y) {
        out.bounds = {constrained(rightX, w, area.x, area.right()), belowY, w, h};
        out.side = VREMenuSide::below;
    } else if (aboveY >= area.y && aboveY + h <= area.bottom()) {
        out.bounds = {constrained(rightX, w, area.x, area.right()), aboveY, w, h};
        out.side = VREMenuSide::above;
    } else {
        out.bounds = {constrained(rightX, w, area.x, area.right()), constrained(belowY, h, area.y, area.bottom()), w,
                      h};
    }
    const VRERect& b = out.bounds;
    // Tested on the result, since side none alone does not prove it: a pointer outside the area
    // can fail every side and still lie off the menu.
    out.coversPointer = p.x >= b.x && p.x < b.right() && p.y >= b.y && p.y < b.bottom();
    return out;
}

void VREMenuReleaseRule::pressed(int button) {
    if (button >= 0 && button < 8) pressedWhileOpen = std::uint8_t(pressedWhileOpen | (1u << button));
}

bool VREMenuReleaseRule::released(int button) {
    if (button < 0 || button >= 8) return false;
    const std::uint8_t bit = std::uint8_t(1u << button);
    const bool picks = (pressedWhileOpen & bit) != 0;
    pressedWhileOpen = std::uint8_t(pressedWhileOpen & ~bit);
    return picks;
}

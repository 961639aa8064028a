#pragma once
// Where a popup menu opens and which mouse release may pick one of its items. A menu that
// opens with an item under the pointer lets the release of the very press that opened it
// run that item (a right-click held a moment too long ran "Reset"). So a menu opens beside
// the pointer, never over it, and the release of the opening press never picks; only a
// press made while the menu is open, released over an item, does. Plain C++, no JUCE.

#include "views/common/geometry.h"

#include <cstdint>

// The space kept between the pointer and the menu's nearest edge.
constexpr int VREMenuPointerGap = 4;

// The side of the pointer the menu opened on, the gap kept; none when no side had room.
enum class VREMenuSide { right, left, below, above, none };

struct VREMenuPlacement {
    VRERect bounds;
    VREMenuSide side = VREMenuSide::none;
    // True only when the area is too small to keep the menu off the pointer on any side;
    // the release rule below still keeps the opening release from picking.
    bool coversPointer = false;
};

// The menu's bounds for a pointer at pointer in area (the screen's usable area): just right
// of and below the pointer when it fits; else right of it, moved up as far as needed; else
// left of it; else below or above it, moved sideways; else inside the area as it can. A
// menu larger than the area is cut to it (the menu scrolls).
VREMenuPlacement VREPlaceMenu(VREPoint pointer, VREPoint menuSize, VRERect area, int gap = VREMenuPointerGap);

// Which mouse releases pick a menu item: only the release of a press made while the menu
// was open. The press that opened the menu, and any button already held then, are released
// without picking.
class VREMenuReleaseRule {
public:
    // A button (0 to 7) went down while the menu was open.
    void pressed(int button);
    // A button came up over an item: true when the item is picked.
    bool released(int button);

private:
    std::uint8_t pressedWhileOpen = 0; // one bit per button
};

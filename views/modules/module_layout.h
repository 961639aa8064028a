#pragma once
// Drawing-free rules of the module component and the module columns: where widgets and
// labels go, where a dropped module lands, how a column stacks its modules, and how far a
// view moves to show one. Components apply these results; the tests check them as tables.
// Plain C++: the geometry is the views' own, converted where a component takes it.

#include "model/metapatch.h"

#include "views/common/geometry.h"

#include <cstring>
#include <optional>
#include <vector>

constexpr int VREModuleTitlebarHeight = 20;

// The instance a module dragged from instance source lands on when dropped on instance
// target, before (upper or left half) or after it. Equal to source when nothing moves.
int VREModuleDropTarget(int source, int target, bool before);

// One laid out element: a parameter's widget and, when it has one, its label.
struct VREModuleCell {
    uint8_t param = 0;
    VRERect widget;
    std::optional<VRERect> label;
    // Mapping labels: small, and justified left or right.
    bool smallLabel = false;
    bool labelRight = false;
};

// A heading over a group of parameters, in a strip above their row.
struct VREModuleHeading {
    const char* text = ""; // never null
    VRERect area;
    friend bool operator==(const VREModuleHeading& a, const VREModuleHeading& b) {
        return std::strcmp(a.text, b.text) == 0 && a.area == b.area;
    }
    friend bool operator!=(const VREModuleHeading& a, const VREModuleHeading& b) { return !(a == b); }
};

constexpr int VREModuleHeadingHeight = 12;

struct VREModuleContentsLayout {
    std::vector<VREModuleCell> cells;
    std::vector<VREModuleHeading> headings;
    int height = VREModuleTitlebarHeight;
    int width = -1; // -1: the width is kept
};

// The generic layout of a module record in a component width pixels wide: four columns of
// 58-pixel rows below the title bar. A row under one of the record's headings gains a strip
// of VREModuleHeadingHeight above it for the heading. An empty instance shows only its
// parameter 0, without headings.
VREModuleContentsLayout VREModuleGenericLayout(const synth_metapatch_module_t& module, bool empty, int width);

// The compact layout of a mapping: source; destination and amount; two rows of small
// controls. Nothing beyond the source when the source is 0; nothing at all for a record
// without the mapping's eleven parameters.
VREModuleContentsLayout VREModuleMappingLayout(const synth_metapatch_module_t& module, bool empty, int height);

// The value source a module's menu offers mappings for: a filled modulator slot or the
// velocity envelope; -1 for any other instance.
int VREModuleValueSource(synth_metapatch_module_coords_t coords, const uint8_t* data);

// ---------------------------------------------------------------------------
// Columns

constexpr int VREModuleColumnTitleHeight = 24;
constexpr int VREModuleColumnButtonHeight = 20;

struct VREColumnFrame {
    VRERect title; // empty when the column has no title
    std::vector<VRERect> buttons;
    VRERect accessory; // at the right end of the button row; empty without one
    VRERect viewport;
};

// Title, shortcut buttons and viewport of a column: a 1-pixel separator stays free at the
// bottom (horizontal) or right (vertical); button edges are rounded from even shares of the
// row less the accessory's width.
VREColumnFrame VREModuleColumnFrame(VRERect bounds, bool hasTitle, bool horizontal, int buttonCount,
                                    int accessoryWidth = 0);

struct VREColumnStack {
    std::vector<VRERect> modules; // empty rectangles for hidden modules
    VREPoint contentsSize;
    bool scrollBarShown = false;
};

// Modules stacked without gaps along the column's axis. sizes are the modules' own sizes
// along the axis (negative: hidden). The scroll bar across the axis is shown when the
// modules do not fit, and then takes its thickness from the cross size.
VREColumnStack VREModuleColumnStack(VREPoint viewportSize, const std::vector<int>& sizes, bool horizontal,
                                    int scrollBarThickness);

// The view position that brings module (in contents coordinates) into the visible area by
// the least movement; the current position when it already shows.
VREPoint VREScrollIntoView(VRERect visible, VRERect module);

// A grab drag on a column moved by (dx, dy) since the last event: the fraction of the
// visible size to scroll the column by, when the drag is mostly along its axis.
std::optional<double> VREColumnGrabScroll(bool horizontal, int dx, int dy, VREPoint visibleSize);

// ---------------------------------------------------------------------------
// Advanced view

// The columns' least width; beyond their least total they share the width up to their most.
constexpr int VREAdvancedColumnWidth = 264;
constexpr int VREAdvancedColumnMaxWidth = 400;
constexpr int VREAdvancedColumnCount = 4;
constexpr int VREAdvancedContentsWidth = VREAdvancedColumnWidth * VREAdvancedColumnCount; // 1056
constexpr int VREAdvancedMappingStripHeight = 146;
// Folded, the mapping strip keeps its row of buttons (and the separator below it).
constexpr int VREAdvancedMappingStripFoldedHeight = VREModuleColumnButtonHeight + 1;
constexpr int VREAdvancedFoldButtonWidth = 44;
constexpr int VREAdvancedTopStripHeight = 80;
constexpr int VREAdvancedScopeWidth = 200;

struct VREAdvancedViewLayout {
    VRERect mappings, topStrip, signal, focusScope, expressionScope, viewport;
    bool scrollBarShown = false;
    VRERect columns[VREAdvancedColumnCount]; // in the contents
    VREPoint contentsSize;
};

// The mapping strip along the bottom (folded: its button row only), the signal and scopes
// along the top, the columns in the viewport between: their least width each, and the width
// beyond shared out evenly (the leftmost columns take the odd pixels) up to their most.
VREAdvancedViewLayout VREAdvancedViewLayoutFor(VRERect bounds, int scrollBarThickness, bool mappingsFolded = false);

// Fraction of the visible width the view is scrolled by after a move of delta visible
// widths, clamped to 0..1.
double VREAdvancedScrollFraction(int viewX, int visibleWidth, double delta);

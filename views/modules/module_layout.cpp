/*
 * Computes the geometry of modules, their columns and the advanced view as plain integer
 * rectangles, and the small index and scroll rules that go with it. Each function works from its
 * arguments and keeps no state between calls. The layout functions mostly carve a rectangle passed
 * by value, so the order of the cuts decides which part gets the corners and what is left for the
 * viewport. Cells carry parameter indices, through which a caller can match a rectangle to its
 * widget.
 */
#include "views/modules/module_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Taking the source out shifts the later instances down by one, which is why the result depends on
// the direction of the move: 1 dropped before 4 lands on 3, while 4 dropped after 1 lands on 2.
int VREModuleDropTarget(int s, int t, bool before) {
    if (before) return s >= t ? t : t - 1;
    if (s > t) return t + 1;
    return t; // s < t lands on t; s == t is no move
}

VREModuleContentsLayout VREModuleGenericLayout(const synth_metapatch_module_t& module, bool empty, int width) {
    VREModuleContentsLayout out;
    // Four equal columns after 8 pixels are set aside; the division drops up to 3 more. A width of
    // 264 gives columns of 64, and widths below 12 give 0.
    const int cw = std::max(0, (width - 8) / 4);
    const int count = empty ? std::min<int>(1, module.param_count) : module.param_count;
    // The schema's headings name groups of parameters ("At max. velocity"): each goes over the
    // top row its parameters reach, across their columns there, in a strip that row gains.
    struct Span {
        const char* text;
        int row = -1, first = 4, last = -1;
    };
    std::vector<Span> spans;
    bool rowHasHeading[synth_patch_module_max_param_size / 4 + 1] = {};
    if (!empty) {
        for (uint32_t h = 0; h < module.header_count; ++h) {
            const auto& header = module.headers[h];
            // The heading borrows the record's text, so that text must outlive the layout. A null
            // becomes an empty string because comparing headings calls strcmp.
            Span span{header.text != nullptr ? header.text : ""};
            const uint8_t n = synth_metapatch_header_param_count(&module, &header);
            for (uint8_t k = 0; k < n; ++k) {
                const uint8_t p = module.display_order[header.first + k];
                if (p >= module.param_count) continue;
                const int row = module.params[p].cell / 4;
                // A parameter in a higher row restarts the span there, with first and last reset
                // to 4 and -1 so that the next two lines take any column. Parameters in lower rows
                // don't widen it.
                if (span.row < 0 || row < span.row) span = {span.text, row, 4, -1};
                if (row != span.row) continue;
                span.first = std::min(span.first, module.params[p].cell % 4);
                span.last = std::max(span.last, module.params[p].cell % 4);
            }
            // Row -1 means that no listed parameter exists in the record; such a heading gets no
            // strip. Two headings on one row share a single strip.
            if (span.row < 0 || span.row >= int(std::size(rowHasHeading))) continue;
            rowHasHeading[span.row] = true;
            spans.push_back(span);
        }
    }
    // The top of each row, below the strips of the headed rows above it and its own.
    const auto rowTop = [&](int row) {
        int strips = 0;
        for (int r = 0; r <= row && r < int(std::size(rowHasHeading)); ++r) strips += rowHasHeading[r];
        // With headings on rows 0 and 2, row 2 starts at 116 + 24 = 140.
        return 58 * row + VREModuleHeadingHeight * strips;
    };
    int maxY = -1;
    for (int i = 0; i < count; ++i) {
        const auto& p = module.params[i];
        const int x = cw * (p.cell % 4);
        const int y = rowTop(p.cell / 4);
        VREModuleCell c;
        c.param = uint8_t(i);
        c.widget = {x, y + 20, cw, 34};
        c.label = VRERect(x, y + 54, cw, 12);
        out.cells.push_back(c);
        // Parameters need not be stored in cell order, so the lowest row is tracked rather than
        // taken from the last parameter.
        maxY = std::max(maxY, y);
    }
    for (const Span& span : spans)
        out.headings.push_back({span.text, VRERect(cw * span.first, rowTop(span.row) + 20 - VREModuleHeadingHeight,
                                                   cw * (span.last - span.first + 1), VREModuleHeadingHeight)});
    // The lowest labels end at maxY + 66, leaving 4 pixels below them; a single row without a
    // heading makes the module 70 high.
    out.height = maxY < 0 ? VREModuleTitlebarHeight : 50 + maxY + 20;
    return out;
}

namespace {
constexpr int mappingParamCount = 11;

// Takes elements of the given widths from the left of a row.
struct Row {
    VRERect r;
    VRERect take(int w) { return r.removeFromLeft(w); }
};

VREModuleCell smallCell(uint8_t param, VRERect widget, std::optional<VRERect> label, bool right) {
    VREModuleCell c;
    c.param = param;
    c.widget = widget;
    c.label = label;
    c.smallLabel = true;
    c.labelRight = right;
    return c;
}
} // namespace

VREModuleContentsLayout VREModuleMappingLayout(const synth_metapatch_module_t& module, bool empty, int height) {
    VREModuleContentsLayout out;
    out.height = height;
    // Returning before the width is set leaves it at -1, so the component keeps its own.
    if (module.param_count != mappingParamCount) return out;
    out.width = 230;
    out.cells.push_back(smallCell(0, {40, 20, 180, 24}, VRERect(0, 27, 36, 10), true));
    if (empty) return out;
    // One widget edits both destination bytes; it is entered for parameter 1 only.
    // The amount's label sits between the destination and its knob: the knob keeps the row's
    // end and the destination gives up the label's width.
    out.cells.push_back(smallCell(1, {40, 44, 128, 24}, VRERect(0, 51, 36, 10), true));
    // Destination, label and knob adjoin at 168 and 196, and the knob ends at 220 like the source
    // widget above.
    out.cells.push_back(smallCell(3, {196, 44, 24, 24}, VRERect(168, 51, 28, 10), true));

    // The strip is wider than needed: the four pairs use 212 pixels and end at 220, within the
    // module's 230.
    Row row1{{8, 68, 420, 24}};
    const int labelWidths[] = {24, 24, 32, 36};
    for (uint8_t p = 4; p <= 7; ++p) {
        const auto w = row1.take(24);
        const auto l = row1.take(labelWidths[p - 4]);
        out.cells.push_back(smallCell(p, w, l, false));
    }
    Row row2{{8, 92, 420, 24}};
    {
        const auto w = row2.take(24);
        const auto l = row2.take(36);
        out.cells.push_back(smallCell(8, w, l, false));
    }
    {
        // Takes run from left to right, so this label, which stands before its widget, must be
        // taken first.
        const auto l = row2.take(32).reduced(4, 0);
        const auto w = row2.take(98);
        out.cells.push_back(smallCell(9, w, l, true));
    }
    out.cells.push_back(smallCell(10, row2.take(24), std::nullopt, false));
    return out;
}

int VREModuleValueSource(synth_metapatch_module_coords_t c, const uint8_t* data) {
    if (c.section == synth_metapatch_section_id_mod && c.module < 16 && data != nullptr) {
        const uint8_t* instance = synth_metapatch_module_param(data, c);
        // Relies on the modulator sources being numbered consecutively from the first, in slot
        // order.
        if (instance != nullptr && instance[0] != 0) return synth_metapatch_type_value_source_mod1 + c.module;
        return -1;
    }
    // The velocity envelope makes the Expression signal when no controller sends one.
    if (c.section == synth_metapatch_section_id_general && c.module == 1)
        return synth_metapatch_type_value_source_expression;
    return -1;
}

VREColumnFrame VREModuleColumnFrame(VRERect r, bool hasTitle, bool horizontal, int buttonCount, int accessoryWidth) {
    VREColumnFrame out;
    if (hasTitle) out.title = r.removeFromTop(VREModuleColumnTitleHeight);
    // The separator goes before the button row is cut, so in a vertical column the buttons also
    // stop short of it.
    if (horizontal)
        r.removeFromBottom(1);
    else
        r.removeFromRight(1);
    auto row = r.removeFromTop(VREModuleColumnButtonHeight);
    if (accessoryWidth > 0) out.accessory = row.removeFromRight(accessoryWidth);
    const double share = buttonCount > 0 ? double(row.w) / buttonCount : 0.0;
    for (int i = 0; i < buttonCount; ++i) {
        // Both edges are rounded from the same even shares, so neighbours meet without gaps or
        // overlap: three buttons in 100 pixels get 33, 34 and 33.
        const int left = row.x + int(std::lround(share * i));
        const int right = row.x + int(std::lround(share * (i + 1)));
        out.buttons.push_back({left, row.y, right - left, row.h});
    }
    out.viewport = r;
    return out;
}

VREColumnStack VREModuleColumnStack(VREPoint viewport, const std::vector<int>& sizes, bool horizontal, int thickness) {
    VREColumnStack out;
    int total = 0;
    for (int s : sizes)
        if (s >= 0) total += s;
    const int along = horizontal ? viewport.x : viewport.y;
    out.scrollBarShown = total > along;
    int cross = horizontal ? viewport.y : viewport.x;
    if (out.scrollBarShown) cross = std::max(0, cross - thickness);
    int position = 0;
    for (int s : sizes) {
        if (s < 0) {
            // The placeholder keeps the results aligned with the indices of sizes.
            out.modules.push_back({});
            continue;
        }
        out.modules.push_back(horizontal ? VRERect(position, 0, s, cross) : VRERect(0, position, cross, s));
        position += s;
    }
    out.contentsSize = horizontal ? VREPoint(position, cross) : VREPoint(cross, position);
    return out;
}

VREPoint VREScrollIntoView(VRERect visible, VRERect module) {
    if (visible.contains(module)) return visible.position();
    // The view moves by as much as the module sticks out: with 0..100 visible, a module at
    // 120..150 would fit at 70..100, so the view moves by 50.
    return visible.position() + (module.position() - module.constrainedWithin(visible).position());
}

std::optional<double> VREColumnGrabScroll(bool horizontal, int dx, int dy, VREPoint visible) {
    if (horizontal) {
        // The sign is negated so that the contents follow the pointer: 30 pixels right in a
        // 300-pixel view gives -0.1. An exact diagonal scrolls nothing.
        if (std::abs(dy) < std::abs(dx) && visible.x > 0) return -double(dx) / visible.x;
    } else if (std::abs(dx) < std::abs(dy) && visible.y > 0) {
        return -double(dy) / visible.y;
    }
    return std::nullopt;
}

VREAdvancedViewLayout VREAdvancedViewLayoutFor(VRERect r, int thickness, bool mappingsFolded) {
    VREAdvancedViewLayout out;
    out.mappings =
        r.removeFromBottom(mappingsFolded ? VREAdvancedMappingStripFoldedHeight : VREAdvancedMappingStripHeight);
    out.topStrip = r.removeFromTop(VREAdvancedTopStripHeight);
    auto top = out.topStrip;
    auto scopes = top.removeFromRight(VREAdvancedScopeWidth);
    out.focusScope = scopes.removeFromTop(40);
    out.expressionScope = scopes;
    out.signal = top;
    out.viewport = r;
    out.scrollBarShown = r.w < VREAdvancedContentsWidth;
    const int h = std::max(0, r.h - (out.scrollBarShown ? thickness : 0));
    const int total = std::clamp(r.w, VREAdvancedContentsWidth, VREAdvancedColumnMaxWidth * VREAdvancedColumnCount);
    const int extra = total - VREAdvancedContentsWidth;
    int x = 0;
    for (int i = 0; i < VREAdvancedColumnCount; ++i) {
        // The comparison adds 1 to the first columns until the remainder is used up: a width of
        // 1058 gives 265, 265, 264 and 264.
        const int w = VREAdvancedColumnWidth + extra / VREAdvancedColumnCount + (i < extra % VREAdvancedColumnCount);
        out.columns[i] = {x, 0, w, h};
        x += w;
    }
    out.contentsSize = {x, h};
    return out;
}

double VREAdvancedScrollFraction(int viewX, int visibleWidth, double delta) {
    if (visibleWidth <= 0) return 0.0;
    return std::clamp(double(viewX) / visibleWidth + delta, 0.0, 1.0);
}

// The drawing-free rules of module components, columns and the advanced view, as tables.
#include "views/modules/module_layout.h"
#include "model/ops.h"

#include <gtest/gtest.h>

namespace {
using R = VRERect;

bool overlap(const R& a, const R& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Positions count the list as it stands after the dragged module has been taken out. Moving up,
// nothing ahead of the target shifts, so "before" lands on the target and "after" one past it.
// Moving down, the target itself slides up by one: 2 dropped before 6 lands on 5, and dropped
// after it would land on 6.
TEST(ModuleLayout, DropTargetTable) {
    struct Case {
        int source, target;
        bool before;
        int landsOn;
    } cases[] = {
        {5, 2, true, 2},  // upper half of a module above: takes its place
        {5, 2, false, 3}, // lower half of a module above: just below it
        {1, 2, true, 1},  // upper half of the next module down: no move
        {1, 2, false, 2}, // lower half of the next module down: swaps past it
        {3, 2, false, 3}, // lower half of the module just above: no move
        {0, 7, false, 7}, {7, 0, true, 0}, {2, 6, true, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREModuleDropTarget(c.source, c.target, c.before), c.landsOn)
            << c.source << " onto " << c.target << (c.before ? " before" : " after");
}

TEST(ModuleLayout, GenericLayoutRowsAndEmptyInstances) {
    // An empty oscillator slot: only the type tab, one row.
    const uint8_t zero[32] = {};
    // The type is read from the record's bytes, so an all-zero record selects the empty type of
    // the section.
    const auto* none = synth_metapatch_section_module(synth_metapatch_section_id_osc, 0, zero);
    ASSERT_NE(none, nullptr);
    // A row has four cells, and both widths tried in this test fit (width - 8) / 4: 264 gives
    // cells of 64, 248 gives cells of 60.
    const auto empty = VREModuleGenericLayout(*none, true, 264);
    ASSERT_EQ(empty.cells.size(), 1u);
    EXPECT_EQ(empty.height, 70);
    EXPECT_EQ(empty.cells[0].widget, R(0, 20, 64, 34));
    // The label starts where the widget ends, at 20 + 34 = 54.
    EXPECT_EQ(*empty.cells[0].label, R(0, 54, 64, 12));

    // Every parameter of a full module in its cell; each further row adds 58.
    const auto& general = synth_metapatch.sections[synth_metapatch_section_id_general].modules[0];
    const auto full = VREModuleGenericLayout(general, false, 264);
    ASSERT_EQ(full.cells.size(), size_t(general.param_count));
    int maxRow = 0;
    // Cells come in parameter order, but their places come from p.cell, which packs row and
    // column. Cell 6 is row 1, column 2, so its widget starts at x 128, y 78.
    for (size_t i = 0; i < full.cells.size(); ++i) {
        const auto& p = general.params[i];
        const int row = p.cell / 4, column = p.cell % 4;
        maxRow = std::max(maxRow, row);
        EXPECT_EQ(full.cells[i].widget, R(64 * column, 58 * row + 20, 64, 34)) << i;
    }
    // The height follows the lowest row in use, not the number of parameters, so gaps between
    // cells do not change it.
    EXPECT_EQ(full.height, 70 + 58 * maxRow);
    // A narrower component keeps the rows and narrows the cells.
    EXPECT_EQ(VREModuleGenericLayout(general, false, 248).cells[0].widget.w, 60);
}

TEST(ModuleLayout, HeadingsGoOverTheirRowsInAStripOfTheirOwn) {
    const auto& section = synth_metapatch.sections[synth_metapatch_section_id_general];
    struct Case {
        const char* name;
        uint8_t module;
        std::vector<std::pair<std::string, R>> headings;
        std::vector<int> rowTops; // the widget top of each row
        int height;
    } cases[] = {
        // Three headed rows of the velocity envelope: each row moves down by one strip more.
        {"velocity envelope",
         1,
         {{"At max. velocity", {0, 20, 256, 12}}, {"At min. velocity", {0, 90, 256, 12}}, {"Other", {0, 160, 256, 12}}},
         {32, 102, 172},
         70 + 2 * 58 + 3 * 12},
        // The mixer's "Output" covers three of the second row's four columns.
        {"main mix", 2, {{"Input", {0, 20, 256, 12}}, {"Output", {0, 90, 192, 12}}}, {32, 102}, 70 + 58 + 2 * 12},
        // Without headings nothing moves.
        {"patch", 0, {}, {20, 78}, 70 + 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& module = section.modules[c.module];
        const auto layout = VREModuleGenericLayout(module, false, 264);
        std::vector<std::pair<std::string, R>> got;
        for (const auto& h : layout.headings) got.emplace_back(h.text, h.area);
        EXPECT_EQ(got, c.headings);
        for (const auto& cell : layout.cells) {
            const int row = module.params[cell.param].cell / 4;
            ASSERT_LT(size_t(row), c.rowTops.size());
            EXPECT_EQ(cell.widget.y, c.rowTops[size_t(row)]) << int(cell.param);
            // A heading never covers a widget or a label.
            for (const auto& h : layout.headings) {
                EXPECT_FALSE(overlap(h.area, cell.widget)) << h.text << " over " << int(cell.param);
                EXPECT_FALSE(cell.label && overlap(h.area, *cell.label)) << h.text << " over " << int(cell.param);
            }
        }
        EXPECT_EQ(layout.height, c.height);
        // An empty instance shows no headings.
        EXPECT_TRUE(VREModuleGenericLayout(module, true, 264).headings.empty());
    }
}

TEST(ModuleLayout, MappingLayout) {
    const auto& mapping = synth_metapatch.sections[synth_metapatch_section_id_mappings].modules[0];
    ASSERT_EQ(mapping.param_count, 11);
    const auto empty = VREModuleMappingLayout(mapping, true, 120);
    ASSERT_EQ(empty.cells.size(), 1u);
    EXPECT_EQ(empty.width, 230);
    EXPECT_EQ(empty.height, 120);

    const auto full = VREModuleMappingLayout(mapping, false, 120);
    struct Expect {
        uint8_t param;
        R widget;
        std::optional<R> label;
        bool right;
    } expected[] = {
        {0, {40, 20, 180, 24}, R(0, 27, 36, 10), true},    {1, {40, 44, 128, 24}, R(0, 51, 36, 10), true},
        {3, {196, 44, 24, 24}, R(168, 51, 28, 10), true},  {4, {8, 68, 24, 24}, R(32, 68, 24, 24), false},
        {5, {56, 68, 24, 24}, R(80, 68, 24, 24), false},   {6, {104, 68, 24, 24}, R(128, 68, 32, 24), false},
        {7, {160, 68, 24, 24}, R(184, 68, 36, 24), false}, {8, {8, 92, 24, 24}, R(32, 92, 36, 24), false},
        {9, {100, 92, 98, 24}, R(72, 92, 24, 24), true},   {10, {198, 92, 24, 24}, std::nullopt, false},
    };
    ASSERT_EQ(full.cells.size(), std::size(expected));
    for (size_t i = 0; i < full.cells.size(); ++i) {
        const auto& c = full.cells[i];
        EXPECT_EQ(c.param, expected[i].param);
        EXPECT_EQ(c.widget, expected[i].widget) << int(c.param);
        EXPECT_EQ(c.label, expected[i].label) << int(c.param);
        if (c.label) {
            EXPECT_EQ(c.labelRight, expected[i].right) << int(c.param);
        }
    }

    // No label runs into a widget or another label: "AMOUNT" stands between the destination and
    // its knob, and each label has a clear area of its own.
    std::vector<R> areas;
    for (const auto& c : full.cells) {
        areas.push_back(c.widget);
        if (c.label) areas.push_back(*c.label);
    }
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j) EXPECT_FALSE(overlap(areas[i], areas[j])) << i << " and " << j;

    // A record that is not the eleven-parameter mapping gets no contents.
    auto odd = mapping;
    odd.param_count = 10;
    EXPECT_TRUE(VREModuleMappingLayout(odd, false, 120).cells.empty());
}

TEST(ModuleLayout, ValueSourceOfTheModuleMenu) {
    synth_patch_t patch = synth_patch_default();
    // This points into the patch, so each write to mod3[0] is seen by the next call. Module
    // indices start at 0, so index 2 is the third modulator.
    auto* mod3 = synth_metapatch_module_param(patch.param, {synth_metapatch_section_id_mod, 2});
    mod3[0] = 0;
    // A type byte of 0 means an empty slot, which produces no value source; -1 stands for none.
    EXPECT_EQ(VREModuleValueSource({synth_metapatch_section_id_mod, 2}, patch.param), -1);
    mod3[0] = 1;
    EXPECT_EQ(VREModuleValueSource({synth_metapatch_section_id_mod, 2}, patch.param),
              synth_metapatch_type_value_source_mod1 + 2);
    EXPECT_EQ(VREModuleValueSource({synth_metapatch_section_id_general, 1}, patch.param),
              synth_metapatch_type_value_source_expression);
    EXPECT_EQ(VREModuleValueSource({synth_metapatch_section_id_general, 0}, patch.param), -1);
    EXPECT_EQ(VREModuleValueSource({synth_metapatch_section_id_osc, 0}, patch.param), -1);
}

TEST(ModuleColumnLayout, FrameTitleButtonsAndSeparator) {
    const auto v = VREModuleColumnFrame({0, 0, 264, 600}, true, false, 3);
    EXPECT_EQ(v.title, R(0, 0, 264, 24));
    // 263 pixels shared by three: edges at 0, 88 (87.67), 175 (175.33), 263.
    ASSERT_EQ(v.buttons.size(), 3u);
    EXPECT_EQ(v.buttons[0], R(0, 24, 88, 20));
    EXPECT_EQ(v.buttons[1], R(88, 24, 87, 20));
    EXPECT_EQ(v.buttons[2], R(175, 24, 88, 20));
    EXPECT_EQ(v.viewport, R(0, 44, 263, 556));

    const auto h = VREModuleColumnFrame({0, 0, 1000, 146}, false, true, 32);
    EXPECT_TRUE(h.title.isEmpty());
    EXPECT_EQ(h.buttons.front().x, 0);
    EXPECT_EQ(h.buttons.back().right(), 1000);
    EXPECT_EQ(h.viewport, R(0, 20, 1000, 125));
    EXPECT_TRUE(h.accessory.isEmpty());

    // An accessory takes the right end of the button row; the buttons share the rest.
    const auto a = VREModuleColumnFrame({0, 0, 1000, 146}, false, true, 32, 44);
    EXPECT_EQ(a.accessory, R(956, 0, 44, 20));
    EXPECT_EQ(a.buttons.front().x, 0);
    EXPECT_EQ(a.buttons.back().right(), 956);
    EXPECT_EQ(a.viewport, R(0, 20, 1000, 125));
}

TEST(ModuleColumnLayout, StackingWithAndWithoutScrollBar) {
    struct Case {
        const char* name;
        VREPoint viewport;
        std::vector<int> sizes;
        bool horizontal;
        bool bar;
        std::vector<R> modules;
        VREPoint contents;
    } cases[] = {
        {"short vertical: full width, no bar",
         {263, 500},
         {70, 128, 20},
         false,
         false,
         {{0, 0, 263, 70}, {0, 70, 263, 128}, {0, 198, 263, 20}},
         {263, 218}},
        {"tall vertical: narrower by the bar",
         {263, 150},
         {70, 128, 20},
         false,
         true,
         {{0, 0, 255, 70}, {0, 70, 255, 128}, {0, 198, 255, 20}},
         {255, 218}},
        {"hidden modules leave no gap",
         {263, 500},
         {70, -1, 20},
         false,
         false,
         {{0, 0, 263, 70}, {}, {0, 70, 263, 20}},
         {263, 90}},
        {"horizontal strip, too wide",
         {400, 125},
         {230, 230},
         true,
         true,
         {{0, 0, 230, 117}, {230, 0, 230, 117}},
         {460, 117}},
        {"horizontal strip that fits",
         {500, 125},
         {230, 230},
         true,
         false,
         {{0, 0, 230, 125}, {230, 0, 230, 125}},
         {460, 125}},
        {"exactly fitting needs no bar",
         {263, 218},
         {70, 128, 20},
         false,
         false,
         {{0, 0, 263, 70}, {0, 70, 263, 128}, {0, 198, 263, 20}},
         {263, 218}},
    };
    for (const auto& c : cases) {
        // The last argument is the bar's thickness, taken from the cross axis only when the sizes
        // add up to more than the viewport: 263 - 8 = 255, or 125 - 8 = 117. A size of -1 marks a
        // hidden module, which keeps an empty rectangle so that results and sizes share their
        // indices.
        const auto s = VREModuleColumnStack(c.viewport, c.sizes, c.horizontal, 8);
        EXPECT_EQ(s.scrollBarShown, c.bar) << c.name;
        EXPECT_EQ(s.modules, c.modules) << c.name;
        EXPECT_EQ(s.contentsSize, c.contents) << c.name;
    }
}

TEST(ModuleColumnLayout, ScrollIntoViewMovesTheLeast) {
    const R visible(0, 100, 255, 300); // rows 100..400 of the contents show
    struct Case {
        const char* name;
        R module;
        VREPoint position;
    } cases[] = {
        {"inside: no move", {0, 150, 255, 70}, {0, 100}},
        {"below: bottom edges meet", {0, 420, 255, 70}, {0, 190}},
        {"above: top edges meet", {0, 30, 255, 70}, {0, 30}},
        {"straddling the bottom", {0, 380, 255, 70}, {0, 150}},
        {"horizontal strip, right of view", {920, 100, 230, 100}, {895, 100}},
    };
    // The result is the new top left corner of the visible part. Below the view it is the module's
    // far edge less the visible length: 420 + 70 - 300 = 190, and sideways 920 + 230 - 255 = 895.
    // An axis on which the module already fits keeps its position.
    for (const auto& c : cases) EXPECT_EQ(VREScrollIntoView(visible, c.module), c.position) << c.name;
}

TEST(ModuleColumnLayout, GrabScrollFollowsTheAxis) {
    // Mostly vertical drags scroll a vertical column; mostly sideways ones are the parent's.
    EXPECT_EQ(VREColumnGrabScroll(false, 1, 10, {255, 500}), -10.0 / 500);
    EXPECT_FALSE(VREColumnGrabScroll(false, 10, 1, {255, 500}));
    // A tie does not count as a drag along the column.
    EXPECT_FALSE(VREColumnGrabScroll(false, 5, 5, {255, 500}));
    EXPECT_EQ(VREColumnGrabScroll(true, -20, 3, {1000, 117}), 20.0 / 1000);
    EXPECT_FALSE(VREColumnGrabScroll(true, 2, 9, {1000, 117}));
    // A length of zero gives no scroll, as there is nothing to divide by.
    EXPECT_FALSE(VREColumnGrabScroll(false, 0, 10, {255, 0}));
}

TEST(AdvancedViewLayout, ColumnsShareTheWidthBeyondTheirLeastUpToTheirMost) {
    struct Case {
        int width;
        bool bar;
        int widths[4];
    } cases[] = {
        {700, true, {264, 264, 264, 264}},  // narrower than the columns: they scroll
        {1055, true, {264, 264, 264, 264}}, // one pixel short
        {1056, false, {264, 264, 264, 264}},
        {1059, false, {265, 265, 265, 264}}, // the odd pixels go to the leftmost columns
        {1406, false, {352, 352, 351, 351}}, // a 1600-pixel window
        {1599, false, {400, 400, 400, 399}},
        {1600, false, {400, 400, 400, 400}},
        {2926, false, {400, 400, 400, 400}}, // beyond their most, the rest stays free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto l = VREAdvancedViewLayoutFor({0, 0, c.width, 800}, 8, false);
        EXPECT_EQ(l.mappings, R(0, 654, c.width, 146));
        EXPECT_EQ(l.topStrip, R(0, 0, c.width, 80));
        EXPECT_EQ(l.focusScope, R(c.width - 200, 0, 200, 40));
        EXPECT_EQ(l.expressionScope, R(c.width - 200, 40, 200, 40));
        EXPECT_EQ(l.signal, R(0, 0, c.width - 200, 80));
        EXPECT_EQ(l.viewport, R(0, 80, c.width, 574));
        EXPECT_EQ(l.scrollBarShown, c.bar);
        const int h = c.bar ? 566 : 574;
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(l.columns[i], R(x, 0, c.widths[i], h)) << i;
            x += c.widths[i];
        }
        EXPECT_EQ(l.contentsSize, VREPoint(x, h));
    }
}

TEST(AdvancedViewLayout, AFoldedMappingStripGivesItsHeightToTheColumns) {
    struct Case {
        int height;
        bool folded;
        R mappings, viewport;
    } cases[] = {
        // At the window's minimum size (the view is 981 x 464) the columns get 125 pixels more.
        {464, false, {0, 318, 981, 146}, {0, 80, 981, 238}},
        {464, true, {0, 443, 981, 21}, {0, 80, 981, 363}},
        {800, true, {0, 779, 981, 21}, {0, 80, 981, 699}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << (c.folded ? " folded" : ""));
        const auto l = VREAdvancedViewLayoutFor({0, 0, 981, c.height}, 8, c.folded);
        EXPECT_EQ(l.mappings, c.mappings);
        EXPECT_EQ(l.viewport, c.viewport);
        EXPECT_EQ(l.columns[0].h, c.viewport.h - 8); // the columns scroll sideways at this width
    }
    // Folded, the strip keeps its button row and the separator below it, nothing else.
    const auto strip = VREModuleColumnFrame({0, 443, 981, 21}, false, true, 32, VREAdvancedFoldButtonWidth);
    EXPECT_EQ(strip.accessory, R(937, 443, 44, 20));
    EXPECT_EQ(strip.viewport.h, 0);
}

TEST(AdvancedViewLayout, ScrollFractionIsClamped) {
    EXPECT_DOUBLE_EQ(VREAdvancedScrollFraction(0, 800, -0.1), 0.0);
    // The position becomes a fraction of the range before the change is added: 200 / 800 + 0.25 =
    // 0.5. The next case would reach 1.375 and is held at 1.
    EXPECT_DOUBLE_EQ(VREAdvancedScrollFraction(200, 800, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(VREAdvancedScrollFraction(700, 800, 0.5), 1.0);
    // With no range to scroll, the answer is 0 whatever the change.
    EXPECT_DOUBLE_EQ(VREAdvancedScrollFraction(100, 0, 0.5), 0.0);
}
} // namespace

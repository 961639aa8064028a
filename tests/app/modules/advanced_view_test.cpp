// The advanced view: its layout at widths above and below the four columns, the fan-out of
// patch updates and focus to every column, grab scrolling, and a rendering of a random
// patch in both appearances (written as PNGs when VRE_PATCHVIEW_IMAGES names a folder).
#include "tests/app/widgets/fake_editor.h"
#include "views/advanced/advanced_view.h"
#include "views/style/lookandfeel.h"
#include "model/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {
using Coords = synth_metapatch_module_coords_t;

// Holds one advanced view with its own look and feel, for one test at a time. The look and feel is
// declared first so that it is destroyed after the view that uses it, and the editor passed in
// must outlive both.
struct View {
    VRELookAndFeel lookAndFeel;
    VREAdvancedViewComponent view;

    View(FakeEditor& e, VREColourScheme scheme, int width, int height) : lookAndFeel(scheme), view(e) {
        view.setLookAndFeel(&lookAndFeel);
        view.setBounds(0, 0, width, height);
    }
    // JUCE requires that no component still uses a look and feel when it is destroyed, so the view
    // lets go of it before the members go.
    ~View() { view.setLookAndFeel(nullptr); }

    // Marks everything in the patch as changed and hands it to the view, as the first update does.
    // Tests that look at widgets or at filled modules call this first, since until then the
    // modules are bare title bars.
    void wholePatch() {
        synth_patch_update_t u;
        u.update_all();
        view.patchDidUpdate(u);
    }
};

VREColourScheme light() { return {VREColourSchemeModeLight, VREColourSchemeColorTeal}; }

// Four columns of at least 264 pixels need 1056. The widths lie above, exactly at and below that,
// and only 900 must show the horizontal scroll bar, so the limit itself still counts as wide
// enough.
TEST(AdvancedView, ScrollBarAndColumnHeightAboveAndBelowTheColumnsWidth) {
    FakeEditor editor;
    for (int width : {1300, 1056, 900}) {
        View v(editor, light(), width, 800);
        auto& vp = v.view.getViewport();
        const bool narrow = width < 1056;
        EXPECT_EQ(vp.getHorizontalScrollBar().isVisible(), narrow) << width;
        EXPECT_FALSE(vp.getVerticalScrollBar().isVisible());
        // The columns get what the signal (80) and the mapping strip (146) leave of 800, which is
        // 574, less the scroll bar when it shows. They always fit the viewport's height, so no
        // vertical bar appears.
        const int h = 800 - 80 - 146 - (narrow ? vp.getScrollBarThickness() : 0);
        for (auto c : {VREAdvancedViewComponent::general, VREAdvancedViewComponent::modulators})
            EXPECT_EQ(v.view.getColumn(c).getHeight(), h) << width;
        EXPECT_EQ(v.view.getMappingStrip().getBounds(), juce::Rectangle<int>(0, 654, width, 146));
        EXPECT_EQ(v.view.getSignal().getBounds(), juce::Rectangle<int>(0, 0, width - 200, 80));
        EXPECT_EQ(v.view.getFocusScope().getBounds(), juce::Rectangle<int>(width - 200, 0, 200, 40));
        EXPECT_EQ(v.view.getExpressionScope().getBounds(), juce::Rectangle<int>(width - 200, 40, 200, 40));
    }
}

// At 981 wide the strip starts at 464 - 146 = 318. Folded it keeps only 21 pixels and starts at
// 443, and the 125 pixels it gives up go to the columns.
TEST(AdvancedView, FoldingTheMappingStripGivesItsHeightToTheColumns) {
    FakeEditor editor;
    // The view's size at the window's minimum: 981 x 464.
    View v(editor, light(), 981, 464);
    v.wholePatch();
    int asked = 0;
    // The button only asks; the owner decides and sets the state. The test plays the owner here,
    // and if the view also folded by itself this toggle would undo it.
    v.view.onFoldClicked = [&] {
        ++asked;
        v.view.setMappingsFolded(!v.view.areMappingsFolded());
    };
    auto& column = v.view.getColumn(VREAdvancedViewComponent::general);
    auto& strip = v.view.getMappingStrip();
    auto& fold = v.view.getFoldButton();
    const int unfolded = column.getHeight();
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 318, 981, 146));
    EXPECT_EQ(fold.getText(), "HIDE");
    EXPECT_EQ(fold.getParentComponent(), &strip);
    // The fold button takes the last 44 pixels of the strip's title row (981 - 44 = 937), so the
    // 32 shortcut buttons must share the 937 before it and end exactly there.
    EXPECT_EQ(fold.getBounds(), juce::Rectangle<int>(937, 0, 44, 20));
    EXPECT_EQ(strip.getButton(31).getRight(), 937);

    fold.onClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fold.getText(), "SHOW");
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 443, 981, 21));
    EXPECT_EQ(column.getHeight(), unfolded + 125);
    EXPECT_EQ(strip.getViewport().getHeight(), 0);
    // The buttons stay: a click on one still focuses its mapping.
    EXPECT_TRUE(strip.getButton(0).isVisible());
    // 937 pixels over 32 buttons are a little over 29 each, the same row as when unfolded.
    EXPECT_EQ(strip.getButton(0).getBounds(), juce::Rectangle<int>(0, 0, 29, 20));

    fold.onClick();
    EXPECT_EQ(column.getHeight(), unfolded);
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 318, 981, 146));
    EXPECT_GT(strip.getModule(0).getHeight(), 100);
}

// A quarter of the view's width goes to each column, between 264 and 400 pixels: 1056 gives 264,
// 1406 gives 351.5 rounded to 352, and 1800 would give 450 but is held at 400.
TEST(AdvancedView, WiderViewsWidenTheColumnsAndTheirModulesCells) {
    FakeEditor editor;
    struct Case {
        int width, columnWidth;
    } cases[] = {{1056, 264}, {1406, 352}, {1800, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        View v(editor, light(), c.width, 900);
        v.wholePatch();
        auto& column = v.view.getColumn(VREAdvancedViewComponent::oscillators);
        EXPECT_EQ(column.getWidth(), c.columnWidth);
        // The module fills the column less its separator and scroll bar; its cells share it.
        auto& module = column.getModule(0);
        const int moduleWidth = column.getViewport().getMaximumVisibleWidth();
        EXPECT_EQ(module.getWidth(), moduleWidth);
        auto* widget = module.widgetForParam(0);
        ASSERT_NE(widget, nullptr);
        // Four cells share the module after 8 pixels are taken off, in whole pixels: a module 264
        // wide would have cells of 64.
        EXPECT_EQ(widget->getWidth(), (moduleWidth - 8) / 4);
    }
}

// The random patch is written straight into the editor's memory, which tells the view nothing. The
// modules must therefore stay bare until the update arrives, even though the data is already
// there.
TEST(AdvancedView, ModulesAreEmptyTitleBarsUntilTheFirstUpdateThenShowTheWholePatch) {
    FakeEditor editor;
    synth_random_t random(15);
    synth_metapatch_init_random(editor.patch.param, random);
    View v(editor, light(), 1300, 900);
    auto& mods = v.view.getColumn(VREAdvancedViewComponent::modulators);
    EXPECT_EQ(mods.moduleCount(), 16);
    EXPECT_EQ(v.view.getMappingStrip().moduleCount(), 32);
    // 20 pixels is the title bar alone.
    EXPECT_EQ(mods.getModule(0).getHeight(), 20);
    EXPECT_EQ(mods.getModule(0).widgetCount(), 0);

    v.wholePatch();
    const std::pair<VREModuleColumnComponent*, uint8_t> columns[] = {
        {&v.view.getColumn(VREAdvancedViewComponent::general), synth_metapatch_section_id_general},
        {&v.view.getColumn(VREAdvancedViewComponent::oscillators), synth_metapatch_section_id_osc},
        {&v.view.getColumn(VREAdvancedViewComponent::effects), synth_metapatch_section_id_fx},
        {&mods, synth_metapatch_section_id_mod},
        {&v.view.getMappingStrip(), synth_metapatch_section_id_mappings},
    };
    for (const auto& [column, section] : columns) {
        // The counts must agree before the loop, because each index is used both for the column's
        // module and for the patch's instance.
        ASSERT_EQ(column->moduleCount(), synth_metapatch.sections[section].instance_count);
        for (int j = 0; j < column->moduleCount(); ++j) {
            const Coords c{section, uint8_t(j)};
            auto& m = column->getModule(j);
            EXPECT_EQ(m.getCoords(), c);
            const auto* record = synth_metapatch_module(editor.patch.param, c);
            ASSERT_NE(record, nullptr);
            const uint8_t* bytes = synth_metapatch_module_param(editor.patch.param, c);
            // A first byte of zero means an empty slot, but only in modules whose type can be
            // chosen and in mappings. Elsewhere the first byte is an ordinary parameter, and zero
            // there says nothing.
            const bool empty = (m.isTyped() || section == synth_metapatch_section_id_mappings) && bytes[0] == 0;
            EXPECT_EQ(m.isEmpty(), empty) << int(section) << "/" << j;
            // Only filled modules outside the mappings are held to one widget for each parameter
            // of their record. The others need just have some widget, such as the one that chooses
            // a type.
            if (!empty && section != synth_metapatch_section_id_mappings) {
                EXPECT_EQ(m.widgetCount(), int(record->param_count)) << int(section) << "/" << j;
            }
            EXPECT_GT(m.widgetCount(), 0);
        }
    }
    // The mapping strip lays its modules side by side, 230 pixels each.
    auto& strip = v.view.getMappingStrip();
    EXPECT_EQ(strip.getModule(1).getX(), 230);
    EXPECT_EQ(strip.getModule(1).getWidth(), 230);
}

// A focus is sent to the whole view and each column compares it with its own modules. So focusing
// a module in one section must also take the focus away from the one that had it in another.
TEST(AdvancedView, FocusReachesEveryColumnAndScrollsTheStrip) {
    FakeEditor editor;
    synth_random_t random(3);
    synth_metapatch_init_random(editor.patch.param, random);
    // The random patch may leave slots empty and short. Giving each of the sixteen a type makes
    // the column tall enough to need scrolling for the last one.
    for (uint8_t j = 0; j < 16; ++j) synth_metapatch_module_param(editor.patch.param, {3, j})[0] = 1;
    View v(editor, light(), 1300, 800);
    v.wholePatch();
    auto& mods = v.view.getColumn(VREAdvancedViewComponent::modulators);
    v.view.moduleDidFocus({synth_metapatch_section_id_mod, 15});
    EXPECT_TRUE(mods.getModule(15).isFocused());
    EXPECT_TRUE(mods.getButton(15).isActive());
    const auto& vp = mods.getViewport();
    // The column scrolls no further than needed: a module below the visible part ends up with its
    // bottom edge on the viewport's.
    EXPECT_EQ(vp.getViewPositionY() + vp.getViewHeight(), mods.getModule(15).getBottom());

    v.view.moduleDidFocus({synth_metapatch_section_id_mappings, 20});
    EXPECT_FALSE(mods.getModule(15).isFocused());
    auto& strip = v.view.getMappingStrip();
    EXPECT_TRUE(strip.getModule(20).isFocused());
    // At 230 pixels a module, number 20 starts at 4600, far outside a view 1300 wide, so it can be
    // in the visible area only if the strip has scrolled.
    EXPECT_TRUE(strip.getViewport().getViewArea().contains(strip.getModule(20).getBounds()));
    EXPECT_GT(strip.getViewport().getViewPositionX(), 0);
}

// The view is 700 wide over 1056 pixels of columns, which leaves 356 to scroll. The press lands on
// a module inside a column, which has to pass the sideways movement out to the view.
TEST(AdvancedView, SidewaysDragOnAModuleBodyScrollsTheColumnsAtMostOneWidth) {
    FakeEditor editor;
    View v(editor, light(), 700, 800);
    v.wholePatch();
    auto& vp = v.view.getViewport();
    auto& body = v.view.getColumn(VREAdvancedViewComponent::oscillators).getModule(0);
    MouseMaker mm{body, {100.0f, 40.0f}};
    body.mouseDown(mm.make({100.0f, 40.0f}, MouseMaker::left()));
    body.mouseDrag(mm.make({-100.0f, 45.0f}, MouseMaker::left(), 1, true));
    // The pointer went from 100 to -100, so the contents follow it 200 pixels to the left.
    EXPECT_EQ(vp.getViewPositionX(), 200);
    body.mouseDrag(mm.make({-2000.0f, 45.0f}, MouseMaker::left(), 1, true));
    // The pointer is now 2100 pixels left of the press, but the position stops at 356.
    EXPECT_EQ(vp.getViewPositionX(), 1056 - 700); // held at the end of the contents
    body.mouseUp(mm.make({-2000.0f, 45.0f}, MouseMaker::left(), 1, true));
}

// Both wheel events go to the same inner viewport, and the larger of the two deltas decides who
// scrolls: sideways the view around, upright the column.
TEST(AdvancedView, SidewaysWheelOverAColumnScrollsTheViewAndUprightWheelTheColumn) {
    FakeEditor editor;
    for (uint8_t j = 0; j < 16; ++j) synth_metapatch_module_param(editor.patch.param, {3, j})[0] = 1;
    View v(editor, light(), 700, 800);
    v.wholePatch();
    auto& column = v.view.getColumn(VREAdvancedViewComponent::modulators);
    auto& columnViewport = column.getViewport();
    MouseMaker mm{columnViewport, {20.0f, 20.0f}};
    juce::MouseWheelDetails sideways{};
    sideways.deltaX = -0.5f;
    // A little upright movement goes along, as on a trackpad; it must not keep the sideways part
    // from reaching the view.
    sideways.deltaY = 0.1f;
    columnViewport.mouseWheelMove(mm.make({20.0f, 20.0f}, MouseMaker::none()), sideways);
    EXPECT_GT(v.view.getViewport().getViewPositionX(), 0);
    EXPECT_EQ(columnViewport.getViewPositionY(), 0);

    // Kept for comparison, because the view has already moved and the upright wheel must leave it
    // where it is rather than at zero.
    const int x = v.view.getViewport().getViewPositionX();
    juce::MouseWheelDetails upright{};
    upright.deltaY = -0.5f;
    columnViewport.mouseWheelMove(mm.make({20.0f, 20.0f}, MouseMaker::none()), upright);
    EXPECT_GT(columnViewport.getViewPositionY(), 0);
    EXPECT_EQ(v.view.getViewport().getViewPositionX(), x);
}

// A column with nothing to scroll keeps an upright wheel: the view around stays still, over the
// column's body as over a widget in it.
TEST(AdvancedView, UprightWheelOverAColumnThatFitsLeavesTheViewStill) {
    FakeEditor editor;
    View v(editor, light(), 700, 800);
    v.wholePatch();
    auto& column = v.view.getColumn(VREAdvancedViewComponent::oscillators);
    // With a scroll bar the column would use the wheel itself and the test would show nothing.
    ASSERT_FALSE(column.getViewport().getVerticalScrollBar().isVisible()) << "the column fits";
    auto& widget = *column.getModule(0).widgetForParam(0);
    juce::MouseWheelDetails upright{};
    upright.deltaY = -0.5f;
    for (juce::Component* under :
         {static_cast<juce::Component*>(&column.getViewport()), static_cast<juce::Component*>(&widget)}) {
        MouseMaker mm{*under, {5.0f, 5.0f}};
        under->mouseWheelMove(mm.make({5.0f, 5.0f}, MouseMaker::none()), upright);
        // At 700 wide the view has room to move sideways, so a wheel passed on to it would show
        // here.
        EXPECT_EQ(v.view.getViewport().getViewPositionX(), 0);
        EXPECT_EQ(column.getViewport().getViewPositionY(), 0);
    }
}

TEST(AdvancedView, ADisabledViewDoesNotScrollSideways) {
    FakeEditor editor;
    // Each gesture scrolls an enabled view to the right and leaves a disabled one where it is.
    struct Case {
        const char* name;
        std::function<void(VREAdvancedViewComponent&)> gesture;
    } cases[] = {
        {"wheel over the view",
         [](VREAdvancedViewComponent& v) {
             auto& vp = v.getViewport();
             MouseMaker mm{vp, {20.0f, 20.0f}};
             juce::MouseWheelDetails w{};
             w.deltaX = -0.5f;
             vp.mouseWheelMove(mm.make({20.0f, 20.0f}, MouseMaker::none()), w);
         }},
        {"press on the scroll bar right of its thumb",
         [](VREAdvancedViewComponent& v) {
             auto& bar = v.getViewport().getHorizontalScrollBar();
             // Five pixels from the right end. The view starts at the far left, so this point lies
             // on the track beyond the thumb, where a press moves on by a page.
             const juce::Point<float> at{float(bar.getWidth() - 5), 4.0f};
             MouseMaker mm{bar, at};
             bar.mouseDown(mm.make(at, MouseMaker::left()));
             // The release matters: JUCE's scroll bar repeats the paging on a timer for as long as
             // the press lasts.
             bar.mouseUp(mm.make(at, MouseMaker::none()));
         }},
        {"wheel over the scroll bar",
         [](VREAdvancedViewComponent& v) {
             auto& bar = v.getViewport().getHorizontalScrollBar();
             MouseMaker mm{bar, {20.0f, 4.0f}};
             juce::MouseWheelDetails w{};
             w.deltaX = -0.5f;
             bar.mouseWheelMove(mm.make({20.0f, 4.0f}, MouseMaker::none()), w);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The enabled pass shows that the gesture does scroll. Without it, a gesture that misses
        // its target would make the disabled pass succeed for nothing.
        for (bool enabled : {true, false}) {
            // A new view for each pass, so that the scrolling of one does not carry over into the
            // next.
            View v(editor, light(), 700, 800);
            auto& bar = v.view.getViewport().getHorizontalScrollBar();
            ASSERT_TRUE(bar.isVisible());
            v.view.setEnabled(enabled);
            c.gesture(v.view);
            // The bar moves at once; the viewport follows it through the message loop.
            const bool scrolled = bar.getCurrentRangeStart() > 0 || v.view.getViewport().getViewPositionX() > 0;
            EXPECT_EQ(scrolled, enabled);
        }
    }
}

TEST(AdvancedView, RendersARandomPatchInBothAppearances) {
    FakeEditor editor;
    // The fixed seed draws the same patch on every run, so both appearances show the same modules.
    synth_random_t random(2026);
    synth_metapatch_init_random(editor.patch.param, random);
    // Null when the variable is not set; the pixels are then still checked but no file is written.
    const char* folder = std::getenv("VRE_PATCHVIEW_IMAGES");
    for (auto mode : {VREColourSchemeModeLight, VREColourSchemeModeDark}) {
        View v(editor, {mode, VREColourSchemeColorTeal}, 1100, 860);
        v.wholePatch();
        v.view.moduleDidFocus({synth_metapatch_section_id_osc, 0});
        // At scale 1 a pixel of the image is a pixel of the view, so the view's coordinates can be
        // used on it directly.
        const auto image = v.view.createComponentSnapshot(v.view.getLocalBounds(), true, 1.0f);
        ASSERT_EQ(image.getWidth(), 1100);
        // Title bars of the columns in the accent colour; module backgrounds in the scheme's.
        const auto accent = v.view.findColour(VREColourId::accentDarkColourId);
        // The columns begin under the 80 pixels of the signal, so row 82 is in the first column's
        // title bar. Alpha is made equal on both sides to compare the colours alone.
        EXPECT_EQ(image.getPixelAt(2, 80 + 2).withAlpha(1.0f), accent.withAlpha(1.0f));
        const auto background = v.view.findColour(VREColourId::backgroundColourId);
        const auto& osc = v.view.getColumn(VREAdvancedViewComponent::oscillators).getModule(0);
        // The module lies several parents deep; the difference of two screen positions gives its
        // place in the view and so in the image.
        const auto inOsc = osc.getScreenPosition() - v.view.getScreenPosition();
        // Depends on the focus given above: only a focused module has a frame in place of its
        // background one pixel in from the corner.
        EXPECT_NE(image.getPixelAt(inOsc.x + 1, inOsc.y + 1), background) << "focus frame";
        if (folder != nullptr) {
            const auto file = juce::File(folder).getChildFile(mode == VREColourSchemeModeLight ? "patchview-light.png"
                                                                                               : "patchview-dark.png");
            // JUCE's file stream appends to a file that exists, so an image from an earlier run
            // has to go first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
}
} // namespace

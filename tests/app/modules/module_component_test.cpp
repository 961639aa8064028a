// Module components and columns against a fake editor: contents rebuilt by type, title bar
// gestures, the module menu, reset as transactions and undo steps, dropping, and the
// column's shortcut buttons, focus, and its deafness to the mouse while disabled.
#include "tests/app/widgets/fake_editor.h"
#include "views/common/geometry_juce.h"
#include "views/style/lookandfeel.h"
#include "views/menus/popup_menus.h"
#include "views/modules/module_column.h"
#include "views/modules/module_component.h"
#include "views/widgets/knob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
using Coords = synth_metapatch_module_coords_t;

// The editor's rule: general modules are not copied.
struct ModuleEditor : FakeEditor {
    // Copy and paste follow the same rule, so the module menu leaves both out for general modules.
    bool canCopyModule(Coords c) override { return c.section != synth_metapatch_section_id_general; }
    bool canPasteToModule(Coords c) override { return c.section != synth_metapatch_section_id_general; }
};

// Points into the editor's own patch. Writing through it makes no transaction, no undo step and no
// update, so set values before building a column, or send it an update afterwards.
uint8_t* instance(ModuleEditor& e, Coords c) { return synth_metapatch_module_param(e.patch.param, c); }

// A column of a whole section, laid out and updated with the editor's patch.
struct Column {
    // Declared before the column so that it outlives it.
    VRELookAndFeel lookAndFeel{VREColourScheme{VREColourSchemeModeLight, VREColourSchemeColorTeal}};
    VREModuleColumnComponent column;

    // Ends with a full update, so the patch must hold the values a test wants before this runs.
    // The title is the same for whichever section is given; the tests do not read it.
    Column(ModuleEditor& e, uint8_t section, int height = 600)
        : column(e, "MODULATORS", section == synth_metapatch_section_id_mappings,
                 section != synth_metapatch_section_id_mappings) {
        column.setLookAndFeel(&lookAndFeel);
        for (uint8_t j = 0; j < synth_metapatch.sections[section].instance_count; ++j)
            column.addModule(std::make_unique<VREModuleComponent>(e, Coords{section, j}));
        // 264 is the width a column has in the narrowest layout. Tests choose the height to make
        // the column scroll or fit.
        column.setBounds(0, 0, 264, height);
        synth_patch_update_t u;
        u.update_all();
        column.patchDidUpdate(u);
    }
    // The column must not keep a look and feel that is about to be destroyed.
    ~Column() { column.setLookAndFeel(nullptr); }
    VREModuleComponent& module(int j) { return column.getModule(j); }
};

// The titles at the top level of a menu in their order. Entries inside a submenu have a path and
// are left out, while the submenu's own title is kept.
std::vector<std::string> titles(const juce::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const auto& e : MenuEntries(menu))
        if (e.path.empty() && !e.separator) out.push_back(e.title);
    return out;
}

// Follows one slot from empty to filled. The type is pushed through the widget like a user's
// choice, the editor notes the change as pending, and the column rebuilds only when given that
// update.
TEST(ModuleComponent, EmptyOscillatorSlotShowsOnlyItsTypeTabThenRebuildsForAType) {
    ModuleEditor editor;
    const Coords osc{synth_metapatch_section_id_osc, 0};
    // Type zero empties the slot, and this has to happen before the column is built from the
    // patch.
    instance(editor, osc)[0] = 0;
    Column c(editor, synth_metapatch_section_id_osc);
    auto& m = c.module(0);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.widgetCount(), 1);
    ASSERT_NE(m.widgetForParam(0), nullptr);
    EXPECT_EQ(m.widgetForParam(1), nullptr);
    // 70 pixels hold the title bar and a single row of widgets.
    EXPECT_EQ(m.getHeight(), 70);
    EXPECT_TRUE(m.showsEmptyOverlay());
    EXPECT_FALSE(m.getTitlebar().isTitleEnabled());
    EXPECT_TRUE(m.getTitlebar().getTitle().isEmpty());
    EXPECT_EQ(m.getTitlebar().getSecondaryTitle(), "OSC1");
    // The column stacks the shorter module without a gap.
    EXPECT_EQ(c.module(1).getY(), 70);

    // Choosing a type through the tab, then the editor's propagation.
    editor.clear();
    const auto& section = synth_metapatch.sections[synth_metapatch_section_id_osc];
    // Zero is the empty type, so the search starts at 1. It looks for a type with more than 8
    // parameters, which at four to a row cannot fit the 70 pixels of the empty module.
    uint8_t type = 1;
    while (type < section.module_count && section.modules[type].param_count <= 8) ++type;
    // The search ends at the count when no type is large enough, and that is not a type to push.
    ASSERT_LT(type, section.module_count);
    m.widgetForParam(0)->pushSetParamTransaction(type);
    ASSERT_TRUE(editor.pending[synth_metapatch_module_index(osc)].has_update());
    c.column.patchDidUpdate(editor.pending);
    const auto* record = synth_metapatch_module(editor.patch.param, osc);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(m.isEmpty());
    EXPECT_EQ(m.widgetCount(), int(record->param_count));
    // Rebuilding must leave no gaps: each parameter of the new type finds its widget by index.
    for (int i = 0; i < record->param_count; ++i) EXPECT_NE(m.widgetForParam(i), nullptr) << i;
    EXPECT_GT(m.getHeight(), 70);
    EXPECT_FALSE(m.showsEmptyOverlay());
    EXPECT_TRUE(m.getTitlebar().isTitleEnabled());
    EXPECT_EQ(m.getTitlebar().getTitle(), juce::String::fromUTF8(record->name));
    // The modules below move when one grows, as they did when it was short.
    EXPECT_EQ(c.module(1).getY(), m.getHeight());
}

// Compares widget pointers from before and after. A rebuild in the middle of a drag would destroy
// the widget being dragged, so only a change of type may replace widgets.
TEST(ModuleComponent, OrdinaryEditsReachOneWidgetWithoutRebuilding) {
    ModuleEditor editor;
    Column c(editor, synth_metapatch_section_id_general);
    auto& patchModule = c.module(0);
    auto* before = patchModule.widgetForParam(2);
    ASSERT_NE(before, nullptr);
    editor.clear();
    before->pushSetParamTransaction(7);
    c.column.patchDidUpdate(editor.pending);
    EXPECT_EQ(patchModule.widgetForParam(2), before);
    // A whole-module update without a type change keeps the widgets too.
    synth_patch_update_t u;
    // This update marks the first parameter as changed too, so the module has to compare types and
    // not just look at the mark.
    u.update_all();
    c.column.patchDidUpdate(u);
    EXPECT_EQ(patchModule.widgetForParam(2), before);
}

// A click focuses on release. Movement after the press keeps it from being a click, even when it
// is too short to start a drag.
TEST(ModuleComponent, TitlebarClickFocusesAndSmallDragDoesNot) {
    ModuleEditor editor;
    Column c(editor, synth_metapatch_section_id_osc);
    auto& bar = c.module(1).getTitlebar();
    ASSERT_TRUE(c.module(1).isDraggable());
    MouseMaker mm{bar, {30.0f, 10.0f}};

    bar.mouseDown(mm.make({30.0f, 10.0f}, MouseMaker::left()));
    bar.mouseUp(mm.make({30.0f, 10.0f}, MouseMaker::left()));
    ASSERT_EQ(editor.focused.size(), 1u);
    EXPECT_EQ(editor.focused[0], (Coords{synth_metapatch_section_id_osc, 1}));

    editor.clear();
    bar.mouseDown(mm.make({30.0f, 10.0f}, MouseMaker::left()));
    // Three pixels to the right: too few for a drag, yet enough that the release no longer
    // focuses.
    bar.mouseDrag(mm.make({33.0f, 10.0f}, MouseMaker::left(), 1, true));
    EXPECT_FALSE(c.module(1).isDragInProgress()); // 3 pixels start no drag
    bar.mouseUp(mm.make({33.0f, 10.0f}, MouseMaker::left(), 1, true));
    EXPECT_TRUE(editor.focused.empty());

    // The general module's bar is no drag handle: a click still focuses it.
    Column g(editor, synth_metapatch_section_id_general);
    auto& gbar = g.module(3).getTitlebar();
    MouseMaker gm{gbar, {30.0f, 10.0f}};
    gbar.mouseDown(gm.make({30.0f, 10.0f}, MouseMaker::left()));
    gbar.mouseUp(gm.make({30.0f, 10.0f}, MouseMaker::left()));
    // The list was empty after the short drag, so this one entry comes from the general module's
    // bar.
    ASSERT_EQ(editor.focused.size(), 1u);
    EXPECT_EQ(editor.focused[0], (Coords{synth_metapatch_section_id_general, 3}));
}

// Slot 0 is filled and slot 1 empty, so the two title bars differ only in being enabled. Entering
// the first shows help named after its type and leaving hides it; entering the second shows none.
TEST(ModuleComponent, TitlebarHelpOnlyWhenEnabled) {
    ModuleEditor editor;
    instance(editor, {synth_metapatch_section_id_fx, 0})[0] = 1;
    instance(editor, {synth_metapatch_section_id_fx, 1})[0] = 0;
    Column fx(editor, synth_metapatch_section_id_fx);
    auto& filled = fx.module(0).getTitlebar();
    MouseMaker mm{filled, {5.0f, 5.0f}};
    filled.mouseEnter(mm.make({5.0f, 5.0f}, MouseMaker::none()));
    EXPECT_TRUE(editor.helpShown);
    const auto* record = synth_metapatch_module(editor.patch.param, {synth_metapatch_section_id_fx, 0});
    EXPECT_EQ(editor.helpTitle, juce::String::fromUTF8(record->name));
    filled.mouseExit(mm.make({5.0f, 5.0f}, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);

    auto& empty = fx.module(1).getTitlebar();
    EXPECT_FALSE(empty.isTitleEnabled());
    empty.mouseEnter(mm.make({5.0f, 5.0f}, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);
    // Its shortcut button still tells which slot it is.
    const uint8_t l = synth_metapatch_module_list_value({synth_metapatch_section_id_fx, 1});
    EXPECT_EQ(fx.column.getButton(1).getHelpTitle(),
              juce::String::fromUTF8(synth_metapatch.module_list_values[l].name));
    EXPECT_EQ(fx.column.getButton(1).getText(), "FX2");
}

// Checks the menus from the least to the most they offer, then runs two entries in turn: the first
// creates a mapping from the modulator, the second finds that mapping again and focuses it.
TEST(ModuleComponent, ModuleMenus) {
    ModuleEditor editor;
    // Set before the columns are built, so that the modulator's title bar and menu see a filled
    // slot.
    instance(editor, {synth_metapatch_section_id_mod, 4})[0] = 1;
    Column general(editor, synth_metapatch_section_id_general);
    Column mods(editor, synth_metapatch_section_id_mod);

    // The patch module: no Copy or Paste, no mapping entries.
    EXPECT_EQ(titles(general.module(0).makeModuleMenu(true)), std::vector<std::string>{"Reset"});
    // The velocity envelope offers mappings from the Expression signal.
    const auto velenv = titles(general.module(1).makeModuleMenu(true));
    EXPECT_EQ(velenv.front(), "Reset");
    EXPECT_NE(std::find(velenv.begin(), velenv.end(), "Add mapping to..."), velenv.end());

    // A filled modulator: copy, paste, reset, and its mappings.
    const auto mod = titles(mods.module(4).makeModuleMenu(true));
    ASSERT_GE(mod.size(), 4u);
    // Only the first four are fixed; further entries may follow them.
    EXPECT_EQ(std::vector<std::string>(mod.begin(), mod.begin() + 4),
              (std::vector<std::string>{"Copy", "Paste", "Reset", "Add mapping to..."}));
    // Disabled (an empty slot): Copy shown but not enabled, nothing else but Paste.
    const auto disabled = MenuEntries(mods.module(4).makeModuleMenu(false));
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_EQ(disabled[0].title, "Copy");

    // "Add mapping to..." fills the first free slot with this modulator as the source.
    editor.clear();
    // Asked before the menu runs, because running the entry takes this slot and the answer would
    // then be another one.
    const uint8_t slot = synth_metapatch_first_unassigned_mapping_slot(editor.patch.param);
    // 32 mapping slots exist, so a lower number means that one is free.
    ASSERT_LT(slot, 32);
    const auto menu = mods.module(4).makeModuleMenu(true);
    int destination = 0;
    // Takes the first entry in the submenu that can be chosen. JUCE keeps id 0 for a menu closed
    // without a choice, so entries with that id are passed over.
    for (const auto& e : MenuEntries(menu))
        if (e.id != 0 && !e.path.empty() && e.path[0] == "Add mapping to...") {
            destination = e.id;
            break;
        }
    ASSERT_NE(destination, 0);
    ASSERT_TRUE(MenuRun(menu, destination));
    // The first byte of a mapping is its source, and the modulators' sources follow one another:
    // module 4 is four after the first.
    EXPECT_EQ(instance(editor, {synth_metapatch_section_id_mappings, slot})[0],
              synth_metapatch_type_value_source_mod1 + 4);
    // Filling in the mapping sets more than one thing, yet a single undo has to take it back.
    EXPECT_EQ(editor.undoSteps(), 1u);

    // "Go to..." now lists that mapping and focuses it.
    const auto goTo = mods.module(4).makeModuleMenu(true);
    // The mapping's title is read from the last entry of the menu, so this relies on the list of
    // mappings being at its end.
    const int id = MenuIdOf(goTo, {"Go to..."}, MenuEntries(goTo).back().title);
    ASSERT_NE(id, 0);
    editor.clear();
    ASSERT_TRUE(MenuRun(goTo, id));
    ASSERT_EQ(editor.focused.size(), 1u);
    EXPECT_EQ(editor.focused[0], (Coords{synth_metapatch_section_id_mappings, slot}));
}

// A slot is reset by setting its type to zero, one parameter. A general module has no type to
// clear, so each parameter goes back to its default, and a gesture binds these into one undo step.
TEST(ModuleComponent, ResetIsOneTransactionForASlotAndOneUndoStepForAGeneralModule) {
    ModuleEditor editor;
    Column osc(editor, synth_metapatch_section_id_osc);
    // The slot must start filled, or resetting it would have nothing to change.
    ASSERT_NE(instance(editor, {synth_metapatch_section_id_osc, 0})[0], 0);
    editor.clear();
    osc.module(0).resetModule();
    ASSERT_EQ(editor.events.size(), 1u);
    EXPECT_EQ(editor.events[0].t.kind, synth_patch_transaction_kind_set_param);
    EXPECT_EQ(instance(editor, {synth_metapatch_section_id_osc, 0})[0], 0);

    Column general(editor, synth_metapatch_section_id_general);
    const Coords arp{synth_metapatch_section_id_general, 5};
    const auto* record = synth_metapatch_module(editor.patch.param, arp);
    ASSERT_NE(record, nullptr);
    // Flipping the lowest bit makes each value differ from its default (0 becomes 1, 7 becomes 6),
    // so a parameter that the reset leaves out is noticed below.
    for (uint8_t i = 0; i < record->param_count; ++i)
        instance(editor, arp)[i] = uint8_t(record->params[i].default_value ^ 1);
    editor.clear();
    general.module(5).resetModule();
    EXPECT_EQ(editor.transactions().size(), size_t(record->param_count));
    EXPECT_EQ(editor.undoSteps(), 1u);
    // A gesture left open would draw later edits into the same undo step.
    EXPECT_FALSE(editor.inGesture());
    for (uint8_t i = 0; i < record->param_count; ++i)
        EXPECT_EQ(instance(editor, arp)[i], record->params[i].default_value) << int(i);
}

// A key that changes a module's type (or a mapping's source) rebuilds the module's widgets;
// the focus stays on the rebuilt module, so the next key edits it again and no other one.
TEST(ModuleComponent, TheKeyboardFocusStaysOnAModuleRebuiltByAKey) {
    struct Case {
        uint8_t section;
        int module; // the instance whose first byte the keys step
    };
    // Neither case uses module 0. If the focus is lost in the rebuild it may land on the first
    // module, and that must not look like success.
    for (const Case c : {Case{synth_metapatch_section_id_osc, 1}, Case{synth_metapatch_section_id_mappings, 2}}) {
        ModuleEditor editor;
        Column col(editor, c.section);
        juce::Component window;
        window.setBounds(0, 0, 400, 700);
        window.addAndMakeVisible(col.column);
        // JUCE gives the keyboard focus only to components that are showing, so the column needs a
        // real window on the desktop here.
        window.addToDesktop(0);
        window.setVisible(true);
        auto* first = col.module(c.module).widgetForParam(0);
        ASSERT_NE(first, nullptr);
        first->grabKeyboardFocus();
        ASSERT_TRUE(first->hasKeyboardFocus(false));
        const Coords target{c.section, uint8_t(c.module)};
        // Kept to show at the end that no key reached the first module by mistake.
        const uint8_t before0 = instance(editor, {c.section, 0})[0];
        // The first key causes the rebuild; the second shows that the focus survived it.
        for (int key = 0; key < 2; ++key) {
            // Asked again for each key, because the widget that had the focus was replaced after
            // the last one.
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE(focused, nullptr) << int(c.section) << " key " << key;
            const uint8_t before = instance(editor, target)[0];
            editor.clear();
            focused->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
            EXPECT_NE(instance(editor, target)[0], before) << int(c.section) << " key " << key;
            col.column.patchDidUpdate(editor.pending); // the editor's propagation rebuilds it
            // The widget is looked up again rather than kept, since the pointer from before the
            // update may belong to a destroyed one.
            auto* now = col.module(c.module).widgetForParam(0);
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(now->hasKeyboardFocus(false)) << int(c.section) << " key " << key;
        }
        EXPECT_EQ(instance(editor, {c.section, 0})[0], before0) << "the first module is left alone";
        // The window only borrows the column, which belongs to col.
        window.removeChildComponent(&col.column);
    }
}

TEST(ModuleComponent, DropsMoveWithinTheSectionOnly) {
    ModuleEditor editor;
    Column mods(editor, synth_metapatch_section_id_mod, 4000); // every module shows
    Column osc(editor, synth_metapatch_section_id_osc);
    // Plays a whole drag over one target: asks whether it is interested, enters, checks the mark
    // for above or below, then drops. Returns false when the target refuses, in which case nothing
    // else is called.
    auto drop = [&](VREModuleComponent& source, VREModuleComponent& target, bool upperHalf) {
        // The target judges by the source component, so the description can be anything. Two
        // pixels from the top or bottom edge puts the pointer clearly in one half.
        const juce::DragAndDropTarget::SourceDetails d("(unused)", &source,
                                                       {10, upperHalf ? 2 : target.getHeight() - 2});
        if (!target.isInterestedInDragSource(d)) return false;
        target.itemDragEnter(d);
        EXPECT_TRUE(target.isDragHovered());
        EXPECT_EQ(target.dropsBefore(), upperHalf);
        target.itemDropped(d);
        EXPECT_FALSE(target.isDragHovered());
        return true;
    };
    // The destination is the index after the source has been taken out. From 5, above 2 gives 2
    // and below 2 gives 3. From 2, below 5 would be 6, but the modules after 2 move up, so it is
    // 5. Module 1 above 2 is already there and pushes nothing.
    struct Case {
        int source, target;
        bool upper;
        int to; // -1: nothing pushed
    } cases[] = {{5, 2, true, 2}, {5, 2, false, 3}, {1, 2, true, -1}, {2, 5, false, 5}};
    for (const auto& c : cases) {
        editor.clear();
        ASSERT_TRUE(drop(mods.module(c.source), mods.module(c.target), c.upper));
        if (c.to < 0) {
            EXPECT_TRUE(editor.transactions().empty()) << c.source << "->" << c.target;
            continue;
        }
        ASSERT_EQ(editor.transactions().size(), 1u);
        const auto t = editor.transactions()[0];
        EXPECT_EQ(t.kind, synth_patch_transaction_kind_move_module);
        EXPECT_EQ(t.op.section, synth_metapatch_section_id_mod);
        EXPECT_EQ(t.op.module, c.source);
        // A move carries the source in the module field and the destination in the parameter
        // field.
        EXPECT_EQ(t.op.param, c.to);
    }
    editor.clear();
    // Refused for two reasons: an oscillator does not fit among the modulators, and a module
    // cannot be dropped on itself.
    EXPECT_FALSE(drop(osc.module(0), mods.module(2), true));
    EXPECT_FALSE(drop(mods.module(2), mods.module(2), true));
    EXPECT_TRUE(editor.transactions().empty());
}

TEST(ModuleColumn, ShortcutButtonsFocusAndShowEmptySlotsUnlit) {
    ModuleEditor editor;
    // Odd slots are filled and even ones empty, so lit and unlit buttons alternate.
    for (uint8_t j = 0; j < 16; ++j) instance(editor, {synth_metapatch_section_id_mod, j})[0] = j % 2 ? 1 : 0;
    Column mods(editor, synth_metapatch_section_id_mod);
    EXPECT_EQ(mods.column.getButton(2).getText(), "3");
    for (int j = 0; j < 16; ++j) EXPECT_EQ(mods.column.getButton(j).isUnlit(), j % 2 == 0) << j;

    auto& button = mods.column.getButton(2);
    MouseMaker mm{button, {5.0f, 5.0f}};
    button.mouseEnter(mm.make({5.0f, 5.0f}, MouseMaker::none()));
    button.mouseDown(mm.make({5.0f, 5.0f}, MouseMaker::left()));
    button.mouseUp(mm.make({5.0f, 5.0f}, MouseMaker::left()));
    ASSERT_EQ(editor.focused.size(), 1u);
    // Buttons count from 1 and modules from 0, so the button marked 3 focuses module 2, empty or
    // not.
    EXPECT_EQ(editor.focused[0], (Coords{synth_metapatch_section_id_mod, 2}));

    // Choosing a module for an empty slot lights its button.
    editor.clear();
    mods.module(0).widgetForParam(0)->pushSetParamTransaction(1);
    mods.column.patchDidUpdate(editor.pending);
    EXPECT_FALSE(mods.column.getButton(0).isUnlit());
}

// Scrolls by the least amount in both directions. Going down, the focused module's bottom meets
// the viewport's; going back up, its top does.
TEST(ModuleColumn, FocusScrollsTheModuleIntoViewAndLightsItsButton) {
    ModuleEditor editor;
    for (uint8_t j = 0; j < 16; ++j) instance(editor, {synth_metapatch_section_id_mod, j})[0] = 1;
    Column mods(editor, synth_metapatch_section_id_mod, 500);
    auto& vp = mods.column.getViewport();
    // Sixteen filled modules must be taller than 500 pixels, or there would be nothing to scroll.
    ASSERT_TRUE(vp.getVerticalScrollBar().isVisible());
    // The scroll bar narrows the modules by its thickness.
    EXPECT_EQ(mods.module(0).getWidth(), vp.getWidth() - vp.getScrollBarThickness());

    mods.column.moduleDidFocus({synth_metapatch_section_id_mod, 15});
    const auto& last = mods.module(15);
    EXPECT_TRUE(last.isFocused());
    EXPECT_TRUE(mods.column.getButton(15).isActive());
    EXPECT_FALSE(mods.column.getButton(0).isActive());
    EXPECT_EQ(vp.getViewPositionY() + vp.getViewHeight(), last.getBottom());

    mods.column.moduleDidFocus({synth_metapatch_section_id_mod, 1});
    EXPECT_EQ(vp.getViewPositionY(), mods.module(1).getY());
    EXPECT_FALSE(last.isFocused());

    // A focus elsewhere unfocuses everything here.
    mods.column.moduleDidFocus({synth_metapatch_section_id_osc, 1});
    // Module 1 had the focus just before, and the new focus has the same index in another section.
    // Comparing the index without the section would leave it lit.
    for (int j = 0; j < 16; ++j) {
        EXPECT_FALSE(mods.module(j).isFocused());
        EXPECT_FALSE(mods.column.getButton(j).isActive());
    }
}

// At 2000 pixels the oscillators fit, and no room is kept for a scroll bar that does not show.
TEST(ModuleColumn, ShortColumnHasNoScrollBarAndFullWidthModules) {
    ModuleEditor editor;
    Column osc(editor, synth_metapatch_section_id_osc, 2000);
    auto& vp = osc.column.getViewport();
    EXPECT_FALSE(vp.getVerticalScrollBar().isVisible());
    EXPECT_EQ(osc.module(0).getWidth(), vp.getWidth());
}

TEST(ModuleColumn, VerticalGrabDragOnABodyScrollsTheColumn) {
    ModuleEditor editor;
    for (uint8_t j = 0; j < 16; ++j) instance(editor, {synth_metapatch_section_id_mod, j})[0] = 1;
    Column mods(editor, synth_metapatch_section_id_mod, 500);
    auto& vp = mods.column.getViewport();
    // Starting part way down leaves room for the contents to move either way.
    vp.setViewPosition(0, 300);
    auto& body = mods.module(3);
    MouseMaker mm{body, {50.0f, 40.0f}};
    body.mouseDown(mm.make({50.0f, 40.0f}, MouseMaker::left()));
    body.mouseDrag(mm.make({52.0f, 140.0f}, MouseMaker::left(), 1, true));
    // The pointer went 100 down and 2 across, so the position falls from 300 to 200.
    EXPECT_EQ(vp.getViewPositionY(), 200); // the contents follow the pointer down
    // Mostly sideways: left to the view around the column.
    body.mouseDrag(mm.make({152.0f, 150.0f}, MouseMaker::left(), 1, true));
    // This step is 100 across and 10 down, while the whole drag since the press is 102 across and
    // 110 down. The position stays at 200 only because the latest step decides the direction.
    EXPECT_EQ(vp.getViewPositionY(), 200);
    body.mouseUp(mm.make({152.0f, 150.0f}, MouseMaker::left(), 1, true));
}
} // namespace

namespace {
// A modulators column under a parent that records what the column hands up to it, scrolled
// part way down so that scrolling either way shows.
struct ColumnInParent {
    // Counts the events and stops them here. An event arrives only when the column passes it on,
    // as it does with sideways drags and wheels.
    struct Parent : juce::Component {
        int presses = 0, drags = 0, wheels = 0;
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
        void mouseDrag(const juce::MouseEvent&) override { ++drags; }
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    };

    ModuleEditor editor;
    Parent parent;
    // Held by pointer because the patch has to be filled before the column is built from it.
    // Declared last, so it goes before the parent and the editor it refers to.
    std::unique_ptr<Column> c;

    ColumnInParent() {
        for (uint8_t j = 0; j < 16; ++j) instance(editor, {synth_metapatch_section_id_mod, j})[0] = 1;
        c = std::make_unique<Column>(editor, synth_metapatch_section_id_mod, 500);
        parent.setSize(264, 500);
        parent.addAndMakeVisible(c->column);
        viewport().setViewPosition(0, 300);
        // Forgets whatever the set-up caused, so that what is recorded afterwards comes from the
        // gesture.
        editor.clear();
    }
    ~ColumnInParent() { parent.removeChildComponent(&c->column); }

    juce::Viewport& viewport() { return c->column.getViewport(); }
    // The scroll bar tells the viewport later, through the message loop; its own range moves
    // at once.
    int scrolled() {
        // Measured from the starting position of 300, so 0 means unmoved and a negative number
        // means scrolled up. The viewport is asked only when the bar has not moved.
        const int bar = juce::roundToInt(viewport().getVerticalScrollBar().getCurrentRangeStart()) - 300;
        return bar != 0 ? bar : viewport().getViewPositionY() - 300;
    }
    // True if the gesture had an effect of any kind the test can see: scrolling, a focus, an edit
    // or an event passed up.
    bool somethingHappened() {
        return scrolled() != 0 || !editor.focused.empty() || !editor.events.empty() || parent.presses > 0 ||
               parent.drags > 0 || parent.wheels > 0;
    }
};

// Presses and releases at one point with the same buttons, which makes it a click.
void press(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods) {
    MouseMaker mm{target, at};
    target.mouseDown(mm.make(at, mods));
    target.mouseUp(mm.make(at, mods));
}

// Leaves the button down. A caller whose target starts a gesture on the press has to send the
// release itself.
void pressAndDrag(juce::Component& target, juce::Point<float> from, juce::Point<float> to) {
    MouseMaker mm{target, from};
    target.mouseDown(mm.make(from, MouseMaker::left()));
    target.mouseDrag(mm.make(to, MouseMaker::left(), 1, true));
}

void wheel(juce::Component& target, float dx, float dy) {
    MouseMaker mm{target, {20.0f, 20.0f}};
    juce::MouseWheelDetails w{};
    w.deltaX = dx;
    w.deltaY = dy;
    target.mouseWheelMove(mm.make({20.0f, 20.0f}, MouseMaker::none()), w);
}

// Runs each gesture twice, on an enabled column where it must do something and on a disabled one
// where it must do nothing. The first run proves that the gesture reaches its target, so add new
// ones with an effect that somethingHappened sees.
TEST(ModuleColumn, ADisabledColumnIgnoresTheMouse) {
    // The framework hands pointer events to disabled components too; each gesture acts on an
    // enabled column and must do nothing on a disabled one.
    struct Case {
        const char* name;
        std::function<void(ColumnInParent&)> gesture;
    } cases[] = {
        {"shortcut button click",
         [](ColumnInParent& f) {
             auto& button = f.c->column.getButton(5);
             MouseMaker mm{button, {5.0f, 5.0f}};
             button.mouseEnter(mm.make({5.0f, 5.0f}, MouseMaker::none()));
             press(button, {5.0f, 5.0f}, MouseMaker::left());
         }},
        {"title bar click",
         [](ColumnInParent& f) {
             press(f.c->module(4).getTitlebar(), {30.0f, 10.0f}, MouseMaker::left());
         }},
        {"title bar menu, reset chosen",
         [](ColumnInParent& f) {
             // Answers for the user in place of a menu on the screen, by returning the id of
             // Reset. It lasts only as long as this gesture.
             ScopedMenuPresenter presenter([](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                 return MenuIdOf(menu, {}, "Reset");
             });
             press(f.c->module(4).getTitlebar(), {30.0f, 10.0f}, MouseMaker::right());
         }},
        {"upright drag on a module body",
         [](ColumnInParent& f) {
             pressAndDrag(f.c->module(4), {50.0f, 40.0f}, {52.0f, 140.0f});
         }},
        {"upright drag on the list itself",
         [](ColumnInParent& f) {
             // Pressed on the list that holds the modules and not on a module, since both can be
             // dragged to scroll.
             pressAndDrag(f.c->column.getContents(), {50.0f, 400.0f}, {50.0f, 500.0f});
         }},
        {"sideways drag handed to the view around",
         [](ColumnInParent& f) {
             // 100 across and 2 down: not the column's to use, so the parent should count it.
             pressAndDrag(f.c->module(4), {50.0f, 40.0f}, {150.0f, 42.0f});
         }},
        {"upright wheel", [](ColumnInParent& f) { wheel(f.viewport(), 0.0f, -0.5f); }},
        {"sideways wheel handed to the view around", [](ColumnInParent& f) { wheel(f.viewport(), -0.5f, 0.0f); }},
        {"scroll bar press below the thumb",
         [](ColumnInParent& f) {
             auto& bar = f.viewport().getVerticalScrollBar();
             // Five pixels above the bar's lower end, which is below the thumb while the column is
             // scrolled only part of the way.
             press(bar, {5.0f, float(bar.getHeight() - 5)}, MouseMaker::left());
         }},
        {"scroll bar wheel", [](ColumnInParent& f) { wheel(f.viewport().getVerticalScrollBar(), 0.0f, -0.5f); }},
        {"knob drag",
         [](ColumnInParent& f) {
             auto& m = f.c->module(4);
             // Starts at 1 because parameter 0 chooses the modulator's type. The cast gives null
             // for other kinds of widget, and the first knob found is used.
             for (int i = 1; i < m.widgetCount(); ++i)
                 if (auto* knob = dynamic_cast<VREParamKnob*>(m.widgetForParam(i))) {
                     pressAndDrag(*knob, {10.0f, 10.0f}, {10.0f, -30.0f});
                     MouseMaker mm{*knob, {10.0f, 10.0f}};
                     // Ends the drag, so the knob does not stay in the middle of an edit when the
                     // column is destroyed.
                     knob->mouseUp(mm.make({10.0f, -30.0f}, MouseMaker::none()));
                     return;
                 }
             FAIL() << "no knob";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope destroys the enabled column before the disabled one is built.
            ColumnInParent enabled;
            ASSERT_TRUE(enabled.viewport().getVerticalScrollBar().isVisible());
            c.gesture(enabled);
            EXPECT_TRUE(enabled.somethingHappened());
        }
        ColumnInParent disabled;
        // Only the column is disabled. In JUCE the components inside it then count as disabled
        // too, while the parent stays enabled and would still record what reaches it.
        disabled.c->column.setEnabled(false);
        c.gesture(disabled);
        EXPECT_EQ(disabled.scrolled(), 0);
        EXPECT_TRUE(disabled.editor.focused.empty());
        EXPECT_TRUE(disabled.editor.events.empty());
        EXPECT_EQ(disabled.parent.presses + disabled.parent.drags + disabled.parent.wheels, 0);
    }
}
} // namespace

// The envelope has two rows of the same knobs, told apart only by the headings above them. Checks
// that the headings are really drawn and that each row starts right below its own.
TEST(ModuleComponent, TheVelocityEnvelopeSaysWhichRowIsWhich) {
    ModuleEditor editor;
    Column c(editor, synth_metapatch_section_id_general);
    auto& m = c.module(1);
    const auto& headings = m.getHeadings();
    ASSERT_EQ(headings.size(), 3u);
    const auto image = m.createComponentSnapshot(m.getLocalBounds(), true, 1.0f);
    const juce::Colour background = m.findColour(VREColourId::backgroundColourId);
    for (const auto& h : headings) {
        SCOPED_TRACE(h.text);
        // Cut to the image, so that the pixels read below exist.
        const auto area = VREToJuce(h.area).getIntersection(image.getBounds());
        ASSERT_FALSE(area.isEmpty());
        // The heading's text is drawn, left in its strip, and its two rows each lie below one.
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getX() + 40; ++x) ink += image.getPixelAt(x, y) != background;
        // Pixels that differ from the background in the first 40 columns of the strip count as
        // text; a handful would not be a word.
        EXPECT_GT(ink, 20);
    }
    // The two identical rows of knobs sit under their own headings.
    const auto* attackMax = m.widgetForParam(0);
    // Four knobs fill a row, so parameter 4 is the first of the second row and lies under the
    // second heading.
    const auto* attackMin = m.widgetForParam(4);
    ASSERT_NE(attackMax, nullptr);
    ASSERT_NE(attackMin, nullptr);
    EXPECT_EQ(std::string(headings[0].text), "At max. velocity");
    EXPECT_EQ(std::string(headings[1].text), "At min. velocity");
    EXPECT_EQ(attackMax->getY(), headings[0].area.bottom());
    EXPECT_EQ(attackMin->getY(), headings[1].area.bottom());
    // 70 pixels cover the title bar and the first row, the two further rows add 58 each, and each
    // of the three rows has a heading of its own.
    EXPECT_EQ(m.getHeight(), 70 + 2 * 58 + 3 * VREModuleHeadingHeight);
}

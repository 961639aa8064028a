// Parameter widgets against a fake editor: the transactions and undo steps of every
// gesture, the gestures that end without a mouse-up, keys, screen-reader texts, bytes
// from outside the ranges, and the widgets' menus (picked by a presenter, never shown).
#include "tests/app/widgets/fake_editor.h"
#include "model/edit_ops.h"
#include "model/format.h"
#include "views/style/lookandfeel.h"
#include "views/menus/popup_menus.h"
#include "views/widgets/checkbox.h"
#include "views/widgets/switchbox.h"
#include "views/widgets/destination_selector.h"
#include "views/widgets/knob.h"
#include "views/widgets/ordinal_logic.h"
#include "views/widgets/selector.h"
#include "views/widgets/spinner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Looks the record up through the patch bytes, and the returned reference points at that record
// rather than at a copy. The coordinates must name an existing parameter, because the expectation
// only records a failure and execution goes on.
const synth_metapatch_param_t& paramAt(const synth_patch_t& patch, synth_metapatch_param_coords_t c) {
    const synth_metapatch_param_t* p = synth_metapatch_param(patch.param, c);
    EXPECT_NE(p, nullptr);
    return *p;
}

// A parameter of the given type somewhere in a typed section's modules, with the
// coordinates it has once instance j holds that module.
struct Found {
    // Stays null when the search finds nothing, and param then means nothing. The tests assert on
    // this pointer before they use either field.
    const synth_metapatch_module_t* module = nullptr;
    uint8_t param = 0;
};
// Walks modules in table order, then the parameters of each, and returns the first match. Types
// are compared by pointer, so a match means the very record that synth_metapatch_type_find
// returns. The module pointer leads into the metapatch table and stays usable after the return.
Found findParamOfType(uint8_t section, const char* typeId) {
    const auto& s = synth_metapatch.sections[section];
    for (uint8_t m = 0; m < s.module_count; ++m)
        for (uint8_t p = 0; p < s.modules[m].param_count; ++p)
            if (s.modules[m].params[p].type == synth_metapatch_type_find(typeId)) return {&s.modules[m], p};
    return {};
}

// Writes the order straight into the first byte of the module instance. The editor is not
// involved, so no transaction or undo step shows up in the events a test counts later.
void setModuleType(synth_patch_t& patch, uint8_t section, uint8_t instance, uint8_t order) {
    synth_metapatch_module_param(patch.param, {section, instance})[0] = order;
}

// A widget inside a parent, with the program's look and feel.
template <typename W>
struct Mounted {
    // Declared before parent and widget, so it is destroyed after them: members go in reverse
    // order, and no component is left drawing with a look that no longer exists.
    VRELookAndFeel lookAndFeel{VREColourScheme{}};
    juce::Component parent;
    // Held by pointer so that a test can destroy the widget in the middle of a gesture while its
    // parent lives on.
    std::unique_ptr<W> widget;

    // The look is set on the parent alone, and the widget inherits it when it is added. The editor
    // is held by the widget's side for its whole life, so each test declares its FakeEditor before
    // the Mounted.
    Mounted(FakeEditor& editor, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p, int w = 46,
            int h = 56) {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setBounds(0, 0, 300, 300);
        widget = std::make_unique<W>(editor, c, p);
        widget->setBounds(10, 10, w, h);
        parent.addAndMakeVisible(*widget);
    }
    ~Mounted() {
        // The widget goes first, while its parent, the look and the editor can still be reached
        // from its destructor.
        widget.reset();
        // JUCE wants a look and feel detached from its components before it is deleted, so the
        // parent lets go of it here.
        parent.setLookAndFeel(nullptr);
    }
};

// The three numbers are section, module instance and parameter. This one is also byte 0 of the
// patch, which is why some tests set it through patch.param[0].
constexpr synth_metapatch_param_coords_t patchVolume{0, 0, 0}; // continuous, default 127
constexpr synth_metapatch_param_coords_t patchFine{0, 0, 3};   // bipolar pitch_fine
constexpr synth_metapatch_param_coords_t macroTimbre{0, 6, 0}; // macro knob, source 28

// A parameter record made a spinner of 1..16 steps.
synth_metapatch_param_t stepsRecord(const synth_patch_t& patch) {
    // Takes a copy of the volume record and swaps only its type, so name and default value remain
    // those of the volume. Callers keep the copy in a local declared before the widget that is
    // built on it.
    synth_metapatch_param_t record = paramAt(patch, patchVolume);
    record.type = synth_metapatch_type_find("sequencer_steps");
    EXPECT_NE(record.type, nullptr);
    return record;
}

size_t countKind(const FakeEditor& e, FakeEditor::Event::Kind k) {
    size_t n = 0;
    // The comparison binds tighter than the addition and yields 0 or 1, so n grows by one for each
    // event of the wanted kind.
    for (const auto& ev : e.events) n += ev.kind == k;
    return n;
}
} // namespace

// Follows one press, three drag events and a release, and checks that the editor sees them as a
// single bracketed gesture. The knob owns its value from press to release and follows the editor
// again afterwards.
TEST(ParamKnob, DragIsOneGesture) {
    FakeEditor editor;
    // The patch byte and the value given to update below agree, so the first transaction is a real
    // change from 10.
    editor.patch.param[0] = 10;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    knob.update(10, 0);
    MouseMaker mouse{knob};

    knob.mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(knob.isBubbleShown());                                       // a press shows the bubble at once
    // The size of one event matters, not only the total distance. Ten pixels in one event add 31
    // (10 + 31 = 41), while the single pixel further below adds just 1 (41 + 1 = 42).
    knob.mouseDrag(mouse.make({20.0f, 10.0f}, MouseMaker::left(), 1, true)); // 10 px up: +31
    EXPECT_EQ(knob.getValue(), 41);
    // Were this taken, the next pixel would count from 3 and the knob would jump back under the
    // user's hand.
    knob.update(3, 0); // an update from the editor during the drag does not move it
    EXPECT_EQ(knob.getValue(), 41);
    knob.mouseDrag(mouse.make({20.0f, 9.0f}, MouseMaker::left(), 1, true)); // 1 px more: +1
    EXPECT_EQ(knob.getValue(), 42);
    knob.mouseDrag(mouse.make({20.0f, 9.0f}, MouseMaker::left(), 1, true)); // no movement
    knob.mouseUp(mouse.make({20.0f, 9.0f}, MouseMaker::left(), 1, true));

    // Begin, 41, 42, end. The drag event without movement leaves no trace, since a transaction is
    // pushed only when the value changes.
    ASSERT_EQ(editor.events.size(), 4u);
    EXPECT_EQ(editor.events[0].kind, FakeEditor::Event::gestureBegin);
    EXPECT_EQ(editor.events[1].kind, FakeEditor::Event::transaction);
    EXPECT_EQ(editor.events[1].t.kind, synth_patch_transaction_kind_set_param);
    EXPECT_EQ(editor.events[1].t.op.value, 41);
    EXPECT_EQ(editor.events[2].t.op.value, 42);
    EXPECT_EQ(editor.events[3].kind, FakeEditor::Event::gestureEnd);
    // The two transactions lie between the begin and the end of one gesture, so a single undo
    // takes both back.
    EXPECT_EQ(editor.undoSteps(), 1u);
    EXPECT_FALSE(knob.isDragging());
    // With the drag over, the same update that was ignored before is accepted.
    knob.update(3, 0);
    EXPECT_EQ(knob.getValue(), 3);
    EXPECT_TRUE(knob.getBubble().getText().isNotEmpty());
}

// Covers two limits of a drag: the clamp at the top of the range, and Shift, which makes an event
// count one unit whatever its distance.
TEST(ParamKnob, ShiftStepsByOneAndTheTopStaysPut) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    MouseMaker mouse{knob};

    knob.update(127, 0);
    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    // Twenty pixels up would go far past 127. The result is clamped to 127, equals the value
    // already there and is therefore not pushed.
    knob.mouseDrag(mouse.make({20.0f, 0.0f}, MouseMaker::left(), 1, true));
    knob.mouseUp(mouse.make({20.0f, 0.0f}, MouseMaker::left(), 1, true));
    EXPECT_TRUE(editor.transactions().empty()); // at 127 an upward drag pushes nothing

    // Drops the begin and end of the first gesture, so the counts below belong to the Shift drag
    // alone.
    editor.clear();
    knob.update(50, 0);
    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left(true)));
    knob.mouseDrag(mouse.make({20.0f, 0.0f}, MouseMaker::left(true), 1, true));  // 20 px up
    knob.mouseDrag(mouse.make({20.0f, 30.0f}, MouseMaker::left(true), 1, true)); // 30 px down
    knob.mouseUp(mouse.make({20.0f, 30.0f}, MouseMaker::left(true), 1, true));
    const auto ts = editor.transactions();
    // One transaction per drag event: 50 goes to 51 for 20 pixels up, then back to 50 for 30
    // pixels down. Without Shift such distances would move the knob much further.
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0].op.value, 51);
    EXPECT_EQ(ts[1].op.value, 50);
}

// The second argument count of 2 on the mouse events marks a double click. The reset comes with
// the release, and a drag in between must still have its gesture closed.
TEST(ParamKnob, DoubleClickResetsOnceAndEndsTheGestureEvenWhenItDragged) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    MouseMaker mouse{knob};
    // The patch away from its default, as the knob shows it.
    const auto awayFromDefault = [&] {
        // The patch itself has to leave the default, because a reset at the default pushes
        // nothing. The push goes through the editor so its patch really changes, and clear then
        // removes that push from the record.
        editor.pushTransaction(synth_patch_transaction_t::set_param(patchVolume, 30));
        editor.clear();
        knob.update(30, 0);
    };
    awayFromDefault();

    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left(), 2));
    knob.mouseUp(mouse.make(mouse.down, MouseMaker::left(), 2));
    auto ts = editor.transactions();
    // A double click without movement sends the reset alone, with no set_param before it.
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_EQ(ts[0].kind, synth_patch_transaction_kind_reset_param);
    EXPECT_EQ(ts[0].param_coords(), patchVolume);
    // The knob takes the default by itself: no update from the editor has been made since the
    // click.
    EXPECT_EQ(knob.getValue(), paramAt(editor.patch, patchVolume).default_value); // shown at once

    awayFromDefault();
    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left(), 2));
    // Five pixels up inside the double click start a drag, which opens a gesture and pushes a
    // value of its own.
    knob.mouseDrag(mouse.make({20.0f, 15.0f}, MouseMaker::left(), 2, true));
    EXPECT_TRUE(editor.inGesture());
    knob.mouseUp(mouse.make({20.0f, 15.0f}, MouseMaker::left(), 2, true));
    EXPECT_FALSE(editor.inGesture());
    ts = editor.transactions();
    // The first transaction is the one from the drag and the second is the reset, so the reset has
    // the last word on the value.
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[1].kind, synth_patch_transaction_kind_reset_param);
}

// The gesture must end when the mouse-up never arrives.
TEST(ParamKnob, GestureEndsWhenDisabledHiddenOrDestroyedMidDrag) {
    enum class Interruption { disable, disableParent, hideParent, removeFromParent, destroy };
    // Each interruption gets its own editor, widget and window, so the state left by one cannot
    // hide a fault in the next.
    for (const auto how : {Interruption::disable, Interruption::disableParent, Interruption::hideParent,
                           Interruption::removeFromParent, Interruption::destroy}) {
        FakeEditor editor;
        Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
        juce::Component window;
        window.setBounds(0, 0, 400, 400);
        // A component counts as showing only when its top-level ancestor is on the desktop and all
        // in between are visible. The real window is needed for hiding and removing to mean
        // anything to the widget.
        window.addToDesktop(0);
        window.setVisible(true);
        window.addAndMakeVisible(m.parent);
        ASSERT_TRUE(m.widget->isShowing());
        MouseMaker mouse{*m.widget};
        m.widget->update(10, 0);
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::left()));
        m.widget->mouseDrag(mouse.make({20.0f, 10.0f}, MouseMaker::left(), 1, true));
        // Without an open gesture the checks after the interruption would prove nothing, hence the
        // assertion before the switch.
        ASSERT_TRUE(editor.inGesture());

        switch (how) {
            case Interruption::disable:
                m.widget->setEnabled(false);
                break;
            case Interruption::disableParent:
                // The widget's own enabled flag is untouched here. It has to react to the state it
                // inherits from its parent.
                m.parent.setEnabled(false);
                break;
            case Interruption::hideParent:
                m.parent.setVisible(false);
                break;
            case Interruption::removeFromParent:
                // Only takes the widget out of the tree. Mounted still owns it, so it can be
                // questioned afterwards.
                m.parent.removeChildComponent(m.widget.get());
                break;
            case Interruption::destroy:
                // The destructor is the last chance to end the gesture, and the editor outlives
                // the widget to receive the call.
                m.widget.reset();
                break;
        }
        EXPECT_FALSE(editor.inGesture()) << int(how);
        // One end for one begin: an interruption may reach the widget through more than one
        // callback, and a second end would unbalance the editor's gestures. The number printed on
        // failure is the position in Interruption, from 0 to 4.
        EXPECT_EQ(countKind(editor, FakeEditor::Event::gestureEnd), 1u) << int(how);
        // After the destroy case there is no widget left to ask.
        if (m.widget != nullptr) {
            EXPECT_FALSE(m.widget->isDragging()) << int(how);
            // A late drag event of the dead gesture pushes nothing.
            const size_t before = editor.events.size();
            m.widget->mouseDrag(mouse.make({20.0f, 0.0f}, MouseMaker::left(), 1, true));
            EXPECT_EQ(editor.events.size(), before) << int(how);
        }
        // The window was declared after m and is destroyed before it, so the parent leaves it
        // first.
        window.removeChildComponent(&m.parent);
    }
}

// A snapshot lists modulated parameters as pairs of byte offset and value. A knob finds itself by
// its own offset, while a macro knob looks at the patch's mappings to see whether its source is
// used.
TEST(ParamKnob, FeedbackFromSnapshotsAndMacroLighting) {
    FakeEditor editor;
    Mounted<VREParamKnob> fine(editor, patchFine, paramAt(editor.patch, patchFine));
    synth_patch_snapshot_t s{};
    // Zero is a real offset, that of the patch volume, so an all-zero snapshot would claim
    // modulation of that byte. Each entry is marked as unused first.
    for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
    fine.widget->updateFeedbackWithSnapshot(s);
    // Entries that are all unused leave the knob without feedback.
    EXPECT_FALSE(fine.widget->isFeedbackActive());
    const uint8_t* byte = synth_patch_param(editor.patch.param, patchFine);
    // The offset is the distance of the parameter's byte from the start of the patch. Entry 7 is
    // used rather than the first, so the knob has to search the list.
    s.param_offset[7] = uint16_t(byte - editor.patch.param);
    s.param_value[7] = 99;
    fine.widget->updateFeedbackWithSnapshot(s);
    EXPECT_TRUE(fine.widget->isFeedbackActive());
    EXPECT_EQ(fine.widget->getFeedbackValue(), 99);
    EXPECT_TRUE(fine.widget->isTimerRunning()); // repaint scheduled through the throttle
    fine.widget->clearFeedback();
    EXPECT_FALSE(fine.widget->isFeedbackActive());

    Mounted<VREParamKnob> macro(editor, macroTimbre, paramAt(editor.patch, macroTimbre));
    ASSERT_TRUE(macro.widget->isMacro());
    EXPECT_EQ(macro.widget->getMacroSource(), 28);
    // The snapshot still carries the entry for the fine pitch, which says nothing about the macro.
    // No mapping uses source 28 yet, so the macro stays unlit.
    macro.widget->updateFeedbackWithSnapshot(s);
    EXPECT_FALSE(macro.widget->isSourceInUse());
    // Written directly into the patch, without telling the widget. The snapshot that follows gives
    // the macro the occasion to look at the mappings again.
    synth_metapatch_access_t(editor.patch.param).mappings().mapping(9).source(28);
    macro.widget->updateFeedbackWithSnapshot(s);
    EXPECT_TRUE(macro.widget->isSourceInUse());
}

// Checks that keys edit the knob through the editor as a drag does, with a complete undo step per
// key and no gesture left open.
TEST(ParamKnob, KeysPushTheSameTransactionsAsTheMouse) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    EXPECT_TRUE(knob.getWantsKeyboardFocus());
    knob.update(10, 0);
    // The cases form a chain, each starting from the value the one before left.
    struct Case {
        int key;
        int expected;
    };
    const Case cases[] = {{juce::KeyPress::upKey, 11},   {juce::KeyPress::pageUpKey, 24},
                          {juce::KeyPress::downKey, 23}, {juce::KeyPress::pageDownKey, 10},
                          {juce::KeyPress::endKey, 127}, {juce::KeyPress::upKey, 127},
                          {juce::KeyPress::homeKey, 0}};
    // From 10: Up gives 11, Page Up adds 13 for 24, Down gives 23, Page Down takes 13 for 10, End
    // jumps to 127, Up stays there and Home goes to 0. A key that changes nothing is still
    // reported as handled.
    for (const auto& c : cases) {
        EXPECT_TRUE(knob.keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(knob.getValue(), c.expected) << c.key;
    }
    // Up at 127 pushes nothing: six pushes for seven keys, each its own undo step.
    EXPECT_EQ(editor.transactions().size(), 6u);
    // Keys are not joined as the events of a drag are, so six changes need six undos.
    EXPECT_EQ(editor.undoSteps(), 6u);
    EXPECT_FALSE(editor.inGesture());

    editor.clear();
    // Home left the knob at 0 and the default is 127, so Delete has something to reset.
    EXPECT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.transactions()[0].kind, synth_patch_transaction_kind_reset_param);
    EXPECT_EQ(knob.getValue(), 127);
}

// A false return makes JUCE offer the key to the parent components, which is how a window shortcut
// gets through a focused knob. Command and Ctrl are the same modifier on Windows and Linux but two
// on macOS, so both are tried, with Alt, on four keys the knob takes when unmodified.
TEST(ParamKnob, KeysWithCommandModifiersAreLeftToTheWindow) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    knob.update(10, 0);
    // Ctrl+Up/Down change the patch; a focused knob must not take them as steps.
    for (const auto mods :
         {juce::ModifierKeys::commandModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
        for (const int key : {int(juce::KeyPress::upKey), int(juce::KeyPress::downKey), int(juce::KeyPress::returnKey),
                              int(juce::KeyPress::deleteKey)})
            EXPECT_FALSE(knob.keyPressed(juce::KeyPress(key, mods, 0))) << key;
    // Being refused is not enough: the twelve combinations must also have left the value and the
    // editor alone.
    EXPECT_EQ(knob.getValue(), 10);
    EXPECT_TRUE(editor.transactions().empty());
    // Shift is no command modifier.
    EXPECT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST(ParamKnob, ScreenReadersHearTitleAndDeviceValue) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    m.widget->update(200, 0); // a byte past the range, from a file
    // The factory method is called directly and the test owns the result, so no window is needed,
    // unlike with getAccessibilityHandler.
    const auto handler = m.widget->createAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::slider);
    // The title puts the module before the parameter's name, because a listener lacks the panel
    // around the knob that tells them which volume it is.
    EXPECT_EQ(handler->getTitle(), "Patch Volume");
    auto* value = handler->getValueInterface();
    ASSERT_NE(value, nullptr);
    char text[64];
    // The expected text is made for 127, the clamped value, and not for the 200 that was passed
    // in.
    synth_metapatch_param_format(text, sizeof text, 127, patchVolume, editor.patch.param);
    EXPECT_EQ(value->getCurrentValueAsString(), juce::String(text)); // drawn and told clamped
    EXPECT_EQ(value->getCurrentValue(), 127.0);
    // A screen reader's change takes the same way to the editor as one by mouse or key, as a
    // set_param of 64.
    value->setValue(64.0);
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.transactions()[0].op.value, 64);
}

// Adding a mapping needs a free slot, going to one needs an existing one. The test opens the menu
// twice, with slots free and with all 32 taken, and compares the entries.
TEST(ParamKnob, MacroMenuOffersNewMappingsOnlyWhileASlotIsFreeAndGoToAlways) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, macroTimbre, paramAt(editor.patch, macroTimbre));
    MouseMaker mouse{*m.widget};
    // Gives the macro a mapping to go to. Slots that a mapping occupies have a source other than
    // 0.
    synth_metapatch_access_t(editor.patch.param).mappings().mapping(5).source(28);

    std::vector<MenuEntry> seen;
    {
        // The presenter stands in for the popup as long as it is in scope. It records the entries
        // and returns 0, which JUCE uses for a menu dismissed without a choice, so the look at the
        // menu changes nothing.
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            seen = MenuEntries(menu);
            return 0;
        });
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    }
    auto has = [&](const std::string& title) {
        // An empty path means the top level of the menu, so an entry of the same title inside a
        // submenu does not count.
        for (const auto& e : seen)
            if (e.path.empty() && e.title == title) return true;
        return false;
    };
    EXPECT_TRUE(has("Reset"));
    EXPECT_TRUE(has("Add mapping to..."));
    EXPECT_TRUE(has("Go to..."));
    EXPECT_FALSE(has("Add mapping from...")); // a macro is not mappable

    // Every slot used, mapping 5 still by the macro.
    for (uint8_t i = 0; i < 32; ++i)
        if (i != 5) synth_metapatch_access_t(editor.patch.param).mappings().mapping(i).source(2);
    {
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            seen = MenuEntries(menu);
            return 0;
        });
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    }
    EXPECT_TRUE(has("Reset"));
    // The loop above gave the other 31 slots source 2, which leaves none to create a mapping in.
    EXPECT_FALSE(has("Add mapping to..."));
    // Looking is no adding: the mapping that uses the macro is still listed.
    EXPECT_TRUE(has("Go to..."));
}

TEST(ParamKnob, AddMappingToCreatesElevenTransactionsInOneUndoStep) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, macroTimbre, paramAt(editor.patch, macroTimbre));
    MouseMaker mouse{*m.widget};
    // A mapping stores its destination module as one list value, not as section and instance, so
    // the expected byte is derived here from the coordinates.
    const uint8_t osc1 = synth_metapatch_module_list_value({1, 0});
    {
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            // The submenu title contains the name of the module that the oscillator slot holds, so
            // it is read from the patch and the test does not depend on the default module.
            const std::string osc =
                "OSC1 (" + std::string(synth_metapatch_module(editor.patch.param, {1, 0})->name) + ")";
            return MenuIdOf(menu, {"Add mapping to...", "Oscillators", osc}, "Pitch (fine)");
        });
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    }
    const auto ts = editor.transactions();
    // A new mapping writes the whole slot: the loop below finds parameters 0 to 10 in that order,
    // all in the same module.
    ASSERT_EQ(ts.size(), 11u);
    for (uint8_t i = 0; i < 11; ++i) {
        EXPECT_EQ(ts[i].op.section, synth_metapatch_section_id_mappings);
        EXPECT_EQ(ts[i].op.module, 3); // the first free slot of the default patch
        EXPECT_EQ(ts[i].op.param, i);
    }
    // The eleven pushes are wrapped in one gesture, since undoing them singly would pass through
    // half-written mappings.
    EXPECT_EQ(editor.undoSteps(), 1u);
    EXPECT_FALSE(editor.inGesture());
    const auto mapping = synth_metapatch_access_t(editor.patch.param).mappings().mapping(3);
    // Read back from the patch to show that the transactions add up to the intended mapping: the
    // macro as source, the chosen destination and an amount of 127.
    EXPECT_EQ(mapping.source(), 28);
    EXPECT_EQ(mapping.destination_module(), osc1);
    EXPECT_EQ(mapping.destination_param(), 2);
    EXPECT_EQ(mapping.amount(), 127);
    // Here the user works on the source and stays there. Adding a mapping from a destination, as
    // in the next test, does move the focus to the new mapping.
    EXPECT_TRUE(editor.focused.empty()); // the focus does not move
}

// The nested loop of a synchronous menu can let other events fill the free slot.
TEST(ParamKnob, FreeSlotIsLookedUpAgainAfterTheMenuReturns) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    MouseMaker mouse{*m.widget};
    // Slots 0 to 2 are in use in the default patch. Filling 3 to 30 leaves slot 31 as the only
    // free one.
    for (uint8_t i = 3; i < 31; ++i) synth_metapatch_access_t(editor.patch.param).mappings().mapping(i).source(2);
    {
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            // While the menu is open, the device fills the last slot.
            synth_metapatch_access_t(editor.patch.param).mappings().mapping(31).source(3);
            // The item was offered while the slot was free and is a proper choice, so only a
            // second look after the menu returns can stop it.
            return MenuIdOf(menu, {"Add mapping from...", "Controller"}, "Control A");
        });
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    }
    // With nothing free the choice is dropped as a whole: no partial mapping, no overwritten slot
    // and no focus change.
    EXPECT_TRUE(editor.transactions().empty());
    EXPECT_TRUE(editor.focused.empty());

    // With the slot still free the same choice creates the mapping there and focuses it.
    synth_metapatch_access_t(editor.patch.param).mappings().mapping(31).source(0);
    {
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            return MenuIdOf(menu, {"Add mapping from...", "Controller"}, "Control A");
        });
        m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    }
    ASSERT_EQ(editor.transactions().size(), 11u);
    // The same choice now lands in slot 31, the only one with source 0.
    EXPECT_EQ(editor.transactions()[0].op.module, 31);
    ASSERT_EQ(editor.focused.size(), 1u);
    // Section 4 holds the mappings, and the module number is the slot.
    EXPECT_EQ(editor.focused[0], (synth_metapatch_module_coords_t{4, 31}));
    const auto mapping = synth_metapatch_access_t(editor.patch.param).mappings().mapping(31);
    EXPECT_EQ(mapping.source(), 2);
    EXPECT_EQ(mapping.destination_module(), synth_metapatch_module_list_value({0, 0}));
}

// An arrow held at the maximum changes nothing: it pushes nothing and makes no undo step.
TEST(ParamSpinner, HeldArrowAtTheMaximumPushesNothing) {
    FakeEditor editor;
    // Some step of the value range must be close to its end, so the test looks for a parameter
    // with a maximum of 3.
    const auto found = findParamOfType(synth_metapatch_section_id_osc, "modal_resonator_voice_count");
    ASSERT_NE(found.module, nullptr);
    // The search only tells which module type has the parameter. Putting that type into oscillator
    // slot 1 makes the coordinates below name it in this patch.
    setModuleType(editor.patch, 1, 1, found.module->order);
    const synth_metapatch_param_coords_t c{1, 1, found.param};
    Mounted<VREParamSpinner> m(editor, c, found.module->params[found.param], 60, 24);
    auto& spinner = *m.widget;
    spinner.update(3, 0); // the maximum
    MouseMaker mouse{spinner};
    const auto box = spinner.getBox();
    // The arrows sit at the right edge of the box, one above the other. Three pixels under the top
    // edge hits the upper one, and three above the bottom edge the lower one.
    mouse.down = {box.getRight() - 4.0f, box.getY() + 3.0f}; // the up arrow
    spinner.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(spinner.isTimerRunning());
    // The callback is called by hand, so the repeat is exercised without waiting. The first call
    // ends the initial delay and the later ones try to step.
    for (int tick = 0; tick < 4; ++tick) spinner.timerCallback(); // 400 ms tick changes pace, then steps
    EXPECT_TRUE(editor.transactions().empty());
    EXPECT_EQ(spinner.getValue(), 3);
    // The press opened a gesture although it could not step, and it stays open until the release.
    EXPECT_TRUE(editor.inGesture());
    spinner.mouseUp(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_FALSE(editor.inGesture());
    EXPECT_FALSE(spinner.isTimerRunning());
    // A gesture without a transaction leaves nothing in the undo history.
    EXPECT_EQ(editor.undoSteps(), 0u);

    // One step below the maximum: the press steps up, the repeats push no more.
    editor.clear();
    spinner.update(2, 0);
    spinner.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    for (int tick = 0; tick < 4; ++tick) spinner.timerCallback();
    spinner.mouseUp(mouse.make(mouse.down, MouseMaker::left()));
    // The press takes 2 to 3. The four ticks then find the maximum and push nothing, so one
    // transaction remains.
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.transactions()[0].op.value, 3);
    EXPECT_EQ(editor.undoSteps(), 1u);
}

// First a drag over the text, which steps by distance, then an arrow held down while the window
// vanishes and no release arrives.
TEST(ParamSpinner, DragIsOneGestureAndAHiddenSpinnerStopsRepeating) {
    FakeEditor editor;
    const synth_metapatch_param_t record = stepsRecord(editor.patch);
    const synth_metapatch_param_coords_t c{0, 0, 0};
    Mounted<VREParamSpinner> m(editor, c, record, 60, 24);
    auto& spinner = *m.widget;
    spinner.update(4, 0);
    MouseMaker mouse{spinner};
    mouse.down = {10.0f, 12.0f}; // on the text, not the arrows
    spinner.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    // A press on the text only prepares a drag. Stepping at once is reserved for the arrows.
    EXPECT_TRUE(editor.transactions().empty());
    spinner.mouseDrag(mouse.make({10.0f, 3.0f}, MouseMaker::left(), 1, true)); // 9 px up: one step
    // Another nine pixels, from y 3 to -6, which is outside the widget: a drag goes on there. The
    // two steps take 4 to 5 and then to 6.
    spinner.mouseDrag(mouse.make({10.0f, -6.0f}, MouseMaker::left(), 1, true));
    EXPECT_EQ(spinner.getValue(), 6);
    EXPECT_EQ(spinner.getDirection(), 1);
    spinner.mouseUp(mouse.make({10.0f, -6.0f}, MouseMaker::left(), 1, true));
    EXPECT_EQ(editor.undoSteps(), 1u);
    EXPECT_FALSE(editor.inGesture());

    // An arrow held while the editor hides the view: the repeat stops, coalescence ends.
    juce::Component window;
    window.setBounds(0, 0, 400, 400);
    window.addToDesktop(0);
    window.setVisible(true);
    window.addAndMakeVisible(m.parent);
    const auto box = spinner.getBox();
    mouse.down = {box.getRight() - 4.0f, box.getBottom() - 3.0f}; // the down arrow
    spinner.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    ASSERT_TRUE(spinner.isTimerRunning());
    ASSERT_TRUE(editor.inGesture());
    // Hides the window and leaves the spinner's own visible flag as it is. Without a reaction to
    // the ancestor the timer would go on changing the value of a control nobody sees.
    window.setVisible(false);
    EXPECT_FALSE(spinner.isTimerRunning());
    EXPECT_FALSE(editor.inGesture());
    // The pressed state is dropped too, since no mouse-up will come to clear it.
    EXPECT_FALSE(spinner.isPressed());
    window.removeChildComponent(&m.parent);
}

TEST(ParamSpinner, OutOfRangeBytesAreShownClampedAndKeysStep) {
    FakeEditor editor;
    synth_metapatch_param_t record = paramAt(editor.patch, patchVolume);
    // The type carries the range, so the volume record with this type makes a spinner limited to 1
    // to 8.
    record.type = synth_metapatch_type_find("arpeggiator_repeats"); // 1..8
    Mounted<VREParamSpinner> m(editor, {0, 0, 0}, record, 60, 24);
    auto& spinner = *m.widget;
    spinner.update(200, 0);
    EXPECT_EQ(spinner.getText(), "8");
    spinner.update(0, 0);
    EXPECT_EQ(spinner.getText(), "1");
    // The step counts from the value shown, 1, and gives 2. Counted from the stored byte 0 it
    // would give 1, and the user would see no change.
    EXPECT_TRUE(spinner.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(spinner.keyPressed(juce::KeyPress(juce::KeyPress::endKey)));
    const auto ts = editor.transactions();
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0].op.value, 2);
    EXPECT_EQ(ts[1].op.value, 8);
    // The temporary handler lives to the end of the full expression, long enough for the text to
    // be read from it.
    EXPECT_EQ(spinner.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "8");
}

// Goes through the possible answers of a menu, namely the current value, none, an unknown one and
// a new one, and lets only the last reach the editor.
TEST(ParamSelector, ChoosingPushesOnlyANewValue) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t source{4, 0, 0};
    Mounted<VREParamSelector> m(editor, source, paramAt(editor.patch, source), 120, 24);
    auto& selector = *m.widget;
    selector.update(1, 0);
    EXPECT_EQ(selector.getText(), "Expression/VelEnv"); // a mapping source uses long names
    MouseMaker mouse{selector};
    std::string choice;
    int unknownId = 0;
    // The lambda holds choice and unknownId by reference, so one presenter serves the whole test
    // and answers with what they hold when the menu opens.
    ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        return unknownId != 0 ? unknownId : MenuIdOfTitle(menu, choice);
    });

    choice = "Expression/VelEnv"; // the value it already has
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(editor.transactions().empty());
    choice = ""; // dismissed
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(editor.transactions().empty());
    // The id is checked against the items before it becomes a value. Taken as it is, 9999 would
    // not even fit into the parameter's byte.
    unknownId = 9999; // an answer naming no item
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(editor.transactions().empty());
    unknownId = 0;
    choice = "Control B";
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    ASSERT_EQ(editor.transactions().size(), 1u);
    // Control B is value 3, and the step from Expression/VelEnv at 1 skips Control A at 2.
    EXPECT_EQ(editor.transactions()[0].op.value, 3);
    EXPECT_EQ(selector.getText(), "Control B");
    // The pointer may be elsewhere once a menu closes and the release went to the menu, so the
    // hover is not assumed to have lasted.
    EXPECT_FALSE(selector.isHovered()); // neither pressed nor hovered after the menu

    // Return opens the same menu from the keyboard.
    choice = "Control C";
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    // The second transaction joins the first in the record, which has not been cleared in between.
    EXPECT_EQ(editor.transactions().size(), 2u);
    EXPECT_EQ(selector.getValue(), 4);
}

TEST(ParamSelector, LongAndShortNamesAndNoValue) {
    FakeEditor editor;
    const auto xform = findParamOfType(synth_metapatch_section_id_mod, "value_source");
    ASSERT_NE(xform.module, nullptr);
    // The record found in the table is handed to the widget directly, so the patch need not hold
    // that module type for the names to be tested.
    Mounted<VREParamSelector> input(editor, {3, 1, xform.param}, xform.module->params[xform.param], 120, 24);
    input.widget->update(1, 0);
    EXPECT_FALSE(input.widget->usesLongNames());
    // The same value 1 reads Expression/VelEnv in a mapping source, which has room for the long
    // name.
    EXPECT_EQ(input.widget->getText(), "Exp/VE");
    input.widget->update(128, 0); // the unset marker
    EXPECT_FALSE(input.widget->isValueValid());
    EXPECT_EQ(input.widget->getText(), "(no value)");
    // Any byte without a name reads the same to a screen reader, not just the marker 128.
    input.widget->update(255, 0);
    EXPECT_EQ(input.widget->createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "(no value)");
    // A key from no value steps from an end, never through the byte.
    EXPECT_TRUE(input.widget->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    ASSERT_EQ(editor.transactions().size(), 1u);
    // Arithmetic on the byte would give 254, another value without a name. The selector goes to
    // value 0 instead, which is valid.
    EXPECT_EQ(editor.transactions()[0].op.value, 0);
}

TEST(ParamSelector, TriggerAgeOutlinesAndGoToProducer) {
    FakeEditor editor;
    const auto found = findParamOfType(synth_metapatch_section_id_osc, "trigger_source");
    ASSERT_NE(found.module, nullptr);
    Mounted<VREParamSelector> m(editor, {1, 0, found.param}, found.module->params[found.param], 120, 24);
    auto& selector = *m.widget;
    uint32_t now = 10000;
    // The clock is replaced so the age of a trigger can be set exactly. The lambda reads now by
    // reference, so advancing the variable advances the time the selector sees.
    selector.setClock([&] { return now; });
    selector.update(3, 0);
    synth_patch_snapshot_t s{};
    // The trigger times are indexed by source value: the selector shows 3 and so looks at entry 3.
    // Starting now at 10000 keeps the unsigned subtraction above zero.
    s.trigger_time[3] = now - 250;
    selector.updateFeedbackWithSnapshot(s);
    EXPECT_TRUE(selector.isFeedbackActive());
    // 250 ms after the firing half of the level is left, and at 550 ms nothing is, which fits a
    // fade over 500 ms.
    EXPECT_FLOAT_EQ(selector.getFeedbackLevel(), 0.5f);
    now += 300; // 550 ms after the firing: plain again
    selector.updateFeedbackWithSnapshot(s);
    EXPECT_FLOAT_EQ(selector.getFeedbackLevel(), 0.0f);

    // The context menu of a value-source selector naming MOD3 goes to that modulator.
    const synth_metapatch_param_coords_t source{4, 0, 0};
    Mounted<VREParamSelector> vs(editor, source, paramAt(editor.patch, source), 120, 24);
    vs.widget->update(14, 0);
    MouseMaker mouse{*vs.widget};
    std::vector<MenuEntry> seen;
    ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        seen = MenuEntries(menu);
        // Answers with the id of the second entry, which is Go to MOD3, while the titles are kept
        // for the check below.
        return 2;
    });
    vs.widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Go to MOD3");
    ASSERT_EQ(editor.focused.size(), 1u);
    // MOD3 is instance 2 because the names count from one and the coordinates from zero.
    EXPECT_EQ(editor.focused[0], (synth_metapatch_module_coords_t{3, 2}));
}

// A destination takes two neighbouring bytes, the module in parameter 1 and the index within that
// module in parameter 2. The widget is built on the first and edits both.
TEST(ParamDestinationSelector, BothBytesChangeInOneUndoStep) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t dest{4, 0, 1};
    Mounted<VREParamDestinationSelector> m(editor, dest, paramAt(editor.patch, dest), 160, 24);
    auto& selector = *m.widget;
    const auto mapping = synth_metapatch_access_t(editor.patch.param).mappings().mapping(0);
    // The second argument of update tells which of the two bytes is meant, 1 for the module and 2
    // for the index. Widgets with a single byte get 0.
    selector.update(mapping.destination_module(), 1);
    selector.update(mapping.destination_param(), 2);
    ASSERT_TRUE(selector.isValid());
    MouseMaker mouse{selector};
    std::pair<uint8_t, uint8_t> choice;
    ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        // Finds the item for the pair of bytes in choice, read by reference, so the test can
        // change its choice between two presses.
        return DestinationMenuIdOf(menu, editor.patch.param, choice.first, choice.second);
    });

    // Another destination of the same module: one transaction, on the index byte.
    const uint8_t module = mapping.destination_module();
    // Has to differ from the present index, or the choice would change nothing: 0 becomes 1,
    // anything else becomes 0.
    const uint8_t other = mapping.destination_param() == 0 ? 1 : 0;
    choice = {module, other};
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    auto ts = editor.transactions();
    ASSERT_EQ(ts.size(), 1u);
    // The module byte already has the right value and is left out of the push.
    EXPECT_EQ(ts[0].op.param, 2);
    EXPECT_EQ(ts[0].op.value, other);

    // A destination of another module: two transactions joined into one undo step.
    editor.clear();
    const uint8_t patchModule = synth_metapatch_module_list_value({0, 0});
    // Picks a module that is certainly not the current one: the patch module, or oscillator 1 if
    // the patch module is already selected.
    const uint8_t otherModule = module == patchModule ? synth_metapatch_module_list_value({1, 0}) : patchModule;
    // Differs from the index just set, so both bytes change: with other at 0 it is 2, with other
    // at 1 it is 0.
    const uint8_t otherIndex = other == 0 ? 2 : 0;
    choice = {otherModule, otherIndex};
    selector.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    ts = editor.transactions();
    // The module byte goes first and the index second. Between the two the pair may name an
    // unintended destination, which is why they share one undo step.
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0].op.param, 1);
    EXPECT_EQ(ts[0].op.value, otherModule);
    EXPECT_EQ(ts[1].op.param, 2);
    EXPECT_EQ(ts[1].op.value, otherIndex);
    EXPECT_EQ(editor.undoSteps(), 1u);
    EXPECT_FALSE(editor.inGesture());
    EXPECT_TRUE(selector.isValid());
    EXPECT_TRUE(
        selector.getCombinedText().startsWith(juce::String(VREModuleListName(otherModule, false).c_str()) + " > "));

    // Bytes that name nothing draw the old texts faintly and never index a table.
    selector.update(200, 1);
    EXPECT_FALSE(selector.isValid());
    EXPECT_EQ(selector.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "(no value)");
    selector.update(otherModule, 1);
    // The module is good again but has no destination 250, so the index is checked against the
    // module as well.
    selector.update(250, 2);
    EXPECT_FALSE(selector.isValid());
}

// Both widgets toggle on the release and only with the pointer inside, so a press can be taken
// back by moving away. Each starts at 0 and is then given a byte that is neither 0 nor 1.
TEST(ParamTwoValued, CheckboxAndSwitchToggleOnReleaseInside) {
    FakeEditor editor;
    const auto boolean = findParamOfType(synth_metapatch_section_id_fx, "boolean");
    ASSERT_NE(boolean.module, nullptr);
    Mounted<VREParamCheckbox> box(editor, {2, 0, boolean.param}, boolean.module->params[boolean.param], 40, 40);
    MouseMaker mouse{*box.widget};
    box.widget->update(0, 0);
    box.widget->mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    box.widget->mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    box.widget->mouseUp(mouse.make(mouse.down, MouseMaker::left()));
    EXPECT_TRUE(box.widget->isOn());
    // Released outside: no toggle.
    box.widget->mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    box.widget->mouseDrag(mouse.make({200.0f, 200.0f}, MouseMaker::left(), 1, true));
    box.widget->mouseUp(mouse.make({200.0f, 200.0f}, MouseMaker::left(), 1, true));
    EXPECT_TRUE(box.widget->isOn());
    // Only the first click counts. The press that ended outside left no transaction.
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.transactions()[0].op.value, 1);
    box.widget->update(7, 0); // no such value
    EXPECT_FALSE(box.widget->isValueValid());
    // An invalid byte is not read as on, although it is not zero.
    EXPECT_FALSE(box.widget->isOn());

    const synth_metapatch_param_coords_t glide{0, 0, 5};
    Mounted<VREParamSwitchbox> sw(editor, glide, paramAt(editor.patch, glide), 60, 30);
    MouseMaker swMouse{*sw.widget};
    sw.widget->update(0, 0);
    EXPECT_EQ(sw.widget->shownLabel(), "Rate");
    sw.widget->mouseEnter(swMouse.make(swMouse.down, MouseMaker::none()));
    sw.widget->mouseDown(swMouse.make(swMouse.down, MouseMaker::left()));
    // Only the label runs ahead during the press. The value is still 0 until the release.
    EXPECT_EQ(sw.widget->shownLabel(), "Time"); // a preview of the toggle
    sw.widget->mouseUp(swMouse.make(swMouse.down, MouseMaker::left()));
    EXPECT_TRUE(sw.widget->getValue());
    EXPECT_EQ(sw.widget->shownLabel(), "Time");
    EXPECT_EQ(editor.transactions().back().op.value, 1);
    // Space toggles back from 1 to 0 in one go, without the preview a press gives.
    EXPECT_TRUE(sw.widget->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_FALSE(sw.widget->getValue());
    EXPECT_EQ(sw.widget->createAccessibilityHandler()->getRole(), juce::AccessibilityRole::toggleButton);
    sw.widget->update(9, 0);
    EXPECT_EQ(sw.widget->shownLabel(), "(no value)");
}

// Help is shown on entering and withdrawn on leaving. A disabled widget shows none and passes
// nothing to the editor.
TEST(ParamComponent, DisabledWidgetsIgnoreTheMouseAndHelpFollowsHover) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    MouseMaker mouse{*m.widget};
    m.widget->mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    EXPECT_TRUE(editor.helpShown);
    // The help uses the parameter's plain name, while the title for screen readers adds the module
    // in front.
    EXPECT_EQ(editor.helpTitle, "Volume");
    m.widget->mouseExit(mouse.make(mouse.down, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);
    m.widget->setEnabled(false);
    // The handlers are called directly here, so it is the widget's own check of its enabled state
    // that has to turn them away.
    m.widget->mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    m.widget->mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    m.widget->mouseDrag(mouse.make({20.0f, 0.0f}, MouseMaker::left(), 1, true));
    EXPECT_FALSE(editor.helpShown);
    // No event at all, which also excludes a gesture begun and ended with nothing in it.
    EXPECT_TRUE(editor.events.empty());
    EXPECT_FALSE(m.widget->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
}

TEST(ParamKnob, BubbleShowsAfterTheHoverDelayWithTheDeviceText) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchFine, paramAt(editor.patch, patchFine));
    auto& knob = *m.widget;
    knob.update(64, 0);
    MouseMaker mouse{knob};
    knob.mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    // Entering only starts the delay, so a pointer passing over a row of knobs does not raise a
    // bubble on each.
    EXPECT_TRUE(knob.getHoverTimer().isTimerRunning());
    EXPECT_FALSE(knob.isBubbleShown());
    knob.getHoverTimer().timerCallback(); // 350 ms later
    EXPECT_TRUE(knob.isBubbleShown());
    // The timer fires once per hover. Left running, it would keep calling for a bubble already
    // shown.
    EXPECT_FALSE(knob.getHoverTimer().isTimerRunning());
    // The bubble is a child of the knob's parent, because JUCE clips a child to its parent's
    // bounds and the bubble has to reach outside the knob.
    EXPECT_EQ(knob.getBubble().getParentComponent(), &m.parent);
    char text[64];
    synth_metapatch_param_format(text, sizeof text, 64, patchFine, editor.patch.param);
    EXPECT_EQ(knob.getBubble().getText(), juce::String(text));
    // An update from outside (an undo, the device) shows its value; the bubble goes away on
    // exit.
    knob.update(90, 0);
    synth_metapatch_param_format(text, sizeof text, 90, patchFine, editor.patch.param);
    EXPECT_EQ(knob.getBubble().getText(), juce::String(text));
    knob.mouseExit(mouse.make(mouse.down, MouseMaker::none()));
    EXPECT_FALSE(knob.isBubbleShown());
    // Leaving removes the bubble from the parent as well, so no hidden child stays behind.
    EXPECT_EQ(knob.getBubble().getParentComponent(), nullptr);

    // The delay fires after the pointer left: no bubble.
    knob.mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
    knob.mouseExit(mouse.make(mouse.down, MouseMaker::none()));
    // Imitates a timer call that was already on its way when the pointer left. The callback has to
    // look at the hover state again.
    knob.getHoverTimer().timerCallback();
    EXPECT_FALSE(knob.isBubbleShown());
}

// A key shows the bubble without a hover and a timer of its own takes it away. If the pointer
// rests on the knob at that time, the hover keeps the bubble.
TEST(ParamKnob, KeyboardEditsShowTheBubbleForAWhile) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchFine, paramAt(editor.patch, patchFine));
    auto& knob = *m.widget;
    MouseMaker mouse{knob};
    // Formats with the same function the widgets' texts are checked against elsewhere, so the
    // expectation follows the device's wording for a value.
    const auto shown = [&](int v) {
        char text[64];
        synth_metapatch_param_format(text, sizeof text, uint8_t(v), patchFine, editor.patch.param);
        return juce::String(text);
    };
    struct Case {
        const char* name;
        bool hovered;
        int key; // 0: Delete
        int value;
        // True only for the case where the pointer rests on the knob.
        bool staysAfterTheDelay;
    } cases[] = {
        {"Up, pointer elsewhere", false, juce::KeyPress::upKey, 65, false},
        {"Page Down, pointer elsewhere", false, juce::KeyPress::pageDownKey, 64 - 13, false},
        {"Up under a resting pointer", true, juce::KeyPress::upKey, 65, true},
        {"Delete resets", false, juce::KeyPress::deleteKey, 64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Delete starts from 10 because the default is 64, and a reset from 64 would change
        // nothing. The other keys count from 64: one up is 65, a page down is 51.
        knob.update(c.key == juce::KeyPress::deleteKey ? 10 : 64, 0);
        if (c.hovered) knob.mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
        // Stops the hover delay that mouseEnter may have started, so a bubble seen below comes
        // from the key.
        knob.getHoverTimer().stopTimer();
        ASSERT_FALSE(knob.isBubbleShown());
        ASSERT_TRUE(knob.keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(knob.getValue(), c.value);
        EXPECT_TRUE(knob.isBubbleShown()) << "a key shows the bubble at once";
        EXPECT_EQ(knob.getBubble().getParentComponent(), &m.parent);
        EXPECT_EQ(knob.getBubble().getText(), shown(c.value));
        EXPECT_TRUE(knob.getKeyBubbleTimer().isTimerRunning());
        // The confirmed byte, or an undo, while it shows: the bubble follows.
        knob.update(20, 0);
        EXPECT_EQ(knob.getBubble().getText(), shown(20));
        knob.getKeyBubbleTimer().timerCallback(); // the delay after the last key
        // The end of the key's delay closes the bubble only if no hover wants it too.
        EXPECT_EQ(knob.isBubbleShown(), c.staysAfterTheDelay);
        if (c.hovered) knob.mouseExit(mouse.make(mouse.down, MouseMaker::none()));
        // Holds for each case, by timer or by exit, so the next one starts without a bubble.
        EXPECT_FALSE(knob.isBubbleShown());
    }
}

// Snapshots keep coming, so a repaint for each would be waste. The running timer is the sign that
// a repaint has been asked for.
TEST(ParamKnob, SnapshotsThatChangeNothingScheduleNoRepaint) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchFine, paramAt(editor.patch, patchFine));
    auto& knob = *m.widget;
    synth_patch_snapshot_t s{};
    for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
    s.param_offset[0] = uint16_t(synth_patch_param(editor.patch.param, patchFine) - editor.patch.param);
    s.param_value[0] = 70;
    knob.updateFeedbackWithSnapshot(s);
    ASSERT_TRUE(knob.isTimerRunning());
    knob.timerCallback(); // the throttled repaint runs and stops the timer
    EXPECT_FALSE(knob.isTimerRunning());
    // The very same snapshot again: neither the value nor the active state differs, so the timer
    // stays still.
    knob.updateFeedbackWithSnapshot(s);
    EXPECT_FALSE(knob.isTimerRunning());
    s.param_value[0] = 71;
    knob.updateFeedbackWithSnapshot(s);
    EXPECT_TRUE(knob.isTimerRunning());
    knob.timerCallback();
    // Takes the parameter out of the snapshot and leaves param_value as it was, since the offset
    // alone decides whether an entry counts.
    s.param_offset[0] = synth_patch_snapshot_no_param; // modulation stops
    knob.updateFeedbackWithSnapshot(s);
    EXPECT_FALSE(knob.isFeedbackActive());
    EXPECT_EQ(knob.getFeedbackValue(), 71); // kept for when it comes back
    // The modulation mark has to vanish from the screen, so its end needs one more repaint.
    EXPECT_TRUE(knob.isTimerRunning());
}

TEST(ParamDestinationSelector, KeysWalkTheDestinationsTheMenuOffers) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t dest{4, 0, 1};
    Mounted<VREParamDestinationSelector> m(editor, dest, paramAt(editor.patch, dest), 160, 24);
    auto& selector = *m.widget;
    // The same patch-wide list the menu is built from, in the order in which the keys walk it.
    const auto all = VREDestinationsOfPatch(editor.patch.param);
    // With more than three entries the first, the second and the last are different, so Home and
    // End are both real moves.
    ASSERT_GT(all.size(), 3u);
    // The mapping and its selector both on the second destination.
    synth_patch_transaction_list_t list;
    // Puts the transactions for both destination bytes into list, and pushing them brings the
    // patch to the second entry. The two updates below then bring the widget in line.
    synth_patch_operation_set_mapping_destination(editor.patch.param, dest.module, all[1].module, all[1].index, list);
    editor.pushTransactions(list.items, list.count);
    editor.clear();
    selector.update(all[1].module, 1);
    selector.update(all[1].index, 2);
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::homeKey)));
    EXPECT_EQ(selector.getDestinationModule(), all[0].module);
    EXPECT_EQ(selector.getDestinationIndex(), all[0].index);
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::endKey)));
    EXPECT_EQ(selector.getDestinationModule(), all.back().module);
    EXPECT_EQ(selector.getDestinationIndex(), all.back().index);
    // Up walks towards the end of the list. At the last entry the key is still taken but moves
    // nothing.
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::upKey))); // already at the end
    // Every key that moved pushed its bytes as one undo step.
    EXPECT_EQ(editor.undoSteps(), 2u);
    EXPECT_FALSE(editor.inGesture());
    EXPECT_EQ(synth_metapatch_access_t(editor.patch.param).mappings().mapping(0).destination_module(),
              all.back().module);
}

// Builds one widget of each of four kinds in a real window and checks role, title and focus order
// as the system would see them.
TEST(ParamComponent, TabMovesFocusAndScreenReadersSeeEveryKind) {
    FakeEditor editor;
    VRELookAndFeel lookAndFeel{VREColourScheme{}};
    juce::Component window;
    window.setLookAndFeel(&lookAndFeel);
    window.setBounds(0, 0, 400, 100);
    // Makes the window the limit within which Tab looks for the next widget.
    window.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    const synth_metapatch_param_coords_t source{4, 0, 0}, dest{4, 0, 1}, glide{0, 0, 5};
    std::vector<std::unique_ptr<VREParamComponent>> widgets;
    // The factory picks the widget class from the parameter's type. The destination selector
    // further down is built by name, because it spans two parameters.
    widgets.push_back(VREParamComponentMake(editor, patchVolume, paramAt(editor.patch, patchVolume)));
    widgets.push_back(VREParamComponentMake(editor, source, paramAt(editor.patch, source)));
    widgets.push_back(VREParamComponentMake(editor, glide, paramAt(editor.patch, glide)));
    widgets.push_back(std::make_unique<VREParamDestinationSelector>(editor, dest, paramAt(editor.patch, dest)));
    int x = 0;
    for (auto& w : widgets) {
        w->setBounds(x, 10, 80, 40);
        // Widgets are 80 wide and 90 apart at the same height. JUCE orders the focus by position
        // when no order is set, so Tab goes from left to right.
        x += 90;
        window.addAndMakeVisible(*w);
    }
    // JUCE gives no accessibility handler and no keyboard focus to a component without a native
    // window.
    window.addToDesktop(0);
    window.setVisible(true);

    const juce::AccessibilityRole roles[] = {juce::AccessibilityRole::slider, juce::AccessibilityRole::comboBox,
                                             juce::AccessibilityRole::toggleButton, juce::AccessibilityRole::comboBox};
    const char* titles[] = {"Patch Volume", "Mapping 1 Source", "Patch Glide type", "Mapping 1 Destination module"};
    for (size_t i = 0; i < widgets.size(); ++i) {
        auto* handler = widgets[i]->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << i;
        EXPECT_EQ(handler->getRole(), roles[i]) << i;
        EXPECT_EQ(handler->getTitle(), titles[i]) << i;
        EXPECT_TRUE(widgets[i]->getWantsKeyboardFocus()) << i;
    }
    widgets[0]->grabKeyboardFocus();
    EXPECT_TRUE(widgets[0]->hasKeyboardFocus(false));
    widgets[0]->moveKeyboardFocusToSibling(true); // Tab
    EXPECT_TRUE(widgets[1]->hasKeyboardFocus(false));
    // The widgets go while the window, the look and the editor still exist.
    widgets.clear();
    window.setLookAndFeel(nullptr);
}

// Opens the context menu of five widget kinds and picks Reset in each. The reset has to carry the
// coordinates the widget was made with.
TEST(ParamComponent, ResetFromTheContextMenuOfEveryKind) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t source{4, 0, 0}, glide{0, 0, 5};
    const auto boolean = findParamOfType(synth_metapatch_section_id_fx, "boolean");
    ASSERT_NE(boolean.module, nullptr);
    synth_metapatch_param_t repeats = paramAt(editor.patch, patchVolume);
    repeats.type = synth_metapatch_type_find("arpeggiator_repeats");
    struct Case {
        synth_metapatch_param_coords_t coords;
        // Only a pointer is kept, to a record in the metapatch table or to the local copy repeats,
        // both of which outlive the widgets made in the loop.
        const synth_metapatch_param_t* param;
    };
    const Case cases[] = {
        {patchVolume, &paramAt(editor.patch, patchVolume)},              // knob
        {{0, 5, 0}, &repeats},                                           // spinner
        {source, &paramAt(editor.patch, source)},                        // selector
        {glide, &paramAt(editor.patch, glide)},                          // switch
        {{2, 0, boolean.param}, &boolean.module->params[boolean.param]}, // checkbox
    };
    ScopedMenuPresenter p(
        [](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return MenuIdOf(menu, {}, "Reset"); });
    for (const auto& c : cases) {
        // Each kind is counted on its own, so the earlier resets are dropped.
        editor.clear();
        auto widget = VREParamComponentMake(editor, c.coords, *c.param);
        widget->setBounds(0, 0, 60, 40);
        MouseMaker mouse{*widget};
        widget->mouseDown(mouse.make(mouse.down, MouseMaker::right()));
        const auto ts = editor.transactions();
        ASSERT_EQ(ts.size(), 1u) << c.param->name;
        EXPECT_EQ(ts[0].kind, synth_patch_transaction_kind_reset_param) << c.param->name;
        // Coordinates and record are independent here. The spinner's record is a changed copy of
        // the volume, yet the reset must go to {0, 5, 0}.
        EXPECT_EQ(ts[0].param_coords(), c.coords) << c.param->name;
    }
}

// The menu stays open while the link goes on: the module can rebuild its widgets before the
// answer comes.
TEST(ParamComponent, AWidgetDestroyedWhileItsMenuIsOpenActsOnNothing) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t source{4, 0, 0}, dest{4, 0, 1};
    struct Case {
        synth_metapatch_param_coords_t coords;
        bool rightClick;
        std::string choice;
    };
    const Case cases[] = {
        {patchVolume, true, "Reset"},  // knob: Reset
        {source, false, "Control D"},  // selector: another value
        {source, true, "Reset"},       // selector: Reset
        {dest, false, "Pitch (fine)"}, // destination: another one
    };
    for (const auto& c : cases) {
        editor.clear();
        // The factory chooses by type, so the destination selector is again made explicitly, by
        // comparing coordinates.
        std::unique_ptr<VREParamComponent> widget =
            c.coords == dest
                ? std::make_unique<VREParamDestinationSelector>(editor, c.coords, paramAt(editor.patch, c.coords))
                : VREParamComponentMake(editor, c.coords, paramAt(editor.patch, c.coords));
        widget->setBounds(0, 0, 120, 30);
        MouseMaker mouse{*widget};
        // Made before the call, while the widget that the event refers to still exists.
        const juce::MouseEvent press = mouse.make(mouse.down, c.rightClick ? MouseMaker::right() : MouseMaker::left());
        ScopedMenuPresenter p([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            const int id = MenuIdOfTitle(menu, c.choice);
            // A zero here would mean the title was not found, and the widget would do nothing for
            // the wrong reason.
            EXPECT_NE(id, 0) << c.choice;
            widget.reset();
            // A valid id is returned for the dead widget. That nothing follows can then only be
            // due to the widget being gone.
            return id;
        });
        // The owning pointer is emptied during the call, so the call goes through a plain copy of
        // the address.
        VREParamComponent* raw = widget.get();
        raw->mouseDown(press);
        EXPECT_EQ(widget, nullptr);
        EXPECT_TRUE(editor.transactions().empty()) << int(c.coords.param) << " " << c.rightClick;
        // Besides pushing no edit, the code after the menu must not move the editor's focus.
        EXPECT_TRUE(editor.focused.empty());
    }
}

// The help depends on where in the widget the pointer is. Over the strip with the value it
// explains the value, and above or below the strip it explains the parameter.
TEST(ParamSelector, HelpTellsTheValueOverTheControlAndTheParameterElsewhere) {
    FakeEditor editor;
    const synth_metapatch_param_coords_t source{4, 0, 0}, dest{4, 0, 1};
    Mounted<VREParamSelector> m(editor, source, paramAt(editor.patch, source), 120, 40);
    m.widget->update(2, 0);
    MouseMaker mouse{*m.widget};
    m.widget->mouseEnter(mouse.make({60.0f, 20.0f}, MouseMaker::none())); // the 16-pixel strip
    EXPECT_EQ(editor.helpTitle, "Control A");
    EXPECT_EQ(editor.helpText, "ModWheel by default");
    // Still inside the widget, but at y 3 above the strip, so the help changes without an exit.
    m.widget->mouseMove(mouse.make({60.0f, 3.0f}, MouseMaker::none()));
    EXPECT_EQ(editor.helpTitle, "Source");
    m.widget->mouseMove(mouse.make({60.0f, 21.0f}, MouseMaker::none()));
    EXPECT_EQ(editor.helpTitle, "Control A");
    // At y 50 the pointer has left the 40 pixel high widget, and the help is withdrawn.
    m.widget->mouseExit(mouse.make({60.0f, 50.0f}, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);

    Mounted<VREParamDestinationSelector> d(editor, dest, paramAt(editor.patch, dest), 160, 40);
    const auto mapping = synth_metapatch_access_t(editor.patch.param).mappings().mapping(0);
    d.widget->update(mapping.destination_module(), 1);
    d.widget->update(mapping.destination_param(), 2);
    MouseMaker dm{*d.widget};
    d.widget->mouseEnter(dm.make({60.0f, 20.0f}, MouseMaker::none()));
    // For a destination the value is the pair of module and parameter, so the help is headed by
    // the combined text.
    EXPECT_EQ(editor.helpTitle, d.widget->getCombinedText());
    d.widget->mouseMove(dm.make({60.0f, 2.0f}, MouseMaker::none()));
    EXPECT_EQ(editor.helpTitle, "Destination module");
}

// ---------------------------------------------------------------------------
// Gestures at the ends of the range, rounding, and the hover after a disable.

// A drag that starts at either end is one undo step however its first movement ends.
TEST(ParamKnob, ADragStartingAtEitherEndIsOneUndoStep) {
    struct Case {
        int start;
        // Negative is up on the screen. At 127 the nudge goes up and at 0 it goes down, in both
        // cases against the end of the range.
        float nudge; // the first movement, which changes nothing at this end
        float step;  // each following event
    };
    for (const Case c : {Case{127, -1.0f, 1.0f}, Case{0, 1.0f, -1.0f}}) {
        FakeEditor editor;
        Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
        auto& knob = *m.widget;
        editor.patch.param[0] = uint8_t(c.start);
        knob.update(uint8_t(c.start), 0);
        MouseMaker mouse{knob};
        knob.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
        // At 127 with a press at y 20 the drag goes to 19, then back to 20, 21 and so on to 28.
        // The value can only fall after the turn.
        float y = mouse.down.y + c.nudge;
        knob.mouseDrag(mouse.make({20.0f, y}, MouseMaker::left(), 1, true));
        for (int i = 0; i < 9; ++i) {
            y += c.step;
            knob.mouseDrag(mouse.make({20.0f, y}, MouseMaker::left(), 1, true));
        }
        knob.mouseUp(mouse.make({20.0f, y}, MouseMaker::left(), 1, true));
        // Nine events follow the nudge. One may merely return to the starting point, so eight
        // changes are enough.
        EXPECT_GE(editor.transactions().size(), 8u) << c.start;
        // The gesture has to be open when the first change comes, although the first movement
        // pushed nothing. Otherwise a change outside it would make a second undo step.
        EXPECT_EQ(editor.undoSteps(), 1u) << c.start;
        EXPECT_FALSE(editor.inGesture()) << c.start;
    }
}

// Half-pixel events (a display scaled by 2) move the knob alike up and down.
TEST(ParamKnob, FractionalMovementAddsUpAlikeInBothDirections) {
    for (const float half : {-0.5f, 0.5f}) {
        FakeEditor editor;
        Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
        auto& knob = *m.widget;
        knob.update(64, 0);
        MouseMaker mouse{knob};
        knob.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
        float y = mouse.down.y;
        // Ten half pixels make five whole ones. The fractions have to be carried over from event
        // to event, since rounding each alone would give either ten steps or none.
        for (int i = 0; i < 10; ++i) {
            y += half;
            knob.mouseDrag(mouse.make({20.0f, y}, MouseMaker::left(), 1, true));
        }
        knob.mouseUp(mouse.make({20.0f, y}, MouseMaker::left(), 1, true));
        // 64 + 5 = 69 upwards and 64 - 5 = 59 downwards. Rounding that favours one direction would
        // break this symmetry.
        EXPECT_EQ(knob.getValue(), half < 0.0f ? 69 : 59) << half;
        EXPECT_EQ(editor.undoSteps(), 1u) << half;
    }
}

// A double click on a knob at its default changes nothing: no push, no undo step.
TEST(ParamKnob, DoubleClickAtTheDefaultPushesNothing) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    const uint8_t byDefault = paramAt(editor.patch, patchVolume).default_value;
    // Patch and knob are both set to the default, so the test holds whatever value the editor's
    // patch started with.
    editor.patch.param[0] = byDefault;
    knob.update(byDefault, 0);
    MouseMaker mouse{knob};
    knob.mouseDown(mouse.make(mouse.down, MouseMaker::left(), 2));
    knob.mouseUp(mouse.make(mouse.down, MouseMaker::left(), 2));
    EXPECT_TRUE(editor.transactions().empty());
    // The key is taken even when there is nothing to reset, so it does not go on to the window.
    EXPECT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(editor.transactions().empty());
    EXPECT_EQ(editor.undoSteps(), 0u);
}

// A wobble of a pixel right after an arrow press keeps the step the press made.
TEST(ParamSpinner, AOnePixelWobbleAfterAnArrowKeepsItsStep) {
    FakeEditor editor;
    const synth_metapatch_param_t record = stepsRecord(editor.patch);
    Mounted<VREParamSpinner> m(editor, {0, 0, 0}, record, 60, 24);
    auto& spinner = *m.widget;
    spinner.update(5, 0);
    MouseMaker mouse{spinner};
    const auto box = spinner.getBox();
    mouse.down = {box.getRight() - 4.0f, box.getY() + 3.0f}; // the up arrow
    spinner.mouseDown(mouse.make(mouse.down, MouseMaker::left()));
    // The press on the arrow steps at once, from 5 to 6.
    EXPECT_EQ(spinner.getValue(), 6);
    // One pixel is far below the nine that a drag step takes. If the drag counted from the 5
    // before the press, this event would undo the step.
    spinner.mouseDrag(mouse.make(mouse.down + juce::Point<float>(0.0f, 1.0f), MouseMaker::left(), 1, true));
    spinner.mouseUp(mouse.make(mouse.down + juce::Point<float>(0.0f, 1.0f), MouseMaker::left(), 1, true));
    EXPECT_EQ(spinner.getValue(), 6);
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.undoSteps(), 1u);
}

// Disabled and enabled again under a resting pointer (a Save, a patch change by key), a widget
// gets no new mouse-enter: a still click must still act, and a knob show its bubble.
TEST(ParamWidgets, AStillClickActsAfterADisableUnderARestingPointer) {
    FakeEditor editor;
    const auto boolean = findParamOfType(synth_metapatch_section_id_fx, "boolean");
    ASSERT_NE(boolean.module, nullptr);
    Mounted<VREParamCheckbox> box(editor, {2, 0, boolean.param}, boolean.module->params[boolean.param], 40, 40);
    const synth_metapatch_param_coords_t glide{0, 0, 5};
    Mounted<VREParamSwitchbox> sw(editor, glide, paramAt(editor.patch, glide), 60, 40);
    Mounted<VREParamKnob> knob(editor, patchVolume, paramAt(editor.patch, patchVolume));
    // Goes through the common base class, since the rule about hovering applies to all three kinds
    // alike.
    for (VREParamComponent* w :
         {static_cast<VREParamComponent*>(box.widget.get()), static_cast<VREParamComponent*>(sw.widget.get()),
          static_cast<VREParamComponent*>(knob.widget.get())}) {
        MouseMaker mouse{*w};
        w->update(0, 0);
        w->mouseEnter(mouse.make(mouse.down, MouseMaker::none()));
        // Disabling ends the hover state, and no mouseEnter follows the enabling. The press must
        // therefore stand as proof that the pointer is there.
        w->setEnabled(false);
        w->setEnabled(true);
        editor.clear();
        w->mouseDown(mouse.make(mouse.down, MouseMaker::left()));
        w->mouseUp(mouse.make(mouse.down, MouseMaker::left()));
        // The press has restored the hover, and the release counted as inside because of it.
        EXPECT_TRUE(w->isHovered()) << w->getTitle();
        // A still click changes no value on a knob, so there the bubble is the visible sign. The
        // checkbox and the switch must have toggled once.
        if (w == knob.widget.get())
            EXPECT_TRUE(knob.widget->isBubbleShown());
        else
            EXPECT_EQ(editor.transactions().size(), 1u) << w->getTitle();
    }
}

// ---------------------------------------------------------------------------
// The wheel and typed values

namespace {
// A parent that counts the wheel events its children pass on (the column would scroll).
struct ScrollingParent : juce::Component {
    int scrolls = 0;
    // JUCE's default handler passes a wheel event on to the parent, so an event a child does not
    // take arrives here. Not calling the base class ends its way.
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++scrolls; }
};

// Builds a wheel event as JUCE would and hands it straight to the component. The brace
// initialisation leaves the horizontal movement at zero and the flags off.
void turnWheel(juce::Component& c, float notches, bool shift = false) {
    juce::MouseWheelDetails w{};
    // Notches are scaled by the widgets' own constant, so the tests can speak in notches,
    // including halves.
    w.deltaY = notches * VREWheelNotchDelta();
    const auto mods = shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
    const auto now = juce::Time::getCurrentTime();
    c.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f}, now, 0, false),
                     w);
}
} // namespace

TEST(ParamWheel, TurnsKnobsAndSpinnersAndADisabledOneLetsTheColumnScroll) {
    FakeEditor editor;
    // Mounted has a plain parent, so the widgets are set up by hand under one that counts. It is
    // declared before them and outlives them.
    ScrollingParent parent;
    parent.setBounds(0, 0, 300, 300);
    VREParamKnob knob(editor, patchVolume, paramAt(editor.patch, patchVolume));
    const synth_metapatch_param_t steps = stepsRecord(editor.patch);
    VREParamSpinner spinner(editor, patchVolume, steps);
    for (juce::Component* c : {static_cast<juce::Component*>(&knob), static_cast<juce::Component*>(&spinner)}) {
        c->setBounds(10, 10, 46, 56);
        parent.addAndMakeVisible(c);
    }
    knob.update(10, 0);
    struct Case {
        float notches;
        bool shift;
        int expected;
    };
    // A notch is a 32nd of 0..127, Shift one unit; half notches gather; the ends hold.
    const Case cases[] = {{1, false, 14},   {1, true, 15},     {-2, false, 7},
                          {0.5f, false, 7}, {0.5f, false, 11}, {-10, false, 0}};
    // Each case continues from the last value. A notch is 127 / 32, about 4: 10 goes to 14, Shift
    // adds 1 for 15, two notches down give 7, one half changes nothing, the second completes a
    // notch for 11, and ten down stop at 0.
    for (const Case& c : cases) {
        turnWheel(knob, c.notches, c.shift);
        EXPECT_EQ(knob.getValue(), c.expected) << c.notches << (c.shift ? " with Shift" : "");
    }
    // Also true of the half notch that changed nothing: the knob keeps it, or the column would
    // creep while the user turns slowly.
    EXPECT_EQ(parent.scrolls, 0) << "a knob takes the wheel";
    ASSERT_FALSE(editor.transactions().empty());
    EXPECT_EQ(editor.transactions().back().op.value, 0);

    spinner.update(3, 0);
    editor.clear();
    turnWheel(spinner, 1);
    turnWheel(spinner, 1);
    ASSERT_EQ(editor.transactions().size(), 2u) << "one unit per notch on a short range";
    // 3 + 1 + 1 = 5. A 32nd of the range 1 to 16 would be less than one unit, so a notch counts at
    // least one.
    EXPECT_EQ(editor.transactions().back().op.value, 5);

    // A disabled knob lets the column scroll.
    knob.setEnabled(false);
    editor.clear();
    turnWheel(knob, 1);
    // The disabled knob leaves the event to its parent, and the count goes from 0 to 1.
    EXPECT_EQ(parent.scrolls, 1);
    EXPECT_TRUE(editor.transactions().empty());
}

TEST(ParamTypedValue, ReturnOrTypingOpensTheBoxAndOnlyAReadableTextSetsTheValue) {
    FakeEditor editor;
    Mounted<VREParamKnob> m(editor, patchVolume, paramAt(editor.patch, patchVolume));
    auto& knob = *m.widget;
    knob.update(10, 0);
    const synth_metapatch_param_t& param = paramAt(editor.patch, patchVolume);
    // The text the knob itself would show for 100, unit included if it has one. Typing back what
    // is shown must give the same value.
    const std::string shown100 = VREParamValueText(&param, patchVolume, 100, editor.patch.param);

    ASSERT_TRUE(knob.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_NE(knob.getTypedValueBox(), nullptr);
    EXPECT_TRUE(knob.getTypedValueBox()->isVisible());
    const struct {
        const char* text;
        bool taken;
    } bad[] = {{"", false}, {"loud", false}, {"12 parsecs", false}};
    for (const auto& c : bad) {
        // The false argument sets the text without notifying listeners, so nothing but the
        // explicit commit can act on it.
        knob.getTypedValueBox()->setText(c.text, false);
        EXPECT_FALSE(knob.commitTypedValue()) << c.text;
        EXPECT_TRUE(knob.getTypedValueBox()->isVisible()) << "the text stays to be mended";
    }
    EXPECT_TRUE(editor.transactions().empty());
    // The text is UTF-8 in a std::string, and juce::String would misread characters outside ASCII
    // without the conversion.
    knob.getTypedValueBox()->setText(juce::String::fromUTF8(shown100.c_str()), false);
    EXPECT_TRUE(knob.commitTypedValue()) << shown100;
    EXPECT_FALSE(knob.getTypedValueBox()->isVisible());
    EXPECT_EQ(knob.getValue(), 100);
    ASSERT_EQ(editor.transactions().size(), 1u);
    EXPECT_EQ(editor.undoSteps(), 1u);

    // A digit opens the box holding it; Escape changes nothing.
    editor.clear();
    // The third argument is the character the key produces, and that is what ends up in the box.
    // The digit replaces what the box held from the entry before.
    ASSERT_TRUE(knob.keyPressed(juce::KeyPress('7', {}, '7')));
    EXPECT_EQ(knob.getTypedValueBox()->getText(), "7");
    knob.cancelTypedValue();
    EXPECT_FALSE(knob.getTypedValueBox()->isVisible());
    // The 7 was in the box but was never committed, so the value from the first half of the test
    // remains.
    EXPECT_EQ(knob.getValue(), 100);
    EXPECT_TRUE(editor.transactions().empty());
    // Letters are commands' keys on a knob, not the start of a value.
    EXPECT_FALSE(knob.keyPressed(juce::KeyPress('q', {}, 'q')));
}

// A wheel walks a selector's values in order, one per notch. A selector that chooses the module
// type is exempt and leaves the wheel to the column.
TEST(ParamWheel, TurnsASelectorThroughItsValuesButNotAModuleTypeTab) {
    FakeEditor editor;
    VRELookAndFeel lookAndFeel{VREColourScheme{}};
    ScrollingParent parent;
    parent.setLookAndFeel(&lookAndFeel);
    parent.setBounds(0, 0, 300, 300);
    const synth_metapatch_param_coords_t source{4, 0, 0};
    VREParamSelector selector(editor, source, paramAt(editor.patch, source));
    selector.setBounds(10, 10, 120, 24);
    parent.addAndMakeVisible(selector);
    selector.update(1, 0);
    struct Case {
        float notches;
        int value;
        const char* text;
        bool pushes;
    } cases[] = {
        {1, 2, "Control A", true},  {1, 3, "Control B", true},
        {-1, 2, "Control A", true}, {-5, 0, "None", true},
        {-1, 0, "None", false},                                           // the first value holds
        {0.5f, 0, "None", false},   {0.5f, 1, "Expression/VelEnv", true}, // half notches gather
    };
    // From 1 the value goes to 2, 3 and back to 2, and five notches down stop at 0. One more down
    // holds, the first half notch only gathers, and the second gives 1. Clearing first makes each
    // count belong to one turn.
    for (const Case& c : cases) {
        editor.clear();
        turnWheel(selector, c.notches);
        EXPECT_EQ(selector.getValue(), c.value) << c.notches;
        EXPECT_EQ(selector.getText(), c.text) << c.notches;
        EXPECT_EQ(editor.transactions().size(), c.pushes ? 1u : 0u) << c.notches;
    }
    // The turns that changed nothing, at the first value and for the first half notch, were kept
    // as well.
    EXPECT_EQ(parent.scrolls, 0) << "a selector takes the wheel";

    // The module type tab of a slot lets the column scroll: a wheel never replaces a module.
    const synth_metapatch_param_coords_t type{1, 0, 0};
    VREParamSelector tab(editor, type, paramAt(editor.patch, type));
    // Parameter 0 of an oscillator slot holds the module type. If the widget did not recognise
    // itself as a tab, the rest of the test would say nothing.
    ASSERT_TRUE(tab.isModuleTypeTab());
    tab.setBounds(10, 50, 120, 24);
    parent.addAndMakeVisible(tab);
    // The tab shows the module the slot really holds, so a wheel turn would have somewhere to go
    // if it were taken.
    tab.update(synth_metapatch_module_param(editor.patch.param, {1, 0})[0], 0);
    editor.clear();
    turnWheel(tab, 1);
    EXPECT_EQ(parent.scrolls, 1);
    EXPECT_TRUE(editor.transactions().empty());
    // The children leave before the look is cleared, since both selectors are still alive at this
    // point and are destroyed only at the end of the test.
    parent.removeAllChildren();
    parent.setLookAndFeel(nullptr);
}

TEST(ParamTypedValue, AFocusedSpinnerOrSelectorTakesATypedValue) {
    FakeEditor editor;
    const synth_metapatch_param_t steps = stepsRecord(editor.patch);
    Mounted<VREParamSpinner> spinner(editor, patchVolume, steps, 60, 24);
    const synth_metapatch_param_coords_t source{4, 0, 0};
    Mounted<VREParamSelector> selector(editor, source, paramAt(editor.patch, source), 120, 24);
    spinner.widget->update(3, 0);
    selector.widget->update(1, 0);
    // The spinner's own text for 7, so reading it back must give 7 again.
    const std::string shown7 = VREParamValueText(&steps, patchVolume, 7, editor.patch.param);

    struct Case {
        const char* name;
        VREParamComponent* widget;
        juce::KeyPress opening; // the key that opens the box, its character kept
        // Texts that must neither change the value nor close the box: nothing at all, an unknown
        // word or name, and a number followed by something that is not the unit.
        std::vector<const char*> refused;
        std::string taken;
        int value;
    } cases[] = {
        {"spinner", spinner.widget.get(), juce::KeyPress('7', {}, '7'), {"", "many", "7 lanes"}, shown7, 7},
        // A selector's names start with letters too; a name is read ignoring case.
        {"selector",
         selector.widget.get(),
         juce::KeyPress('c', {}, 'c'),
         {"", "Control Z", "42 parsecs"},
         "control b",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.clear();
        ASSERT_TRUE(c.widget->keyPressed(c.opening));
        auto* box = c.widget->getTypedValueBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // The key that opened the box is not lost, or the user would have to type the first
        // character twice.
        EXPECT_EQ(box->getText(), juce::String::charToString(c.opening.getTextCharacter()));
        for (const char* text : c.refused) {
            box->setText(text, false);
            EXPECT_FALSE(c.widget->commitTypedValue()) << text;
            EXPECT_TRUE(box->isVisible()) << "the text stays to be mended";
        }
        EXPECT_TRUE(editor.transactions().empty());
        box->setText(juce::String::fromUTF8(c.taken.c_str()), false);
        EXPECT_TRUE(c.widget->commitTypedValue()) << c.taken;
        EXPECT_FALSE(box->isVisible());
        ASSERT_EQ(editor.transactions().size(), 1u);
        // The spinner gives 7 and the selector 3, the value of Control B, although its name was
        // typed in small letters.
        EXPECT_EQ(editor.transactions()[0].op.value, c.value);
        EXPECT_EQ(editor.undoSteps(), 1u);
        // Escape leaves the value as it is.
        editor.clear();
        // Opens the box by a direct call and not by a key, so this part tests the cancel alone.
        ASSERT_TRUE(c.widget->beginTypedValue({}));
        c.widget->cancelTypedValue();
        EXPECT_TRUE(editor.transactions().empty());
    }
    // Checked after the loop, so the cancelled entries are covered too: both widgets still have
    // the values that were committed.
    EXPECT_EQ(spinner.widget->getValue(), 7);
    EXPECT_EQ(selector.widget->getValue(), 3);
    EXPECT_EQ(selector.widget->getText(), "Control B");
}

// The editor's frame: where its parts go, the bank list, the status bar and its help line,
// the small label and button widgets, the renderer switch, and the frame hosting the link
// to the built-in simulated device, with its patch view following the device, a disabled
// editor's columns ignoring the mouse, and modules and mappings dragged through the window's
// own peer.
#include "views/advanced/advanced_view.h"
#include "app/commands.h"
#include "app/editor_component.h"
#include "app/ports.h"
#include "app/session_host.h"
#include "views/frame/bank_component.h"
#include "views/frame/status_bar.h"
#include "views/frame/frame_layout.h"
#include "tests/app/link_test_support.h"
#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/menus/popup_menus.h"
#include "model/ops.h"
#include "tests/app/widgets/fake_editor.h"
#include "views/widgets/knob.h"
#include "views/widgets/label.h"
#include "views/widgets/selector.h"
#include "views/widgets/text_button.h"
#include "views/widgets/widget_logic.h"
#include "tests/app/message_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {
using R = juce::Rectangle<int>;

// ---------------------------------------------------------------------------------------------
// Layout

struct FrameCase {
    const char* name;
    int width, height;
    bool presenter;
    int scale;
    R statusBar, bankList, presenterArea, view, progress;
};

// 1250 x 690 is the editor's area in the window at its first size, 1175 x 488 at the window's
// minimum size (512 less the 24-pixel menu bar).
const FrameCase frameCases[] = {
    {"default",
     1250,
     690,
     false,
     1,
     {0, 666, 1250, 24},
     {0, 0, 194, 666},
     {},
     {194, 0, 1056, 666},
     {547, 283, 350, 100}},
    // A hidden presenter's scale changes nothing.
    {"default, hidden presenter at 3x",
     1250,
     690,
     false,
     3,
     {0, 666, 1250, 24},
     {0, 0, 194, 666},
     {},
     {194, 0, 1056, 666},
     {547, 283, 350, 100}},
    {"default with presenter",
     1250,
     690,
     true,
     1,
     {0, 666, 1250, 24},
     {0, 0, 194, 566},
     {0, 566, 194, 100},
     {194, 0, 1056, 666},
     {547, 283, 350, 100}},
    {"minimum",
     1175,
     488,
     false,
     1,
     {0, 464, 1175, 24},
     {0, 0, 194, 464},
     {},
     {194, 0, 981, 464},
     {509, 182, 350, 100}},
    {"minimum with presenter",
     1175,
     488,
     true,
     1,
     {0, 464, 1175, 24},
     {0, 0, 194, 364},
     {0, 364, 194, 100},
     {194, 0, 981, 464},
     {509, 182, 350, 100}},
    // 2x: the 256 x 128 display and its margins widen the bank column.
    {"default with presenter at 2x",
     1250,
     690,
     true,
     2,
     {0, 666, 1250, 24},
     {0, 0, 280, 502},
     {0, 502, 280, 164},
     {280, 0, 970, 666},
     {590, 283, 350, 100}},
    {"minimum with presenter at 3x",
     1175,
     488,
     true,
     3,
     {0, 464, 1175, 24},
     {0, 0, 408, 236},
     {0, 236, 408, 228},
     {408, 0, 767, 464},
     {616, 182, 350, 100}},
    // A stored scale out of range shows 1x.
    {"default with presenter at 7x",
     1250,
     690,
     true,
     7,
     {0, 666, 1250, 24},
     {0, 0, 194, 566},
     {0, 566, 194, 100},
     {194, 0, 1056, 666},
     {547, 283, 350, 100}},
};

TEST(FrameLayout, StatusBarBankColumnPresenterAndPatchView) {
    for (const auto& c : frameCases) {
        SCOPED_TRACE(c.name);
        const auto layout = VREComputeFrameLayout({0, 0, c.width, c.height}, c.presenter, c.scale);
        EXPECT_EQ(layout.statusBar, c.statusBar);
        EXPECT_EQ(layout.bankList, c.bankList);
        EXPECT_EQ(layout.presenter, c.presenterArea);
        EXPECT_EQ(layout.viewContainer, c.view);
        EXPECT_EQ(layout.progressWindow, c.progress);
        // Nothing is lost and nothing overlaps: the parts tile the editor.
        const int area = layout.statusBar.getWidth() * layout.statusBar.getHeight() +
                         layout.bankList.getWidth() * layout.bankList.getHeight() +
                         layout.presenter.getWidth() * layout.presenter.getHeight() +
                         layout.viewContainer.getWidth() * layout.viewContainer.getHeight();
        EXPECT_EQ(area, c.width * c.height);
    }
}

TEST(FrameLayout, StatusBarSlotsFromTheRight) {
    struct Case {
        std::vector<int> widths;
        std::vector<R> slots;
    } cases[] = {
        {{}, {}},
        // Load meter, spacer, then the six meters.
        {{42, 4, 22, 22, 22, 22, 22, 22},
         {{1206, 2, 42, 20},
          {1202, 2, 4, 20},
          {1180, 2, 22, 20},
          {1158, 2, 22, 20},
          {1136, 2, 22, 20},
          {1114, 2, 22, 20},
          {1092, 2, 22, 20},
          {1070, 2, 22, 20}}},
        // More than fits: the last slices shrink to what is left, never past the left margin.
        {{1200, 100}, {{48, 2, 1200, 20}, {2, 2, 46, 20}}},
    };
    for (const auto& c : cases) {
        const auto slots = VREComputeStatusBarSlots({0, 0, 1250, 24}, c.widths);
        EXPECT_EQ(slots, c.slots);
    }
}

// ---------------------------------------------------------------------------------------------
// Bank list against a delegate that records what the list asks

class FakeBank : public VREBankComponentDelegate {
public:
    FakeBank() {
        for (int i = 0; i < 200; ++i) {
            std::snprintf(entries[i].name, sizeof entries[i].name, "Patch %d", i + 1);
            entries[i].color = uint8_t(i % 12);
        }
    }
    synth_patch_metadata_t& bankMetadataForPatch(int index) override { return entries[index]; }
    void bankSelectPatch(int index) override {
        calls.push_back("select " + std::to_string(index));
        if (acceptSelection) current = index;
    }
    int bankCurrentPatchNumber() const override { return current; }
    bool bankCurrentPatchIsModified() const override { return modified; }
    void bankShowPopupMenuForPatch(int index, const juce::MouseEvent&) override {
        calls.push_back("menu " + std::to_string(index));
    }
    void bankMovePatch(int, int) override {}
    juce::String bankExportCurrentPatchToTemporaryFile() override { return {}; }

    synth_patch_metadata_t entries[200]{};
    int current = 0;
    bool modified = false;
    bool acceptSelection = true;
    std::vector<std::string> calls;
};

class BankComponentTest : public testing::Test {
protected:
    void SetUp() override {
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        bank.setSize(194, 400);
        bank.setVisible(true);
        bank.update();
    }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // A press and release on a row as the list's own row component receives them.
    void click(int row, juce::ModifierKeys mods) {
        auto& list = bank.getListBox();
        list.scrollToEnsureRowIsOnscreen(row);
        // The list's own row component (getComponentForRowNumber gives custom components only).
        auto* content = list.getViewport()->getViewedComponent();
        ASSERT_NE(content, nullptr);
        auto* rowComponent = content->getComponentAt(10, row * list.getRowHeight() + 5);
        ASSERT_NE(rowComponent, nullptr);
        ASSERT_NE(rowComponent, content);
        MouseMaker maker{*rowComponent, {10.0f, 10.0f}};
        rowComponent->mouseDown(maker.make({10.0f, 10.0f}, mods));
        rowComponent->mouseUp(maker.make({10.0f, 10.0f}, juce::ModifierKeys()));
    }

    std::unique_ptr<VRELookAndFeelBase> lookAndFeel = MakeVRELookAndFeel({});
    FakeBank delegate;
    VREBankComponent bank{delegate};
};

TEST_F(BankComponentTest, HighlightIsAlwaysTheLoadedPatch) {
    auto& list = bank.getListBox();
    EXPECT_EQ(list.getModel()->getNumRows(), 200);
    EXPECT_EQ(list.getSelectedRow(), 0);

    // Before a click the list takes no keyboard focus (it is no stop of the Tab order), and
    // keys that reach it anyway do not move the highlight away from the loaded patch.
    EXPECT_FALSE(list.getWantsKeyboardFocus());
    EXPECT_FALSE(list.getViewport()->getWantsKeyboardFocus());
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(list.getSelectedRow(), 0);
    EXPECT_TRUE(delegate.calls.empty());

    // A click loads the patch and the list shows it.
    click(3, MouseMaker::left());
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 3"}));
    EXPECT_EQ(list.getSelectedRow(), 3);
    EXPECT_EQ(list.getNumSelectedRows(), 1);

    // A refused change (discard declined, editor busy) leaves the highlight on the loaded patch.
    delegate.acceptSelection = false;
    delegate.calls.clear();
    click(7, MouseMaker::left());
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 7"}));
    EXPECT_EQ(list.getSelectedRow(), 3);

    // The focus went elsewhere: keys no longer reach the list.
    list.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_FALSE(bank.takesKeys());
    EXPECT_FALSE(list.getWantsKeyboardFocus());
    delegate.calls.clear();
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.getSelectedRow(), 3);
    EXPECT_TRUE(delegate.calls.empty());

    // The editor changed the patch on its own (a command, the device): update() follows.
    delegate.current = 150;
    bank.update();
    EXPECT_EQ(list.getSelectedRow(), 150);
}

TEST_F(BankComponentTest, AClickedListMovesItsHighlightWithKeysAndReturnOrADoubleClickLoads) {
    auto& list = bank.getListBox();
    click(10, MouseMaker::left());
    ASSERT_EQ(delegate.calls, std::vector<std::string>({"select 10"}));
    EXPECT_TRUE(bank.takesKeys());
    EXPECT_TRUE(list.getWantsKeyboardFocus());
    delegate.calls.clear();

    // Keys move the highlight alone: nothing loads, and the loaded patch stays 10.
    struct Move {
        int key;
        int row;
    } moves[] = {
        {juce::KeyPress::downKey, 11},  {juce::KeyPress::downKey, 12}, {juce::KeyPress::upKey, 11},
        {juce::KeyPress::homeKey, 0},   {juce::KeyPress::upKey, 0},    {juce::KeyPress::endKey, 199},
        {juce::KeyPress::downKey, 199}, {juce::KeyPress::homeKey, 0},
    };
    for (const Move& m : moves) {
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(m.key))) << m.key;
        EXPECT_EQ(list.getSelectedRow(), m.row) << m.key;
    }
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(delegate.current, 10);
    // A refresh of the list (the device, a rename) keeps the moved highlight.
    bank.update();
    EXPECT_EQ(list.getSelectedRow(), 0);

    // Keys with Ctrl, Cmd or Alt are the editor's commands: the list lets them through.
    for (const auto mods :
         {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::commandModifier, juce::ModifierKeys::altModifier}) {
        EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey, mods, 0))) << mods;
        EXPECT_EQ(list.getSelectedRow(), 0);
    }
    // Other keys are left to the window too.
    EXPECT_FALSE(list.keyPressed(juce::KeyPress('a', {}, 'a')));

    // Return loads the highlighted row through the delegate, which may ask first.
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 2"}));
    EXPECT_EQ(list.getSelectedRow(), 2);

    // Refused (the user kept the edited patch): the highlight goes back to the loaded one.
    delegate.acceptSelection = false;
    delegate.calls.clear();
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 3"}));
    EXPECT_EQ(list.getSelectedRow(), 2);

    // A double click on another row loads it; on the loaded row it asks nothing again.
    delegate.acceptSelection = true;
    delegate.calls.clear();
    MouseMaker maker{list};
    bank.listBoxItemDoubleClicked(7, maker.make({10.0f, 10.0f}, MouseMaker::left(), 2));
    bank.listBoxItemDoubleClicked(7, maker.make({10.0f, 10.0f}, MouseMaker::left(), 2));
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 7"}));
    EXPECT_EQ(list.getSelectedRow(), 7);

    // The editor loads another patch on its own (Ctrl+Down): the highlight follows it.
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list.getSelectedRow(), 8);
    delegate.current = 20;
    bank.update();
    EXPECT_EQ(list.getSelectedRow(), 20);

    // A disabled list takes no keys.
    bank.setEnabled(false);
    EXPECT_FALSE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.getSelectedRow(), 20);
}

TEST_F(BankComponentTest, TheKeysStayWithTheListThroughTheEditorsPauseForALoad) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs a display: run under xvfb-run";
    // The list in a window on the screen, beside another control that can take the focus.
    juce::Component window;
    juce::TextEditor other;
    window.setBounds(0, 0, 400, 420);
    window.addAndMakeVisible(bank);
    other.setBounds(200, 0, 100, 24);
    window.addAndMakeVisible(other);
    window.addToDesktop(0);
    window.setVisible(true);
    auto& list = bank.getListBox();

    click(4, MouseMaker::left());
    EXPECT_TRUE(list.hasKeyboardFocus(false));
    // The editor turns off while the patch comes, and on again.
    window.setEnabled(false);
    EXPECT_FALSE(list.hasKeyboardFocus(false));
    window.setEnabled(true);
    EXPECT_TRUE(list.hasKeyboardFocus(false));
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.getSelectedRow(), 5);

    // The user gives the focus to something else: the keys go there, and the highlight goes
    // back to the loaded patch.
    other.grabKeyboardFocus();
    EXPECT_FALSE(bank.takesKeys());
    EXPECT_EQ(list.getSelectedRow(), 4);
    window.removeChildComponent(&bank);
}

TEST_F(BankComponentTest, RightClickSelectsThenShowsTheMenuAndADisabledListIgnoresClicks) {
    click(5, MouseMaker::right());
    EXPECT_EQ(delegate.calls, std::vector<std::string>({"select 5", "menu 5"}));

    delegate.calls.clear();
    bank.setEnabled(false);
    click(9, MouseMaker::left());
    click(9, MouseMaker::right());
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(bank.getListBox().getSelectedRow(), 5);
}

// The colour of a row's badge, sampled inside its rounded fill clear of the number.
juce::Colour badgeColour(VREBankComponent& bank, int row, bool selected) {
    juce::Image image(juce::Image::ARGB, 194, 22, true);
    juce::Graphics g(image);
    bank.paintListBoxItem(row, g, 194, 22, selected);
    return image.getPixelAt(5, 5);
}

TEST_F(BankComponentTest, OnlyTheEditedPatchsRowShowsTheModifiedMark) {
    const auto paint = [&](int row) {
        juce::Image image(juce::Image::ARGB, 194, 22, true);
        juce::Graphics g(image);
        bank.paintListBoxItem(row, g, 194, 22, false);
        return image;
    };
    const auto same = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
        return true;
    };
    delegate.current = 4;
    const auto currentPlain = paint(4), otherPlain = paint(5);
    delegate.modified = true;
    EXPECT_FALSE(same(paint(4), currentPlain)) << "the edited patch's row is marked";
    EXPECT_TRUE(same(paint(5), otherPlain)) << "another row never is";
    // The mark is the text's own " *", where the name ends.
    std::snprintf(delegate.entries[4].name, sizeof delegate.entries[4].name, "Patch 5 *");
    delegate.modified = false;
    const auto drawnStar = paint(4);
    std::snprintf(delegate.entries[4].name, sizeof delegate.entries[4].name, "Patch 5");
    delegate.modified = true;
    EXPECT_TRUE(same(paint(4), drawnStar));
}

TEST_F(BankComponentTest, BadgesTakeThePatchColourAndUnknownColoursAreGrey) {
    struct Case {
        int row;
        uint8_t colour;
        VREColourSchemeColor expected;
    } cases[] = {
        {0, 0, VREColourSchemeColorGrey}, {1, 3, VREColourSchemeColorYellow}, {2, 8, VREColourSchemeColorPink},
        {3, 9, VREColourSchemeColorGrey}, {4, 200, VREColourSchemeColorGrey},
    };
    for (const auto& c : cases) {
        delegate.entries[c.row].color = c.colour;
        EXPECT_EQ(badgeColour(bank, c.row, false), VRELookAndFeelGetColorLight(c.expected)) << "row " << c.row;
        // The light-mode shade also on a selected row and in the dark mode.
        EXPECT_EQ(badgeColour(bank, c.row, true), VRELookAndFeelGetColorLight(c.expected)) << "row " << c.row;
    }
    auto dark = MakeVRELookAndFeel({VREColourSchemeModeDark, VREColourSchemeColorBlue});
    juce::LookAndFeel::setDefaultLookAndFeel(dark.get());
    EXPECT_EQ(badgeColour(bank, 1, false), VRELookAndFeelGetColorLight(VREColourSchemeColorYellow));
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
}

TEST_F(BankComponentTest, SelectedRowIsAccentLightAndDisabledListIsVeiledByHalf) {
    auto light = MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorYellow});
    juce::LookAndFeel::setDefaultLookAndFeel(light.get());
    bank.sendLookAndFeelChange();
    const juce::Colour accent(VREColourSchemeAccentShade(VREColourSchemeModeLight, VREColourSchemeColorYellow, 2));
    const juce::Colour background(VREColourSchemeModeColour(VREColourSchemeModeLight, 0));

    // A point of the current row (row 0) between the badge and the name.
    const juce::Point<int> probe = bank.getListBox().getPosition() + juce::Point<int>(25, 2);
    const auto enabled = bank.createComponentSnapshot(bank.getLocalBounds(), true).getPixelAt(probe.x, probe.y);
    EXPECT_EQ(enabled, accent);
    bank.setEnabled(false);
    const auto disabled = bank.createComponentSnapshot(bank.getLocalBounds(), true).getPixelAt(probe.x, probe.y);
    const auto veiled = accent.interpolatedWith(background, 0.5f);
    EXPECT_NEAR(disabled.getRed(), veiled.getRed(), 2);
    EXPECT_NEAR(disabled.getGreen(), veiled.getGreen(), 2);
    EXPECT_NEAR(disabled.getBlue(), veiled.getBlue(), 2);
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
}

// ---------------------------------------------------------------------------------------------
// Status bar

TEST(StatusBar, HelpRepaintsAreThrottledAndHideClears) {
    VREStatusBarComponent bar;
    EXPECT_FALSE(bar.isRepaintPending());
    bar.showHelp("Cutoff", "The filter's cutoff frequency");
    EXPECT_EQ(bar.getHelpTitle(), "Cutoff");
    EXPECT_EQ(bar.getHelpText(), "The filter's cutoff frequency");
    EXPECT_TRUE(bar.isRepaintPending());
    bar.hideHelp();
    EXPECT_TRUE(bar.getHelpTitle().isEmpty());
    EXPECT_TRUE(bar.getHelpText().isEmpty());
    VRERunMessageLoopFor(VREStatusBarComponent::repaintDelayMs + 60);
    EXPECT_FALSE(bar.isRepaintPending());
}

// The help line comes first; the link's text fits beside it whole, brief, or not at all.
TEST(StatusBar, TheLinkTextGivesWayToTheHelpLine) {
    const struct {
        int room, help, full, brief;
        VREStatusLinkForm form;
    } cases[] = {
        {1000, 0, 400, 200, VREStatusLinkForm::full},    // no help
        {1000, 584, 400, 200, VREStatusLinkForm::full},  // exactly room with the gap
        {1000, 585, 400, 200, VREStatusLinkForm::brief}, // a pixel short
        {1000, 784, 400, 200, VREStatusLinkForm::brief}, {1000, 785, 400, 200, VREStatusLinkForm::none},
        {150, 0, 400, 200, VREStatusLinkForm::none}, // not even alone
        {1000, 0, 0, 0, VREStatusLinkForm::none},    // no text
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREChooseStatusLinkForm(c.room, c.help, c.full, c.brief), c.form)
            << c.room << " " << c.help << " " << c.full << " " << c.brief;

    VREStatusBarComponent bar;
    juce::Component meter;
    meter.setSize(178, 22);
    bar.addSlot(meter);
    bar.setSize(1175, 24);
    bar.setLinkText("Linked to Velorin Simulator (simulated, not a real synth)", "Velorin Simulator (simulated)");
    EXPECT_EQ(bar.getShownLinkText(), "Linked to Velorin Simulator (simulated, not a real synth)");
    bar.showHelp("Cutoff", "The filter's cutoff frequency");
    EXPECT_EQ(bar.getShownLinkText(), "Linked to Velorin Simulator (simulated, not a real synth)");
    bar.showHelp("Cutoff", juce::String::repeatedString("a long help line ", 40));
    EXPECT_EQ(bar.getShownLinkText(), "");
}

TEST(StatusBar, TheLinkTextNamesThePortsAndSaysWhenTheSynthIsSimulated) {
    auto port = [](const char* name, const juce::String& identifier) { return juce::MidiDeviceInfo(name, identifier); };
    const juce::MidiDeviceInfo simulator = port(VREMidiPortSimulatorName, VREMidiPortSimulatorIdentifier);
    const struct {
        juce::MidiDeviceInfo input, output;
        const char* full;
        const char* brief;
    } cases[] = {
        {simulator, simulator, "Linked to Velorin Simulator (simulated, not a real synth)",
         "Velorin Simulator (simulated)"},
        {port("Raw MIDI /tmp/from-velorin", juce::String(VREMidiPortRawInputPrefix) + "/tmp/from-velorin"),
         port("Raw MIDI /tmp/to-velorin", juce::String(VREMidiPortRawOutputPrefix) + "/tmp/to-velorin"),
         "Linked to Raw MIDI /tmp/from-velorin / Raw MIDI /tmp/to-velorin",
         "Raw MIDI /tmp/from-velorin / Raw MIDI /tmp/to-velorin"},
        {port("Velorin MIDI 1", "hw:2,0"), port("Velorin MIDI 1", "hw:2,1"), "Linked to Velorin MIDI 1",
         "Velorin MIDI 1"},
        // Named like the simulator, but a system port: not called simulated.
        {port(VREMidiPortSimulatorName, "hw:3,0"), port(VREMidiPortSimulatorName, "hw:3,0"),
         "Linked to Velorin Simulator", "Velorin Simulator"},
        {port("Bad\x1b[2Jport", "hw:4,0"), port("Bad\x1b[2Jport", "hw:4,0"), "Linked to Bad\\x1b[2Jport",
         "Bad\\x1b[2Jport"},
    };
    for (const auto& c : cases) {
        const VRELinkStatus status = VRELinkStatusText(c.input, c.output);
        EXPECT_EQ(status.full, c.full);
        EXPECT_EQ(status.brief, c.brief);
    }
}

TEST(StatusBar, FollowsItsChildrensSizeAndVisibility) {
    VREStatusBarComponent bar;
    juce::Component a, b, c;
    a.setSize(42, 22);
    b.setSize(4, 22);
    c.setSize(22, 22);
    bar.addSlot(a);
    bar.addSlot(b);
    bar.addSlot(c);
    bar.setSize(300, 24);
    EXPECT_EQ(a.getBounds(), R(256, 2, 42, 20));
    EXPECT_EQ(b.getBounds(), R(252, 2, 4, 20));
    EXPECT_EQ(c.getBounds(), R(230, 2, 22, 20));
    b.setVisible(false);
    EXPECT_EQ(c.getBounds(), R(234, 2, 22, 20));
    b.setVisible(true);
    a.setSize(60, 22);
    EXPECT_EQ(a.getBounds(), R(238, 2, 60, 20));
    EXPECT_EQ(c.getBounds(), R(212, 2, 22, 20));
}

// ---------------------------------------------------------------------------------------------
// Label and text button

TEST(TextButton, ClickCountsOnlyWhenReleasedOverTheButton) {
    struct Step {
        enum Kind { down, drag, up } kind;
        juce::Point<float> at;
    };
    const juce::Point<float> inside{10.0f, 5.0f}, outside{60.0f, 5.0f};
    struct Case {
        const char* name;
        bool enabled;
        juce::ModifierKeys button;
        std::vector<Step> steps;
        int clicks;
    } cases[] = {
        {"press and release", true, MouseMaker::left(), {{Step::down, inside}, {Step::up, inside}}, 1},
        {"dragged off",
         true,
         MouseMaker::left(),
         {{Step::down, inside}, {Step::drag, outside}, {Step::up, outside}},
         0},
        {"dragged off and back",
         true,
         MouseMaker::left(),
         {{Step::down, inside}, {Step::drag, outside}, {Step::drag, inside}, {Step::up, inside}},
         1},
        {"right button", true, MouseMaker::right(), {{Step::down, inside}, {Step::up, inside}}, 0},
        {"disabled", false, MouseMaker::left(), {{Step::down, inside}, {Step::up, inside}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEditor editor;
        VRETextButton button(editor);
        button.setSize(40, 16);
        button.setHelp("Oscillator 1", "Show oscillator 1");
        button.setEnabled(c.enabled);
        int clicks = 0;
        button.onClick = [&] { ++clicks; };
        MouseMaker maker{button, inside};
        button.mouseEnter(maker.make(inside, MouseMaker::none()));
        EXPECT_EQ(editor.helpShown, c.enabled);
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case Step::down:
                    button.mouseDown(maker.make(step.at, c.button));
                    break;
                case Step::drag:
                    button.mouseDrag(maker.make(step.at, c.button, 1, true));
                    break;
                case Step::up:
                    button.mouseUp(maker.make(step.at, MouseMaker::none()));
                    break;
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        // A click ends the hover as leaving would: the help line is cleared.
        if (c.clicks > 0) {
            EXPECT_FALSE(editor.helpShown);
        }
    }
}

TEST(TextButton, UnlitTextIsHalfWayToTheBackground) {
    auto lookAndFeel = MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorBlue});
    FakeEditor editor;
    VRETextButton button(editor);
    button.setLookAndFeel(lookAndFeel.get());
    button.setSize(60, 16);
    button.setText("WWWWWW");
    const juce::Colour background(VREColourSchemeAccentShade(VREColourSchemeModeLight, VREColourSchemeColorBlue, 2));
    // The pixel farthest from the light blue is the text's own colour where the glyphs cover
    // pixels fully.
    auto strongest = [&] {
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true);
        juce::Colour best = background;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (VREContrastRatio(image.getPixelAt(x, y).getARGB(), background.getARGB()) >
                    VREContrastRatio(best.getARGB(), background.getARGB()))
                    best = image.getPixelAt(x, y);
        return best;
    };
    const juce::Colour text(VREColourSchemeAccentShade(VREColourSchemeModeLight, VREColourSchemeColorBlue, 3));
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    EXPECT_TRUE(near(strongest(), text)) << strongest().toDisplayString(false).toStdString();
    button.setUnlit(true);
    const auto half = text.interpolatedWith(background, 0.5f);
    EXPECT_TRUE(near(strongest(), half)) << strongest().toDisplayString(false).toStdString();
    // Active, the button turns to the dark shade.
    button.setActive(true);
    const juce::Colour dark(VREColourSchemeAccentShade(VREColourSchemeModeLight, VREColourSchemeColorBlue, 0));
    EXPECT_EQ(button.createComponentSnapshot(button.getLocalBounds(), true).getPixelAt(1, 1), dark);
    button.setLookAndFeel(nullptr);
}

TEST(TextButton, ShortcutTextShrinksThenAbbreviatesInsideItsButton) {
    auto lookAndFeel = MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorBlue});
    FakeEditor editor;
    const juce::Colour background(VREColourSchemeAccentShade(VREColourSchemeModeLight, VREColourSchemeColorBlue, 2));
    const auto snapshot = [&](const juce::String& text, int width) {
        VRETextButton button(editor);
        button.setLookAndFeel(lookAndFeel.get());
        button.setSize(width, 20);
        button.setText(text);
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true);
        button.setLookAndFeel(nullptr);
        return image;
    };
    // The columns holding ink, from the first to the last.
    const auto inkSpan = [&](const juce::Image& image) {
        int first = image.getWidth(), last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt(x, y) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    // The column's shortcut buttons are 33 pixels wide where eight share a column.
    struct Case {
        const char* text;
        int width;
        const char* drawnAs; // null: the text itself, shrunk as need be
    } cases[] = {
        {"VELENV", 33, "VENV"}, {"MTXalt", 33, "MTX2"},  {"PATCH", 33, "PTCH"},
        {"AUX", 33, nullptr},   {"VELENV", 60, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.width);
        const auto image = snapshot(c.text, c.width);
        const auto [first, last] = inkSpan(image);
        ASSERT_GE(last, first) << "the text is drawn";
        // Never into the 2-pixel edge, never cut with an ellipsis.
        EXPECT_GE(first, 2);
        EXPECT_LE(last, c.width - 3);
        if (c.drawnAs != nullptr) {
            const auto abbreviated = snapshot(c.drawnAs, c.width);
            int differing = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    differing += image.getPixelAt(x, y) != abbreviated.getPixelAt(x, y);
            EXPECT_EQ(differing, 0) << "drawn as " << c.drawnAs;
        }
    }
}

TEST(BankRowText, TheEditedPatchIsMarkedWithAStar) {
    struct Case {
        const char* name;
        bool modified;
        const char* text;
    } cases[] = {
        {"Dust Sweep", false, "Dust Sweep"},
        {"Dust Sweep", true, "Dust Sweep *"},
        {"", true, " *"},
        // A name is at most sixteen characters: all of them, then the mark.
        {"ABCDEFGHIJKLMNOPQRST", true, "ABCDEFGHIJKLMNOP *"},
        // Bytes that are no text are shown as escapes, the mark after them.
        {"A\x01"
         "B",
         false, "A\\x01B"},
        {"A\x01"
         "B",
         true, "A\\x01B *"},
    };
    for (const auto& c : cases) {
        const std::string field = c.name;
        char name[17] = {};
        std::memcpy(name, field.data(), std::min<size_t>(field.size(), 16));
        EXPECT_EQ(VREBankRowText(name, c.modified), juce::String::fromUTF8(c.text)) << c.name;
    }
}

TEST(LabelComponent, HoverShowsHelpAndPressesGoToTheParent) {
    struct Parent : juce::Component {
        std::vector<juce::Point<int>> downs, ups;
        void mouseDown(const juce::MouseEvent& e) override { downs.push_back(e.getPosition()); }
        void mouseUp(const juce::MouseEvent& e) override { ups.push_back(e.getPosition()); }
    } parent;
    FakeEditor editor;
    VRELabelComponent label(editor);
    parent.setSize(200, 100);
    parent.addAndMakeVisible(label);
    label.setBounds(30, 40, 100, 20);
    label.setHelp("Envelope", "The shape of the volume");
    MouseMaker maker{label, {5.0f, 6.0f}};
    label.mouseEnter(maker.make({5.0f, 6.0f}, MouseMaker::none()));
    EXPECT_TRUE(editor.helpShown);
    EXPECT_EQ(editor.helpTitle, "Envelope");
    label.mouseDown(maker.make({5.0f, 6.0f}, MouseMaker::left()));
    label.mouseUp(maker.make({5.0f, 6.0f}, MouseMaker::none()));
    EXPECT_EQ(parent.downs, std::vector<juce::Point<int>>({{35, 46}}));
    EXPECT_EQ(parent.ups, std::vector<juce::Point<int>>({{35, 46}}));
    label.mouseExit(maker.make({5.0f, 6.0f}, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);

    // Disabled, it shows no help.
    label.setEnabled(false);
    label.mouseEnter(maker.make({5.0f, 6.0f}, MouseMaker::none()));
    EXPECT_FALSE(editor.helpShown);
}

// ---------------------------------------------------------------------------------------------
// The frame around a live link to the simulated device

class EditorFrameTest : public VREEditorLinkTest {
protected:
    // Right-clicks a bank row with the menu answering `choice` at once.
    void rightClickRow(int row, int choice) {
        ScopedMenuPresenter presenter([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            menuShape = {};
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                menuShape.add(it.getItem().isSeparator ? "-" : it.getItem().text);
            return choice;
        });
        const auto mods = MouseMaker::right();
        auto& list = editor->getBankList();
        MouseMaker maker{list};
        list.listBoxItemClicked(row, maker.make({10.0f, 10.0f}, mods));
    }

    bool sameAsDefault() {
        const synth_patch_t defaults = synth_patch_default();
        return std::memcmp(editor->currentPatch()->param, defaults.param, synth_patch_param_size) == 0;
    }

    juce::StringArray menuShape;
};

TEST_F(EditorFrameTest, ChildrenAreLaidOutAndThePresenterTakesTheBottomOfTheBankColumn) {
    startEditor();
    EXPECT_EQ(editor->getStatusBar().getBounds(), R(0, 666, 1250, 24));
    EXPECT_EQ(editor->getBankList().getBounds(), R(0, 0, 194, 666));
    EXPECT_EQ(editor->getViewContainer().getBounds(), R(194, 0, 1056, 666));
    EXPECT_FALSE(editor->getPresenter().isVisible());

    // The meters read PB, V, A, B, C, D from left to right, then the spacer and the load meter.
    juce::StringArray order;
    std::vector<juce::Component*> slots;
    for (auto* child : editor->getStatusBar().getChildren()) slots.push_back(child);
    std::sort(slots.begin(), slots.end(), [](auto* a, auto* b) { return a->getX() < b->getX(); });
    for (auto* child : slots) {
        auto* meter = dynamic_cast<VREValueMeterComponent*>(child);
        order.add(meter != nullptr ? meter->getTitle() : juce::String(child->getWidth()));
    }
    EXPECT_EQ(order.joinIntoString(" "), "PB V A B C D 4 42");
    EXPECT_EQ(slots.back()->getRight(), 1248);

    ASSERT_TRUE(waitReady());
    editor->setShowsPresenter(true);
    EXPECT_TRUE(shared.settings()->getBoolValue(VRESettingsKeyShowPresenter));
    // The layout follows at once, as it does a resize.
    EXPECT_TRUE(editor->getPresenter().isVisible());
    EXPECT_EQ(editor->getBankList().getBounds(), R(0, 0, 194, 566));
    EXPECT_EQ(editor->getPresenter().getBounds(), R(0, 566, 194, 100));

    // A resize lays the children out before it returns: no frame shows the old places.
    editor->setSize(1400, 800);
    EXPECT_EQ(editor->getStatusBar().getBounds(), R(0, 776, 1400, 24));
    EXPECT_EQ(editor->getBankList().getBounds(), R(0, 0, 194, 676));
    EXPECT_EQ(editor->getViewContainer().getBounds(), R(194, 0, 1206, 776));
}

TEST_F(EditorFrameTest, ClickingRowsLoadsThePatchesAndTheAccentFollowsTheirColour) {
    startEditor();
    ASSERT_TRUE(waitReady());
    auto& list = editor->getBankList();
    for (int row : {4, 17, 2}) {
        MouseMaker maker{list};
        list.listBoxItemClicked(row, maker.make({10.0f, 10.0f}, MouseMaker::left()));
        ASSERT_TRUE(waitReady());
        EXPECT_EQ(editor->currentPatchNumber(), row);
        EXPECT_EQ(list.getListBox().getSelectedRow(), row);
        const synth_patch_t device = devicePatch();
        EXPECT_EQ(std::memcmp(editor->currentPatch()->param, device.param, synth_patch_param_size), 0);
        const uint8_t colour = editor->bankMetadataForPatch(row).color;
        EXPECT_EQ(shared.colour, VREColourSchemeColorFromPatchColor(colour)) << "row " << row;
    }
}

TEST_F(EditorFrameTest, DecliningToDiscardKeepsTheEditedPatchHighlighted) {
    VRESimOptions options;
    options.confirm_discard = true;
    setLeavePolicy(VRELeavePolicy::whenDeviceAsks);
    startEditor(options);
    ASSERT_TRUE(waitReady());
    const synth_metapatch_param_coords_t colour{0, 0, 1};
    editor->getHost().session().pushTransaction(synth_patch_transaction_t::set_param(colour, 3));
    ASSERT_TRUE(pumpUntil([&] { return editor->getHost().session().isModified(); }, 1000));

    questionAnswer = false;
    auto& list = editor->getBankList();
    MouseMaker maker{list};
    list.listBoxItemClicked(6, maker.make({10.0f, 10.0f}, MouseMaker::left()));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Discard changes?");
    EXPECT_EQ(editor->currentPatchNumber(), 0);
    EXPECT_EQ(list.getListBox().getSelectedRow(), 0);
    EXPECT_TRUE(editor->getHost().session().isModified());

    questionAnswer = true;
    list.listBoxItemClicked(6, maker.make({10.0f, 10.0f}, MouseMaker::left()));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(editor->currentPatchNumber(), 6);
    EXPECT_EQ(list.getListBox().getSelectedRow(), 6);
}

TEST_F(EditorFrameTest, ContextMenuActsOnTheRowsPatchOnceItHasLoaded) {
    startEditor();
    ASSERT_TRUE(waitReady());
    // Another row: the menu comes up while that patch may still be on its way; its Reset waits
    // for that patch and makes it the default patch, as one undo step, never the patch in
    // transition.
    rightClickRow(5, 3);
    EXPECT_EQ(menuShape.joinIntoString("|"), "Rename...|Save|-|Reset|Import...|Export...");
    EXPECT_EQ(editor->currentPatchNumber(), 5);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(editor->currentPatchNumber(), 5);
    EXPECT_TRUE(sameAsDefault());
    EXPECT_TRUE(editor->getHost().session().canUndo());
    ASSERT_TRUE(pumpUntil([&] { return editor->getHost().session().isModified(); }, 1000));

    // The loaded patch: at once.
    editor->getHost().session().undo();
    EXPECT_FALSE(sameAsDefault());
    rightClickRow(5, 3);
    EXPECT_TRUE(sameAsDefault());

    // A choice that outlived its row (the patch moved on while the menu was open) does nothing.
    editor->getHost().session().undo();
    const synth_patch_t before = *editor->currentPatch();
    editor->getDialogs().performBankMenuChoice(4, VREBankMenuItem::reset);
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, before.param, synth_patch_param_size), 0);
    // Dismissing does nothing either.
    rightClickRow(5, 0);
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, before.param, synth_patch_param_size), 0);
}

TEST_F(EditorFrameTest, ARowsMenuOpensAtThatRow) {
    startEditor();
    ASSERT_TRUE(waitReady());
    auto& bank = editor->getBankList();
    auto& list = bank.getListBox();
    for (const int row : {0, 5, 12}) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        std::optional<juce::Rectangle<int>> target;
        {
            ScopedMenuPresenter presenter([&](const juce::PopupMenu&, const juce::PopupMenu::Options& options) {
                target = options.getTargetScreenArea();
                return 0;
            });
            MouseMaker maker{list};
            bank.listBoxItemClicked(row, maker.make({10.0f, 10.0f}, MouseMaker::right()));
            ASSERT_TRUE(pumpUntil([&] { return target.has_value(); }, 2000));
        }
        // The row's own rectangle on the screen, not the list's corner or its whole area, taken
        // in with the pointer (the menu opens beside both).
        const auto rowArea = list.localAreaToGlobal(list.getRowPosition(row, true));
        EXPECT_EQ(rowArea.getHeight(), list.getRowHeight());
        EXPECT_TRUE(target->contains(rowArea)) << target->toString();
        const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        EXPECT_EQ(*target, VREPopupMenuOffThePointer(juce::PopupMenu::Options().withTargetScreenArea(rowArea), pointer)
                               .getTargetScreenArea());
        ASSERT_TRUE(waitReady());
    }
}

TEST_F(EditorFrameTest, HelpGoesToTheStatusBarAndDisabledPanelsAreVeiled) {
    startEditor();
    EXPECT_EQ(editor->getStatusBar().getLinkText(), "Linked to Velorin Simulator (simulated, not a real synth)");
    EXPECT_EQ(editor->getStatusBar().getShownLinkText(), editor->getStatusBar().getLinkText());
    editor->showHelp("Bank", "The patches of your Velorin");
    EXPECT_EQ(editor->getStatusBar().getHelpTitle(), "Bank");
    EXPECT_EQ(editor->getStatusBar().getHelpText(), "The patches of your Velorin");
    editor->hideHelp();
    EXPECT_TRUE(editor->getStatusBar().getHelpTitle().isEmpty());

    // Waiting for the device, the editor and so its panels are disabled.
    EXPECT_FALSE(editor->getViewContainer().isEnabled());
    EXPECT_FALSE(editor->getBankList().isEnabled());
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(editor->getViewContainer().isEnabled());
    EXPECT_TRUE(editor->getBankList().isEnabled());
}

TEST(Renderer, SoftwareRasterisersAreToldByTheirNames) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)", true},
        {"Gallium 0.4 on softpipe", true},
        {"Software Rasterizer", false}, // no name of ours in it
        {"Mesa DRI swrast", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(VREIsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

// OpenGL on a software rasteriser draws in software instead, and the View menu says so; the
// setting is the user's and stays as it was.
TEST_F(EditorFrameTest, ASoftwareRasteriserTurnsHardwareRenderingOff) {
    startEditor();
    juce::ApplicationCommandInfo info(VRECommandIDSoftwareRendering);
    auto refresh = [&] {
        info = juce::ApplicationCommandInfo(VRECommandIDSoftwareRendering);
        editor->getCommands().getCommandInfo(VRECommandIDSoftwareRendering, info);
    };
    editor->rendererDidReport("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
#if VRE_WITH_OPENGL
    EXPECT_TRUE(editor->hasRenderer());
#endif
    refresh();
    EXPECT_EQ(info.shortName, "Software rendering");

    editor->rendererDidReport("llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_FALSE(editor->hasRenderer());
    EXPECT_EQ(editor->foundSoftwareRasteriser(), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_FALSE(shared.settings()->getBoolValue(VRESettingsKeyUseSoftwareRenderer));
    refresh();
    EXPECT_EQ(info.shortName, "OpenGL (software rasteriser found: using software rendering)");
    EXPECT_EQ(info.flags & juce::ApplicationCommandInfo::isTicked, 0);

    // Ticked, it is the plain setting again; unticked, the rasteriser is still the one found.
    juce::ApplicationCommandTarget::InvocationInfo toggle(VRECommandIDSoftwareRendering);
    EXPECT_TRUE(editor->getCommands().perform(toggle));
    refresh();
    EXPECT_EQ(info.shortName, "Software rendering");
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isTicked, 0);
    EXPECT_TRUE(editor->getCommands().perform(toggle));
    EXPECT_FALSE(editor->hasRenderer());
    refresh();
    EXPECT_EQ(info.shortName, "OpenGL (software rasteriser found: using software rendering)");
}

TEST_F(EditorFrameTest, SoftwareRenderingCommandSwitchesTheRenderer) {
    startEditor();
    juce::ApplicationCommandInfo info(VRECommandIDSoftwareRendering);
    editor->getCommands().getCommandInfo(VRECommandIDSoftwareRendering, info);
    EXPECT_EQ(info.shortName, "Software rendering");
    EXPECT_EQ(info.flags & juce::ApplicationCommandInfo::isTicked, 0);
#if VRE_WITH_OPENGL
    EXPECT_TRUE(editor->hasRenderer());
#endif
    juce::ApplicationCommandTarget::InvocationInfo toggle(VRECommandIDSoftwareRendering);
    EXPECT_TRUE(editor->getCommands().perform(toggle));
    EXPECT_TRUE(shared.settings()->getBoolValue(VRESettingsKeyUseSoftwareRenderer));
    EXPECT_FALSE(editor->hasRenderer());
    editor->getCommands().getCommandInfo(VRECommandIDSoftwareRendering, info);
    EXPECT_NE(info.flags & juce::ApplicationCommandInfo::isTicked, 0);

    EXPECT_TRUE(editor->getCommands().perform(toggle));
#if VRE_WITH_OPENGL
    EXPECT_TRUE(editor->hasRenderer());
#endif
    // An editor made with the setting on starts in software.
    editor->stop();
    editor = std::make_unique<VREEditorComponent>(shared);
    EXPECT_TRUE(editor->hasRenderer() == !shared.settings()->getBoolValue(VRESettingsKeyUseSoftwareRenderer));
}
} // namespace

namespace {
TEST_F(EditorFrameTest, InputMetersShowTheirSourcesHelpAndAddMappingsFromIt) {
    startEditor();
    ASSERT_TRUE(waitReady());
    struct Case {
        int meter;
        const char* title;
        const char* help;
        uint8_t source;
    } cases[] = {{0, "D", "Control D", 5},
                 {3, "A", "Control A", 2},
                 {4, "V", "Expression/VelEnv", 1},
                 {5, "PB", "Pitch-bend", 7}};
    for (const auto& c : cases) {
        auto& meter = editor->getInputMeter(c.meter);
        EXPECT_EQ(meter.getTitle(), c.title);
        MouseMaker maker{meter, {5.0f, 5.0f}};
        meter.mouseEnter(maker.make({5.0f, 5.0f}, MouseMaker::none()));
        EXPECT_EQ(editor->getStatusBar().getHelpTitle(), c.help);
        meter.mouseExit(maker.make({5.0f, 5.0f}, MouseMaker::none()));
    }
    EXPECT_EQ(editor->getStatusBar().getHelpText(), "");
    editor->getInputMeter(5).mouseEnter(MouseMaker{editor->getInputMeter(5)}.make({5.0f, 5.0f}, MouseMaker::none()));
    EXPECT_EQ(editor->getStatusBar().getHelpText(), "The pitch-bend of the controller");

    // Right-clicking "A" offers a new mapping from Control A; the first destination is taken.
    uint8_t before[synth_metapatch_mappings_using_source_max];
    const uint8_t countBefore = synth_metapatch_mappings_using_source(editor->currentPatch()->param, 2, before);
    int offered = 0;
    {
        ScopedMenuPresenter presenter([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (const auto& entry : MenuEntries(menu))
                if (!entry.path.empty() && entry.path[0] == "Add mapping to..." && entry.id != 0 && offered == 0)
                    offered = entry.id;
            return offered;
        });
        auto& meter = editor->getInputMeter(3);
        MouseMaker maker{meter, {5.0f, 5.0f}};
        meter.mouseDown(maker.make({5.0f, 5.0f}, MouseMaker::right()));
    }
    ASSERT_NE(offered, 0);
    uint8_t after[synth_metapatch_mappings_using_source_max];
    EXPECT_EQ(synth_metapatch_mappings_using_source(editor->currentPatch()->param, 2, after), countBefore + 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The patch view on a live link: edits made on the device, the type tab, a disabled editor

namespace {
using Coords = synth_metapatch_module_coords_t;

// The component of the patch view that shows instance c.
VREModuleComponent& moduleView(VREAdvancedViewComponent& view, Coords c) {
    auto& column = c.section == synth_metapatch_section_id_mappings
                       ? view.getMappingStrip()
                       : view.getColumn(VREAdvancedViewComponent::Column(c.section));
    auto& m = column.getModule(c.module);
    EXPECT_EQ(m.getCoords(), c);
    return m;
}

// What every widget of the view shows, by (section, instance, parameter).
std::map<std::tuple<int, int, int>, std::string> shownValues(VREAdvancedViewComponent& view) {
    std::map<std::tuple<int, int, int>, std::string> out;
    std::vector<VREModuleColumnComponent*> columns{&view.getMappingStrip()};
    for (auto c : {VREAdvancedViewComponent::general, VREAdvancedViewComponent::oscillators,
                   VREAdvancedViewComponent::effects, VREAdvancedViewComponent::modulators})
        columns.push_back(&view.getColumn(c));
    for (auto* column : columns)
        for (int j = 0; j < column->moduleCount(); ++j) {
            auto& m = column->getModule(j);
            for (int i = 0; i < int(synth_patch_module_max_param_size); ++i)
                // A mapping's destination selector stands at two indices; it is listed once.
                if (auto* w = m.widgetForParam(i); w != nullptr && w->getCoords().param == i)
                    out[{m.getCoords().section, m.getCoords().module, i}] = w->accessibleValueText().toStdString();
        }
    return out;
}

class EditorPatchViewTest : public EditorFrameTest {
protected:
    unsigned deviceEditorEdits() {
        unsigned n = 0;
        withDevice([&](VRESimDevice& d, uint32_t) { n = d.editorEditCount(); });
        return n;
    }
    const uint8_t* deviceInstance(const synth_patch_t& p, Coords c) { return synth_metapatch_module_param(p.param, c); }
};

TEST_F(EditorPatchViewTest, AKnobTurnedOnTheDeviceMovesItsOwnWidgetOnly) {
    startEditor();
    ASSERT_TRUE(waitReady());
    auto& view = editor->getPatchView();

    // Two knobs of one occupied oscillator, effect or modulator slot.
    VREParamKnob* turned = nullptr;
    VREParamKnob* neighbour = nullptr;
    for (uint8_t s = synth_metapatch_section_id_osc; s <= synth_metapatch_section_id_mod && neighbour == nullptr; ++s)
        for (uint8_t j = 0; j < synth_metapatch.sections[s].instance_count && neighbour == nullptr; ++j) {
            auto& m = moduleView(view, {s, j});
            turned = neighbour = nullptr;
            for (int i = 1; i < m.widgetCount() && neighbour == nullptr; ++i)
                if (auto* knob = dynamic_cast<VREParamKnob*>(m.widgetForParam(i)))
                    (turned == nullptr ? turned : neighbour) = knob;
        }
    ASSERT_NE(neighbour, nullptr) << "the device's patch has no slot with two knobs";
    const auto pc = turned->getCoords();
    const uint8_t moduleIndex = synth_metapatch_module_index({pc.section, pc.module});
    const auto* type = turned->getType();

    // The device reports a single parameter, then (another turn) its whole module.
    for (bool wholeModule : {false, true}) {
        SCOPED_TRACE(wholeModule ? "whole module" : "one parameter");
        const uint8_t before = turned->getValue();
        const uint8_t value = uint8_t(type->min + (before - type->min + 40) % (type->max - type->min + 1));
        ASSERT_NE(value, before);
        const auto shownBefore = shownValues(view);
        const uint8_t neighbourBefore = neighbour->getValue();
        const unsigned editsBefore = deviceEditorEdits();

        withDevice([&](VRESimDevice& d, uint32_t now) {
            ASSERT_TRUE(d.userEdit(moduleIndex, pc.param, value, now, wholeModule));
        });
        ASSERT_TRUE(pumpUntil([&] { return turned->getValue() == value; }, 2000));
        // The knob shows the device's value as the device formats it; nothing else moved.
        EXPECT_EQ(turned->accessibleValueText().toStdString(),
                  VREParamValueText(&turned->getParam(), pc, value, editor->currentPatch()->param));
        EXPECT_EQ(neighbour->getValue(), neighbourBefore);
        const auto shownAfter = shownValues(view);
        ASSERT_EQ(shownAfter.size(), shownBefore.size());
        for (const auto& [key, text] : shownBefore) {
            if (key == std::make_tuple(int(pc.section), int(pc.module), int(pc.param))) continue;
            EXPECT_EQ(shownAfter.at(key), text)
                << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key);
        }

        // The editor repeats a device's change once, as it does any propagated change, and
        // with the value the device already holds: the knob on the device does not jump.
        ASSERT_TRUE(pumpUntil([&] { return deviceEditorEdits() > editsBefore; }, 2000));
        pump(150);
        EXPECT_EQ(deviceEditorEdits(), editsBefore + 1);
        const synth_patch_t device = devicePatch();
        EXPECT_EQ(*synth_patch_param(device.param, pc), value);
        EXPECT_EQ(std::memcmp(device.param, editor->currentPatch()->param, synth_patch_param_size), 0);
    }
}

TEST_F(EditorPatchViewTest, ATypeChosenOnTheTabReachesTheDeviceAndRebuildsTheModule) {
    startEditor();
    ASSERT_TRUE(waitReady());
    auto& view = editor->getPatchView();
    for (uint8_t s = 0; s < synth_metapatch_section_id_mappings; ++s) {
        if (synth_metapatch.sections[s].has_type_byte == 0) continue;
        const Coords c{s, 1};
        SCOPED_TRACE(synth_metapatch.sections[s].name);
        const auto& section = synth_metapatch.sections[s];
        auto& m = moduleView(view, c);
        auto* tab = dynamic_cast<VREParamSelector*>(m.widgetForParam(0));
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->isModuleTypeTab());

        // A type other than the current one, with a different number of parameters where the
        // section has one, so that the rebuild shows.
        const uint8_t current = deviceInstance(devicePatch(), c)[0];
        const uint8_t currentCount = current < section.module_count ? section.modules[current].param_count : 0;
        uint8_t chosen = 0;
        for (uint8_t t = 1; t < section.module_count && chosen == 0; ++t)
            if (t != current && section.modules[t].param_count != currentCount) chosen = t;
        for (uint8_t t = 1; t < section.module_count && chosen == 0; ++t)
            if (t != current) chosen = t;
        ASSERT_NE(chosen, 0);
        const auto& record = section.modules[chosen];

        // A click on the tab opens the menu of types; the user picks the chosen one.
        juce::String picked;
        {
            ScopedMenuPresenter presenter([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
                for (const auto& entry : MenuEntries(menu))
                    if (entry.id != 0 && entry.title == record.name) {
                        picked = entry.title;
                        return entry.id;
                    }
                return 0;
            });
            MouseMaker maker{*tab, {10.0f, 10.0f}};
            tab->mouseDown(maker.make({10.0f, 10.0f}, MouseMaker::left()));
            tab->mouseUp(maker.make({10.0f, 10.0f}, MouseMaker::none()));
        }
        EXPECT_EQ(picked, juce::String::fromUTF8(record.name));

        // The device gets the new module in that slot, exactly as the editor holds it.
        ASSERT_TRUE(pumpUntil([&] { return deviceInstance(devicePatch(), c)[0] == chosen; }, 2000));
        ASSERT_TRUE(
            pumpUntil([&] { return !editor->getHost().session().isTimerRunning(VRETimerId::transaction); }, 1000));
        const synth_patch_t device = devicePatch();
        EXPECT_EQ(std::memcmp(deviceInstance(device, c), synth_metapatch_module_param(editor->currentPatch()->param, c),
                              section.size),
                  0);

        // The component now holds the new type's widgets, labelled as the module table says.
        // (The tab itself is the new widget 0: the old one went with the rebuild.)
        EXPECT_EQ(m.widgetCount(), int(record.param_count));
        std::multiset<std::string> labels, expectedLabels;
        for (const auto& l : m.getLabels()) labels.insert(l->getText().toStdString());
        for (uint8_t i = 0; i < record.param_count; ++i) {
            auto* w = m.widgetForParam(i);
            ASSERT_NE(w, nullptr) << int(i);
            EXPECT_EQ(&w->getParam(), &record.params[i]) << int(i);
            expectedLabels.insert(record.params[i].short_name);
        }
        EXPECT_EQ(m.widgetForParam(record.param_count), nullptr);
        EXPECT_EQ(labels, expectedLabels);
        EXPECT_EQ(m.getTitlebar().getTitle(), juce::String::fromUTF8(record.name));
        auto* newTab = dynamic_cast<VREParamSelector*>(m.widgetForParam(0));
        ASSERT_NE(newTab, nullptr);
        EXPECT_EQ(newTab->getValue(), chosen);
    }
}

TEST_F(EditorPatchViewTest, WhileTheEditorWaitsForAPatchTheColumnsIgnoreClicks) {
    startEditor();
    ASSERT_TRUE(waitReady());
    auto& view = editor->getPatchView();
    auto& mods = view.getColumn(VREAdvancedViewComponent::modulators);
    const Coords focusBefore = editor->getHost().session().focusedModuleCoords();
    ASSERT_FALSE(focusBefore == (Coords{synth_metapatch_section_id_mod, 4}));

    // Another patch is on its way: the editor is disabled until it has arrived.
    auto& list = editor->getBankList();
    MouseMaker listMaker{list};
    list.listBoxItemClicked(3, listMaker.make({10.0f, 10.0f}, MouseMaker::left()));
    ASSERT_FALSE(editor->isEnabled());

    auto& button = mods.getButton(4);
    MouseMaker buttonMaker{button, {5.0f, 5.0f}};
    button.mouseDown(buttonMaker.make({5.0f, 5.0f}, MouseMaker::left()));
    button.mouseUp(buttonMaker.make({5.0f, 5.0f}, MouseMaker::left()));
    auto& bar = mods.getModule(4).getTitlebar();
    MouseMaker barMaker{bar, {30.0f, 10.0f}};
    bar.mouseDown(barMaker.make({30.0f, 10.0f}, MouseMaker::left()));
    bar.mouseUp(barMaker.make({30.0f, 10.0f}, MouseMaker::left()));
    EXPECT_EQ(editor->getHost().session().focusedModuleCoords(), focusBefore);
    EXPECT_FALSE(mods.getModule(4).isFocused());

    // Once it is there, the same click focuses.
    ASSERT_TRUE(waitReady());
    bar.mouseDown(barMaker.make({30.0f, 10.0f}, MouseMaker::left()));
    bar.mouseUp(barMaker.make({30.0f, 10.0f}, MouseMaker::left()));
    EXPECT_EQ(editor->getHost().session().focusedModuleCoords(), (Coords{synth_metapatch_section_id_mod, 4}));
    EXPECT_TRUE(mods.getModule(4).isFocused());
}
} // namespace

namespace {
// Pointer events through the window's own peer, as the windowing system delivers them: the
// framework's mouse source tracks the press, so its drag-and-drop machinery runs for real.
struct PeerMouse {
    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();

    void send(juce::Point<int> at, juce::ModifierKeys buttons) {
        auto* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 20);
    }
    void move(juce::Point<int> at) { send(at, MouseMaker::none()); }
    void down(juce::Point<int> at) { send(at, MouseMaker::left()); }
    void drag(juce::Point<int> at) { send(at, MouseMaker::left()); }
    void up(juce::Point<int> at) { send(at, MouseMaker::none()); }
};

// The editor alone in a desktop window, so that pointer events reach it through the window's
// peer, linked to the simulated device.
class EditorModuleDragTest : public EditorPatchViewTest {
protected:
    juce::Component window;
    PeerMouse mouse{window};

    void openWindow() {
        // Keep the system's pointer off the window: its own crossing events would end the press.
        juce::Desktop::setMousePosition({1915, 1075});
        shared.settings()->setValue(VRESettingsKeyUseSoftwareRenderer, true);
        startEditor();
        ASSERT_TRUE(waitReady());
        window.setBounds(20, 20, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible(*editor);
        window.addToDesktop(0);
        window.setVisible(true);
        pump(50);
    }

    void TearDown() override {
        if (editor) window.removeChildComponent(editor.get());
        EditorPatchViewTest::TearDown();
    }

    // Parameter `param` of every instance j of the section set to value(j), so that a move
    // shows in the bytes; returns once the device holds the editor's patch.
    template <typename F>
    void fillSection(uint8_t section, uint8_t param, F value) {
        for (uint8_t j = 0; j < synth_metapatch.sections[section].instance_count; ++j)
            editor->getHost().session().pushTransaction(
                synth_patch_transaction_t::set_param({section, j, param}, value(j)));
        ASSERT_TRUE(deviceHolds(*editor->currentPatch()));
    }

    bool deviceHolds(const synth_patch_t& p) {
        return pumpUntil([&] { return std::memcmp(devicePatch().param, p.param, synth_patch_param_size) == 0; }, 2000);
    }

    juce::Point<int> inEditor(juce::Component& c, juce::Point<int> p) { return editor->getLocalPoint(&c, p); }

    // Presses at `press` (on the module's title bar) and drags along `along` (a unit step):
    // up to 3 pixels start nothing, 8 start the module's drag.
    void startDrag(VREModuleComponent& m, juce::Point<int> press, juce::Point<int> along) {
        mouse.move(press);
        mouse.down(press);
        mouse.drag(press + along * 2);
        EXPECT_FALSE(m.isDragInProgress());
        mouse.drag(press + along * 8);
        ASSERT_TRUE(m.isDragInProgress());
    }

    static VREModuleComponent* hoveredModule(const VREModuleColumnComponent& column) {
        for (int j = 0; j < column.moduleCount(); ++j)
            if (column.getModule(j).isDragHovered()) return &column.getModule(j);
        return nullptr;
    }

    // The patch with instance `from` of the section moved to `to`, as the model moves it.
    static synth_patch_t movedPatch(const synth_patch_t& p, uint8_t section, int from, int to) {
        synth_patch_t out = p;
        const auto move = synth_patch_transaction_t::move_module(section, uint8_t(from), uint8_t(to));
        synth_patch_update_t changes;
        synth_patch_transaction_process(out.param, &move, 1, changes);
        return out;
    }
};

TEST_F(EditorModuleDragTest, ATitleBarDraggedToTheColumnsEdgeScrollsItAndTheDropMovesTheModuleOnTheDevice) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // Modulators of differing types in every slot.
    const uint8_t types = synth_metapatch.sections[synth_metapatch_section_id_mod].module_count;
    ASSERT_NO_FATAL_FAILURE(
        fillSection(synth_metapatch_section_id_mod, 0, [&](uint8_t j) { return uint8_t(1 + j % (types - 1)); }));

    auto& mods = editor->getPatchView().getColumn(VREAdvancedViewComponent::modulators);
    auto& vp = mods.getViewport();
    vp.setViewPosition(0, 0);
    ASSERT_GT(mods.getContents().getHeight(), vp.getViewHeight()) << "nothing to scroll";
    const synth_patch_t original = *editor->currentPatch();

    const uint8_t source = 1;
    const auto press = inEditor(mods.getModule(source).getTitlebar(), {60, 10});
    ASSERT_NO_FATAL_FAILURE(startDrag(mods.getModule(source), press, {0, 1}));

    // Near the viewport's bottom edge every drag event scrolls the column by at most 10 pixels.
    // (The framework repeats events for a resting pointer only while the system reports the
    // button down, so the pointer wiggles by a pixel instead.)
    const int edgeY = inEditor(vp, {0, vp.getHeight()}).y;
    const int bottom = mods.getContents().getHeight() - vp.getViewHeight();
    for (int i = 0; i < 30; ++i) {
        const int previous = vp.getViewPositionY();
        mouse.drag({press.x, edgeY - 2 - i % 2});
        const int step = vp.getViewPositionY() - previous;
        EXPECT_LE(step, 10) << i;
        if (previous < bottom) {
            EXPECT_GT(step, 0) << i;
        }
    }
    const int scrolled = vp.getViewPositionY();
    EXPECT_GT(scrolled, 0);

    // Onto the module low in the visible list, on the half the pointer is over.
    const auto over = inEditor(vp, {vp.getWidth() / 2, vp.getHeight() * 3 / 4});
    mouse.drag(over - juce::Point<int>(0, 1));
    mouse.drag(over);
    EXPECT_EQ(vp.getViewPositionY(), scrolled); // away from the edge the list rests
    VREModuleComponent* target = hoveredModule(mods);
    ASSERT_NE(target, nullptr);
    const int t = target->getCoords().module;
    ASSERT_NE(t, source);
    const bool before = target->getLocalPoint(editor.get(), over).y < target->getHeight() / 2;
    EXPECT_EQ(target->dropsBefore(), before);
    mouse.up(over);
    EXPECT_FALSE(target->isDragHovered());

    // The device holds the patch with the module moved, as the model moves it.
    const int to = VREModuleDropTarget(source, t, before);
    ASSERT_NE(to, int(source)) << "scrolled " << scrolled << ", dropped on " << t << (before ? " before" : " after");
    const synth_patch_t expected = movedPatch(original, synth_metapatch_section_id_mod, source, to);
    ASSERT_NE(std::memcmp(expected.param, original.param, synth_patch_param_size), 0) << "the move changes nothing";
    ASSERT_TRUE(deviceHolds(expected));
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, expected.param, synth_patch_param_size), 0);
}

// The mappings strip runs sideways: the left and right halves of a title bar decide.
class MappingStripDragTest : public EditorModuleDragTest {
protected:
    static constexpr uint8_t section = synth_metapatch_section_id_mappings;

    void openStrip() {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        // Every mapping with a source of its own.
        ASSERT_NO_FATAL_FAILURE(fillSection(section, 0, [](uint8_t j) { return uint8_t(1 + j); }));
        auto& strip = editor->getPatchView().getMappingStrip();
        ASSERT_EQ(strip.moduleCount(), int(synth_metapatch.sections[section].instance_count));
        ASSERT_GT(strip.getContents().getWidth(), strip.getViewport().getViewWidth()) << "nothing to scroll";
    }
};

TEST_F(MappingStripDragTest, ADropOnTheLeftOrRightHalfOfAMappingsTitleBarMovesTheMappingOnTheDevice) {
    ASSERT_NO_FATAL_FAILURE(openStrip());
    auto& strip = editor->getPatchView().getMappingStrip();
    auto& vp = strip.getViewport();
    const int last = strip.moduleCount() - 1;

    struct Case {
        const char* name;
        int source, target;
        bool leftHalf;
        bool moves;
    } cases[] = {
        {"a later one onto an earlier one's left half", 5, 2, true, true},
        {"a later one onto an earlier one's right half", 5, 2, false, true},
        {"an earlier one onto a later one's left half", 2, 5, true, true},
        {"an earlier one onto a later one's right half", 2, 5, false, true},
        {"onto the right neighbour's far half", 3, 4, false, true},
        {"onto the left neighbour's far half", 3, 2, true, true},
        {"the first onto the second's right half", 0, 1, false, true},
        {"the last onto the one before it's left half", last, last - 1, true, true},
        {"onto the right neighbour's near half", 3, 4, true, false},
        {"onto the left neighbour's near half", 3, 2, false, false},
        {"onto its own right half", 3, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const synth_patch_t original = *editor->currentPatch();
        const unsigned editsBefore = deviceEditorEdits();

        // Both title bars in view, clear of the edges that scroll the strip.
        auto& dragged = strip.getModule(c.source);
        auto& target = strip.getModule(c.target);
        vp.setViewPosition(std::min(dragged.getX(), target.getX()) - 20, 0);
        ASSERT_TRUE(vp.getViewArea().contains(dragged.getBounds().getUnion(target.getBounds())));

        const auto press = inEditor(dragged.getTitlebar(), {60, 10});
        const int width = target.getTitlebar().getWidth();
        const auto over = inEditor(target.getTitlebar(), {c.leftHalf ? width / 4 : width * 3 / 4, 10});
        ASSERT_NO_FATAL_FAILURE(startDrag(dragged, press, {1, 0}));
        mouse.drag(over - juce::Point<int>(1, 0));
        mouse.drag(over);
        // A module is no target for itself.
        EXPECT_EQ(hoveredModule(strip), c.source == c.target ? nullptr : &target);
        if (c.source != c.target) {
            EXPECT_EQ(target.dropsBefore(), c.leftHalf);
        }
        mouse.up(over);
        EXPECT_EQ(hoveredModule(strip), nullptr);
        EXPECT_FALSE(dragged.isDragInProgress());
        ASSERT_TRUE(pumpUntil([&] { return !strip.isDragAndDropActive(); }, 2000));

        const int to = c.source == c.target ? c.source : VREModuleDropTarget(c.source, c.target, c.leftHalf);
        ASSERT_EQ(to != c.source, c.moves) << "lands on " << to;
        if (c.moves) {
            // The device holds the mappings in the order the model's move gives.
            const synth_patch_t expected = movedPatch(original, section, c.source, to);
            ASSERT_NE(std::memcmp(expected.param, original.param, synth_patch_param_size), 0);
            ASSERT_TRUE(deviceHolds(expected));
            EXPECT_EQ(std::memcmp(editor->currentPatch()->param, expected.param, synth_patch_param_size), 0);
        } else {
            // No edit goes out at all.
            pump(150);
            EXPECT_EQ(deviceEditorEdits(), editsBefore);
            EXPECT_EQ(std::memcmp(devicePatch().param, original.param, synth_patch_param_size), 0);
            EXPECT_EQ(std::memcmp(editor->currentPatch()->param, original.param, synth_patch_param_size), 0);
        }
    }
}

TEST_F(MappingStripDragTest, ATitleBarDraggedToTheStripsRightThenLeftEdgeScrollsItSidewaysAndTheDropMovesTheMapping) {
    ASSERT_NO_FATAL_FAILURE(openStrip());
    auto& strip = editor->getPatchView().getMappingStrip();
    auto& vp = strip.getViewport();
    vp.setViewPosition(0, 0);
    const synth_patch_t original = *editor->currentPatch();

    const int source = 1;
    const auto press = inEditor(strip.getModule(source).getTitlebar(), {60, 10});
    ASSERT_NO_FATAL_FAILURE(startDrag(strip.getModule(source), press, {1, 0}));

    // Within 5 pixels of an edge every drag event scrolls the strip toward it by at most 10
    // pixels, never past the contents. (The pointer wiggles by a pixel, as in the column.)
    const int rightX = inEditor(vp, {vp.getWidth(), 0}).x, leftX = inEditor(vp, {0, 0}).x;
    for (int i = 0; i < 30; ++i) {
        const int previous = vp.getViewPositionX();
        mouse.drag({rightX - 2 - i % 2, press.y});
        const int step = vp.getViewPositionX() - previous;
        EXPECT_GT(step, 0) << i;
        EXPECT_LE(step, 10) << i;
        EXPECT_EQ(vp.getViewPositionY(), 0) << i;
    }
    const int scrolled = vp.getViewPositionX();
    for (int i = 0; i < 60; ++i) {
        const int previous = vp.getViewPositionX();
        mouse.drag({leftX + 1 + i % 2, press.y});
        const int step = vp.getViewPositionX() - previous;
        EXPECT_GE(step, -10) << i;
        EXPECT_LE(step, 0) << i;
        if (previous > 0) {
            EXPECT_LT(step, 0) << i;
        }
    }
    EXPECT_EQ(vp.getViewPositionX(), 0) << "scrolled right by " << scrolled;

    // Back to the right edge, then onto the mapping three quarters across the strip.
    for (int i = 0; i < 20; ++i) mouse.drag({rightX - 2 - i % 2, press.y});
    const int rested = vp.getViewPositionX();
    EXPECT_GT(rested, 0);
    const auto over = inEditor(vp, {vp.getWidth() * 3 / 4, 10});
    mouse.drag(over - juce::Point<int>(1, 0));
    mouse.drag(over);
    EXPECT_EQ(vp.getViewPositionX(), rested); // away from the edges the strip rests
    VREModuleComponent* target = hoveredModule(strip);
    ASSERT_NE(target, nullptr);
    const int t = target->getCoords().module;
    ASSERT_NE(t, source);
    const bool before = target->getLocalPoint(editor.get(), over).x < target->getWidth() / 2;
    EXPECT_EQ(target->dropsBefore(), before);
    mouse.up(over);
    EXPECT_FALSE(target->isDragHovered());

    const int to = VREModuleDropTarget(source, t, before);
    ASSERT_NE(to, source) << "scrolled " << rested << ", dropped on " << t << (before ? " before" : " after");
    const synth_patch_t expected = movedPatch(original, section, source, to);
    ASSERT_TRUE(deviceHolds(expected));
    EXPECT_EQ(std::memcmp(editor->currentPatch()->param, expected.param, synth_patch_param_size), 0);
    // The mappings rebuilt by the move leave the strip where the drop left it.
    EXPECT_EQ(vp.getViewPositionX(), rested);
}
} // namespace

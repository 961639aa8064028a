// The feedback widgets and the presenter view, painted into images and fed through their
// plain methods.
#include "views/feedback/cpu_load_component.h"
#include "views/feedback/scope_component.h"
#include "views/feedback/signal_component.h"
#include "views/feedback/value_meter_component.h"
#include "tests/app/widgets/fake_editor.h"
#include "link/heatshrink.h"
#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/presenter/presenter_view_component.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises each feedback widget and the presenter on its own, with no window: a test sets a size,
// feeds values through plain methods, renders the component into an image and probes single
// pixels. The expected colours come from the same look-and-feel the widgets paint with, so the
// checks concern which colour goes where and not its exact shade. Mouse handlers are called
// directly with made-up events, and the fake editor records the help texts and focus requests that
// result. The fixture installs the look-and-feel before a test creates its widgets.
class FeedbackComponents : public testing::Test {
protected:
    std::unique_ptr<VRELookAndFeelBase> lookAndFeel =
        MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorBlue});
    FakeEditor editor;

    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get()); }
    // The default is cleared here because the fixture's destructor deletes the object it points
    // to.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    juce::Colour colour(int id) const { return lookAndFeel->findColour(id); }

    // The snapshot covers the local bounds, so image coordinates equal component coordinates and
    // the probes can be worked out from the layout.
    static juce::Image render(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), false); }
};

uint32_t argb(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB(); }

TEST_F(FeedbackComponents, ValueMeterFillsItsShareOfTheInnerRectangle) {
    VREValueMeterComponent meter(editor);
    // The inner rectangle spans x 1 to 20 and y 2 to 19, with its centre line at x 11. A
    // bidirectional 0.5 fills a quarter of 20, five pixels from 11 to 15, so 12 is light and 16
    // dark. A unidirectional 0.25 fills 4.5 of 18 rows from the bottom, so 18 is light and 14
    // dark. The probes avoid row 15, which is only partly covered.
    meter.setSize(22, 22); // inner rectangle (1, 2) 20 x 18
    const uint32_t light = colour(VREColourId::accentLightColourId).getARGB();
    const uint32_t dark = colour(VREColourId::accentDarkColourId).getARGB();
    const uint32_t bar = colour(VREColourId::barColourId).getARGB();
    struct Probe {
        int x, y;
        uint32_t expect;
    };
    const struct {
        const char* what;
        bool bidirectional;
        float value;
        std::vector<Probe> probes;
    } cases[] = {
        {"bidirectional -1: the left half", true, -1.0f, {{2, 3, light}, {10, 3, light}, {12, 3, dark}, {0, 3, bar}}},
        {"bidirectional 0.5: a quarter right of the centre", true, 0.5f, {{9, 3, dark}, {12, 3, light}, {16, 3, dark}}},
        {"unidirectional 0.25: the bottom quarter", false, 0.25f, {{10, 18, light}, {10, 14, dark}, {10, 1, bar}}},
    };
    // One meter runs through all the cases, so each change of mode or value must replace what the
    // previous case drew.
    for (const auto& c : cases) {
        meter.setBidirectional(c.bidirectional);
        meter.setValue(c.value);
        const juce::Image image = render(meter);
        for (const auto& p : c.probes)
            EXPECT_EQ(argb(image, p.x, p.y), p.expect) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F(FeedbackComponents, ValueMeterHelpAndRightClick) {
    VREValueMeterComponent meter(editor);
    meter.setSize(22, 22);
    meter.setHelp("Pitch-bend", "The pitch-bend of the controller");
    int rightClicks = 0;
    meter.onRightClick = [&] { ++rightClicks; };
    meter.mouseEnter(VREFakeMouseEvent(meter, {}));
    EXPECT_TRUE(editor.helpShown);
    EXPECT_EQ(editor.helpTitle, "Pitch-bend");
    meter.mouseExit(VREFakeMouseEvent(meter, {}));
    EXPECT_FALSE(editor.helpShown);
    meter.mouseDown(VREFakeMouseEvent(meter, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(rightClicks, 0);
    meter.mouseDown(VREFakeMouseEvent(meter, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(rightClicks, 1);
    // The handlers are still called while the meter is disabled, so the meter itself must ignore
    // them: the count stays at 1 and the help stays hidden.
    meter.setEnabled(false);
    meter.mouseDown(VREFakeMouseEvent(meter, juce::ModifierKeys::rightButtonModifier));
    meter.mouseEnter(VREFakeMouseEvent(meter, {}));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_FALSE(editor.helpShown);
}

TEST_F(FeedbackComponents, LoadMeterColoursAndTheDoubleClick) {
    VRECPULoadComponent load(editor);
    load.setSize(42, 22); // rectangle (4, 2) 34 x 18; probe its left edge, clear of the text
    const uint32_t accentDark = colour(VREColourId::accentDarkColourId).getARGB();
    const uint32_t accentLight = colour(VREColourId::accentLightColourId).getARGB();
    const uint32_t accentLightText = colour(VREColourId::accentLightTextColourId).getARGB();
    const uint32_t outline = colour(VREColourId::outlineColourId).getARGB();
    const uint32_t text = colour(VREColourId::textColourId).getARGB();

    // Half of the 34-pixel width is 17, so the bar covers x 4 to 20. That puts probe 5 inside it
    // and probe 36 on the background.
    load.setCPULoad(50);
    juce::Image image = render(load);
    EXPECT_EQ(argb(image, 5, 3), accentLight) << "bar";
    EXPECT_EQ(argb(image, 36, 3), accentDark) << "background right of the bar";
    load.setCPULoad(100);
    EXPECT_EQ(argb(render(load), 36, 3), accentLight) << "100: a full bar in the normal colours";
    // 100 still counts as normal and 101 is the first over-load value, so the two calls pin both
    // sides of the limit.
    load.setCPULoad(101);
    EXPECT_EQ(argb(render(load), 5, 3), outline) << "101: over-load colours";
    EXPECT_EQ(load.getText(), "101%");

    // The load is still 101 here, so the over-load colours of the device figure are seen first.
    // The 40 set afterwards shows its normal colours.
    load.mouseDoubleClick(VREFakeMouseEvent(load, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE(load.showsDeviceFigure());
    EXPECT_EQ(argb(render(load), 5, 3), text) << "device figure, over: the bar takes the text colour";
    load.setCPULoad(40);
    image = render(load);
    EXPECT_EQ(argb(image, 5, 3), accentLightText) << "device figure: the bar takes the text colour";
    EXPECT_EQ(argb(image, 36, 3), accentLight) << "device figure: the background takes the bar colour";
    // The double-click is a toggle, and a second one returns to the first figure.
    load.mouseDoubleClick(VREFakeMouseEvent(load, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FALSE(load.showsDeviceFigure());

    load.mouseEnter(VREFakeMouseEvent(load, {}));
    EXPECT_EQ(editor.helpTitle, "Patch load");
}

TEST_F(FeedbackComponents, ScopeTitlesMenuTraceAndResize) {
    VREScopeComponent scope(editor);
    scope.setSize(200, 40);
    scope.followFocus();
    // The focused module has index 2 and the title counts from one, hence MOD3. The star belongs
    // to the title while the scope follows the focus; the help title leaves it out.
    scope.moduleDidFocus({3, 2});
    EXPECT_EQ(scope.getTitle(), "MOD3*");
    scope.mouseEnter(VREFakeMouseEvent(scope, {}));
    EXPECT_EQ(editor.helpTitle, "MOD3");

    synth_patch_snapshot_t s{};
    // Slot 14 is the level the scope reads for the modulator focused above, as the value source
    // checked near the end confirms.
    s.level[14] = 1.0f;
    // Each snapshot adds one value and the newest sits at the right edge. Ten values on a width of
    // 200 fill columns 190 to 199, so 195 lies on the trace and 100 to the left of it.
    for (int i = 0; i < 10; ++i) scope.updateFeedbackWithSnapshot(s);
    EXPECT_EQ(scope.getState().size(), 10u);
    const juce::Image image = render(scope);
    // Level 1 lies on the top edge and 0 on the bottom edge: the 1-pixel line shows half.
    const uint32_t background = colour(VREColourId::accentDarkColourId).getARGB();
    EXPECT_NE(argb(image, 195, 0), background) << "level 1 runs along the top";
    EXPECT_EQ(argb(image, 195, 20), background);
    EXPECT_NE(argb(image, 100, 39), background) << "the zero line continues to the left";
    EXPECT_EQ(argb(image, 100, 20), background);

    scope.setSize(150, 40);
    EXPECT_EQ(scope.getState().size(), 0u) << "another width clears the trace";

    // The menu: value 0 follows the focus, the others fix the source.
    const auto entries = MenuEntries(scope.makeMenu());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].title, "Last focused modulator");
    EXPECT_TRUE(entries[0].ticked);
    // A click opens it; the choice is acted on.
    std::string answer = "Pitch-bend";
    int shown = 0;
    // The replacement presenter opens no menu and answers at once with the id of the wanted title,
    // so the choice has taken effect when mouseDown returns.
    const auto previous = VREPopupMenuSetPresenter(
        [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&, VREPopupMenuAnswer done) {
            ++shown;
            done(MenuIdOfTitle(menu, answer));
        });
    scope.mouseDown(VREFakeMouseEvent(scope, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(scope.getTitle(), "Pitch-bend");
    EXPECT_TRUE(scope.getState().bipolar());
    // Choosing the focus entry again brings back source 14: the scope remembers the focused
    // modulator even while a fixed source was selected.
    answer = "Last focused modulator";
    scope.mouseDown(VREFakeMouseEvent(scope, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(scope.getState().value_source(), 14);
    EXPECT_TRUE(scope.getState().follows_focus());
    scope.setEnabled(false);
    scope.mouseDown(VREFakeMouseEvent(scope, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(shown, 2) << "no menu while disabled";
    // The hook outlives this test while the lambda refers to its local variables, so the earlier
    // presenter has to be put back.
    VREPopupMenuSetPresenter(previous);
}

TEST_F(FeedbackComponents, SignalBoxesFocusTheirModulesAndFollowTheBus) {
    VRESignalComponent signal(editor);
    signal.setSize(1000, 80);
    synth_patch_update_t update;
    auto set = [&](synth_metapatch_param_coords_t c, uint8_t v) {
        synth_patch_set_param(editor.patch.param, c, v, update);
    };
    set({1, 0, 0}, 0);
    set({2, 1, 0}, synth_metapatch_fx_rotary_speaker_stereo_order);
    set({2, 1, 1}, 0); // both buses
    // The first layout needs every parameter marked as changed. The later edit marks a single one,
    // which must be enough to move the box.
    synth_patch_update_t all;
    all.update_all();
    signal.patchDidUpdate(all);
    EXPECT_EQ(signal.oscillatorBox(0).getTitle(), "OSC1");
    EXPECT_FALSE(signal.oscillatorBox(0).isPresent());
    // Kept as a number, because the box moves when the bus changes. An effect on both buses sits
    // strictly between the main and aux boxes; on main alone it lines up with the main box.
    const int between = signal.effectBox(1).getY();
    EXPECT_GT(between, signal.fixedBox(feedback_signal::box_main).getY());
    EXPECT_LT(between, signal.fixedBox(feedback_signal::box_aux).getY());

    synth_patch_update_t edit;
    synth_patch_set_param(editor.patch.param, {2, 1, 1}, 1, edit); // main
    signal.patchDidUpdate(edit);
    EXPECT_EQ(signal.effectBox(1).getY(), signal.fixedBox(feedback_signal::box_main).getY());

    // Clicking the empty slot focuses it and hides the help.
    auto& box = signal.oscillatorBox(0);
    box.mouseEnter(VREFakeMouseEvent(box, {}));
    EXPECT_EQ(editor.helpTitle, "OSC1");
    // The focus request comes on releasing the button, and hiding the help is part of the same
    // click.
    box.mouseUp(VREFakeMouseEvent(box, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(editor.helpShown);
    ASSERT_EQ(editor.focused.size(), 1u);
    EXPECT_TRUE(editor.focused[0] == (synth_metapatch_module_coords_t{1, 0}));
    box.mouseUp(VREFakeMouseEvent(box, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(editor.focused.size(), 1u) << "a popup click does not focus";

    // The faded box is drawn halfway towards the background.
    const juce::Image image = render(box);
    const juce::Colour face =
        colour(VREColourId::accentLightColourId).interpolatedWith(colour(VREColourId::accentDarkColourId), 0.5f);
    EXPECT_EQ(argb(image, 5, 4), face.getARGB());
}

// A compressed full frame of a screen image, as one packet with flags 0x07.
std::vector<uint8_t> fullFramePacket(const std::vector<uint8_t>& screen) {
    // The first byte holds the flags. Heatshrink spends nine bits on a byte it cannot compress, so
    // twice the input size leaves enough room.
    std::vector<uint8_t> packet(1 + 2 * screen.size());
    packet[0] = 0x07;
    // The encoder runs while the vector still has its full size; the resize then trims it to the
    // flag byte plus the bytes written.
    packet.resize(
        1 + heatshrink_encode(screen.data(), unsigned(screen.size()), packet.data() + 1, unsigned(packet.size() - 1)));
    return packet;
}

TEST_F(FeedbackComponents, PresenterDrawsTheVisibleColumnsCentred) {
    VREPresenterViewComponent presenter;
    presenter.setSize(194, 100);
    // The 128 x 64 display is centred: (194 - 128) / 2 = 33 and (100 - 64) / 2 = 18.
    EXPECT_EQ(presenter.getDisplayBounds(), juce::Rectangle<int>(33, 18, 128, 64));
    // 1056 bytes are 8 rows of 132 columns, each byte holding eight pixels one above the other
    // with the lowest bit on top. The display starts at column 2, so byte 7 * 132 + 129 is display
    // column 127, and its bit 0x80 is the last line, 63.
    std::vector<uint8_t> screen(1056, 0);
    screen[0] = 0xFF;             // hidden column 0
    screen[1] = 0xFF;             // hidden column 1
    screen[2] = 0x01;             // display (0, 0)
    screen[7 * 132 + 129] = 0x80; // display (127, 63)
    const auto packet = fullFramePacket(screen);
    presenter.didReceiveScreenContentsPacket(packet.data(), unsigned(packet.size()));

    // The packet was delivered once, before this loop, so the picture must survive a resize. The
    // odd size checks centring with a remainder: x is 150 - 64 = 86.
    for (const auto size : {juce::Point<int>(194, 100), juce::Point<int>(301, 211)}) {
        presenter.setSize(size.x, size.y);
        const auto d = presenter.getDisplayBounds();
        EXPECT_EQ(d.getCentre(), presenter.getLocalBounds().getCentre());
        EXPECT_EQ(d.getWidth(), 128);
        const juce::Image image = render(presenter);
        EXPECT_EQ(argb(image, d.getX(), d.getY()), 0xFFFFFFFFu);
        EXPECT_EQ(argb(image, d.getRight() - 1, d.getBottom() - 1), 0xFFFFFFFFu);
        EXPECT_EQ(argb(image, d.getX() + 1, d.getY()), 0xFF000000u);
        EXPECT_EQ(argb(image, d.getX() - 1, d.getY()), 0xFF303030u) << "the frame around the display";
        int lit = 0;
        for (int y = d.getY(); y < d.getBottom(); ++y)
            for (int x = d.getX(); x < d.getRight(); ++x) lit += argb(image, x, y) == 0xFFFFFFFFu ? 1 : 0;
        // Sixteen pixels are set in the two hidden columns, so drawing either of them would raise
        // the count above two.
        EXPECT_EQ(lit, 2) << "columns 0 and 1 are not drawn";
    }
}

} // namespace

// The feedback widgets on a (virtual) display, fed by the simulated device: what a
// snapshot repaints, and pictures of the whole set in light and dark.
#include "views/feedback/cpu_load_component.h"
#include "tests/app/display.h"
#include "tests/app/widgets/fake_editor.h"
#include "views/feedback/scope_component.h"
#include "views/feedback/signal_component.h"
#include "views/feedback/value_meter_component.h"
#include "sim/device.h"
#include "feedback/feedback_meter.h"
#include "link/heatshrink.h"
#include "views/style/lookandfeel.h"
#include "views/presenter/presenter_view_component.h"
#include "link/snapshot_receiver.h"
#include "tests/app/message_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Puts the feedback widgets in one panel, feeds them simulated snapshots and display packets, and
// checks which widgets repaint and what they draw. The fixture builds the panel under a known look
// and feel, and feed() hands one snapshot to the meters, load figure, scopes and signal view,
// while the presenter gets its packets separately. The paint-count tests need show() first; they
// then reset the counts, make a change, pump the message loop so that pending repaints arrive, and
// read the counts. The picture test draws into images instead, so it needs no display.
void pump(int ms) { VRERunMessageLoopFor(ms); }

// Counts the paints a component receives from the window.
template <class C>
class Counted : public C {
public:
    using C::C;
    // Also rises when a test draws the component into an image, so counts must be checked before
    // any snapshot is taken.
    int paints = 0;
    void paint(juce::Graphics& g) override {
        // Repaint requests made before the message loop runs are merged by the framework, which is
        // why one change is expected to give exactly one paint.
        ++paints;
        C::paint(g);
    }
};

// The status bar's meters, the advanced view's top strip and the presenter, in one panel.
class FeedbackPanel : public juce::Component {
public:
    explicit FeedbackPanel(VREEditor& editor)
        : load(editor), scopeFocus(editor), scopeExpression(editor), signal(editor) {
        // The index is shared: meter i takes its title and direction from entry i here and its
        // level from index i in feed(), so the order must not change.
        for (unsigned i = 0; i < feedback_input_meter_count; ++i) {
            meters.push_back(std::make_unique<Counted<VREValueMeterComponent>>(editor));
            auto& m = *meters.back();
            m.setTitle(feedback_input_meters[i].title);
            m.setBidirectional(feedback_input_meters[i].bidirectional);
            addAndMakeVisible(m);
        }
        for (juce::Component* c :
             {(juce::Component*)&load, (juce::Component*)&scopeFocus, (juce::Component*)&scopeExpression,
              (juce::Component*)&signal, (juce::Component*)&presenter})
            addAndMakeVisible(c);
        // One scope follows the focused module, the other stays on source 1, so both ways of
        // choosing a source are covered.
        scopeFocus.followFocus();
        scopeExpression.setValueSource(1);
        // Must come last: setting the size calls resized() at once, which places the meters
        // created above.
        setSize(900, 200);
    }

    // At 900 x 200 the signal view gets 700 x 80 at the top left, with two 200 x 40 scopes to its
    // right. The status row is the bottom 22 pixels, and the presenter gets 194 x 98 from y = 80.
    // The picture test relies on these places and on the scope's width.
    void resized() override {
        auto area = getLocalBounds();
        auto top = area.removeFromTop(80);
        auto scopes = top.removeFromRight(200);
        scopeFocus.setBounds(scopes.removeFromTop(40));
        scopeExpression.setBounds(scopes);
        signal.setBounds(top);
        auto status = area.removeFromBottom(22);
        for (auto& m : meters) m->setBounds(status.removeFromLeft(22));
        status.removeFromLeft(4);
        load.setBounds(status.removeFromLeft(42));
        presenter.setBounds(area.removeFromLeft(194));
    }

    void paint(juce::Graphics& g) override { g.fillAll(findColour(VREColourId::backgroundColourId)); }

    // The editor's fan-out of one snapshot.
    void feed(const synth_patch_snapshot_t& s, const uint8_t* patchParams) {
        for (unsigned i = 0; i < meters.size(); ++i) meters[i]->setValue(feedback_input_meter_level(s, i));
        load.setCPULoad(feedback_load_figure(load.showsDeviceFigure(), s, patchParams));
        scopeFocus.updateFeedbackWithSnapshot(s);
        scopeExpression.updateFeedbackWithSnapshot(s);
        signal.updateFeedbackWithSnapshot(s);
    }

    // The panel's base class does not own its children; these members do. Held by pointer because
    // components can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<Counted<VREValueMeterComponent>>> meters;
    Counted<VRECPULoadComponent> load;
    Counted<VREScopeComponent> scopeFocus, scopeExpression;
    Counted<VRESignalComponent> signal;
    Counted<VREPresenterViewComponent> presenter;

    void resetCounts() {
        for (auto& m : meters) m->paints = 0;
        load.paints = scopeFocus.paints = scopeExpression.paints = signal.paints = presenter.paints = 0;
    }
    // The panel's own background paint is not included, only those of the widgets.
    int totalPaints() const {
        int n = load.paints + scopeFocus.paints + scopeExpression.paints + signal.paints + presenter.paints;
        for (auto& m : meters) n += m->paints;
        return n;
    }
};

class FeedbackLive : public testing::Test {
protected:
    // Declared before the panel, and released after it, because the widgets draw with it.
    std::unique_ptr<VRELookAndFeelBase> lookAndFeel =
        MakeVRELookAndFeel({VREColourSchemeModeLight, VREColourSchemeColorTeal});
    FakeEditor editor;
    std::unique_ptr<FeedbackPanel> panel;

    void SetUp() override {
        // Set before the panel is built, so that the widgets find their colours from the start.
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        panel = std::make_unique<FeedbackPanel>(editor);
    }
    void TearDown() override {
        // The widgets go while their look and feel is still the default; the default is then
        // cleared because the fixture is about to destroy it.
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    // Puts the panel on screen and waits until the window system has stopped exposing it,
    // so that the paints counted afterwards are the widgets' own.
    void show() {
        panel->addToDesktop(0);
        panel->setVisible(true);
        pump(300);
        ASSERT_GT(panel->meters[0]->paints, 0) << "the panel never reached the screen";
        // Waits for two quiet 200 ms rounds in a row; a paint starts the count again. With paints
        // in rounds 1 and 3, quiet runs 0, 1, 0, 1, 2 and the loop ends after round 5. After 40
        // rounds, about 8 seconds, it goes on regardless.
        for (int quiet = 0, tries = 0; quiet < 2 && tries < 40; ++tries) {
            panel->resetCounts();
            pump(200);
            quiet = panel->totalPaints() == 0 ? quiet + 1 : 0;
        }
        panel->resetCounts();
    }
};

TEST_F(FeedbackLive, ASnapshotRepaintsOnlyWhatChanged) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display: run under xvfb-run";
    // Scopes move with every snapshot; leave them without a source so they stay still.
    panel->scopeFocus.setValueSource(feedback_scope_no_source);
    panel->scopeExpression.setValueSource(feedback_scope_no_source);
    synth_patch_update_t all;
    all.update_all();
    // Gives the signal view the whole patch now, so that this first update is not counted in a
    // later step.
    panel->signal.patchDidUpdate(all);
    synth_patch_snapshot_t s{};
    // No slot carries a modulated parameter at the start, so the mix level step is the first to
    // introduce one.
    for (auto& o : s.param_offset) o = synth_patch_snapshot_no_param;
    // Fed before the window opens, as the baseline: each step then differs from it only by its own
    // change.
    panel->feed(s, editor.patch.param);
    show();

    // A widget that nothing in a step changes paints only when the window system redraws
    // the whole window, which happens now and then on its own; such a step is run again.
    constexpr int attempts = 5;
    // change receives the attempt number so that a repeated step sets a new value, such as 0.5 and
    // then 0.6; the same value twice would be no change. painted returns a reference so that the
    // test can clear that count, and is null when nothing may paint.
    struct Step {
        const char* what;
        std::function<void(synth_patch_snapshot_t&, int attempt)> change;
        std::function<int&(FeedbackPanel&)> painted;
    };
    const Step steps[] = {
        {"the level of control A moves: its meter only",
         [](synth_patch_snapshot_t& x, int attempt) { x.level[2] = 0.5f + 0.1f * float(attempt); },
         [](FeedbackPanel& p) -> int& { return p.meters[2]->paints; }},
        {"a modulated mix level: the signal view only",
         [](synth_patch_snapshot_t& x, int attempt) {
             x.param_offset[0] = 33; // mix_main, OSC2
             x.param_value[0] = uint8_t(20 + attempt);
         },
         [](FeedbackPanel& p) -> int& { return p.signal.paints; }},
        {"the same snapshot again: nothing", [](synth_patch_snapshot_t&, int) {}, nullptr},
    };
    // The snapshot is carried from step to step, so the last step feeds exactly what the mix level
    // step left.
    for (const auto& step : steps) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            panel->resetCounts();
            step.change(s, attempt);
            panel->feed(s, editor.patch.param);
            pump(200);
            // feed() never touches the presenter, so a paint there means that the whole window was
            // redrawn. The last attempt is judged even so.
            if (panel->presenter.paints > 0 && attempt + 1 < attempts) continue;
            if (step.painted) {
                int& changed = step.painted(*panel);
                EXPECT_EQ(changed, 1) << step.what;
                // Cleared so that the total below covers only the widgets that should have stayed
                // still.
                changed = 0;
            }
            EXPECT_EQ(panel->totalPaints(), 0) << step.what;
            break;
        }
    }
}

// Packets of one full frame of the simulator's display split in three: first, middle, last.
std::vector<std::vector<uint8_t>> threePackets(const VRESimDevice& device) {
    std::vector<uint8_t> compressed(4096);
    // The encoder returns the length it wrote, and the buffer is cut to that.
    compressed.resize(heatshrink_encode(device.screen().bytes(), 1056, compressed.data(), unsigned(compressed.size())));
    // The cuts round down and the last part takes the remainder: 100 bytes would split into 33, 33
    // and 34.
    const size_t a = compressed.size() / 3, b = 2 * compressed.size() / 3;
    // Each packet starts with a flag byte before its share of the data. The picture test sends a
    // frame in a single packet with 0x07, the first and last values combined.
    std::vector<std::vector<uint8_t>> packets = {{0x05}, {0x00}, {0x02}};
    packets[0].insert(packets[0].end(), compressed.begin(), compressed.begin() + long(a));
    packets[1].insert(packets[1].end(), compressed.begin() + long(a), compressed.begin() + long(b));
    packets[2].insert(packets[2].end(), compressed.begin() + long(b), compressed.end());
    return packets;
}

TEST_F(FeedbackLive, PresenterRepaintsOnceAFrameCompletes) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display: run under xvfb-run";
    show();
    VRESimDevice device;
    // The load meter stands in for "the window system redrew everything" (see above).
    for (int attempt = 0; attempt < 5; ++attempt) {
        device.userFocus(uint8_t(2 + attempt), 0); // another picture each time
        // The screen must be drawn before its bytes are packed, or the packets would carry the
        // previous picture.
        device.renderScreen();
        const auto packets = threePackets(device);
        panel->resetCounts();
        for (int i = 0; i < 2; ++i)
            panel->presenter.didReceiveScreenContentsPacket(packets[size_t(i)].data(),
                                                            unsigned(packets[size_t(i)].size()));
        pump(200);
        const int early = panel->presenter.paints;
        panel->presenter.didReceiveScreenContentsPacket(packets[2].data(), unsigned(packets[2].size()));
        pump(200);
        // No load figure is fed in this test, so a paint of the load meter can only come from a
        // redraw of the window.
        if (panel->load.paints > 0 && attempt < 4) continue;
        EXPECT_EQ(early, 0) << "nothing to show before the last packet";
        EXPECT_EQ(panel->presenter.paints, 1);
        break;
    }
    // The panel shows the simulator's display bit for bit.
    const auto d = panel->presenter.getDisplayBounds();
    // Drawn at one image pixel per component pixel, which lets the loop below compare display
    // pixels directly. Brightness above one half counts as lit, and each differing pixel of the
    // 128 x 64 adds one.
    const juce::Image image = panel->presenter.createComponentSnapshot(panel->presenter.getLocalBounds(), false);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            mismatches +=
                (image.getPixelAt(d.getX() + x, d.getY() + y).getBrightness() > 0.5f) != device.screen().pixel(x, y);
    EXPECT_EQ(mismatches, 0);
}

// Runs the panel against the simulated device's moving snapshots and display, then
// checks the picture; with VRE_FEEDBACK_PICTURES set, the pictures are written there.
TEST_F(FeedbackLive, PicturesWithTheSimulatedDeviceInLightAndDark) {
    VRESimDevice device;
    // The editor holds the device's patch, so the parameters passed to feed() belong to the device
    // that makes the snapshots.
    editor.patch = device.currentPatch();
    synth_patch_update_t all;
    all.update_all();
    panel->signal.patchDidUpdate(all);
    panel->scopeFocus.moduleDidFocus({3, 0});
    device.userEdit(2, 0, 90, 0);
    snapshot_receiver receiver;
    // The first stream is the difference from all zeros, and each later one from the snapshot
    // before it.
    uint8_t previous[synth_patch_snapshot_wire_size] = {};
    uint8_t current[synth_patch_snapshot_wire_size];
    uint8_t stream[diffstream_bound(synth_patch_snapshot_wire_size)];
    uint32_t now = 0;
    // 400 steps of 30 ms make 12 seconds of simulated time, with no real waiting.
    for (int i = 0; i < 400; ++i) {
        now += 30;
        // The device's answer travels as a difference stream, as on the wire.
        synth_patch_snapshot_write(device.snapshotAt(now), current, now);
        const unsigned n = diffstream_write(previous, current, synth_patch_snapshot_wire_size, stream, sizeof stream);
        // Only after the stream is written: copied earlier, both buffers would be equal and the
        // difference empty.
        std::memcpy(previous, current, sizeof current);
        receiver.process(stream, n, now);
        panel->feed(receiver.snapshot, editor.patch.param);
    }
    device.renderScreen();
    std::vector<uint8_t> packet(4096);
    packet[0] = 0x07;
    // The flag byte takes the first place, leaving 4095 bytes for the encoder; the packet is then
    // cut to one byte plus the encoded length.
    packet.resize(1 + heatshrink_encode(device.screen().bytes(), 1056, packet.data() + 1, 4095));
    panel->presenter.didReceiveScreenContentsPacket(packet.data(), unsigned(packet.size()));

    EXPECT_EQ(panel->scopeFocus.getTitle(), "MOD1*");
    // The scope is laid out 200 pixels wide.
    EXPECT_EQ(panel->scopeFocus.getState().size(), 200u) << "one value per column";
    EXPECT_EQ(panel->scopeExpression.getTitle(), "Expression/VelEnv");

    // Null when the variable is unset; the checks still run and no file is written.
    const char* dir = std::getenv("VRE_FEEDBACK_PICTURES");
    for (auto mode : {VREColourSchemeModeLight, VREColourSchemeModeDark}) {
        auto lf = MakeVRELookAndFeel({mode, VREColourSchemeColorTeal});
        juce::LookAndFeel::setDefaultLookAndFeel(lf.get());
        // The default was replaced after the widgets were built, so they must be told before they
        // are drawn again.
        panel->sendLookAndFeelChange();
        const juce::Image image = panel->createComponentSnapshot(panel->getLocalBounds(), false);
        // The signal view's background and the presenter's frame are where they belong.
        EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), lf->findColour(VREColourId::accentDarkColourId).getARGB());
        // The presenter begins at y = 80, so this is its own pixel (2, 2); the frame has the same
        // colour in both modes.
        EXPECT_EQ(image.getPixelAt(2, 82).getARGB(), 0xFF303030u);
        if (dir != nullptr) {
            juce::File file = juce::File(dir).getChildFile(mode == VREColourSchemeModeLight ? "feedback-light.png"
                                                                                            : "feedback-dark.png");
            // The output stream appends to an existing file, so an old picture has to go first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
        // Puts the fixture's look and feel back before this round's own is destroyed at the end of
        // the loop body.
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    }
}

} // namespace

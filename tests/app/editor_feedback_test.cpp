// The editor linked to the simulated device with feedback running: what the snapshots and
// the screen contents reach on the frame (input meters, load meter, presenter).
#include "sim/device.h"
#include "views/feedback/cpu_load_component.h"
#include "tests/app/widgets/fake_editor.h"
#include "views/feedback/value_meter_component.h"
#include "feedback/feedback_meter.h"
#include "views/frame/frame_layout.h"
#include "tests/app/link_test_support.h"
#include "views/presenter/presenter_view_component.h"

#include <cstring>

namespace {

class EditorFeedbackTest : public VREEditorLinkTest {
protected:
    void startWithPresenter(bool presenter) {
        shared.settings()->setValue(VRESettingsKeyFeedbackSpeed, juce::var(int(VREFeedbackSpeedNormal)));
        shared.settings()->setValue(VRESettingsKeyShowPresenter, juce::var(presenter));
        startEditor();
        ASSERT_TRUE(waitReady());
    }

    // The meter with this title.
    VREValueMeterComponent& meter(const char* title) {
        for (int i = 0; i < VREEditorComponent::inputMeterCount; ++i)
            if (editor->getInputMeter(i).getTitle() == title) return editor->getInputMeter(i);
        ADD_FAILURE() << "no meter " << title;
        return editor->getInputMeter(0);
    }

    // Whether every meter shows its level of the core's current snapshot.
    bool metersShowSnapshot() {
        const auto& s = editor->getHost().session().currentSnapshot();
        for (unsigned i = 0; i < feedback_input_meter_count; ++i)
            if (meter(feedback_input_meters[i].title).getValue() != feedback_input_meter_level(s, i)) return false;
        return true;
    }

    bool presenterShowsDevice() {
        const auto& shown = editor->getPresenter().getAssembler();
        bool same = false;
        withDevice([&](VRESimDevice& d, uint32_t) {
            same = true;
            for (unsigned y = 0; y < screen_height; ++y)
                for (unsigned x = 0; x < screen_width; ++x)
                    same = same && shown.pixel(x, y) == d.screen().pixel(int(x), int(y));
        });
        return same;
    }
};

} // namespace

TEST_F(EditorFeedbackTest, SnapshotsReachTheMetersAndTheLoadMeter) {
    startWithPresenter(false);
    // The meters follow the device's levels: some meter leaves 0, and they keep showing the
    // current snapshot.
    ASSERT_TRUE(pumpUntil(
        [&] {
            bool moved = false;
            for (unsigned i = 0; i < feedback_input_meter_count; ++i)
                moved = moved || meter(feedback_input_meters[i].title).getValue() != 0.0f;
            return moved;
        },
        3000));
    EXPECT_TRUE(metersShowSnapshot());
    EXPECT_TRUE(meter("PB").isBidirectional());
    EXPECT_FALSE(meter("V").isBidirectional());

    // The load meter starts on the editor's estimate for the patch, then, switched, shows the
    // device's own figure from the next snapshot on.
    auto& load = editor->getLoadMeter();
    ASSERT_FALSE(load.showsDeviceFigure());
    EXPECT_EQ(load.getCPULoad(), feedback_load_figure(false, editor->getHost().session().currentSnapshot(),
                                                      editor->currentPatch()->param));
    EXPECT_GT(load.getCPULoad(), 0);
    load.mouseDoubleClick(VREFakeMouseEvent(load, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_TRUE(load.showsDeviceFigure());
    const unsigned handled = editor->getHost().handledPacketCount();
    ASSERT_TRUE(pumpUntil([&] { return editor->getHost().handledPacketCount() > handled + 2; }, 1000));
    uint8_t deviceLoad = 0;
    withDevice(
        [&](VRESimDevice& d, uint32_t) { deviceLoad = d.lastSnapshotImage()[synth_patch_snapshot_offset_load]; });
    EXPECT_EQ(load.getCPULoad(), editor->getHost().session().currentSnapshot().load);
    EXPECT_EQ(load.getCPULoad(), deviceLoad);

    // Switched back, the estimate returns with the next snapshot; switching feedback off
    // clears the meters.
    load.mouseDoubleClick(VREFakeMouseEvent(load, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_TRUE(pumpUntil([&] { return editor->getHost().handledPacketCount() > handled + 6; }, 1000));
    EXPECT_EQ(load.getCPULoad(), feedback_load_figure(false, editor->getHost().session().currentSnapshot(),
                                                      editor->currentPatch()->param));
    editor->getHost().setFeedbackSpeed(VREFeedbackSpeedOff);
    pump(100);
    for (unsigned i = 0; i < feedback_input_meter_count; ++i)
        EXPECT_EQ(meter(feedback_input_meters[i].title).getValue(), 0.0f) << feedback_input_meters[i].title;
}

TEST_F(EditorFeedbackTest, TheRemoteDisplayShowsTheDevicesScreenUnderTheBankList) {
    startWithPresenter(true);
    auto& presenter = editor->getPresenter();
    EXPECT_TRUE(presenter.isVisible());
    const auto layout = VREComputeFrameLayout(editor->getLocalBounds(), true, 1);
    EXPECT_EQ(presenter.getBounds(), layout.presenter);
    EXPECT_EQ(presenter.getBounds().getHeight(), 100);
    EXPECT_EQ(presenter.getBounds().getWidth(), 194);
    // The simulator's display carries its patch name: lit pixels, the same as the device's.
    // (Both are blank before the first screen packet arrives.)
    const auto lit = [&] {
        for (unsigned y = 0; y < screen_height; ++y)
            for (unsigned x = 0; x < screen_width; ++x)
                if (presenter.getAssembler().pixel(x, y)) return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return lit() && presenterShowsDevice(); }, 3000));

    // At 2x and 3x every display pixel is a square of screen pixels of its own value, the
    // picture is painted at that size and the column makes room for it.
    for (int scale : {2, 3, 1}) {
        SCOPED_TRACE(scale);
        editor->setPresenterScale(scale);
        EXPECT_EQ(presenter.getBounds(), VREComputeFrameLayout(editor->getLocalBounds(), true, scale).presenter);
        const juce::Image& image = presenter.getDisplayImage();
        ASSERT_EQ(image.getWidth(), int(screen_width) * scale);
        ASSERT_EQ(image.getHeight(), int(screen_height) * scale);
        int wrong = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                wrong += (image.getPixelAt(x, y).getBrightness() > 0.5f) !=
                         presenter.getAssembler().pixel(unsigned(x / scale), unsigned(y / scale));
        EXPECT_EQ(wrong, 0);
        const juce::Image painted = presenter.createComponentSnapshot(presenter.getDisplayBounds(), true, 1.0f);
        int differ = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                differ += (painted.getPixelAt(x, y).getBrightness() > 0.5f) !=
                          (image.getPixelAt(x, y).getBrightness() > 0.5f);
        EXPECT_EQ(differ, 0);
    }

    // Switched off, the presenter goes and the bank list takes the whole column again.
    editor->setShowsPresenter(false);
    EXPECT_FALSE(presenter.isVisible());
    EXPECT_FALSE(editor->getHost().session().isTimerRunning(VRETimerId::presenter));
}

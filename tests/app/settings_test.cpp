// Settings: where they live, defaults, clamping, and the appearance that follows from them.
#include "app/settings.h"
#include "tests/app/temp_files.h"

#include <gtest/gtest.h>

namespace {
// Checks that settings values survive the trip through a properties file, and that missing or odd
// stored values still read as usable ones. The fixture gives each test its own empty file; tests
// write raw values by key and read them through the free readers or a VREEditorSettings wrapped
// around the same file, or set through the wrapper and look at the raw keys. The colour scheme
// test and the one without a file need no fixture, since they work on plain arguments and a null
// pointer.
class SettingsTest : public testing::Test {
protected:
    // Must stay declared before settings, whose initializer uses it: members are constructed in
    // declaration order.
    juce::File file = VRETestTempFile("settings", ".xml");
    juce::PropertiesFile settings{file, VRESettingsOptions()};

    void TearDown() override { file.deleteFile(); }
};
} // namespace

TEST_F(SettingsTest, FileLiesInTheTemporaryHomeUnderTheApplicationName) {
    const juce::File expected = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                    .getChildFile(".Velorin Editor")
                                    .getChildFile("Velorin Editor.xml");
    // The path comes from the options alone, so no file has to exist. The /tmp/ prefix checked
    // below matches the mkdtemp pattern in the test entry; change both together.
    EXPECT_EQ(VRESettingsOptions().getDefaultFile(), expected);
    // The test runner moved HOME away from the real one.
    EXPECT_TRUE(expected.getFullPathName().startsWith("/tmp/")) << expected.getFullPathName();
}

TEST_F(SettingsTest, AbsentKeysReadAsDefaults) {
    EXPECT_EQ(VRESettingsReadAppearance(settings), VREAppearanceAutomatic);
    EXPECT_EQ(VRESettingsReadFeedbackSpeed(settings), VREFeedbackSpeedNormal);
    EXPECT_FALSE(settings.getBoolValue(VRESettingsKeyUseSoftwareRenderer, false));
    EXPECT_FALSE(settings.getBoolValue(VRESettingsKeyShowPresenter, false));
    // Without a default argument, getValue returns an empty string for an absent key, which here
    // stands for no port chosen.
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIInputPort), juce::String());
}

TEST_F(SettingsTest, StoredValuesAreClamped) {
    struct Case {
        // A var lets one table hold both numbers and text, as a settings file may contain either.
        juce::var stored;
        VREAppearance appearance;
        VREFeedbackSpeed feedback;
    };
    // Values outside 0 to 2 do not fall back to the default, nor does appearance go to the nearest
    // end: 3 and -1 both read as Light and Off. Text without a number converts to 0, so "dark"
    // gives Automatic and Normal, not Dark.
    const Case cases[] = {
        {0, VREAppearanceAutomatic, VREFeedbackSpeedNormal},
        {1, VREAppearanceLight, VREFeedbackSpeedSlow},
        {2, VREAppearanceDark, VREFeedbackSpeedOff},
        {3, VREAppearanceLight, VREFeedbackSpeedOff},
        {7, VREAppearanceLight, VREFeedbackSpeedOff},
        {9, VREAppearanceLight, VREFeedbackSpeedOff},
        {-1, VREAppearanceLight, VREFeedbackSpeedOff},
        {"2", VREAppearanceDark, VREFeedbackSpeedOff}, // a string reads through var conversion
        {"dark", VREAppearanceAutomatic, VREFeedbackSpeedNormal},
    };
    for (const auto& c : cases) {
        settings.setValue(VRESettingsKeyAppearance, c.stored);
        settings.setValue(VRESettingsKeyFeedbackSpeed, c.stored);
        EXPECT_EQ(VRESettingsReadAppearance(settings), c.appearance) << c.stored.toString();
        EXPECT_EQ(VRESettingsReadFeedbackSpeed(settings), c.feedback) << c.stored.toString();
    }
}

TEST(AppearanceMode, FollowsTheSystemOnlyWhenAutomaticAndSupported) {
    struct Case {
        // A plain int rather than the enum, so that a value outside the choices, such as 7, can be
        // passed in.
        int appearance;
        bool supported;
        VREColourSchemeMode system;
        VREColourSchemeMode expected;
    };
    // Light and Dark ignore the system: 2 stays Dark under a light system. Automatic without
    // support gives Light even when the system is dark. Here 7 acts like 0 and follows the system,
    // whereas the settings reader turns a stored 7 into Light before it gets this far.
    const Case cases[] = {
        {1, true, VREColourSchemeModeDark, VREColourSchemeModeLight},
        {2, false, VREColourSchemeModeLight, VREColourSchemeModeDark},
        {0, true, VREColourSchemeModeDark, VREColourSchemeModeDark},
        {0, true, VREColourSchemeModeLight, VREColourSchemeModeLight},
        {0, false, VREColourSchemeModeDark, VREColourSchemeModeLight},
        {7, true, VREColourSchemeModeDark, VREColourSchemeModeDark},
        {7, false, VREColourSchemeModeDark, VREColourSchemeModeLight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VREColourSchemeModeFromAppearance(c.appearance, c.supported, c.system), c.expected)
            << c.appearance << " " << c.supported << " " << int(c.system);

    // Explicit choices never depend on the platform.
    EXPECT_EQ(VREColourSchemeModeFromAppearance(1), VREColourSchemeModeLight);
    EXPECT_EQ(VREColourSchemeModeFromAppearance(2), VREColourSchemeModeDark);
}

TEST_F(SettingsTest, TypedSettingsWriteTheKeysTheyReadAndTheCoreSeesThem) {
    // The wrapper holds a pointer to the fixture's file, so its writes show up in the raw reads
    // below without a save or reload.
    VREEditorSettings typed(&settings);
    typed.setFeedbackSpeed(VREFeedbackSpeedSlow);
    typed.setFeedbackFreezesWhenInactive(true);
    typed.setRemoteFollowsFocus(true);
    typed.setShowsPresenter(true);
    typed.setUsesSoftwareRenderer(true);
    typed.setAppearance(VREAppearanceDark);
    // The first argument picks the direction: true writes the input port keys, false the output
    // port keys. Different ids and names reveal a mix-up between the two.
    typed.choosePort(true, "in-id", "In Port");
    typed.choosePort(false, "out-id", "Out Port");

    // The same keys as before, so that stored files keep their meaning.
    EXPECT_EQ(settings.getIntValue(VRESettingsKeyFeedbackSpeed), int(VREFeedbackSpeedSlow));
    EXPECT_TRUE(settings.getBoolValue(VRESettingsKeyFeedbackFreezeWhenInactive, false));
    EXPECT_TRUE(settings.getBoolValue(VRESettingsKeyRemoteFollowsFocus, false));
    EXPECT_TRUE(settings.getBoolValue(VRESettingsKeyShowPresenter, false));
    EXPECT_TRUE(settings.getBoolValue(VRESettingsKeyUseSoftwareRenderer, false));
    EXPECT_EQ(settings.getIntValue(VRESettingsKeyAppearance), int(VREAppearanceDark));
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIInputPort), "in-id");
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIInputPortName), "In Port");
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIOutputPort), "out-id");
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIOutputPortName), "Out Port");
    EXPECT_EQ(typed.port(false).identifier, "out-id");
    EXPECT_EQ(typed.port(false).name, "Out Port");

    // Taken after the setters have run, so it must carry the changed values, not the defaults.
    const VRESessionSettings core = typed.sessionSettings();
    EXPECT_EQ(core.feedbackSpeed, int(VREFeedbackSpeedSlow));
    EXPECT_TRUE(core.feedbackFreezesWhenInactive);
    EXPECT_TRUE(core.remoteFollowsFocus);
    EXPECT_TRUE(core.showsPresenter);

    // Read clamped like the free readers.
    settings.setValue(VRESettingsKeyFeedbackSpeed, 9);
    // Written behind the wrapper's back: its getters must look at the file on each call, as a
    // value remembered from the setters would still give Slow and Dark.
    settings.setValue(VRESettingsKeyAppearance, -1);
    EXPECT_EQ(typed.feedbackSpeed(), VREFeedbackSpeedOff);
    EXPECT_EQ(typed.appearance(), VREAppearanceLight);
}

TEST_F(SettingsTest, ZoomAndRemoteDisplaySizeReadAsOneOfTheirChoices) {
    VREEditorSettings typed(&settings);
    EXPECT_EQ(typed.zoomPercent(), 100);
    EXPECT_EQ(typed.presenterScale(), 1);
    EXPECT_FALSE(typed.foldsMappings());
    // Each stored value is tried as both zoom and scale, and one that is not a choice gives the
    // default instead of the nearest choice. So 130 reads as zoom 100, not 125, and 4 as scale 1,
    // not 3. "175" converts to a valid zoom, while "big" converts to 0 and gives 100 and 1.
    struct Case {
        juce::var stored;
        int zoom, scale;
    } cases[] = {
        {150, 150, 1}, {75, 75, 1},  {2, 100, 2},   {3, 100, 3},     {4, 100, 1},
        {0, 100, 1},   {-2, 100, 1}, {130, 100, 1}, {"175", 175, 1}, {"big", 100, 1},
    };
    for (const auto& c : cases) {
        // Adds the stored value to any failure message in this pass of the loop.
        SCOPED_TRACE(c.stored.toString());
        settings.setValue(VRESettingsKeyZoom, c.stored);
        settings.setValue(VRESettingsKeyPresenterScale, c.stored);
        EXPECT_EQ(typed.zoomPercent(), c.zoom);
        EXPECT_EQ(typed.presenterScale(), c.scale);
    }
    typed.setZoomPercent(125);
    typed.setPresenterScale(3);
    typed.setFoldsMappings(true);
    EXPECT_EQ(settings.getIntValue(VRESettingsKeyZoom), 125);
    EXPECT_EQ(settings.getIntValue(VRESettingsKeyPresenterScale), 3);
    EXPECT_TRUE(settings.getBoolValue(VRESettingsKeyFoldMappings, false));
}

TEST(EditorSettings, WithoutAFileEveryValueIsItsDefaultAndChangesGoNowhere) {
    // A null file is a supported state: setters must do nothing and getters must return defaults,
    // without touching the pointer.
    VREEditorSettings none(nullptr);
    // The values set here differ from the defaults, so a setter that kept its value in memory
    // would fail the checks below.
    none.setFeedbackSpeed(VREFeedbackSpeedOff);
    none.setShowsPresenter(true);
    none.setAppearance(VREAppearanceDark);
    none.setZoomPercent(150);
    none.setPresenterScale(2);
    none.setFoldsMappings(true);
    none.choosePort(true, "in-id", "In Port");
    EXPECT_EQ(none.feedbackSpeed(), VREFeedbackSpeedNormal);
    EXPECT_FALSE(none.feedbackFreezesWhenInactive());
    EXPECT_FALSE(none.remoteFollowsFocus());
    EXPECT_FALSE(none.showsPresenter());
    EXPECT_FALSE(none.usesSoftwareRenderer());
    EXPECT_EQ(none.appearance(), VREAppearanceAutomatic);
    EXPECT_EQ(none.zoomPercent(), 100);
    EXPECT_EQ(none.presenterScale(), 1);
    EXPECT_FALSE(none.foldsMappings());
    EXPECT_TRUE(none.port(true).identifier.isEmpty());
    const VRESessionSettings core = none.sessionSettings();
    // The session settings hold the speed as a plain int; 0 is the raw value that reads as Normal.
    EXPECT_EQ(core.feedbackSpeed, 0);
    EXPECT_FALSE(core.showsPresenter);
}

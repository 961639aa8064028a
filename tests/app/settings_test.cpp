// Settings: where they live, defaults, clamping, and the appearance that follows from them.
#include "app/settings.h"

#include <gtest/gtest.h>

namespace {
class SettingsTest : public testing::Test {
protected:
    juce::File file =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("settings", ".xml");
    juce::PropertiesFile settings{file, VRESettingsOptions()};

    void TearDown() override { file.deleteFile(); }
};
} // namespace

TEST_F(SettingsTest, FileLiesInTheTemporaryHomeUnderTheApplicationName) {
    const juce::File expected = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                    .getChildFile(".Velorin Editor")
                                    .getChildFile("Velorin Editor.xml");
    EXPECT_EQ(VRESettingsOptions().getDefaultFile(), expected);
    // The test runner moved HOME away from the real one.
    EXPECT_TRUE(expected.getFullPathName().startsWith("/tmp/")) << expected.getFullPathName();
}

TEST_F(SettingsTest, AbsentKeysReadAsDefaults) {
    EXPECT_EQ(VRESettingsReadAppearance(settings), VREAppearanceAutomatic);
    EXPECT_EQ(VRESettingsReadFeedbackSpeed(settings), VREFeedbackSpeedNormal);
    EXPECT_FALSE(settings.getBoolValue(VRESettingsKeyUseSoftwareRenderer, false));
    EXPECT_FALSE(settings.getBoolValue(VRESettingsKeyShowPresenter, false));
    EXPECT_EQ(settings.getValue(VRESettingsKeyMIDIInputPort), juce::String());
}

TEST_F(SettingsTest, StoredValuesAreClamped) {
    struct Case {
        juce::var stored;
        VREAppearance appearance;
        VREFeedbackSpeed feedback;
    };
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
        int appearance;
        bool supported;
        VREColourSchemeMode system;
        VREColourSchemeMode expected;
    };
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

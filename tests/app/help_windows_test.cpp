// The Help menu's windows and the message boxes as a person sees them: drawn in the current
// appearance, following a change of it while open, with the licence text clear of the frame and
// the alert icons whole inside their boxes. Set VRE_WINDOW_GALLERY to a folder to keep the
// pictures.
#include "app/help_windows.h"
#include "tests/app/display.h"
#include "app/message_box.h"
#include "views/style/lookandfeel.h"

#include "tests/app/message_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {
const VREColourScheme light{VREColourSchemeModeLight, VREColourSchemeColorYellow};
const VREColourScheme dark{VREColourSchemeModeDark, VREColourSchemeColorBlue};

juce::Colour background(const VREColourScheme& s) { return juce::Colour(VREColourSchemeModeColour(s.mode, 0)); }
juce::Colour text(const VREColourScheme& s) { return juce::Colour(VREColourSchemeModeColour(s.mode, 6)); }

void keep(const juce::Image& image, const juce::String& name) {
    const char* folder = std::getenv("VRE_WINDOW_GALLERY");
    if (folder == nullptr || *folder == '\0') return;
    const juce::File file = juce::File(juce::String::fromUTF8(folder)).getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
}

// The colour most pixels have.
juce::Colour dominant(const juce::Image& image) {
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) ++counts[image.getPixelAt(x, y).getARGB()];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return juce::Colour(best->first);
}

bool near(juce::Colour a, juce::Colour b, int tolerance) {
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The pixels of area in colour (give or take antialiasing).
int pixelsOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour) {
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) n += near(image.getPixelAt(x, y), colour, 6);
    return n;
}

// A command manager with a few commands, for the key list.
class Commands : public juce::ApplicationCommandTarget {
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& c) override { c.addArray({1, 2}); }
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override {
        info.setInfo(id == 1 ? "Save Patch" : "Undo", "", id == 1 ? "File" : "Edit", 0);
        info.addDefaultKeypress(id == 1 ? 's' : 'z', juce::ModifierKeys::commandModifier);
    }
    bool perform(const InvocationInfo&) override { return true; }
};

class HelpWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        manager.registerAllCommandsForTarget(&commands);
        use(light);
    }
    void TearDown() override {
        if (window != nullptr) delete window.getComponent();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    // The appearance changes as the application changes it: a new default look and feel.
    void use(const VREColourScheme& scheme) {
        auto next = MakeVRELookAndFeel(scheme);
        juce::LookAndFeel::setDefaultLookAndFeel(next.get());
        lookAndFeel = std::move(next);
        VRERunMessageLoopFor(30);
    }
    juce::Image content() {
        auto* c = window->getContentComponent();
        return c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
    }

    std::unique_ptr<VRELookAndFeelBase> lookAndFeel;
    Commands commands;
    juce::ApplicationCommandManager manager;
    juce::Component::SafePointer<juce::DialogWindow> window;
};
} // namespace

TEST_F(HelpWindowsTest, BothWindowsTakeTheAppearanceWhileOpen) {
    REQUIRE_DISPLAY();
    for (const bool about : {true, false}) {
        SCOPED_TRACE(about ? "About" : "Keyboard Shortcuts");
        use(light);
        window = about ? VREShowAbout(nullptr) : VREShowKeyboardShortcuts(manager, nullptr);
        ASSERT_NE(window, nullptr);
        VRERunMessageLoopFor(50);
        // Opened in one appearance, then switched both ways while it stays open.
        for (const auto& scheme : {light, dark, light}) {
            SCOPED_TRACE(scheme.mode == VREColourSchemeModeDark ? "dark" : "light");
            use(scheme);
            EXPECT_EQ(window->getBackgroundColour(), background(scheme));
            const juce::Image image = content();
            keep(image, juce::String(about ? "about-" : "shortcuts-") +
                            (scheme.mode == VREColourSchemeModeDark ? "dark" : "light"));
            EXPECT_EQ(dominant(image), background(scheme)) << "no part keeps another appearance's grey";
            // The text is in the appearance's text colour, not the one it was inserted with.
            EXPECT_GT(pixelsOf(image, image.getBounds(), text(scheme)), 100);
        }
        delete window.getComponent();
    }
}

TEST_F(HelpWindowsTest, TheLicenceTextKeepsClearOfTheFrame) {
    REQUIRE_DISPLAY();
    window = VREShowAbout(nullptr);
    ASSERT_NE(window, nullptr);
    VRERunMessageLoopFor(50);
    const juce::Image image = content();
    const juce::Colour bg = background(light);
    // The first ink from the left and from the top.
    int left = image.getWidth(), top = image.getHeight();
    // The field's outline and the scroll bar on the right are no text.
    for (int y = 3; y < image.getHeight() - 3; ++y)
        for (int x = 3; x < image.getWidth() - 20; ++x)
            if (!near(image.getPixelAt(x, y), bg, 40)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_GE(left, 12);
    EXPECT_GE(top, 8);
    EXPECT_LT(left, 40) << "the text is there";
}

TEST(AlertIcons, EachIconIsWholeInsideItsBoxBesideTheText) {
    REQUIRE_DISPLAY();
    for (const auto& scheme : {light, dark}) {
        auto lookAndFeel = MakeVRELookAndFeel(scheme);
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        struct Case {
            const char* name;
            juce::MessageBoxIconType type;
            const char* message;
        } cases[] = {
            {"warning", juce::MessageBoxIconType::WarningIcon, "Unable to write the file."},
            {"question", juce::MessageBoxIconType::QuestionIcon, "Do you want to discard the changes?"},
            {"info", juce::MessageBoxIconType::InfoIcon, "Saved."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (scheme.mode == VREColourSchemeModeDark ? ", dark" : ""));
            juce::AlertWindow box("Title", c.message, c.type);
            box.addButton("OK", 1);
            const juce::Image image = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
            keep(image,
                 juce::String("alert-") + c.name + (scheme.mode == VREColourSchemeModeDark ? "-dark" : "-light"));
            const auto icon = VRELookAndFeelAlertIconArea(box.getLocalBounds());
            // Inside the box with a margin, within the space left of the text.
            EXPECT_TRUE(box.getLocalBounds().reduced(8).contains(icon)) << icon.toString();
            EXPECT_LE(icon.getRight(), 80);
            EXPECT_GE(icon.getWidth(), 32);
            const juce::Colour ink = box.findColour(juce::AlertWindow::textColourId);
            EXPECT_GT(pixelsOf(image, icon, ink), icon.getWidth() * icon.getHeight() / 4) << "the icon is drawn";
            // Nothing of it outside its area: not in the corner, not under the text or the buttons.
            const juce::Rectangle<int> left(3, 3, 77, box.getHeight() - 6);
            EXPECT_EQ(pixelsOf(image, left, ink) - pixelsOf(image, icon.expanded(2), ink), 0);
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
}

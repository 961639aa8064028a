// Menus that cannot misfire: a menu opens beside the pointer, never under it, and the release
// of the press that opened it picks nothing, while a later click or a key still does.
#include "views/menus/menu_show.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MenuRelease, TheTargetAreaTakesInThePointerSoTheMenuOpensBesideIt) {
    const struct {
        const char* what;
        juce::Rectangle<int> target;
        juce::Point<int> pointer;
    } cases[] = {
        {"no target: the pointer alone", {}, {300, 200}},
        {"a widget strip below the pointer", {100, 220, 80, 18}, {140, 190}},
        {"a bank row with the pointer on it", {0, 400, 200, 16}, {60, 408}},
        {"a target far from the pointer", {500, 500, 40, 40}, {20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target =
            VREPopupMenuOffThePointer(juce::PopupMenu::Options().withTargetScreenArea(c.target), c.pointer)
                .getTargetScreenArea();
        // The framework puts the menu above or below its whole target area.
        EXPECT_TRUE(target.reduced(VREMenuPointerGap).contains(c.pointer));
        if (!c.target.isEmpty()) {
            EXPECT_TRUE(target.contains(c.target));
        }
    }
}

// Two windows on the screen: the editor the menu opened over, and one standing for the menu.
class MenuReleaseGuardTest : public ::testing::Test {
protected:
    std::unique_ptr<juce::Component> editor = window({40, 40, 300, 300});
    std::unique_ptr<juce::Component> menu = window({400, 40, 150, 200});

    static std::unique_ptr<juce::Component> window(juce::Rectangle<int> bounds) {
        auto w = std::make_unique<juce::Component>();
        w->setBounds(bounds);
        w->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        w->setVisible(true);
        return w;
    }
    static juce::ModifierKeys button(int flag) { return juce::ModifierKeys(flag); }
    // A mouse event of button at a point of window w.
    static juce::MouseEvent event(juce::Component& w, juce::Point<int> at, int flag) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), button(flag), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &w, &w, now, at.toFloat(), now, 1, false);
    }
};

TEST_F(MenuReleaseGuardTest, TheOpeningPressPicksNothingALaterClickDoes) {
    const int right = juce::ModifierKeys::rightButtonModifier, left = juce::ModifierKeys::leftButtonModifier;
    {
        SCOPED_TRACE("the opening right press held, dragged onto the menu and released there");
        VREPopupMenuReleaseGuard guard(button(right), editor.get());
        guard.mouseDown(event(*editor, {50, 50}, right)); // the opening press, seen late
        guard.mouseUp(event(*menu, {20, 20}, right));
        EXPECT_TRUE(guard.refusesPick());
    }
    {
        SCOPED_TRACE("released where it was pressed: a key may still pick");
        VREPopupMenuReleaseGuard guard(button(right), editor.get());
        guard.mouseUp(event(*editor, {50, 50}, right));
        EXPECT_FALSE(guard.refusesPick());
    }
    {
        SCOPED_TRACE("a click made while the menu is open picks");
        VREPopupMenuReleaseGuard guard(button(right), editor.get());
        guard.mouseUp(event(*editor, {50, 50}, right));
        guard.mouseDown(event(*menu, {20, 30}, left));
        guard.mouseUp(event(*menu, {20, 30}, left));
        EXPECT_FALSE(guard.refusesPick());
    }
    {
        SCOPED_TRACE("another button held before the menu opened, released over it");
        VREPopupMenuReleaseGuard guard(button(left | right), editor.get());
        guard.mouseUp(event(*editor, {50, 50}, right));
        guard.mouseUp(event(*menu, {20, 30}, left));
        EXPECT_TRUE(guard.refusesPick());
    }
}

} // namespace

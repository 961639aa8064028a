#pragma once
// The one place where menus are shown. Menus open without a modal loop: each selectable item
// carries its own action, run when the menu is answered, and only while the world the menu was
// built for still holds (the link goes on while a menu is open, and the patch, the module or
// the widget it was opened on may be gone by then). Tests put a presenter in place of the
// person: it sees the menu and answers through a completion, at once or later.

#include "model/metapatch.h"
#include "views/editor_interface.h"
#include "views/menus/menu_placement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The chosen item id of the menu as the presenter saw it; 0 when the menu was dismissed.
using VREPopupMenuAnswer = std::function<void(int itemId)>;
using VREPopupMenuPresenter =
    std::function<void(const juce::PopupMenu&, const juce::PopupMenu::Options&, VREPopupMenuAnswer)>;

// Shows menu and returns at once. It opens beside the pointer, never under it, and the
// release of the press that opened it picks nothing (see menu_placement.h). Its selectable items are numbered 1, 2, ...
// depth first (the ids the menu is built with are not used). On the answer, closed runs first (whether an item was
// chosen or not), then the chosen item's action if stillHolds (when given) says the world the menu was built for is
// still there.
void VREPopupMenuShow(juce::PopupMenu menu, const juce::PopupMenu::Options& options = {},
                      std::function<bool()> stillHolds = {}, std::function<void()> closed = {});

// The world a view's menu is opened in, as a check for its answer: the view still there, the
// same patch (not replaced since), and, when module is given, the same module type at that
// place (a type changed on the device rebuilds the module's widgets under another layout).
std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view);
std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view,
                                          synth_metapatch_module_coords_t module);

// The options with their target area taking in the pointer at pointer: the framework opens
// a menu beside its target area, so no item comes up under the pointer.
juce::PopupMenu::Options VREPopupMenuOffThePointer(const juce::PopupMenu::Options& options, juce::Point<int> pointer);

// Watches the mouse while a menu is open (a global mouse listener): a pick made by releasing
// a button that was already down when the menu opened, over the menu, is refused.
class VREPopupMenuReleaseGuard : public juce::MouseListener {
public:
    // heldButtons: the buttons down as the menu opens; opener: the window it opened over.
    VREPopupMenuReleaseGuard(juce::ModifierKeys heldButtons, juce::Component* opener);
    ~VREPopupMenuReleaseGuard() override;
    // Listens to every mouse event of the application until destroyed.
    void listen();
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // Whether the menu's answer with an item must be taken as no answer.
    bool refusesPick() const { return lastReleaseRefused; }

private:
    juce::ModifierKeys held;
    juce::Component::SafePointer<juce::Component> openerWindow;
    VREMenuReleaseRule rule;
    bool lastReleaseRefused = false;
    bool listening = false;
};

// Replaces the shown menu (an empty presenter restores it); returns the previous one.
VREPopupMenuPresenter VREPopupMenuSetPresenter(VREPopupMenuPresenter presenter);

// Where a widget's menu opens: its bounds reduced by 2, as a strip 18 pixels high about
// the centre (or ending at 18 for a module-type tab), in screen coordinates.
juce::Rectangle<int> VREPopupMenuAnchor(const juce::Component& component, bool tab);

// Options of a menu anchored at a widget, with 16-pixel items.
juce::PopupMenu::Options VREPopupMenuOptionsAt(const juce::Component& component, bool tab);

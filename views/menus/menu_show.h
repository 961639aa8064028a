#pragma once
// The one place where menus are shown. Menus open without a modal loop: each selectable item
// carries its own action, run when the menu is answered, and only while the world the menu was
// built for still holds (the link goes on while a menu is open, and the patch, the module or
// the widget it was opened on may be gone by then). Tests put a presenter in place of the
// person: it sees the menu and answers through a completion, at once or later.

#include "model/metapatch.h"
#include "views/editor_interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The chosen item id of the menu as the presenter saw it; 0 when the menu was dismissed.
using VREPopupMenuAnswer = std::function<void(int itemId)>;
using VREPopupMenuPresenter =
    std::function<void(const juce::PopupMenu&, const juce::PopupMenu::Options&, VREPopupMenuAnswer)>;

// Shows menu and returns at once. Its selectable items are numbered 1, 2, ... depth first
// (the ids the menu is built with are not used). On the answer, closed runs first (whether
// an item was chosen or not), then the chosen item's action if stillHolds (when given)
// says the world the menu was built for is still there.
void VREPopupMenuShow(juce::PopupMenu menu, const juce::PopupMenu::Options& options = {},
                      std::function<bool()> stillHolds = {}, std::function<void()> closed = {});

// The world a view's menu is opened in, as a check for its answer: the view still there, the
// same patch (not replaced since), and, when module is given, the same module type at that
// place (a type changed on the device rebuilds the module's widgets under another layout).
std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view);
std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view,
                                          synth_metapatch_module_coords_t module);

// Replaces the shown menu (an empty presenter restores it); returns the previous one.
VREPopupMenuPresenter VREPopupMenuSetPresenter(VREPopupMenuPresenter presenter);

// Where a widget's menu opens: its bounds reduced by 2, as a strip 18 pixels high about
// the centre (or ending at 18 for a module-type tab), in screen coordinates.
juce::Rectangle<int> VREPopupMenuAnchor(const juce::Component& component, bool tab);

// Options of a menu anchored at a widget, with 16-pixel items.
juce::PopupMenu::Options VREPopupMenuOptionsAt(const juce::Component& component, bool tab);

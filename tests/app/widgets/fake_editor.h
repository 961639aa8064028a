#pragma once
// A VREEditor that records what views ask of it and applies transactions to its own
// patch, so views can be driven by hand; plus helpers that make mouse events and pick
// menu items without showing anything.

#include "views/editor_interface.h"
#include "views/menus/menu_show.h"
#include "model/ops.h"
#include "model/transaction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

class FakeEditor : public VREEditor {
public:
    // One call as the editor saw it: a transaction (alone or from a list), or a gesture's
    // start or end. changed: the transaction changed the patch.
    struct Event {
        enum Kind { transaction, gestureBegin, gestureEnd } kind;
        synth_patch_transaction_t t;
        bool changed = false;
        int list = -1; // the pushTransactions call it came with, or -1
    };

    FakeEditor() : patch(synth_patch_default()) {}

    void showHelp(const juce::String& title, const juce::String& text) override {
        helpTitle = title;
        helpText = text;
        helpShown = true;
    }
    void hideHelp() override { helpShown = false; }
    const synth_patch_t* currentPatch() const override { return &patch; }
    int currentPatchNumber() const override { return 0; }
    uint32_t patchGeneration() const override { return generation; }
    void focusOnModule(synth_metapatch_module_coords_t coords) override { focused.push_back(coords); }
    void pushTransaction(synth_patch_transaction_t t) override { apply(t, -1); }
    bool pushTransactions(const synth_patch_transaction_t* list, unsigned count) override {
        bool changed = false;
        for (unsigned i = 0; i < count; ++i) changed = apply(list[i], lists) || changed;
        ++lists;
        return changed;
    }
    void beginEditGesture() override {
        ++gestureDepth;
        events.push_back({Event::gestureBegin, {}});
    }
    void endEditGesture() override {
        --gestureDepth;
        events.push_back({Event::gestureEnd, {}});
    }
    void copyModule(synth_metapatch_module_coords_t) override {}
    bool pasteToModule(synth_metapatch_module_coords_t) override { return false; }
    bool canCopyModule(synth_metapatch_module_coords_t) override { return false; }
    bool canPasteToModule(synth_metapatch_module_coords_t) override { return false; }

    std::vector<synth_patch_transaction_t> transactions() const {
        std::vector<synth_patch_transaction_t> out;
        for (const auto& e : events)
            if (e.kind == Event::transaction) out.push_back(e.t);
        return out;
    }
    // Undo steps as the interface promises them: an outermost gesture, a list, or a lone
    // transaction, each counted when it changed the patch.
    size_t undoSteps() const;
    bool inGesture() const { return gestureDepth > 0; }
    void clear() {
        events.clear();
        focused.clear();
        pending = {};
    }

    synth_patch_t patch;
    std::vector<Event> events;
    std::vector<synth_metapatch_module_coords_t> focused;
    // What the pushed transactions changed since the last clear, as the editor would
    // propagate it to the view.
    synth_patch_update_t pending;
    // Bumped by a test to stand for a patch replaced as a whole.
    uint32_t generation = 0;
    int gestureDepth = 0;
    bool helpShown = false;
    juce::String helpTitle, helpText;

private:
    bool apply(const synth_patch_transaction_t& t, int list) {
        synth_patch_update_t update;
        synth_patch_transaction_process(patch.param, &t, 1, update);
        pending.merge(update);
        events.push_back({Event::transaction, t, !update.empty(), list});
        return !update.empty();
    }
    int lists = 0;
};

// Mouse events made by hand (the widgets' handlers are called directly).
struct MouseMaker {
    juce::Component& c;
    juce::Point<float> down{20.0f, 20.0f};

    juce::MouseEvent make(juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1, bool dragged = false) const {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                                &c, now, down, now, clicks, dragged);
    }
    static juce::ModifierKeys left(bool shift = false) {
        return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                  (shift ? juce::ModifierKeys::shiftModifier : 0));
    }
    static juce::ModifierKeys right() { return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys none() { return juce::ModifierKeys(); }
};

// A mouse event pressed and delivered at the centre of c.
inline juce::MouseEvent VREFakeMouseEvent(juce::Component& c, juce::ModifierKeys mods, int clicks = 1) {
    const juce::Point<float> at(float(c.getWidth() / 2), float(c.getHeight() / 2));
    return MouseMaker{c, at}.make(at, mods, clicks);
}

// Puts a presenter in place of the shown menu for the lifetime of the object. Either it sees
// the menu and returns the id it "chooses" (answered at once, 0: dismissed), or it takes the
// answer to give later.
class ScopedMenuPresenter {
public:
    using Immediate = std::function<int(const juce::PopupMenu&, const juce::PopupMenu::Options&)>;
    explicit ScopedMenuPresenter(Immediate choose)
        : previous(
              VREPopupMenuSetPresenter([choose](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                                VREPopupMenuAnswer answer) { answer(choose(menu, options)); })) {}
    explicit ScopedMenuPresenter(VREPopupMenuPresenter p) : previous(VREPopupMenuSetPresenter(std::move(p))) {}
    ~ScopedMenuPresenter() { VREPopupMenuSetPresenter(std::move(previous)); }

private:
    VREPopupMenuPresenter previous;
};

// One menu item with the path of submenu titles that leads to it.
struct MenuEntry {
    std::vector<std::string> path; // titles of the enclosing submenus, outermost first
    std::string title;
    int id = 0;
    bool ticked = false;
    bool separator = false;
    bool hasSubMenu = false;
    juce::String shortTitle, description;
    int colour = 9;
};

// Every item of a menu, depth first, without showing it. Selectable items are numbered 1, 2, ...
// in that order, as the shown menu numbers them; separators and submenus have id 0.
std::vector<MenuEntry> MenuEntries(const juce::PopupMenu& menu, std::vector<std::string> path = {});
// The id of the first item whose title matches, under a submenu path; 0 when none.
int MenuIdOf(const juce::PopupMenu& menu, const std::vector<std::string>& path, const std::string& title);
// The id of the first item anywhere in the menu with that title; 0 when none.
int MenuIdOfTitle(const juce::PopupMenu& menu, const std::string& title);
// The id of a destination menu's item for destination index of the module with list value
// module (data: the patch the menu was built from); 0 when none.
int DestinationMenuIdOf(const juce::PopupMenu& menu, const uint8_t* data, uint8_t module, uint8_t index);
// Runs the action of item id (as MenuEntries numbers them), as choosing it in the shown menu
// would; false when there is no such item or it has no action.
bool MenuRun(const juce::PopupMenu& menu, int id);

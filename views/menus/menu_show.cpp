/*
 * Shows a popup menu without blocking and decides, when the answer comes, whether the chosen
 * action may still run. VREPopupMenuShow moves the actions out of the menu, keeps them with a
 * mouse guard inside one answer callback, and hands that to the framework or to the presenter, a
 * single slot shared by the whole program. The answer passes the guard, the id range and the
 * stillHolds check in turn before an action runs; the helpers at the end build such checks and the
 * menu's anchor.
 */
#include "views/menus/menu_show.h"

#include <memory>
#include <vector>

namespace {
VREPopupMenuPresenter& presenter() {
    static VREPopupMenuPresenter p;
    return p;
}

using Actions = std::vector<std::function<void()>>;

// Numbers the selectable items 1, 2, ... and takes their actions out: the answer runs them,
// after its checks, rather than the framework.
Actions takeActions(juce::PopupMenu& menu) {
    Actions actions;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
        auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || item.subMenu != nullptr) continue;
        // Pushed even when empty, so that an id is its index plus one: the third selectable item
        // has id 3 and sits at index 2. Clearing the item leaves the framework nothing to run
        // itself.
        actions.push_back(std::move(item.action));
        item.action = nullptr;
        item.itemID = int(actions.size());
    }
    return actions;
}
} // namespace

namespace {
int buttonOf(const juce::ModifierKeys& mods) {
    return mods.isLeftButtonDown() ? 0 : mods.isRightButtonDown() ? 1 : mods.isMiddleButtonDown() ? 2 : -1;
}
bool holds(const juce::ModifierKeys& mods, int button) {
    return (button == 0 && mods.isLeftButtonDown()) || (button == 1 && mods.isRightButtonDown()) ||
           (button == 2 && mods.isMiddleButtonDown());
}
juce::ModifierKeys without(const juce::ModifierKeys& mods, int button) {
    const int flag = button == 0   ? juce::ModifierKeys::leftButtonModifier
                     : button == 1 ? juce::ModifierKeys::rightButtonModifier
                                   : juce::ModifierKeys::middleButtonModifier;
    return mods.withoutFlags(flag);
}
} // namespace

VREPopupMenuReleaseGuard::VREPopupMenuReleaseGuard(juce::ModifierKeys heldButtons, juce::Component* opener)
    : held(heldButtons), openerWindow(opener != nullptr ? opener->getTopLevelComponent() : nullptr) {}

VREPopupMenuReleaseGuard::~VREPopupMenuReleaseGuard() {
    // The desktop keeps only a plain pointer to its listeners, so the guard must take itself out
    // before it goes.
    if (listening) juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void VREPopupMenuReleaseGuard::listen() {
    if (listening) return;
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    listening = true;
}

void VREPopupMenuReleaseGuard::mouseDown(const juce::MouseEvent& e) {
    const int button = buttonOf(e.mods);
    // The opening press itself reaches the global listeners after the menu is up.
    if (button < 0 || holds(held, button)) return;
    rule.pressed(button);
}

void VREPopupMenuReleaseGuard::mouseUp(const juce::MouseEvent& e) {
    const int button = buttonOf(e.mods);
    if (button < 0) return;
    // Once let go, the opening button counts like any other. After a right click opens the menu,
    // held contains right: its first release finds no recorded press, but the next press is
    // recorded and its release lifts any refusal.
    held = without(held, button);
    if (rule.released(button)) {
        lastReleaseRefused = false;
        return;
    }
    // Released where it was pressed, or anywhere but over the menu, it picked nothing, and a
    // key may still pick later; released over the menu (another window), it is refused.
    const juce::Component* under = juce::Desktop::getInstance().findComponentAt(e.getScreenPosition());
    lastReleaseRefused = under != nullptr && under->getTopLevelComponent() != openerWindow.getComponent();
}

juce::PopupMenu::Options VREPopupMenuOffThePointer(const juce::PopupMenu::Options& options, juce::Point<int> pointer) {
    // The gap on both sides plus the pointer's own pixel: 2 * 4 + 1 = 9, so a pointer at x 100
    // gives 96 to 104.
    const juce::Rectangle<int> around(pointer.x - VREMenuPointerGap, pointer.y - VREMenuPointerGap,
                                      2 * VREMenuPointerGap + 1, 2 * VREMenuPointerGap + 1);
    const juce::Rectangle<int> target = options.getTargetScreenArea();
    return options.withTargetScreenArea(target.isEmpty() ? around : target.getUnion(around));
}

void VREPopupMenuShow(juce::PopupMenu menu, const juce::PopupMenu::Options& given, std::function<bool()> stillHolds,
                      std::function<void()> closed) {
    const auto& desktop = juce::Desktop::getInstance();
    const juce::Point<int> pointer = desktop.getMainMouseSource().getScreenPosition().roundToInt();
    juce::PopupMenu::Options options = VREPopupMenuOffThePointer(given, pointer);
    // Setting a target component replaces the target area with that component's bounds, so the
    // area widened round the pointer is put back after it.
    juce::Component* opener = desktop.findComponentAt(pointer);
    // A menu placed by its screen area alone is drawn at the zoom of the window it opens from.
    if (options.getTargetComponent() == nullptr && opener != nullptr)
        options = options.withTargetComponent(opener).withTargetScreenArea(options.getTargetScreenArea());
    if (opener == nullptr) opener = given.getTargetComponent();
    auto guard = std::make_shared<VREPopupMenuReleaseGuard>(juce::ModifierKeys::currentModifiers, opener);
    auto actions = std::make_shared<Actions>(takeActions(menu));
    // The answer owns the guard through a shared pointer: once listening, the guard goes on until
    // the last copy of the answer is destroyed.
    VREPopupMenuAnswer answer = [actions, guard, stillHolds = std::move(stillHolds),
                                 closed = std::move(closed)](int id) {
        if (closed) closed();
        if (guard->refusesPick()) return;
        if (id <= 0 || size_t(id) > actions->size()) return;
        const auto& action = (*actions)[size_t(id) - 1];
        // Asked after closed has run, so whatever closed changes is taken into account.
        if (action && (!stillHolds || stillHolds())) action();
    };
    if (presenter()) {
        // The guard never listens on this path, so it refuses nothing the presenter answers.
        presenter()(menu, options, std::move(answer));
        return;
    }
    guard->listen();
    menu.showMenuAsync(options, std::move(answer));
}

namespace {
const synth_metapatch_module_t* moduleTypeAt(VREEditor& editor, synth_metapatch_module_coords_t module) {
    const synth_patch_t* patch = editor.currentPatch();
    return patch != nullptr ? synth_metapatch_module(patch->param, module) : nullptr;
}

std::function<bool()> worldOf(VREEditor& editor, juce::Component& view, bool hasModule,
                              synth_metapatch_module_coords_t module) {
    juce::Component::SafePointer<juce::Component> alive(&view);
    const uint32_t generation = editor.patchGeneration();
    const synth_metapatch_module_t* type = hasModule ? moduleTypeAt(editor, module) : nullptr;
    // The editor outlives its views: it is reached only while the view is.
    return [alive, &editor, generation, hasModule, module, type] {
        if (alive == nullptr || editor.patchGeneration() != generation) return false;
        // Types are compared by address, and two null results count as equal.
        return !hasModule || moduleTypeAt(editor, module) == type;
    };
}
} // namespace

std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view) {
    return worldOf(editor, view, false, {});
}

std::function<bool()> VREPopupMenuWorldOf(VREEditor& editor, juce::Component& view,
                                          synth_metapatch_module_coords_t module) {
    return worldOf(editor, view, true, module);
}

VREPopupMenuPresenter VREPopupMenuSetPresenter(VREPopupMenuPresenter p) {
    VREPopupMenuPresenter previous = std::move(presenter());
    presenter() = std::move(p);
    return previous;
}

juce::Rectangle<int> VREPopupMenuAnchor(const juce::Component& c, bool tab) {
    // A 100 by 40 widget leaves y 2 to 38, so the centred strip runs from 11 to 29 and a tab's
    // from 2 to 18. A widget lower than 18 gets a centred strip taller than itself.
    auto r = c.getLocalBounds().reduced(2);
    if (tab)
        r.setBottom(std::min(r.getBottom(), 18));
    else
        r = r.withSizeKeepingCentre(r.getWidth(), 18);
    // Shifted before localAreaToGlobal applies the transform, so the menu of a zoomed widget moves
    // by half the widget's height as drawn.
    if (c.isTransformed()) r = r.translated(0, c.getHeight() / 2);
    return c.localAreaToGlobal(r);
}

juce::PopupMenu::Options VREPopupMenuOptionsAt(const juce::Component& c, bool tab) {
    return juce::PopupMenu::Options().withTargetScreenArea(VREPopupMenuAnchor(c, tab)).withStandardItemHeight(16);
}

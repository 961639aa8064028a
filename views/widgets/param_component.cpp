/*
 * Turns keys, wheel turns, typed text and screen reader requests into calls of virtual hooks such
 * as keyStep, stepBy, takeTypedValue and activate, which the concrete widgets fill in. Resets and
 * set values leave as transactions through the editor. The rest guards things that start in one
 * event and end in another: a held key, a pointer gesture and the typed-value box are closed when
 * the widget is disabled, and the two gestures also when it stops showing. The factory near the
 * end picks the concrete widget from the parameter's type.
 */
#include "views/widgets/param_component.h"

#include "views/widgets/typed_value.h"

#include "views/style/lookandfeel.h"
#include "views/menus/menu_show.h"
#include "views/widgets/checkbox.h"
#include "views/widgets/knob.h"
#include "views/widgets/selector.h"
#include "views/widgets/spinner.h"
#include "views/widgets/switchbox.h"

// Lives only between gestureBegan and gestureEnded. Hiding a parent does not call the widget's own
// visibilityChanged, so the gesture needs this watcher, which listens to the whole chain of
// parents.
class VREParamComponent::GestureWatcher : public juce::ComponentMovementWatcher {
public:
    explicit GestureWatcher(VREParamComponent& o) : juce::ComponentMovementWatcher(&o), owner(o) {}
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }

private:
    void check() {
        // A cancelGesture that calls gestureEnded deletes this watcher, so nothing may use its
        // members after this call.
        if (!owner.isShowing()) owner.cancelGesture();
    }
    VREParamComponent& owner;
};

namespace {
class ValueInterface : public juce::AccessibilityValueInterface {
public:
    explicit ValueInterface(VREParamComponent& c) : owner(c) {}
    // Widgets that only choose have no range and are read-only here; setValue relies on this test
    // to ignore writes to them and to disabled widgets.
    bool isReadOnly() const override { return !owner.accessibleHasRange() || !owner.isEnabled(); }
    double getCurrentValue() const override { return owner.accessibleValue(); }
    juce::String getCurrentValueAsString() const override { return owner.accessibleValueText(); }
    void setValue(double v) override {
        if (!isReadOnly()) owner.setAccessibleValue(v);
    }
    void setValueAsString(const juce::String& s) override { setValue(s.getDoubleValue()); }
    AccessibleValueRange getRange() const override {
        const VREParamRange r = VREParamRangeFor(owner.getType());
        if (!owner.accessibleHasRange() || r.maximum <= r.minimum) return {};
        // The interval is 1 because parameter values are whole bytes.
        return {{double(r.minimum), double(r.maximum)}, 1.0};
    }

private:
    VREParamComponent& owner;
};

juce::AccessibilityActions actionsFor(VREParamComponent& c) {
    juce::AccessibilityActions actions;
    // The captured reference stays valid because the handler belongs to the component it
    // describes.
    actions.addAction(juce::AccessibilityActionType::press, [&c] { c.activate(); });
    if (c.accessibleIsToggle()) actions.addAction(juce::AccessibilityActionType::toggle, [&c] { c.activate(); });
    return actions;
}
} // namespace

class VREParamComponent::Accessibility : public juce::AccessibilityHandler {
public:
    // Role and actions are read once, here. The handler is created on demand through
    // createAccessibilityHandler and not in the widget's constructor, so the overrides of the
    // concrete widget answer.
    explicit Accessibility(VREParamComponent& c)
        : juce::AccessibilityHandler(c, c.accessibleRole(), actionsFor(c),
                                     Interfaces{std::make_unique<ValueInterface>(c)}),
          owner(c) {}
    juce::String getTitle() const override {
        return juce::String::fromUTF8(VREParamAccessibleTitle(&owner.param, owner.coords).c_str());
    }
    juce::String getDescription() const override {
        return owner.param.description != nullptr ? juce::String::fromUTF8(owner.param.description) : juce::String();
    }
    juce::AccessibleState getCurrentState() const override {
        auto state = juce::AccessibilityHandler::getCurrentState();
        // Only toggles are reported as checkable, so a knob or a selector is not announced as an
        // unchecked box.
        if (owner.accessibleIsToggle()) {
            state = state.withCheckable();
            if (owner.accessibleIsOn()) state = state.withChecked();
        }
        return state;
    }

private:
    VREParamComponent& owner;
};

VREParamComponent::VREParamComponent(VREEditor& e, synth_metapatch_param_coords_t c, const synth_metapatch_param_t& p)
    : editor(e), coords(c), param(p) {
    // An opaque component promises to fill its whole area, as the base paint does; an override of
    // paint has to keep that promise. The parameter record is held by reference and must outlive
    // the widget.
    setOpaque(true);
    setWantsKeyboardFocus(param.type != nullptr);
    setTitle(juce::String::fromUTF8(VREParamAccessibleTitle(&param, coords).c_str()));
}

// Defined here because GestureWatcher is only declared in the header, and its unique_ptr needs the
// complete class to delete it.
VREParamComponent::~VREParamComponent() = default;

void VREParamComponent::update(uint8_t, uint8_t) {}
void VREParamComponent::moduleFocusDidChange(bool) {}
void VREParamComponent::clearFeedback() {}
void VREParamComponent::updateFeedbackWithSnapshot(const synth_patch_snapshot_t&) {}

void VREParamComponent::pushSetParamTransaction(uint8_t value) {
    editor.pushTransaction(synth_patch_transaction_t::set_param(coords, value));
}

void VREParamComponent::pushResetParamTransaction() {
    editor.pushTransaction(synth_patch_transaction_t::reset_param(coords));
}

void VREParamComponent::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

void VREParamComponent::showParamHelp() {
    editor.showHelp(juce::String::fromUTF8(param.name != nullptr ? param.name : ""),
                    juce::String::fromUTF8(param.description != nullptr ? param.description : ""));
}

void VREParamComponent::mouseEnter(const juce::MouseEvent&) {
    if (!isEnabled()) return;
    hovered = true;
    showParamHelp();
}

void VREParamComponent::mouseExit(const juce::MouseEvent&) {
    // Comes before the enabled test, so leaving a disabled widget resets the wheel as well.
    wheel.reset();
    if (!isEnabled()) return;
    exitBehaviour();
}

void VREParamComponent::exitBehaviour() {
    hovered = false;
    editor.hideHelp();
}

// Sorts a key by what it does: steps first, then reset, then activation, then the start of a typed
// value. Returning false passes the key on to the parent components.
bool VREParamComponent::keyPressed(const juce::KeyPress& key) {
    if (!isEnabled() || param.type == nullptr) return false;
    // Keys with Ctrl, Cmd or Alt are the window's commands (Ctrl+Up/Down change the patch):
    // a focused widget lets them through instead of stepping its value.
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown()) return false;
    const int code = key.getKeyCode();
    struct Step {
        int code;
        VREKeyStep step;
    };
    const Step steps[] = {
        {juce::KeyPress::upKey, VREKeyStep::up},         {juce::KeyPress::downKey, VREKeyStep::down},
        {juce::KeyPress::pageUpKey, VREKeyStep::pageUp}, {juce::KeyPress::pageDownKey, VREKeyStep::pageDown},
        {juce::KeyPress::homeKey, VREKeyStep::home},     {juce::KeyPress::endKey, VREKeyStep::end},
    };
    for (const Step& s : steps) {
        if (code != s.code) continue;
        // A key still held after its press repeats: the repeats join one gesture.
        if (keyGestureCode != code) endKeyGesture();
        // The gesture opens before keyStep, so the first step already belongs to it. A key press
        // that arrives without the key being physically down has no release to end a gesture, so
        // it opens none.
        if (!keyGesture && juce::KeyPress::isKeyCurrentlyDown(code)) {
            keyGesture.emplace(editor);
            keyGestureCode = code;
        }
        return keyStep(s.step);
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) {
        // At the default there is nothing to push, but the widget is still told to show the
        // default.
        if (!isAtDefault()) pushResetParamTransaction();
        didResetFromKeyboard();
        return true;
    }
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) {
        // A widget that toggles or opens a menu uses up both keys. In the others Return opens an
        // empty box for typing, while Space is let through.
        if (activate()) return true;
        return code == juce::KeyPress::returnKey && beginTypedValue({});
    }
    // Typing a value starts with a digit or a sign; a selector's names start with letters too.
    const juce::juce_wchar c = key.getTextCharacter();
    const bool starts =
        juce::CharacterFunctions::isDigit(c) || c == '-' || c == '+' || c == '.' ||
        (juce::CharacterFunctions::isLetter(c) && accessibleRole() == juce::AccessibilityRole::comboBox);
    // The character that opened the box becomes its first content, so typing 64 on a knob opens it
    // with "6" and the "4" follows.
    return starts && beginTypedValue(juce::String::charToString(c));
}

void VREParamComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) {
    if (!isEnabled() || param.type == nullptr || !takesWheelAndTyping()) {
        juce::Component::mouseWheelMove(e, w); // the column scrolls
        return;
    }
    const VREParamRange range = VREParamRangeFor(param.type);
    // The result may be 0, when the turn does not yet amount to a step; the event is used up all
    // the same and the column does not scroll.
    const int units = wheel.turn({w.deltaX, w.deltaY, w.isReversed, w.isInertial}, e.mods.isShiftDown(), range.minimum,
                                 range.maximum);
    if (units != 0) stepBy(units);
}

bool VREParamComponent::beginTypedValue(const juce::String& typed) {
    if (!isEnabled() || param.type == nullptr || !takesWheelAndTyping()) return false;
    // The box is built on first use and then only hidden and shown again.
    if (typedBox == nullptr) {
        typedBox = std::make_unique<juce::TextEditor>("typed value");
        typedBox->setJustification(juce::Justification::centred);
        // Selecting everything on focus would let the second typed character replace the first.
        typedBox->setSelectAllWhenFocused(false);
        typedBox->onReturnKey = [this] { commitTypedValue(); };
        typedBox->onEscapeKey = [this] { cancelTypedValue(); };
        // Clicking elsewhere discards the text; only Return commits it.
        typedBox->onFocusLost = [this] { cancelTypedValue(); };
        addChildComponent(*typedBox);
    }
    // A new box has no bounds until this call places it, so an override of resized has to go on
    // placing it.
    resized();
    typedBox->setText(typed, false);
    typedBox->setVisible(true);
    typedBox->grabKeyboardFocus();
    typedBox->moveCaretToEnd();
    return true;
}

// Reads the text against the parameter's type, the current patch and the value shown now. A
// refused text is selected whole, so the next key replaces it.
bool VREParamComponent::commitTypedValue() {
    if (typedBox == nullptr || !typedBox->isVisible()) return false;
    const std::optional<int> v =
        VRETypedValue(typedBox->getText().toStdString(), param.type, coords, patchData(), shownValueForTyping());
    if (!v || !isEnabled()) {
        // Nothing changes; the text stays for the user to mend.
        getLookAndFeel().playAlertSound();
        typedBox->selectAll();
        return false;
    }
    // The box closes and the focus returns to the widget before the value is taken.
    cancelTypedValue();
    takeTypedValue(*v);
    return true;
}

void VREParamComponent::cancelTypedValue() {
    // Hiding a focused box makes it lose the focus, which calls this method again through
    // onFocusLost; the visibility test stops that second call.
    if (typedBox == nullptr || !typedBox->isVisible()) return;
    typedBox->setVisible(false);
    if (isShowing()) grabKeyboardFocus();
}

void VREParamComponent::resized() {
    // Full width and 20 high, centred: in a widget 60 high the box starts at y = 20.
    if (typedBox != nullptr) typedBox->setBounds(getLocalBounds().withSizeKeepingCentre(getWidth(), 20));
}

// Ends the gesture when its own key goes up; other keys leave it running. False lets the parents
// see the change too.
bool VREParamComponent::keyStateChanged(bool) {
    if (keyGesture && !juce::KeyPress::isKeyCurrentlyDown(keyGestureCode)) endKeyGesture();
    return false;
}

void VREParamComponent::focusLost(FocusChangeType) {
    // The release of a held key goes to whichever component has the focus by then, so the gesture
    // cannot wait for it.
    endKeyGesture();
    repaint();
}

void VREParamComponent::endKeyGesture() {
    keyGesture.reset();
    // No step key has code 0, so the next press starts afresh.
    keyGestureCode = 0;
}

// A disabled widget ignores its input, so whatever is still open is closed here. Clearing the
// hover lets pressedOver restore it once the widget is enabled again.
void VREParamComponent::enablementChanged() {
    if (!isEnabled()) {
        cancelTypedValue();
        cancelGesture();
        endKeyGesture();
        hovered = false;
    }
    repaint();
}

void VREParamComponent::visibilityChanged() {
    if (isShowing()) return;
    cancelGesture();
    endKeyGesture();
}

// Removal from a window changes isShowing without a visibility change, so the same clean-up runs
// here.
void VREParamComponent::parentHierarchyChanged() {
    if (isShowing()) return;
    cancelGesture();
    endKeyGesture();
}

void VREParamComponent::pressedOver(const juce::MouseEvent& e) {
    if (!hovered) mouseEnter(e);
}

bool VREParamComponent::isAtDefault() const {
    const uint8_t* data = patchData();
    const uint8_t* byte = data != nullptr ? synth_patch_param(data, coords) : nullptr;
    // Without a patch the answer is false, so Delete then still pushes its reset.
    return byte != nullptr && *byte == param.default_value;
}

void VREParamComponent::gestureBegan() {
    // A second call during a gesture keeps the existing watcher.
    if (gestureWatcher == nullptr) gestureWatcher = std::make_unique<GestureWatcher>(*this);
}

void VREParamComponent::gestureEnded() { gestureWatcher.reset(); }

void VREParamComponent::paintFocusRing(juce::Graphics& g, juce::Rectangle<float> area) {
    // False leaves out child components, so the ring disappears while the typed-value box has the
    // focus.
    if (!hasKeyboardFocus(false)) return;
    g.setColour(findColour(VREColourId::accentDarkColourId).withAlpha(0.8f));
    // Half a unit of inset keeps the one-unit line wholly inside the area.
    g.drawRoundedRectangle(area.reduced(0.5f), 3.0f, 1.0f);
}

void VREParamComponent::showResetMenu() {
    juce::PopupMenu menu;
    menu.addItem("Reset", [this] { pushResetParamTransaction(); });
    presentMenu(std::move(menu));
}

void VREParamComponent::presentMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                    std::function<void()> closed) {
    // The section and module go along with the menu so that its items can be tied to the module it
    // was opened on.
    VREPopupMenuShow(std::move(menu), options, VREPopupMenuWorldOf(editor, *this, {coords.section, coords.module}),
                     std::move(closed));
}

void VREParamComponent::notifyValueChanged() {
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
}

// Looked up on each call, so no widget holds a pointer into a patch that the editor may replace.
// Null when the editor has no patch.
const uint8_t* VREParamComponent::patchData() const {
    const synth_patch_t* p = editor.currentPatch();
    return p != nullptr ? p->param : nullptr;
}

std::unique_ptr<juce::AccessibilityHandler> VREParamComponent::createAccessibilityHandler() {
    return std::make_unique<Accessibility>(*this);
}

std::unique_ptr<VREParamComponent> VREParamComponentMake(VREEditor& editor, synth_metapatch_param_coords_t coords,
                                                         const synth_metapatch_param_t& param) {
    // The switch has no default, so a compiler can warn when a new kind is not handled. A plain
    // parameter gets the base class, which paints only the background and takes no steps or typed
    // values.
    switch (VREParamWidgetKindFor(param.type)) {
        case VREParamWidgetKind::knob:
            return std::make_unique<VREParamKnob>(editor, coords, param);
        case VREParamWidgetKind::spinner:
            return std::make_unique<VREParamSpinner>(editor, coords, param);
        case VREParamWidgetKind::selector:
            return std::make_unique<VREParamSelector>(editor, coords, param);
        case VREParamWidgetKind::checkbox:
            return std::make_unique<VREParamCheckbox>(editor, coords, param);
        case VREParamWidgetKind::switchbox:
            return std::make_unique<VREParamSwitchbox>(editor, coords, param);
        case VREParamWidgetKind::plain:
            break;
    }
    return std::make_unique<VREParamComponent>(editor, coords, param);
}

juce::Colour VREWidgetColourToward(const juce::Component& c, int colourId, int towardId, float amount) {
    // An amount of 0 gives the first colour and 1 the second; at 0.25 an opaque channel going from
    // 0 to 200 lands near 50.
    return c.findColour(colourId).interpolatedWith(c.findColour(towardId), amount);
}

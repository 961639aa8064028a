#include "views/frame/bank_component.h"

#include "views/style/colour_scheme.h"
#include "views/style/lookandfeel.h"
#include "model/patch_text.h"
#include "views/library/library_panel.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int headerHeight = 28;
}

juce::String VREPatchNameText(const char* name) {
    return juce::String::fromUTF8(synth_patch_name_display(name).c_str());
}

juce::String VREBankRowText(const char* name, bool modified) { return VREPatchNameText(name) + (modified ? " *" : ""); }

VREBankComponent::List::List(VREBankComponent& o) : juce::ListBox("VREBankComponent"), owner(o) {}

void VREBankComponent::List::takeKeys() {
    // Wanted only while held, as the module title bar does: the list stays out of the Tab
    // order and out of the way of the keys until a click asks for it.
    takesKeys = true;
    setWantsKeyboardFocus(true);
    if (isShowing()) grabKeyboardFocus();
}

bool VREBankComponent::List::keyPressed(const juce::KeyPress& key) {
    if (!takesKeys || !owner.isEnabled()) return false;
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown()) return false;
    const int code = key.getKeyCode();
    const int moves[] = {juce::KeyPress::upKey,       juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                         juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey};
    if (std::find(std::begin(moves), std::end(moves), code) != std::end(moves)) {
        const juce::ScopedValueSetter<bool> moving(owner.movingByKeys, true);
        return juce::ListBox::keyPressed(juce::KeyPress(code));
    }
    if (code == juce::KeyPress::returnKey) return juce::ListBox::keyPressed(juce::KeyPress(code));
    return false;
}

void VREBankComponent::List::focusLost(FocusChangeType cause) {
    juce::ListBox::focusLost(cause);
    // The editor turns itself off while a loaded patch is on its way, which hands the focus to
    // a parent: the list takes it back once the editor is on again (enablementChanged).
    if (!owner.isEnabled()) return;
    takesKeys = false;
    setWantsKeyboardFocus(false);
    // The highlight goes back to the loaded patch.
    if (owner.keyRow >= 0) {
        owner.keyRow = -1;
        owner.update();
    }
}

VREBankComponent::VREBankComponent(VREBankComponentDelegate& d) : delegate(d) {
    list.setModel(this);
    // The list takes the keyboard only once clicked (List::takeKeys).
    list.setWantsKeyboardFocus(false);
    list.setMouseClickGrabsKeyboardFocus(false);
    list.getViewport()->setWantsKeyboardFocus(false);
    list.setMultipleSelectionEnabled(false);
    addAndMakeVisible(list);
    libraryButton.setTooltip("Search the patch library (Ctrl+L)");
    libraryButton.setWantsKeyboardFocus(false);
    libraryButton.onClick = [this] { delegate.bankShowLibrary(); };
    addAndMakeVisible(libraryButton);
}

// The list holds a plain pointer to this object as its model and, being a member, is destroyed
// after this body runs, so the pointer is cleared first.
VREBankComponent::~VREBankComponent() { list.setModel(nullptr); }

void VREBankComponent::update() {
    const juce::ScopedValueSetter<bool> guard(updating, true);
    list.updateContent();
    const int current = delegate.bankCurrentPatchNumber();
    // Another patch loaded (by a command, the device): the highlight follows it again.
    if (current != shownCurrent) keyRow = -1;
    shownCurrent = current;
    list.selectRow(keyRow >= 0 ? keyRow : current, false, true);
    list.repaint();
}

int VREBankComponent::getNumRows() { return int(synth_patch_bank_size); }

void VREBankComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) {
    if (row < 0 || row >= int(synth_patch_bank_size)) return;
    const auto& entry = delegate.bankMetadataForPatch(row);
    const auto colour = VREColourSchemeColorFromPatchColor(entry.color);

    if (selected) g.fillAll(findColour(VREColourId::accentLightColourId));
    if (row == dropRow) {
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.drawRect(0, 0, width, height, 2);
    }
    const auto nameColour = findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::textColourId);

    const auto badge = juce::Rectangle<int>(0, 0, height, height).reduced(3).toFloat();
    g.setColour(VRELookAndFeelGetColorLight(colour));
    g.fillRoundedRectangle(badge, 2.0f);
    g.setColour(VRELookAndFeelGetColorLightText(colour));
    g.setFont(juce::Font(11.0f, juce::Font::bold).withExtraKerningFactor(0.02f));
    g.drawText(juce::String(row + 1), badge, juce::Justification::centred, false);
    g.setColour(VRELookAndFeelGetColorDark(colour));
    g.drawRoundedRectangle(badge, 2.0f, 1.0f);

    const int nameLeft = height + 4;
    int nameRight = width - 2;
    if (row == delegate.bankCurrentPatchNumber()) {
        const auto square = juce::Rectangle<int>(width - height, 0, height, height);
        const auto tag = square.withSizeKeepingCentre(24, height - 6).translated(-4, 0).toFloat();
        g.setColour(findColour(VREColourId::accentLightColourId));
        g.fillRoundedRectangle(tag, 2.0f);
        g.setColour(findColour(VREColourId::accentLightTextColourId));
        g.setFont(juce::Font(11.0f).withExtraKerningFactor(0.04f));
        // Narrowed rather than cut where the face runs wider than the tag.
        g.drawFittedText("EDIT", tag.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.drawRoundedRectangle(tag, 2.0f, 1.0f);
    }

    g.setColour(nameColour);
    g.setFont(juce::Font(14.0f));
    // As the device's own display marks an edited patch.
    const bool modified = row == delegate.bankCurrentPatchNumber() && delegate.bankCurrentPatchIsModified();
    g.drawFittedText(VREBankRowText(entry.name, modified), nameLeft, 0, nameRight - nameLeft, height,
                     juce::Justification::centredLeft, 1);
}

void VREBankComponent::listBoxItemClicked(int row, const juce::MouseEvent& event) {
    if (!isEnabled() || row < 0 || row >= int(synth_patch_bank_size)) return;
    keyRow = -1;
    list.takeKeys();
    delegate.bankSelectPatch(row);
    if (event.mods.isPopupMenu()) delegate.bankShowPopupMenuForPatch(row, event);
    update();
}

void VREBankComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent&) {
    // The first click loaded the row already (or was refused): a double click asks again.
    if (row != delegate.bankCurrentPatchNumber()) load(row);
}

void VREBankComponent::returnKeyPressed(int row) { load(row); }

void VREBankComponent::load(int row) {
    if (!isEnabled() || row < 0 || row >= int(synth_patch_bank_size)) return;
    keyRow = -1;
    delegate.bankSelectPatch(row);
    update();
}

void VREBankComponent::selectedRowsChanged(int lastRowSelected) {
    if (updating) return;
    // The keys of a clicked list move the highlight alone; whatever else moved the selection
    // (a mouse press before its click arrives, a screen reader's focus), the list shows the
    // loaded patch. Only a click, Return, a double click or a command loads another.
    if (movingByKeys && lastRowSelected >= 0) keyRow = lastRowSelected;
    update();
}

juce::var VREBankComponent::getDragSourceDescription(const juce::SparseSet<int>& rows) {
    // An empty var tells the list box not to start a drag. Row 0 still works, because an int of 0
    // is not an empty var.
    if (rows.size() != 1 || !isEnabled() || !juce::ModifierKeys::currentModifiers.isLeftButtonDown()) return {};
    const int row = rows[0];
    if (row != delegate.bankCurrentPatchNumber()) return {};
    return row;
}

bool VREBankComponent::shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails& details,
                                                            juce::StringArray& files, bool& canMoveFiles) {
    // The export writes the current patch whatever was dragged, so the row number in the drag must
    // still match it. Descriptions that are not an int are turned away.
    if (!details.description.isInt() || int(details.description) != delegate.bankCurrentPatchNumber()) return false;
    const juce::String path = delegate.bankExportCurrentPatchToTemporaryFile();
    if (path.isEmpty()) return false;
    files.add(path);
    // The file is a temporary export, so the receiver may move it away instead of copying it.
    canMoveFiles = true;
    return true;
}

int VREBankComponent::rowAt(juce::Point<int> position) const {
    const auto inList = list.getLocalPoint(this, position);
    return const_cast<List&>(list).getRowContainingPosition(inList.x, inList.y);
}

bool VREBankComponent::isInterestedInDragSource(const SourceDetails& details) {
    return isEnabled() && !VRELibraryDraggedEntries(details.description).empty();
}

void VREBankComponent::itemDragMove(const SourceDetails& details) {
    const int row = rowAt(details.localPosition);
    // Move events arrive far more often than the row changes, so the list is redrawn only when the
    // marker has to jump.
    if (row != dropRow) {
        dropRow = row;
        list.repaint();
    }
}

void VREBankComponent::itemDragExit(const SourceDetails&) {
    dropRow = -1;
    list.repaint();
}

void VREBankComponent::itemDropped(const SourceDetails& details) {
    itemDragExit(details);
    const std::vector<int64_t> ids = VRELibraryDraggedEntries(details.description);
    const int row = rowAt(details.localPosition);
    if (ids.empty() || !isEnabled() || row < 0 || row >= int(synth_patch_bank_size)) return;
    if (ids.size() == 1)
        delegate.bankDropLibraryEntry(row, ids[0]);
    else
        delegate.bankDropLibraryEntries(row, ids);
}

void VREBankComponent::resized() {
    // Leaves the last pixel column free of children, so the separator drawn by paint shows there.
    auto area = getLocalBounds().withTrimmedRight(1);
    libraryButton.setBounds(area.removeFromTop(headerHeight).reduced(3));
    list.setBounds(area);
}

void VREBankComponent::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    g.setColour(findColour(VREColourId::separatorColourId));
    g.fillRect(getWidth() - 1, 0, 2, getHeight());
}

void VREBankComponent::paintOverChildren(juce::Graphics& g) {
    // Drawn after the children, so the half-transparent wash dims the rows and the button
    // together.
    if (!isEnabled()) g.fillAll(findColour(VREColourId::backgroundColourId).withAlpha(0.5f));
}

void VREBankComponent::lookAndFeelChanged() { repaint(); }

void VREBankComponent::enablementChanged() {
    repaint();
    if (!isEnabled() || !list.takesKeys || list.hasKeyboardFocus(false) || !list.isShowing()) return;
    // On again after a load: the focus comes back unless the user gave it to something else.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused->isParentOf(&list))
        list.grabKeyboardFocus();
    else
        list.focusLost(juce::Component::focusChangedDirectly);
}

juce::Rectangle<int> VREBankComponent::getRowScreenArea(int row) const {
    const auto area = list.getRowPosition(row, true);
    return area.intersects(list.getLocalBounds()) ? list.localAreaToGlobal(area) : list.getScreenBounds();
}

/*
 * Turns the panel's controls into requests to the host and shows the outcome. The host does the
 * mutating, blending, comparing and reverting; refresh then reads its state, rebuilds the list of
 * differences and sets which controls are enabled. A blend passes through a start, positions and
 * an end, and the blending flag pairs each accepted start with one end. The list compares with the
 * stored sound, read anew at each refresh, or with a copy of another patch taken when it was
 * chosen.
 */
#include "views/explore/explore_panel.h"

#include "views/style/lookandfeel.h"

namespace {
void title(juce::Label& label, const juce::String& text) {
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(13.0f, juce::Font::bold));
}
constexpr int rowHeight = 20;
// Slot items' ids: the slot's index above this.
constexpr int slotItemBase = 1000;
constexpr int slotCount = int(synth_patch_bank_size);
// fillSources fills each submenu to this length without checking the bank's end, so slotCount must
// be a multiple of it: 200 slots give ten submenus.
constexpr int slotsPerMenu = 20;
} // namespace

// The fixed sources keep their enum values 1 to 3 and slots start at slotItemBase, so ids cannot
// collide: slot index 12 becomes 1012. Id 0 stays free, as a combo box uses it for no selection.
int VREExplorePanel::sourceItemId(VREExploreOther other) {
    return other.source == VREBlendSource::slot ? slotItemBase + other.slot : int(other.source);
}

// Undoes sourceItemId: 1012 gives slot index 12. An id that matches no choice, such as 0 or one
// past the last slot, falls back to the stored sound.
VREExploreOther VREExplorePanel::sourceOfItem(int id) {
    if (id >= slotItemBase && id < slotItemBase + slotCount) return {VREBlendSource::slot, id - slotItemBase};
    if (id == int(VREBlendSource::clipboard) || id == int(VREBlendSource::library)) return {VREBlendSource(id), -1};
    return {};
}

// Rebuilds the menu and puts the selection back, which clearing drops. Nothing here notifies: a
// change reported by the against box would run referenceChosen and replace its copied patch merely
// because the menu was opened.
void VREExplorePanel::fillSources(juce::ComboBox& box, bool forList) {
    const int chosen = box.getSelectedId();
    box.clear(juce::dontSendNotification);
    const juce::String prefix = forList ? "Against " : "";
    const auto item = [&](const char* text, VREBlendSource source) {
        juce::String t(text);
        box.addItem(forList ? prefix + t : t.substring(0, 1).toUpperCase() + t.substring(1), int(source));
    };
    item("the stored sound", VREBlendSource::stored);
    item("the patch on the clipboard", VREBlendSource::clipboard);
    item("the library's selected patch", VREBlendSource::library);
    juce::PopupMenu slots;
    for (int first = 0; first < slotCount; first += slotsPerMenu) {
        juce::PopupMenu group;
        for (int slot = first; slot < first + slotsPerMenu; ++slot) {
            const std::string name = actions.exploreSlotName(slot);
            // The names are the device's bytes, shown as text.
            const juce::String text =
                "Slot " + juce::String(slot + 1) + ": " +
                (name.empty() ? juce::String("not seen yet") : juce::String::fromUTF8(name.c_str()));
            group.addItem(slotItemBase + slot, text, !name.empty());
        }
        slots.addSubMenu("Slots " + juce::String(first + 1) + "-" + juce::String(first + slotsPerMenu), group);
    }
    box.getRootMenu()->addSubMenu(forList ? "Against a bank slot, as last seen" : "A bank slot, as last seen", slots);
    box.setSelectedId(chosen != 0 ? chosen : int(VREBlendSource::stored), juce::dontSendNotification);
}

VREExplorePanel::VREExplorePanel(VREExploreActions& a) : actions(a) {
    title(mutateTitle, "MUTATE");
    title(blendTitle, "BLEND");
    title(compareTitle, "COMPARE");
    title(changesTitle, "WHAT CHANGED");
    for (auto* c : std::initializer_list<juce::Component*>{
             &mutateTitle,  &blendTitle,  &compareTitle, &changesTitle,    &amountLabel, &blendLabel,
             &amount,       &typesNote,   &keepMappings, &keepOscillators, &keepEffects, &keepModulators,
             &mutateButton, &againButton, &blendSource,  &blend,           &compare,     &compareStatus,
             &against,      &changeBox,   &revert})
        addAndMakeVisible(c);

    amount.setRange(1.0, double(synth_patch_mutate_amount_max), 1.0);
    amount.setValue(double(VREExploreDefaultAmount), juce::dontSendNotification);
    amount.setTextValueSuffix(" %");
    typesNote.setText("Module types change above " + juce::String(int(synth_patch_mutate_type_threshold)) + " %",
                      juce::dontSendNotification);
    typesNote.setFont(juce::Font(12.0f));
    mutateButton.onClick = [this] { mutate(false); };
    againButton.onClick = [this] { mutate(true); };
    againButton.setTooltip("Undo the last mutation and draw a new one (Ctrl+M)");

    fillSources(blendSource, false);
    blendSource.onShowPopup = [this] { fillSources(blendSource, false); };
    blend.setRange(0.0, 100.0, 1.0);
    blend.setTextValueSuffix(" %");
    blend.onDragStart = [this] { blendDragStarted(); };
    blend.onValueChange = [this] { blendMoved(); };
    blend.onDragEnd = [this] { blendDragEnded(); };

    compare.setTooltip("Hear the stored sound, then the edited one again (Ctrl+K)");
    compare.onClick = [this] { actions.exploreSetComparing(compare.getToggleState()); };

    fillSources(against, true);
    against.onShowPopup = [this] { fillSources(against, true); };
    against.onChange = [this] { referenceChosen(); };
    changeBox.setRowHeight(rowHeight);
    revert.onClick = [this] { revertRow(changeBox.getSelectedRow()); };
    lookAndFeelChanged();
    refresh();
}

// A panel destroyed in the middle of a drag gets no onDragEnd, so the blend it began is ended here
// rather than left open in the host.
VREExplorePanel::~VREExplorePanel() {
    if (blending) actions.exploreEndBlend();
}

synth_patch_mutate_options_t VREExplorePanel::mutateOptions() const {
    synth_patch_mutate_options_t options;
    options.keep_mappings = keepMappings.getToggleState();
    options.keep_oscillators = keepOscillators.getToggleState();
    options.keep_effects = keepEffects.getToggleState();
    options.keep_modulators = keepModulators.getToggleState();
    return options;
}

// Rolling again also sends the amount and the keep toggles as they stand now, not as they were for
// the last mutation.
bool VREExplorePanel::mutate(bool again) { return actions.exploreMutate(mutateAmount(), mutateOptions(), again); }

void VREExplorePanel::refresh() {
    const bool edits = actions.exploreTakesEdits();
    const bool comparing = actions.exploreIsComparing();
    for (auto* c : std::initializer_list<juce::Component*>{&amount, &keepMappings, &keepOscillators, &keepEffects,
                                                           &keepModulators, &mutateButton, &againButton, &blendSource})
        c->setEnabled(edits);
    // A blend under way keeps its slider enabled even when edits are off, because a disabled
    // slider ignores dragging.
    blend.setEnabled(edits || blending);
    compare.setEnabled(comparing || actions.exploreCanCompare());
    // Set without notification, because a click sent from here would run onClick and ask the host
    // to set comparing again.
    compare.setToggleState(comparing, juce::dontSendNotification);
    compareStatus.setText(comparing ? "Comparing: the Velorin plays the stored sound; edits are off."
                          : actions.exploreCanCompare() ? "The Velorin plays the edited sound."
                                                        : "No stored sound known for this patch.",
                          juce::dontSendNotification);

    const bool toOther = sourceOfItem(against.getSelectedId()).source != VREBlendSource::stored;
    const synth_patch_t* reference = toOther ? otherReference.get() : actions.exploreStoredPatch();
    const synth_patch_t* edited = actions.exploreEditedPatch();
    changeList.compare(reference != nullptr ? reference->param : nullptr, edited != nullptr ? edited->param : nullptr);
    // The list box asks for the number of rows in updateContent, so changeList must be rebuilt
    // first. The repaint covers rows whose text changed while their number stayed the same.
    changeBox.updateContent();
    changeBox.repaint();
    const juce::String what = !toOther                    ? juce::String("the stored sound")
                              : otherReference != nullptr ? juce::String::fromUTF8(otherWords.c_str())
                                                          : juce::String("that patch");
    // Three changes read as "WHAT CHANGED, against the stored sound (3)". A missing reference is
    // tested first, since an empty list alone looks the same as two equal patches.
    changesTitle.setText(reference == nullptr            ? "WHAT CHANGED: " + what + " is not known"
                         : changeList.changeCount() == 0 ? "WHAT CHANGED: nothing, against " + what
                                                         : "WHAT CHANGED, against " + what + " (" +
                                                               juce::String(int(changeList.changeCount())) + ")",
                         juce::dontSendNotification);
    // The selected row can become a heading while its number stays the same, and the list box then
    // reports no selection change.
    updateRevertButton();
}

// Copies the chosen patch, so later changes on the clipboard, in the library or in the slot do not
// move the list's reference. The old copy is dropped first: if the host has no such patch, the
// reference stays null instead of showing the previous choice's differences.
void VREExplorePanel::referenceChosen() {
    otherReference.reset();
    otherWords.clear();
    const VREExploreOther other = sourceOfItem(against.getSelectedId());
    if (other.source != VREBlendSource::stored) {
        auto patch = std::make_unique<synth_patch_t>();
        if (actions.exploreOtherPatch(other, *patch, otherWords)) otherReference = std::move(patch);
    }
    refresh();
}

void VREExplorePanel::updateRevertButton() {
    const int row = changeBox.getSelectedRow();
    const auto& rows = changeList.rows();
    revert.setEnabled(actions.exploreTakesEdits() && row >= 0 && size_t(row) < rows.size() &&
                      !rows[size_t(row)].heading);
}

// The return key arrives here without passing the button, so the conditions are checked again. A
// heading yields no edits, so nothing is sent. The list itself changes only at the next refresh.
void VREExplorePanel::revertRow(int row) {
    if (row < 0 || !actions.exploreTakesEdits()) return;
    const auto edits = changeList.revertEdits(size_t(row));
    if (!edits.empty()) actions.exploreRevert(edits);
}

void VREExplorePanel::listBoxItemClicked(int row, const juce::MouseEvent&) {
    if (row < 0 || size_t(row) >= changeList.rows().size()) return;
    const VREChangeRow& r = changeList.rows()[size_t(row)];
    actions.exploreFocus({r.module.section, r.module.module, uint8_t(r.heading ? 0 : r.param)});
}

// The list box may also ask for blank rows below the last one, so a row past the end draws
// nothing.
void VREExplorePanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) {
    if (row < 0 || size_t(row) >= changeList.rows().size()) return;
    const VREChangeRow& r = changeList.rows()[size_t(row)];
    if (selected && !r.heading) g.fillAll(findColour(VREColourId::accentLightColourId));
    g.setColour(findColour(selected && !r.heading ? VREColourId::accentLightTextColourId : VREColourId::textColourId));
    g.setFont(juce::Font(13.0f, r.heading ? juce::Font::bold : juce::Font::plain));
    // One width serves both indents: in a list 300 wide, a heading runs from 4 to 284 and a
    // parameter row from 16 to 296.
    g.drawText(juce::String::fromUTF8(r.text.c_str()), r.heading ? 4 : 16, 0, width - 20, height,
               juce::Justification::centredLeft, true);
}

void VREExplorePanel::blendDragStarted() {
    if (blending) return;
    blending = actions.exploreBeginBlend(sourceOfItem(blendSource.getSelectedId()));
}

// A key step to 1 % with no blend open begins one, sends 1 and ends it. If the mouse button is
// down and no blend is open, the host refused it or ended it during this drag, and the button test
// keeps further movement from starting another.
void VREExplorePanel::blendMoved() {
    // A step by key or a click on the track is a drag of its own.
    const bool single = !blending && !blend.isMouseButtonDown();
    if (single) blendDragStarted();
    // A position that changes nothing is no end; a blend the core ended is.
    if (blending) actions.exploreSetBlendAmount(uint8_t(blend.getValue()));
    if (blending && !actions.exploreIsBlending()) blendDragEnded();
    if (single) blendDragEnded();
}

// Runs again on release when the host ended the blend during the drag; the flag is false by then,
// so the host gets no second end.
void VREExplorePanel::blendDragEnded() {
    if (blending) actions.exploreEndBlend();
    // Cleared before refresh, which would otherwise keep the slider enabled for a finished blend.
    // The reset to 0 is silent, as blendMoved would take it for a key step and begin a new blend.
    blending = false;
    // The blended patch is now the one the slider starts from.
    blend.setValue(0.0, juce::dontSendNotification);
    refresh();
}

void VREExplorePanel::paint(juce::Graphics& g) { g.fillAll(findColour(VREColourId::backgroundColourId)); }

// Must run at each change of look and feel, because setColour stores a fixed colour in the child
// that does not follow the new scheme.
void VREExplorePanel::lookAndFeelChanged() {
    // The framework's toggles draw their text and tick in its own colours, unreadable on ours.
    const auto text = findColour(VREColourId::textColourId);
    for (auto* t : {&keepMappings, &keepOscillators, &keepEffects, &keepModulators, &compare}) {
        t->setColour(juce::ToggleButton::textColourId, text);
        t->setColour(juce::ToggleButton::tickColourId, text);
        t->setColour(juce::ToggleButton::tickDisabledColourId, text.withAlpha(0.4f));
    }
    for (auto* l : {&mutateTitle, &blendTitle, &compareTitle, &changesTitle, &amountLabel, &typesNote, &blendLabel,
                    &compareStatus})
        l->setColour(juce::Label::textColourId, text);
    changeBox.setColour(juce::ListBox::backgroundColourId, findColour(VREColourId::backgroundColourId));
    repaint();
}

// Rows are cut from the top of r in the order of the calls, so moving a call moves its row. Fixed
// rows, gaps and margins take 374 pixels of height and the list gets the rest: 226 in a panel 600
// high.
void VREExplorePanel::resized() {
    auto r = getLocalBounds().reduced(10);
    const auto line = [&r](int h = 24) {
        auto l = r.removeFromTop(h);
        r.removeFromTop(4);
        return l;
    };
    mutateTitle.setBounds(line(18));
    {
        auto l = line();
        amountLabel.setBounds(l.removeFromLeft(70));
        amount.setBounds(l);
    }
    typesNote.setBounds(line(16).withTrimmedLeft(70));
    {
        auto l = line();
        // The last toggle takes what the division leaves: a width of 383 gives 95, 95, 95 and 98.
        const int w = l.getWidth() / 4;
        keepMappings.setBounds(l.removeFromLeft(w));
        keepOscillators.setBounds(l.removeFromLeft(w));
        keepEffects.setBounds(l.removeFromLeft(w));
        keepModulators.setBounds(l);
    }
    {
        auto l = line(28);
        mutateButton.setBounds(l.removeFromLeft(120));
        l.removeFromLeft(8);
        againButton.setBounds(l.removeFromLeft(120));
    }
    r.removeFromTop(6);
    blendTitle.setBounds(line(18));
    {
        auto l = line();
        blendLabel.setBounds(l.removeFromLeft(70));
        blendSource.setBounds(l.removeFromLeft(260));
    }
    blend.setBounds(line().withTrimmedLeft(70));
    r.removeFromTop(6);
    compareTitle.setBounds(line(18));
    compare.setBounds(line().removeFromLeft(300));
    compareStatus.setBounds(line(20));
    r.removeFromTop(6);
    {
        auto l = line(18);
        against.setBounds(l.removeFromRight(260));
        changesTitle.setBounds(l);
    }
    auto bottom = r.removeFromBottom(28);
    revert.setBounds(bottom.removeFromLeft(120));
    r.removeFromBottom(4);
    changeBox.setBounds(r);
}

#pragma once
// Exploring around the current sound: mutate by an amount and roll again, blend toward
// another patch with a slider, compare with the stored sound, and read (and revert) what
// changed since it was stored. The panel only asks; its host (the application) acts on
// the core and tells it when to refresh.
#include "model/mutate.h"
#include "model/transaction.h"
#include "views/explore/change_list.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class VREBlendSource { stored = 1, clipboard = 2, library = 3, slot = 4 };

// The other patch of a blend, or what the list compares with: a source, and for a bank slot
// its index (0 to 199).
struct VREExploreOther {
    VREBlendSource source = VREBlendSource::stored;
    int slot = -1;
};

// The amount a mutation starts with.
constexpr uint8_t VREExploreDefaultAmount = 20;

class VREExploreActions {
public:
    virtual bool exploreTakesEdits() const = 0;
    virtual const synth_patch_t* exploreEditedPatch() const = 0;
    // The stored version of the current slot; null when the editor cannot know it.
    virtual const synth_patch_t* exploreStoredPatch() const = 0;
    // The other patch as it is now (the clipboard's, the library's selected result, or a bank
    // slot's as the editor last saw it), and words for it ("the clipboard's patch"); false
    // when there is none.
    virtual bool exploreOtherPatch(VREExploreOther other, synth_patch_t& patch, std::string& words) const = 0;
    // A slot's name as the editor last saw its patch; empty when it never saw it.
    virtual std::string exploreSlotName(int slot) const = 0;
    // A new mutation, or (again) the last one drawn anew in its place.
    virtual bool exploreMutate(uint8_t amount, const synth_patch_mutate_options_t& options, bool again) = 0;
    // A blend slider's drag: its start, its positions, its end (one undo step).
    virtual bool exploreBeginBlend(VREExploreOther other) = 0;
    virtual bool exploreSetBlendAmount(uint8_t amount) = 0;
    virtual void exploreEndBlend() = 0;
    // False once the core ended the blend (the patch was left or replaced under it).
    virtual bool exploreIsBlending() const = 0;
    virtual bool exploreCanCompare() const = 0;
    virtual bool exploreIsComparing() const = 0;
    virtual void exploreSetComparing(bool on) = 0;
    // The edits of one "Revert" as one undo step.
    virtual void exploreRevert(const std::vector<synth_patch_transaction_t>& edits) = 0;
    // Shows the parameter (its module focused and in view, its widget given the keys).
    virtual void exploreFocus(synth_metapatch_param_coords_t param) = 0;

protected:
    ~VREExploreActions() = default;
};

// A source chooser whose items (the slots' names among them) are filled as it opens.
class VREExploreSourceBox : public juce::ComboBox {
public:
    std::function<void()> onShowPopup;
    void showPopup() override {
        if (onShowPopup) onShowPopup();
        juce::ComboBox::showPopup();
    }
};

class VREExplorePanel : public juce::Component, private juce::ListBoxModel {
public:
    explicit VREExplorePanel(VREExploreActions& actions);
    ~VREExplorePanel() override;

    // The patch, the stored version or the compare changed: controls and list follow.
    void refresh();

    uint8_t mutateAmount() const { return uint8_t(amount.getValue()); }
    synth_patch_mutate_options_t mutateOptions() const;
    // The mutate buttons' action, also the "Mutate Again" command's.
    bool mutate(bool again);

    const VREChangeList& changes() const { return changeList; }
    juce::ListBox& getChangeListBox() { return changeBox; }
    juce::Slider& getAmountSlider() { return amount; }
    // The line under the amount that says where module types start to change.
    juce::Label& getTypesNote() { return typesNote; }
    juce::Slider& getBlendSlider() { return blend; }
    juce::ComboBox& getBlendSourceBox() { return blendSource; }
    // A source box's item id for a choice, and back.
    static int sourceItemId(VREExploreOther other);
    static VREExploreOther sourceOfItem(int id);
    // Fills a source box again with the slots' names as they are now, keeping its choice.
    void fillSources(juce::ComboBox& box, bool forList);
    juce::ToggleButton& getCompareButton() { return compare; }
    // What the list compares the edited patch with (a sourceItemId).
    juce::ComboBox& getAgainstBox() { return against; }
    juce::TextButton& getRevertButton() { return revert; }
    juce::TextButton& getMutateButton() { return mutateButton; }
    juce::TextButton& getRollAgainButton() { return againButton; }
    juce::String getCompareStatus() const { return compareStatus.getText(); }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    // ListBoxModel
    int getNumRows() override { return int(changeList.rows().size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int) override { updateRevertButton(); }
    void returnKeyPressed(int row) override { revertRow(row); }

    void revertRow(int row);
    void updateRevertButton();
    void blendDragStarted();
    void blendMoved();
    void blendDragEnded();
    void referenceChosen();

    VREExploreActions& actions;
    VREChangeList changeList;
    bool blending = false;

    juce::Label mutateTitle, blendTitle, compareTitle, changesTitle;
    juce::Label amountLabel{{}, "Amount"}, blendLabel{{}, "Toward"};
    juce::Slider amount{juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight};
    juce::Label typesNote;
    juce::ToggleButton keepMappings{"Keep mappings"}, keepOscillators{"Keep oscillators"}, keepEffects{"Keep effects"},
        keepModulators{"Keep modulators"};
    juce::TextButton mutateButton{"Mutate"}, againButton{"Roll again"};
    VREExploreSourceBox blendSource;
    juce::Slider blend{juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight};
    juce::ToggleButton compare{"Compare with the stored sound"};
    juce::Label compareStatus;
    VREExploreSourceBox against;
    // The list's reference other than the stored sound, as it was when chosen, and its words.
    std::unique_ptr<synth_patch_t> otherReference;
    std::string otherWords;
    juce::ListBox changeBox{"What changed", this};
    juce::TextButton revert{"Revert this"};
};

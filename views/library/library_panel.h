#pragma once
// The Library panel: a search field whose results follow typing, and a virtual list of the
// patches found (colour badge, name, tags, marks, load), the current patch's entry marked. It
// takes the bank column's place: the editor's width belongs to the module columns. Double click
// or Return auditions a result; results dragged out of the list carry "library:ID[,ID...]".
// Several results (Ctrl or Shift click, Ctrl+A) make a bank: a bank file, or a run of slots on
// the device. "slot:N" in the field (the HISTORY button types it for the slot being edited)
// lists the patches saved into slot N, newest first, with their times. The strip at the foot
// edits the selected result's favourite, rating, tags and note; its menu does the same.
#include "library/library.h"
#include "views/library/library_logic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class VRELibraryPanelDelegate {
public:
    // Null while the library is not open.
    virtual VRELibrary* panelLibrary() = 0;
    // The entry of the patch being edited, when the library holds it.
    virtual std::optional<int64_t> panelCurrentEntry() = 0;
    virtual void panelAudition(int64_t id) = 0;
    // The "BANK" button: back to the bank list.
    virtual void panelShowBank() = 0;
    // A result's drag began and ended (the bank list comes up to take the drop).
    virtual void panelDragDidStart() {}
    virtual void panelDragDidEnd() {}
    // The slot being edited (from 0); -1 when there is none.
    virtual int panelCurrentSlot() { return -1; }
    // "Make Bank": the entries, in the list's order, as a bank file (a chooser asks where), or
    // sent into the slots from firstSlot on (asked first).
    virtual void panelSaveBank(const std::vector<int64_t>& ids) { juce::ignoreUnused(ids); }
    virtual void panelSendToSlots(const std::vector<int64_t>& ids, int firstSlot) {
        juce::ignoreUnused(ids, firstSlot);
    }
    // A search or a page read failed (perhaps the file is damaged). Called while the panel is
    // busy with the library: an answer that closes it waits for the message loop.
    virtual void panelSearchFailed(const VRESqliteError& error) { juce::ignoreUnused(error); }

protected:
    ~VRELibraryPanelDelegate() = default;
};

// The drag description of library results, and back; empty (nullopt) for any other drag.
juce::var VRELibraryDragDescription(int64_t id);
juce::var VRELibraryDragDescription(const std::vector<int64_t>& ids);
std::vector<int64_t> VRELibraryDraggedEntries(const juce::var& description);
// The entry when exactly one is dragged.
std::optional<int64_t> VRELibraryDraggedEntry(const juce::var& description);

class VRELibraryPanel : public juce::Component, public juce::ListBoxModel, public juce::DragAndDropContainer {
public:
    explicit VRELibraryPanel(VRELibraryPanelDelegate& delegate);
    ~VRELibraryPanel() override;

    // Runs the search again (the library changed, or opened).
    void refresh();
    // The current patch changed: its mark moves.
    void currentPatchDidChange();

    juce::TextEditor& getSearchField() { return search; }
    juce::ListBox& getListBox() { return list; }
    juce::TextButton& getBankButton() { return bankButton; }
    juce::TextButton& getHistoryButton() { return historyButton; }
    juce::TextButton& getMakeBankButton() { return makeBankButton; }
    juce::ToggleButton& getFavouriteButton() { return favouriteButton; }
    juce::TextEditor& getTagField() { return tagField; }
    juce::TextEditor& getNoteField() { return noteField; }
    const juce::String& getStatusText() const { return status; }
    // The result shown at row, or null.
    const VRELibraryEntry* resultAt(int row) { return pages.row(row); }
    // The slot whose history is listed; nullopt for a search.
    std::optional<int> historySlot() const { return history; }
    // When the result at row was saved into the slot (history only); 0 otherwise.
    int64_t savedAt(int row) const;
    // The selected results' entries, in the list's order (at most a bank's worth).
    std::vector<int64_t> selectedEntries();
    // The one selected result the strip edits; nullopt when none or several are selected.
    std::optional<int64_t> editedEntry() const { return edited; }

    // What the strip and the menus do to the edited (or given) entry; the list follows.
    void setFavourite(int64_t id, bool on);
    void setRating(int64_t id, int rating);
    void addOrRemoveTag(int64_t id, const juce::String& typed); // "-tag" removes it
    void setNote(int64_t id, const juce::String& note);
    // The menu of the result at row (right click), and the Make Bank menu of the selection.
    void showMenuForRow(int row);
    void showMakeBankMenu();

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void returnKeyPressed(int lastRowSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow(int row) override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    // The rating as five stars; a click on the star shown last clears it.
    class RatingStars : public juce::Component {
    public:
        std::function<void(int)> onChange;
        void setRating(int r) {
            rating = r;
            repaint();
        }
        int getRating() const { return rating; }
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

    private:
        int rating = 0;
    };
    RatingStars& getRatingStars() { return stars; }

private:
    void audition(int row);
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) override;
    // Writes through the library and shows the result; false when it could not be written.
    bool mark(const std::function<bool(VRELibrary&)>& write);
    void showEdited();
    void addMakeBankItems(juce::PopupMenu& menu);
    void showHistoryOfCurrentSlot();
    std::function<bool()> stillHere();

    VRELibraryPanelDelegate& delegate;
    juce::TextButton bankButton{"BANK"};
    juce::TextButton historyButton{"HISTORY"};
    juce::TextButton makeBankButton{"MAKE BANK..."};
    juce::TextEditor search{"search"};
    juce::ListBox list{"VRELibraryPanel"};
    juce::ToggleButton favouriteButton{"Favourite"};
    RatingStars stars;
    juce::TextEditor tagField{"tag"};
    juce::TextEditor noteField{"note"};
    VRELibraryResultPages pages;
    VRELibraryQuery query;
    std::optional<int> history;
    std::vector<int64_t> historyTimes; // by row
    std::optional<int64_t> current;
    std::optional<int64_t> edited;
    juce::String status;
};

#pragma once
// The Library panel: a search field whose results follow typing, and a virtual list of the
// patches found (colour badge, name, tags, load), the current patch's entry marked. It takes
// the bank column's place: the editor's width belongs to the module columns. Double click or
// Return auditions a result; a result dragged out of the list carries "library:ID".
#include "library/library.h"
#include "views/library/library_logic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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

protected:
    ~VRELibraryPanelDelegate() = default;
};

// The drag description of a library result, and back; nullopt for any other drag.
juce::var VRELibraryDragDescription(int64_t id);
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
    const juce::String& getStatusText() const { return status; }
    // The result shown at row, or null.
    const VRELibraryEntry* resultAt(int row) { return pages.row(row); }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void returnKeyPressed(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow(int row) override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    void audition(int row);
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails&) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) override;

    VRELibraryPanelDelegate& delegate;
    juce::TextButton bankButton{"BANK"};
    juce::TextEditor search{"search"};
    juce::ListBox list{"VRELibraryPanel"};
    VRELibraryResultPages pages;
    VRELibraryQuery query;
    std::optional<int64_t> current;
    juce::String status;
};

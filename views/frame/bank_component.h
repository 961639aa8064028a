#pragma once
// The bank list on the left of the editor: the device's 200 patches with their colour
// badges. A click loads a row's patch. The list takes the keyboard only once clicked (it is
// no stop of the Tab order): then the arrow, page, Home and End keys move its highlight
// without loading, and Return or a double click loads the highlighted row. Keys with Ctrl,
// Cmd or Alt stay the editor's commands (Ctrl+Up/Down change the patch). Otherwise the
// highlight is the patch being edited, and after any selection it returns there, whether
// the change went through or was refused.
#include "model/metapatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor as the bank list sees it.
class VREBankComponentDelegate {
public:
    virtual synth_patch_metadata_t& bankMetadataForPatch(int index) = 0;
    // May ask "Discard changes?" first; may refuse while the editor is busy.
    virtual void bankSelectPatch(int index) = 0;
    virtual int bankCurrentPatchNumber() const = 0;
    // The current patch holds edits not stored in its slot: its row is marked "*".
    virtual bool bankCurrentPatchIsModified() const { return false; }
    virtual void bankShowPopupMenuForPatch(int index, const juce::MouseEvent& event) = 0;
    // Reserved: nothing calls it.
    virtual void bankMovePatch(int from, int to) = 0;
    // The current patch written to a temporary file; empty on failure.
    virtual juce::String bankExportCurrentPatchToTemporaryFile() = 0;
    // The "LIBRARY" button at the top: the Library panel takes the column.
    virtual void bankShowLibrary() {}
    // A library result dropped onto a row: stored into that slot once the user agrees.
    virtual void bankDropLibraryEntry(int row, int64_t id) { juce::ignoreUnused(row, id); }
    // Several results dropped onto a row: sent into the slots from that row on, once the user
    // agrees.
    virtual void bankDropLibraryEntries(int row, const std::vector<int64_t>& ids) { juce::ignoreUnused(row, ids); }

protected:
    ~VREBankComponentDelegate() = default;
};

// A patch name (at most 16 bytes) as text that is safe to show.
juce::String VREPatchNameText(const char* name);
// The name as a bank row shows it: with " *" when the patch holds unsaved edits.
juce::String VREBankRowText(const char* name, bool modified);

class VREBankComponent : public juce::Component,
                         public juce::ListBoxModel,
                         public juce::DragAndDropContainer,
                         public juce::DragAndDropTarget {
public:
    explicit VREBankComponent(VREBankComponentDelegate& delegate);
    ~VREBankComponent() override;

    // Refreshes the rows and selects the current patch (scrolling it into view).
    void update();

    juce::ListBox& getListBox() { return list; }
    // Whether the list takes keys now (clicked, and the keyboard focus not gone elsewhere since).
    bool takesKeys() const { return list.takesKeys; }
    // Where a row is on the screen (the list's own area when the row is not shown).
    juce::Rectangle<int> getRowScreenArea(int row) const;
    juce::TextButton& getLibraryButton() { return libraryButton; }
    // The row a library result held over the list would go into; -1 when none.
    int getDropRow() const { return dropRow; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int lastRowSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails& details,
                                              juce::StringArray& files, bool& canMoveFiles) override;

    // Library results dropped onto a row.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;

private:
    // The list box that takes keys only after a click.
    class List : public juce::ListBox {
    public:
        explicit List(VREBankComponent& owner);
        void takeKeys();
        bool keyPressed(const juce::KeyPress& key) override;
        void focusLost(FocusChangeType) override;
        bool takesKeys = false;

    private:
        VREBankComponent& owner;
    };

    VREBankComponentDelegate& delegate;
    int rowAt(juce::Point<int> position) const;
    // Loads the row through the delegate (which may ask first) and shows the result.
    void load(int row);

    juce::TextButton libraryButton{"LIBRARY"};
    List list{*this};
    // The row the keys moved the highlight to; -1 when it follows the loaded patch.
    int keyRow = -1;
    int shownCurrent = -1;
    bool movingByKeys = false;
    bool updating = false;
    int dropRow = -1;
};

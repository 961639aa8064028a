/*
 * Turns the search text into a counted query and draws the matching entries as a list whose rows
 * are fetched in pages. Typing, or a call from the owner, leads to refresh(), which rebuilds the
 * query, the status line and the page source; painting, tooltips, drags and auditions then read
 * entries by row from those same pages. The library and the current entry are asked of the
 * delegate, which also carries out auditions and hears of drags. The constructor runs no search,
 * so the owner has to call refresh() once the library can be asked.
 */
#include "views/library/library_panel.h"

#include "model/patch_text.h"
#include "views/style/colour_scheme.h"
#include "views/style/lookandfeel.h"

namespace {
// The first three are the bands resized() cuts from the top. paint() adds up the same heights to
// place the status text, at y 28 + 26 = 54.
constexpr int headerHeight = 28;
constexpr int searchHeight = 26;
constexpr int statusHeight = 20;
constexpr int rowHeight = 34;
const char* const dragPrefix = "library:";
} // namespace

// Entry 42 becomes the string "library:42".
juce::var VRELibraryDragDescription(int64_t id) { return juce::String(dragPrefix) + juce::String(id); }

// Accepts the prefix followed by decimal digits and nothing else: "library:42" gives 42, while
// "library:-1" or a description that is not a string gives nullopt.
std::optional<int64_t> VRELibraryDraggedEntry(const juce::var& description) {
    if (!description.isString()) return std::nullopt;
    const juce::String text = description.toString();
    if (!text.startsWith(dragPrefix)) return std::nullopt;
    const juce::String digits = text.substring(int(std::strlen(dragPrefix)));
    // containsOnly() holds for an empty string, so a bare prefix needs its own test.
    if (digits.isEmpty() || !digits.containsOnly("0123456789")) return std::nullopt;
    return digits.getLargeIntValue();
}

VRELibraryPanel::VRELibraryPanel(VRELibraryPanelDelegate& d) : delegate(d) {
    bankButton.setTooltip("Show the bank list");
    bankButton.onClick = [this] { delegate.panelShowBank(); };
    addAndMakeVisible(bankButton);

    search.setTextToShowWhenEmpty("Name, tag:x, has:module", juce::Colours::grey);
    // The field still acts on Return and Escape, but lets the keys travel on to its parents.
    search.setEscapeAndReturnKeysConsumed(false);
    search.onTextChange = [this] { refresh(); };
    // Down from the field goes to the results.
    search.onReturnKey = [this] {
        // Without results the focus stays in the field, where the search can be changed.
        if (getNumRows() > 0) {
            list.selectRow(0);
            list.grabKeyboardFocus();
        }
    };
    addAndMakeVisible(search);

    list.setModel(this);
    list.setRowHeight(rowHeight);
    // A drag description names a single entry, so one selected row is the limit.
    list.setMultipleSelectionEnabled(false);
    addAndMakeVisible(list);
    // No search before the owner asks: the delegate may not be whole yet.
    status = "The library is not open";
}

// The list is destroyed after this body has run, so it first lets go of the model that is being
// taken apart.
VRELibraryPanel::~VRELibraryPanel() { list.setModel(nullptr); }

// Counts the matches first, then gives pages the total and a callback that fetches rows by offset
// and limit. When the count throws, total stays 0: the list empties and the status shows the
// error.
void VRELibraryPanel::refresh() {
    // Kept in a member because the page callback reads it after this call has returned.
    query = VRELibraryQueryFromSearch(search.getText().toStdString());
    VRELibrary* library = delegate.panelLibrary();
    int64_t total = 0;
    if (library != nullptr) {
        try {
            total = library->count(query);
            status = VRELibraryCountText(total);
        } catch (const VRESqliteError& e) {
            status = "Search failed: " + juce::String::fromUTF8(e.what());
        }
        // The callback asks the delegate for the library again, since it may have closed after the
        // count. The total is captured by value, so fetches go on using the count made here.
        pages.reset(total, [this, total](int64_t offset, int64_t limit) {
            VRELibrary* l = delegate.panelLibrary();
            if (l == nullptr) return std::vector<VRELibraryEntry>();
            try {
                return l->search(query, offset, limit, total);
            } catch (const VRESqliteError&) {
                // A failed fetch gives an empty page and leaves the status text as the count set
                // it.
                return std::vector<VRELibraryEntry>();
            }
        });
    } else {
        pages.reset(0, {});
        status = "The library is not open";
    }
    current = delegate.panelCurrentEntry();
    // The list asks getNumRows() again here, so pages has to be reset before this.
    list.updateContent();
    // A new search can give the same number of rows with other entries in them, so the rows are
    // repainted too.
    list.repaint();
    repaint();
}

// Moves the mark without a new search, and repaints only when the entry differs from the one last
// seen.
void VRELibraryPanel::currentPatchDidChange() {
    const auto now = delegate.panelCurrentEntry();
    if (now == current) return;
    current = now;
    list.repaint();
}

// ListBox counts rows in int, so a larger 64-bit total is capped instead of wrapping round.
int VRELibraryPanel::getNumRows() { return int(std::min<int64_t>(pages.total(), std::numeric_limits<int>::max())); }

// The upper half of a row holds the name and the load, the lower half the tags and the edit mark.
// A row without an entry stays blank.
void VRELibraryPanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) {
    const VRELibraryEntry* entry = pages.row(row);
    if (entry == nullptr) return;
    const bool isCurrent = current && *current == entry->id;
    if (selected) g.fillAll(findColour(VREColourId::accentLightColourId));
    const auto colour = VREColourSchemeColorFromPatchColor(entry->colour);

    // In a 34-pixel row this is a 22-pixel square at 6, 6, and the text starts at x 36.
    const auto badge = juce::Rectangle<int>(0, 0, height, height).reduced(6).toFloat();
    g.setColour(VRELookAndFeelGetColorLight(colour));
    g.fillRoundedRectangle(badge, 2.0f);
    g.setColour(VRELookAndFeelGetColorDark(colour));
    g.drawRoundedRectangle(badge, 2.0f, 1.0f);

    const int left = height + 2;
    int right = width - 4;
    // The load on the right, then the mark of the patch being edited.
    g.setFont(juce::Font(11.0f));
    g.setColour(findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::secondaryTextColourId));
    g.drawText(VRELibraryLoadText(entry->load), right - 40, 0, 40, height / 2 + 2, juce::Justification::centredRight);
    if (isCurrent) {
        // In a 34-pixel row the mark is 12 pixels high and starts at y 19, just where the load
        // text ends.
        const auto tag = juce::Rectangle<int>(right - 28, height / 2 + 2, 28, height / 2 - 5).toFloat();
        g.setColour(findColour(VREColourId::accentLightColourId));
        g.fillRoundedRectangle(tag, 2.0f);
        g.setColour(findColour(VREColourId::accentLightTextColourId));
        g.drawFittedText("EDIT", tag.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.drawRoundedRectangle(tag, 2.0f, 1.0f);
    }
    // Keeps the name clear of the 40-pixel load column, with 2 pixels to spare.
    right -= 42;

    g.setColour(findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::textColourId));
    g.setFont(juce::Font(14.0f, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.drawFittedText(juce::String::fromUTF8(entry->name.c_str()), left, 1, right - left, height / 2 + 1,
                     juce::Justification::centredLeft, 1);
    const std::string tags = VRELibraryTagsText(entry->tags);
    if (!tags.empty()) {
        g.setFont(juce::Font(11.0f));
        g.setColour(findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::secondaryTextColourId));
        // The tags end at width - 34, 2 pixels before the place of the mark, whether or not this
        // row has one.
        g.drawFittedText(juce::String::fromUTF8(tags.c_str()), left, height / 2, width - 34 - left, height / 2 - 2,
                         juce::Justification::centredLeft, 1);
    }
    g.setColour(findColour(VREColourId::separatorColourId));
    g.fillRect(left, height - 1, width - left, 1);
}

void VRELibraryPanel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&) { audition(row); }

void VRELibraryPanel::returnKeyPressed(int lastRowSelected) { audition(lastRowSelected); }

void VRELibraryPanel::audition(int row) {
    if (const VRELibraryEntry* entry = pages.row(row)) delegate.panelAudition(entry->id);
}

// An empty var keeps the list from starting a drag.
juce::var VRELibraryPanel::getDragSourceDescription(const juce::SparseSet<int>& rows) {
    if (rows.size() != 1) return {};
    const VRELibraryEntry* entry = pages.row(rows[0]);
    return entry != nullptr ? VRELibraryDragDescription(entry->id) : juce::var();
}

juce::String VRELibraryPanel::getTooltipForRow(int row) {
    const VRELibraryEntry* entry = pages.row(row);
    if (entry == nullptr) return {};
    return juce::String::fromUTF8(entry->name.c_str()) +
           ": double click to audition, drag onto a bank row to store it there";
}

// The list finds this panel as its drag container, which is why the start and end of a drag are
// reported here.
void VRELibraryPanel::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails&) {
    delegate.panelDragDidStart();
}

void VRELibraryPanel::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) { delegate.panelDragDidEnd(); }

void VRELibraryPanel::resized() {
    auto area = getLocalBounds().withTrimmedRight(1);
    bankButton.setBounds(area.removeFromTop(headerHeight).reduced(3));
    search.setBounds(area.removeFromTop(searchHeight).reduced(3, 1));
    // No component fills this strip: paint() draws the status text in it.
    area.removeFromTop(statusHeight);
    list.setBounds(area);
}

void VRELibraryPanel::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    g.setColour(findColour(VREColourId::separatorColourId));
    // Lands in the pixel column that resized() keeps free on the right; what lies beyond the edge
    // is clipped.
    g.fillRect(getWidth() - 1, 0, 2, getHeight());
    g.setColour(findColour(VREColourId::secondaryTextColourId));
    g.setFont(juce::Font(12.0f));
    g.drawText(status, 6, headerHeight + searchHeight, getWidth() - 12, statusHeight, juce::Justification::centredLeft,
               true);
}

// The children store these colours as fixed values, so a new look reaches them only by setting
// them again.
void VRELibraryPanel::lookAndFeelChanged() {
    search.setColour(juce::TextEditor::backgroundColourId, findColour(VREColourId::fieldColourId));
    search.setColour(juce::TextEditor::textColourId, findColour(VREColourId::textColourId));
    search.setColour(juce::TextEditor::outlineColourId, findColour(VREColourId::outlineColourId));
    list.setColour(juce::ListBox::backgroundColourId, findColour(VREColourId::backgroundColourId));
    repaint();
}

/*
 * Shows library search results in a list, with a strip below for marking the single selected one,
 * and hands auditioning, bank making and slot sending to its delegate. Typing in the search field
 * leads to refresh(), which parses the text, replaces the fetch function in pages and updates the
 * list; rows are then fetched as the list paints them. Marks are written through mark(), which
 * refreshes afterwards so that the controls show what the library holds. Selection changes run
 * showEdited(), which sets edited, the id the strip's controls write to. The library is asked of
 * the delegate at each use, as it may be closed.
 */
#include "views/library/library_panel.h"

#include "model/patch_text.h"
#include "views/menus/menu_show.h"
#include "views/style/colour_scheme.h"
#include "views/style/lookandfeel.h"

namespace {
constexpr int headerHeight = 28;
constexpr int searchHeight = 26;
constexpr int statusHeight = 20;
constexpr int rowHeight = 34;
constexpr int stripRowHeight = 24;
// 78 pixels: three rows of 24 for the marks, the tag and the note, and 6 over, of which resized()
// takes 4 as margin.
constexpr int stripHeight = 3 * stripRowHeight + 6;
// Tells this panel's drags from others; the text after it is ids in decimal, parted by commas.
const char* const dragPrefix = "library:";
} // namespace

// Gives the same text as a list of one id, so VRELibraryDraggedEntries reads both forms.
juce::var VRELibraryDragDescription(int64_t id) { return juce::String(dragPrefix) + juce::String(id); }

// Ids 5 and 12 become "library:5,12".
juce::var VRELibraryDragDescription(const std::vector<int64_t>& ids) {
    juce::String text(dragPrefix);
    for (size_t i = 0; i < ids.size(); ++i) text << (i > 0 ? "," : "") << juce::String(ids[i]);
    return text;
}

// Reads all or nothing: one part that is not an id makes the whole drag count as foreign, and the
// result is empty. More ids than a bank has slots are refused as well.
std::vector<int64_t> VRELibraryDraggedEntries(const juce::var& description) {
    if (!description.isString()) return {};
    const juce::String text = description.toString();
    if (!text.startsWith(dragPrefix)) return {};
    juce::StringArray parts;
    parts.addTokens(text.substring(int(std::strlen(dragPrefix))), ",", "");
    if (parts.isEmpty() || parts.size() > int(synth_patch_bank_size)) return {};
    std::vector<int64_t> ids;
    // Numbers of up to 18 digits fit an int64_t, so the conversion cannot overflow.
    for (const juce::String& digits : parts) {
        // Anything but plain ids is some other drag.
        if (digits.isEmpty() || digits.length() > 18 || !digits.containsOnly("0123456789")) return {};
        ids.push_back(digits.getLargeIntValue());
    }
    return ids;
}

// For targets that take a single patch: a drag of several gives nullopt, not the first of them.
std::optional<int64_t> VRELibraryDraggedEntry(const juce::var& description) {
    const std::vector<int64_t> ids = VRELibraryDraggedEntries(description);
    if (ids.size() != 1) return std::nullopt;
    return ids[0];
}

VRELibraryPanel::VRELibraryPanel(VRELibraryPanelDelegate& d) : delegate(d) {
    bankButton.setTooltip("Show the bank list");
    bankButton.onClick = [this] { delegate.panelShowBank(); };
    addAndMakeVisible(bankButton);
    historyButton.setTooltip("The patches saved into the slot being edited, newest first");
    historyButton.onClick = [this] { showHistoryOfCurrentSlot(); };
    addAndMakeVisible(historyButton);
    makeBankButton.setTooltip("Make a bank of the selected results: a bank file, or slots on the Velorin");
    makeBankButton.onClick = [this] { showMakeBankMenu(); };
    addAndMakeVisible(makeBankButton);

    search.setTextToShowWhenEmpty("Name, tag:, has:, rating:", juce::Colours::grey);
    search.setTooltip(VRELibrarySearchSyntax);
    // Return and Escape travel on to the parent components after the field has seen them.
    search.setEscapeAndReturnKeysConsumed(false);
    // Each change of the text is a new search; the count is taken at once, the rows only when
    // shown.
    search.onTextChange = [this] { refresh(); };
    // Down from the field goes to the results.
    search.onReturnKey = [this] {
        if (getNumRows() > 0) {
            list.selectRow(0);
            list.grabKeyboardFocus();
        }
    };
    addAndMakeVisible(search);

    list.setModel(this);
    list.setRowHeight(rowHeight);
    list.setMultipleSelectionEnabled(true);
    addAndMakeVisible(list);

    favouriteButton.setTooltip("Keep the selected result among the favourites");
    // The strip's callbacks check edited because it is empty whenever the selection is not exactly
    // one row.
    favouriteButton.onClick = [this] {
        if (edited) setFavourite(*edited, favouriteButton.getToggleState());
    };
    addAndMakeVisible(favouriteButton);
    stars.onChange = [this](int rating) {
        if (edited) setRating(*edited, rating);
    };
    addAndMakeVisible(stars);
    tagField.setTextToShowWhenEmpty("Add a tag (-tag removes it)", juce::Colours::grey);
    tagField.onReturnKey = [this] {
        if (!edited) return;
        const juce::String typed = tagField.getText();
        tagField.clear();
        // The id goes by value: the write ends in refresh(), which resets edited while the call is
        // still running.
        addOrRemoveTag(*edited, typed);
    };
    addAndMakeVisible(tagField);
    noteField.setTextToShowWhenEmpty("Note", juce::Colours::grey);
    noteField.onReturnKey = [this] {
        if (edited) setNote(*edited, noteField.getText());
    };
    // Leaving the field saves the note as Return does, but only if it differs from the stored one,
    // so that passing through the field causes no write and no new search.
    noteField.onFocusLost = [this] {
        if (!edited) return;
        if (auto* library = delegate.panelLibrary()) {
            try {
                const auto entry = library->entry(*edited);
                if (entry && juce::String::fromUTF8(entry->note.c_str()) != noteField.getText())
                    setNote(*edited, noteField.getText());
            } catch (const VRESqliteError&) {
            }
        }
    };
    addAndMakeVisible(noteField);
    // No search before the owner asks: the delegate may not be whole yet.
    status = "The library is not open";
    // With nothing selected yet this disables the strip and the bank button.
    showEdited();
}

// The panel is the list's model, and the list must not call into it while it is being taken apart.
VRELibraryPanel::~VRELibraryPanel() { list.setModel(nullptr); }

// Takes one of three ways: no library gives an empty list, a valid slot word gives that slot's
// history, and anything else a search. A slot word wins over other filters in the same text. Each
// way resets pages, so no row of the previous result remains.
void VRELibraryPanel::refresh() {
    const std::string text = search.getText().toStdString();
    query = VRELibraryQueryFromSearch(text);
    history = VRELibraryHistorySlotFromSearch(text);
    // Runs parallel to the history's rows. Left filled, it would give the rows of a plain search
    // save times.
    historyTimes.clear();
    VRELibrary* library = delegate.panelLibrary();
    if (library == nullptr) {
        pages.reset(0, {});
        status = "The library is not open";
    } else if (history) {
        // A slot's saves are few: read whole, each under the name it was saved with.
        auto rows = std::make_shared<std::vector<VRELibraryEntry>>();
        try {
            for (const VRELibrarySlotSave& save : library->slotHistory(*history)) {
                std::optional<VRELibraryEntry> entry = library->entry(save.patchId);
                // Skipping before either push_back keeps rows and historyTimes in step, index for
                // index.
                if (!entry) continue;
                entry->name = save.name;
                rows->push_back(*entry);
                historyTimes.push_back(save.timeMs);
            }
            status = "Slot " + juce::String(*history + 1) + ": " +
                     (rows->empty() ? juce::String("nothing saved yet")
                                    : juce::String(int(rows->size())) + (rows->size() == 1 ? " save" : " saves"));
        } catch (const VRESqliteError& e) {
            // Rows read before the error are still listed below.
            status = "Search failed: " + juce::String::fromUTF8(e.what());
            delegate.panelSearchFailed(e);
        }
        // The last page is cut at the end of the rows: with 70 saves, offset 64 gives 6.
        pages.reset(int64_t(rows->size()), [rows](int64_t offset, int64_t limit) {
            std::vector<VRELibraryEntry> page;
            for (int64_t i = offset; i < offset + limit && i < int64_t(rows->size()); ++i)
                page.push_back((*rows)[size_t(i)]);
            return page;
        });
    } else {
        // Stays 0 when counting fails, so the list is empty and the status line gives the reason.
        int64_t total = 0;
        try {
            total = library->count(query);
            status = VRELibraryCountText(total);
        } catch (const VRESqliteError& e) {
            status = "Search failed: " + juce::String::fromUTF8(e.what());
            delegate.panelSearchFailed(e);
        }
        // Runs later, when a row is asked for, so it gets the library afresh from the delegate
        // instead of keeping a pointer that may have gone stale. It reads the member query, which
        // refresh() changes together with the pages.
        pages.reset(total, [this, total](int64_t offset, int64_t limit) {
            VRELibrary* l = delegate.panelLibrary();
            if (l == nullptr) return std::vector<VRELibraryEntry>();
            try {
                return l->search(query, offset, limit, total);
            } catch (const VRESqliteError& e) {
                delegate.panelSearchFailed(e);
                // The empty page makes row() return null, and such rows are painted blank.
                return std::vector<VRELibraryEntry>();
            }
        });
    }
    current = delegate.panelCurrentEntry();
    // Has to follow the reset of pages, since the list asks getNumRows() here. The selection is
    // held as row numbers, which may now stand for other entries, so showEdited() comes after it.
    list.updateContent();
    list.repaint();
    showEdited();
    repaint();
}

// Compares first, so that the list is repainted only when the EDIT mark has to move.
void VRELibraryPanel::currentPatchDidChange() {
    const auto now = delegate.panelCurrentEntry();
    if (now == current) return;
    current = now;
    list.repaint();
}

// 0 stands for no known time, as for each row of a plain search.
int64_t VRELibraryPanel::savedAt(int row) const {
    return row >= 0 && size_t(row) < historyTimes.size() ? historyTimes[size_t(row)] : 0;
}

// Gives ids in row order, a bank's worth at most. Only the id is kept from each row, since asking
// for the next may drop the page the pointer leads into.
std::vector<int64_t> VRELibraryPanel::selectedEntries() {
    std::vector<int64_t> ids;
    const juce::SparseSet<int> rows = list.getSelectedRows();
    for (int r = 0; r < rows.getNumRanges() && ids.size() < synth_patch_bank_size; ++r) {
        const juce::Range<int> range = rows.getRange(r);
        for (int row = range.getStart(); row < range.getEnd() && ids.size() < synth_patch_bank_size; ++row)
            if (const VRELibraryEntry* entry = pages.row(row)) ids.push_back(entry->id);
    }
    return ids;
}

// The list counts in int, the library in int64_t; a larger total is cut instead of wrapping to a
// negative count.
int VRELibraryPanel::getNumRows() { return int(std::min<int64_t>(pages.total(), std::numeric_limits<int>::max())); }

namespace {
void paintStars(juce::Graphics& g, juce::Rectangle<float> area, int count, int filled, juce::Colour on,
                juce::Colour off) {
    // The smaller of the height and an equal share of the width, so that all stars fit.
    // RatingStars::mouseDown uses the same formula to find the star hit; change both together.
    const float size = std::min(area.getHeight(), area.getWidth() / float(count));
    for (int i = 0; i < count; ++i) {
        const auto cell = juce::Rectangle<float>(area.getX() + size * float(i), area.getY(), size, size).reduced(1.0f);
        juce::Path star;
        star.addStar(cell.getCentre(), 5, cell.getWidth() * 0.22f, cell.getWidth() * 0.5f);
        if (i < filled) {
            g.setColour(on);
            g.fillPath(star);
        } else {
            g.setColour(off);
            g.strokePath(star, juce::PathStrokeType(1.0f));
        }
    }
}
} // namespace

// entry stays valid to the end, because nothing below asks pages for another row.
void VRELibraryPanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) {
    const VRELibraryEntry* entry = pages.row(row);
    if (entry == nullptr) return;
    const bool isCurrent = current && *current == entry->id;
    if (selected) g.fillAll(findColour(VREColourId::accentLightColourId));
    const auto colour = VREColourSchemeColorFromPatchColor(entry->colour);

    // A square at the left end: in a row 34 high, less 6 on each side, it measures 22.
    const auto badge = juce::Rectangle<int>(0, 0, height, height).reduced(6).toFloat();
    g.setColour(VRELookAndFeelGetColorLight(colour));
    g.fillRoundedRectangle(badge, 2.0f);
    g.setColour(VRELookAndFeelGetColorDark(colour));
    g.drawRoundedRectangle(badge, 2.0f, 1.0f);
    if (entry->favourite) {
        // A favourite wears a star on its badge.
        juce::Path star;
        star.addStar(badge.getCentre(), 5, badge.getWidth() * 0.18f, badge.getWidth() * 0.42f);
        g.setColour(VRELookAndFeelGetColorDark(colour));
        g.fillPath(star);
    }

    const int left = height + 2;
    int right = width - 4;
    const juce::Colour secondary =
        findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::secondaryTextColourId);
    // The load on the right, then the mark of the patch being edited.
    g.setFont(juce::Font(11.0f));
    g.setColour(secondary);
    g.drawText(VRELibraryLoadText(entry->load), right - 40, 0, 40, height / 2 + 2, juce::Justification::centredRight);
    if (isCurrent) {
        const auto tag = juce::Rectangle<int>(right - 28, height / 2 + 2, 28, height / 2 - 5).toFloat();
        g.setColour(findColour(VREColourId::accentLightColourId));
        g.fillRoundedRectangle(tag, 2.0f);
        g.setColour(findColour(VREColourId::accentLightTextColourId));
        g.drawFittedText("EDIT", tag.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        g.setColour(findColour(VREColourId::accentDarkColourId));
        g.drawRoundedRectangle(tag, 2.0f, 1.0f);
    }
    // The load takes 40 pixels; two more keep the name clear of it.
    right -= 42;

    g.setColour(findColour(selected ? VREColourId::accentLightTextColourId : VREColourId::textColourId));
    g.setFont(juce::Font(14.0f, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.drawFittedText(juce::String::fromUTF8(entry->name.c_str()), left, 1, right - left, height / 2 + 1,
                     juce::Justification::centredLeft, 1);
    // Below the name: when it was saved (a slot's history) or its tags, and its rating.
    int lineRight = width - 34;
    // lineRight starts left of the EDIT mark, whose edge is at width - 32, so the stars keep their
    // place whether or not a row wears it. Three stars take 24 pixels and move lineRight 28 to the
    // left, which leaves the rest to the text.
    if (entry->rating > 0) {
        const float starSize = 8.0f;
        const auto area = juce::Rectangle<float>(float(lineRight) - starSize * float(entry->rating) - 2.0f,
                                                 float(height / 2) + 3.0f, starSize * float(entry->rating), starSize);
        // count equals filled, so rows show the stars earned without outlines for the others.
        paintStars(g, area, entry->rating, entry->rating, secondary, secondary);
        lineRight = int(area.getX()) - 2;
    }
    const std::string below = history ? VRELibraryTimeText(savedAt(row)) : VRELibraryTagsText(entry->tags);
    if (!below.empty()) {
        g.setFont(juce::Font(11.0f));
        g.setColour(secondary);
        g.drawFittedText(juce::String::fromUTF8(below.c_str()), left, height / 2, lineRight - left, height / 2 - 2,
                         juce::Justification::centredLeft, 1);
    }
    g.setColour(findColour(VREColourId::separatorColourId));
    g.fillRect(left, height - 1, width - left, 1);
}

void VRELibraryPanel::listBoxItemClicked(int row, const juce::MouseEvent& e) {
    if (e.mods.isPopupMenu()) showMenuForRow(row);
}

void VRELibraryPanel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&) { audition(row); }

void VRELibraryPanel::returnKeyPressed(int lastRowSelected) { audition(lastRowSelected); }

void VRELibraryPanel::selectedRowsChanged(int) { showEdited(); }

// Double click and Return both end here; a row whose entry cannot be had does nothing.
void VRELibraryPanel::audition(int row) {
    if (const VRELibraryEntry* entry = pages.row(row)) delegate.panelAudition(entry->id);
}

juce::var VRELibraryPanel::getDragSourceDescription(const juce::SparseSet<int>& rows) {
    std::vector<int64_t> ids;
    // Stops at a bank's worth because VRELibraryDraggedEntries refuses more: a larger selection
    // drags its first entries instead of nothing.
    for (int r = 0; r < rows.getNumRanges() && ids.size() < synth_patch_bank_size; ++r)
        for (int row = rows.getRange(r).getStart();
             row < rows.getRange(r).getEnd() && ids.size() < synth_patch_bank_size; ++row)
            if (const VRELibraryEntry* entry = pages.row(row)) ids.push_back(entry->id);
    // An empty var keeps the list from starting a drag.
    if (ids.empty()) return {};
    return VRELibraryDragDescription(ids);
}

juce::String VRELibraryPanel::getTooltipForRow(int row) {
    const VRELibraryEntry* entry = pages.row(row);
    if (entry == nullptr) return {};
    return juce::String::fromUTF8(entry->name.c_str()) +
           ": double click to audition, drag onto a bank row to store it there, right click for more";
}

void VRELibraryPanel::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails&) {
    delegate.panelDragDidStart();
}

void VRELibraryPanel::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) { delegate.panelDragDidEnd(); }

// ---------------------------------------------------------------------------
// Marks

bool VRELibraryPanel::mark(const std::function<bool(VRELibrary&)>& write) {
    // Common path of all marks: write is called at once on the open library and returns whether it
    // took effect. A database error counts as not written and its text goes to the status line.
    VRELibrary* library = delegate.panelLibrary();
    if (library == nullptr) return false;
    bool written = false;
    juce::String why;
    try {
        written = write(*library);
    } catch (const VRESqliteError& e) {
        why = juce::String::fromUTF8(e.what());
    }
    // Runs after a failure too, which sets the controls back to the stored values. The status is
    // set afterwards, since refresh() writes its own.
    refresh();
    if (!written) {
        status = "Not written" + (why.isEmpty() ? juce::String() : ": " + why);
        repaint();
    }
    return written;
}

// Capturing by reference is enough here and in the other setters, as mark() calls the function
// before it returns.
void VRELibraryPanel::setFavourite(int64_t id, bool on) {
    mark([&](VRELibrary& l) { return l.setFavourite(id, on); });
}

void VRELibraryPanel::setRating(int64_t id, int rating) {
    mark([&](VRELibrary& l) { return l.setRating(id, juce::jlimit(0, VRELibrary::ratingMax, rating)); });
}

// The minus is looked for before the "#", so "-#warm" removes warm, while "#-warm" adds a tag
// named -warm. What is empty after trimming is ignored.
void VRELibraryPanel::addOrRemoveTag(int64_t id, const juce::String& typed) {
    juce::String tag = typed.trim();
    const bool remove = tag.startsWithChar('-');
    if (remove) tag = tag.substring(1).trim();
    // A leading # as the list shows tags.
    if (tag.startsWithChar('#')) tag = tag.substring(1);
    if (tag.isEmpty()) return;
    const std::string t = tag.toStdString();
    mark([&](VRELibrary& l) { return remove ? l.removeTag(id, t) : l.addTag(id, t); });
}

void VRELibraryPanel::setNote(int64_t id, const juce::String& note) {
    const std::string n = note.toStdString();
    mark([&](VRELibrary& l) { return l.setNote(id, n); });
}

// Brings the strip in line with the selection. edited is set only when exactly one row is selected
// and its entry can be had; otherwise the strip is disabled and emptied.
void VRELibraryPanel::showEdited() {
    edited.reset();
    std::optional<VRELibraryEntry> entry;
    if (list.getNumSelectedRows() == 1)
        if (const VRELibraryEntry* e = pages.row(list.getSelectedRow(0))) {
            edited = e->id;
            // Copied, so the values below do not depend on the page staying in the cache.
            entry = *e;
        }
    const bool on = entry.has_value();
    favouriteButton.setEnabled(on);
    stars.setEnabled(on);
    tagField.setEnabled(on);
    noteField.setEnabled(on);
    // A notification would run onClick and write the value just read back to the library.
    favouriteButton.setToggleState(on && entry->favourite, juce::dontSendNotification);
    stars.setRating(on ? entry->rating : 0);
    // A note being typed stays as typed.
    if (!noteField.hasKeyboardFocus(true))
        noteField.setText(on ? juce::String::fromUTF8(entry->note.c_str()) : juce::String(), false);
    // Unlike the strip, making a bank works on any number of selected rows.
    makeBankButton.setEnabled(list.getNumSelectedRows() > 0);
}

void VRELibraryPanel::RatingStars::paint(juce::Graphics& g) {
    const auto on = findColour(VREColourId::accentDarkColourId);
    // Disabling fades only the outlines; showEdited() sets the rating to 0 then, so no star is
    // filled.
    const auto off = findColour(VREColourId::secondaryTextColourId).withAlpha(isEnabled() ? 1.0f : 0.4f);
    paintStars(g, getLocalBounds().toFloat(), VRELibrary::ratingMax, rating, on, off);
}

// With stars 16 wide, a click at x = 37 gives int(2.3) + 1, the third star; clicks past the last
// count as the last. Clicking the star that equals the rating clears it to 0.
void VRELibraryPanel::RatingStars::mouseDown(const juce::MouseEvent& e) {
    if (!isEnabled() || getWidth() <= 0) return;
    const float size = std::min(float(getHeight()), float(getWidth()) / float(VRELibrary::ratingMax));
    const int star = juce::jlimit(1, VRELibrary::ratingMax, int(float(e.x) / size) + 1);
    const int now = star == rating ? 0 : star;
    setRating(now);
    if (onChange) onChange(now);
}

// ---------------------------------------------------------------------------
// Menus

std::function<bool()> VRELibraryPanel::stillHere() {
    // Goes along with each menu, whose items capture this. The pointer turns null when the panel
    // is deleted, and it has to be tested first, since the second test reaches through it.
    juce::Component::SafePointer<VRELibraryPanel> alive(this);
    return [alive] { return alive != nullptr && alive->delegate.panelLibrary() != nullptr; };
}

// The ids are copied into the items, so they act on the selection as it was when the menu was
// built, even if a refresh changes the rows meanwhile.
void VRELibraryPanel::addMakeBankItems(juce::PopupMenu& menu) {
    const std::vector<int64_t> ids = selectedEntries();
    const juce::String what = ids.size() == 1 ? "the selected patch" : juce::String(int(ids.size())) + " patches";
    menu.addItem("Save " + what + " as Bank File...", !ids.empty(), false,
                 [this, ids] { delegate.panelSaveBank(ids); });
    // A negative current slot, like an empty selection, gives a run with count 0, and the item is
    // disabled under its general name.
    const VRELibrarySlotRun run = VRELibrarySlotRunFrom(delegate.panelCurrentSlot(), ids.size());
    juce::String send = "Send to Slots...";
    if (run.count > 0) send = "Send to " + juce::String(VRELibrarySlotRunText(run)).replace("slot", "Slot") + "...";
    const int first = run.first;
    // The delegate gets all ids, including those past the end of the bank; the item's text names
    // just the slots that hold patches.
    menu.addItem(send, !ids.empty() && run.count > 0, false,
                 [this, ids, first] { delegate.panelSendToSlots(ids, first); });
}

void VRELibraryPanel::showMakeBankMenu() {
    juce::PopupMenu menu;
    addMakeBankItems(menu);
    VREPopupMenuShow(menu, juce::PopupMenu::Options().withTargetComponent(&makeBankButton), stillHere());
}

void VRELibraryPanel::showMenuForRow(int row) {
    const VRELibraryEntry* shown = pages.row(row);
    if (shown == nullptr) return;
    // A copy, because addMakeBankItems() below asks pages for other rows, which may drop the page
    // shown leads into.
    const VRELibraryEntry entry = *shown;
    const int64_t id = entry.id;
    juce::PopupMenu menu;
    menu.addItem("Audition", [this, id] { delegate.panelAudition(id); });
    // The new state is fixed when the menu is built: the opposite of the one its tick shows.
    menu.addItem("Favourite", true, entry.favourite, [this, id, on = !entry.favourite] { setFavourite(id, on); });
    juce::PopupMenu rating;
    // Starts at 0, the choice that takes the rating away.
    for (int r = 0; r <= VRELibrary::ratingMax; ++r)
        rating.addItem(r == 0 ? juce::String("No rating") : juce::String(r) + (r == 1 ? " star" : " stars"), true,
                       entry.rating == r, [this, id, r] { setRating(id, r); });
    menu.addSubMenu("Rating", rating);
    juce::PopupMenu tags;
    for (const std::string& tag : entry.tags) {
        const juce::String t = juce::String::fromUTF8(tag.c_str());
        // The minus in front sends it down the same way as a removal typed into the tag field.
        tags.addItem("#" + t, [this, id, t] { addOrRemoveTag(id, "-" + t); });
    }
    menu.addSubMenu("Remove Tag", tags, !entry.tags.empty());
    // Typing goes to the strip at the foot, for this result alone.
    auto editIn = [this, row](juce::TextEditor& field) {
        // field refers to one of the panel's own editors, so the inner function may use it after
        // editIn has returned.
        return [this, row, &field] {
            list.selectRow(row);
            // Has to come before the focus moves: showEdited() does not fill a note field that has
            // it.
            showEdited();
            field.grabKeyboardFocus();
        };
    };
    menu.addItem("Add Tag...", editIn(tagField));
    menu.addItem("Edit Note...", editIn(noteField));
    menu.addSeparator();
    // These act on the selected rows, whichever row the menu was opened on.
    addMakeBankItems(menu);
    VREPopupMenuShow(menu, {}, stillHere());
}

void VRELibraryPanel::showHistoryOfCurrentSlot() {
    const int slot = delegate.panelCurrentSlot();
    if (slot < 0) return;
    // Slot 11 is typed as "slot:12", so the user sees the search and can change it.
    search.setText("slot:" + juce::String(slot + 1), true);
    // Setting a text the field already holds announces no change, so the direct call makes sure
    // that new saves are read.
    refresh();
}

void VRELibraryPanel::resized() {
    // The last pixel column stays free for the separator that paint() draws there.
    auto area = getLocalBounds().withTrimmedRight(1);
    auto header = area.removeFromTop(headerHeight);
    // Half of what is left of the header; the history button gets the other half.
    bankButton.setBounds(header.removeFromLeft(header.getWidth() / 2).reduced(3));
    historyButton.setBounds(header.reduced(3));
    search.setBounds(area.removeFromTop(searchHeight).reduced(3, 1));
    auto statusRow = area.removeFromTop(statusHeight);
    // paint() leaves out the same 86 pixels at the end of the status text; the two numbers go
    // together.
    makeBankButton.setBounds(statusRow.removeFromRight(86).reduced(2, 1));
    // Taken from the bottom before the list gets its bounds, so in a low panel the list shrinks
    // and the strip keeps its height.
    auto strip = area.removeFromBottom(stripHeight).reduced(3, 2);
    auto marks = strip.removeFromTop(stripRowHeight);
    favouriteButton.setBounds(marks.removeFromLeft(marks.getWidth() / 2));
    stars.setBounds(marks.removeFromRight(5 * 16).withSizeKeepingCentre(5 * 16, 16));
    tagField.setBounds(strip.removeFromTop(stripRowHeight).reduced(0, 1));
    noteField.setBounds(strip.removeFromTop(stripRowHeight).reduced(0, 1));
    // Last, as the list gets whatever the rows above and the strip below have left.
    list.setBounds(area);
}

void VRELibraryPanel::paint(juce::Graphics& g) {
    g.fillAll(findColour(VREColourId::backgroundColourId));
    g.setColour(findColour(VREColourId::separatorColourId));
    g.fillRect(getWidth() - 1, 0, 2, getHeight());
    // The line along the top edge of the strip.
    g.fillRect(0, getHeight() - stripHeight, getWidth(), 1);
    g.setColour(findColour(VREColourId::secondaryTextColourId));
    g.setFont(juce::Font(12.0f));
    // Starts below the header and the search field, at 28 + 26 = 54, where resized() sets the
    // status row aside.
    g.drawText(status, 6, headerHeight + searchHeight, getWidth() - 12 - 86, statusHeight,
               juce::Justification::centredLeft, true);
}

// These widgets hold copies of the colours, which have to be set again when the scheme changes;
// paint() looks its own up each time it draws.
void VRELibraryPanel::lookAndFeelChanged() {
    for (juce::TextEditor* field : {&search, &tagField, &noteField}) {
        field->setColour(juce::TextEditor::backgroundColourId, findColour(VREColourId::fieldColourId));
        field->setColour(juce::TextEditor::textColourId, findColour(VREColourId::textColourId));
        field->setColour(juce::TextEditor::outlineColourId, findColour(VREColourId::outlineColourId));
    }
    favouriteButton.setColour(juce::ToggleButton::textColourId, findColour(VREColourId::textColourId));
    favouriteButton.setColour(juce::ToggleButton::tickColourId, findColour(VREColourId::textColourId));
    list.setColour(juce::ListBox::backgroundColourId, findColour(VREColourId::backgroundColourId));
    repaint();
}

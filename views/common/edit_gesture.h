#pragma once
// One edit gesture of a widget (a drag, a held arrow, a held key): everything pushed while it
// lives is one undo step, and one that pushes nothing makes none. It ends when it goes, so a
// widget destroyed, hidden or disabled mid-gesture cannot leave the editor grouping edits.

#include "views/editor_interface.h"

class VREEditGesture {
public:
    explicit VREEditGesture(VREEditor& e) : editor(e) { editor.beginEditGesture(); }
    ~VREEditGesture() { editor.endEditGesture(); }

    VREEditGesture(const VREEditGesture&) = delete;
    VREEditGesture& operator=(const VREEditGesture&) = delete;

private:
    VREEditor& editor;
};

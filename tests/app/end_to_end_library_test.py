#!/usr/bin/env python3
"""The real editor's patch library against velorin-devicesim, driven as a user would with keys
and the mouse.

1. A folder of patch files (with a subfolder and a file that is no patch) is imported into the
   library through the File menu's "Import Folder into Library..." (opened with the mouse,
   chosen with the keys) and the folder chooser; the end says how many were added and skipped.
2. Ctrl+L shows the Library panel with the keys in its search field; a search is typed.
3. The one result left is dragged with the mouse onto a row of the bank list (which comes
   over the panel while a result is dragged), the question is answered with Return, and the
   device's bank file must then hold that patch, sound and name, in that slot.

The patches are the device's own random sounds under new names, read from its bank file once
a first save has written it. Where things are on the screen comes from the window's position
and the frame's fixed layout.

usage: end_to_end_library_test.py EDITOR DEVICESIM
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # the shared module is imported from the source tree

from e2e_support import PARAMS_AT, Rig, bank_entries, find_window, main_for, name_of, read_slot, window_geometry, xdotool

LABEL = "end_to_end_library_test"
RANDOM_PATCHES = 20

# The frame's fixed layout (views/frame, views/library), in pixels.
MENU_BAR = 24
FILE_MENU_AT = (18, 12)  # "File" in the menu bar
BANK_HEADER = 28
BANK_ROW = 22
PANEL_ROWS_AT = 28 + 26 + 20  # header, search field, status line
RESULT_ROW = 34
TARGET_SLOT = 15  # from 0; on screen without scrolling

NAMES = {10: "Lib Amber", 11: "Lib Birch", 12: "Lib Cedar", 13: "Other Dune"}
SEARCH = "cedar"
CHOSEN = 12


def editor_area(window):
    x, y, w, h = window_geometry(window)
    return x, y + MENU_BAR, w, h - MENU_BAR


def renamed(record, name):
    encoded = name.encode("ascii")
    return encoded + b"\0" * (17 - len(encoded)) + record[17:]


def patch_file(record):
    return b"P\x01" + record + b"\x80" * 45


def write_patches(rig, folder):
    """Patch files of the device's slots 10 to 13 under new names, one in a subfolder, and a
    file that is no patch."""
    records = wait_bank(rig)
    os.makedirs(os.path.join(folder, "sub"))
    for slot, name in NAMES.items():
        where = folder if slot % 2 == 0 else os.path.join(folder, "sub")
        with open(os.path.join(where, name.replace(" ", "-") + ".velorin-patch"), "wb") as f:
            f.write(patch_file(renamed(records[slot], name)))
    with open(os.path.join(folder, "notes.syx"), "wb") as f:
        f.write(b"not a patch")
    return records


def wait_bank(rig):
    """The device's bank as its file holds it; a save of the current patch writes the file."""
    rig.save_and_read(0, None)
    return rig.wire.until(lambda: bank_entries(rig.bank), "the device's bank file")


def import_folder(rig, folder):
    wire, check = rig.wire, rig.check
    x, y, _, _ = window_geometry(rig.window)
    xdotool("windowfocus", "--sync", rig.window)
    xdotool("mousemove", x + FILE_MENU_AT[0], y + FILE_MENU_AT[1], "click", 1)
    wire.pump(0.5)
    # From the foot of the File menu: Close Window, Keep every patch, Import Folder.
    for _ in range(3):
        xdotool("key", "Up")
        wire.pump(0.1)
    xdotool("key", "Return")
    chooser = wire.until(lambda: find_window("Import folder into library"), "the folder chooser")
    cx, cy, cw, ch = window_geometry(chooser)
    xdotool("windowfocus", "--sync", chooser)
    xdotool("mousemove", cx + cw // 2, cy + ch - 63, "click", 1)  # the file-name box, at the dialog's foot
    time.sleep(0.2)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "10", folder)
    xdotool("key", "Return")  # goes into the folder
    wire.pump(0.5)
    xdotool("mousemove", cx + cw - 59, cy + ch - 25, "click", 1)  # Open, at the dialog's lower right
    done = wire.until(lambda: find_window("Import finished"), "the end of the import", 30)
    check("the folder chosen is imported and the end is told", done is not None)
    xdotool("windowfocus", "--sync", done)
    xdotool("key", "Return")
    wire.until(lambda: find_window("Import finished") is None, "the message to close")


def drag(start, end, rest_s=0.4):
    (x0, y0), (x1, y1) = start, end
    xdotool("mousemove", x0, y0)
    time.sleep(0.1)
    xdotool("mousedown", 1)
    time.sleep(0.1)
    steps = max(12, int(max(abs(x1 - x0), abs(y1 - y0)) / 6))
    chain = []
    for i in range(1, steps + 1):
        chain += ["mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, "sleep", "0.02"]
    xdotool(*chain)
    time.sleep(rest_s)
    xdotool("mouseup", 1)


def search_and_drag(rig, records):
    wire, check = rig.wire, rig.check
    before = read_slot(rig.bank, TARGET_SLOT)
    rig.press("ctrl+l")
    wire.pump(0.5)
    xdotool("type", "--delay", "30", SEARCH)
    wire.pump(0.6)
    x, y, _, _ = editor_area(rig.window)
    start = (x + 100, y + PANEL_ROWS_AT + RESULT_ROW // 2)
    end = (x + 100, y + BANK_HEADER + TARGET_SLOT * BANK_ROW + BANK_ROW // 2)
    drag(start, end)
    question = wire.until(lambda: find_window("Store patch"), "the question")
    xdotool("windowfocus", "--sync", question)
    xdotool("key", "Return")
    expected = renamed(records[CHOSEN], NAMES[CHOSEN])
    stored = wire.until(lambda: (lambda r: r if r is not None and r != before and name_of(r) == NAMES[CHOSEN] else None)(
        read_slot(rig.bank, TARGET_SLOT)), "the slot to be stored", 20)
    check(f"the result found by '{SEARCH}' and dropped on slot {TARGET_SLOT + 1} is stored there under its name",
          name_of(stored) == NAMES[CHOSEN])
    check("the stored sound is the imported patch's, byte for byte", stored[PARAMS_AT:] == expected[PARAMS_AT:])
    others = bank_entries(rig.bank)
    check("no other slot changed", all(others[i] == records[i] for i in range(200) if i != TARGET_SLOT and i != 0))


def run(folder, editor, devicesim, *options):
    # The library lives in the test's folder, whatever the environment says.
    os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
    patches = os.path.join(folder, "patches")
    os.makedirs(patches)
    rig = Rig(editor, devicesim, folder, ["--random-patches", RANDOM_PATCHES])
    try:
        rig.wait_ready(LABEL)
        records = write_patches(rig, patches)
        import_folder(rig, patches)
        search_and_drag(rig, records)
        return all(rig.results) and len(rig.results) > 0
    finally:
        rig.close()


if __name__ == "__main__":
    sys.exit(main_for(LABEL, run, sys.argv[1:]))

#!/usr/bin/env python3
"""The real editor against velorin-devicesim on FIFOs: an edited patch is never left silently.

A knob is turned with the mouse, the window's title and the bank row mark the patch "*", a
click on another bank row asks "Save changes to 'NAME'?", and Return (Save) stores the edit
into the slot before the editor moves on: the device's bank file (--bank) holds the edit.

usage: end_to_end_leave_test.py EDITOR DEVICESIM [--screenshots FOLDER]
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree

from e2e_support import (PARAMS_AT, SAVE, SELECT, Rig, Screen, find_window, main_for, name_of, read_slot,
                         window_geometry, xdotool)

LABEL = "end_to_end_leave_test"
# Where things are in the window (its first size, the menu bar included), in pixels.
FINE_KNOB = (678, 185)  # OSC1 FINE, in the oscillators column
BANK_ROW_1_Y = 62  # the middle of the first bank row
BANK_ROW_HEIGHT = 22
BANK_ROW_X = 60


def window_title(window):
    return xdotool("getwindowname", window)


def turn_knob(window, at, pixels):
    """A vertical drag on the knob at `at` (window coordinates): upwards turns it up."""
    x, y, _, _ = window_geometry(window)
    x0, y0 = x + at[0], y + at[1]
    chain = ["mousemove", x0, y0, "sleep", "0.1", "mousedown", "1"]
    for i in range(1, 11):
        chain += ["mousemove", x0, y0 - pixels * i // 10, "sleep", "0.02"]
    chain += ["sleep", "0.2", "mouseup", "1"]
    xdotool(*chain)


def run(folder, editor, devicesim, *options):
    shots = None
    if options[:1] == ("--screenshots",) and len(options) == 2:
        shots = os.path.abspath(options[1])
        os.makedirs(shots, exist_ok=True)
    rig = Rig(editor, devicesim, folder)
    try:
        rig.wait_ready(LABEL)
        wire, bank, check = rig.wire, rig.bank, rig.check
        original = rig.save_and_read(0, None)
        check("Ctrl+S makes the device write its bank", original is not None)
        check("the title names the unedited patch without a mark",
              window_title(rig.window) == f"001 {name_of(original)} - Velorin Editor")

        m = wire.mark()
        turn_knob(rig.window, FINE_KNOB, 40)
        wire.until(lambda: any(p[0] < 0x40 for p in wire.payloads[m:]), "the knob's edit")
        rig.ready_again(m)
        title = window_title(rig.window)
        check(f"the title marks the edited patch ({title!r})", title == f"001 {name_of(original)}* - Velorin Editor")
        if shots:
            Screen().save_png(os.path.join(shots, "modified-mark.png"))

        m = wire.mark()
        x, y, _, _ = window_geometry(rig.window)
        xdotool("mousemove", x + BANK_ROW_X, y + BANK_ROW_1_Y + 2 * BANK_ROW_HEIGHT, "click", "1")
        question = wire.until(lambda: find_window("Unsaved changes"), "the question")
        wire.pump(0.5)
        check("nothing is sent while the question is open",
              wire.count(SAVE, m) == 0 and not any(p[0] == SELECT for p in wire.payloads[m:]))
        if shots:
            Screen().save_png(os.path.join(shots, "save-question.png"))
        xdotool("windowfocus", "--sync", question)
        xdotool("key", "Return")

        wire.until(lambda: wire.count(SAVE, m) == 1, "the save")
        wire.until(lambda: any(p[:2] == bytes([SELECT, 2]) for p in wire.payloads[m:]), "the selection of slot 3")
        saves_first = [p[0] for p in wire.payloads[m:] if p[0] in (SAVE, SELECT)][0] == SAVE
        check("the save goes out before the selection", saves_first)
        rig.ready_again(wire.mark())
        stored = read_slot(bank, 0)
        check("the device's bank file holds the edit in slot 1",
              stored[PARAMS_AT:] != original[PARAMS_AT:] and name_of(stored) == name_of(original))
        title = window_title(rig.window)
        check(f"the editor is on slot 3, unmarked ({title!r})", title.startswith("003 ") and "*" not in title)
        return all(rig.results)
    finally:
        rig.close()


if __name__ == "__main__":
    sys.exit(main_for(LABEL, run, sys.argv[1:]))

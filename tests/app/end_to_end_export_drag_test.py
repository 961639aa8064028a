#!/usr/bin/env python3
"""The real editor against velorin-devicesim, driven as a user would with keys and the mouse.

1. Ctrl+Shift+E exports the bank: the file chooser comes first and nothing goes to the device
   until it is answered (Escape sends nothing at all). It is answered by clicking its file-name
   box, typing a path without the extension and pressing Return twice (the first Return only
   takes the folder from the path); then the progress window shows over the editor while the
   entries come in (its Cancel button, clicked, ends a first export at once and writes nothing)
   and goes away at the end. The written file, with the bank's extension added, must hold the
   device's bank, entry for entry.
2. The first modulator's title bar is dragged with the mouse onto the title bar of the third
   (its upper half): the module lands second. Then the same module is dragged below the
   column's bottom edge, where the column scrolls to its end, and dropped on the lower half of
   the last modulator: it lands last. After each drop Ctrl+S stores the patch, and the
   device's saved patch must show the modulators in the new order.

Where things are on the screen comes from the window's position and the frame's fixed layout;
the module title bars inside the column are found in a screenshot (20-pixel bands of one
accent colour).

usage: end_to_end_export_drag_test.py EDITOR DEVICESIM TOOL [--screenshot PNG]
  TOOL: velorin-tool (for the patch layout); --screenshot keeps a picture of the progress window.
"""
import json
import os
import subprocess
import sys
import time
from collections import Counter

sys.dont_write_bytecode = True  # the shared module is imported from the source tree

from e2e_support import (BANK_BEGIN, BANK_END, BANK_READ, PARAMS_AT, Rig, Screen, bank_entries, find_window,
                         main_for, name_of, window_geometry, xdotool)

LABEL = "end_to_end_export_drag_test"
NON_EMPTY = 20  # the device's first entries hold patches, the others are empty and travel in runs

# The frame's fixed layout (app/frame_layout.h, views/modules/module_layout.h, the look and
# feel's menu bar), in pixels.
MENU_BAR = 24
STATUS_BAR = 24
BANK_COLUMN = 194
TOP_STRIP = 80
MAPPING_STRIP = 146
COLUMN_WIDTH = 264
COLUMN_HEAD = 24 + 20  # title and shortcut buttons
MODULATOR_COLUMN = 3
TITLEBAR = 20
PROGRESS_SIZE = (350, 130)  # centred over the editor
CANCEL_AT = (85, 101)  # the middle of its Cancel button, where the alert window lays it out


def editor_area(window):
    """The editor screen's rectangle (below the menu bar) on the screen."""
    x, y, w, h = window_geometry(window)
    return x, y + MENU_BAR, w, h - MENU_BAR


def modulator_viewport(window):
    """The scrolling part of the modulators column: (x, y, width, height) on the screen."""
    x, y, w, h = editor_area(window)
    columns_height = h - STATUS_BAR - TOP_STRIP - MAPPING_STRIP
    return (x + BANK_COLUMN + MODULATOR_COLUMN * COLUMN_WIDTH, y + TOP_STRIP + COLUMN_HEAD, COLUMN_WIDTH - 1,
            columns_height - COLUMN_HEAD)


def saturated(colour):
    return max(colour) - min(colour) > 40


def progress_window_rect(window):
    x, y, w, h = editor_area(window)
    pw, ph = PROGRESS_SIZE
    return x + (w - pw) // 2, y + (h - ph) // 2, pw, ph


def progress_window_shown(screen, window):
    """The progress window is an accent-coloured box of fixed size centred over the editor: a
    ring just inside its edge is one colour, which the editor's contents never are there."""
    x0, y0, pw, ph = progress_window_rect(window)
    inset = 8  # clear of the outline, and of a few pixels of difference in size
    x0, y0, x1, y1 = x0 + inset, y0 + inset, x0 + pw - inset, y0 + ph - inset
    ring = (screen.row(y0, x0, x1) + screen.row(y1 - 1, x0, x1) + [screen.pixel(x0, v) for v in range(y0, y1)] +
            [screen.pixel(x1 - 1, v) for v in range(y0, y1)])
    colour, n = Counter(ring).most_common(1)[0]
    return n >= 0.99 * len(ring) and saturated(colour)


def title_bars(screen, viewport):
    """Tops (screen y) of the module title bars wholly shown in the viewport: 20-row bands of one
    accent colour across the right part of the module, where no title text reaches (a band cut
    by an edge of the viewport is shorter)."""
    vx, vy, vw, vh = viewport
    x0, x1 = vx + 150, vx + vw - 40  # left of a scroll bar
    tops, run_start, run_colour = [], None, None
    for y in range(vy, vy + vh + 1):
        colour = None
        if y < vy + vh:
            row = screen.row(y, x0, x1)
            if row.count(row[0]) == len(row) and saturated(row[0]):
                colour = row[0]
        if colour != run_colour:
            if run_colour is not None and y - run_start == TITLEBAR:
                tops.append(run_start)
            run_start, run_colour = y, colour
    return tops


def drag(start, end, rest_s=0.3):
    """A left-button drag with the mouse: press, move in small steps, rest, release."""
    (x0, y0), (x1, y1) = start, end
    xdotool("mousemove", x0, y0)
    time.sleep(0.1)
    xdotool("mousedown", 1)
    time.sleep(0.1)
    steps = max(8, int(max(abs(x1 - x0), abs(y1 - y0)) / 6))
    chain = []
    for i in range(1, steps + 1):
        chain += ["mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, "sleep", "0.015"]
    xdotool(*chain)
    time.sleep(rest_s)


def section_layout(tool, section_id):
    """(offset, bytes per instance, instances) of a section of the patch parameters."""
    metapatch = json.loads(subprocess.run([tool, "metapatch"], check=True, capture_output=True, text=True).stdout)
    section = next(s for s in metapatch["sections"] if s["id"] == section_id)
    return section["offset"], section["bytes"], section["instances"]


def instances(record, layout):
    offset, size, count = layout
    at = PARAMS_AT + offset
    return [record[at + i * size:at + (i + 1) * size] for i in range(count)]


def moved(blobs, source, target):
    out = list(blobs)
    out.insert(target, out.pop(source))
    return out


def wait_progress_window(rig):
    """The first screen that shows the progress window."""
    return rig.wire.until(lambda: (lambda s: s if progress_window_shown(s, rig.window) else None)(Screen()),
                          "the progress window")


def answer_chooser(rig, chooser, path):
    """Types path into the save chooser's file-name box and saves."""
    x, y, w, h = window_geometry(chooser)
    xdotool("windowfocus", "--sync", chooser)
    xdotool("mousemove", x + w // 2, y + h - 63, "click", 1)  # the file-name box, at the dialog's foot
    time.sleep(0.2)
    xdotool("type", "--delay", "10", path)
    xdotool("key", "Return")  # takes the folder from the path, leaves the name
    rig.wire.pump(0.3)
    xdotool("key", "Return")  # saves


def open_export_chooser(rig, m):
    """Ctrl+Shift+E: the chooser comes, and no bank traffic before it is answered."""
    wire, check = rig.wire, rig.check
    rig.press("ctrl+shift+e")
    chooser = wire.until(lambda: find_window("Export bank"), "the Export bank chooser", 20)
    wire.pump(1.0)
    check("Export Bank asks for the file before it fetches anything", wire.count(BANK_BEGIN, m) == 0)
    return chooser


def cancel_export(rig):
    """Escape in the chooser sends nothing; Cancel, clicked with the mouse while the entries come
    in, ends the export at once: the device is told, the progress window goes, nothing is written."""
    wire, check = rig.wire, rig.check
    m = wire.mark()
    chooser = open_export_chooser(rig, m)
    xdotool("windowfocus", "--sync", chooser)
    xdotool("key", "Escape")
    wire.until(lambda: find_window("Export bank") is None, "the chooser to close")
    wire.pump(1.0)
    check("a chooser closed with Escape sends nothing", wire.count(BANK_BEGIN, m) == 0)

    out = os.path.join(rig.folder, "cancelled.velorin-bank")
    answer_chooser(rig, open_export_chooser(rig, m), out)
    wire.until(lambda: wire.count(BANK_BEGIN, m) >= 1, "the start of the bank export")
    wait_progress_window(rig)
    x0, y0, _, _ = progress_window_rect(rig.window)
    xdotool("mousemove", x0 + CANCEL_AT[0], y0 + CANCEL_AT[1], "click", 1)
    wire.until(lambda: wire.count(BANK_END, m) == 1, "the end of the cancelled export")
    reads = wire.count(BANK_READ, m)
    rig.ready_again(wire.mark())
    wire.pump(1.0)
    check(f"Cancel in the progress window ends the export after {reads} of {NON_EMPTY + 1} reads, writing nothing",
          reads <= NON_EMPTY and not os.path.exists(out))
    check("the progress window is gone after Cancel", not progress_window_shown(Screen(), rig.window))


def export_bank(rig, screenshot):
    wire, check = rig.wire, rig.check
    typed = os.path.join(rig.folder, "exported")
    out = typed + ".velorin-bank"
    m = wire.mark()
    answer_chooser(rig, open_export_chooser(rig, m), typed)
    wire.until(lambda: find_window("Export bank") is None, "the chooser to close")
    started = time.time()
    wire.until(lambda: wire.count(BANK_BEGIN, m) >= 1, "the start of the bank export")

    shown = wait_progress_window(rig)
    check("the progress window shows during the export", shown is not None)
    if screenshot:
        shown.save_png(screenshot)

    written = wire.until(lambda: bank_entries(out), "the exported file", 60)
    seconds = time.time() - started
    check(f"the export ends and writes the chosen file with the extension added ({seconds:.1f} s, "
          f"{wire.count(BANK_READ, m)} reads)", wire.count(BANK_END, m) == 1 and not os.path.exists(typed))
    rig.ready_again(wire.mark())
    check("the progress window is gone after the export", not progress_window_shown(Screen(), rig.window))

    device = wire.until(lambda: bank_entries(rig.bank), "the device's bank file")
    check("the exported file holds the device's bank, entry for entry", written == device)
    names = [name_of(e) for e in written]
    check(f"the bank compared holds {NON_EMPTY} patches and {200 - NON_EMPTY} empty entries",
          all(n != "(empty)" for n in names[:NON_EMPTY]) and all(n == "(empty)" for n in names[NON_EMPTY:]))


def drag_modulators(rig, tool):
    check = rig.check
    layout = section_layout(tool, "mod")
    original = rig.save_and_read(0, None)
    mods = instances(original, layout)
    check("the patch has a modulator in the first slot and none in the next three",
          mods[0] != mods[1] and mods[1] == mods[2] == mods[3])

    # The first modulator's title bar onto the third's: its upper half, so "before the third",
    # which for a module from above is the second place.
    viewport = modulator_viewport(rig.window)
    xdotool("windowfocus", "--sync", rig.window)
    tops = title_bars(Screen(), viewport)
    check(f"the modulators' title bars are found ({len(tops)} shown)", len(tops) >= 4 and tops[0] == viewport[1])
    if len(tops) < 4:
        return
    grab_x = viewport[0] + 180
    drag((grab_x, tops[0] + 10), (grab_x, tops[2] + 10))
    xdotool("mouseup", 1)
    rig.wire.pump(0.5)
    first = rig.save_and_read(0, original)
    check("a title bar dropped on the third modulator's title bar puts the module second",
          instances(first, layout) == moved(mods, 0, 1))

    # Now the module is second. Dragged below the column's edge, the column scrolls while the
    # pointer stays there (the title bar repeats the drag); shaking the pointer there hurries it
    # to the end. Back inside, the lower half of the last modulator is just above the edge.
    tops = title_bars(Screen(), viewport)
    vx, vy, vw, vh = viewport
    below = vy + vh + 8
    drag((grab_x, tops[1] + 10), (grab_x, below), rest_s=0.1)
    shake = []
    for _ in range(60):
        shake += ["mousemove", grab_x, below + 1, "sleep", "0.02", "mousemove", grab_x, below, "sleep", "0.02"]
    xdotool(*shake)
    rig.wire.pump(1.0)
    xdotool("mousemove", grab_x, vy + vh - 20, "sleep", "0.1", "mousemove", grab_x, vy + vh - 12)
    rig.wire.pump(0.4)
    xdotool("mouseup", 1)
    rig.wire.pump(0.5)
    last = rig.save_and_read(0, first)
    count = layout[2]
    check("dragged past the column's edge it scrolls; dropped on the last modulator's lower half it lands last",
          instances(last, layout) == moved(instances(first, layout), 1, count - 1))


def run(folder, editor, devicesim, tool, *options):
    screenshot = None
    if options[:1] == ("--screenshot",) and len(options) == 2:
        screenshot = os.path.abspath(options[1])
    rig = Rig(editor, devicesim, folder, ["--random-patches", NON_EMPTY])
    try:
        rig.wait_ready(LABEL)
        cancel_export(rig)
        export_bank(rig, screenshot)
        drag_modulators(rig, tool)
        return all(rig.results) and len(rig.results) > 0
    finally:
        rig.close()


if __name__ == "__main__":
    sys.exit(main_for(LABEL, run, sys.argv[1:]))

#!/usr/bin/env python3
"""The real editor against velorin-devicesim as two processes on FIFOs, driven by keys.

The editor's outgoing bytes pass through this script on their way to the device, so the
test sees every message the device receives. First the editor must reach the ready state
(only a ready editor polls snapshots and sends keep-alives); then keys typed into its window
with xdotool must produce the expected messages, and after each save the device's bank file
(--bank) must hold what the editor showed.

usage: end_to_end_test.py EDITOR DEVICESIM
"""
import sys

sys.dont_write_bytecode = True  # the shared module is imported from the source tree

from e2e_support import CHUNK, NAME, PARAMS_AT, RECORD_SIZE, SELECT, Rig, main_for, name_of, read_slot, xdotool


def run(folder, editor, devicesim):
    rig = Rig(editor, devicesim, folder)
    try:
        rig.wait_ready("end_to_end_test")
        wire, bank, press, check = rig.wire, rig.bank, rig.press, rig.check
        ready_again, save_and_read = rig.ready_again, rig.save_and_read

        # The unchanged patch first: the device writes its bank file.
        original = save_and_read(0, None)
        check("Ctrl+S makes the device write its bank", original is not None and len(original) == RECORD_SIZE)

        # Randomize: the whole patch goes out in chunks; the name stays.
        m = wire.mark()
        press("ctrl+shift+n")
        wire.until(lambda: wire.count(CHUNK, m) >= 1, "the randomized patch")
        ready_again(m)
        check("Ctrl+Shift+N sends the whole patch and no name", wire.count(NAME, m) == 0)
        randomized = save_and_read(0, original)
        check("Ctrl+S stores the randomized patch", randomized[17:] != original[17:] and
              name_of(randomized) == name_of(original))

        # Undo: the whole patch and the name go out; saved, the slot is what it was.
        m = wire.mark()
        press("ctrl+z")
        wire.until(lambda: wire.count(CHUNK, m) >= 1 and wire.count(NAME, m) == 1, "the undone patch")
        ready_again(m)
        check("Ctrl+Z then Ctrl+S restores the original slot", save_and_read(0, randomized) == original)

        # Redo brings the randomized patch back.
        m = wire.mark()
        press("ctrl+shift+z")
        wire.until(lambda: wire.count(CHUNK, m) >= 1 and wire.count(NAME, m) == 1, "the redone patch")
        ready_again(m)
        check("Ctrl+Shift+Z then Ctrl+S stores the randomized patch again", save_and_read(0, original) == randomized)

        # Ctrl+R on the editor screen opens the rename prompt.
        m = wire.mark()
        press("ctrl+r")
        prompt = xdotool("search", "--sync", "--name", "^Rename patch 1$").split()[0]
        xdotool("windowfocus", "--sync", prompt)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", "Keys~ E2E")  # the tilde is not a name character
        xdotool("key", "Return")
        wire.until(lambda: wire.count(NAME, m) == 1, "the new name")
        sent_name = [p for p in wire.payloads[m:] if p[0] == NAME][0][1:]
        check(f"the prompt's name reaches the device ({sent_name!r})", sent_name.split(b"\0")[0] == b"Keys E2E")
        renamed = save_and_read(0, randomized)
        check("Ctrl+R renames the patch on the device", name_of(renamed) == "Keys E2E")
        check("renaming keeps the parameters", renamed[17:] == randomized[17:])

        # Copy the patch as text before leaving it.
        press("ctrl+shift+c")
        wire.pump(0.3)

        # Next patch: the device is asked for slot 1; reset there and save.
        m = wire.mark()
        press("ctrl+Down")
        wire.until(lambda: any(p[:2] == bytes([SELECT, 1]) for p in wire.payloads[m:]), "the patch selection")
        ready_again(m)
        slot1 = read_slot(bank, 1)
        m = wire.mark()
        press("ctrl+shift+r")
        wire.until(lambda: wire.count(CHUNK, m) >= 1 and wire.count(NAME, m) == 1, "the reset patch")
        ready_again(m)
        reset = save_and_read(1, slot1)
        check("Ctrl+Down, Ctrl+Shift+R, Ctrl+S store the initial patch in slot 2", reset != slot1)
        check("slot 1 keeps its new name", name_of(read_slot(bank, 0)) == "Keys E2E")

        # Paste Patch: slot 1's patch from the clipboard, name and parameters.
        m = wire.mark()
        press("ctrl+shift+v")
        wire.until(lambda: wire.count(CHUNK, m) >= 1 and wire.count(NAME, m) == 1, "the pasted patch")
        ready_again(m)
        pasted = save_and_read(1, reset)
        # A paste brings every byte into its type's range: a random patch may hold 0 resonator
        # voices (the random patch does so on purpose), which a paste stores as the minimum, 1.
        clamped = [i for i in range(len(renamed)) if pasted[i] != renamed[i]]
        check("Ctrl+Shift+C, Ctrl+Shift+V, Ctrl+S copy slot 1 into slot 2",
              all(renamed[i] == 0 and pasted[i] == 1 for i in clamped) and len(clamped) <= 1)

        # Ctrl+M: no mutation drawn yet, so a new one; saved, the slot holds it under its name.
        m = wire.mark()
        press("ctrl+m")
        wire.pump(0.3)
        ready_again(m)
        mutated = save_and_read(1, pasted)
        check("Ctrl+M, Ctrl+S store a mutation of the patch",
              mutated[PARAMS_AT:] != pasted[PARAMS_AT:] and name_of(mutated) == name_of(pasted))
        # Ctrl+Z takes the whole mutation back in one step.
        m = wire.mark()
        press("ctrl+z")
        wire.pump(0.3)
        ready_again(m)
        check("Ctrl+Z, Ctrl+S restore the patch from before the mutation", save_and_read(1, mutated) == pasted)
        return all(rig.results)
    finally:
        rig.close()


if __name__ == "__main__":
    sys.exit(main_for("end_to_end_test", run, sys.argv[1:3]))

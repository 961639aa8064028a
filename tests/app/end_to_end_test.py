#!/usr/bin/env python3
"""The real editor against velorin-devicesim as two processes on FIFOs, driven by keys.

The editor's outgoing bytes pass through this script on their way to the device, so the
test sees every message the device receives. First the editor must reach the ready state
(only a ready editor polls snapshots and sends keep-alives); then keys typed into its window
with xdotool must produce the expected messages, and after each save the device's bank file
(--bank) must hold what the editor showed.

usage: end_to_end_test.py EDITOR DEVICESIM
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

KEEP_ALIVE = b"\xF0\x71\xF7"
CHUNK, SELECT, SAVE, SNAPSHOT, NAME = 0x80, 0x83, 0x84, 0x86, 0x87
RECORD_SIZE = 977
TIMEOUT_S = 30
STEP_TIMEOUT_S = 15


def unescape(data):
    """A frame's data bytes as the payload (0x61: next byte as it is, 0x62: top bit set)."""
    out, pending = bytearray(), 0
    for b in data:
        if pending == 0x61:
            out.append(b)
            pending = 0
        elif pending == 0x62:
            out.append(b | 0x80)
            pending = 0
        elif b in (0x61, 0x62):
            pending = b
        else:
            out.append(b)
    return bytes(out)


class Wire:
    """Forwards the editor's bytes to the device and keeps every payload it carried."""

    def __init__(self, tap, forward, app):
        self.tap, self.forward, self.app = tap, forward, app
        self.pending = b""
        self.payloads = []
        self.keep_alives = 0

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if self.app.poll() is not None:
                raise RuntimeError(f"the editor exited with {self.app.returncode}")
            ready, _, _ = select.select([self.tap], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.tap, 4096)
            except BlockingIOError:
                continue
            if not data:
                time.sleep(0.05)  # no writer at the moment (between the two screens)
                continue
            os.write(self.forward, data)
            self.pending += data
            while b"\xF7" in self.pending:
                frame, self.pending = self.pending.split(b"\xF7", 1)
                start = frame.rfind(b"\xF0")
                if start < 0:
                    continue
                frame = frame[start:]
                if frame == b"\xF0\x71":
                    self.keep_alives += 1
                elif frame.startswith(b"\xF0\x71"):
                    self.payloads.append(unescape(frame[2:]))

    def until(self, cond, what, timeout=STEP_TIMEOUT_S):
        end = time.time() + timeout
        while time.time() < end:
            if cond():
                return
            self.pump(0.1)
        raise RuntimeError(f"timed out waiting for {what}")

    def count(self, code, since=0):
        return sum(1 for p in self.payloads[since:] if p and p[0] == code)

    def mark(self):
        return len(self.payloads)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.strip()


def read_slot(bank_path, index):
    if not os.path.exists(bank_path):
        return None  # the device writes its bank file at the first change
    with open(bank_path, "rb") as f:
        data = f.read()
    start = 2 + index * RECORD_SIZE
    return data[start:start + RECORD_SIZE]


def name_of(record):
    return record[:16].split(b"\0", 1)[0].decode("utf-8", "replace")


def run(editor, devicesim, folder):
    editor_in = os.path.join(folder, "editor-in")
    editor_out = os.path.join(folder, "editor-out")
    device_in = os.path.join(folder, "device-in")
    bank = os.path.join(folder, "bank.velorin-bank")
    for path in (editor_in, editor_out, device_in):
        os.mkfifo(path)

    env = dict(os.environ, HOME=folder)
    device = subprocess.Popen([devicesim, "--in", device_in, "--out", editor_in, "--bank", bank],
                              stdout=subprocess.DEVNULL, env=env)
    procs = [device]
    tap = forward = None
    try:
        # Reading end first, so that the editor's non-blocking open of its output succeeds.
        tap = os.open(editor_out, os.O_RDONLY | os.O_NONBLOCK)
        time.sleep(0.3)
        forward = os.open(device_in, os.O_WRONLY)
        app = subprocess.Popen([editor, "--midi-in", editor_in, "--midi-out", editor_out], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(app)
        wire = Wire(tap, forward, app)

        wire.until(lambda: wire.count(SNAPSHOT) >= 10 and wire.keep_alives >= 1, "the ready state", TIMEOUT_S)
        print(f"end_to_end_test: ready ({wire.count(SNAPSHOT)} snapshot polls, {wire.keep_alives} keep-alives)")

        window = xdotool("search", "--sync", "--name", "^Velorin Editor$").split()[0]

        def press(keys):
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "--clearmodifiers", keys)

        def ready_again(since):
            # A ready editor polls the device again after what it did.
            wire.until(lambda: wire.count(SNAPSHOT, since) >= 3, "the editor to be ready again")

        def save_and_read(slot, since_bytes):
            m = wire.mark()
            press("ctrl+s")
            wire.until(lambda: wire.count(SAVE, m) == 1, "the save request")
            wire.until(lambda: read_slot(bank, slot) != since_bytes, "the bank file to change")
            ready_again(wire.mark())
            return read_slot(bank, slot)

        results = []

        def check(what, ok):
            results.append(ok)
            print(f"end_to_end_test: {'ok  ' if ok else 'FAIL'} {what}")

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
        return all(results)
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        for fd in (tap, forward):
            if fd is not None:
                os.close(fd)


def main():
    editor, devicesim = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("end_to_end_test: no DISPLAY (run it under xvfb-run)")
        return 1
    if shutil.which("xdotool") is None:
        print("end_to_end_test: xdotool is missing (scripts/deps.sh installs it)")
        return 1
    folder = tempfile.mkdtemp(prefix="vre-e2e-")
    try:
        ok = run(editor, devicesim, folder)
    except (RuntimeError, subprocess.CalledProcessError, OSError) as error:
        print(f"end_to_end_test: {error}")
        ok = False
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

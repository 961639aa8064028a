"""What the end-to-end scripts share: the real editor and velorin-devicesim as two processes
on FIFOs, with the editor's outgoing bytes passing through the script (so that it sees every
message the device receives), keys and the mouse driven with xdotool, and the screen read
with ImageMagick's import.
"""
import os
import select
import shutil
import subprocess
import tempfile
import time

KEEP_ALIVE = b"\xF0\x71\xF7"
CHUNK, SELECT, SAVE, SNAPSHOT, NAME = 0x80, 0x83, 0x84, 0x86, 0x87
BANK_BEGIN, BANK_END, BANK_READ = 0xE0, 0xE1, 0xE3
RECORD_SIZE = 977
BANK_FILE_SIZE = 204800
BANK_SIZE = 200
PARAMS_AT = 17  # a record: the 16-byte name, its terminating 0, then the parameters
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
        """Keeps the bytes flowing until cond() holds; returns its value."""
        end = time.time() + timeout
        while time.time() < end:
            value = cond()
            if value:
                return value
            self.pump(0.1)
        raise RuntimeError(f"timed out waiting for {what}")

    def count(self, code, since=0):
        return sum(1 for p in self.payloads[since:] if p and p[0] == code)

    def mark(self):
        return len(self.payloads)


# The editor's title names the patch once one is loaded: "001 Glass Sweep* - Velorin Editor".
EDITOR_TITLE = "(.* - )?Velorin Editor"


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout.strip()


def find_window(name):
    """The id of the window whose whole title matches name (an extended regular expression), or None (no waiting: callers wait through
    the wire, which must keep the bytes flowing)."""
    found = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if found.returncode == 0 and ids else None


def window_geometry(window):
    """(x, y, width, height) of a window on the screen."""
    shell = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])


class Screen:
    """One picture of the whole screen, 8 bits per colour."""

    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        # P6, width, height, maximum value, each followed by one white-space byte.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
            at += 1 if len(fields) < 4 else 0
        at += 1
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at:]
        self.ppm = data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i:i + 3]

    def row(self, y, x0, x1):
        return [self.pixel(x, y) for x in range(x0, x1)]

    def save_png(self, path):
        subprocess.run(["convert", "ppm:-", path], input=self.ppm, check=True)


def read_slot(bank_path, index):
    if not os.path.exists(bank_path):
        return None  # the device writes its bank file at the first change
    with open(bank_path, "rb") as f:
        data = f.read()
    start = 2 + index * RECORD_SIZE
    return data[start:start + RECORD_SIZE]


def bank_entries(path):
    """The 200 records of a bank file, or None while it is missing or incomplete."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != BANK_FILE_SIZE or data[0:1] != b"B":
        return None
    return [data[2 + i * RECORD_SIZE:2 + (i + 1) * RECORD_SIZE] for i in range(BANK_SIZE)]


def name_of(record):
    return record[:16].split(b"\0", 1)[0].decode("utf-8", "replace")


class Rig:
    """The editor and the device, started in folder; close() ends both."""

    def __init__(self, editor, devicesim, folder, device_options=()):
        self.folder = folder
        editor_in = os.path.join(folder, "editor-in")
        editor_out = os.path.join(folder, "editor-out")
        device_in = os.path.join(folder, "device-in")
        self.bank = os.path.join(folder, "bank.velorin-bank")
        for path in (editor_in, editor_out, device_in):
            os.mkfifo(path)
        env = dict(os.environ, HOME=folder)
        self.procs = []
        self.tap = self.forward = None
        self.results = []
        try:
            self.procs.append(subprocess.Popen([devicesim, "--in", device_in, "--out", editor_in, "--bank", self.bank,
                                                *map(str, device_options)], stdout=subprocess.DEVNULL, env=env))
            # Reading end first, so that the editor's non-blocking open of its output succeeds.
            self.tap = os.open(editor_out, os.O_RDONLY | os.O_NONBLOCK)
            time.sleep(0.3)
            self.forward = os.open(device_in, os.O_WRONLY)
            app = subprocess.Popen([editor, "--midi-in", editor_in, "--midi-out", editor_out], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(app)
            self.wire = Wire(self.tap, self.forward, app)
        except BaseException:
            self.close()
            raise

    def wait_ready(self, label):
        wire = self.wire
        wire.until(lambda: wire.count(SNAPSHOT) >= 10 and wire.keep_alives >= 1, "the ready state", TIMEOUT_S)
        print(f"{label}: ready ({wire.count(SNAPSHOT)} snapshot polls, {wire.keep_alives} keep-alives)")
        self.window = self.wire.until(lambda: find_window(EDITOR_TITLE), "the editor's window")
        self.label = label

    def press(self, keys):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--clearmodifiers", keys)

    def ready_again(self, since):
        # A ready editor polls the device again after what it did.
        self.wire.until(lambda: self.wire.count(SNAPSHOT, since) >= 3, "the editor to be ready again")

    def save_and_read(self, slot, since_bytes):
        wire = self.wire
        m = wire.mark()
        self.press("ctrl+s")
        wire.until(lambda: wire.count(SAVE, m) == 1, "the save request")
        wire.until(lambda: read_slot(self.bank, slot) != since_bytes, "the bank file to change")
        self.ready_again(wire.mark())
        return read_slot(self.bank, slot)

    def check(self, what, ok):
        self.results.append(bool(ok))
        print(f"{self.label}: {'ok  ' if ok else 'FAIL'} {what}")

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for fd in (self.tap, self.forward):
            if fd is not None:
                os.close(fd)
        self.tap = self.forward = None


def main_for(label, run, argv):
    """Runs run(folder, *argv) in a fresh temporary folder under the display; 0 when it
    returns true."""
    if not os.environ.get("DISPLAY"):
        print(f"{label}: no DISPLAY (run it under xvfb-run)")
        return 1
    for tool in ("xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"{label}: {tool} is missing (scripts/deps.sh installs it)")
            return 1
    folder = tempfile.mkdtemp(prefix="vre-e2e-")
    started = time.time()
    try:
        ok = run(folder, *argv)
    except (RuntimeError, subprocess.CalledProcessError, OSError) as error:
        print(f"{label}: {error}")
        ok = False
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{label}: {time.time() - started:.1f} s")
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1

#!/usr/bin/env python3
"""The real editor against velorin-devicesim as two processes on FIFOs.

The editor's outgoing bytes pass through this script on their way to the device, so the
test can see from the outside when the editor has reached the ready state: only a ready
editor polls snapshots (F0 71 62 06 F7, the escaped 0x86) and sends keep-alives (F0 71 F7).

usage: end_to_end_test.py EDITOR DEVICESIM
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SNAPSHOT_POLL = bytes([0xF0, 0x71, 0x62, 0x06, 0xF7])
KEEP_ALIVE = bytes([0xF0, 0x71, 0xF7])
BANK_REQUEST = bytes([0xF0, 0x71, 0x62, 0x01, 0xF7])
TIMEOUT_S = 30


def main():
    editor, devicesim = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("end_to_end_test: no DISPLAY (run it under xvfb-run)")
        return 1
    folder = tempfile.mkdtemp(prefix="vre-e2e-")
    editor_in = os.path.join(folder, "editor-in")
    editor_out = os.path.join(folder, "editor-out")
    device_in = os.path.join(folder, "device-in")
    for path in (editor_in, editor_out, device_in):
        os.mkfifo(path)

    env = dict(os.environ, HOME=folder)
    device = subprocess.Popen([devicesim, "--in", device_in, "--out", editor_in],
                              stdout=subprocess.DEVNULL, env=env)
    # Reading end first, so that the editor's non-blocking open of its output succeeds.
    tap = os.open(editor_out, os.O_RDONLY | os.O_NONBLOCK)
    time.sleep(0.3)
    forward = os.open(device_in, os.O_WRONLY)
    app = subprocess.Popen([editor, "--midi-in", editor_in, "--midi-out", editor_out], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = b""
    counts = {"bank requests": 0, "snapshot polls": 0, "keep-alives": 0}
    ok = False
    deadline = time.time() + TIMEOUT_S
    try:
        while time.time() < deadline:
            if app.poll() is not None:
                print(f"end_to_end_test: the editor exited with {app.returncode}")
                break
            ready, _, _ = select.select([tap], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(tap, 4096)
            except BlockingIOError:
                continue
            if not data:
                time.sleep(0.05)  # no writer at the moment (between the two screens)
                continue
            os.write(forward, data)
            seen = (seen + data)[-8192:]
            counts["bank requests"] += data.count(BANK_REQUEST)
            counts["snapshot polls"] += data.count(SNAPSHOT_POLL)
            counts["keep-alives"] += data.count(KEEP_ALIVE)
            if counts["snapshot polls"] >= 10 and counts["keep-alives"] >= 1:
                ok = True
                break
    finally:
        app.terminate()
        device.terminate()
        for p in (app, device):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        os.close(tap)
        os.close(forward)
        shutil.rmtree(folder, ignore_errors=True)
    print("end_to_end_test:", ", ".join(f"{v} {k}" for k, v in counts.items()))
    if not ok:
        print("end_to_end_test: the editor did not reach the ready state")
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

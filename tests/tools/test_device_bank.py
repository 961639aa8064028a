#!/usr/bin/env python3
"""Runs `velorin-tool device bank-export/import/reset` against velorin-devicesim on FIFOs:
the exported file equals the simulator's own bank file, an import then an export gives back
the same 200 patches, a reset leaves only empty slots, a device that is not there or
goes away mid-transfer is a failure that writes nothing, and Ctrl+C ends the transfer on the
device before the tool stops.

    test_device_bank.py <path to velorin-tool> <path to velorin-devicesim>
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None
SIM = None
RECORD = 977
BANK = 204800


def entries(data):
    """The 200 records of a bank file, as the reader sees them."""
    assert len(data) == BANK and data[0:1] == b'B'
    return [data[2 + i * RECORD:2 + (i + 1) * RECORD] for i in range(200)]


class DeviceBank(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            if sim.poll() is None:
                sim.terminate()
                sim.wait(timeout=10)
            sim.stdout.close()
            sim.stderr.close()
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def start_sim(self, name, *options):
        """A simulator on its own pair of FIFOs, keeping its bank in NAME.velorin-bank."""
        to_dev, from_dev = self.path(name + '.in'), self.path(name + '.out')
        os.mkfifo(to_dev)
        os.mkfifo(from_dev)
        sim = subprocess.Popen([SIM, '--in', to_dev, '--out', from_dev, '--bank',
                                self.path(name + '.velorin-bank')] + [str(o) for o in options],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.sims.append(sim)
        self.assertIn('listening', sim.stdout.readline())
        return ['--in', from_dev, '--out', to_dev]

    def tool(self, *args):
        return subprocess.run([TOOL, 'device'] + [str(a) for a in args], capture_output=True, text=True,
                              timeout=300)

    def read(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read()

    def device_bank(self, name, expected=None):
        """The simulator's bank file once it has been written (after the end of the operation,
        which the simulator may handle just after the tool has ended), as entries."""
        deadline = time.monotonic() + 10
        while True:
            data = self.read(name) if os.path.exists(self.path(name)) else b''
            got = entries(data) if len(data) == BANK else None
            if got is not None and (expected is None or got == expected) or time.monotonic() > deadline:
                return got
            time.sleep(0.05)

    def test_export_equals_the_devices_bank_and_an_import_round_trips(self):
        a = self.start_sim('a', '--seed', 4, '--random-patches', 12)
        r = self.tool('bank-export', self.path('x.velorin-bank'), *a)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('exported 200 entries', r.stdout)
        self.assertIn('entry 200/200', r.stderr)
        exported = entries(self.read('x.velorin-bank'))
        # The simulator writes its bank file at the end of the operation.
        self.assertEqual(self.device_bank('a.velorin-bank'), exported)
        self.assertNotEqual(exported[0], exported[199])

        # Another device with another bank takes it: its bank is the file's, with bytes outside
        # their ranges brought into them, and its export equals its bank.
        b = self.start_sim('b', '--seed', 9, '--random-patches', 45)
        r = self.tool('bank-import', self.path('x.velorin-bank'), *b, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, '')
        r = self.tool('bank-export', self.path('y.velorin-bank'), *b, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)
        imported = entries(self.read('y.velorin-bank'))
        self.assertEqual(self.device_bank('b.velorin-bank', imported), imported)
        self.assertEqual([e[:17] for e in imported], [e[:17] for e in exported])

        # From there an import and an export give the same 200 patches back.
        r = self.tool('bank-import', self.path('y.velorin-bank'), *a, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.tool('bank-export', self.path('z.velorin-bank'), *a, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(entries(self.read('z.velorin-bank')), imported)

        r = self.tool('bank-reset', *b, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)
        reset = self.device_bank('b.velorin-bank')
        deadline = time.monotonic() + 10
        while not all(e == reset[0] for e in reset) and time.monotonic() < deadline:
            time.sleep(0.05)
            reset = self.device_bank('b.velorin-bank')
        self.assertTrue(all(e == reset[0] for e in reset))
        self.assertTrue(reset[0].startswith(b'(empty)\0'))

    def test_a_file_that_is_not_a_bank_is_refused_before_anything_is_sent(self):
        b = self.start_sim('b', '--seed', 2)
        before = None
        with open(self.path('short.velorin-bank'), 'wb') as f:
            f.write(b'B\x01' + bytes(100))
        r = self.tool('bank-import', self.path('short.velorin-bank'), *b)
        self.assertEqual(r.returncode, 1)
        self.assertIn('not a valid bank file', r.stderr)
        self.assertFalse(os.path.exists(self.path('b.velorin-bank')), before)

    def test_no_device_or_a_vanishing_one_is_a_failure_that_writes_nothing(self):
        os.mkfifo(self.path('nobody.in'))
        os.mkfifo(self.path('nobody.out'))
        r = self.tool('bank-export', self.path('z.velorin-bank'), '--in', self.path('nobody.out'), '--out',
                      self.path('nobody.in'))
        self.assertEqual(r.returncode, 1)
        self.assertIn('nobody reads it', r.stderr)

        c = self.start_sim('c', '--random-patches', 200, '--disappear-after', 3000)
        r = self.tool('bank-export', self.path('z.velorin-bank'), *c)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn('went away', r.stderr)
        self.assertFalse(os.path.exists(self.path('z.velorin-bank')))

    def interrupt_after_progress(self, *args):
        """Runs the tool and sends it Ctrl+C once its second progress line (entry 20) is out."""
        tool = subprocess.Popen([TOOL, 'device'] + [str(a) for a in args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            first = tool.stderr.readline() + tool.stderr.readline()
            self.assertIn('entry  20/200', first)
            tool.send_signal(signal.SIGINT)
            out, rest = tool.communicate(timeout=30)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.communicate()
        return tool.returncode, out, first + rest

    def test_ctrl_c_ends_the_transfer_on_the_device(self):
        # Export: the device is told the operation is over (it saves its bank file then; it
        # has none before, since nothing changed), and no partial bank is written.
        e = self.start_sim('e', '--seed', 3, '--random-patches', 200)
        code, _, err = self.interrupt_after_progress('bank-export', self.path('x.velorin-bank'), *e)
        self.assertEqual(code, 130, err)
        self.assertIn('interrupted', err)
        self.assertIn('nothing was written', err)
        self.assertFalse(os.path.exists(self.path('x.velorin-bank')))
        self.assertIsNotNone(self.device_bank('e.velorin-bank'), 'the device never saw the end of the export')

        # Import: the device holds the entries the tool says it stored, and its old ones after.
        r = subprocess.run([TOOL, 'bank', 'new', self.path('r.velorin-bank'), '--random', '--seed', '5'],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        source = entries(self.read('r.velorin-bank'))
        before = self.device_bank('e.velorin-bank')
        code, _, err = self.interrupt_after_progress('bank-import', self.path('r.velorin-bank'), *e)
        self.assertEqual(code, 130, err)
        stored = re.search(r'the device stored (\d+) of 200 entries', err)
        self.assertIsNotNone(stored, err)
        n = int(stored.group(1))
        self.assertTrue(0 < n < 200, err)
        deadline = time.monotonic() + 10
        after = self.device_bank('e.velorin-bank')
        while after == before and time.monotonic() < deadline:
            time.sleep(0.05)
            after = self.device_bank('e.velorin-bank')
        self.assertEqual([e[:17] for e in after[:n]], [e[:17] for e in source[:n]])
        # The entry on its way when the signal came may have landed unacknowledged.
        self.assertIn(after[n][:17], (before[n][:17], source[n][:17]))
        self.assertEqual(after[n + 1:], before[n + 1:])

        # The device is free again: a whole operation runs at once.
        r = self.tool('bank-reset', *e, '--quiet')
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_another_version_is_refused(self):
        d = self.start_sim('d', '--version', '0.9.1')
        r = self.tool('bank-reset', *d)
        self.assertEqual(r.returncode, 1)
        self.assertIn('"0.9.1"', r.stderr)

    def test_missing_paths_are_usage_errors(self):
        r = self.tool('bank-export', self.path('z.velorin-bank'), '--in', self.path('x'))
        self.assertEqual(r.returncode, 2)
        self.assertIn('--out', r.stderr)


if __name__ == '__main__':
    TOOL, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])

#!/usr/bin/env python3
"""Runs `velorin-tool device bank-export/import/reset` against velorin-devicesim on FIFOs:
the exported file equals the simulator's own bank file, an import then an export gives back
the same 200 patches, a reset leaves only empty slots, and a device that is not there or
goes away mid-transfer is a failure that writes nothing.

    test_device_bank.py <path to velorin-tool> <path to velorin-devicesim>
"""
import os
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

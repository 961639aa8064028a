#!/usr/bin/env python3
"""Runs velorin-tool's patch operations (patch new/autofill/compact/unmap, bank new)
on files in a scratch folder and checks the files and the tool's answers.

    test_patch_ops.py <path to velorin-tool>
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
PATCH_SIZE = 1024
BANK_SIZE = 204800
RECORD = 977


def run(*args):
    return subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, text=True)


def name_of(record):
    return record[:16].split(b'\0')[0].decode()


class PatchOps(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def new(self, name, *args):
        r = run('patch', 'new', self.path(name), *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path(name), 'rb') as f:
            return f.read(), r.stdout

    def test_default_patch(self):
        data, out = self.new('a.velorin-patch')
        self.assertEqual(len(data), PATCH_SIZE)
        self.assertEqual(data[:1], b'P')
        self.assertEqual(name_of(data[2:]), '(empty)')
        self.assertEqual(out, '')
        info = run('patch', 'info', self.path('a.velorin-patch'))
        self.assertEqual(info.returncode, 0, info.stderr)
        # general, reverb, sine, simple LFO and three mappings, with the headroom
        self.assertIn('load: 26.4%\n', info.stdout)
        show = run('patch', 'show', self.path('a.velorin-patch'))
        self.assertEqual(show.returncode, 0, show.stderr)
        self.assertIn('Sine wave', show.stdout)

    def test_random_patches_follow_their_seed(self):
        a, out = self.new('a', '--random', '--seed', 11)
        b, _ = self.new('b', '--random', '--seed', 11)
        c, _ = self.new('c', '--random', '--seed', 12)
        self.assertEqual(out, 'seed 11\n')
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)
        self.assertEqual(name_of(a[2:]), 'Random')
        # Without a seed the tool says which one it drew, and that seed gives the patch again.
        d, out = self.new('d', '--random')
        seed = int(out.split()[1])
        e, _ = self.new('e', '--random', '--seed', seed)
        self.assertEqual(d, e)

    def test_banks(self):
        r = run('bank', 'new', self.path('plain.velorin-bank'))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path('plain.velorin-bank'), 'rb') as f:
            plain = f.read()
        self.assertEqual(len(plain), BANK_SIZE)
        self.assertEqual(plain[:1], b'B')
        records = [plain[2 + i * RECORD:2 + (i + 1) * RECORD] for i in range(200)]
        self.assertEqual(len(set(records)), 1, 'all 200 slots hold the default patch')

        for name in ('r1', 'r2'):
            r = run('bank', 'new', self.path(name), '--random', '--seed', 5)
            self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path('r1'), 'rb') as f:
            r1 = f.read()
        with open(self.path('r2'), 'rb') as f:
            self.assertEqual(r1, f.read())
        records = [r1[2 + i * RECORD:2 + (i + 1) * RECORD] for i in range(200)]
        self.assertEqual(name_of(records[0]), 'Random 001')
        self.assertEqual(name_of(records[199]), 'Random 200')
        self.assertGreater(len({r[17:] for r in records}), 150, 'the patches differ from each other')

    def test_autofill_unmap_compact(self):
        self.new('a')
        r = run('patch', 'autofill', self.path('a'), self.path('b'))
        self.assertEqual(r.returncode, 0, r.stderr)
        # The default patch has only the reverb to offer: Geometry, Material, Decay and
        # Space, eleven bytes each.
        self.assertEqual(r.stdout, '44 edits, 4 modules changed\n')
        r = run('patch', 'autofill', self.path('b'), self.path('c'))
        self.assertEqual(r.stdout, '0 edits, 0 modules changed\n')
        r = run('patch', 'unmap', self.path('b'), self.path('c'))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, '4 edits, 4 modules changed\n')
        # After unmapping, only the released slots differ from before the autofill, and
        # not in their source: they are unassigned again.
        d = run('patch', 'diff', self.path('a'), self.path('c'))
        lines = d.stdout.splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r'^MAP[4-7] ')
            self.assertNotIn('Source', line)

        self.new('r', '--random', '--seed', 3)
        r = run('patch', 'compact', self.path('r'), self.path('r2'))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run('patch', 'compact', self.path('r2'), self.path('r3'))
        self.assertEqual(r.stdout, '0 edits, 0 modules changed\n')

    def test_errors(self):
        cases = [
            (('patch', 'new'), 2),
            (('patch', 'new', self.path('x'), '--seed', 3), 2),
            (('patch', 'new', self.path('x'), '--random', '--seed', 'many'), 2),
            (('patch', 'new', self.path('x'), '--bogus'), 2),
            (('patch', 'autofill', self.path('x')), 2),
            (('patch', 'compact', self.path('missing'), self.path('y')), 1),
            (('bank', 'new'), 2),
            (('patch', 'new', os.path.join(self.path('no such folder'), 'x')), 1),
        ]
        for args, code in cases:
            r = run(*args)
            self.assertEqual(r.returncode, code, (args, r.stderr))
            self.assertNotEqual(r.stderr, '', args)
        with open(self.path('junk'), 'wb') as f:
            f.write(b'not a patch')
        r = run('patch', 'unmap', self.path('junk'), self.path('y'))
        self.assertEqual(r.returncode, 1)
        self.assertIn('not a valid patch file', r.stderr)
        self.assertFalse(os.path.exists(self.path('y')))


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    unittest.main()

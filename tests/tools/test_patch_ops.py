#!/usr/bin/env python3
"""Runs velorin-tool's patch operations (patch new/autofill/compact/unmap/mutate/blend,
bank new)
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
        # Seeds are decimal, leading zeros and all: never octal.
        f, out = self.new('f', '--random', '--seed', '011')
        self.assertEqual((f, out), (a, 'seed 11\n'))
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

    def read(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read()

    def diff_rows(self, a, b):
        """The parameter rows of patch diff --tsv (the name row left out) and its status."""
        d = run('patch', 'diff', self.path(a), self.path(b), '--tsv')
        self.assertIn(d.returncode, (0, 1), d.stderr)
        return [line.split('\t') for line in d.stdout.splitlines() if not line.startswith('name\t')], d.returncode

    def mutate(self, src, dst, *args):
        r = run('patch', 'mutate', self.path(src), self.path(dst), *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def test_mutate(self):
        self.new('a', '--random', '--seed', 21)
        # The seed is printed, and the same seed and amount give the same patch again.
        out = self.mutate('a', 'm1', '--amount', 40)
        self.assertRegex(out, r'^seed \d+\n$')
        self.assertEqual(self.mutate('a', 'm2', '--amount', 40, '--seed', out.split()[1]), out)
        self.assertEqual(self.read('m1'), self.read('m2'))
        self.assertNotEqual(self.read('m1'), self.read('a'))
        self.mutate('a', 'm3', '--amount', 40, '--seed', 99)
        self.assertNotEqual(self.read('m3'), self.read('m1'))

        # Amount 0 changes nothing, name included.
        self.mutate('a', 'zero', '--amount', 0, '--seed', 5)
        self.assertEqual(self.diff_rows('a', 'zero'), ([], 0))

        # A small amount changes few parameters, the largest many; the name stays.
        small, _ = self.diff_rows('a', 'm1')
        self.mutate('a', 'big', '--amount', 100, '--seed', 5)
        big, status = self.diff_rows('a', 'big')
        self.assertEqual(status, 1)
        self.assertLess(len(small), len(big))
        self.assertEqual(name_of(self.read('big')[2:]), 'Random')

        # Kept parts are left out of what differs.
        self.mutate('a', 'kept', '--amount', 100, '--seed', 5, '--keep', 'osc,mod', '--keep-mappings')
        sections = {row[0] for row in self.diff_rows('a', 'kept')[0]}
        self.assertTrue(sections, 'the rest still changes')
        self.assertFalse(sections & {'osc', 'mod', 'mappings'}, sections)

    def test_blend(self):
        self.new('a', '--random', '--seed', 1)
        r = run('patch', 'mutate', self.path('a'), self.path('b'), '--amount', 50, '--seed', 2)
        self.assertEqual(r.returncode, 0, r.stderr)
        for amount, same_as in ((0, 'a'), (100, 'b')):
            r = run('patch', 'blend', self.path('a'), self.path('b'), self.path('x'), '--amount', amount)
            self.assertEqual((r.returncode, r.stdout), (0, ''), r.stderr)
            self.assertEqual(self.diff_rows(same_as, 'x'), ([], 0), amount)
        # Half way: every value of a parameter both patches hold lies between theirs.
        r = run('patch', 'blend', self.path('a'), self.path('b'), self.path('half'), '--amount', 50)
        self.assertEqual(r.returncode, 0, r.stderr)
        to_a = {tuple(row[:4]): int(row[6]) for row in self.diff_rows('a', 'half')[0] if row[6]}
        to_b = {tuple(row[:4]): int(row[4]) for row in self.diff_rows('b', 'half')[0] if row[4]}
        between = 0
        for row in self.diff_rows('a', 'b')[0]:
            key = tuple(row[:4])
            if row[4] and row[6] and key in to_a and key in to_b:
                low, high = sorted((int(row[4]), int(row[6])))
                self.assertTrue(low < to_a[key] < high or to_a[key] in (low, high), row)
                between += 1
        self.assertGreater(between, 0)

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
            (('patch', 'mutate', self.path('x'), self.path('y')), 2),  # no --amount
            (('patch', 'mutate', self.path('x'), self.path('y'), '--amount', 101), 2),
            (('patch', 'mutate', self.path('x'), self.path('y'), '--amount', '-1'), 2),
            (('patch', 'mutate', self.path('x'), self.path('y'), '--amount', 5, '--keep', 'osc,lfo'), 2),
            (('patch', 'mutate', self.path('missing'), self.path('y'), '--amount', 5), 1),
            (('patch', 'blend', self.path('x'), self.path('y'), '--amount', 5), 2),
            (('patch', 'blend', self.path('missing'), self.path('x'), self.path('y'), '--amount', 5), 1),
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

#!/usr/bin/env python3
"""Runs `velorin-tool patch show` and `patch diff` on patch files built here from the
tool's own metapatch dump, and checks the listings, the TSV columns and the exit codes.

    test_patch_show.py <path to velorin-tool>
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
NO_VALUE = 0x80  # a stored byte the reader replaces by the parameter's default


def run(*args):
    return subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, text=True)


class PatchFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = run('metapatch')
        assert r.returncode == 0, r.stderr
        doc = json.loads(r.stdout)
        cls.sections = {s['id']: s for s in doc['sections']}
        cls.types = {t['id']: t for t in doc['types']}
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def module(self, section, ident):
        return next(m for m in self.sections[section]['modules'] if m['id'] == ident)

    def param(self, section, module, ident):
        return next(p for p in self.module(section, module)['params'] if p['id'] == ident)

    def offset(self, section, instance, index):
        s = self.sections[section]
        return s['offset'] + instance * s['bytes'] + index

    def uid(self, type_id, order):
        return next(v['uid'] for v in self.types[type_id]['values'] if v['order'] == order)

    def stored(self, edits):
        """The 960 stored bytes: every parameter at its default, then edits, a list of
        (section, instance, parameter identifier or 'type', module identifier, stored byte)."""
        params = bytearray([NO_VALUE] * 960)
        for section, instance, module, ident, byte in edits:
            index = 0 if ident == 'type' else self.param(section, module, ident)['index']
            params[self.offset(section, instance, index)] = byte
        return params

    def write(self, name, params, file_name):
        record = b'P' + bytes([1]) + name.encode().ljust(16, b'\0') + b'\0' + bytes(params)
        path = os.path.join(self.tmp.name, file_name)
        with open(path, 'wb') as f:
            f.write(record.ljust(1024, bytes([NO_VALUE])))
        return path

    def base_edits(self):
        sine = self.module('osc', 'sine')
        lfo = self.module('mod', 'lfo_simple')
        euclid = self.module('mod', 'euclidean_sequencer')
        return [
            ('general', 0, 'general', 'color', 2),  # colour uids are their orders
            ('osc', 0, 'sine', 'type', sine['uid']),
            ('osc', 0, 'sine', 'semitone', 76),
            ('mod', 0, 'lfo_simple', 'type', lfo['uid']),
            ('mod', 0, 'lfo_simple', 'rate', 127),
            ('mod', 2, 'euclidean_sequencer', 'type', euclid['uid']),
            ('mod', 2, 'euclidean_sequencer', 'steps', 127),
            ('mod', 2, 'euclidean_sequencer', 'beats', 64),
            # MOD3 as the source of mapping 1: the file holds the uid, memory the order 14.
            ('mappings', 0, 'mapping', 'source', self.uid('value_source', 14)),
        ]

    def tsv_rows(self, path):
        r = run('patch', 'show', path, '--tsv')
        self.assertEqual(r.returncode, 0, r.stderr)
        return [line.split('\t') for line in r.stdout.splitlines()]

    def test_listing(self):
        path = self.write('Listing', self.stored(self.base_edits()), 'listing.velorin-patch')
        r = run('patch', 'show', path)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[0], 'Name: Listing')
        self.assertEqual(lines[1], 'Colour: Orange')
        self.assertRegex(lines[2], r'^Estimated load: \d+\.\d%$')
        self.assertIn('OSC1: Sine wave', lines)
        self.assertIn('MOD3: Euclidean sequencer', lines)
        self.assertRegex(r.stdout, r'\n  Pitch \(semitones\) +12 st\n')
        # Empty slots are not listed: no module type "none", no mapping without a source.
        self.assertNotIn('OSC2:', r.stdout)
        self.assertNotIn('MAP2:', r.stdout)

    def test_tsv_columns_and_texts(self):
        path = self.write('Columns', self.stored(self.base_edits()), 'columns.velorin-patch')
        rows = self.tsv_rows(path)
        self.assertTrue(all(len(row) == 6 for row in rows), rows)
        by_key = {(row[0], int(row[1]), row[3]): row for row in rows}
        self.assertEqual(by_key[('osc', 0, 'semitone')], ['osc', '0', 'sine', 'semitone', '76', '12 st'])
        self.assertEqual(by_key[('general', 0, 'color')][4:], ['2', 'Orange'])
        self.assertEqual(by_key[('mod', 0, 'rate')][5], '149.98 Hz')
        # The proportion counts beats of its own instance's 64 steps.
        self.assertEqual(by_key[('mod', 2, 'beats')][4:], ['64', '32'])
        self.assertEqual(by_key[('mod', 2, 'steps')][4:], ['127', '64'])
        # Ordinal bytes in memory form; the value source names the modulator it reads.
        self.assertEqual(by_key[('mappings', 0, 'source')][4:], ['14', 'MOD3 (Euclidean sequencer)'])
        # Each instance lists its parameters in display order.
        euclid = self.module('mod', 'euclidean_sequencer')
        ids = [p['id'] for p in euclid['params']]
        shown = [row[3] for row in rows if row[0] == 'mod' and row[1] == '2']
        self.assertEqual(shown, [ids[i] for i in euclid['display_order'] if i < len(ids)])

    def test_diff(self):
        base = self.base_edits()
        a = self.write('First', self.stored(base), 'a.velorin-patch')
        same = self.write('First', self.stored(base), 'same.velorin-patch')
        changed = base + [('osc', 0, 'sine', 'semitone', 40)]
        b = self.write('Second', self.stored(changed), 'b.velorin-patch')

        r = run('patch', 'diff', a, same)
        self.assertEqual((r.returncode, r.stdout), (0, ''), r.stderr)

        r = run('patch', 'diff', a, b, '--tsv')
        self.assertEqual(r.returncode, 1, r.stderr)
        rows = [line.split('\t') for line in r.stdout.splitlines()]
        self.assertEqual(rows, [
            ['name', '', '', '', '', 'First', '', 'Second'],
            ['osc', '0', 'sine', 'semitone', '76', '12 st', '40', '-24 st'],
        ])

        r = run('patch', 'diff', a, b)
        self.assertEqual(r.returncode, 1)
        self.assertIn('Name: First -> Second', r.stdout)
        self.assertIn('12 st (76) -> -24 st (40)', r.stdout)

        # Another module in a slot lists every parameter of both.
        lfo = self.module('mod', 'lfo_simple')
        retyped = self.write('First', self.stored(base + [('mod', 1, 'lfo_simple', 'type', lfo['uid'])]),
                             'c.velorin-patch')
        r = run('patch', 'diff', a, retyped, '--tsv')
        self.assertEqual(r.returncode, 1)
        rows = [line.split('\t') for line in r.stdout.splitlines()]
        self.assertEqual([row[3] for row in rows], ['type', 'rate'])
        self.assertEqual(rows[0], ['mod', '1', 'none', 'type', '0', 'None', str(lfo['order']), 'Simple LFO'])
        self.assertEqual(rows[1][4:6], ['', ''])  # the first file has no such parameter

    def test_errors(self):
        good = self.write('Good', self.stored([]), 'good.velorin-patch')
        junk = os.path.join(self.tmp.name, 'junk.velorin-patch')
        with open(junk, 'wb') as f:
            f.write(b'not a patch at all' * 10)
        # A file that cannot be read is a failure (1); only patch diff reports errors as 2.
        r = run('patch', 'show', junk)
        self.assertEqual(r.returncode, 1)
        self.assertIn('The file is not a valid patch file.', r.stderr)
        self.assertEqual(run('patch', 'show', os.path.join(self.tmp.name, 'missing')).returncode, 1)
        self.assertEqual(run('patch', 'show').returncode, 2)
        self.assertEqual(run('patch', 'diff', good).returncode, 2)
        self.assertEqual(run('patch', 'diff', good, junk).returncode, 2)
        self.assertEqual(run('patch', 'frobnicate', good).returncode, 2)


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    unittest.main()

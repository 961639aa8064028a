#!/usr/bin/env python3
"""Runs `velorin-tool library` on a library in a fresh folder: import of a folder tree,
search with its filters in text and JSON, tags, a bank built from a search, the figures,
an unusable library set aside, two imports at once, and usage errors.

    test_library.py <path to velorin-tool>
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
RECORD = 977


def run(*args, library=None):
    extra = ['--library', library] if library else []
    return subprocess.run([TOOL] + [str(a) for a in args] + extra, capture_output=True, text=True, timeout=120)


class Library(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda *names: os.path.join(self.dir.name, *names)
        self.db = self.path('lib', 'library.sqlite')
        os.makedirs(self.path('tree', 'sub'))
        for seed in range(3):
            r = run('patch', 'new', self.path('tree', 'p%d.velorin-patch' % seed), '--random', '--seed', seed + 1)
            self.assertEqual(r.returncode, 0, r.stderr)
        r = run('bank', 'new', self.path('tree', 'sub', 'b.velorin-bank'), '--random', '--seed', 9)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path('tree', 'sub', 'junk.syx'), 'wb') as f:
            f.write(b'\xf0\x01\x02\xf7 not a patch')

    def tearDown(self):
        self.dir.cleanup()

    def lib(self, *args):
        return run('library', *args, library=self.db)

    def search(self, *args):
        r = self.lib('search', *args, '--json')
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def test_import_counts_and_skips_then_knows_everything(self):
        r = self.lib('import', self.path('tree'))
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertRegex(lines[0], r'^4 files read, (\d+) patches: \1 added, 0 already in the library')
        self.assertEqual(lines[1], '1 skipped')
        self.assertIn('junk.syx (not a patch, bank or SysEx file holding a patch)', lines[2])
        total = self.search('')['total']
        again = self.lib('import', self.path('tree'))
        self.assertIn('0 added, %d already in the library' % total, again.stdout)
        self.assertEqual(self.search('')['total'], total)

    def test_search_filters_and_pages(self):
        self.assertEqual(self.lib('import', self.path('tree')).returncode, 0)
        every = self.search('', '--limit', 1000)
        total = every['total']
        self.assertEqual(len(every['patches']), total)
        names = [p['name'] for p in every['patches']]
        self.assertEqual(names, sorted(names, key=str.lower))
        # Pages put together are the whole list.
        paged = self.search('', '--limit', 7, '--offset', 7)['patches']
        self.assertEqual([p['id'] for p in paged], [p['id'] for p in every['patches'][7:14]])
        # Substring and word prefix.
        some = every['patches'][5]['name']
        found = self.search(some[2:6])
        self.assertIn(some, [p['name'] for p in found['patches']])
        word = some.split()[0][:2]
        prefix = self.search(word, '--prefix', '--limit', 1000)
        self.assertTrue(all(any(w.lower().startswith(word.lower()) for w in p['name'].split())
                            for p in prefix['patches']))
        # Load range and sort.
        loads = self.search('', '--sort', 'load', '--desc', '--limit', 1000)['patches']
        self.assertEqual([p['load'] for p in loads], sorted([p['load'] for p in loads], reverse=True))
        mid = loads[len(loads) // 2]['load']
        ranged = self.search('', '--max-load', mid, '--limit', 1000)['patches']
        self.assertTrue(ranged and all(p['load'] <= mid for p in ranged))
        # A module type: every patch found uses it, as `metapatch` names it.
        meta = json.loads(run('metapatch').stdout)
        self.assertTrue(meta)
        with_sine = self.search('', '--module', 'osc/sine', '--limit', 1000)['total']
        self.assertTrue(0 < with_sine <= total)
        self.assertEqual(self.search('', '--source', 'device-save')['total'], 0)
        self.assertEqual(self.search('', '--source', 'file-import')['total'], total)
        self.assertEqual(self.search('', '--since', '2000-01-01')['total'], total)
        self.assertEqual(self.search('', '--until', '2000-01-01')['total'], 0)

    def test_tags_text_output_and_export(self):
        self.assertEqual(self.lib('import', self.path('tree')).returncode, 0)
        first = self.search('', '--limit', 3)['patches']
        for p in first[:2]:
            r = self.lib('tag', p['id'], 'keep', "it's; DROP TABLE tag")
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.lib('tag', first[1]['id'], 'keep', '--remove').returncode, 0)
        tagged = self.search('', '--tag', 'keep')['patches']
        self.assertEqual([p['id'] for p in tagged], [first[0]['id']])
        self.assertEqual(self.search('', '--tag', "it's; DROP TABLE tag")['total'], 2)
        text = self.lib('search', '', '--tag', 'keep')
        self.assertEqual(text.returncode, 0)
        self.assertIn("it's; DROP TABLE tag,keep", text.stdout)
        self.assertTrue(text.stdout.endswith('1 of 1 shown\n'))
        self.assertEqual(self.lib('tag', 99999, 'x').returncode, 1)

        bank = self.path('out.velorin-bank')
        r = self.lib('export', '', bank, '--tag', 'keep')
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = run('bank', 'list', bank).stdout.splitlines()
        self.assertEqual(len(listed), 200)
        self.assertIn(first[0]['name'], listed[0])
        self.assertIn('(empty)', listed[1])
        # More than a bank holds: the first 200.
        r = self.lib('export', '', bank)
        self.assertIn('200 patches written', r.stdout)
        self.assertIn('of %d found' % self.search('')['total'], r.stdout)

    def test_paths_and_tags_are_taken_as_given(self):
        # A list option's bracket form would make "[a,b]" two paths or two tags.
        odd = self.path('[a,b].velorin-patch')
        self.assertEqual(run('patch', 'new', odd).returncode, 0)
        r = self.lib('import', odd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith('1 files read, 1 patches: 1 added'), r.stdout)
        entry = self.search('')['patches'][0]
        r = self.lib('tag', entry['id'], '[x,y]', 'z')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.search('', '--tag', '[x,y]')['total'], 1)
        self.assertEqual(self.search('', '--tag', 'x')['total'], 0)

    def test_stats(self):
        self.assertEqual(self.lib('import', self.path('tree')).returncode, 0)
        total = self.search('')['total']
        s = json.loads(self.lib('stats', '--json').stdout)
        self.assertEqual(s['patches'], total)
        self.assertEqual(s['sightings_by_source'], {'file-import': total})
        self.assertIn('patches: %d\n' % total, self.lib('stats').stdout)

    def test_unusable_library_is_kept_aside(self):
        os.makedirs(os.path.dirname(self.db))
        with open(self.db, 'wb') as f:
            f.write(b'my precious notes\n' * 500)
        r = self.lib('stats')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('could not be used as a library', r.stderr)
        aside = [n for n in os.listdir(os.path.dirname(self.db)) if '.unreadable-' in n]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(os.path.dirname(self.db), aside[0]), 'rb') as f:
            self.assertEqual(f.read(), b'my precious notes\n' * 500)
        self.assertIn('patches: 0\n', r.stdout)

    def test_two_imports_at_once(self):
        procs = [subprocess.Popen([TOOL, 'library', 'import', self.path('tree', part), '--library', self.db],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for part in ('sub', 'sub', '.')]
        results = [p.communicate(timeout=120) + (p.returncode,) for p in procs]
        for out, err, code in results:
            self.assertEqual(code, 0, err)
        total = self.search('')['total']
        self.assertEqual(total, 203)

    def test_usage_errors(self):
        for args in (['search'], ['search', 'x', '--module', 'no_such_module'], ['search', 'x', '--sort', 'colour'],
                     ['search', 'x', '--min-rating', '9'], ['search', 'x', '--since', 'yesterday'],
                     ['tag', '1'], ['tag', 'one', 'x'], ['export', 'x'], ['import'], ['stats', 'extra']):
            r = self.lib(*args)
            self.assertEqual(r.returncode, 2, (args, r.stdout, r.stderr))
            self.assertIn('usage: velorin-tool library', r.stderr)
        self.assertFalse(os.path.exists(self.db))  # nothing was opened


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    unittest.main()

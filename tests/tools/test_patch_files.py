#!/usr/bin/env python3
"""Runs `velorin-tool patch` and `velorin-tool bank` on files built here byte by byte
and on files the tool wrote, and checks the output, the exit codes, that failures
leave existing files alone, and that no temporary file stays behind.

    test_patch_files.py <path to velorin-tool>
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
RECORD = 977
BANK_READ = 2 + 200 * RECORD


def run(*args):
    return subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, text=True)


def record(name, colour):
    """A stored patch: the name, its 0, and 960 'no value' bytes except the colour."""
    params = bytearray([0x80] * 960)
    params[1] = colour
    return name.encode().ljust(16, b'\0')[:16] + b'\0' + bytes(params)


def bank_file(count_named=200):
    data = bytearray(b'B\x01')
    for i in range(200):
        data += record('Slot %d' % (i + 1) if i < count_named else '', i % 9)
    data += bytes([0x80] * 9398)
    assert len(data) == 204800
    return bytes(data)


class PatchAndBankFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        with open(self.path(name), 'wb') as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), 'rb') as f:
            return f.read()

    def test_bank_list_shows_all_entries(self):
        bank = self.write('b.velorin-bank', bank_file())
        r = run('bank', 'list', bank)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 200)
        self.assertTrue(lines[0].split()[0] == '1' and 'Slot 1 ' in lines[0] and '(0)' in lines[0])
        self.assertTrue(lines[199].startswith('200') and 'Slot 200' in lines[199] and '(1)' in lines[199])

    def test_extract_convert_and_info_agree(self):
        bank = self.write('b.velorin-bank', bank_file())
        syx = self.path('p.velorin-patch')
        r = run('bank', 'extract', bank, 42, syx)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read('p.velorin-patch')[0], 0xF0)
        info = run('patch', 'info', syx)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn('name: Slot 42\n', info.stdout)
        self.assertIn('(5)', info.stdout)  # colour 41 % 9
        self.assertIn('form: sysex', info.stdout)

        rec = self.path('p.rec')
        self.assertEqual(run('patch', 'convert', syx, rec, '--record').returncode, 0)
        data = self.read('p.rec')
        self.assertEqual(len(data), 1024)
        self.assertEqual(data[:2], b'P\x01')
        info2 = run('patch', 'info', rec)
        self.assertEqual(info2.returncode, 0, info2.stderr)
        self.assertIn('form: patch record', info2.stdout)
        self.assertEqual(info.stdout.splitlines()[:2], info2.stdout.splitlines()[:2])

        back = self.path('back.syx')
        self.assertEqual(run('patch', 'convert', rec, back).returncode, 0)
        self.assertEqual(self.read('back.syx'), self.read('p.velorin-patch'))

        extracted = self.path('e.rec')
        self.assertEqual(run('bank', 'extract', bank, 42, extracted, '--record').returncode, 0)
        self.assertEqual(self.read('e.rec'), data)
        self.assertEqual(sorted(os.listdir(self.dir.name)),
                         ['b.velorin-bank', 'back.syx', 'e.rec', 'p.rec', 'p.velorin-patch'])

    def test_invalid_patch_files_fail_and_leave_targets_alone(self):
        target = self.write('keep.velorin-patch', b'precious')
        for name, data in [('empty', b''), ('text', b'hello world' * 200), ('bank', bank_file()),
                           ('short', b'P\x01' + record('x', 0))]:
            src = self.write(name, data)
            r = run('patch', 'info', src)
            self.assertNotEqual(r.returncode, 0, name)
            self.assertIn('The file is not a valid patch file.', r.stderr, name)
            r = run('patch', 'convert', src, target)
            self.assertNotEqual(r.returncode, 0, name)
            self.assertEqual(self.read('keep.velorin-patch'), b'precious')
        r = run('patch', 'info', self.path('missing'))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('Unable to read the file.', r.stderr)

    def test_oversized_and_invalid_bank_files_are_refused(self):
        big = self.write('big', bank_file() + b'\0')
        for args in (('bank', 'list', big), ('patch', 'info', big)):
            r = run(*args)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn('too large', r.stderr)
        short = self.write('short', bank_file()[:BANK_READ - 1])
        r = run('bank', 'list', short)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('This file is not a valid bank file.', r.stderr)
        exact = self.write('exact', bank_file()[:BANK_READ])
        self.assertEqual(run('bank', 'list', exact).returncode, 0)
        newer = self.write('newer', b'B\x02' + bank_file()[2:])
        self.assertNotEqual(run('bank', 'list', newer).returncode, 0)

    def test_argument_errors(self):
        bank = self.write('b', bank_file())
        for slot in ('0', '201', 'x', ''):
            r = run('bank', 'extract', bank, slot, self.path('o'))
            self.assertEqual(r.returncode, 2, slot)
        self.assertEqual(run('patch').returncode, 2)
        self.assertEqual(run('patch', 'info').returncode, 2)
        self.assertEqual(run('bank', 'list', bank, '--bogus').returncode, 2)
        self.assertFalse(os.path.exists(self.path('o')))

    def test_unwritable_target_reports_and_keeps_no_temporary(self):
        bank = self.write('b', bank_file())
        os.mkdir(self.path('ro'))
        os.chmod(self.path('ro'), 0o500)
        try:
            r = run('bank', 'extract', bank, 1, os.path.join(self.path('ro'), 'out'))
            if os.geteuid() != 0:  # root may write anyway
                self.assertEqual(r.returncode, 1)
                self.assertIn('Unable to write the file.', r.stderr)
            r = run('bank', 'extract', bank, 1, self.path('ro'))  # a folder cannot be replaced
            self.assertEqual(r.returncode, 1)
            self.assertIn('Unable to write the file.', r.stderr)
        finally:
            os.chmod(self.path('ro'), 0o700)
        self.assertEqual([n for n in os.listdir(self.path('ro')) if n != 'out'], [])
        self.assertEqual(sorted(os.listdir(self.dir.name)), ['b', 'ro'])


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    unittest.main()

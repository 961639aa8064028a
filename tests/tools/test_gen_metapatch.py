#!/usr/bin/env python3
"""Feeds the metapatch generator corrupted copies of the schema data and checks that it
fails with a message naming the bad entry, and that the real data passes.

    test_gen_metapatch.py <gen_metapatch.py> <metapatch.txt>
"""
import os
import subprocess
import sys
import tempfile
import unittest

GEN = DATA = None

# (what, text to replace, replacement, words the message must contain)
CASES = [
    ('default outside the range', 'param 0 volume "Volume" "VOLUME" volume 127',
     'param 0 volume "Volume" "VOLUME" volume 200', ['general.general', 'volume', 'default 200']),
    ('ordinal default not a value', 'param 1 color "Patch color" "COLOR" color 0',
     'param 1 color "Patch color" "COLOR" color 9', ['param 1 color', 'default 9']),
    ('duplicate module uid', 'module 2 wind "Wind" short "Wind" uid 31',
     'module 2 wind "Wind" short "Wind" uid 30', ['osc.wind', 'uid 30', 'bow']),
    ('duplicate value uid', 'value 1 mono "Mono"', 'value 1 mono "Mono" uid 0', ['trigger_source', 'mono', 'uid 0']),
    ('uid beyond the table', 'value 1 mono "Mono"', 'value 1 mono "Mono" uid 128', ['mono', 'uid 128']),
    ('sections not ending at 960', 'instances 32 size 11 offset 608', 'instances 32 size 12 offset 608',
     ['960']),
    ('offset not following the previous section', 'size 20 offset 188', 'size 20 offset 189',
     ['section fx', 'offset 189']),
    ('display order not a permutation', 'display 4 5 2 3 0 1 6 7', 'display 4 5 2 3 0 1 6 6',
     ['general.general', 'permutation']),
    ('mapping destination not mappable', 'destinations 3 4 5 6 7 8 10', 'destinations 0 3 4 5 6 7 8 10',
     ['mappings.mapping', 'destination 0', 'source']),
    ('mapping destination past the additional ones', 'destinations 11 32 33 34 35',
     'destinations 11 32 33 34 35 36', ['general.macros', '36']),
    ('value count differing from the values', 'type boolean ordinal 0 1 nomap unipolar style 2 neutral 0 values 2',
     'type boolean ordinal 0 2 nomap unipolar style 2 neutral 0 values 3', ['type boolean', '3']),
    ('unknown parameter type', 'param 4 glide_time "Glide time" "GLIDE" glide_time',
     'param 4 glide_time "Glide time" "GLIDE" glide_tme', ['glide_time', 'glide_tme']),
    ('module list naming an instance twice', 'value 7 arp "Arpeggiator" short "ARP" module 0.5',
     'value 7 arp "Arpeggiator" short "ARP" module 0.4', ['module_list', 'arp', '0.4']),
    ('short name too long', 'short "PATCH"', 'short "PATCHWORK"', ['PATCHWORK']),
    ('parameter out of sequence', 'param 3 fine "Pitch (fine)"', 'param 4 fine "Pitch (fine)"', ['fine', 'sequence']),
    ('unterminated text', 'module 4 reverb "Reverb"', 'module 4 reverb "Reverb', ['unterminated']),
    ('type byte parameter of the wrong type', 'param 0 type "Type" "TYPE" fx_type 0 cell 0',
     'param 0 type "Type" "TYPE" osc_type 0 cell 0', ['fx.', 'fx_type']),
    ('group of a type with constants not a run of values', 'value 6 pitch "Pitch" group controller',
     'value 6 pitch "Pitch" group other', ['type value_source', 'group controller', 'consecutive']),
    ('two value constants of the same name', 'value 45 constant "Constant"', 'value 45 size "Constant"',
     ['type value_source', 'synth_metapatch_type_value_source_size']),
    ('module named like a section accessor member', 'module 5 arp "Arpeggiator"', 'module 5 module "Arpeggiator"',
     ['general.module', 'accessor member']),
]


class Generator(unittest.TestCase):
    def generate(self, text):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, 'metapatch.txt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            r = subprocess.run([sys.executable, GEN, path, os.path.join(tmp, 'out')], capture_output=True, text=True)
            made = sorted(os.listdir(os.path.join(tmp, 'out'))) if os.path.isdir(os.path.join(tmp, 'out')) else []
            return r, made

    def test_real_data_passes(self):
        r, made = self.generate(self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(made, ['metapatch_access.h', 'metapatch_constants.h', 'metapatch_cpu_load.h',
                                'metapatch_tables.cpp'])

    def test_corrupted_data_is_rejected_with_the_entry_named(self):
        for what, old, new, words in CASES:
            with self.subTest(what):
                self.assertIn(old, self.data, 'case no longer applies to the data')
                r, made = self.generate(self.data.replace(old, new, 1))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(made, [])
                self.assertIn('metapatch schema error', r.stderr)
                for w in words:
                    self.assertIn(w, r.stderr)

    @classmethod
    def setUpClass(cls):
        with open(DATA, encoding='utf-8') as f:
            cls.data = f.read()


if __name__ == '__main__':
    DATA = sys.argv.pop(2)
    GEN = sys.argv.pop(1)
    unittest.main()

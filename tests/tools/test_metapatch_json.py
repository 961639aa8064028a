#!/usr/bin/env python3
"""Runs `velorin-tool metapatch` and checks the JSON it prints: its shape, the catalogue
totals, a few hand-checked rows, and the tool's handling of its arguments.

    test_metapatch_json.py <path to velorin-tool>
"""
import json
import subprocess
import sys
import unittest

TOOL = None

TYPE_KEYS = {'id', 'kind', 'min', 'max', 'mappable', 'bipolar', 'style', 'neutral', 'groups', 'values'}
GROUP_KEYS = {'id', 'name', 'members'}
VALUE_KEYS = {'order', 'id', 'name', 'short', 'uid', 'group', 'separator', 'description'}
SECTION_KEYS = {'id', 'name', 'instances', 'bytes', 'offset', 'type_byte', 'movable', 'modules'}
MODULE_KEYS = {'order', 'id', 'name', 'short', 'description', 'uid', 'group', 'load', 'display_order',
               'mapping_destinations', 'additional_destinations', 'headers', 'params'}
ADDITIONAL_KEYS = {'id', 'name', 'short'}
HEADER_KEYS = {'text', 'first', 'count'}
PARAM_KEYS = {'index', 'id', 'name', 'short', 'type', 'default', 'randomizable', 'cell', 'description'}


def run(*args):
    return subprocess.run([TOOL] + list(args), capture_output=True, text=True)


class MetapatchJson(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = run('metapatch')
        assert r.returncode == 0, r.stderr
        cls.doc = json.loads(r.stdout)
        cls.types = {t['id']: t for t in cls.doc['types']}
        cls.sections = {s['id']: s for s in cls.doc['sections']}

    def module(self, section, ident):
        return next(m for m in self.sections[section]['modules'] if m['id'] == ident)

    def test_shape(self):
        doc = self.doc
        self.assertEqual(set(doc), {'version', 'types', 'sections'})
        self.assertEqual(doc['version'], 1)
        is_text_or_null = lambda v: v is None or isinstance(v, str)
        for t in doc['types']:
            self.assertEqual(set(t), TYPE_KEYS, t['id'])
            self.assertIn(t['kind'], ('continuous', 'integer', 'ordinal'))
            for k in ('mappable', 'bipolar'):
                self.assertIsInstance(t[k], bool)
            for g in t['groups']:
                self.assertEqual(set(g), GROUP_KEYS)
                self.assertTrue(all(0 <= m < len(t['values']) for m in g['members']))
            for i, v in enumerate(t['values']):
                self.assertEqual(set(v), VALUE_KEYS)
                self.assertEqual(v['order'], i)
                self.assertIsInstance(v['separator'], bool)
                self.assertTrue(v['group'] is None or 0 <= v['group'] < len(t['groups']))
                self.assertTrue(is_text_or_null(v['description']))
            if t['kind'] != 'ordinal':
                self.assertEqual((t['groups'], t['values']), ([], []))
        for s in doc['sections']:
            self.assertEqual(set(s), SECTION_KEYS)
            for m in s['modules']:
                self.assertEqual(set(m), MODULE_KEYS, m['id'])
                self.assertTrue(m['load'] is None or isinstance(m['load'], (int, float)))
                self.assertTrue(is_text_or_null(m['group']) and is_text_or_null(m['description']))
                self.assertEqual(sorted(m['display_order']), list(range(len(m['params']))))
                for a in m['additional_destinations']:
                    self.assertEqual(set(a), ADDITIONAL_KEYS)
                for h in m['headers']:
                    self.assertEqual(set(h), HEADER_KEYS)
                for i, p in enumerate(m['params']):
                    self.assertEqual(set(p), PARAM_KEYS)
                    self.assertEqual(p['index'], i)
                    self.assertIn(p['type'], self.types)
                    self.assertIsInstance(p['randomizable'], bool)

    def test_totals(self):
        secs = self.doc['sections']
        self.assertEqual([s['id'] for s in secs], ['general', 'osc', 'fx', 'mod', 'mappings'])
        self.assertEqual([len(s['modules']) for s in secs], [8, 54, 36, 47, 1])
        end = 0
        for s in secs:
            self.assertEqual(s['offset'], end)
            end += s['instances'] * s['bytes']
        self.assertEqual(end, 960)

    def test_module_type_values_are_the_modules(self):
        for section, selector in (('osc', 'osc_type'), ('fx', 'fx_type'), ('mod', 'mod_type')):
            t = self.types[selector]
            mods = self.sections[section]['modules']
            self.assertEqual(len(t['values']), len(mods))
            for v, m in zip(t['values'], mods):
                self.assertEqual((v['id'], v['name'], v['short'], v['uid'], v['description']),
                                 (m['id'], m['name'], m['short'], m['uid'], m['description']))
                group = None if v['group'] is None else t['groups'][v['group']]['id']
                self.assertEqual(group, m['group'])

    def test_hand_checked_rows(self):
        self.assertEqual(self.doc['types'][0], {
            'id': 'default', 'kind': 'continuous', 'min': 0, 'max': 127, 'mappable': True, 'bipolar': False,
            'style': 0, 'neutral': 0, 'groups': [], 'values': []})
        vs = self.types['value_source']
        self.assertEqual(vs['values'][8], {
            'order': 8, 'id': 'hold_pedal', 'name': 'Hold pedal', 'short': 'Hold', 'uid': 41, 'group': 0,
            'separator': False, 'description': 'Set to 100% when the hold pedal input is active'})
        self.assertEqual(vs['values'][45]['separator'], True)
        self.assertEqual(vs['groups'][vs['values'][45]['group']]['id'], 'other')
        general = self.module('general', 'general')
        self.assertEqual(general['display_order'], [4, 5, 2, 3, 0, 1, 6, 7])
        self.assertEqual(general['mapping_destinations'], [32, 0, 2, 3, 4])
        self.assertEqual(general['additional_destinations'],
                         [{'id': 'expression', 'name': 'OSC Expression', 'short': 'Expr'}])
        self.assertEqual(general['load'], 7.6)
        self.assertEqual(general['uid'], 255)
        self.assertEqual(general['params'][1], {
            'index': 1, 'id': 'color', 'name': 'Patch color', 'short': 'COLOR', 'type': 'color', 'default': 0,
            'randomizable': False, 'cell': 5,
            'description': 'The color of the front panel lights and editor when the patch is selected'})
        self.assertIsNone(self.module('general', 'reverb')['load'])
        self.assertEqual(self.module('general', 'macros2')['headers'][-1], {'text': 'Global', 'first': 11, 'count': 4})
        bow = self.module('osc', 'bow')
        self.assertEqual((bow['uid'], bow['group'], bow['load'], bow['params'][2]['randomizable']),
                         (30, 'exciter', 3, True))
        none = self.module('fx', 'none')
        self.assertEqual((none['group'], none['description'], none['params'][0]['description']), (None, None, None))
        self.assertEqual(self.module('mappings', 'mapping')['params'][1]['type'], 'module_list')
        self.assertEqual(self.module('mod', 'lfo_simple')['load'], 0.25)


class ToolArguments(unittest.TestCase):
    def test_help(self):
        for args in (('--help',), ('metapatch', '--help')):
            r = run(*args)
            self.assertEqual(r.returncode, 0, args)
            self.assertIn('metapatch', r.stdout)

    def test_unknown_arguments_fail_with_a_message(self):
        for args in ((), ('no-such-command',), ('metapatch', '--pretty'), ('metapatch', 'extra')):
            r = run(*args)
            self.assertNotEqual(r.returncode, 0, args)
            self.assertEqual(r.stdout, '', args)
            self.assertTrue(r.stderr.strip(), args)


if __name__ == '__main__':
    TOOL = sys.argv.pop(1)
    unittest.main()

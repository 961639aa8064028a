#!/usr/bin/env python3
"""Generates the metapatch tables from metapatch.txt.

    gen_metapatch.py <metapatch.txt> <output dir>

Writes into the output dir:
  metapatch_generated.h   type indices, module order constants, per-module accessor classes
  metapatch_cpu_load.h    declarations of the load functions of modules whose load is computed
  metapatch_tables.cpp    the constant tables

The data is checked as it is read; any problem stops the build with a message naming the
file, the line and the entry.

Line grammar (one record a line; indented records belong to the last unindented one):
  version <n>
  type <id> <kind> <min> <max> map|nomap bipolar|unipolar style <n> neutral <n> [values <count>]
       [format <function>] [value_format <function>] [modules <section>] [no_uid_table]
    group <id> "<name>" [short "<s>"] [desc "<text>"]
    value <order> <id> "<name>" [short "<s>"] [uid <n>] [group <id>] [separator]
          [source <s>.<m>[.<p>]] [module <s>.<m>] [desc "<text>"]
  section <id> <identifier> "<name>" instances <n> size <n> offset <n> modules <count>
          [type_byte <type>] [movable]
  module <order> <id> "<name>" short "<s>" [uid <n>] [group <id>] load <percent>|computed
         [lfo_env] [desc "<text>"]
    display <param indices>
    destinations <entries>
    additional <32+k> <id> "<name>" short "<s>" [type <type>] [desc "<text>"]
    heading "<text>" <first position> <last position>
    param <index> <id> "<name>" "<short>" <type> <default> [R] cell <n> [desc "<text>"]
  presentation "<name>" <s>.<m> x 8
Texts are double-quoted; a backslash before a double quote or a backslash stands for that
character. A short name left out equals the name; a uid left out equals the order.
"""

import os
import sys

PARAM_SIZE = 960
SECTION_COUNT = 5
MODULE_MAX = 32
PARAM_MAX = 32
SHORT_MAX = 8
FILLER = 32
UID_TABLE = 128
PRESENTATION_SECTIONS = 8
PRESENTATION_MODULES = 8
KINDS = {'continuous': 0, 'integer': 1, 'ordinal': 2}
# Members every generated accessor class has besides the parameters.
ACCESSOR_MEMBERS = {'param', 'meta', 'data_'}
CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t
char32_t class compl const constexpr const_cast continue decltype default delete do double dynamic_cast
else enum explicit export extern false float for friend goto if inline int long mutable namespace new
noexcept not not_eq nullptr operator or or_eq private protected public register reinterpret_cast return
short signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq'''.split())


class SchemaError(Exception):
    pass


class Reader:
    """Tokenizes one line: bare words and double-quoted texts."""

    def __init__(self, path, lineno, text):
        self.path, self.lineno = path, lineno
        self.tokens = self._split(text)
        self.pos = 0
        self.where = ''

    def fail(self, msg):
        where = (' (%s)' % self.where) if self.where else ''
        raise SchemaError('%s:%d%s: %s' % (self.path, self.lineno, where, msg))

    def _split(self, text):
        toks = []
        i, n = 0, len(text)
        while i < n:
            c = text[i]
            if c.isspace():
                i += 1
            elif c == '"':
                i += 1
                buf = []
                while True:
                    if i >= n:
                        raise SchemaError('%s:%d: unterminated text' % (self.path, self.lineno))
                    c = text[i]
                    if c == '\\' and i + 1 < n and text[i + 1] in '"\\':
                        buf.append(text[i + 1])
                        i += 2
                    elif c == '"':
                        i += 1
                        break
                    else:
                        buf.append(c)
                        i += 1
                toks.append(('text', ''.join(buf)))
            else:
                j = i
                while j < n and not text[j].isspace() and text[j] != '"':
                    j += 1
                toks.append(('word', text[i:j]))
                i = j
        return toks

    def more(self):
        return self.pos < len(self.tokens)

    def peek(self):
        return self.tokens[self.pos][1] if self.more() and self.tokens[self.pos][0] == 'word' else None

    def word(self, what):
        if not self.more():
            self.fail('missing %s' % what)
        kind, val = self.tokens[self.pos]
        if kind != 'word':
            self.fail('expected %s, found text "%s"' % (what, val))
        self.pos += 1
        return val

    def text(self, what):
        if not self.more():
            self.fail('missing %s' % what)
        kind, val = self.tokens[self.pos]
        if kind != 'text':
            self.fail('expected quoted %s, found %s' % (what, val))
        self.pos += 1
        return val

    def int(self, what, lo=0, hi=None):
        w = self.word(what)
        try:
            v = int(w)
        except ValueError:
            self.fail('%s must be a number, found "%s"' % (what, w))
        if v < lo or (hi is not None and v > hi):
            self.fail('%s %d out of range %d..%s' % (what, v, lo, hi))
        return v

    def ident(self, what):
        w = self.word(what)
        if not all(c.isalnum() or c == '_' for c in w):
            self.fail('%s "%s" is not an identifier' % (what, w))
        return w

    def coords(self, what, parts):
        w = self.word(what)
        try:
            vals = [int(x) for x in w.split('.')]
        except ValueError:
            self.fail('%s "%s" is not <section>.<instance>' % (what, w))
        if len(vals) not in parts:
            self.fail('%s "%s" has the wrong number of parts' % (what, w))
        return vals

    def end(self):
        if self.more():
            self.fail('unexpected "%s"' % self.tokens[self.pos][1])


def read_schema(path):
    schema = {'version': None, 'types': [], 'sections': [], 'presentation': []}
    cur_type = cur_section = cur_module = None
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    for lineno, raw in enumerate(lines, 1):
        stripped = raw.strip()
        if not stripped or stripped.startswith('#'):
            continue
        r = Reader(path, lineno, stripped)
        indented = raw[0].isspace()
        key = r.word('record')
        if not indented:
            cur_module = None if key != 'module' else cur_module
        if key == 'version':
            schema['version'] = r.int('version', 1, 255)
        elif key == 'type' and not indented:
            t = {'line': lineno, 'id': r.ident('type id'), 'groups': [], 'values': [], 'format': None,
                 'value_format': None, 'modules': None, 'uid_table': True, 'count': None}
            r.where = 'type ' + t['id']
            kind = r.word('kind')
            if kind not in KINDS:
                r.fail('unknown kind "%s"' % kind)
            t['kind'] = kind
            t['min'] = r.int('minimum', 0, 127)
            t['max'] = r.int('maximum', 0, 127)
            m = r.word('map|nomap')
            if m not in ('map', 'nomap'):
                r.fail('expected map or nomap, found "%s"' % m)
            t['mappable'] = m == 'map'
            b = r.word('bipolar|unipolar')
            if b not in ('bipolar', 'unipolar'):
                r.fail('expected bipolar or unipolar, found "%s"' % b)
            t['bipolar'] = b == 'bipolar'
            while r.more():
                k = r.word('attribute')
                if k == 'style':
                    t['style'] = r.int('style', 0, 255)
                elif k == 'neutral':
                    t['neutral'] = r.int('neutral', 0, 255)
                elif k == 'values':
                    t['count'] = r.int('value count', 0, 128)
                elif k == 'format':
                    t['format'] = r.ident('format function')
                elif k == 'value_format':
                    t['value_format'] = r.ident('value format function')
                elif k == 'modules':
                    t['modules'] = r.ident('section')
                elif k == 'no_uid_table':
                    t['uid_table'] = False
                else:
                    r.fail('unknown attribute "%s"' % k)
            for k in ('style', 'neutral'):
                if k not in t:
                    r.fail('missing %s' % k)
            schema['types'].append(t)
            cur_type, cur_section = t, None
        elif key == 'group' and indented and cur_type is not None:
            g = {'id': r.ident('group id'), 'short': None, 'desc': None, 'line': lineno}
            r.where = 'type %s, group %s' % (cur_type['id'], g['id'])
            g['name'] = r.text('group name')
            while r.more():
                k = r.word('attribute')
                if k == 'short':
                    g['short'] = r.text('short name')
                elif k == 'desc':
                    g['desc'] = r.text('description')
                else:
                    r.fail('unknown attribute "%s"' % k)
            if any(x['id'] == g['id'] for x in cur_type['groups']):
                r.fail('duplicate group')
            cur_type['groups'].append(g)
        elif key == 'value' and indented and cur_type is not None:
            v = {'line': lineno, 'order': r.int('order', 0, 127)}
            v['id'] = r.ident('value id')
            r.where = 'type %s, value %d %s' % (cur_type['id'], v['order'], v['id'])
            v['name'] = r.text('value name')
            v.update(short=v['name'], uid=v['order'], group=None, separator=False, source=None, module=None, desc=None)
            while r.more():
                k = r.word('attribute')
                if k == 'short':
                    v['short'] = r.text('short name')
                elif k == 'uid':
                    v['uid'] = r.int('uid', 0, 0xFFFFFFFF)
                elif k == 'group':
                    v['group'] = r.ident('group')
                elif k == 'separator':
                    v['separator'] = True
                elif k == 'source':
                    v['source'] = r.coords('source', (2, 3))
                elif k == 'module':
                    v['module'] = r.coords('module', (2,))
                elif k == 'desc':
                    v['desc'] = r.text('description')
                else:
                    r.fail('unknown attribute "%s"' % k)
            if v['order'] != len(cur_type['values']):
                r.fail('order %d out of sequence (expected %d)' % (v['order'], len(cur_type['values'])))
            v['where'] = r.where
            v['path'] = path
            cur_type['values'].append(v)
        elif key == 'section' and not indented:
            s = {'line': lineno, 'id': r.int('section id', 0, SECTION_COUNT - 1), 'type_byte': None,
                 'movable': False, 'modules': []}
            s['ident'] = r.ident('section identifier')
            r.where = 'section ' + s['ident']
            s['name'] = r.text('section name')
            while r.more():
                k = r.word('attribute')
                if k == 'instances':
                    s['instances'] = r.int('instances', 1, MODULE_MAX)
                elif k == 'size':
                    s['size'] = r.int('size', 1, PARAM_MAX)
                elif k == 'offset':
                    s['offset'] = r.int('offset', 0, PARAM_SIZE)
                elif k == 'modules':
                    s['count'] = r.int('module count', 1, 255)
                elif k == 'type_byte':
                    s['type_byte'] = r.ident('type')
                elif k == 'movable':
                    s['movable'] = True
                else:
                    r.fail('unknown attribute "%s"' % k)
            for k in ('instances', 'size', 'offset', 'count'):
                if k not in s:
                    r.fail('missing %s' % k)
            if s['id'] != len(schema['sections']):
                r.fail('section id %d out of sequence' % s['id'])
            schema['sections'].append(s)
            cur_section, cur_type = s, None
        elif key == 'module' and not indented:
            if cur_section is None:
                r.fail('module outside a section')
            m = {'line': lineno, 'order': r.int('module order', 0, 254), 'uid': None, 'group': None, 'lfo_env': False,
                 'desc': None, 'display': None, 'destinations': [], 'additional': [], 'headings': [], 'params': [],
                 'section': cur_section['id'], 'section_ident': cur_section['ident']}
            m['id'] = r.ident('module id')
            r.where = 'module %s.%s' % (cur_section['ident'], m['id'])
            m['name'] = r.text('module name')
            while r.more():
                k = r.word('attribute')
                if k == 'short':
                    m['short'] = r.text('short name')
                elif k == 'uid':
                    m['uid'] = r.int('uid', 0, 254)
                elif k == 'group':
                    m['group'] = r.ident('group')
                elif k == 'load':
                    w = r.word('load')
                    if w == 'computed':
                        m['load'] = None
                    else:
                        try:
                            m['load'] = float(w)
                        except ValueError:
                            r.fail('load "%s" is neither a number nor "computed"' % w)
                        if not 0 <= m['load'] <= 100:
                            r.fail('load %s out of range 0..100' % w)
                        m['load_text'] = w
                elif k == 'lfo_env':
                    m['lfo_env'] = True
                elif k == 'desc':
                    m['desc'] = r.text('description')
                else:
                    r.fail('unknown attribute "%s"' % k)
            for k in ('short', 'load'):
                if k not in m:
                    r.fail('missing %s' % k)
            if m['order'] != len(cur_section['modules']):
                r.fail('order %d out of sequence (expected %d)' % (m['order'], len(cur_section['modules'])))
            cur_section['modules'].append(m)
            cur_module = m
        elif indented and cur_module is not None and key in ('display', 'destinations', 'additional', 'heading', 'param'):
            m = cur_module
            r.where = 'module %s.%s' % (m['section_ident'], m['id'])
            if key == 'display':
                if m['display'] is not None:
                    r.fail('second display order')
                m['display'] = []
                while r.more():
                    m['display'].append(r.int('display entry', 0, PARAM_MAX - 1))
            elif key == 'destinations':
                while r.more():
                    m['destinations'].append(r.int('mapping destination', 0, 255))
            elif key == 'additional':
                a = {'index': r.int('additional destination index', FILLER, 255), 'id': r.ident('identifier'),
                     'type': 'default', 'desc': None, 'line': lineno}
                a['name'] = r.text('name')
                while r.more():
                    k = r.word('attribute')
                    if k == 'short':
                        a['short'] = r.text('short name')
                    elif k == 'type':
                        a['type'] = r.ident('type')
                    elif k == 'desc':
                        a['desc'] = r.text('description')
                    else:
                        r.fail('unknown attribute "%s"' % k)
                if 'short' not in a:
                    r.fail('additional destination %s has no short name' % a['id'])
                if a['index'] != FILLER + len(m['additional']):
                    r.fail('additional destination %s numbered %d, expected %d'
                           % (a['id'], a['index'], FILLER + len(m['additional'])))
                m['additional'].append(a)
            elif key == 'heading':
                h = {'text': r.text('heading text')}
                h['first'] = r.int('first position', 0, PARAM_MAX - 1)
                last = r.int('last position', 0, PARAM_MAX - 1)
                if last < h['first']:
                    r.fail('heading "%s" ends before it starts' % h['text'])
                h['count'] = last - h['first'] + 1
                m['headings'].append(h)
            elif key == 'param':
                p = {'line': lineno, 'index': r.int('parameter index', 0, PARAM_MAX - 1), 'R': False, 'desc': None}
                p['id'] = r.ident('parameter id')
                r.where = 'module %s.%s, param %d %s' % (m['section_ident'], m['id'], p['index'], p['id'])
                p['name'] = r.text('parameter name')
                p['short'] = r.text('parameter short name')
                p['type'] = r.ident('parameter type')
                p['default'] = r.int('default', 0, 255)
                while r.more():
                    k = r.word('attribute')
                    if k == 'R':
                        p['R'] = True
                    elif k == 'cell':
                        p['cell'] = r.int('cell', 0, 255)
                    elif k == 'desc':
                        p['desc'] = r.text('description')
                    else:
                        r.fail('unknown attribute "%s"' % k)
                if 'cell' not in p:
                    r.fail('missing cell')
                if p['index'] != len(m['params']):
                    r.fail('index %d out of sequence (expected %d)' % (p['index'], len(m['params'])))
                p['where'] = r.where
                m['params'].append(p)
            r.end()
        elif key == 'presentation' and not indented:
            r.where = 'presentation'
            pr = {'name': r.text('presentation name'), 'modules': [], 'line': lineno}
            r.where = 'presentation "%s"' % pr['name']
            while r.more():
                pr['modules'].append(tuple(r.coords('module', (2,))))
            schema['presentation'].append(pr)
            cur_section = cur_type = None
        else:
            r.fail('unexpected record "%s" here' % key)
    return schema


def check(schema, path):
    def fail(line, what, msg):
        raise SchemaError('%s:%d (%s): %s' % (path, line, what, msg))

    if schema['version'] is None:
        raise SchemaError('%s: no version' % path)
    types = {}
    for t in schema['types']:
        if t['id'] in types:
            fail(t['line'], 'type ' + t['id'], 'duplicate type')
        types[t['id']] = t
    sections = schema['sections']
    if len(sections) != SECTION_COUNT:
        raise SchemaError('%s: %d sections, expected %d' % (path, len(sections), SECTION_COUNT))
    sec_by_ident = {s['ident']: s for s in sections}

    # Module-type types take their values from the section's modules.
    for t in schema['types']:
        if t['modules'] is not None:
            s = sec_by_ident.get(t['modules'])
            if s is None:
                fail(t['line'], 'type ' + t['id'], 'unknown section "%s"' % t['modules'])
            if t['values']:
                fail(t['line'], 'type ' + t['id'], 'values come from the section\'s modules')
            gids = [g['id'] for g in t['groups']]
            for m in s['modules']:
                if m['group'] is not None and m['group'] not in gids:
                    fail(m['line'], 'module %s.%s' % (s['ident'], m['id']), 'unknown group "%s"' % m['group'])
                t['values'].append({'order': m['order'], 'id': m['id'], 'name': m['name'], 'short': m['short'],
                                    'uid': m['uid'], 'group': m['group'], 'separator': False, 'source': None,
                                    'module': None, 'desc': m['desc'], 'is_none': m['id'] == 'none',
                                    'line': m['line'], 'where': 'module %s.%s' % (s['ident'], m['id'])})

    for t in schema['types']:
        what = 'type ' + t['id']
        kind = t['kind']
        n = len(t['values'])
        if kind == 'ordinal':
            if t['count'] is None:
                fail(t['line'], what, 'an ordinal type needs "values <count>"')
            if n != t['count']:
                fail(t['line'], what, 'declares %d values but has %d' % (t['count'], n))
            if t['min'] != 0 or t['max'] != n - 1:
                fail(t['line'], what, 'range %d..%d does not match %d values' % (t['min'], t['max'], n))
            if t['mappable']:
                fail(t['line'], what, 'an ordinal type is never mappable')
            if t['format'] is not None:
                fail(t['line'], what, 'an ordinal type is shown by its value names, not a format function')
        else:
            if n or t['count'] is not None or t['groups']:
                fail(t['line'], what, 'only ordinal types have values or groups')
            if t['value_format'] is not None:
                fail(t['line'], what, 'only ordinal types have a value format function')
            if kind == 'continuous':
                if t['min'] != 0 or t['max'] != 127:
                    fail(t['line'], what, 'a continuous type spans 0..127')
                if t['format'] is None:
                    fail(t['line'], what, 'a continuous type needs a format function')
            else:
                if t['min'] > t['max']:
                    fail(t['line'], what, 'minimum above maximum')
                if t['mappable']:
                    fail(t['line'], what, 'an integer type is never mappable')
        if t['id'].endswith('_nomap') and t['mappable']:
            fail(t['line'], what, 'a "_nomap" type must not be mappable')
        uids = {}
        gids = [g['id'] for g in t['groups']]
        for v in t['values']:
            if v['group'] is not None and v['group'] not in gids:
                fail(v['line'], v['where'], 'unknown group "%s"' % v['group'])
            if v['uid'] is None:
                fail(v['line'], v['where'], 'no uid')
            if t['uid_table'] and kind == 'ordinal':
                if v['uid'] >= UID_TABLE:
                    fail(v['line'], v['where'], 'uid %d does not fit the %d-entry uid table' % (v['uid'], UID_TABLE))
                if v['uid'] in uids:
                    fail(v['line'], v['where'], 'uid %d already used by value %s' % (v['uid'], uids[v['uid']]))
                uids[v['uid']] = v['id']
            if len(v['short']) > SHORT_MAX:
                fail(v['line'], v['where'], 'short name "%s" longer than %d characters' % (v['short'], SHORT_MAX))
            v.setdefault('is_none', False)
        ids = set()
        for v in t['values']:
            if v['id'] in ids:
                fail(v['line'], v['where'], 'duplicate identifier')
            ids.add(v['id'])
        for g in t['groups']:
            g['members'] = [v['order'] for v in t['values'] if v['group'] == g['id']]
            if not g['members']:
                fail(g['line'], what, 'group %s has no members' % g['id'])

    offset = 0
    for s in sections:
        what = 'section ' + s['ident']
        if s['offset'] != offset:
            fail(s['line'], what, 'offset %d, expected %d (end of the previous section)' % (s['offset'], offset))
        offset += s['instances'] * s['size']
        if len(s['modules']) != s['count']:
            fail(s['line'], what, 'declares %d modules but has %d' % (s['count'], len(s['modules'])))
        if s['type_byte'] is not None:
            tt = types.get(s['type_byte'])
            if tt is None or tt['modules'] != s['ident']:
                fail(s['line'], what, 'type byte type "%s" does not list this section\'s modules' % s['type_byte'])
        elif s['count'] > 1 and s['count'] != s['instances']:
            fail(s['line'], what, 'without a type byte, instance j holds module j: counts must match')
        mids = set()
        uids = {}
        for m in s['modules']:
            mw = 'module %s.%s' % (s['ident'], m['id'])
            if m['id'] in mids:
                fail(m['line'], mw, 'duplicate module identifier')
            mids.add(m['id'])
            if len(m['short']) > SHORT_MAX:
                fail(m['line'], mw, 'short name "%s" longer than %d characters' % (m['short'], SHORT_MAX))
            if s['type_byte'] is not None:
                if m['uid'] is None:
                    fail(m['line'], mw, 'modules of a section with a type byte need a uid')
                if m['uid'] in uids:
                    fail(m['line'], mw, 'uid %d already used by %s' % (m['uid'], uids[m['uid']]))
                uids[m['uid']] = m['id']
            elif m['uid'] is not None:
                fail(m['line'], mw, 'a uid is only stored for sections with a type byte')
            if m['lfo_env'] and s['ident'] != 'mod':
                fail(m['line'], mw, 'lfo_env only applies to modulators')
            params = m['params']
            pc = len(params)
            if pc == 0:
                fail(m['line'], mw, 'no parameters')
            if pc > s['size']:
                fail(m['line'], mw, '%d parameters do not fit %d bytes per instance' % (pc, s['size']))
            pids = set()
            for p in params:
                if p['id'] in pids:
                    fail(p['line'], p['where'], 'duplicate parameter identifier')
                if p['id'] in ACCESSOR_MEMBERS:
                    fail(p['line'], p['where'], 'identifier clashes with an accessor member of the same name')
                pids.add(p['id'])
                t = types.get(p['type'])
                if t is None:
                    fail(p['line'], p['where'], 'unknown type "%s"' % p['type'])
                d = p['default']
                if t['kind'] == 'ordinal':
                    ok = d < len(t['values'])
                else:
                    ok = t['min'] <= d <= t['max']
                if not ok:
                    fail(p['line'], p['where'], 'default %d outside the range of type %s' % (d, t['id']))
                if len(p['short']) > SHORT_MAX:
                    fail(p['line'], p['where'], 'short name "%s" longer than %d characters' % (p['short'], SHORT_MAX))
                if p['cell'] >= PARAM_MAX:
                    fail(p['line'], p['where'], 'cell %d outside the layout grid' % p['cell'])
            if s['type_byte'] is not None:
                p0 = params[0]
                if p0['id'] != 'type' or p0['type'] != s['type_byte'] or p0['default'] != 0:
                    fail(p0['line'], p0['where'], 'parameter 0 must be "type" of type %s, default 0' % s['type_byte'])
            disp = m['display'] if m['display'] is not None else list(range(pc))
            if sorted(disp) != list(range(pc)):
                fail(m['line'], mw, 'display order %s is not a permutation of the %d parameters' % (disp, pc))
            m['display_full'] = disp + [FILLER] * (MODULE_MAX - len(disp))
            for a in m['additional']:
                if a['type'] not in types:
                    fail(a['line'], mw, 'additional destination %s: unknown type "%s"' % (a['id'], a['type']))
            for e in m['destinations']:
                if e < FILLER:
                    if e >= pc:
                        fail(m['line'], mw, 'mapping destination %d is not a parameter' % e)
                    if not types[params[e]['type']]['mappable']:
                        fail(m['line'], mw, 'mapping destination %d (%s) has a type that is not mappable'
                             % (e, params[e]['id']))
                elif e - FILLER >= len(m['additional']):
                    fail(m['line'], mw, 'mapping destination %d names no additional destination' % e)
            if len(set(m['destinations'])) != len(m['destinations']):
                fail(m['line'], mw, 'mapping destinations repeat an entry')
            for h in m['headings']:
                if h['first'] >= pc:
                    fail(m['line'], mw, 'heading "%s" starts past the last parameter' % h['text'])
                if h['first'] + h['count'] > MODULE_MAX:
                    fail(m['line'], mw, 'heading "%s" reaches past the display order' % h['text'])
    if offset != PARAM_SIZE:
        raise SchemaError('%s: sections end at %d, expected %d' % (path, offset, PARAM_SIZE))

    all_coords = [(s['id'], j) for s in sections for j in range(s['instances'])]
    if len(all_coords) != 64:
        raise SchemaError('%s: %d module instances, expected 64' % (path, len(all_coords)))
    ml = types.get('module_list')
    if ml is None:
        raise SchemaError('%s: no type module_list' % path)
    seen = {}
    for v in ml['values']:
        if v['module'] is None:
            fail(v['line'], v['where'], 'a module_list value needs "module <section>.<instance>"')
        c = tuple(v['module'])
        if c not in all_coords:
            fail(v['line'], v['where'], 'no module instance %d.%d' % c)
        if c in seen:
            fail(v['line'], v['where'], 'instance %d.%d already listed by %s' % (c + (seen[c],)))
        seen[c] = v['id']
    if len(seen) != 64:
        raise SchemaError('%s: module_list covers %d instances, expected 64' % (path, len(seen)))

    for t in schema['types']:
        for v in t['values']:
            if v['source'] is None:
                continue
            sc = v['source']
            if (sc[0], sc[1]) not in all_coords:
                fail(v['line'], v['where'], 'source names no module instance')
            if len(sc) == 3:
                s = sections[sc[0]]
                if s['type_byte'] is not None:
                    fail(v['line'], v['where'], 'a parameter source must be in a section of fixed modules')
                m = s['modules'][sc[1] if s['count'] > 1 else 0]
                if sc[2] >= len(m['params']):
                    fail(v['line'], v['where'], 'source names no parameter')

    pres = schema['presentation']
    if len(pres) != PRESENTATION_SECTIONS:
        raise SchemaError('%s: %d presentation sections, expected %d' % (path, len(pres), PRESENTATION_SECTIONS))
    seen = {}
    for pr in pres:
        if len(pr['modules']) != PRESENTATION_MODULES:
            fail(pr['line'], 'presentation "%s"' % pr['name'], 'holds %d modules, expected %d'
                 % (len(pr['modules']), PRESENTATION_MODULES))
        for c in pr['modules']:
            if c not in all_coords:
                fail(pr['line'], 'presentation "%s"' % pr['name'], 'no module instance %d.%d' % c)
            if c in seen:
                fail(pr['line'], 'presentation "%s"' % pr['name'], 'instance %d.%d shown twice' % c)
            seen[c] = True
    if len(seen) != 64:
        raise SchemaError('%s: presentation sections show %d instances, expected 64' % (path, len(seen)))
    return types


# ---------------------------------------------------------------------------- output

def cstr(s):
    if s is None:
        return 'nullptr'
    out = []
    for ch in s:
        if ch in '"\\':
            out.append('\\' + ch)
        elif ch == '?':
            out.append('\\?')
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            for b in ch.encode('utf-8'):
                out.append('\\%03o' % b)
    return '"' + ''.join(out) + '"'


def cfloat(m):
    text = m['load_text']
    if '.' not in text:
        text += '.0'
    return text + 'f'


def member(name):
    return name + '_' if name in CPP_KEYWORDS else name


def load_function(m):
    return 'synth_metapatch_%s_%s_cpu_load' % (m['section_ident'], m['id'])


def bytes_list(vals, per_line=32, indent='    '):
    return ', '.join(str(v) for v in vals)


def generate(schema, types, outdir):
    sections = schema['sections']
    type_index = {t['id']: i for i, t in enumerate(schema['types'])}
    H = []
    h = H.append
    h('// Generated from model/schema/metapatch.txt by gen_metapatch.py. Do not edit.')
    h('#pragma once')
    h('#include <cstdint>')
    h('')
    h('// Index of each parameter type in synth_metapatch_types.')
    for t in schema['types']:
        h('constexpr uint32_t synth_metapatch_type_index_%s = %d;' % (t['id'], type_index[t['id']]))
    h('constexpr uint32_t synth_metapatch_type_table_size = %d;' % len(schema['types']))
    h('')
    h('// Order index of each module type in its section (the value of the type byte).')
    for s in sections:
        for m in s['modules']:
            h('constexpr uint8_t synth_metapatch_%s_%s_order = %d;' % (s['ident'], m['id'], m['order']))
        h('constexpr uint8_t synth_metapatch_section_%s_module_count = %d;' % (s['ident'], len(s['modules'])))
    h('')
    h('// Layout of each section: offset in the parameter bytes and bytes per instance.')
    for s in sections:
        h('constexpr uint32_t synth_metapatch_section_%s_offset = %d;' % (s['ident'], s['offset']))
        h('constexpr uint8_t synth_metapatch_section_%s_size = %d;' % (s['ident'], s['size']))
    for s in sections:
        h('static_assert(synth_metapatch_section_%s_instance_size == %d, "%s instances");'
          % (s['ident'], s['instances'], s['ident']))
    h('')
    h('// One accessor a module type: a byte pointer to the first byte of an instance; per')
    h('// parameter p, p(v) stores v, p() gives a reference to the byte, p() const its value.')
    h('// No range checks.')
    for s in sections:
        for m in s['modules']:
            cls = 'synth_metapatch_access_%s_%s_t' % (s['ident'], m['id'])
            h('class %s {' % cls)
            h('public:')
            h('    explicit %s(uint8_t* data) : data_(data) {}' % cls)
            h('    uint8_t* param() const { return data_; }')
            if s['ident'] == 'mappings':
                h('    const synth_metapatch_module_t* meta() const;')
            for p in m['params']:
                n = member(p['id'])
                i = p['index']
                h('    void %s(uint8_t v) { data_[%d] = v; }' % (n, i))
                h('    uint8_t& %s() { return data_[%d]; }' % (n, i))
                h('    uint8_t %s() const { return data_[%d]; }' % (n, i))
            h('private:')
            h('    uint8_t* data_;')
            h('};')
    L = []
    l_ = L.append
    l_('// Generated from model/schema/metapatch.txt by gen_metapatch.py. Do not edit.')
    l_('// Load functions of the modules whose processing load depends on their parameters.')
    l_('#pragma once')
    l_('#include <cstdint>')
    l_('')
    l_('struct synth_metapatch_module_t;')
    l_('')
    for s in sections:
        for m in s['modules']:
            if m['load'] is None:
                l_('float %s(const uint8_t* instance, const synth_metapatch_module_t* module);' % load_function(m))

    C = []
    c = C.append
    c('// Generated from model/schema/metapatch.txt by gen_metapatch.py. Do not edit.')
    c('#include "metapatch.h"')
    c('#include "metapatch_cpu_load.h"')
    c('#include "format.h"')
    c('')
    c('namespace {')
    c('')
    # types: groups, values, uid tables
    for t in schema['types']:
        tid = t['id']
        if t['groups']:
            c('const synth_metapatch_type_ordinal_value_group_t type_groups_%s[] = {' % tid)
            for g in t['groups']:
                c('    {%s, %s, %s, %s, {%s}, %d},' % (cstr(g['id']), cstr(g['name']), cstr(g['short']),
                                                     cstr(g['desc']), bytes_list(g['members']), len(g['members'])))
            c('};')
        if t['values']:
            gids = [g['id'] for g in t['groups']]
            c('const synth_metapatch_type_ordinal_value_t type_values_%s[] = {' % tid)
            for v in t['values']:
                grp = gids.index(v['group']) if v['group'] is not None else 255
                if v['source'] is None:
                    src = '{0, 0, 0, synth_metapatch_source_kind_none}'
                elif len(v['source']) == 2:
                    src = '{%d, %d, 0, synth_metapatch_source_kind_module}' % tuple(v['source'])
                else:
                    src = '{%d, %d, %d, synth_metapatch_source_kind_param}' % tuple(v['source'])
                c('    {%s, %s, %s, %s, %d, %d, %d, %d, %s, %du},' % (
                    cstr(v['id']), cstr(v['name']), cstr(v['short']), cstr(v['desc']), grp,
                    1 if v.get('is_none') else 0, 1 if v['separator'] else 0, v['order'], src, v['uid']))
            c('};')
            if t['uid_table']:
                table = [UID_TABLE] * UID_TABLE
                for v in t['values']:
                    table[v['uid']] = v['order']
                c('const uint8_t type_uid_to_order_%s[%d] = {%s};' % (tid, UID_TABLE, bytes_list(table)))
    c('')
    c('} // namespace')
    c('')
    c('extern const synth_metapatch_type_t synth_metapatch_types[] = {')
    for t in schema['types']:
        tid = t['id']
        c('    {%s, %s, %s, %d, %s, %d, %d, %d, %d, %d, %d, %s, %d, %s, %du},' % (
            cstr(tid), t['format'] or 'nullptr',
            ('type_groups_%s' % tid) if t['groups'] else 'nullptr', len(t['groups']),
            t['value_format'] or 'nullptr',
            1 if t['mappable'] else 0, 1 if t['bipolar'] else 0, t['min'], t['max'], t['style'], KINDS[t['kind']],
            ('type_values_%s' % tid) if t['values'] else 'nullptr', len(t['values']),
            ('type_uid_to_order_%s' % tid) if (t['values'] and t['uid_table']) else 'nullptr', t['neutral']))
    c('};')
    c('extern const uint32_t synth_metapatch_type_count = %d;' % len(schema['types']))
    c('')
    c('namespace {')
    c('')
    for s in sections:
        for m in s['modules']:
            base = '%s_%s' % (s['ident'], m['id'])
            c('const synth_metapatch_param_t params_%s[] = {' % base)
            for p in m['params']:
                c('    {%s, %s, %s, %s, %d, %d, %d, %d, &synth_metapatch_types[%d], %d},' % (
                    cstr(p['id']), cstr(p['name']), cstr(p['short']), cstr(p['desc']), 1 if p['R'] else 0,
                    p['cell'], m['order'], p['index'], type_index[p['type']], p['default']))
            c('};')
            c('const uint8_t display_%s[%d] = {%s};' % (base, MODULE_MAX, bytes_list(m['display_full'])))
            if m['destinations']:
                c('const uint8_t destinations_%s[] = {%s};' % (base, bytes_list(m['destinations'])))
            if m['additional']:
                c('const synth_metapatch_additional_destination_t additional_%s[] = {' % base)
                for a in m['additional']:
                    c('    {%s, %s, %s, %s, &synth_metapatch_types[%d]},' % (
                        cstr(a['id']), cstr(a['name']), cstr(a['short']), cstr(a['desc']), type_index[a['type']]))
                c('};')
            if m['headings']:
                c('const synth_metapatch_adornment_header_t headers_%s[] = {' % base)
                for hd in m['headings']:
                    c('    {%s, %d, %d, {0, 0}},' % (cstr(hd['text']), hd['first'], hd['count']))
                c('};')
        c('const synth_metapatch_module_t modules_%s[] = {' % s['ident'])
        for m in s['modules']:
            base = '%s_%s' % (s['ident'], m['id'])
            c('    {%s, %s, %s, %s,' % (cstr(m['id']), cstr(m['name']), cstr(m['short']), cstr(m['desc'])))
            c('     %s, %d, %d,' % (('headers_%s' % base) if m['headings'] else 'nullptr', len(m['headings']),
                                  1 if m['lfo_env'] else 0))
            c('     %s, %s,' % ('0.0f' if m['load'] is None else cfloat(m),
                              load_function(m) if m['load'] is None else 'nullptr'))
            c('     display_%s, %d, %d, 0, %d,' % (base, s['id'], m['order'], 255 if m['uid'] is None else m['uid']))
            c('     params_%s, %d,' % (base, len(m['params'])))
            c('     %s, %d,' % (('destinations_%s' % base) if m['destinations'] else 'nullptr', len(m['destinations'])))
            c('     %s, %d},' % (('additional_%s' % base) if m['additional'] else 'nullptr', len(m['additional'])))
        c('};')
        c('')
    c('const synth_metapatch_section_t sections[] = {')
    for s in sections:
        c('    {%s, %s, modules_%s, %d, %d, %d, %d, %d},' % (
            cstr(s['ident']), cstr(s['name']), s['ident'], len(s['modules']), s['instances'], s['size'],
            1 if s['type_byte'] else 0, 1 if s['movable'] else 0))
    c('};')
    c('')
    c('const synth_metapatch_presentation_section_t presentation_sections[] = {')
    for pr in schema['presentation']:
        c('    {%s, {%s}, %d},' % (cstr(pr['name']), ', '.join('{%d, %d}' % x for x in pr['modules']),
                                len(pr['modules'])))
    c('};')
    c('')
    c('} // namespace')
    c('')
    c('extern const uint32_t synth_metapatch_section_offsets[synth_metapatch_section_size] = {%s};'
      % ', '.join(str(s['offset']) for s in sections))
    ml = types['module_list']
    c('extern const synth_metapatch_module_coords_t synth_metapatch_module_list_value_to_coords[synth_metapatch_module_size] = {')
    c('    %s};' % ', '.join('{%d, %d}' % tuple(v['module']) for v in ml['values']))
    c('')

    def grid(cell):
        rows = []
        for s in sections:
            rows.append('{%s}' % ', '.join(cell(s, j) for j in range(MODULE_MAX)))
        return '{' + ', '.join(rows) + '}'

    flat = [(s['id'], j) for s in sections for j in range(s['instances'])]
    mlv = {tuple(v['module']): v['order'] for v in ml['values']}
    pres = {}
    for pi, pr in enumerate(schema['presentation']):
        for pos, co in enumerate(pr['modules']):
            pres[co] = (pi, pos)
    c('extern const synth_metapatch_t synth_metapatch = {')
    c('    %d,' % schema['version'])
    c('    sections,')
    c('    {%s},' % ', '.join('{%d, %d}' % x for x in flat))
    c('    %s,' % grid(lambda s, j: str(flat.index((s['id'], j))) if j < s['instances'] else '0'))
    c('    presentation_sections,')
    c('    %s,' % grid(lambda s, j: ('{%d, %d}' % pres[(s['id'], j)]) if j < s['instances'] else '{0, 0}'))
    c('    type_values_module_list,')
    c('    synth_metapatch_module_list_value_to_coords,')
    c('    %s,' % grid(lambda s, j: str(mlv[(s['id'], j)]) if j < s['instances'] else '0'))
    c('};')
    c('')
    mapping = sections[4]['modules'][0]
    c('const synth_metapatch_module_t* synth_metapatch_access_mappings_%s_t::meta() const { return &modules_mappings[0]; }'
      % mapping['id'])

    def write(name, lines):
        path = os.path.join(outdir, name)
        text = '\n'.join(lines) + '\n'
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    write('metapatch_generated.h', H)
    write('metapatch_cpu_load.h', L)
    write('metapatch_tables.cpp', C)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: gen_metapatch.py <metapatch.txt> <output dir>\n')
        return 2
    try:
        schema = read_schema(argv[1])
        types = check(schema, argv[1])
        os.makedirs(argv[2], exist_ok=True)
        generate(schema, types, argv[2])
    except SchemaError as e:
        sys.stderr.write('metapatch schema error: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

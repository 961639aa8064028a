"""Reads metapatch.txt into plain records (dicts and lists), one line at a time.

The grammar is described at the top of metapatch.txt. The reader checks what one line
can tell: the words, numbers and texts each record takes, their ranges, and that
orders and indices come in sequence. Rules that span records are the checker's.
"""

from metapatch_format import FILLER, KINDS, MODULE_MAX, PARAM_MAX, PARAM_SIZE, SECTION_COUNT, SchemaError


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
                 'value_format': None, 'modules': None, 'uid_table': True, 'count': None,
                 'constants': False}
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
                elif k == 'constants':
                    t['constants'] = True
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

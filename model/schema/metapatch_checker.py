"""Checks the rules that span records of the metapatch and fills in what follows from
them: the values of the module-type types (from the sections' modules), each group's
members and each module's full display order.
"""

from metapatch_format import (ACCESSOR_MEMBERS, FILLER, MODULE_COUNT, MODULE_MAX, PARAM_MAX, PARAM_SIZE,
                              PATCH_ACCESSOR_MEMBERS, PRESENTATION_MODULES, PRESENTATION_SECTIONS, SECTION_ACCESSOR_MEMBERS,
                              SECTION_COUNT, SHORT_MAX, UID_TABLE, SchemaError, value_constants)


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
        if t['constants']:
            if kind != 'ordinal':
                fail(t['line'], what, 'only the values of an ordinal type have constants')
            for g in t['groups']:
                first, last = g['members'][0], g['members'][-1]
                if g['members'] != list(range(first, last + 1)):
                    fail(g['line'], what, 'group %s is not a run of consecutive values, so its first and last '
                         'constants would not bound it' % g['id'])
            names = set()
            for name, _ in value_constants(t):
                if name in names:
                    fail(t['line'], what, 'two constants named synth_metapatch_type_%s_%s' % (t['id'], name))
                names.add(name)

    offset = 0
    for s in sections:
        what = 'section ' + s['ident']
        if sec_by_ident[s['ident']] is not s:
            fail(s['line'], what, 'duplicate section identifier')
        if s['ident'] in PATCH_ACCESSOR_MEMBERS:
            fail(s['line'], what, 'identifier clashes with an accessor member of the same name')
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
            if s['type_byte'] is None and m['id'] in SECTION_ACCESSOR_MEMBERS:
                fail(m['line'], mw, 'identifier clashes with an accessor member of the same name')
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
    if len(all_coords) != MODULE_COUNT:
        raise SchemaError('%s: %d module instances, expected %d' % (path, len(all_coords), MODULE_COUNT))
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
    if len(seen) != MODULE_COUNT:
        raise SchemaError('%s: module_list covers %d instances, expected %d' % (path, len(seen), MODULE_COUNT))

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
    if len(seen) != MODULE_COUNT:
        raise SchemaError('%s: presentation sections show %d instances, expected %d'
                          % (path, len(seen), MODULE_COUNT))
    return types

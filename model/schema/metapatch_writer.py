"""Writes the checked metapatch as C++:

  metapatch_constants.h   sizes of the format, section ids and layout, module orders, type
                          indices and kinds, the value constants of types marked "constants"
  metapatch_access.h      accessor classes: one a module type, one a section, one the patch
  metapatch_cpu_load.h    declarations of the load functions of modules whose load is computed
  metapatch_tables.cpp    the constant tables

metapatch.h includes the two headers: the constants before its records, the accessors
after them.
"""

import os

from metapatch_format import (FILLER, GROUP_NONE, KINDS, MODULE_COUNT, MODULE_MAX, PARAM_MAX, PARAM_SIZE,
                              PRESENTATION_MODULES, PRESENTATION_SECTIONS, SECTION_COUNT, UID_TABLE, member,
                              value_constants)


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


def load_function(m):
    return 'synth_metapatch_%s_%s_cpu_load' % (m['section_ident'], m['id'])


def bytes_list(vals):
    return ', '.join(str(v) for v in vals)


GENERATED = '// Generated from model/schema/metapatch.txt by gen_metapatch.py. Do not edit.'


def constants_header(schema):
    sections = schema['sections']
    H = []
    h = H.append
    h(GENERATED)
    h('// Included by metapatch.h before its records.')
    h('#pragma once')
    h('#include <cstdint>')
    h('')
    h('// Sizes of the patch format; the generator checks the tables against them.')
    h('constexpr uint32_t synth_patch_param_size = %d;' % PARAM_SIZE)
    h('constexpr uint8_t synth_metapatch_section_size = %d;' % SECTION_COUNT)
    h('constexpr uint8_t synth_metapatch_module_size = %d;' % MODULE_COUNT)
    h('// Also the end marker that fills display orders.')
    h('constexpr uint8_t synth_metapatch_section_module_max_size = %d;' % MODULE_MAX)
    h('constexpr uint8_t synth_patch_module_max_param_size = %d;' % PARAM_MAX)
    h('constexpr uint8_t synth_metapatch_presentation_section_size = %d;' % PRESENTATION_SECTIONS)
    h('constexpr uint8_t synth_metapatch_presentation_section_module_size = %d;' % PRESENTATION_MODULES)
    h('// Size of a uid-to-order table; also the "no value" answer of that table.')
    h('constexpr uint32_t synth_metapatch_uid_table_size = %d;' % UID_TABLE)
    h('// A mapping destination entry of %d + k names additional destination k.' % FILLER)
    h('constexpr uint8_t synth_metapatch_additional_destination_first = %d;' % FILLER)
    h('// The group of an ordinal value that belongs to none.')
    h('constexpr uint8_t synth_metapatch_group_none = %d;' % GROUP_NONE)
    h('')
    h('// Section ids (the index in the section table) and layout: offset in the parameter')
    h('// bytes, bytes per instance, number of instances, number of module types.')
    for s in sections:
        h('constexpr uint8_t synth_metapatch_section_id_%s = %d;' % (s['ident'], s['id']))
    for s in sections:
        h('constexpr uint32_t synth_metapatch_section_%s_offset = %d;' % (s['ident'], s['offset']))
        h('constexpr uint8_t synth_metapatch_section_%s_size = %d;' % (s['ident'], s['size']))
        h('constexpr uint8_t synth_metapatch_section_%s_instance_size = %d;' % (s['ident'], s['instances']))
        h('constexpr uint8_t synth_metapatch_section_%s_module_count = %d;' % (s['ident'], len(s['modules'])))
    h('')
    h('// Order index of each module type in its section (the value of the type byte).')
    for s in sections:
        for m in s['modules']:
            h('constexpr uint8_t synth_metapatch_%s_%s_order = %d;' % (s['ident'], m['id'], m['order']))
    h('')
    h('// Kinds of parameter type.')
    for kind, n in KINDS.items():
        h('constexpr uint8_t synth_metapatch_type_kind_%s = %d;' % (kind, n))
    h('')
    h('// Index of each parameter type in synth_metapatch_types.')
    for i, t in enumerate(schema['types']):
        h('constexpr uint32_t synth_metapatch_type_index_%s = %d;' % (t['id'], i))
    h('constexpr uint32_t synth_metapatch_type_table_size = %d;' % len(schema['types']))
    for t in schema['types']:
        if not t['constants']:
            continue
        h('')
        h('// Values of the type %s by order; each group runs from its _first to its _last.' % t['id'])
        for name, n in value_constants(t):
            h('constexpr %s synth_metapatch_type_%s_%s = %d;' % ('uint32_t' if name == 'size' else 'uint8_t',
                                                                t['id'], name, n))
    return H


def access_header(schema):
    sections = schema['sections']
    H = []
    h = H.append
    h(GENERATED)
    h('// Included by metapatch.h after its records and generic accessors.')
    h('#pragma once')
    h('#include <cstdint>')
    h('')
    h('// One accessor a module type: a byte pointer to the first byte of an instance; per')
    h('// parameter p, p(v) stores v, p() gives a reference to the byte, p() const its value.')
    h('// Its const variant synth_metapatch_read_<section>_<module>_t reads a const instance.')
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
            rcls = 'synth_metapatch_read_%s_%s_t' % (s['ident'], m['id'])
            h('class %s {' % rcls)
            h('public:')
            h('    explicit %s(const uint8_t* data) : data_(data) {}' % rcls)
            h('    const uint8_t* param() const { return data_; }')
            if s['ident'] == 'mappings':
                h('    const synth_metapatch_module_t* meta() const;')
            for p in m['params']:
                h('    uint8_t %s() const { return data_[%d]; }' % (member(p['id']), p['index']))
            h('private:')
            h('    const uint8_t* data_;')
            h('};')
    h('')
    h('// One accessor a section: module(j) is the first byte of instance j. Where the section')
    h('// has no type byte, its modules are reached by name: by instance for a section whose')
    h('// instances all hold its one module, else the module of that name.')
    # kind 'access' writes through uint8_t*, kind 'read' (the const variant) only reads.
    for kind, byte in (('access', 'uint8_t'), ('read', 'const uint8_t')):
        for s in sections:
            cls = 'synth_metapatch_%s_%s_t' % (kind, s['ident'])
            h('class %s {' % cls)
            h('public:')
            h('    explicit %s(%s* data) : data_(data) {}' % (cls, byte))
            h('    %s* param() const { return data_; }' % byte)
            h('    %s* module(uint8_t j) const { return data_ + uint32_t(j) * synth_metapatch_section_%s_size; }'
              % (byte, s['ident']))
            if s['type_byte'] is None:
                for m in s['modules']:
                    mcls = 'synth_metapatch_%s_%s_%s_t' % (kind, s['ident'], m['id'])
                    if len(s['modules']) == 1:
                        h('    %s %s(uint8_t j) const { return %s(module(j)); }' % (mcls, member(m['id']), mcls))
                    else:
                        h('    %s %s() const { return %s(module(synth_metapatch_%s_%s_order)); }'
                          % (mcls, member(m['id']), mcls, s['ident'], m['id']))
            h('private:')
            h('    %s* data_;' % byte)
            h('};')
    h('')
    h('// The accessor of a patch: its sections by id or by name; synth_metapatch_read_t, its const')
    h('// variant, reads a patch it cannot change.')
    h('class synth_metapatch_access_t {')
    h('public:')
    h('    explicit synth_metapatch_access_t(uint8_t* data) : data_(data) {}')
    h('    uint8_t* param() const { return data_; }')
    h('    uint8_t* section_param(synth_metapatch_section_id_t s) const { return data_ + synth_metapatch_section_offsets[s]; }')
    h('    synth_metapatch_access_section_t section(synth_metapatch_section_id_t s) const {')
    h('        return synth_metapatch_access_section_t(section_param(s), s);')
    h('    }')
    for s in sections:
        cls = 'synth_metapatch_access_%s_t' % s['ident']
        h('    %s %s() const { return %s(data_ + synth_metapatch_section_%s_offset); }'
          % (cls, member(s['ident']), cls, s['ident']))
    h('private:')
    h('    uint8_t* data_;')
    h('};')
    h('class synth_metapatch_read_t {')
    h('public:')
    h('    explicit synth_metapatch_read_t(const uint8_t* data) : data_(data) {}')
    h('    const uint8_t* param() const { return data_; }')
    h('    const uint8_t* section_param(synth_metapatch_section_id_t s) const {')
    h('        return data_ + synth_metapatch_section_offsets[s];')
    h('    }')
    for s in sections:
        cls = 'synth_metapatch_read_%s_t' % s['ident']
        h('    %s %s() const { return %s(data_ + synth_metapatch_section_%s_offset); }'
          % (cls, member(s['ident']), cls, s['ident']))
    h('private:')
    h('    const uint8_t* data_;')
    h('};')
    return H


def cpu_load_header(schema):
    sections = schema['sections']
    L = []
    l_ = L.append
    l_(GENERATED)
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
    return L


def tables(schema, types):
    sections = schema['sections']
    type_index = {t['id']: i for i, t in enumerate(schema['types'])}
    C = []
    c = C.append
    c(GENERATED)
    c('#include "model/metapatch.h"')
    c('#include "model/metapatch_cpu_load.h"')
    c('#include "model/format.h"')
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
                grp = gids.index(v['group']) if v['group'] is not None else GROUP_NONE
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
    for kind in ('access', 'read'):
        c('const synth_metapatch_module_t* synth_metapatch_%s_mappings_%s_t::meta() const { return &modules_mappings[0]; }'
          % (kind, mapping['id']))
    return C


def generate(schema, types, outdir):
    """Writes the four files into outdir."""
    for name, lines in (('metapatch_constants.h', constants_header(schema)),
                        ('metapatch_access.h', access_header(schema)),
                        ('metapatch_cpu_load.h', cpu_load_header(schema)),
                        ('metapatch_tables.cpp', tables(schema, types))):
        with open(os.path.join(outdir, name), 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')

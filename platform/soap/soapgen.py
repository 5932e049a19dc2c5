#!/usr/bin/env python3
"""Turns the declaration tables of a SOAP service into C++.

Types file (one declaration per line; a '#' at the start or after a blank starts a comment):
  datacontract <base URI>           base of the data-contract namespaces
  arrays <URI>                      namespace of the arrays of simple values ("~" as a path)
  message <URI>                     namespace of the byte streams ("^" as a path)
  unit <Name>                       starts a unit: one source file, one registration function
  enum <Name> <SchemaName> <Path> : <value> ...
  array <Name> <ItemType> <SchemaName> <Path> [<ItemElementName>]    item type "bytes": a byte stream
  alias <Name> <SchemaName> <Path>  a named text type
  class <Name> <SchemaName> <Path> <ElementClass | -> [late] [base=<Class>]
    <Field> <Type> <Presence> [<ItemElementName>]     presence: - or letters o optional, n nillable,
                                                      b unbounded, q unqualified, r by reference
  element <ElementClass>            registers a class's element class declared "late"
  A path is "~", "^", "@" (the service namespace), a URI (holds ':') or a data-contract path.
Ops file:
  namespace <URI>                   the ServiceNamespace of the unit
  service <Interface>               then, indented, options of the interface:
    encoding <name | ->               default utf-8
    action <template | ->             "$ns" stands for the namespace; "-" registers an empty action
    style document | rpc              default document
    binding soap | httpget | httppost default soap (how the client carries calls)
    returns wcf | none                wcf: a return entry per operation, result namespace of the reply
    header <Class> <Name> <Required 0|1>   sent when the caller gives it, read from replies
    doc <text>                        a line of the interface's comment
  op <Name> <Result | -> [ret <Name> <MethodFlags> <ResultFlags> [<ItemElementName>]]
    <Parameter> <Type> <Registration> [<ItemElementName>] [var | out]
                                      registration: - none, or letters r registered, n nillable, q unqualified
"""
import argparse
import os
import re
import sys
import unicodedata

SIMPLE = {
    'string': ('String', 'std::string', '{}'),
    'Integer': ('Integer', 'int32_t', ' = 0'),
    'Int64': ('Int64', 'int64_t', ' = 0'),
    'Boolean': ('Boolean', 'bool', ' = false'),
    'Double': ('Double', 'double', ' = 0'),
    'SmallInt': ('SmallInt', 'int16_t', ' = 0'),
    'Byte': ('Byte', 'uint8_t', ' = 0'),
    'Variant': ('Variant', '::korvo::Variant', '{}'),
}
OBJ = {'TXSDecimal': 'Decimal', 'TXSDateTime': 'DateTime'}
SIMPLE_ITEMS = {'string': 'std::vector<std::string>', 'Integer': 'std::vector<int32_t>',
                'Variant': 'std::vector<::korvo::Variant>', 'bytes': 'std::vector<uint8_t>'}
PRESENCE_BITS = {'o': 1, 'b': 2, 'n': 4, 'q': 8, 'r': 128}


def presence(tok):
    if tok == '-':
        return 0
    if not tok or any(c not in PRESENCE_BITS for c in tok):
        return None
    v = 0
    for c in tok:
        v |= PRESENCE_BITS[c]
    return v
CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class co_await co_return co_yield compl concept const consteval constexpr constinit const_cast continue
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq'''.split())
RESERVED_MEMBERS = {'SoapClass', 'SoapInfo', 'FieldAt', 'LiveCount', 'SetDestroyObserver'}


def die(msg):
    sys.exit('soapgen: ' + msg)


def ident(name):
    s = unicodedata.normalize('NFKD', name).encode('ascii', 'ignore').decode()
    return s


class Decls:
    def __init__(self):
        self.units = []  # (name, [items])
        self.classes = {}
        self.arrays = {}
        self.enums = {}
        self.aliases = {}
        self.datacontract = None
        self.arrays_ns = None
        self.message_ns = None
        self.elements = {}

    def load(self, path):
        cur = None
        for no, raw in enumerate(open(path, encoding='utf-8'), 1):
            line = re.sub(r'(^|\s)#.*$', '', raw.rstrip('\n')).rstrip()
            if not line.strip():
                continue
            t = line.split()
            where = '%s:%d' % (path, no)
            if raw.startswith(' '):
                if cur is None or cur['sort'] != 'class':
                    die(where + ': field outside a class')
                if len(t) not in (3, 4) or presence(t[2]) is None:
                    die(where + ': bad field')
                cur['fields'].append({'name': t[0], 'type': t[1], 'flags': presence(t[2]),
                                      'item': t[3] if len(t) > 3 and t[3] != '-' else None})
                continue
            if t[0] == 'datacontract':
                self.datacontract = t[1]
            elif t[0] == 'arrays':
                self.arrays_ns = t[1]
            elif t[0] == 'message':
                self.message_ns = t[1]
            elif t[0] == 'alias':
                cur = {'sort': 'alias', 'name': t[1], 'schema': t[2], 'path': t[3]}
                self.aliases[t[1]] = cur
                self.units[-1][1].append(cur)
            elif t[0] == 'element':
                if t[1] not in self.elements:
                    die(where + ': element class of no late class: ' + t[1])
                self.units[-1][1].append({'sort': 'element', 'class': self.elements[t[1]]})
            elif t[0] == 'unit':
                self.units.append((t[1], []))
            elif t[0] == 'enum':
                if t[4] != ':':
                    die(where + ': bad enum')
                cur = {'sort': 'enum', 'name': t[1], 'schema': t[2], 'path': t[3], 'values': t[5:]}
                self.enums[t[1]] = cur
                self.units[-1][1].append(cur)
            elif t[0] == 'array':
                cur = {'sort': 'array', 'name': t[1], 'item': t[2], 'schema': t[3], 'path': t[4],
                       'itemname': t[5] if len(t) > 5 else None}
                self.arrays[t[1]] = cur
                self.units[-1][1].append(cur)
            elif t[0] == 'class':
                opts = t[5:]
                base = [o[5:] for o in opts if o.startswith('base=')]
                cur = {'sort': 'class', 'name': t[1], 'schema': t[2], 'path': t[3],
                       'element': None if t[4] == '-' else t[4], 'fields': [], 'late': 'late' in opts,
                       'base': base[0] if base else None}
                if cur['late']:
                    if not cur['element']:
                        die(where + ': late without element class')
                    self.elements[cur['element']] = cur
                self.classes[t[1]] = cur
                self.units[-1][1].append(cur)
            else:
                die(where + ': unknown declaration ' + t[0])
        for e in self.enums.values():
            ids = [ident(v) for v in e['values']]
            bad = [i for i in ids if i in CPP_KEYWORDS or not i.isidentifier()]
            if bad or len(set(ids)) != len(ids):
                die('enum %s: values that make no distinct C++ names: %s' % (e['name'], bad or ids))
        for c in self.classes.values():
            names = [f['name'] for f in c['fields']]
            bad = [n for n in names if n in CPP_KEYWORDS or n in RESERVED_MEMBERS or n == c['name']]
            if bad or len(set(names)) != len(names):
                die('class %s: field names that make no distinct C++ members: %s' % (c['name'], bad or names))
        for c in self.classes.values():
            if c['base'] and c['base'] != 'TSOAPHeader' and c['base'] not in self.classes:
                die('class %s: unknown base class %s' % (c['name'], c['base']))
            for f in c['fields']:
                self.resolve(f['type'], c['name'] + '.' + f['name'])
        for it in list(self.classes.values()) + list(self.arrays.values()) + list(self.enums.values()) + list(self.aliases.values()):
            p = it['path']
            if p == '~' and not self.arrays_ns or p == '^' and not self.message_ns or \
               p not in ('~', '^', '@') and ':' not in p and not self.datacontract:
                die('%s: namespace %s has no setting' % (it['name'], p))

    def resolve(self, t, where):
        if t in SIMPLE or t in OBJ or t in self.classes or t in self.arrays or t in self.enums or t in self.aliases:
            return
        if any(c['element'] == t for c in self.classes.values()):
            return
        die(where + ': unknown type ' + t)

    def kind(self, t):
        if t in self.aliases:
            return 'String'
        if t in SIMPLE:
            return SIMPLE[t][0]
        if t in OBJ:
            return OBJ[t]
        if t in self.enums:
            return 'Enum'
        if t in self.classes or any(c['element'] == t for c in self.classes.values()):
            return 'Record'
        return 'Array'

    def basefields(self, c):
        b = c['base']
        if not b or b not in self.classes:
            return []
        return self.basefields(self.classes[b]) + self.classes[b]['fields']

    def owns(self, c):
        for f in c['fields']:
            k = self.kind(f['type'])
            if k in ('Decimal', 'DateTime', 'Record'):
                return True
            if k == 'Array' and self.arrays[f['type']]['item'] in self.classes:
                return True
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--types', required=True)
    ap.add_argument('--ops')
    ap.add_argument('--prefix', required=True)
    ap.add_argument('--namespace', required=True)
    ap.add_argument('--out', required=True)
    a = ap.parse_args()
    d = Decls()
    d.load(a.types)
    os.makedirs(a.out, exist_ok=True)
    NS = a.namespace
    Q = '::' + NS + '::'
    P = a.prefix

    def typeref(t):
        if t in d.aliases:
            # A named text type: its element's content is read whole, markup included.
            return '{soap::Kind::String, &info::%s}' % t
        k = d.kind(t)
        if k == 'Enum':
            return '{soap::Kind::Enum, &info::%s}' % t
        if k == 'Record':
            return '{soap::Kind::Record, &%s::SoapInfo}' % t
        if k == 'Array':
            return '{soap::Kind::Array, &info::%s}' % t
        return '{soap::Kind::%s, nullptr}' % k

    def nsexpr(path):
        if path == '~':
            return 'std::string(SerializationArraysNamespace)'
        if path == '^':
            return 'std::string(MessageNamespace)'
        if path == '@':
            return 'std::string(ServiceNamespace)'
        if ':' in path:
            return 'std::string("%s")' % path
        return 'std::string(DataContractNamespaceBase) + "/2004/07/%s"' % path

    def member_type(t):
        k = d.kind(t)
        if t in d.aliases:
            return 'std::string', '{}'
        if t in SIMPLE:
            return SIMPLE[t][1], SIMPLE[t][2]
        if k in ('Decimal', 'DateTime'):
            return 'soap::Owned<soap::%s>' % t, ''
        if k == 'Enum':
            return Q + t, '{}'
        if k == 'Record':
            return 'soap::Owned<%s%s>' % (Q, t), ''
        return Q + t, ''

    files = {}

    # ---- header
    h = ['// Generated from %s; do not edit.' % os.path.basename(a.types), '#pragma once',
         '#include "soap/Remotable.h"', '', '#include <cstdint>', '#include <memory>', '#include <string>',
         '#include <vector>', '', 'namespace %s {' % NS, '', 'namespace soap = ::korvo::soap;', '',
         'extern const char* const ServiceNamespace;']
    if d.datacontract:
        h.append('extern const char* const DataContractNamespaceBase;')
    if d.arrays_ns:
        h.append('extern const char* const SerializationArraysNamespace;')
    if d.message_ns:
        h.append('extern const char* const MessageNamespace;')
    h.append('')
    h.append('// Enumerations: values by ordinal; on the wire by name.')
    for e in d.enums.values():
        h.append('enum class %s : int32_t { %s };' % (e['name'], ', '.join(ident(v) for v in e['values'])))
    h.append('')
    for c in d.classes.values():
        h.append('class %s;' % c['name'])
        if c['element']:
            h.append('class %s;' % c['element'])
    h.append('')
    for ar in d.arrays.values():
        it = ar['item']
        if it in d.classes:
            h.append('using %s = soap::OwnedArray<%s>;' % (ar['name'], it))
        elif it in d.enums:
            h.append('using %s = soap::EnumArray<%s>;' % (ar['name'], it))
        elif it in SIMPLE_ITEMS:
            h.append('using %s = %s;' % (ar['name'], SIMPLE_ITEMS[it]))
        else:
            die('array %s: unsupported item type %s' % (ar['name'], it))
    h.append('')
    h.append('namespace info {')
    for e in d.enums.values():
        h.append('extern const soap::TEnumInfo %s;' % e['name'])
    for al in d.aliases.values():
        h.append('extern const soap::TTypeInfo %s;' % al['name'])
    for ar in d.arrays.values():
        h.append('extern const soap::TArrayInfo %s;' % ar['name'])
    h.append('} // namespace info')
    h.append('')
    ordered, seen = [], set()

    def place(c):
        if c['name'] in seen:
            return
        if c['base'] in d.classes:
            place(d.classes[c['base']])
        seen.add(c['name'])
        ordered.append(c)
    for c in d.classes.values():
        place(c)
    for c in ordered:
        cn = c['name']
        base = 'soap::TRemotable'
        if c['base'] == 'TSOAPHeader':
            base = 'soap::TSOAPHeader'
        elif c['base']:
            base = Q + c['base']
        h.append('class %s : public %s {' % (cn, base))
        h.append('public:')
        if d.owns(c):
            h.append('    ~%s() override;' % cn)
        h.append('    const soap::TClassInfo* SoapClass() const override;')
        h.append('    static const soap::TClassInfo SoapInfo;')
        priv = []
        for f in c['fields']:
            n, t = f['name'], f['type']
            k = d.kind(t)
            mt, init = member_type(t)
            opt = f['flags'] & 1
            if k in ('Decimal', 'DateTime', 'Record'):
                ct = ('soap::' + t) if k != 'Record' else Q + t
                if opt:
                    h.append('    %s* %s() const;' % (ct, n))
                    h.append('    void Set%s(std::unique_ptr<%s> v);' % (n, ct))
                else:
                    h.append('    %s& %s() { return F%s; }' % (mt, n, n))
                    h.append('    const %s& %s() const { return F%s; }' % (mt, n, n))
            else:
                if opt:
                    h.append('    const %s& %s() const { return F%s; }' % (mt, n, n))
                    h.append('    void Set%s(%s v) { F%s = std::move(v); F%s_Specified = true; }' % (n, mt, n, n))
                else:
                    h.append('    %s& %s() { return F%s; }' % (mt, n, n))
                    h.append('    const %s& %s() const { return F%s; }' % (mt, n, n))
            if opt:
                h.append('    bool Is%sStored() const { return F%s_Specified; }' % (n, n))
            priv.append('    %s F%s%s;' % (mt, n, init))
            if opt:
                priv.append('    bool F%s_Specified = false;' % n)
        h.append('    static soap::TFieldRef FieldAt(soap::TRemotable* self, int index);')
        h.append('private:')
        h.extend(priv)
        h.append('};')
        if c['element']:
            h.append('class %s : public %s%s {' % (c['element'], Q, cn))
            h.append('public:')
            h.append('    const soap::TClassInfo* SoapClass() const override;')
            h.append('    static const soap::TClassInfo SoapInfo;')
            h.append('};')
        h.append('')
    h.append('// Registrations of the types, unit by unit, in declaration order.')
    for u, _ in d.units:
        h.append('void Register%sTypes%s();' % (P, u))
    h.append('void Register%sTypes();' % P)
    h.append('')
    h.append('} // namespace %s' % NS)
    files[P + 'Types.h'] = h

    # ---- one source per unit
    for u, items in d.units:
        s = ['// Generated from %s; do not edit.' % os.path.basename(a.types), '#include "%sTypes.h"' % P, '',
             '#include "soap/Registry.h"', '', 'namespace %s {' % NS, '']
        for it in items:
            if it['sort'] == 'enum':
                s.append('static const char* const %s_values[] = {%s};' % (
                    it['name'], ', '.join('"%s"' % v for v in it['values'])))
                s.append('const soap::TEnumInfo info::%s = {{soap::TTypeInfo::Sort::Enum, "%s"}, %s_values, %d};' % (
                    it['name'], it['name'], it['name'], len(it['values'])))
            elif it['sort'] == 'alias':
                s.append('const soap::TTypeInfo info::%s = {soap::TTypeInfo::Sort::Alias, "%s"};' % (it['name'], it['name']))
            elif it['sort'] == 'element':
                continue
            elif it['sort'] == 'array':
                item = it['item']
                ik = 'Byte' if item == 'bytes' else (d.kind(item) if item not in SIMPLE else SIMPLE[item][0])
                if item in d.classes:
                    ref = '&%s::SoapInfo' % item
                elif item in d.enums:
                    ref = '&info::%s' % item
                else:
                    ref = 'nullptr'
                s.append('const soap::TArrayInfo info::%s = {{soap::TTypeInfo::Sort::Array, "%s"}, soap::Kind::%s, %s};' % (
                    it['name'], it['name'], ik, ref))
            else:
                c = it
                cn = c['name']
                own = c['fields']
                inherited = d.basefields(c)
                fs = inherited + own
                if fs:
                    # A derived record lists its base's fields first.
                    s.append('static const soap::TFieldInfo %s_fields[] = {' % cn)
                    for f in fs:
                        s.append('    {"%s", %s, %d},' % (f['name'], typeref(f['type']), f['flags']))
                    s.append('};')
                s.append('soap::TFieldRef %s::FieldAt(soap::TRemotable* self, int index)' % cn)
                s.append('{')
                if inherited:
                    s.append('    if (index < %d) return %s::FieldAt(self, index);' % (len(inherited), c['base']))
                if own:
                    s.append('    auto* o = static_cast<%s*>(self);' % cn)
                    s.append('    switch (index) {')
                    for i, f in enumerate(own):
                        spec = '&o->F%s_Specified' % f['name'] if f['flags'] & 1 else 'nullptr'
                        s.append('    case %d: return {&o->F%s, %s};' % (i + len(inherited), f['name'], spec))
                    s.append('    default: break;')
                    s.append('    }')
                s.append('    return {nullptr, nullptr};')
                s.append('}')
                fields = '%s_fields' % cn if fs else 'nullptr'
                s.append('const soap::TClassInfo %s::SoapInfo = {"%s", nullptr, []() -> soap::TRemotable* { return new %s; }, %s, %d, &%s::FieldAt};' % (
                    cn, cn, cn, fields, len(fs), cn))
                el = c['element']
                if el:
                    s.append('const soap::TClassInfo %s::SoapInfo = {"%s", &%s::SoapInfo, []() -> soap::TRemotable* { return new %s; }, %s, %d, &%s::FieldAt};' % (
                        el, el, cn, el, fields, len(fs), cn))
                s.append('const soap::TClassInfo* %s::SoapClass() const { return &SoapInfo; }' % cn)
                if el:
                    s.append('const soap::TClassInfo* %s::SoapClass() const { return &SoapInfo; }' % el)
                for f in own:
                    k = d.kind(f['type'])
                    if k in ('Decimal', 'DateTime', 'Record') and f['flags'] & 1:
                        ct = ('soap::' + f['type']) if k != 'Record' else Q + f['type']
                        s.append('%s* %s::%s() const { return F%s.get(); }' % (ct, cn, f['name'], f['name']))
                        s.append('void %s::Set%s(std::unique_ptr<%s> v) { F%s = std::move(v); F%s_Specified = true; }' % (
                            cn, f['name'], ct, f['name'], f['name']))
                if d.owns(c):
                    s.append('%s::~%s()' % (cn, cn))
                    s.append('{')
                    for f in own:
                        if d.kind(f['type']) == 'Array' and d.arrays[f['type']]['item'] in d.classes:
                            s.append('    F%s.Clear();' % f['name'])
                    for f in own:
                        if d.kind(f['type']) in ('Decimal', 'DateTime', 'Record'):
                            s.append('    F%s.reset();' % f['name'])
                    s.append('}')
            s.append('')
        s.append('void Register%sTypes%s()' % (P, u))
        s.append('{')
        if items:
            s.append('    auto& reg = soap::RemClassRegistry();')
        def element(c):
            ext = '"%s"' % c['schema'] if c['schema'] != c['element'] else '""'
            s.append('    reg.RegisterXSClass(%s::SoapInfo, %s, "%s", %s);' % (c['element'], nsexpr(c['path']), c['element'], ext))
        for it in items:
            if it['sort'] == 'element':
                element(it['class'])
                continue
            ns = nsexpr(it['path'])
            if it['sort'] in ('enum', 'array', 'alias'):
                ext = '"%s"' % it['schema'] if it['schema'] != it['name'] else '""'
                s.append('    reg.RegisterXSInfo(info::%s, %s, "%s", %s);' % (it['name'], ns, it['name'], ext))
            else:
                c = it
                ext = '"%s"' % c['schema'] if c['schema'] != c['name'] else '""'
                s.append('    reg.RegisterXSClass(%s::SoapInfo, %s, "%s", %s);' % (c['name'], ns, c['name'], ext))
                # Item names follow their class, before its element class.
                for f in c['fields']:
                    if f['item']:
                        s.append('    reg.RegisterExternalPropName(%s::SoapInfo, "%s", "[ArrayItemName=\\"%s\\"]");' % (
                            c['name'], f['name'], f['item']))
                if c['element'] and not c['late']:
                    element(c)
        s.append('}')
        s.append('')
        s.append('} // namespace %s' % NS)
        files['%sTypes%s.cpp' % (P, u)] = s

    r = ['// Generated from %s; do not edit.' % os.path.basename(a.types), '#include "%sTypes.h"' % P, '',
         'namespace %s {' % NS, '']
    if d.datacontract:
        r.append('const char* const DataContractNamespaceBase = "%s";' % d.datacontract)
    if d.arrays_ns:
        r.append('const char* const SerializationArraysNamespace = "%s";' % d.arrays_ns)
    if d.message_ns:
        r.append('const char* const MessageNamespace = "%s";' % d.message_ns)
    r += ['', 'void Register%sTypes()' % P, '{']
    for u, _ in d.units:
        r.append('    Register%sTypes%s();' % (P, u))
    r += ['}', '', '} // namespace %s' % NS]
    files[P + 'Register.cpp'] = r

    if a.ops:
        gen_service(a, d, files, Q, typeref, nsexpr)

    for name, lines in files.items():
        path = os.path.join(a.out, name)
        text = '\n'.join(lines) + '\n'
        if os.path.exists(path) and open(path, encoding='utf-8').read() == text:
            continue
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def gen_service(a, d, files, Q, typeref, nsexpr):
    NS, P = a.namespace, a.prefix
    svc_ns = None
    services = []
    for no, raw in enumerate(open(a.ops, encoding='utf-8'), 1):
        line = re.sub(r'(^|\s)#.*$', '', raw.rstrip('\n')).rstrip()
        if not line.strip():
            continue
        t = line.split()
        where = '%s:%d' % (a.ops, no)
        if t[0] == 'namespace' and not raw.startswith(' '):
            svc_ns = t[1]
        elif t[0] == 'service' and not raw.startswith(' '):
            services.append({'intf': t[1], 'encoding': 'utf-8', 'action': None, 'style': 'document',
                             'binding': 'soap', 'returns': 'wcf', 'headers': [], 'ops': [], 'doc': []})
        elif t[0] == 'op' and not raw.startswith(' '):
            if not services:
                die(where + ': op before service')
            res = t[2]
            if res != '-':
                d.resolve(res, where)
            o = {'name': t[1], 'reply': res, 'params': [], 'ret': None}
            if len(t) > 3:
                if t[3] != 'ret' or len(t) not in (7, 8):
                    die(where + ': bad return entry')
                o['ret'] = {'name': t[4], 'mflags': int(t[5]), 'pflags': int(t[6]), 'item': t[7] if len(t) > 7 else None}
            services[-1]['ops'].append(o)
        elif raw.startswith(' ') and services and not services[-1]['ops']:
            sv = services[-1]
            if t[0] == 'header':
                sv['headers'].append({'cls': t[1], 'name': t[2], 'required': t[3] == '1'})
            elif t[0] == 'doc':
                sv['doc'].append(line.strip()[4:])
            elif t[0] in ('encoding', 'action', 'style', 'binding', 'returns'):
                sv[t[0]] = ' '.join(t[1:])
            else:
                die(where + ': unknown option ' + t[0])
        elif raw.startswith(' ') and services:
            mode = 'pmIn'
            if t[-1] in ('var', 'out'):
                mode = 'pmVar' if t[-1] == 'var' else 'pmOut'
                t = t[:-1]
            if len(t) not in (3, 4) or not (t[2] == '-' or all(c in 'rnq' for c in t[2])):
                die(where + ': bad parameter')
            d.resolve(t[1], where)
            services[-1]['ops'][-1]['params'].append({'name': t[0], 'type': t[1], 'reg': t[2],
                                                      'item': t[3] if len(t) > 3 else None, 'mode': mode})
        else:
            die(where + ': unknown declaration')
    if not services or svc_ns is None:
        die(a.ops + ': namespace and service lines are required')

    def ptype(p):
        t = p['type']
        k = d.kind(t)
        if p['mode'] != 'pmIn':
            if t in SIMPLE:
                return SIMPLE[t][1] + '&'
            if k in ('Enum', 'Array'):
                return Q + t + '&'
            die('parameter %s: var or out parameters of this type are not supported' % p['name'])
        if t in SIMPLE or t in d.aliases:
            return 'const std::string&' if k == 'String' else ('const ::korvo::Variant&' if t == 'Variant' else SIMPLE[t][1])
        if k in ('Decimal', 'DateTime'):
            return 'const soap::%s*' % t
        if k == 'Record':
            return 'const %s%s*' % (Q, t)
        if k == 'Enum':
            return Q + t
        return 'const %s%s&' % (Q, t)

    def rtype(o):
        t = o['reply']
        if t == '-':
            return 'void'
        k = d.kind(t)
        if k == 'Record':
            return 'std::unique_ptr<%s%s>' % (Q, t)
        if t in d.aliases:
            return 'std::string'
        if t in SIMPLE:
            return SIMPLE[t][1]
        if k in ('Enum', 'Array'):
            return Q + t
        die('operation %s: results of type %s are not supported' % (o['name'], t))

    def rref(o):
        return '{soap::Kind::None, nullptr}' if o['reply'] == '-' else typeref(o['reply'])

    def parg(p):
        k = d.kind(p['type'])
        if k in ('Decimal', 'DateTime', 'Record'):
            return 'static_cast<const soap::TRemotable*>(%s)' % p['name']
        return '&%s' % p['name']

    def sig(o):
        return ', '.join('%s %s' % (ptype(p), p['name']) for p in o['params'])

    h = ['// Generated from %s; do not edit.' % os.path.basename(a.ops), '#pragma once',
         '#include "%sTypes.h"' % P, '#include "soap/Registry.h"', '#include "soap/SoapClient.h"', '',
         '#include <cstddef>', '#include <memory>', '#include <string>',
         '#include <vector>', '', 'namespace %s {' % NS, '', 'extern const char* const ServiceNamespace;', '']
    for sv in services:
        intf = sv['intf']
        h += ['extern const soap::TIntfInfo %sInfo;' % intf, '']
        h += ['// ' + x for x in sv['doc']]
        h += ['// The operations of %s; a record result is owned by the caller (null when the reply has none).' % intf,
              'class %s {' % intf, 'public:', '    virtual ~%s() = default;' % intf]
        for o in sv['ops']:
            h.append('    virtual %s %s(%s) = 0;' % (rtype(o), o['name'], sig(o)))
        for hd in sv['headers']:
            h.append('    // The %s header of the last reply; null when it had none. Kept until the next call.' % hd['cls'])
            h.append('    virtual const %s* LastResponse%s() const = 0;' % (hd['cls'], hd['cls']))
        h += ['};', '',
              '// A client of %s at the endpoint given; https endpoints use the certificate settings.' % intf,
              'struct %sEndpoint {' % intf, '    std::string URL;', '    int TimeoutSeconds = 60;',
              '    std::string CAFile, CertificateFile, PrivateKeyFile;',
              '    std::size_t MaxReplyBytes = soap::DefaultMaxReplyBytes;  // a longer reply is refused']
        if sv['headers']:
            h.append('    std::vector<const soap::TRemotable*> Headers;  // sent with every call, not owned')
        h += ['};',
              'std::unique_ptr<%s> Get%s(const %sEndpoint& endpoint);' % (intf, intf, intf),
              'std::unique_ptr<%s> Get%s(const std::string& url);' % (intf, intf), '']
    h += ['// Registers the interfaces, their operations and every type; runs once per process.',
          'void Register%sService();' % P, '', '} // namespace %s' % NS]
    files[P + 'Service.h'] = h

    s = ['// Generated from %s; do not edit.' % os.path.basename(a.ops), '#include "%sService.h"' % P, '',
         '#include "soap/SoapClient.h"', '', '#include <mutex>', '', 'namespace %s {' % NS, '',
         'const char* const ServiceNamespace = "%s";' % svc_ns, '']
    for sv in services:
        intf = sv['intf']
        for o in sv['ops']:
            if o['params']:
                s.append('static const soap::TParamDesc %s_%s_params[] = {%s};' % (intf, o['name'], ', '.join(
                    '{"%s", %s, soap::%s}' % (p['name'], typeref(p['type']), p['mode']) for p in o['params'])))
        s.append('static const soap::TMethodDesc %s_methods[] = {' % intf)
        for o in sv['ops']:
            s.append('    {"%s", %s, %d, %s},' % (o['name'], ('%s_%s_params' % (intf, o['name'])) if o['params'] else 'nullptr',
                                                   len(o['params']), rref(o)))
        s.append('};')
        s.append('const soap::TIntfInfo %sInfo = {"%s", %s_methods, %d};' % (intf, intf, intf, len(sv['ops'])))
        s.append('')
    s.append('namespace {')
    s.append('template <class T>')
    s.append('std::unique_ptr<T> cast(soap::ObjectSlot& slot) { return std::unique_ptr<T>(static_cast<T*>(slot.release())); }')
    for sv in services:
        intf = sv['intf']
        s.append('class T%sClient final : public %s {' % (intf, intf))
        s.append('public:')
        s.append('    explicit T%sClient(const %sEndpoint& e) : rio_(%sInfo, e.URL)' % (intf, intf, intf))
        s.append('    {')
        s.append('        rio_.TimeoutSeconds = e.TimeoutSeconds;')
        s.append('        rio_.CAFile = e.CAFile;')
        s.append('        rio_.CertificateFile = e.CertificateFile;')
        s.append('        rio_.PrivateKeyFile = e.PrivateKeyFile;')
        s.append('        rio_.MaxReplyBytes = e.MaxReplyBytes;')
        s.append('        rio_.Binding = soap::TBinding::%s;' % {'soap': 'Soap', 'httpget': 'HttpGet', 'httppost': 'HttpPost'}[sv['binding']])
        if sv['headers']:
            s.append('        rio_.Headers = e.Headers;')
        s.append('    }')
        for o in sv['ops']:
            args = ', '.join(parg(p) for p in o['params'])
            s.append('    %s %s(%s) override' % (rtype(o), o['name'], sig(o)))
            s.append('    {')
            if o['reply'] == '-':
                s.append('        rio_.Call("%s", {%s}, nullptr);' % (o['name'], args))
            elif d.kind(o['reply']) == 'Record':
                s.append('        soap::ObjectSlot slot;')
                s.append('        rio_.Call("%s", {%s}, &slot);' % (o['name'], args))
                s.append('        return cast<%s>(slot);' % o['reply'])
            else:
                s.append('        %s result{};' % rtype(o))
                s.append('        rio_.Call("%s", {%s}, &result);' % (o['name'], args))
                s.append('        return result;')
            s.append('    }')
        for hd in sv['headers']:
            s.append('    const %s* LastResponse%s() const override' % (hd['cls'], hd['cls']))
            s.append('    {')
            s.append('        return static_cast<const %s*>(rio_.LastResponseHeader(%s::SoapInfo));' % (hd['cls'], hd['cls']))
            s.append('    }')
        s.append('private:')
        s.append('    soap::THTTPRIO rio_;')
        s.append('};')
    s.append('} // namespace')
    s.append('')
    for sv in services:
        intf = sv['intf']
        s.append('std::unique_ptr<%s> Get%s(const %sEndpoint& endpoint) { return std::make_unique<T%sClient>(endpoint); }' % (
            intf, intf, intf, intf))
        s.append('std::unique_ptr<%s> Get%s(const std::string& url)' % (intf, intf))
        s.append('{')
        s.append('    %sEndpoint e;' % intf)
        s.append('    e.URL = url;')
        s.append('    return Get%s(e);' % intf)
        s.append('}')
        s.append('')
    s.append('static void registerInterfaces()')
    s.append('{')
    s.append('    auto& inv = soap::InvRegistry();')
    for sv in services:
        intf = sv['intf']
        enc = '' if sv['encoding'] == '-' else sv['encoding']
        s.append('    inv.RegisterInterface(%sInfo, ServiceNamespace, "%s", "", "");' % (intf, enc))
        if sv['action'] is not None:
            act = '' if sv['action'] == '-' else sv['action']
            if '$ns' in act:
                pre, post = act.split('$ns', 1)
                expr = ('std::string("%s") + ' % pre if pre else 'std::string(') + \
                       ('ServiceNamespace' if pre else 'ServiceNamespace)') + (' + "%s"' % post if post else '')
            else:
                expr = 'std::string("%s")' % act
            s.append('    inv.RegisterDefaultSOAPAction(%sInfo, %s);' % (intf, expr))
        if sv['style'] == 'document':
            s.append('    inv.RegisterInvokeOptions(%sInfo, soap::ioDocument);' % intf)
        for hd in sv['headers']:
            s.append('    inv.RegisterHeaderClass(%sInfo, %s::SoapInfo, "%s", ServiceNamespace, %s);' % (
                intf, hd['cls'], hd['name'], 'true' if hd['required'] else 'false'))
        for o in sv['ops']:
            ret = o['name'] + 'Result'
            if sv['returns'] == 'wcf':
                s.append('    inv.RegisterMethodInfo(%sInfo, "%s", "", "[ReturnName=\\"%s\\"]", soap::xoOptional | soap::xoNillable);' % (
                    intf, o['name'], ret))
            elif o['ret']:
                s.append('    inv.RegisterMethodInfo(%sInfo, "%s", "", "[ReturnName=\\"%s\\"]", %d);' % (
                    intf, o['name'], o['ret']['name'], o['ret']['mflags']))
            for p in o['params']:
                if p['reg'] == '-':
                    continue
                t = p['type']
                k = d.kind(t)
                attr = '""'
                if k in ('Record', 'Array', 'Enum') and 'q' not in p['reg']:
                    decl = d.classes.get(t) or d.arrays.get(t) or d.enums.get(t)
                    attr = '"[Namespace=\\"" + %s + "\\"' % nsexpr(decl['path'])
                    if p['item']:
                        attr += ', ArrayItemName=\\"%s\\"' % p['item']
                    attr += ']"'
                flags = ' | '.join(f for c, f in (('n', 'soap::xoNillable'), ('q', 'soap::xoUnqualified')) if c in p['reg']) or '0'
                s.append('    inv.RegisterParamInfo(%sInfo, "%s", "%s", "", %s, %s);' % (intf, o['name'], p['name'], attr, flags))
            if sv['returns'] == 'wcf' and o['reply'] != '-':
                decl = d.classes.get(o['reply'])
                if decl:
                    s.append('    inv.RegisterParamInfo(%sInfo, "%s", "%s", "", "[Namespace=\\"" + %s + "\\"]", soap::xoNillable);' % (
                        intf, o['name'], ret, nsexpr(decl['path'])))
            elif o['ret']:
                attr = '"[ArrayItemName=\\"%s\\"]"' % o['ret']['item'] if o['ret']['item'] else '""'
                s.append('    inv.RegisterParamInfo(%sInfo, "%s", "%s", "", %s, %d);' % (
                    intf, o['name'], o['ret']['name'], attr, o['ret']['pflags']))
    s.append('}')
    s.append('')
    s.append('void Register%sService()' % P)
    s.append('{')
    s.append('    static std::once_flag once;')
    s.append('    std::call_once(once, [] {')
    s.append('        registerInterfaces();')
    s.append('        Register%sTypes();' % P)
    s.append('    });')
    s.append('}')
    s.append('')
    s.append('} // namespace %s' % NS)
    files[P + 'Service.cpp'] = s


if __name__ == '__main__':
    main()

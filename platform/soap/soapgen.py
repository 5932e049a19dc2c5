#!/usr/bin/env python3
"""Turns the declaration tables of a SOAP service into C++.

Types file (one declaration per line, '#' starts a comment):
  datacontract <base URI>           base of the data-contract namespaces
  arrays <URI>                      namespace of the arrays of simple values ("~" as a path)
  unit <Name>                       starts a unit: one source file, one registration function
  enum <Name> <SchemaName> <Path> : <value> ...
  array <Name> <ItemType> <SchemaName> <Path> <ItemElementName>
  class <Name> <SchemaName> <Path> <ElementClass>
    <Field> <Type> <Presence> [<ItemElementName>]     presence: o, on, n or -
Ops file:
  service <Interface> <ServiceNamespace>
  op <Name> <ReplyClass>
    <Parameter> <Type> <n | r | ->                    n nillable, r registered, - none
"""
import argparse
import os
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
                'Variant': 'std::vector<::korvo::Variant>'}
PRESENCE = {'o': 1, 'on': 5, 'n': 4, '-': 0}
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
        self.datacontract = None
        self.arrays_ns = None

    def load(self, path):
        cur = None
        for no, raw in enumerate(open(path, encoding='utf-8'), 1):
            line = raw.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            t = line.split()
            where = '%s:%d' % (path, no)
            if raw.startswith(' '):
                if cur is None or cur['sort'] != 'class':
                    die(where + ': field outside a class')
                if len(t) not in (3, 4) or t[2] not in PRESENCE:
                    die(where + ': bad field')
                cur['fields'].append({'name': t[0], 'type': t[1], 'flags': PRESENCE[t[2]],
                                      'item': t[3] if len(t) > 3 else None})
                continue
            if t[0] == 'datacontract':
                self.datacontract = t[1]
            elif t[0] == 'arrays':
                self.arrays_ns = t[1]
            elif t[0] == 'unit':
                self.units.append((t[1], []))
            elif t[0] == 'enum':
                if t[4] != ':':
                    die(where + ': bad enum')
                cur = {'sort': 'enum', 'name': t[1], 'schema': t[2], 'path': t[3], 'values': t[5:]}
                self.enums[t[1]] = cur
                self.units[-1][1].append(cur)
            elif t[0] == 'array':
                cur = {'sort': 'array', 'name': t[1], 'item': t[2], 'schema': t[3], 'path': t[4], 'itemname': t[5]}
                self.arrays[t[1]] = cur
                self.units[-1][1].append(cur)
            elif t[0] == 'class':
                cur = {'sort': 'class', 'name': t[1], 'schema': t[2], 'path': t[3], 'element': t[4], 'fields': []}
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
        if not self.datacontract or not self.arrays_ns:
            die(path + ': datacontract and arrays namespaces are required')
        for c in self.classes.values():
            for f in c['fields']:
                self.resolve(f['type'], c['name'] + '.' + f['name'])
                if f['type'] in self.arrays and not f['item']:
                    die('%s.%s: array field without item element name' % (c['name'], f['name']))

    def resolve(self, t, where):
        if t in SIMPLE or t in OBJ or t in self.classes or t in self.arrays or t in self.enums:
            return
        die(where + ': unknown type ' + t)

    def kind(self, t):
        if t in SIMPLE:
            return SIMPLE[t][0]
        if t in OBJ:
            return OBJ[t]
        if t in self.enums:
            return 'Enum'
        if t in self.classes:
            return 'Record'
        return 'Array'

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
        return 'std::string(DataContractNamespaceBase) + "/2004/07/%s"' % path

    def member_type(t):
        k = d.kind(t)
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
         'extern const char* const DataContractNamespaceBase;',
         'extern const char* const SerializationArraysNamespace;', '']
    h.append('// Enumerations: values by ordinal; on the wire by name.')
    for e in d.enums.values():
        h.append('enum class %s : int32_t { %s };' % (e['name'], ', '.join(ident(v) for v in e['values'])))
    h.append('')
    for c in d.classes.values():
        h.append('class %s;' % c['name'])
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
    for ar in d.arrays.values():
        h.append('extern const soap::TArrayInfo %s;' % ar['name'])
    h.append('} // namespace info')
    h.append('')
    for c in d.classes.values():
        cn = c['name']
        h.append('class %s : public soap::TRemotable {' % cn)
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
            elif it['sort'] == 'array':
                item = it['item']
                ik = d.kind(item) if item not in SIMPLE else SIMPLE[item][0]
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
                fs = c['fields']
                if fs:
                    s.append('static const soap::TFieldInfo %s_fields[] = {' % cn)
                    for f in fs:
                        s.append('    {"%s", %s, %d},' % (f['name'], typeref(f['type']), f['flags']))
                    s.append('};')
                s.append('soap::TFieldRef %s::FieldAt(soap::TRemotable* self, int index)' % cn)
                s.append('{')
                if fs:
                    s.append('    auto* o = static_cast<%s*>(self);' % cn)
                    s.append('    switch (index) {')
                    for i, f in enumerate(fs):
                        spec = '&o->F%s_Specified' % f['name'] if f['flags'] & 1 else 'nullptr'
                        s.append('    case %d: return {&o->F%s, %s};' % (i, f['name'], spec))
                    s.append('    default: break;')
                    s.append('    }')
                s.append('    return {nullptr, nullptr};')
                s.append('}')
                fields = '%s_fields' % cn if fs else 'nullptr'
                s.append('const soap::TClassInfo %s::SoapInfo = {"%s", nullptr, []() -> soap::TRemotable* { return new %s; }, %s, %d, &%s::FieldAt};' % (
                    cn, cn, cn, fields, len(fs), cn))
                el = c['element']
                s.append('const soap::TClassInfo %s::SoapInfo = {"%s", &%s::SoapInfo, []() -> soap::TRemotable* { return new %s; }, %s, %d, &%s::FieldAt};' % (
                    el, el, cn, el, fields, len(fs), cn))
                s.append('const soap::TClassInfo* %s::SoapClass() const { return &SoapInfo; }' % cn)
                s.append('const soap::TClassInfo* %s::SoapClass() const { return &SoapInfo; }' % el)
                for f in fs:
                    k = d.kind(f['type'])
                    if k in ('Decimal', 'DateTime', 'Record') and f['flags'] & 1:
                        ct = ('soap::' + f['type']) if k != 'Record' else f['type']
                        s.append('%s* %s::%s() const { return F%s.get(); }' % (ct, cn, f['name'], f['name']))
                        s.append('void %s::Set%s(std::unique_ptr<%s> v) { F%s = std::move(v); F%s_Specified = true; }' % (
                            cn, f['name'], ct, f['name'], f['name']))
                if d.owns(c):
                    s.append('%s::~%s()' % (cn, cn))
                    s.append('{')
                    for f in fs:
                        if d.kind(f['type']) == 'Array' and d.arrays[f['type']]['item'] in d.classes:
                            s.append('    F%s.Clear();' % f['name'])
                    for f in fs:
                        if d.kind(f['type']) in ('Decimal', 'DateTime', 'Record'):
                            s.append('    F%s.reset();' % f['name'])
                    s.append('}')
            s.append('')
        s.append('void Register%sTypes%s()' % (P, u))
        s.append('{')
        s.append('    auto& reg = soap::RemClassRegistry();')
        for it in items:
            ns = nsexpr(it['path'])
            if it['sort'] in ('enum', 'array'):
                ext = '"%s"' % it['schema'] if it['schema'] != it['name'] else '""'
                s.append('    reg.RegisterXSInfo(info::%s, %s, "%s", %s);' % (it['name'], ns, it['name'], ext))
            else:
                c = it
                ext = '"%s"' % c['schema'] if c['schema'] != c['name'] else '""'
                s.append('    reg.RegisterXSClass(%s::SoapInfo, %s, "%s", %s);' % (c['name'], ns, c['name'], ext))
                ext = '"%s"' % c['schema'] if c['schema'] != c['element'] else '""'
                s.append('    reg.RegisterXSClass(%s::SoapInfo, %s, "%s", %s);' % (c['element'], ns, c['element'], ext))
                for f in c['fields']:
                    if f['item']:
                        s.append('    reg.RegisterExternalPropName(%s::SoapInfo, "%s", "[ArrayItemName=\\"%s\\"]");' % (
                            c['name'], f['name'], f['item']))
        s.append('}')
        s.append('')
        s.append('} // namespace %s' % NS)
        files['%sTypes%s.cpp' % (P, u)] = s

    r = ['// Generated from %s; do not edit.' % os.path.basename(a.types), '#include "%sTypes.h"' % P, '',
         'namespace %s {' % NS, '',
         'const char* const DataContractNamespaceBase = "%s";' % d.datacontract,
         'const char* const SerializationArraysNamespace = "%s";' % d.arrays_ns, '',
         'void Register%sTypes()' % P, '{']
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
    intf = None
    svc_ns = None
    ops = []
    for no, raw in enumerate(open(a.ops, encoding='utf-8'), 1):
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        t = line.split()
        where = '%s:%d' % (a.ops, no)
        if t[0] == 'service':
            intf, svc_ns = t[1], t[2]
        elif t[0] == 'op':
            if t[2] not in d.classes:
                die(where + ': reply must be a record class')
            ops.append({'name': t[1], 'reply': t[2], 'params': []})
        elif raw.startswith(' '):
            if len(t) not in (3, 4) or t[2] not in ('n', 'r', '-'):
                die(where + ': bad parameter')
            d.resolve(t[1], where)
            if t[1] in d.arrays and t[2] != '-' and len(t) < 4:
                die(where + ': array parameter without item element name')
            ops[-1]['params'].append({'name': t[0], 'type': t[1], 'reg': t[2], 'item': t[3] if len(t) > 3 else None})
        else:
            die(where + ': unknown declaration')
    if not intf:
        die(a.ops + ': no service line')

    def ptype(t):
        k = d.kind(t)
        if t in SIMPLE:
            return 'const std::string&' if t == 'string' else SIMPLE[t][1]
        if k in ('Decimal', 'DateTime'):
            return 'const soap::%s*' % t
        if k == 'Record':
            return 'const %s%s*' % (Q, t)
        if k == 'Enum':
            return Q + t
        return 'const %s%s&' % (Q, t)

    def parg(p):
        k = d.kind(p['type'])
        if k in ('Decimal', 'DateTime', 'Record'):
            return 'static_cast<const soap::TRemotable*>(%s)' % p['name']
        return '&%s' % p['name']

    def sig(o):
        return ', '.join('%s %s' % (ptype(p['type']), p['name']) for p in o['params'])

    h = ['// Generated from %s; do not edit.' % os.path.basename(a.ops), '#pragma once',
         '#include "%sTypes.h"' % P, '#include "soap/Registry.h"', '', '#include <memory>', '#include <string>', '',
         'namespace %s {' % NS, '', 'extern const char* const ServiceNamespace;',
         'extern const soap::TIntfInfo %sInfo;' % intf, '',
         '// The operations of the service; each returns its reply record (null when the reply has none).',
         'class %s {' % intf, 'public:', '    virtual ~%s() = default;' % intf]
    for o in ops:
        h.append('    virtual std::unique_ptr<%s> %s(%s) = 0;' % (o['reply'], o['name'], sig(o)))
    h += ['};', '',
          '// A client of the service at the endpoint given; https endpoints use the certificate settings.',
          'struct %sEndpoint {' % intf, '    std::string URL;', '    int TimeoutSeconds = 60;',
          '    std::string CAFile, CertificateFile, PrivateKeyFile;', '};',
          'std::unique_ptr<%s> Get%s(const %sEndpoint& endpoint);' % (intf, intf, intf),
          'std::unique_ptr<%s> Get%s(const std::string& url);' % (intf, intf), '',
          '// Registers the interface, its operations and every type; runs once per process.',
          'void Register%sService();' % P, '', '} // namespace %s' % NS]
    files[P + 'Service.h'] = h

    s = ['// Generated from %s; do not edit.' % os.path.basename(a.ops), '#include "%sService.h"' % P, '',
         '#include "soap/SoapClient.h"', '', '#include <mutex>', '', 'namespace %s {' % NS, '',
         'const char* const ServiceNamespace = "%s";' % svc_ns, '']
    for o in ops:
        if o['params']:
            s.append('static const soap::TParamDesc %s_params[] = {%s};' % (
                o['name'], ', '.join('{"%s", %s}' % (p['name'], typeref(p['type'])) for p in o['params'])))
    s.append('static const soap::TMethodDesc %s_methods[] = {' % intf)
    for o in ops:
        s.append('    {"%s", %s, %d, %s},' % (o['name'], ('%s_params' % o['name']) if o['params'] else 'nullptr',
                                               len(o['params']), typeref(o['reply'])))
    s.append('};')
    s.append('const soap::TIntfInfo %sInfo = {"%s", %s_methods, %d};' % (intf, intf, intf, len(ops)))
    s.append('')
    s.append('namespace {')
    s.append('class T%sClient final : public %s {' % (intf, intf))
    s.append('public:')
    s.append('    explicit T%sClient(const %sEndpoint& e) : rio_(%sInfo, e.URL)' % (intf, intf, intf))
    s.append('    {')
    s.append('        rio_.TimeoutSeconds = e.TimeoutSeconds;')
    s.append('        rio_.CAFile = e.CAFile;')
    s.append('        rio_.CertificateFile = e.CertificateFile;')
    s.append('        rio_.PrivateKeyFile = e.PrivateKeyFile;')
    s.append('    }')
    for o in ops:
        s.append('    std::unique_ptr<%s> %s(%s) override' % (o['reply'], o['name'], sig(o)))
        s.append('    {')
        s.append('        return cast<%s>(rio_.Invoke("%s", {%s}));' % (o['reply'], o['name'], ', '.join(parg(p) for p in o['params'])))
        s.append('    }')
    s.append('private:')
    s.append('    template <class T>')
    s.append('    static std::unique_ptr<T> cast(std::unique_ptr<soap::TRemotable> p) { return std::unique_ptr<T>(static_cast<T*>(p.release())); }')
    s.append('    soap::THTTPRIO rio_;')
    s.append('};')
    s.append('} // namespace')
    s.append('')
    s.append('std::unique_ptr<%s> Get%s(const %sEndpoint& endpoint) { return std::make_unique<T%sClient>(endpoint); }' % (
        intf, intf, intf, intf))
    s.append('std::unique_ptr<%s> Get%s(const std::string& url)' % (intf, intf))
    s.append('{')
    s.append('    %sEndpoint e;' % intf)
    s.append('    e.URL = url;')
    s.append('    return Get%s(e);' % intf)
    s.append('}')
    s.append('')
    s.append('static void registerInterface()')
    s.append('{')
    s.append('    auto& inv = soap::InvRegistry();')
    s.append('    inv.RegisterInterface(%sInfo, ServiceNamespace, "utf-8", "", "");' % intf)
    s.append('    inv.RegisterDefaultSOAPAction(%sInfo, std::string(ServiceNamespace) + "%s/%%operationName%%");' % (intf, intf))
    s.append('    inv.RegisterInvokeOptions(%sInfo, soap::ioDocument);' % intf)
    for o in ops:
        ret = o['name'] + 'Result'
        s.append('    inv.RegisterMethodInfo(%sInfo, "%s", "", "[ReturnName=\\"%s\\"]", soap::xoOptional | soap::xoNillable);' % (
            intf, o['name'], ret))
        for p in o['params']:
            if p['reg'] == '-':
                continue
            t = p['type']
            k = d.kind(t)
            if k in ('Record', 'Array', 'Enum'):
                decl = d.classes.get(t) or d.arrays.get(t) or d.enums.get(t)
                attr = '"[Namespace=\\"" + %s + "\\"' % nsexpr(decl['path'])
                if p['item']:
                    attr += ', ArrayItemName=\\"%s\\"' % p['item']
                attr += ']"'
            else:
                attr = '""'
            flags = 'soap::xoNillable' if p['reg'] == 'n' else '0'
            s.append('    inv.RegisterParamInfo(%sInfo, "%s", "%s", "", %s, %s);' % (intf, o['name'], p['name'], attr, flags))
        rp = d.classes[o['reply']]['path']
        s.append('    inv.RegisterParamInfo(%sInfo, "%s", "%s", "", "[Namespace=\\"" + %s + "\\"]", soap::xoNillable);' % (
            intf, o['name'], ret, nsexpr(rp)))
    s.append('}')
    s.append('')
    s.append('void Register%sService()' % P)
    s.append('{')
    s.append('    static std::once_flag once;')
    s.append('    std::call_once(once, [] {')
    s.append('        registerInterface();')
    s.append('        Register%sTypes();' % P)
    s.append('    });')
    s.append('}')
    s.append('')
    s.append('} // namespace %s' % NS)
    files[P + 'Service.cpp'] = s


if __name__ == '__main__':
    main()

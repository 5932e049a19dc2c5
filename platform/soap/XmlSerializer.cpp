#include "soap/XmlSerializer.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace korvo::soap {

struct TMultiRefs::State {
    const TXmlFragment* body = nullptr;
    QHash<QStringView, std::size_t> ids;     // id -> index of the element in body
    std::unordered_set<std::size_t> active;  // elements being read through a reference
    std::size_t budget = 0;                  // tokens that references may still read
    TDeadline deadline;
};

namespace {

using Clock = std::chrono::steady_clock;

thread_local TMultiRefs::State* t_refs = nullptr;
thread_local int t_depth = 0;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Each target is read once in a legitimate reply; this bounds what a reply
// that points many references at the same elements may expand to.
constexpr std::size_t kReferenceBudget = 1000000;

const char* const kPastDeadline = "A leitura da resposta não terminou dentro do prazo da troca";

void checkDeadline(const TDeadline& deadline)
{
    if (deadline && Clock::now() > *deadline) throw ESOAPError(kPastDeadline);
}

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string u(QStringView s) { return s.toString().toStdString(); }

void writeNil(QXmlStreamWriter& w, const std::string& ns, const std::string& name)
{
    w.writeStartElement(q(ns), q(name));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("nil"), QStringLiteral("true"));
    w.writeEndElement();
}

void writeText(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const std::string& text)
{
    w.writeTextElement(q(ns), q(name), q(text));
}

std::string doubleText(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string enumText(const TEnumInfo& e, int32_t ord)
{
    if (ord < 0 || ord >= e.count)
        throw ESOAPError("Value " + std::to_string(ord) + " is out of range of enumeration " + e.name);
    return e.values[ord];
}

int32_t enumOrdinal(const TEnumInfo& e, const std::string& text)
{
    for (int i = 0; i < e.count; ++i)
        if (text == e.values[i]) return i;
    throw ESOAPError("'" + text + "' is not a value of enumeration " + e.name);
}

// Text of a simple value held at `value`.
std::string simpleText(Kind k, const void* value)
{
    switch (k) {
    case Kind::String: return *static_cast<const std::string*>(value);
    case Kind::Integer: return std::to_string(*static_cast<const int32_t*>(value));
    case Kind::Int64: return std::to_string(*static_cast<const int64_t*>(value));
    case Kind::Boolean: return *static_cast<const bool*>(value) ? "true" : "false";
    case Kind::Double: return doubleText(*static_cast<const double*>(value));
    case Kind::SmallInt: return std::to_string(*static_cast<const int16_t*>(value));
    case Kind::Byte: return std::to_string(*static_cast<const uint8_t*>(value));
    default: throw ESOAPError("Not a simple value");
    }
}

template <class T>
T parseInt(const std::string& s)
{
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw ESOAPError("'" + s + "' is not a valid integer");
    return v;
}

void parseSimple(Kind k, const std::string& s, void* value)
{
    switch (k) {
    case Kind::String: *static_cast<std::string*>(value) = s; break;
    case Kind::Integer: *static_cast<int32_t*>(value) = parseInt<int32_t>(s); break;
    case Kind::Int64: *static_cast<int64_t*>(value) = parseInt<int64_t>(s); break;
    case Kind::SmallInt: *static_cast<int16_t*>(value) = parseInt<int16_t>(s); break;
    case Kind::Byte: *static_cast<uint8_t*>(value) = parseInt<uint8_t>(s); break;
    case Kind::Boolean:
        if (s == "true" || s == "1") *static_cast<bool*>(value) = true;
        else if (s == "false" || s == "0") *static_cast<bool*>(value) = false;
        else throw ESOAPError("'" + s + "' is not a valid boolean");
        break;
    case Kind::Double: {
        double d;
        if (s == "INF") d = INFINITY;
        else if (s == "-INF") d = -INFINITY;
        else if (s == "NaN") d = NAN;
        else {
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw ESOAPError("'" + s + "' is not a valid double");
        }
        *static_cast<double*>(value) = d;
        break;
    }
    default: throw ESOAPError("Not a simple value");
    }
}

bool isSimple(Kind k)
{
    switch (k) {
    case Kind::String: case Kind::Integer: case Kind::Int64: case Kind::Boolean: case Kind::Double:
    case Kind::SmallInt: case Kind::Byte:
        return true;
    default:
        return false;
    }
}

const Variant kNullVariant;

bool isObject(Kind k) { return k == Kind::Record || k == Kind::Decimal || k == Kind::DateTime; }

void writeVariant(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const Variant& v, bool nillable)
{
    if (v.IsNull()) {
        writeNil(w, ns, name);
        return;
    }
    std::string type, text;
    switch (v.Type()) {
    case VarType::Boolean: type = "boolean"; text = v.AsBoolean() ? "true" : "false"; break;
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer:
        type = "int"; text = std::to_string(v.AsInteger()); break;
    case VarType::Int64: type = "long"; text = std::to_string(v.AsInt64()); break;
    case VarType::Single: case VarType::Double: type = "double"; text = doubleText(v.AsDouble()); break;
    case VarType::Currency: {
        TXSDecimal d;
        d.SetAsDouble(v.AsDouble());
        type = "decimal"; text = d.DecimalString(); break;
    }
    case VarType::Date: {
        TXSDateTime dt(v.AsDateTime());
        type = "dateTime"; text = dt.NativeToXS(); break;
    }
    case VarType::String: type = "string"; text = v.AsString(); break;
    default: throw ESOAPError("A variant of this type cannot be serialised");
    }
    w.writeStartElement(q(ns), q(name));
    w.writeNamespace(QString::fromLatin1(XMLSchemaNamespace), QStringLiteral("xs"));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("type"), q("xs:" + type));
    w.writeCharacters(q(text));
    w.writeEndElement();
}

Variant parseVariant(const std::string& xsiType, const std::string& text)
{
    std::string t = xsiType.substr(xsiType.find(':') == std::string::npos ? 0 : xsiType.find(':') + 1);
    if (t == "int" || t == "short" || t == "unsignedByte" || t == "byte") return Variant(parseInt<int32_t>(text));
    if (t == "long") return Variant(parseInt<int64_t>(text));
    if (t == "boolean") return Variant(text == "true" || text == "1");
    if (t == "double" || t == "float" || t == "decimal") {
        double d;
        parseSimple(Kind::Double, text, &d);
        return Variant(d);
    }
    if (t == "dateTime") {
        TXSDateTime dt;
        dt.XSToNative(text);
        return Variant(dt.AsDateTime());
    }
    return Variant(text);
}

std::string arrayItemNs(const TArrayInfo& a, const std::string& fallback)
{
    auto xml = RemClassRegistry().TypeXMLName(a);
    return xml ? xml->ns : fallback;
}

std::string defaultItemName(const TArrayInfo& a)
{
    if (a.itemKind == Kind::Record) return RecordXMLName(*static_cast<const TClassInfo*>(a.itemType)).name;
    if (a.itemKind == Kind::Enum) {
        auto xml = RemClassRegistry().TypeXMLName(*static_cast<const TEnumInfo*>(a.itemType));
        return xml ? xml->name : static_cast<const TEnumInfo*>(a.itemType)->name;
    }
    return XSTypeName(a.itemKind);
}

size_t arrayCount(const TArrayInfo& a, const void* value)
{
    switch (a.itemKind) {
    case Kind::Record: return static_cast<const ObjectArraySlot*>(value)->size();
    case Kind::Enum: return static_cast<const EnumArraySlot*>(value)->ordinals.size();
    case Kind::String: return static_cast<const std::vector<std::string>*>(value)->size();
    case Kind::Integer: return static_cast<const std::vector<int32_t>*>(value)->size();
    case Kind::Variant: return static_cast<const std::vector<Variant>*>(value)->size();
    case Kind::Byte: return static_cast<const std::vector<uint8_t>*>(value)->size();
    default: throw ESOAPError(std::string("Unsupported item type of array ") + a.name);
    }
}

std::string base64Text(const std::vector<uint8_t>& bytes)
{
    QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return raw.toBase64().toStdString();
}

std::vector<uint8_t> base64Bytes(const std::string& text)
{
    auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r) throw ESOAPError("Invalid base64 content");
    return std::vector<uint8_t>(r.decoded.begin(), r.decoded.end());
}

void writeArrayItem(QXmlStreamWriter& w, const std::string& itemNs, const std::string& item, const TArrayInfo& a,
                    const void* value, size_t i)
{
    switch (a.itemKind) {
    case Kind::Record: WriteRecord(w, itemNs, item, static_cast<const ObjectArraySlot*>(value)->objectAt(i), true); break;
    case Kind::Enum:
        writeText(w, itemNs, item, enumText(*static_cast<const TEnumInfo*>(a.itemType),
                                            static_cast<const EnumArraySlot*>(value)->ordinals[i]));
        break;
    case Kind::String: writeText(w, itemNs, item, (*static_cast<const std::vector<std::string>*>(value))[i]); break;
    case Kind::Integer:
        writeText(w, itemNs, item, std::to_string((*static_cast<const std::vector<int32_t>*>(value))[i]));
        break;
    case Kind::Variant: writeVariant(w, itemNs, item, (*static_cast<const std::vector<Variant>*>(value))[i], true); break;
    default: break;
    }
}

void writeArray(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const TArrayInfo& a,
                const void* value, uint8_t flags, const std::string& itemNameIn)
{
    const size_t count = arrayCount(a, value);
    // An empty array reads as no array: nil where the element may be nil.
    if (count == 0 && (flags & xoNillable)) {
        writeNil(w, ns, name);
        return;
    }
    if (a.itemKind == Kind::Byte) {
        writeText(w, ns, name, base64Text(*static_cast<const std::vector<uint8_t>*>(value)));
        return;
    }
    // An unbounded field repeats its own element once per item, with no wrapper.
    if (flags & xoUnbounded) {
        for (size_t i = 0; i < count; ++i) writeArrayItem(w, ns, name, a, value, i);
        return;
    }
    const std::string itemNs = arrayItemNs(a, ns);
    const std::string item = itemNameIn.empty() ? defaultItemName(a) : itemNameIn;
    w.writeStartElement(q(ns), q(name));
    for (size_t i = 0; i < count; ++i) writeArrayItem(w, itemNs, item, a, value, i);
    w.writeEndElement();
}

bool isNil(const TXmlCursor& r)
{
    auto v = r.Attribute(QLatin1String(XMLSchemaInstanceNamespace), QLatin1String("nil"));
    return v == QLatin1String("true") || v == QLatin1String("1");
}

std::string xsiType(const TXmlCursor& r)
{
    return u(r.Attribute(QLatin1String(XMLSchemaInstanceNamespace), QLatin1String("type")));
}

std::string elementText(TXmlCursor& r) { return r.ReadElementText(); }

void skipElement(TXmlCursor& r) { r.SkipCurrentElement(); }

void clearArray(const TArrayInfo& a, void* value)
{
    switch (a.itemKind) {
    case Kind::Record: static_cast<ObjectArraySlot*>(value)->Clear(); break;
    case Kind::Enum: static_cast<EnumArraySlot*>(value)->ordinals.clear(); break;
    case Kind::String: static_cast<std::vector<std::string>*>(value)->clear(); break;
    case Kind::Integer: static_cast<std::vector<int32_t>*>(value)->clear(); break;
    case Kind::Variant: static_cast<std::vector<Variant>*>(value)->clear(); break;
    case Kind::Byte: static_cast<std::vector<uint8_t>*>(value)->clear(); break;
    default: throw ESOAPError(std::string("Unsupported item type of array ") + a.name);
    }
}

// Reads the item the reader stands on and appends it.
void readArrayItem(TXmlCursor& r, const TArrayInfo& a, void* value)
{
    switch (a.itemKind) {
    case Kind::Record: {
        auto item = ReadRecord(r, *static_cast<const TClassInfo*>(a.itemType));
        static_cast<ObjectArraySlot*>(value)->appendObject(item.release());
        break;
    }
    case Kind::Enum:
        static_cast<EnumArraySlot*>(value)->ordinals.push_back(
            enumOrdinal(*static_cast<const TEnumInfo*>(a.itemType), elementText(r)));
        break;
    case Kind::String: static_cast<std::vector<std::string>*>(value)->push_back(elementText(r)); break;
    case Kind::Integer:
        static_cast<std::vector<int32_t>*>(value)->push_back(parseInt<int32_t>(elementText(r)));
        break;
    case Kind::Variant: {
        if (isNil(r)) {
            static_cast<std::vector<Variant>*>(value)->emplace_back();
            skipElement(r);
        } else {
            std::string t = xsiType(r);
            static_cast<std::vector<Variant>*>(value)->push_back(parseVariant(t, elementText(r)));
        }
        break;
    }
    default: skipElement(r); break;
    }
}

void readArray(TXmlCursor& r, const TArrayInfo& a, void* value)
{
    // Start from an empty sequence, so a read replaces what was held.
    clearArray(a, value);
    if (isNil(r)) {
        skipElement(r);
        return;
    }
    if (a.itemKind == Kind::Byte) {
        *static_cast<std::vector<uint8_t>*>(value) = base64Bytes(elementText(r));
        return;
    }
    while (r.ReadNextStartElement()) readArrayItem(r, a, value);
}

// The content of the element the cursor stands on, markup included; the
// cursor moves to its end element.
std::string innerXml(TXmlCursor& r)
{
    QString out;
    QXmlStreamWriter w(&out);
    const TXmlFragment& f = r.Fragment();
    const std::size_t end = r.Token().end;
    for (std::size_t i = r.Position() + 1; i < end; ++i) {
        const TXmlToken& t = f[i];
        switch (t.type) {
        case TXmlToken::Start:
            w.writeStartElement(f.Text(t.ns).toString(), f.Text(t.text).toString());
            for (std::size_t k = t.attributes; k < t.attributes + t.attributeCount; ++k) {
                const TXmlAttribute& a = f.AttributeAt(k);
                const QString name = f.Text(a.name).toString(), value = f.Text(a.value).toString();
                if (a.declaration) w.writeNamespace(value, name);
                else if (a.ns.size == 0) w.writeAttribute(name, value);
                else w.writeAttribute(f.Text(a.ns).toString(), name, value);
            }
            break;
        case TXmlToken::End: w.writeEndElement(); break;
        case TXmlToken::Text: w.writeCharacters(f.Text(t.text).toString()); break;
        case TXmlToken::CData: w.writeCDATA(f.Text(t.text).toString()); break;
        case TXmlToken::Comment: w.writeComment(f.Text(t.text).toString()); break;
        }
    }
    r.SkipCurrentElement();
    return out.toStdString();
}

QStringView hrefOf(const TXmlFragment& f, const TXmlToken& t)
{
    QStringView h = f.Attribute(t, {}, QLatin1String("href"));
    return h.startsWith(u'#') ? h.mid(1) : QStringView();
}

// The element that the one at the cursor refers to by href="#id", through
// any chain of elements that only refer on; kNone when it refers to none.
std::size_t referencedIndex(const TXmlCursor& r)
{
    if (!t_refs || !r.IsStart()) return kNone;
    QStringView id = hrefOf(r.Fragment(), r.Token());
    if (id.isEmpty()) return kNone;
    TMultiRefs::State& st = *t_refs;
    std::unordered_set<std::size_t> chain;
    for (;;) {
        auto it = st.ids.constFind(id);
        if (it == st.ids.constEnd()) throw ESOAPError("Reference to a missing element: #" + u(id));
        const std::size_t target = *it;
        if (st.active.count(target) || !chain.insert(target).second)
            throw ESOAPError("A resposta traz uma referência circular (#" + u(id) + ")");
        checkDeadline(st.deadline);
        const TXmlToken& t = (*st.body)[target];
        id = hrefOf(*st.body, t);
        if (!id.isEmpty()) continue;
        const std::size_t size = t.end - target + 1;
        if (size > st.budget)
            throw ESOAPError("As referências da resposta passam do limite de " + std::to_string(kReferenceBudget) +
                             " elementos lidos");
        st.budget -= size;
        return target;
    }
}

// Marks a referenced element as being read, so a reference back to it is refused.
class Reading {
public:
    explicit Reading(std::size_t target) : target_(target) { t_refs->active.insert(target); }
    ~Reading() { t_refs->active.erase(target_); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
private:
    std::size_t target_;
};

class Nesting {
public:
    Nesting()
    {
        if (t_depth >= MaxNestingDepth)
            throw ESOAPError("O XML aninha mais de " + std::to_string(MaxNestingDepth) + " registros");
        ++t_depth;
    }
    ~Nesting() { --t_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

// --- rpc/encoded -------------------------------------------------------------

const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

// Declares `ns` on the element just started and gives it the type ns:name.
void typeAttr(QXmlStreamWriter& w, const std::string& ns, const std::string& name)
{
    if (ns.empty()) {
        w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("type"), q(name));
        return;
    }
    w.writeNamespace(q(ns), QStringLiteral("ns1"));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("type"), q("ns1:" + name));
}

void xsdAttr(QXmlStreamWriter& w, const std::string& xsName)
{
    w.writeNamespace(QString::fromLatin1(XMLSchemaNamespace), QStringLiteral("xsd"));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("type"), q("xsd:" + xsName));
}

void writeEncodedNil(QXmlStreamWriter& w, const std::string& name)
{
    w.writeStartElement(q(name));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("nil"), QStringLiteral("true"));
    w.writeEndElement();
}

void writeEncodedTyped(QXmlStreamWriter& w, const std::string& name, const std::string& xsName, const std::string& text)
{
    w.writeStartElement(q(name));
    xsdAttr(w, xsName);
    w.writeCharacters(q(text));
    w.writeEndElement();
}

void writeEncodedArray(QXmlStreamWriter& w, const std::string& name, const TArrayInfo& a, const void* value)
{
    const size_t count = arrayCount(a, value);
    if (a.itemKind == Kind::Byte) {
        writeEncodedTyped(w, name, "base64Binary", base64Text(*static_cast<const std::vector<uint8_t>*>(value)));
        return;
    }
    std::string itemNs, itemType;
    TTypeRef itemRef{a.itemKind, a.itemType};
    if (a.itemKind == Kind::Record) {
        TXMLName xml = RecordXMLName(*static_cast<const TClassInfo*>(a.itemType));
        itemNs = xml.ns;
        itemType = xml.name;
    } else if (a.itemKind == Kind::Enum) {
        auto xml = RemClassRegistry().TypeXMLName(*static_cast<const TEnumInfo*>(a.itemType));
        itemNs = xml ? xml->ns : std::string();
        itemType = xml ? xml->name : static_cast<const TEnumInfo*>(a.itemType)->name;
    } else {
        itemNs = XMLSchemaNamespace;
        itemType = XSTypeName(a.itemKind);
    }
    w.writeStartElement(q(name));
    w.writeNamespace(kEncNs, QStringLiteral("SOAP-ENC"));
    w.writeNamespace(q(itemNs), QStringLiteral("ns2"));
    w.writeAttribute(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("type"), QStringLiteral("SOAP-ENC:Array"));
    w.writeAttribute(kEncNs, QStringLiteral("arrayType"), q("ns2:" + itemType + "[" + std::to_string(count) + "]"));
    for (size_t i = 0; i < count; ++i) {
        switch (a.itemKind) {
        case Kind::Record: WriteEncodedValue(w, "item", itemRef, static_cast<const ObjectArraySlot*>(value)->objectAt(i)); break;
        case Kind::Enum: {
            int32_t ord = static_cast<const EnumArraySlot*>(value)->ordinals[i];
            WriteEncodedValue(w, "item", itemRef, &ord);
            break;
        }
        case Kind::String: WriteEncodedValue(w, "item", itemRef, &(*static_cast<const std::vector<std::string>*>(value))[i]); break;
        case Kind::Integer: WriteEncodedValue(w, "item", itemRef, &(*static_cast<const std::vector<int32_t>*>(value))[i]); break;
        case Kind::Variant: WriteEncodedValue(w, "item", itemRef, &(*static_cast<const std::vector<Variant>*>(value))[i]); break;
        default: break;
        }
    }
    w.writeEndElement();
}

} // namespace

TXMLName RecordXMLName(const TClassInfo& cls)
{
    auto xml = RemClassRegistry().ClassXMLName(cls);
    if (!xml) throw ESOAPError(std::string("Class ") + cls.name + " is not registered");
    return *xml;
}

void WriteValue(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const TTypeRef& type,
                const void* value, uint8_t flags, const std::string& itemName)
{
    const bool nillable = (flags & xoNillable) != 0;
    if (isSimple(type.kind)) {
        writeText(w, ns, name, simpleText(type.kind, value));
        return;
    }
    switch (type.kind) {
    case Kind::Enum: {
        int32_t ord;
        std::memcpy(&ord, value, sizeof ord);
        writeText(w, ns, name, enumText(*type.asEnum(), ord));
        return;
    }
    case Kind::Variant: writeVariant(w, ns, name, *static_cast<const Variant*>(value), nillable); return;
    case Kind::Decimal:
    case Kind::DateTime: {
        auto* obj = static_cast<const TRemotable*>(value);
        if (!obj) {
            if (nillable) writeNil(w, ns, name);
            return;
        }
        writeText(w, ns, name, type.kind == Kind::Decimal ? static_cast<const TXSDecimal*>(obj)->DecimalString()
                                                         : static_cast<const TXSDateTime*>(obj)->NativeToXS());
        return;
    }
    case Kind::Record: WriteRecord(w, ns, name, static_cast<const TRemotable*>(value), nillable); return;
    case Kind::Array: writeArray(w, ns, name, *type.asArray(), value, flags, itemName); return;
    default: throw ESOAPError("Unsupported value type");
    }
}

void WriteRecord(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const TRemotable* obj,
                 bool nillable)
{
    if (!obj) {
        if (nillable) writeNil(w, ns, name);
        return;
    }
    const TClassInfo* cls = obj->SoapClass();
    if (!cls) throw ESOAPError("Not a record: " + name);
    const TXMLName xml = RecordXMLName(*cls);
    w.writeStartElement(q(ns), q(name));
    auto* self = const_cast<TRemotable*>(obj);
    for (int i = 0; i < cls->fieldCount; ++i) {
        const TFieldInfo& f = cls->fields[i];
        TFieldRef ref = cls->field(self, i);
        if (ref.specified && !*ref.specified) continue;
        const std::string fns = (f.flags & xoUnqualified) ? std::string() : xml.ns;
        const void* v = ref.value;
        if (isObject(f.type.kind)) v = static_cast<const ObjectSlot*>(ref.value)->getObject();
        std::string item;
        if (f.type.kind == Kind::Array) item = RemClassRegistry().ArrayItemName(*cls, f.name);
        WriteValue(w, fns, f.name, f.type, v, f.flags, item);
    }
    w.writeEndElement();
}

void WriteEncodedValue(QXmlStreamWriter& w, const std::string& name, const TTypeRef& type, const void* value)
{
    if (isSimple(type.kind)) {
        writeEncodedTyped(w, name, XSTypeName(type.kind), simpleText(type.kind, value));
        return;
    }
    switch (type.kind) {
    case Kind::Enum: {
        int32_t ord;
        std::memcpy(&ord, value, sizeof ord);
        auto xml = RemClassRegistry().TypeXMLName(*type.asEnum());
        w.writeStartElement(q(name));
        typeAttr(w, xml ? xml->ns : std::string(), xml ? xml->name : type.asEnum()->name);
        w.writeCharacters(q(enumText(*type.asEnum(), ord)));
        w.writeEndElement();
        return;
    }
    case Kind::Variant: writeVariant(w, {}, name, *static_cast<const Variant*>(value), true); return;
    case Kind::Decimal:
    case Kind::DateTime: {
        auto* obj = static_cast<const TRemotable*>(value);
        if (!obj) return writeEncodedNil(w, name);
        if (type.kind == Kind::Decimal)
            writeEncodedTyped(w, name, "decimal", static_cast<const TXSDecimal*>(obj)->DecimalString());
        else
            writeEncodedTyped(w, name, "dateTime", static_cast<const TXSDateTime*>(obj)->NativeToXS());
        return;
    }
    case Kind::Record: {
        auto* obj = static_cast<const TRemotable*>(value);
        if (!obj) return writeEncodedNil(w, name);
        const TClassInfo* cls = obj->SoapClass();
        if (!cls) throw ESOAPError("Not a record: " + name);
        const TXMLName xml = RecordXMLName(*cls);
        w.writeStartElement(q(name));
        typeAttr(w, xml.ns, xml.name);
        auto* self = const_cast<TRemotable*>(obj);
        for (int i = 0; i < cls->fieldCount; ++i) {
            const TFieldInfo& f = cls->fields[i];
            TFieldRef ref = cls->field(self, i);
            if (ref.specified && !*ref.specified) continue;
            const void* v = ref.value;
            if (isObject(f.type.kind)) v = static_cast<const ObjectSlot*>(ref.value)->getObject();
            WriteEncodedValue(w, f.name, f.type, v);
        }
        w.writeEndElement();
        return;
    }
    case Kind::Array: writeEncodedArray(w, name, *type.asArray(), value); return;
    default: throw ESOAPError("Unsupported value type");
    }
}

void CheckXmlLimits(const std::string& xml)
{
    const char* p = xml.data();
    const char* const e = p + xml.size();
    auto tooLong = [] {
        return ESOAPError("O XML tem um valor de texto com mais de " + std::to_string(MaxTextBytes) + " bytes");
    };
    auto startsWith = [&](const char* lit) {
        const std::size_t n = std::strlen(lit);
        return static_cast<std::size_t>(e - p) >= n && std::memcmp(p, lit, n) == 0;
    };
    // Where `lit` is found from `from` on, or the end.
    auto find = [&](const char* from, const char* lit) {
        const std::size_t k = std::string_view(from, static_cast<std::size_t>(e - from)).find(lit);
        return k == std::string_view::npos ? e : from + k;
    };
    // Whether the attribute whose value opens at `quote` declares a namespace
    // (xmlns or xmlns:prefix); `tag` is where its tag opens.
    auto declaresNamespace = [](const char* tag, const char* quote) {
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        const char* n = quote;
        while (n > tag + 1 && space(n[-1])) --n;
        if (n == tag + 1 || n[-1] != '=') return false;
        --n;
        while (n > tag + 1 && space(n[-1])) --n;
        const char* const end = n;
        while (n > tag + 1 && !space(n[-1]) && n[-1] != '"' && n[-1] != '\'') --n;
        const std::string_view name(n, static_cast<std::size_t>(end - n));
        return name == "xmlns" || name.starts_with("xmlns:");
    };
    // The open elements that declare namespaces (at which depth, how many)
    // and the declarations in scope, those of every open element.
    struct Declaring { std::size_t depth; int count; };
    std::vector<Declaring> declaring;
    std::size_t depth = 0;
    int inScope = 0;
    std::size_t run = 0;  // the text value being read, across comments and CDATA sections
    while (p < e) {
        if (*p != '<') {
            const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(e - p)));
            if (!lt) lt = e;
            run += static_cast<std::size_t>(lt - p);
            if (run > MaxTextBytes) throw tooLong();
            p = lt;
            continue;
        }
        if (startsWith("<!--")) {
            const char* end = find(p + 4, "-->");
            p = end == e ? e : end + 3;
            continue;
        }
        if (startsWith("<![CDATA[")) {
            const char* end = find(p + 9, "]]>");
            run += static_cast<std::size_t>(end - (p + 9));
            if (run > MaxTextBytes) throw tooLong();
            p = end == e ? e : end + 3;
            continue;
        }
        if (startsWith("<?")) {
            const char* end = find(p + 2, "?>");
            p = end == e ? e : end + 2;
            continue;
        }
        // A tag: each quoted value in it is one attribute's.
        run = 0;
        const char* const tag = p;
        const bool declaration = p + 1 < e && p[1] == '!';
        const bool endTag = p + 1 < e && p[1] == '/';
        int values = 0, brackets = 0, namespaces = 0;
        for (++p; p < e; ++p) {
            if (*p == '"' || *p == '\'') {
                const char* q = static_cast<const char*>(std::memchr(p + 1, *p, static_cast<std::size_t>(e - p - 1)));
                if (!q) q = e;
                if (static_cast<std::size_t>(q - p - 1) > MaxTextBytes) throw tooLong();
                if (!declaration && ++values > MaxAttributesPerElement)
                    throw ESOAPError("O XML tem um elemento com mais de " + std::to_string(MaxAttributesPerElement) +
                                     " atributos");
                if (!declaration && declaresNamespace(tag, p)) {
                    if (++namespaces > MaxNamespacesPerElement)
                        throw ESOAPError("O XML tem um elemento com mais de " +
                                         std::to_string(MaxNamespacesPerElement) + " declarações de namespace");
                    if (inScope + namespaces > MaxNamespacesInScope)
                        throw ESOAPError("O XML tem mais de " + std::to_string(MaxNamespacesInScope) +
                                         " declarações de namespace em vigor num elemento");
                }
                p = q == e ? e - 1 : q;
                continue;
            }
            if (declaration && *p == '[') ++brackets;
            else if (declaration && *p == ']') --brackets;
            else if (*p == '>' && brackets <= 0) break;
        }
        if (!declaration && p < e) {
            if (endTag) {
                if (!declaring.empty() && declaring.back().depth == depth) {
                    inScope -= declaring.back().count;
                    declaring.pop_back();
                }
                if (depth > 0) --depth;
            } else if (p[-1] != '/') {
                // A start tag; an empty element's declarations end with it.
                ++depth;
                if (namespaces > 0) {
                    declaring.push_back({depth, namespaces});
                    inScope += namespaces;
                }
            }
        }
        if (p < e) ++p;
    }
}

QStringView TXmlFragment::Attribute(const TXmlToken& t, QLatin1String ns, QLatin1String name) const
{
    for (std::size_t k = t.attributes; k < t.attributes + t.attributeCount; ++k) {
        const TXmlAttribute& a = attributes_[k];
        if (!a.declaration && Text(a.name) == name && Text(a.ns) == ns) return Text(a.value);
    }
    return {};
}

TXmlFragment ReadFragment(QXmlStreamReader& r, const TDeadline& deadline)
{
    if (!r.isStartElement()) throw ESOAPError("Malformed XML: no element to read");
    TXmlFragment f;
    // Spans and indices are 32 bits: far beyond any reply a client accepts.
    auto fits = [](std::size_t n) {
        if (n > UINT32_MAX) throw ESOAPError("O XML passa do tamanho que o leitor comporta");
        return static_cast<uint32_t>(n);
    };
    auto keep = [&](QStringView s) {
        const auto at = static_cast<std::size_t>(f.text_.size()), size = static_cast<std::size_t>(s.size());
        const TXmlSpan span{fits(at), fits(size)};
        fits(at + size);
        f.text_.append(s);
        return span;
    };
    auto push = [&](TXmlToken t) {
        fits(f.tokens_.size() + 1);
        f.tokens_.push_back(t);
    };
    // The namespaces in scope, each URI kept once, where it is declared, and
    // by prefix the innermost declaration of each, so that a prefix resolves
    // at one look-up however many are in scope; `outer` holds those declared
    // around the fragment, kept at first use. The prefixes are held apart
    // from the fragment's text, which moves as it grows.
    struct Declared { QString prefix; TXmlSpan uri; std::size_t shadowed; };
    std::deque<Declared> scope;
    QHash<QStringView, std::size_t> innermost;
    std::deque<QString> outerPrefixes;
    QHash<QStringView, TXmlSpan> outer;
    auto uriOf = [&](QStringView prefix, QStringView uri) {
        if (auto d = innermost.constFind(prefix); d != innermost.constEnd()) return scope[*d].uri;
        if (auto d = outer.constFind(prefix); d != outer.constEnd()) return *d;
        if (uri.isEmpty()) return TXmlSpan{};
        const TXmlSpan kept = keep(uri);
        outer.insert(outerPrefixes.emplace_back(prefix.toString()), kept);
        return kept;
    };
    auto declare = [&](QStringView prefix, TXmlSpan uri) {
        Declared& d = scope.emplace_back(Declared{prefix.toString(), uri, kNone});
        const auto at = innermost.constFind(prefix);
        if (at != innermost.constEnd()) d.shadowed = *at;
        // A prefix already in scope keeps its key, the view of an outer declaration's.
        innermost.insert(at != innermost.constEnd() ? at.key() : QStringView(d.prefix), scope.size() - 1);
    };
    auto undeclare = [&](std::size_t mark) {
        while (scope.size() > mark) {
            const Declared& d = scope.back();
            if (d.shadowed != kNone) innermost[d.prefix] = d.shadowed;
            else innermost.remove(d.prefix);
            scope.pop_back();
        }
    };
    struct Open { std::size_t token, scope; };
    std::vector<Open> open;
    auto start = [&] {
        checkDeadline(deadline);
        if (open.size() >= MaxElementDepth)
            throw ESOAPError("O XML aninha mais de " + std::to_string(MaxElementDepth) + " elementos");
        open.push_back({f.tokens_.size(), scope.size()});
        TXmlToken t;
        t.attributes = fits(f.attributes_.size());
        for (const auto& d : r.namespaceDeclarations()) {
            TXmlAttribute a;
            a.declaration = true;
            a.name = keep(d.prefix());
            a.value = keep(d.namespaceUri());
            declare(d.prefix(), a.value);
            f.attributes_.push_back(a);
        }
        for (const auto& x : r.attributes()) {
            checkDeadline(deadline);
            TXmlAttribute a;
            if (!x.prefix().isEmpty()) a.ns = uriOf(x.prefix(), x.namespaceUri());
            a.name = keep(x.name());
            a.value = keep(x.value());
            f.attributes_.push_back(a);
        }
        t.attributeCount = fits(f.attributes_.size() - t.attributes);
        t.ns = uriOf(r.prefix(), r.namespaceUri());
        t.text = keep(r.name());
        push(t);
    };
    start();
    for (std::size_t n = 1; !open.empty(); ++n) {
        if ((n & 1023) == 0) checkDeadline(deadline);
        r.readNext();
        if (r.hasError()) throw ESOAPError("Malformed XML: " + r.errorString().toStdString());
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: start(); break;
        case QXmlStreamReader::EndElement: {
            TXmlToken t;
            t.type = TXmlToken::End;
            push(t);
            f.tokens_[open.back().token].end = static_cast<uint32_t>(f.tokens_.size() - 1);
            undeclare(open.back().scope);
            open.pop_back();
            break;
        }
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment: {
            TXmlToken t;
            t.type = r.isComment() ? TXmlToken::Comment : r.isCDATA() ? TXmlToken::CData : TXmlToken::Text;
            t.text = keep(r.text());
            push(t);
            break;
        }
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid: throw ESOAPError("Malformed XML: the document ends inside an element");
        default: break;
        }
    }
    return f;
}

void SkipFragment(QXmlStreamReader& r, const TDeadline& deadline)
{
    if (!r.isStartElement()) throw ESOAPError("Malformed XML: no element to read");
    // The reader keeps every open element: the depth bounds what that costs.
    for (std::size_t depth = 1, n = 1; depth > 0; ++n) {
        if ((n & 1023) == 0) checkDeadline(deadline);
        r.readNext();
        if (r.hasError()) throw ESOAPError("Malformed XML: " + r.errorString().toStdString());
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            checkDeadline(deadline);
            if (++depth > MaxElementDepth)
                throw ESOAPError("O XML aninha mais de " + std::to_string(MaxElementDepth) + " elementos");
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid: throw ESOAPError("Malformed XML: the document ends inside an element");
        default: break;
        }
    }
}

bool TXmlCursor::ReadNextStartElement()
{
    while (pos_ + 1 < f_->size()) {
        const TXmlToken& t = (*f_)[++pos_];
        if (t.type == TXmlToken::Start) return true;
        if (t.type == TXmlToken::End) return false;
    }
    return false;
}

std::string TXmlCursor::ReadElementText(bool nested)
{
    if (!IsStart()) return {};
    const std::size_t end = Token().end;
    QString text;
    for (std::size_t i = pos_ + 1; i < end; ++i) {
        const TXmlToken& t = (*f_)[i];
        if (t.type == TXmlToken::Text || t.type == TXmlToken::CData) text += f_->Text(t.text);
        else if (t.type == TXmlToken::Start && !nested) throw ESOAPError("Malformed XML: Expected character data.");
    }
    pos_ = end;
    return text.toStdString();
}

TMultiRefs::TMultiRefs(const TXmlFragment& body, const TDeadline& deadline)
    : state_(std::make_unique<State>()), outer_(t_refs)
{
    state_->body = &body;
    state_->deadline = deadline;
    state_->budget = kReferenceBudget + 2 * body.size();
    // The body's children, skipping what lies inside them.
    for (std::size_t i = 1; !body.empty() && i < body[0].end;) {
        if (body[i].type != TXmlToken::Start) {
            ++i;
            continue;
        }
        QStringView id = body.Attribute(body[i], {}, QLatin1String("id"));
        if (!id.isEmpty()) {
            // A second element of the same id would silently take the first one's place.
            if (state_->ids.contains(id))
                throw ESOAPError("A resposta traz mais de um elemento com o id \"" + u(id) + "\"");
            state_->ids.insert(id, i);
        }
        i = body[i].end + 1;
    }
    t_refs = state_.get();
}

TMultiRefs::~TMultiRefs() { t_refs = outer_; }

void ReadValue(TXmlCursor& r, const TTypeRef& type, void* value)
{
    if (const std::size_t target = referencedIndex(r); target != kNone) {
        skipElement(r);
        TXmlCursor sub(*t_refs->body, target);
        Reading reading(target);
        ReadValue(sub, type, value);
        return;
    }
    if (isSimple(type.kind)) {
        if (isNil(r)) {
            skipElement(r);
            parseSimple(type.kind, type.kind == Kind::String ? "" : (type.kind == Kind::Boolean ? "false" : "0"), value);
            return;
        }
        if (type.kind == Kind::String && type.type) {
            *static_cast<std::string*>(value) = innerXml(r);
            return;
        }
        parseSimple(type.kind, elementText(r), value);
        return;
    }
    switch (type.kind) {
    case Kind::Enum: {
        int32_t ord = 0;
        if (isNil(r)) skipElement(r);
        else ord = enumOrdinal(*type.asEnum(), elementText(r));
        std::memcpy(value, &ord, sizeof ord);
        return;
    }
    case Kind::Variant:
        if (isNil(r)) {
            skipElement(r);
            *static_cast<Variant*>(value) = kNullVariant;
        } else {
            std::string t = xsiType(r);
            *static_cast<Variant*>(value) = parseVariant(t, elementText(r));
        }
        return;
    case Kind::Decimal:
    case Kind::DateTime: {
        auto* slot = static_cast<ObjectSlot*>(value);
        if (isNil(r)) {
            skipElement(r);
            slot->reset();
            return;
        }
        std::string text = elementText(r);
        if (type.kind == Kind::Decimal) {
            auto d = std::make_unique<TXSDecimal>(text);
            slot->reset(d.release());
        } else {
            auto d = std::make_unique<TXSDateTime>();
            d->XSToNative(text);
            slot->reset(d.release());
        }
        return;
    }
    case Kind::Record: static_cast<ObjectSlot*>(value)->reset(ReadRecord(r, *type.asClass()).release()); return;
    case Kind::Array: readArray(r, *type.asArray(), value); return;
    default: throw ESOAPError("Unsupported value type");
    }
}

std::unique_ptr<TRemotable> ReadRecord(TXmlCursor& r, const TClassInfo& declared)
{
    if (const std::size_t target = referencedIndex(r); target != kNone) {
        skipElement(r);
        TXmlCursor sub(*t_refs->body, target);
        Reading reading(target);
        return ReadRecord(sub, declared);
    }
    Nesting nesting;
    if (isNil(r)) {
        skipElement(r);
        return nullptr;
    }
    std::unique_ptr<TRemotable> obj(declared.create());
    TRemotable* self = obj.get();
    int next = 0;  // fields arrive in declaration order: look there first
    while (r.ReadNextStartElement()) {
        const QStringView local = r.Name();
        int index = -1;
        for (int k = 0; k < declared.fieldCount; ++k) {
            int i = (next + k) % declared.fieldCount;
            if (local == QLatin1String(declared.fields[i].name)) {
                index = i;
                next = i + 1;
                break;
            }
        }
        if (index < 0) {
            skipElement(r);
            continue;
        }
        TFieldRef ref = declared.field(self, index);
        const TFieldInfo& f = declared.fields[index];
        if (f.type.kind == Kind::Array && (f.flags & xoUnbounded)) {
            // Each repetition of an unbounded field is one more item.
            if (isNil(r)) skipElement(r);
            else readArrayItem(r, *f.type.asArray(), ref.value);
            next = index;
        } else if (f.type.kind == Kind::String && (f.flags & xoByReference)) {
            // An XML document held by reference: its markup is kept as text.
            *static_cast<std::string*>(ref.value) = innerXml(r);
        } else {
            ReadValue(r, f.type, ref.value);
        }
        if (ref.specified) *ref.specified = true;
    }
    return obj;
}

std::string RecordToXML(const TRemotable& obj, const std::string& elementName)
{
    const TClassInfo* cls = obj.SoapClass();
    if (!cls) throw ESOAPError("Not a record");
    TXMLName xml = RecordXMLName(*cls);
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("xsi"));
    w.writeDefaultNamespace(q(xml.ns));
    WriteRecord(w, xml.ns, elementName.empty() ? xml.name : elementName, &obj, false);
    w.writeEndDocument();
    return out.toStdString();
}

std::unique_ptr<TRemotable> RecordFromXML(const std::string& xml, const TClassInfo& cls)
{
    CheckXmlLimits(xml);
    QXmlStreamReader r(q(xml));
    if (!r.readNextStartElement()) throw ESOAPError("Malformed XML: no root element");
    const TXmlFragment f = ReadFragment(r);
    TXmlCursor c(f, 0);
    return ReadRecord(c, cls);
}

} // namespace korvo::soap

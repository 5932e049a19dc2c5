#pragma once
#include "soap/Registry.h"
#include "soap/Remotable.h"

#include <QString>
#include <QXmlStreamReader>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXmlStreamWriter;

namespace korvo::soap {

// Document/literal serialisation of records by their class descriptions and
// the remotable-type registry.
//
// A value is passed by address: a field's member (std::string*, int32_t*,
// ObjectSlot* for objects, ObjectArraySlot*, EnumArraySlot* or std::vector<T>*
// for arrays) — except in WriteValue/ReadValue for the object kinds (Record,
// Decimal, DateTime), where `value` is the const TRemotable* itself, or for
// reading an ObjectSlot* that receives the object.

// Writes one element named `name` in `ns` holding the value.
void WriteValue(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const TTypeRef& type,
                const void* value, uint8_t flags, const std::string& itemName);

// Writes one unqualified rpc/encoded element: every value carries its
// xsi:type, arrays are SOAP-ENC arrays of "item" elements.
void WriteEncodedValue(QXmlStreamWriter& w, const std::string& name, const TTypeRef& type, const void* value);

// Writes a record element with its fields in declaration order; null writes
// a nil element when `nillable`, nothing otherwise.
void WriteRecord(QXmlStreamWriter& w, const std::string& ns, const std::string& name, const TRemotable* obj,
                 bool nillable);

// The bounds of a document that the readers accept, well above any real
// reply; a document beyond one is refused with an ESOAPError naming it.
inline constexpr int MaxAttributesPerElement = 1000;
inline constexpr std::size_t MaxTextBytes = 16u << 20;  // one text or attribute value
inline constexpr int MaxNestingDepth = 128;            // records within records
inline constexpr std::size_t MaxElementDepth = 256;    // elements within the element read
inline constexpr int MaxNamespacesPerElement = 100;    // namespace declarations of one element
inline constexpr int MaxNamespacesInScope = 1000;      // those of an element and of the elements around it
// Refuses a document whose elements, namespace declarations or text values
// exceed the bounds. It looks at the bytes only, before an XML reader spends
// time or memory on them (the reader's own look-up of a prefix walks every
// declaration in scope).
void CheckXmlLimits(const std::string& xml);

// The moment a reading must end by; none when it has no bound of its own.
using TDeadline = std::optional<std::chrono::steady_clock::time_point>;

// A run of a fragment's text.
struct TXmlSpan {
    uint32_t at = 0, size = 0;
};

struct TXmlToken {
    enum Type : uint8_t { Start, End, Text, CData, Comment };
    Type type = Start;
    uint32_t end = 0;  // Start: the index of its End token
    // Start: where its entries begin in the fragment's attributes, and how many
    uint32_t attributes = 0, attributeCount = 0;
    TXmlSpan ns;       // Start
    TXmlSpan text;     // Start: the local name; Text, CData and Comment: the content
};

// An attribute of an element, or a namespace declaration that it makes
// (`name` the prefix, `value` the URI); the declarations come first.
struct TXmlAttribute {
    TXmlSpan ns, name, value;
    bool declaration = false;
};

// One element with its content, read once from the document and kept as a
// sequence of tokens over one text, each namespace URI once per declaration;
// readers walk it with a TXmlCursor. Its memory grows with the document
// only: the sequences grow by pieces, never copied whole.
class TXmlFragment {
public:
    std::size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    const TXmlToken& operator[](std::size_t i) const { return tokens_[i]; }
    QStringView Text(TXmlSpan s) const { return QStringView(text_).mid(s.at, s.size); }
    // The element's attributes are those from t.attributes, t.attributeCount of them.
    const TXmlAttribute& AttributeAt(std::size_t i) const { return attributes_[i]; }
    // The value of the element's attribute `name` in `ns` (empty for an
    // unprefixed one); empty when it has none.
    QStringView Attribute(const TXmlToken& t, QLatin1String ns, QLatin1String name) const;
private:
    friend TXmlFragment ReadFragment(QXmlStreamReader& r, const TDeadline& deadline);
    std::deque<TXmlToken> tokens_;
    std::deque<TXmlAttribute> attributes_;
    QString text_;
};

// Reads the element the reader stands on, to its end element; ESOAPError
// when the XML is malformed, nests more than MaxElementDepth elements or
// the deadline passes (looked at on every element and attribute).
TXmlFragment ReadFragment(QXmlStreamReader& r, const TDeadline& deadline = {});
// Reads past the element the reader stands on, to its end element, keeping
// nothing, with the bounds and errors of ReadFragment.
void SkipFragment(QXmlStreamReader& r, const TDeadline& deadline = {});

// A position in a fragment, moving like QXmlStreamReader through elements.
class TXmlCursor {
public:
    TXmlCursor(const TXmlFragment& f, std::size_t pos) : f_(&f), pos_(pos) {}
    const TXmlFragment& Fragment() const { return *f_; }
    std::size_t Position() const { return pos_; }
    const TXmlToken& Token() const { return (*f_)[pos_]; }
    bool IsStart() const { return Token().type == TXmlToken::Start; }
    QStringView Name() const { return f_->Text(Token().text); }
    QStringView NamespaceUri() const { return f_->Text(Token().ns); }
    QStringView Attribute(QLatin1String ns, QLatin1String name) const { return f_->Attribute(Token(), ns, name); }
    // The next start element inside the current one; false at its end.
    bool ReadNextStartElement();
    // Moves to the end of the current element.
    void SkipCurrentElement() { if (IsStart()) pos_ = Token().end; }
    // The element's text; ESOAPError when it holds elements, unless `nested`
    // allows them (their text is then included).
    std::string ReadElementText(bool nested = false);
private:
    const TXmlFragment* f_;
    std::size_t pos_;
};

// The cursor stands on the value's start element; on return it stands on its end element.
void ReadValue(TXmlCursor& r, const TTypeRef& type, void* value);
std::unique_ptr<TRemotable> ReadRecord(TXmlCursor& r, const TClassInfo& declared);

// While alive on this thread, an element that refers to another by
// href="#id" (the multi-reference form of rpc/encoded replies) is read from
// the child of `body` with that id. A chain of references is followed
// without recursion; a reference back to an element being read is refused
// ("referência circular"), and the reading of references shares the deadline.
// Two children of `body` with the same id are refused on construction.
class TMultiRefs {
public:
    TMultiRefs(const TXmlFragment& body, const TDeadline& deadline = {});
    ~TMultiRefs();
    TMultiRefs(const TMultiRefs&) = delete;
    TMultiRefs& operator=(const TMultiRefs&) = delete;
    struct State;
private:
    std::unique_ptr<State> state_;
    State* outer_;
};

// A record as a stand-alone XML document (for logs and tests).
std::string RecordToXML(const TRemotable& obj, const std::string& elementName = {});
// Reads a document whose root element is a record of the class given.
std::unique_ptr<TRemotable> RecordFromXML(const std::string& xml, const TClassInfo& cls);

// The namespace and XML name that a record class is registered under; ESOAPError when not registered.
TXMLName RecordXMLName(const TClassInfo& cls);

} // namespace korvo::soap

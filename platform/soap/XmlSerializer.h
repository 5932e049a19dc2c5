#pragma once
#include "soap/Registry.h"
#include "soap/Remotable.h"

#include <map>
#include <memory>
#include <string>

class QXmlStreamReader;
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

// The reader stands on the value's start element; on return it stands on its end element.
void ReadValue(QXmlStreamReader& r, const TTypeRef& type, void* value);
std::unique_ptr<TRemotable> ReadRecord(QXmlStreamReader& r, const TClassInfo& declared);

// The element the reader stands on, with its content, as a document of its own.
std::string OuterXml(QXmlStreamReader& r);

// While alive on this thread, an element that refers to another by
// href="#id" (the multi-reference form of rpc/encoded replies) is read from
// the element with that id.
class TMultiRefs {
public:
    explicit TMultiRefs(std::map<std::string, std::string> byId);
    ~TMultiRefs();
    TMultiRefs(const TMultiRefs&) = delete;
    TMultiRefs& operator=(const TMultiRefs&) = delete;
private:
    std::map<std::string, std::string> byId_;
    const std::map<std::string, std::string>* outer_;
};

// A record as a stand-alone XML document (for logs and tests).
std::string RecordToXML(const TRemotable& obj, const std::string& elementName = {});
// Reads a document whose root element is a record of the class given.
std::unique_ptr<TRemotable> RecordFromXML(const std::string& xml, const TClassInfo& cls);

// The namespace and XML name that a record class is registered under; ESOAPError when not registered.
TXMLName RecordXMLName(const TClassInfo& cls);

} // namespace korvo::soap

#pragma once
#include "soap/Remotable.h"

#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

namespace korvo::soap {

extern const char* const XMLSchemaNamespace;    // "http://www.w3.org/2001/XMLSchema"
extern const char* const XMLSchemaInstanceNamespace;
extern const char* const SOAPEnvelopeNamespace;  // SOAP 1.1

// XML Schema type name of a simple kind ("string", "int", ...); empty for the others.
std::string XSTypeName(Kind k);

enum TObjMultiOptions { ocDefault, ocMultiRef, ocNoMultiRef };

struct TXMLName {
    std::string ns;
    std::string name;
    bool operator<(const TXMLName& o) const { return std::tie(ns, name) < std::tie(o.ns, o.name); }
    bool operator==(const TXMLName& o) const = default;
};

// Maps record classes, array types and enumerations to XML names and namespaces.
class TRemotableTypeRegistry {
public:
    // Registering the same class under the same name again changes nothing;
    // a lookup by XML name yields the first class registered under it.
    void RegisterXSClass(const TClassInfo& cls, const std::string& ns, const std::string& name,
                         const std::string& externalName = {}, bool isScalar = false,
                         TObjMultiOptions multiRef = ocDefault);
    void RegisterXSInfo(const TTypeInfo& info, const std::string& ns, const std::string& name,
                        const std::string& externalName = {});
    // The item element name of an array field ("[ArrayItemName=\"X\"]"); ignored for an unknown class.
    void RegisterExternalPropName(const TClassInfo& cls, const std::string& field, const std::string& text);

    std::optional<TXMLName> ClassXMLName(const TClassInfo& cls) const;
    std::optional<TXMLName> TypeXMLName(const TTypeInfo& info) const;
    const TClassInfo* ClassByXMLName(const std::string& ns, const std::string& name) const;
    const TTypeInfo* TypeByXMLName(const std::string& ns, const std::string& name) const;
    // Item element name of an array field; the element class answers with its parent's entries.
    std::string ArrayItemName(const TClassInfo& cls, const std::string& field) const;
    std::string ExternalPropText(const TClassInfo& cls, const std::string& field) const;

    // Counts of what is registered, for checks of a service's registration.
    size_t ClassCount() const;
    size_t TypeCount() const;
    size_t PropNameCount() const;
    std::vector<const TClassInfo*> Classes() const;  // in registration order
    std::vector<std::pair<const TTypeInfo*, TXMLName>> Types() const;

private:
    struct ClassEntry { const TClassInfo* cls; TXMLName xml; std::map<std::string, std::string> props; };
    const ClassEntry* findClass(const TClassInfo& cls) const;
    mutable std::recursive_mutex mutex_;
    std::vector<ClassEntry> classes_;
    std::unordered_map<const TClassInfo*, size_t> classIndex_;
    std::vector<std::pair<const TTypeInfo*, TXMLName>> types_;
    std::unordered_map<const TTypeInfo*, size_t> typeIndex_;
};

enum TIntfInvokeOption { ioDefault, ioDocument, ioLiteral, ioHasDefaultSOAPAction, ioHasReturnParamNames };

// How a parameter travels: in only, in and back (var), or back only (out).
enum TParamMode : uint8_t { pmIn, pmVar, pmOut };

struct TParamDesc {
    const char* name;
    TTypeRef type;
    TParamMode mode = pmIn;
};

struct TMethodDesc {
    const char* name;
    const TParamDesc* params;
    int paramCount;
    TTypeRef result;  // Kind::None when the operation returns nothing
};

// The description of an invokable interface, as its declaration gives it.
struct TIntfInfo {
    const char* name;
    const TMethodDesc* methods;
    int methodCount;
};

// What the registry knows of one parameter or return element.
struct TParamReg {
    std::string externalName;
    std::string attribute;   // the last attribute text registered
    std::string ns;          // Namespace="..." of the attribute
    std::string itemName;    // ArrayItemName="..." of the attribute
    int flags = 0;           // ORed over every registration
};

// A record class that travels in the SOAP header of an interface's messages.
struct THeaderReg {
    const TClassInfo* cls;
    std::string name, ns;
    bool required = false;
};

struct TMethodReg {
    std::string externalName;
    std::string returnName;  // ReturnName="..." of the return attribute
    int flags = 0;
    std::map<std::string, TParamReg> params;
};

// Maps invokable interfaces to namespaces, SOAP actions, styles and parameter names.
class TInvokableClassRegistry {
public:
    // Registering an interface already known changes nothing.
    void RegisterInterface(const TIntfInfo& intf, const std::string& ns, const std::string& wsdlEncoding,
                           const std::string& doc = {}, const std::string& externalName = {});
    void RegisterDefaultSOAPAction(const TIntfInfo& intf, const std::string& actionTemplate);
    void RegisterInvokeOptions(const TIntfInfo& intf, TIntfInvokeOption option);
    // These do nothing for an interface not registered yet.
    void RegisterMethodInfo(const TIntfInfo& intf, const std::string& method, const std::string& externalName,
                            const std::string& returnAttribute, int flags = 0);
    void RegisterParamInfo(const TIntfInfo& intf, const std::string& method, const std::string& param,
                           const std::string& externalParam, const std::string& attribute, int flags = 0);
    // A header class for every operation of the interface.
    void RegisterHeaderClass(const TIntfInfo& intf, const TClassInfo& cls, const std::string& name,
                             const std::string& ns, bool required = false);
    std::vector<THeaderReg> HeaderClasses(const TIntfInfo& intf) const;

    bool IsRegistered(const TIntfInfo& intf) const;
    const TIntfInfo* InterfaceByName(const std::string& name) const;
    std::string Namespace(const TIntfInfo& intf) const;
    std::string WSDLEncoding(const TIntfInfo& intf) const;
    std::vector<TIntfInvokeOption> InvokeOptions(const TIntfInfo& intf) const;
    bool HasInvokeOption(const TIntfInfo& intf, TIntfInvokeOption option) const;
    std::string SOAPAction(const TIntfInfo& intf, const std::string& method) const;
    // Whether a default SOAP action was registered (an empty one counts).
    bool HasDefaultSOAPAction(const TIntfInfo& intf) const;
    // Return element name: registered ReturnName, else the method name followed by "Result".
    std::string ReturnName(const TIntfInfo& intf, const std::string& method) const;
    std::optional<TMethodReg> MethodInfo(const TIntfInfo& intf, const std::string& method) const;
    std::optional<TParamReg> ParamInfo(const TIntfInfo& intf, const std::string& method,
                                       const std::string& param) const;
    size_t MethodInfoCount(const TIntfInfo& intf) const;
    size_t ParamInfoCount(const TIntfInfo& intf) const;

private:
    struct IntfEntry {
        const TIntfInfo* intf;
        std::string ns, encoding, doc, externalName, actionTemplate;
        std::vector<TIntfInvokeOption> options;
        std::map<std::string, TMethodReg> methods;
        std::vector<THeaderReg> headers;
    };
    const IntfEntry* find(const TIntfInfo& intf) const;
    IntfEntry* find(const TIntfInfo& intf);
    mutable std::recursive_mutex mutex_;
    std::vector<IntfEntry> intfs_;
};

// The process-wide registries, created on first use.
TRemotableTypeRegistry& RemClassRegistry();
TInvokableClassRegistry& InvRegistry();

// Values of key="value" pairs of an attribute text such as [Namespace="x", ArrayItemName="y"].
std::string AttributeValue(const std::string& attribute, const std::string& key);

} // namespace korvo::soap

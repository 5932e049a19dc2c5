#include "soap/Registry.h"

namespace korvo::soap {

const char* const XMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
const char* const XMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
const char* const SOAPEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

std::string XSTypeName(Kind k)
{
    switch (k) {
    case Kind::String: return "string";
    case Kind::Integer: return "int";
    case Kind::Int64: return "long";
    case Kind::Boolean: return "boolean";
    case Kind::Double: return "double";
    case Kind::SmallInt: return "short";
    case Kind::Byte: return "unsignedByte";
    case Kind::Variant: return "anyType";
    case Kind::Decimal: return "decimal";
    case Kind::DateTime: return "dateTime";
    default: return {};
    }
}

std::string AttributeValue(const std::string& attr, const std::string& key)
{
    size_t pos = 0;
    while ((pos = attr.find(key, pos)) != std::string::npos) {
        bool startOk = pos == 0 || attr[pos - 1] == '[' || attr[pos - 1] == ' ' || attr[pos - 1] == ',';
        size_t eq = pos + key.size();
        while (eq < attr.size() && attr[eq] == ' ') ++eq;
        if (startOk && eq < attr.size() && attr[eq] == '=') {
            size_t q = attr.find('"', eq);
            if (q == std::string::npos) return {};
            size_t e = attr.find('"', q + 1);
            if (e == std::string::npos) return {};
            return attr.substr(q + 1, e - q - 1);
        }
        pos = eq;
    }
    return {};
}

// --- remotable types ---------------------------------------------------------

const TRemotableTypeRegistry::ClassEntry* TRemotableTypeRegistry::findClass(const TClassInfo& cls) const
{
    auto it = classIndex_.find(&cls);
    return it == classIndex_.end() ? nullptr : &classes_[it->second];
}

void TRemotableTypeRegistry::RegisterXSClass(const TClassInfo& cls, const std::string& ns, const std::string& name,
                                             const std::string& externalName, bool, TObjMultiOptions)
{
    std::lock_guard lock(mutex_);
    if (findClass(cls)) return;
    classIndex_[&cls] = classes_.size();
    classes_.push_back({&cls, {ns, externalName.empty() ? name : externalName}, {}});
}

void TRemotableTypeRegistry::RegisterXSInfo(const TTypeInfo& info, const std::string& ns, const std::string& name,
                                            const std::string& externalName)
{
    std::lock_guard lock(mutex_);
    if (typeIndex_.count(&info)) return;
    typeIndex_[&info] = types_.size();
    types_.push_back({&info, {ns, externalName.empty() ? name : externalName}});
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TClassInfo& cls, const std::string& field,
                                                      const std::string& text)
{
    std::lock_guard lock(mutex_);
    auto* e = const_cast<ClassEntry*>(findClass(cls));
    if (!e) return;
    e->props[field] = text;
}

std::optional<TXMLName> TRemotableTypeRegistry::ClassXMLName(const TClassInfo& cls) const
{
    std::lock_guard lock(mutex_);
    if (auto* e = findClass(cls)) return e->xml;
    return std::nullopt;
}

std::optional<TXMLName> TRemotableTypeRegistry::TypeXMLName(const TTypeInfo& info) const
{
    std::lock_guard lock(mutex_);
    auto it = typeIndex_.find(&info);
    if (it == typeIndex_.end()) return std::nullopt;
    return types_[it->second].second;
}

const TClassInfo* TRemotableTypeRegistry::ClassByXMLName(const std::string& ns, const std::string& name) const
{
    std::lock_guard lock(mutex_);
    for (const auto& e : classes_)
        if (e.xml.ns == ns && e.xml.name == name) return e.cls;
    return nullptr;
}

const TTypeInfo* TRemotableTypeRegistry::TypeByXMLName(const std::string& ns, const std::string& name) const
{
    std::lock_guard lock(mutex_);
    for (const auto& t : types_)
        if (t.second.ns == ns && t.second.name == name) return t.first;
    return nullptr;
}

std::string TRemotableTypeRegistry::ExternalPropText(const TClassInfo& cls, const std::string& field) const
{
    std::lock_guard lock(mutex_);
    for (const TClassInfo* c = &cls; c; c = c->parent) {
        if (auto* e = findClass(*c)) {
            auto it = e->props.find(field);
            if (it != e->props.end()) return it->second;
        }
    }
    return {};
}

std::string TRemotableTypeRegistry::ArrayItemName(const TClassInfo& cls, const std::string& field) const
{
    return AttributeValue(ExternalPropText(cls, field), "ArrayItemName");
}

size_t TRemotableTypeRegistry::ClassCount() const { std::lock_guard lock(mutex_); return classes_.size(); }
size_t TRemotableTypeRegistry::TypeCount() const { std::lock_guard lock(mutex_); return types_.size(); }
size_t TRemotableTypeRegistry::PropNameCount() const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : classes_) n += e.props.size();
    return n;
}

std::vector<const TClassInfo*> TRemotableTypeRegistry::Classes() const
{
    std::lock_guard lock(mutex_);
    std::vector<const TClassInfo*> out;
    for (const auto& e : classes_) out.push_back(e.cls);
    return out;
}

std::vector<std::pair<const TTypeInfo*, TXMLName>> TRemotableTypeRegistry::Types() const
{
    std::lock_guard lock(mutex_);
    return types_;
}

// --- invokable interfaces ----------------------------------------------------

const TInvokableClassRegistry::IntfEntry* TInvokableClassRegistry::find(const TIntfInfo& intf) const
{
    for (const auto& e : intfs_)
        if (e.intf == &intf) return &e;
    return nullptr;
}

TInvokableClassRegistry::IntfEntry* TInvokableClassRegistry::find(const TIntfInfo& intf)
{
    for (auto& e : intfs_)
        if (e.intf == &intf) return &e;
    return nullptr;
}

void TInvokableClassRegistry::RegisterInterface(const TIntfInfo& intf, const std::string& ns,
                                                const std::string& wsdlEncoding, const std::string& doc,
                                                const std::string& externalName)
{
    std::lock_guard lock(mutex_);
    if (find(intf)) return;
    IntfEntry e;
    e.intf = &intf;
    e.ns = ns;
    e.encoding = wsdlEncoding;
    e.doc = doc;
    e.externalName = externalName;
    intfs_.push_back(std::move(e));
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const TIntfInfo& intf, const std::string& actionTemplate)
{
    std::lock_guard lock(mutex_);
    if (auto* e = find(intf)) {
        e->actionTemplate = actionTemplate;
        bool has = false;
        for (auto o : e->options) has = has || o == ioHasDefaultSOAPAction;
        if (!has) e->options.push_back(ioHasDefaultSOAPAction);
    }
}

void TInvokableClassRegistry::RegisterInvokeOptions(const TIntfInfo& intf, TIntfInvokeOption option)
{
    std::lock_guard lock(mutex_);
    if (auto* e = find(intf)) {
        for (auto o : e->options)
            if (o == option) return;
        e->options.push_back(option);
    }
}

void TInvokableClassRegistry::RegisterMethodInfo(const TIntfInfo& intf, const std::string& method,
                                                 const std::string& externalName,
                                                 const std::string& returnAttribute, int flags)
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    if (!e) return;
    TMethodReg& m = e->methods[method];
    m.externalName = externalName;
    std::string rn = AttributeValue(returnAttribute, "ReturnName");
    if (!rn.empty()) m.returnName = rn;
    m.flags |= flags;
}

void TInvokableClassRegistry::RegisterParamInfo(const TIntfInfo& intf, const std::string& method,
                                                const std::string& param, const std::string& externalParam,
                                                const std::string& attribute, int flags)
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    if (!e) return;
    TParamReg& p = e->methods[method].params[param];
    p.externalName = externalParam;
    p.attribute = attribute;
    p.ns = AttributeValue(attribute, "Namespace");
    p.itemName = AttributeValue(attribute, "ArrayItemName");
    p.flags |= flags;
}

void TInvokableClassRegistry::RegisterHeaderClass(const TIntfInfo& intf, const TClassInfo& cls,
                                                  const std::string& name, const std::string& ns, bool required)
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    if (!e) return;
    for (const auto& h : e->headers)
        if (h.cls == &cls) return;
    e->headers.push_back({&cls, name, ns, required});
}

std::vector<THeaderReg> TInvokableClassRegistry::HeaderClasses(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    return e ? e->headers : std::vector<THeaderReg>();
}

bool TInvokableClassRegistry::HasDefaultSOAPAction(const TIntfInfo& intf) const
{
    return HasInvokeOption(intf, ioHasDefaultSOAPAction);
}

bool TInvokableClassRegistry::IsRegistered(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    return find(intf) != nullptr;
}

const TIntfInfo* TInvokableClassRegistry::InterfaceByName(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    for (const auto& e : intfs_)
        if (name == e.intf->name) return e.intf;
    return nullptr;
}

std::string TInvokableClassRegistry::Namespace(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    return e ? e->ns : std::string();
}

std::string TInvokableClassRegistry::WSDLEncoding(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    return e ? e->encoding : std::string();
}

std::vector<TIntfInvokeOption> TInvokableClassRegistry::InvokeOptions(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    return e ? e->options : std::vector<TIntfInvokeOption>();
}

bool TInvokableClassRegistry::HasInvokeOption(const TIntfInfo& intf, TIntfInvokeOption option) const
{
    for (auto o : InvokeOptions(intf))
        if (o == option) return true;
    return false;
}

std::string TInvokableClassRegistry::SOAPAction(const TIntfInfo& intf, const std::string& method) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    if (!e) return {};
    std::string action = e->actionTemplate;
    const std::string token = "%operationName%";
    for (size_t p; (p = action.find(token)) != std::string::npos;) action.replace(p, token.size(), method);
    return action;
}

std::string TInvokableClassRegistry::ReturnName(const TIntfInfo& intf, const std::string& method) const
{
    std::lock_guard lock(mutex_);
    if (auto* e = find(intf)) {
        auto it = e->methods.find(method);
        if (it != e->methods.end() && !it->second.returnName.empty()) return it->second.returnName;
    }
    return method + "Result";
}

std::optional<TMethodReg> TInvokableClassRegistry::MethodInfo(const TIntfInfo& intf, const std::string& method) const
{
    std::lock_guard lock(mutex_);
    if (auto* e = find(intf)) {
        auto it = e->methods.find(method);
        if (it != e->methods.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<TParamReg> TInvokableClassRegistry::ParamInfo(const TIntfInfo& intf, const std::string& method,
                                                            const std::string& param) const
{
    auto m = MethodInfo(intf, method);
    if (!m) return std::nullopt;
    auto it = m->params.find(param);
    if (it == m->params.end()) return std::nullopt;
    return it->second;
}

size_t TInvokableClassRegistry::MethodInfoCount(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    return e ? e->methods.size() : 0;
}

size_t TInvokableClassRegistry::ParamInfoCount(const TIntfInfo& intf) const
{
    std::lock_guard lock(mutex_);
    auto* e = find(intf);
    if (!e) return 0;
    size_t n = 0;
    for (const auto& m : e->methods) n += m.second.params.size();
    return n;
}

TRemotableTypeRegistry& RemClassRegistry()
{
    static TRemotableTypeRegistry registry;
    return registry;
}

TInvokableClassRegistry& InvRegistry()
{
    static TInvokableClassRegistry registry;
    return registry;
}

} // namespace korvo::soap

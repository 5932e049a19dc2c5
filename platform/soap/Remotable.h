#pragma once
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvo::soap {

class ESOAPError : public Exception { using Exception::Exception; };

// Serialization flags of a field, parameter or return element.
enum : uint8_t {
    xoOptional = 1,
    xoUnbounded = 2,
    xoNillable = 4,
    xoUnqualified = 8,
    xoAttribute = 16,
    xoByReference = 128,
};

// How a field, parameter or array item is held in memory.
enum class Kind : uint8_t {
    String,     // std::string (UTF-8)
    Integer,    // int32_t
    Int64,      // int64_t
    Boolean,    // bool
    Double,     // double
    SmallInt,   // int16_t
    Byte,       // uint8_t
    Variant,    // korvo::Variant
    Decimal,    // Owned<TXSDecimal>
    DateTime,   // Owned<TXSDateTime>
    Enum,       // an enum class with int32_t underlying type
    Record,     // Owned<T>
    Array,      // see TArrayInfo
    None,       // no value: the result of an operation that returns nothing
};

struct TClassInfo;
struct TEnumInfo;
struct TArrayInfo;

// Type information that the remotable-type registry maps to XML names.
struct TTypeInfo {
    enum class Sort : uint8_t { Enum, Array, Alias } sort;  // Alias: a named text type
    const char* name;
};

struct TEnumInfo : TTypeInfo {
    const char* const* values;  // wire names in ordinal order
    int count;
};

// Items: simple kinds (held as std::vector<T>; Byte items travel as one
// base64 text), Enum (EnumArray), Record (OwnedArray).
struct TArrayInfo : TTypeInfo {
    Kind itemKind;
    const void* itemType;  // TClassInfo* for Record, TEnumInfo* for Enum, else null
};

// The type of a field, parameter or return value.
struct TTypeRef {
    Kind kind;
    const void* type = nullptr;  // TClassInfo*, TEnumInfo*, TArrayInfo*, or for a String the TTypeInfo of a named text type
    const TClassInfo* asClass() const { return static_cast<const TClassInfo*>(type); }
    const TEnumInfo* asEnum() const { return static_cast<const TEnumInfo*>(type); }
    const TArrayInfo* asArray() const { return static_cast<const TArrayInfo*>(type); }
};

struct TFieldInfo {
    const char* name;
    TTypeRef type;
    uint8_t flags;
};

class TRemotable;

// Address of a field's member and of its presence flag (null when the field is not optional).
struct TFieldRef {
    void* value;
    bool* specified;
};

struct TClassInfo {
    const char* name;
    const TClassInfo* parent;  // the type class of an element class
    TRemotable* (*create)();
    const TFieldInfo* fields;
    int fieldCount;
    TFieldRef (*field)(TRemotable*, int);
};

// Base of every record and of the XML Schema value objects.
class TRemotable {
public:
    TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;
    virtual ~TRemotable();
    // The class description of a record; null for the value objects.
    virtual const TClassInfo* SoapClass() const { return nullptr; }

    // Number of TRemotable objects alive in the process.
    static long LiveCount();
    // Called with each object's address as its base destructor runs (tests).
    static void SetDestroyObserver(std::function<void(const TRemotable*)> observer);
};

// Single owner of one remotable object.
class ObjectSlot {
public:
    ObjectSlot() = default;
    ObjectSlot(const ObjectSlot&) = delete;
    ObjectSlot& operator=(const ObjectSlot&) = delete;
    ObjectSlot(ObjectSlot&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ObjectSlot& operator=(ObjectSlot&& o) noexcept { reset(o.release()); return *this; }
    ~ObjectSlot() { reset(); }
    TRemotable* getObject() const { return p_; }
    TRemotable* release() { return std::exchange(p_, nullptr); }
    // Takes the new object and frees the one held before.
    void reset(TRemotable* p = nullptr) {
        TRemotable* old = std::exchange(p_, p);
        delete old;
    }
    explicit operator bool() const { return p_ != nullptr; }
private:
    TRemotable* p_ = nullptr;
};

template <class T>
class Owned : public ObjectSlot {
public:
    Owned() = default;
    Owned(std::unique_ptr<T> p) { reset(p.release()); }
    Owned& operator=(std::unique_ptr<T> p) { reset(p.release()); return *this; }
    T* get() const { return static_cast<T*>(getObject()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
};

// Single owner of a sequence of remotable objects.
class ObjectArraySlot {
public:
    ObjectArraySlot() = default;
    ObjectArraySlot(const ObjectArraySlot&) = delete;
    ObjectArraySlot& operator=(const ObjectArraySlot&) = delete;
    ObjectArraySlot(ObjectArraySlot&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }
    ObjectArraySlot& operator=(ObjectArraySlot&& o) noexcept {
        if (this != &o) { Clear(); items_ = std::move(o.items_); o.items_.clear(); }
        return *this;
    }
    ~ObjectArraySlot() { Clear(); }
    // Frees every item in index order, then releases the sequence.
    void Clear();
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TRemotable* objectAt(size_t i) const { return items_[i]; }
    void appendObject(TRemotable* p) { items_.push_back(p); }
private:
    std::vector<TRemotable*> items_;
};

template <class T>
class OwnedArray : public ObjectArraySlot {
public:
    OwnedArray() = default;
    T* operator[](size_t i) const { return static_cast<T*>(objectAt(i)); }
    T* push_back(std::unique_ptr<T> p) { T* raw = p.release(); appendObject(raw); return raw; }
};

// Values of one enumeration held by ordinal.
class EnumArraySlot {
public:
    std::vector<int32_t> ordinals;
};

template <class E>
class EnumArray : public EnumArraySlot {
public:
    size_t size() const { return ordinals.size(); }
    E operator[](size_t i) const { return static_cast<E>(ordinals[i]); }
    void push_back(E e) { ordinals.push_back(static_cast<int32_t>(e)); }
};

// Base of the records that travel in the SOAP header.
class TSOAPHeader : public TRemotable {};

// XML Schema "decimal", kept as its canonical text so that no digit is lost.
class TXSDecimal : public TRemotable {
public:
    TXSDecimal() = default;
    explicit TXSDecimal(const std::string& text) { SetDecimalString(text); }
    const std::string& DecimalString() const { return text_; }
    // EConvertError when the text is not an XML Schema decimal.
    void SetDecimalString(const std::string& text);
    double AsDouble() const;
    void SetAsDouble(double v);
private:
    std::string text_ = "0";
};

// XML Schema "dateTime": a local date-time with an optional offset from UTC.
class TXSDateTime : public TRemotable {
public:
    TXSDateTime() = default;
    explicit TXSDateTime(TDateTime dt) : value_(dt) {}
    TDateTime AsDateTime() const { return value_; }
    void SetAsDateTime(TDateTime dt) { value_ = dt; hasOffset_ = false; offsetMinutes_ = 0; }
    bool HasOffset() const { return hasOffset_; }
    int OffsetMinutes() const { return offsetMinutes_; }
    void SetOffsetMinutes(int minutes) { hasOffset_ = true; offsetMinutes_ = minutes; }
    // "yyyy-mm-ddThh:nn:ss[.zzz][Z|+hh:mm]"
    std::string NativeToXS() const;
    void XSToNative(const std::string& text);  // EConvertError when malformed
private:
    TDateTime value_{};
    bool hasOffset_ = false;
    int offsetMinutes_ = 0;
};

} // namespace korvo::soap

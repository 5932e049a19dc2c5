#pragma once
#include "core/DateTime.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvo {

enum class VarType {
    Null, Boolean, Byte, SmallInt, Word, Integer, Int64, Single, Double, Currency,
    Date, String, Bytes
};

struct Currency {
    int64_t scaled = 0;  // value times 10000
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    static Currency FromDouble(double v);
    bool operator==(const Currency&) const = default;
};

using Bytes = std::vector<uint8_t>;

// A value that tells Null, Boolean, the integer and floating-point widths,
// date-time, text (UTF-8) and bytes apart.
class Variant {
public:
    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : type_(VarType::Boolean), data_(static_cast<int64_t>(v)) {}
    Variant(int v) : type_(VarType::Integer), data_(static_cast<int64_t>(v)) {}
    Variant(int64_t v) : type_(VarType::Int64), data_(v) {}
    Variant(double v) : type_(VarType::Double), data_(v) {}
    Variant(Currency v) : type_(VarType::Currency), data_(v.scaled) {}
    Variant(TDateTime v) : type_(VarType::Date), data_(v.Value()) {}
    Variant(const char* v) : type_(VarType::String), data_(std::string(v)) {}
    Variant(std::string v) : type_(VarType::String), data_(std::move(v)) {}
    Variant(Bytes v) : type_(VarType::Bytes), data_(std::move(v)) {}

    static Variant Null() { return Variant(); }
    static Variant OfByte(uint8_t v) { return Variant(VarType::Byte, static_cast<int64_t>(v)); }
    static Variant OfSmallInt(int16_t v) { return Variant(VarType::SmallInt, static_cast<int64_t>(v)); }
    static Variant OfWord(uint16_t v) { return Variant(VarType::Word, static_cast<int64_t>(v)); }
    static Variant OfSingle(float v) { return Variant(VarType::Single, static_cast<double>(v)); }

    VarType Type() const { return type_; }
    bool IsNull() const { return type_ == VarType::Null; }
    bool IsNumeric() const;      // any integer, floating-point or currency type
    bool IsOrdinal() const;      // integer types and Boolean
    bool IsFloat() const;        // Single, Double, Currency
    bool IsString() const { return type_ == VarType::String; }
    bool IsDate() const { return type_ == VarType::Date; }

    // Conversions of the standard variant rules; EVariantError when impossible.
    std::string AsString() const;       // Null gives empty text
    int64_t AsInt64() const;
    int AsInteger() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    const Bytes& AsBytes() const;
    // The text of a String without copying it; null for any other type.
    const std::string* TextPtr() const { return type_ == VarType::String ? &std::get<std::string>(data_) : nullptr; }
    // Becomes a String of these bytes, in the storage of the text it holds when it holds one.
    void AssignText(const char* s, size_t n)
    {
        if (type_ == VarType::String) {
            std::get<std::string>(data_).assign(s, n);
        } else {
            data_ = std::string(s, n);
            type_ = VarType::String;
        }
    }

    bool operator==(const Variant& other) const;  // Null equals only Null

private:
    Variant(VarType t, int64_t v) : type_(t), data_(v) {}
    Variant(VarType t, double v) : type_(t), data_(v) {}
    VarType type_ = VarType::Null;
    std::variant<std::monostate, int64_t, double, std::string, Bytes> data_;
};

// Number to text in general format, up to 15 significant digits, with the
// decimal separator of the global settings (or the one given).
std::string FloatToStr(double v);
std::string FloatToStrSep(double v, char decimalSeparator);
// Text to number with the global decimal separator; false when not a number.
bool TryStrToFloat(const std::string& text, double& out);
bool TryStrToInt(const std::string& text, int64_t& out);
// Display mask: "#,0.00", "0.000", "#,##0", with up to three sections
// "positive;negative;zero" (a negative section writes its own sign) and
// quoted or plain literal text around the digits.
std::string FormatFloat(const std::string& mask, double v);

} // namespace korvo

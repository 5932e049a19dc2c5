#include "core/Variant.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvo {

Currency Currency::FromDouble(double v) { return Currency{static_cast<int64_t>(std::llround(v * 10000.0))}; }

bool Variant::IsNumeric() const
{
    switch (type_) {
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer:
    case VarType::Int64: case VarType::Single: case VarType::Double: case VarType::Currency:
        return true;
    default:
        return false;
    }
}

bool Variant::IsOrdinal() const
{
    switch (type_) {
    case VarType::Boolean: case VarType::Byte: case VarType::SmallInt: case VarType::Word:
    case VarType::Integer: case VarType::Int64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsFloat() const
{
    return type_ == VarType::Single || type_ == VarType::Double || type_ == VarType::Currency;
}

std::string Variant::AsString() const
{
    switch (type_) {
    case VarType::Null: return {};
    case VarType::Boolean: return std::get<int64_t>(data_) ? "True" : "False";
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer:
    case VarType::Int64: return std::to_string(std::get<int64_t>(data_));
    case VarType::Single: case VarType::Double: return FloatToStr(std::get<double>(data_));
    case VarType::Currency: return FloatToStr(static_cast<double>(std::get<int64_t>(data_)) / 10000.0);
    case VarType::Date: return DateTimeToStr(TDateTime(std::get<double>(data_)));
    case VarType::String: return std::get<std::string>(data_);
    case VarType::Bytes: {
        const Bytes& b = std::get<Bytes>(data_);
        return std::string(b.begin(), b.end());
    }
    }
    return {};
}

double Variant::AsDouble() const
{
    switch (type_) {
    case VarType::Null: throw EVariantError("Não foi possível converter o valor do tipo (Null) no tipo (Double)");
    case VarType::Boolean: return std::get<int64_t>(data_) ? -1.0 : 0.0;
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer:
    case VarType::Int64: return static_cast<double>(std::get<int64_t>(data_));
    case VarType::Currency: return static_cast<double>(std::get<int64_t>(data_)) / 10000.0;
    case VarType::Single: case VarType::Double: case VarType::Date: return std::get<double>(data_);
    case VarType::String: {
        double v;
        if (!TryStrToFloat(std::get<std::string>(data_), v))
            throw EVariantError("Não foi possível converter o valor do tipo (String) no tipo (Double)");
        return v;
    }
    case VarType::Bytes: break;
    }
    throw EVariantError("Conversão de tipo de valor inválida");
}

int64_t Variant::AsInt64() const
{
    if (IsOrdinal()) {
        int64_t v = std::get<int64_t>(data_);
        return (type_ == VarType::Boolean && v) ? -1 : v;
    }
    if (type_ == VarType::String) {
        int64_t v;
        if (TryStrToInt(std::get<std::string>(data_), v)) return v;
    }
    double d = AsDouble();
    // Banker's rounding, as the variant conversion of the platform rounds.
    return static_cast<int64_t>(std::nearbyint(d));
}

int Variant::AsInteger() const { return static_cast<int>(AsInt64()); }

bool Variant::AsBoolean() const
{
    if (type_ == VarType::String) {
        const std::string& s = std::get<std::string>(data_);
        if (s == "True" || s == "true" || s == "TRUE") return true;
        if (s == "False" || s == "false" || s == "FALSE") return false;
    }
    return AsDouble() != 0.0;
}

TDateTime Variant::AsDateTime() const
{
    if (type_ == VarType::String) {
        TDateTime dt;
        if (TryStrToDateTime(std::get<std::string>(data_), dt)) return dt;
        throw EVariantError("Não foi possível converter o valor do tipo (String) no tipo (Date)");
    }
    return TDateTime(AsDouble());
}

const Bytes& Variant::AsBytes() const
{
    if (type_ != VarType::Bytes) throw EVariantError("Conversão de tipo de valor inválida");
    return std::get<Bytes>(data_);
}

bool Variant::operator==(const Variant& o) const
{
    if (IsNull() || o.IsNull()) return IsNull() && o.IsNull();
    if (type_ == VarType::String && o.type_ == VarType::String) return AsString() == o.AsString();
    if (type_ == VarType::Bytes || o.type_ == VarType::Bytes)
        return type_ == o.type_ && AsBytes() == o.AsBytes();
    if (type_ == VarType::String || o.type_ == VarType::String) {
        const Variant& s = type_ == VarType::String ? *this : o;
        const Variant& n = type_ == VarType::String ? o : *this;
        double v;
        if (!TryStrToFloat(s.AsString(), v)) return false;
        return v == n.AsDouble();
    }
    if (IsOrdinal() && o.IsOrdinal()) return AsInt64() == o.AsInt64();
    return AsDouble() == o.AsDouble();
}

std::string FloatToStrSep(double v, char sep)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0.0) return "0";
    char buf[64];
    // d.dddddddddddddde±xx: 15 significant digits; to_chars ignores the C locale
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp >= 15 || std::fabs(v) < 0.00001) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) { out += sep; out += digits.substr(1); }
        out += "E";
        if (exp < 0) out += "-";
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        out = "0";
        out += sep;
        out += std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
        size_t intLen = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intLen) out = digits + std::string(intLen - digits.size(), '0');
        else { out = digits.substr(0, intLen); out += sep; out += digits.substr(intLen); }
    }
    return neg ? "-" + out : out;
}

std::string FloatToStr(double v) { return FloatToStrSep(v, FormatSettings().DecimalSeparator); }

bool TryStrToFloat(const std::string& text, double& out)
{
    std::string s;
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    for (size_t i = b; i <= e; ++i) {
        char c = text[i];
        if (c == FormatSettings().DecimalSeparator) c = '.';
        else if (c == '.') return false;  // only the regional separator is a decimal point
        s += c;
    }
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool TryStrToInt(const std::string& text, int64_t& out)
{
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    std::string s = text.substr(b, e - b + 1);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

namespace {

// One section of a display mask: the literal text around the digits, and
// how many digits it asks for.
struct TMaskSection {
    std::string prefix, suffix;
    bool thousands = false;
    int intMin = 0, decMin = 0, decMax = 0;
    bool empty = true;  // no character at all
};

std::vector<std::string> SplitSections(const std::string& mask)
{
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : mask) {
        if (quote) { if (c == quote) quote = 0; out.back() += c; continue; }
        if (c == '\'' || c == '"') { quote = c; out.back() += c; continue; }
        if (c == ';') { out.emplace_back(); continue; }
        out.back() += c;
    }
    return out;
}

TMaskSection ParseSection(const std::string& m)
{
    TMaskSection s;
    s.empty = m.empty();
    bool seenDigit = false, afterDot = false;
    std::string literal;
    for (size_t i = 0; i < m.size(); ++i) {
        char c = m[i];
        if (c == '\'' || c == '"') {
            size_t end = m.find(c, i + 1);
            if (end == std::string::npos) end = m.size();
            literal += m.substr(i + 1, end - i - 1);
            i = end;
            continue;
        }
        if (c == '0' || c == '#') {
            if (!seenDigit) { s.prefix = literal; literal.clear(); }
            seenDigit = true;
            literal.clear();  // literals between the digits are not kept
            if (afterDot) { ++s.decMax; if (c == '0') s.decMin = s.decMax; }
            else if (c == '0') ++s.intMin;
            continue;
        }
        if (c == '.' && !afterDot) { afterDot = true; if (!seenDigit) { s.prefix = literal; literal.clear(); seenDigit = true; } continue; }
        if (c == ',' && !afterDot) { s.thousands = true; continue; }
        literal += c;
    }
    if (seenDigit) s.suffix = literal;
    else s.prefix = literal;
    return s;
}

// |v| rounded half away from zero to the given decimals, as digits "123.45":
// from the shortest text that reads back as v, as a decimal rounding would.
std::string RoundedDigits(double v, int decimals)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string s(buf, res.ptr);
    size_t dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    bool up = static_cast<int>(fp.size()) > decimals && fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals), '0');
    std::string digits = ip + fp;
    if (up) {
        int k = static_cast<int>(digits.size()) - 1;
        for (; k >= 0; --k) {
            if (digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k)] = '0';
            else { ++digits[static_cast<size_t>(k)]; break; }
        }
        if (k < 0) digits.insert(digits.begin(), '1');
    }
    size_t intLen = digits.size() - static_cast<size_t>(decimals);
    return digits.substr(0, intLen) + (decimals > 0 ? "." + digits.substr(intLen) : "");
}

bool AllZero(const std::string& digits)
{
    for (char c : digits)
        if (c >= '1' && c <= '9') return false;
    return true;
}

std::string ApplySection(const TMaskSection& s, const std::string& rounded)
{
    const TFormatSettings& fs = FormatSettings();
    size_t p = rounded.find('.');
    std::string ip = p == std::string::npos ? rounded : rounded.substr(0, p);
    std::string fp = p == std::string::npos ? "" : rounded.substr(p + 1);
    while (static_cast<int>(fp.size()) > s.decMin && fp.back() == '0') fp.pop_back();
    while (ip.size() > 1 && ip.front() == '0') ip.erase(0, 1);
    if (ip == "0" && s.intMin == 0) ip.clear();
    while (static_cast<int>(ip.size()) < s.intMin) ip = "0" + ip;
    if (s.thousands && ip.size() > 3) {
        std::string g;
        int c = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++c % 3 == 0 && i > 0) g.insert(g.begin(), fs.ThousandSeparator);
        }
        ip = g;
    }
    std::string out = ip;
    if (!fp.empty()) { out += fs.DecimalSeparator; out += fp; }
    return s.prefix + out + s.suffix;
}

} // namespace

std::string FormatFloat(const std::string& mask, double v)
{
    std::vector<std::string> texts = SplitSections(mask);
    std::vector<TMaskSection> sections;
    for (const std::string& t : texts) sections.push_back(ParseSection(t));
    const TMaskSection& positive = sections[0];
    if (positive.empty && sections.size() == 1) return FloatToStr(v);
    std::string rounded = RoundedDigits(v, positive.decMax);
    bool zero = AllZero(rounded);
    if (zero && sections.size() >= 3 && !sections[2].empty)
        return ApplySection(sections[2], RoundedDigits(0, sections[2].decMax));
    if (v < 0 && !zero && sections.size() >= 2 && !sections[1].empty)
        return ApplySection(sections[1], RoundedDigits(v, sections[1].decMax));  // the section writes its own sign
    std::string out = ApplySection(positive, rounded);
    return v < 0 && !zero ? "-" + out : out;
}

} // namespace korvo

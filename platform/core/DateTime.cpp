#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace korvo {

namespace {

// Day number of 1899-12-30 counted from 0001-01-01 as day 1.
constexpr int64_t kDelta = 693594;

int64_t DaysFromCivil(int y, int m, int d)
{
    // days since 0001-01-01 (that day = 1)
    int64_t yy = y - 1;
    static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400 + cum[m - 1] + d;
    if (m > 2 && IsLeapYear(y)) ++days;
    return days;
}

void SplitMs(TDateTime dt, int64_t& day, int64_t& ms)
{
    // Negative values count days backwards with a positive time fraction.
    double v = dt.Value();
    double dayPart = std::trunc(v);
    double frac = std::fabs(v - dayPart);
    ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
    day = static_cast<int64_t>(dayPart);
    if (ms >= 86400000) { ms -= 86400000; day += (v < 0 ? -1 : 1); }
}

} // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeapYear(y)) ? 29 : d[m - 1];
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    out = TDateTime(static_cast<double>(DaysFromCivil(y, m, d) - kDelta));
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime r;
    if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Argumento inválido para compor a data");
    return r;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw EConvertError("Argumento inválido para compor a hora");
    return TDateTime((h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / 86400000.0);
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms)
{
    return TDateTime(EncodeDate(y, m, d).Value() + EncodeTime(h, n, s, ms).Value());
}

TDateParts DecodeDate(TDateTime dt)
{
    int64_t day, ms;
    SplitMs(dt, day, ms);
    int64_t n = day + kDelta;  // days since 0001-01-01, that day = 1
    // Civil from days (algorithm on 400-year cycles).
    n -= 1;
    int64_t y400 = n / 146097; n %= 146097;
    int64_t y100 = n / 36524; if (y100 == 4) y100 = 3; n -= y100 * 36524;
    int64_t y4 = n / 1461; n %= 1461;
    int64_t y1 = n / 365; if (y1 == 4) y1 = 3; n -= y1 * 365;
    TDateParts p;
    p.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int m = 1;
    while (n >= DaysInMonth(p.year, m)) { n -= DaysInMonth(p.year, m); ++m; }
    p.month = m;
    p.day = static_cast<int>(n + 1);
    return p;
}

TTimeParts DecodeTime(TDateTime dt)
{
    int64_t day, ms;
    SplitMs(dt, day, ms);
    TTimeParts t;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.msec = static_cast<int>(ms % 1000);
    return t;
}

TDateTime DateOf(TDateTime dt) { return TDateTime(std::trunc(dt.Value())); }
double TimeOf(TDateTime dt) { return std::fabs(dt.Value() - std::trunc(dt.Value())); }

TDateTime IncMonth(TDateTime dt, int months)
{
    TDateParts p = DecodeDate(dt);
    int total = p.year * 12 + (p.month - 1) + months;
    int y = total / 12, m = total % 12 + 1;
    int d = std::min(p.day, DaysInMonth(y, m));
    double t = dt.Value() - std::trunc(dt.Value());
    return TDateTime(EncodeDate(y, m, d).Value() + t);
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms);
}

TDateTime Date() { return DateOf(Now()); }

namespace {

// The value a mask letter stands for, and the width of its padded form.
bool PartOf(char letter, const TDateParts& d, const TTimeParts& t, int& value, int& width)
{
    switch (letter) {
    case 'd': value = d.day; width = 2; return true;
    case 'm': value = d.month; width = 2; return true;
    case 'y': value = d.year; width = 4; return true;
    case 'h': value = t.hour; width = 2; return true;
    case 'n': value = t.minute; width = 2; return true;
    case 's': value = t.second; width = 2; return true;
    case 'z': value = t.msec; width = 3; return true;
    default: return false;
    }
}

} // namespace

std::string FormatDateTime(const std::string& mask, TDateTime dt)
{
    const TFormatSettings& fs = FormatSettings();
    const TDateParts d = DecodeDate(dt);
    const TTimeParts t = DecodeTime(dt);
    std::string out;
    char buf[16];
    for (size_t i = 0; i < mask.size();) {
        const char c = mask[i];
        const char lc = static_cast<char>(c | 0x20);
        int value = 0, width = 0;
        if (c == '"' || c == '\'') {
            size_t j = mask.find(c, i + 1);
            if (j == std::string::npos) j = mask.size();
            out.append(mask, i + 1, j - i - 1);
            i = j + 1;
        } else if (c == '/') {
            out += fs.DateSeparator;
            ++i;
        } else if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
        } else if (PartOf(lc, d, t, value, width)) {
            int n = 0;
            while (i + static_cast<size_t>(n) < mask.size() && (mask[i + static_cast<size_t>(n)] | 0x20) == lc) ++n;
            if (lc == 'y') std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? value % 100 : value);
            else std::snprintf(buf, sizeof buf, "%0*d", n >= width ? width : 1, value);
            out += buf;
            i += static_cast<size_t>(n);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings().ShortDateFormat, dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings().LongTimeFormat, dt); }

std::string DateTimeToStr(TDateTime dt)
{
    std::string s = DateToStr(dt);
    TTimeParts t = DecodeTime(dt);
    if (t.hour || t.minute || t.second || t.msec) s += " " + TimeToStr(dt);
    return s;
}

namespace {

bool ReadNumber(const std::string& s, size_t& i, int& value, int maxDigits)
{
    size_t start = i;
    value = 0;
    while (i < s.size() && i - start < static_cast<size_t>(maxDigits) && s[i] >= '0' && s[i] <= '9')
        value = value * 10 + (s[i++] - '0');
    return i > start;
}

void SkipBlanks(const std::string& s, size_t& i) { while (i < s.size() && s[i] == ' ') ++i; }

} // namespace

bool TryStrToDateTime(const std::string& text, TDateTime& out)
{
    const TFormatSettings& fs = FormatSettings();
    size_t i = 0;
    SkipBlanks(text, i);
    int d, m, y, h = 0, n = 0, sec = 0;
    if (!ReadNumber(text, i, d, 2) || i >= text.size() || text[i++] != fs.DateSeparator) return false;
    if (!ReadNumber(text, i, m, 2) || i >= text.size() || text[i++] != fs.DateSeparator) return false;
    size_t ys = i;
    if (!ReadNumber(text, i, y, 4)) return false;
    if (i - ys <= 2) y += (y < 50 ? 2000 : 1900);
    SkipBlanks(text, i);
    if (i < text.size()) {
        if (!ReadNumber(text, i, h, 2)) return false;
        if (i < text.size() && text[i] == fs.TimeSeparator) {
            ++i;
            if (!ReadNumber(text, i, n, 2)) return false;
            if (i < text.size() && text[i] == fs.TimeSeparator) {
                ++i;
                if (!ReadNumber(text, i, sec, 2)) return false;
            }
        }
        SkipBlanks(text, i);
        if (i != text.size()) return false;
    }
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date) || h > 23 || n > 59 || sec > 59) return false;
    out = TDateTime(date.Value() + EncodeTime(h, n, sec, 0).Value());
    return true;
}

TDateTime StrToDateTime(const std::string& text)
{
    TDateTime r;
    if (!TryStrToDateTime(text, r)) throw EConvertError("'" + text + "' não é uma data e hora válida");
    return r;
}

TDateTime StrToDate(const std::string& text)
{
    TDateTime r;
    if (!TryStrToDateTime(text, r) || TimeOf(r) != 0.0)
        throw EConvertError("'" + text + "' não é uma data válida");
    return r;
}

std::string DateTimeToIso(TDateTime dt)
{
    TDateParts d = DecodeDate(dt);
    TTimeParts t = DecodeTime(dt);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                  d.year, d.month, d.day, t.hour, t.minute, t.second, t.msec);
    return buf;
}

bool TryIsoToDateTime(const std::string& s, TDateTime& out)
{
    int y, m, d, h = 0, n = 0, sec = 0;
    double frac = 0;
    size_t i = 0;
    if (!ReadNumber(s, i, y, 4) || i >= s.size() || s[i++] != '-') return false;
    if (!ReadNumber(s, i, m, 2) || i >= s.size() || s[i++] != '-') return false;
    if (!ReadNumber(s, i, d, 2)) return false;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        if (!ReadNumber(s, i, h, 2) || i >= s.size() || s[i++] != ':') return false;
        if (!ReadNumber(s, i, n, 2) || i >= s.size() || s[i++] != ':') return false;
        if (!ReadNumber(s, i, sec, 2)) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            double scale = 0.1;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') { frac += (s[i++] - '0') * scale; scale /= 10; }
        }
    }
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date)) return false;
    int ms = static_cast<int>(std::llround(frac * 1000.0));
    if (ms > 999) ms = 999;
    out = TDateTime(date.Value() + EncodeTime(h, n, sec, ms).Value());
    return true;
}

} // namespace korvo

#include "soap/Remotable.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvo::soap {

namespace {
std::atomic<long> g_live{0};
thread_local std::function<void(const TRemotable*)> t_observer;
}

TRemotable::TRemotable() { ++g_live; }

TRemotable::~TRemotable()
{
    --g_live;
    if (t_observer) t_observer(this);
}

long TRemotable::LiveCount() { return g_live.load(); }

void TRemotable::SetDestroyObserver(std::function<void(const TRemotable*)> observer)
{
    t_observer = std::move(observer);
}

void ObjectArraySlot::Clear()
{
    for (auto& item : items_) {
        TRemotable* p = std::exchange(item, nullptr);
        delete p;
    }
    items_.clear();
    items_.shrink_to_fit();
}

// --- TXSDecimal ---------------------------------------------------------------

void TXSDecimal::SetDecimalString(const std::string& text)
{
    size_t i = 0;
    std::string sign;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') sign = "-";
        ++i;
    }
    std::string ip, fp;
    bool dot = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') (dot ? fp : ip) += c;
        else if (c == '.' && !dot) dot = true;
        else throw EConvertError("'" + text + "' is not a valid decimal value");
    }
    if (ip.empty() && fp.empty()) throw EConvertError("'" + text + "' is not a valid decimal value");
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    if (ip == "0" && fp.empty()) sign.clear();
    text_ = sign + ip + (fp.empty() ? "" : "." + fp);
}

double TXSDecimal::AsDouble() const { return std::strtod(text_.c_str(), nullptr); }

void TXSDecimal::SetAsDouble(double v)
{
    if (!std::isfinite(v)) throw EConvertError("A decimal value must be finite");
    char buf[64];
    // 15 significant digits, as the platform's float-to-text does.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s(buf);
    if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.15f", v);
        s = buf;
    }
    SetDecimalString(s);
}

// --- TXSDateTime --------------------------------------------------------------

std::string TXSDateTime::NativeToXS() const
{
    TDateParts d = DecodeDate(value_);
    TTimeParts t = DecodeTime(value_);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                          t.hour, t.minute, t.second);
    std::string s(buf, static_cast<size_t>(n));
    if (t.msec) {
        std::snprintf(buf, sizeof buf, ".%03d", t.msec);
        s += buf;
    }
    if (hasOffset_) {
        if (offsetMinutes_ == 0) {
            s += 'Z';
        } else {
            int m = offsetMinutes_ < 0 ? -offsetMinutes_ : offsetMinutes_;
            std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetMinutes_ < 0 ? '-' : '+', m / 60, m % 60);
            s += buf;
        }
    }
    return s;
}

namespace {
bool digits(const std::string& s, size_t pos, size_t n, int& out)
{
    if (pos + n > s.size()) return false;
    auto r = std::from_chars(s.data() + pos, s.data() + pos + n, out);
    return r.ec == std::errc() && r.ptr == s.data() + pos + n;
}
}

void TXSDateTime::XSToNative(const std::string& s)
{
    auto fail = [&]() { throw EConvertError("'" + s + "' is not a valid dateTime value"); };
    int y, mo, d, h = 0, mi = 0, se = 0, ms = 0;
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        fail();
    size_t p = 10;
    if (p < s.size() && s[p] == 'T') {
        if (!digits(s, 11, 2, h) || s.size() < 19 || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
            !digits(s, 17, 2, se))
            fail();
        p = 19;
        if (p < s.size() && s[p] == '.') {
            size_t q = p + 1;
            std::string frac;
            while (q < s.size() && s[q] >= '0' && s[q] <= '9') frac += s[q++];
            if (frac.empty()) fail();
            frac = (frac + "000").substr(0, 3);
            ms = std::atoi(frac.c_str());
            p = q;
        }
    }
    bool hasOff = false;
    int off = 0;
    if (p < s.size()) {
        if (s[p] == 'Z' && p + 1 == s.size()) {
            hasOff = true;
        } else if ((s[p] == '+' || s[p] == '-') && p + 6 == s.size() && s[p + 3] == ':') {
            int oh, om;
            if (!digits(s, p + 1, 2, oh) || !digits(s, p + 4, 2, om)) fail();
            hasOff = true;
            off = (oh * 60 + om) * (s[p] == '-' ? -1 : 1);
        } else {
            fail();
        }
    }
    TDateTime date;
    if (!TryEncodeDate(y, mo, d, date) || h > 23 || mi > 59 || se > 59) fail();
    value_ = EncodeDateTime(y, mo, d, h, mi, se, ms);
    hasOffset_ = hasOff;
    offsetMinutes_ = off;
}

} // namespace korvo::soap

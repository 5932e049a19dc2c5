#pragma once
#include <cstdint>
#include <string>

namespace korvo {

// Days since 1899-12-30 with the time of day as the fraction.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value_(days) {}
    constexpr double Value() const { return value_; }
    constexpr auto operator<=>(const TDateTime&) const = default;
    TDateTime operator+(double days) const { return TDateTime(value_ + days); }
    TDateTime operator-(double days) const { return TDateTime(value_ - days); }
    double operator-(TDateTime other) const { return value_ - other.value_; }
private:
    double value_ = 0.0;
};

struct TDateParts { int year = 0, month = 0, day = 0; };
struct TTimeParts { int hour = 0, minute = 0, second = 0, msec = 0; };

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);   // EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
TDateParts DecodeDate(TDateTime dt);
TTimeParts DecodeTime(TDateTime dt);
TDateTime DateOf(TDateTime dt);
double TimeOf(TDateTime dt);
TDateTime IncMonth(TDateTime dt, int months);

TDateTime Now();   // local clock
TDateTime Date();  // today, no time part

// Format mask with the letters d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, zzz;
// '/' and ':' give the separators of the global settings; quoted text is literal.
std::string FormatDateTime(const std::string& mask, TDateTime dt);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);  // time only when not midnight
// Reads the global short date form (day, month, year) with an optional time.
bool TryStrToDateTime(const std::string& text, TDateTime& out);
TDateTime StrToDate(const std::string& text);
TDateTime StrToDateTime(const std::string& text);

// ISO text "yyyy-mm-dd hh:nn:ss[.zzz]" as the database exchanges it.
std::string DateTimeToIso(TDateTime dt);
bool TryIsoToDateTime(const std::string& text, TDateTime& out);

} // namespace korvo

#pragma once
#include <string>

namespace korvo {

// Global format settings of the workstation; every "regional" conversion
// reads them. Defaults are those of a Brazilian workstation, whatever the
// Linux locale says.
struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
};

TFormatSettings& FormatSettings();

} // namespace korvo

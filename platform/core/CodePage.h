#pragma once
#include <string>

namespace korvo {

// UTF-8 to Windows-1252; a character the code page lacks becomes '?'.
std::string Utf8ToCp1252(const std::string& utf8);
// Windows-1252 to UTF-8 (the five unassigned bytes map to U+FFFD).
std::string Cp1252ToUtf8(const std::string& cp1252);

} // namespace korvo

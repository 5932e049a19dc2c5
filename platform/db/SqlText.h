#pragma once
#include <string>
#include <vector>

namespace korvo {

// Turns ":name" parameters into "$n" placeholders. String literals, quoted
// identifiers, comments and dollar-quoted bodies are left alone, and "::" is
// the server's cast operator. A name used twice gets one placeholder.
// names receives the distinct names in order of first use.
std::string TranslateParams(const std::string& sql, std::vector<std::string>& names);

} // namespace korvo

#include "core/Variant.h"

namespace korvo {

// SQL text that only program code can supply: the constructor runs at
// compile time, so a value read from data can never become one.
class SqlConst {
public:
    consteval SqlConst(const char* text) : text_(text) {}
    const char* c_str() const { return text_; }
    std::string str() const { return text_; }
    bool empty() const { return text_[0] == '\0'; }
private:
    const char* text_;
};

// A value as text that the server reads whatever its settings: numbers with a
// decimal point, dates in ISO form; other values by the standard conversion.
std::string ServerText(const Variant& value);

} // namespace korvo

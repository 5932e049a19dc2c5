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

#include "core/Strings.h"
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

// The marker lines that searching and sorting rewrite.
inline constexpr const char* kClausulaWhere = "/* Clausula WHERE */";
inline constexpr const char* kClausulaOrderBy = "/* Clausula ORDER BY */";

// A name in double quotes, inner double quotes doubled.
std::string QuoteName(const std::string& name);
// Index of the last line that holds the text; -1 when none.
int LastLineWith(const TStrings& sql, const std::string& text);
// Sorting by a column title: the last ORDER BY marker (unless on the first
// line) and what follows it are dropped, then the marker and orderLine are
// appended. The WHERE marker is appended before them when no ORDER BY marker
// was dropped, or, with whereWhenMissing, only when the text has none.
// The query's own ORDER BY gives way to orderLine; when a row limit (LIMIT,
// OFFSET, FETCH) or a locking clause follows it, the query's rows are sorted
// outside it instead (SortOutside).
void ReplaceOrderBy(TStrings& sql, const std::string& orderLine, bool whereWhenMissing);

// Where a query's own trailing clauses begin, at its outer level (not inside
// parentheses, literals, quoted names or comments): ORDER BY, and the first
// of LIMIT, OFFSET, FETCH and FOR; npos when absent.
struct TrailingClauses {
    size_t orderBy = std::string::npos;
    size_t limit = std::string::npos;
};
TrailingClauses FindTrailingClauses(const std::string& sql);

// Sorts whatever rows a query gives (its own ORDER BY, LIMIT, any names) by
// making it a derived table with orderLine outside; a sort made so before is
// replaced. OuterOrder tells the order line of such a sort, or "".
void SortOutside(TStrings& sql, const std::string& orderLine);
std::string OuterOrder(const TStrings& sql);

} // namespace korvo

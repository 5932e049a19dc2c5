/*
 * Rewrites SQL text before it goes to the server. TranslateParams makes a single pass that copies
 * string literals, quoted identifiers, comments and dollar-quoted bodies unchanged and swaps each
 * ":name" for a numbered placeholder. The other functions format values and names as text, and
 * find or rewrite the marker lines that searching and sorting depend on; ReplaceOrderBy locates
 * its markers through LastLineWith.
 */
#include "db/SqlText.h"
#include "core/Strings.h"

namespace korvo {

namespace {

bool IsNameChar(char c)
{
    // Bytes from 0x80 up count as name characters, so multibyte letters stay inside a parameter
    // name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::string TranslateParams(const std::string& sql, std::vector<std::string>& names)
{
    names.clear();
    std::string out;
    out.reserve(sql.size());
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote inside the literal, so both are skipped
                    // and the scan goes on.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // When the literal is unterminated, j reaches n and the min keeps the copy within the
            // text; i then becomes n + 1, which ends the loop.
            out.append(sql, i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            if (j == std::string::npos) j = n;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int depth = 1;
            size_t j = i + 2;
            while (j < n && depth > 0) {
                if (sql[j] == '/' && j + 1 < n && sql[j + 1] == '*') { ++depth; j += 2; }
                else if (sql[j] == '*' && j + 1 < n && sql[j + 1] == '/') { --depth; j += 2; }
                else ++j;
            }
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '$' && (i == 0 || !IsNameChar(sql[i - 1]))) {
            // $tag$ ... $tag$ (also $$ ... $$); a bare $1 is passed through
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j]) && !(sql[j] >= '0' && sql[j] <= '9' && j == i + 1)) ++j;
            // A tag cannot begin with a digit, so "$1" stops at once and is copied as is. With a
            // real tag, everything up to the matching closing tag is copied, or up to the end if
            // none is found.
            if (j < n && sql[j] == '$') {
                std::string tag = sql.substr(i, j - i + 1);
                size_t end = sql.find(tag, j + 1);
                end = end == std::string::npos ? n : end + tag.size();
                out.append(sql, i, end - i);
                i = end;
            } else {
                out += c;
                ++i;
            }
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // The two colons are copied as a pair, so "x::int" never starts a parameter.
            out += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && IsNameChar(sql[i + 1]) && sql[i + 1] != '=') {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            std::string name = sql.substr(i + 1, j - i - 1);
            // Names are compared without case. For example, "a=:x or b=:y or c=:X" becomes "$1",
            // "$2", "$1", with names {x, y}.
            size_t idx = 0;
            while (idx < names.size() && !SameText(names[idx], name)) ++idx;
            if (idx == names.size()) names.push_back(name);
            out += '$';
            out += std::to_string(idx + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace korvo

#include <charconv>

namespace korvo {

std::string ServerText(const Variant& v)
{
    if (v.IsFloat()) {
        char buf[64];
        // to_chars ignores the locale, so the decimal point is always '.'.
        auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
        return std::string(buf, r.ptr);
    }
    if (v.IsDate()) {
        TDateTime dt = v.AsDateTime();
        std::string iso = DateTimeToIso(dt);
        // A date with no time part sends only the first ten characters of its ISO text.
        return TimeOf(dt) == 0.0 ? iso.substr(0, 10) : iso;
    }
    return v.AsString();
}

std::string QuoteName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

int LastLineWith(const TStrings& sql, const std::string& text)
{
    for (int i = sql.Count() - 1; i >= 0; --i)
        if (sql[i].find(text) != std::string::npos) return i;
    return -1;
}

void ReplaceOrderBy(TStrings& sql, const std::string& orderLine, bool whereWhenMissing)
{
    std::vector<std::string> lines = sql.Lines();
    int order = LastLineWith(sql, kClausulaOrderBy);
    // Requiring order > 0 means a marker on the first line is never dropped.
    bool dropped = order > 0;
    if (dropped) lines.resize(static_cast<size_t>(order));
    // With whereWhenMissing, the WHERE marker is searched for in the text before truncation.
    bool addWhere = whereWhenMissing ? LastLineWith(sql, kClausulaWhere) < 0 : !dropped;
    if (addWhere) lines.push_back(kClausulaWhere);
    lines.push_back(kClausulaOrderBy);
    lines.push_back(orderLine);
    sql.Assign(lines);
}

} // namespace korvo

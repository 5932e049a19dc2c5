/*
 * Scans and rewrites SQL text without parsing it fully, and turns values and names into text a
 * statement can hold. The scanners share one skipping routine, which jumps over literals, quoted
 * names, comments and dollar-quoted bodies, so that a colon, a parenthesis or a keyword inside
 * those is not taken for syntax. Named parameters become numbered placeholders, with the names
 * handed back in number order. A new sort either replaces the query's own ORDER BY or, when the
 * query limits its rows, goes around the whole query as an outer select that later calls can
 * recognise and take off again.
 */
#include "db/SqlText.h"
#include "core/Strings.h"

#include <algorithm>

namespace korvo {

namespace {

bool IsNameChar(char c)
{
    // Bytes from 0x80 up count as name characters, so an accented name is not cut in the middle;
    // the cast is needed because plain char may be signed.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

namespace {

bool IsWordChar(char c) { return IsNameChar(c) || c == '$'; }

// The position after a literal, quoted name, comment or dollar-quoted body
// starting at i; i itself when none starts there.
size_t SkipOpaque(const std::string& s, size_t i)
{
    // Callers detect "nothing starts here" by comparing the result with i, and must then advance
    // themselves. An unterminated construct gives the end of the text, which ends their scan.
    const size_t n = s.size();
    const char c = s[i];
    if (c == '\'' || c == '"') {
        // E'...' knows backslash escapes.
        const bool escapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                             (i == 1 || !IsNameChar(s[i - 2]));
        size_t j = i + 1;
        while (j < n) {
            if (escapes && s[j] == '\\') { j += 2; continue; }
            if (s[j] == c) {
                // A doubled quote is a quote inside the literal: 'it''s' is skipped as one piece.
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        size_t j = s.find('\n', i);
        return j == std::string::npos ? n : j;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        int depth = 1;
        size_t j = i + 2;
        while (j < n && depth > 0) {
            if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') { ++depth; j += 2; }
            else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') { --depth; j += 2; }
            else ++j;
        }
        return j;
    }
    if (c == '$' && (i == 0 || !IsNameChar(s[i - 1]))) {
        // A tag cannot begin with a digit, so $1 falls through and stays visible as a placeholder,
        // while $fn$ is skipped up to the next $fn$.
        size_t j = i + 1;
        while (j < n && IsNameChar(s[j]) && !(s[j] >= '0' && s[j] <= '9' && j == i + 1)) ++j;
        if (j < n && s[j] == '$') {
            const std::string tag = s.substr(i, j - i + 1);
            size_t end = s.find(tag, j + 1);
            return end == std::string::npos ? n : end + tag.size();
        }
    }
    return i;
}

// Unwrapped compares this line and the closing one exactly. If either text changes, queries
// already wrapped with the old one are no longer recognised and get wrapped a second time.
const char* const kOuterOpen = "SELECT korvo_ordem.* FROM ( /* Ordem por coluna */";
const char* const kOuterClose = ") korvo_ordem";

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) t += '\n';
        t += lines[i];
    }
    return t;
}

std::vector<std::string> SplitSqlLines(const std::string& text)
{
    // Empty text gives one empty line, not an empty list.
    std::vector<std::string> r;
    size_t start = 0;
    for (;;) {
        size_t e = text.find('\n', start);
        r.push_back(text.substr(start, e == std::string::npos ? std::string::npos : e - start));
        if (e == std::string::npos) return r;
        start = e + 1;
    }
}

// The query inside a sort made by SortOutside, or the text itself.
std::vector<std::string> Unwrapped(const std::vector<std::string>& lines)
{
    if (lines.size() >= 3 && lines.front() == kOuterOpen && lines[lines.size() - 2] == kOuterClose)
        return std::vector<std::string>(lines.begin() + 1, lines.end() - 2);
    return lines;
}

} // namespace


namespace {

// The highest "$n" placeholder written in the text itself (0 when none).
int HighestPlaceholder(const std::string& sql)
{
    int highest = 0;
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        const size_t skip = SkipOpaque(sql, i);
        if (skip != i) { i = skip; continue; }
        if (sql[i] == '$' && (i == 0 || !IsNameChar(sql[i - 1])) && i + 1 < n && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            size_t j = i + 1;
            int v = 0;
            while (j < n && sql[j] >= '0' && sql[j] <= '9') {
                // Stops growing once v reaches 100000, so a long run of digits cannot overflow the
                // int; the remaining digits are still consumed.
                if (v < 100000) v = v * 10 + (sql[j] - '0');
                ++j;
            }
            highest = std::max(highest, v);
            i = j;
            continue;
        }
        ++i;
    }
    return highest;
}

} // namespace

std::string TranslateParams(const std::string& sql, std::vector<std::string>& names)
{
    // With "a = :x AND b = $2 AND c = :x" the base is 2, the result is "a = $3 AND b = $2 AND c =
    // $3", and names holds x once. The value for names[k] therefore belongs to placeholder base +
    // k + 1.
    names.clear();
    // Placeholders already in the text keep their numbers: named ones come after them.
    const int base = HighestPlaceholder(sql);
    std::string out;
    out.reserve(sql.size());
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        const size_t skip = SkipOpaque(sql, i);
        if (skip != i) {
            out.append(sql, i, skip - i);
            i = skip;
            continue;
        }
        const char c = sql[i];
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // Both colons of a cast are copied together; taken singly, the second one in x::text
            // would start a parameter called text.
            out += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && IsNameChar(sql[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            std::string name = sql.substr(i + 1, j - i - 1);
            size_t idx = 0;
            while (idx < names.size() && !SameText(names[idx], name)) ++idx;
            if (idx == names.size()) names.push_back(name);
            out += '$';
            out += std::to_string(base + static_cast<int>(idx) + 1);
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
        // to_chars ignores the locale and writes the shortest digits that read back as the same
        // double, so the decimal separator is always a point.
        auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble());
        return std::string(buf, r.ptr);
    }
    if (v.IsDate()) {
        TDateTime dt = v.AsDateTime();
        std::string iso = DateTimeToIso(dt);
        return TimeOf(dt) == 0.0 ? iso.substr(0, 10) : iso;
    }
    return v.AsString();
}

std::string QuoteName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        // An embedded quote is doubled: a"b becomes "a""b".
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

TrailingClauses FindTrailingClauses(const std::string& sql)
{
    // Only words outside parentheses count, so the ORDER BY of a window or a subquery is passed
    // over. Offsets are positions in sql, and npos means the clause is absent.
    TrailingClauses r;
    const size_t n = sql.size();
    int depth = 0;
    size_t i = 0;
    while (i < n) {
        const size_t skip = SkipOpaque(sql, i);
        if (skip != i) { i = skip; continue; }
        const char c = sql[i];
        if (c == '(') { ++depth; ++i; continue; }
        if (c == ')') { if (depth > 0) --depth; ++i; continue; }
        if (!IsWordChar(c) || (i > 0 && IsWordChar(sql[i - 1]))) { ++i; continue; }
        size_t j = i;
        while (j < n && IsWordChar(sql[j])) ++j;
        if (depth == 0) {
            const std::string w = UpperCaseAscii(sql.substr(i, j - i));
            if (w == "ORDER") {
                size_t k = j;
                while (k < n && (sql[k] == ' ' || sql[k] == '\t' || sql[k] == '\r' || sql[k] == '\n')) ++k;
                if (k + 2 <= n && UpperCaseAscii(sql.substr(k, 2)) == "BY" && (k + 2 == n || !IsWordChar(sql[k + 2]))) {
                    r.orderBy = i;
                    // A limiting word met before this ORDER BY does not trail it, so it is
                    // forgotten; one that follows is recorded anew.
                    r.limit = std::string::npos;
                }
            } else if ((w == "LIMIT" || w == "OFFSET" || w == "FETCH" || w == "FOR") && r.limit == std::string::npos) {
                r.limit = i;
            } else if (w == "UNION" || w == "INTERSECT" || w == "EXCEPT") {
                r = TrailingClauses();  // the clauses seen so far belonged to a branch
            }
        }
        i = j;
    }
    return r;
}

void SortOutside(TStrings& sql, const std::string& orderLine)
{
    // An earlier outer sort is removed first, so sorting repeatedly replaces the order line
    // instead of nesting selects.
    std::vector<std::string> lines = Unwrapped(sql.Lines());
    lines.insert(lines.begin(), kOuterOpen);
    lines.push_back(kOuterClose);
    lines.push_back(orderLine);
    sql.Assign(lines);
}

std::string OuterOrder(const TStrings& sql)
{
    const std::vector<std::string> lines = sql.Lines();
    // Unwrapping shortens the list only when the wrapper is there, and its last line is then the
    // order line.
    return Unwrapped(lines).size() != lines.size() ? lines.back() : std::string();
}

void ReplaceOrderBy(TStrings& sql, const std::string& orderLine, bool whereWhenMissing)
{
    std::vector<std::string> lines = sql.Lines();
    int order = LastLineWith(sql, kClausulaOrderBy);
    bool dropped = order > 0;
    // Cuts the marker line and everything after it. A marker on the very first line is not cut,
    // since order must be above 0.
    if (dropped) lines.resize(static_cast<size_t>(order));
    const std::string query = JoinLines(lines);
    const TrailingClauses own = FindTrailingClauses(query);
    if (own.limit != std::string::npos) {
        // Sorting the rows the query limits, not other rows.
        TStrings inner;
        inner.Assign(lines);
        SortOutside(inner, orderLine);
        sql.Assign(inner.Lines());
        return;
    }
    if (own.orderBy != std::string::npos) {
        std::string kept = query.substr(0, own.orderBy);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t' || kept.back() == '\n' || kept.back() == '\r'))
            kept.pop_back();
        lines = SplitSqlLines(kept);
        // What followed the clause on its lines (a marker) stays.
        for (const std::string& l : SplitSqlLines(query.substr(own.orderBy)))
            if (l.find(kClausulaWhere) != std::string::npos) lines.push_back(kClausulaWhere);
    }
    TStrings left;
    left.Assign(lines);
    // With whereWhenMissing the marker is added only if no remaining line contains it; without it,
    // the marker is added exactly when no order marker was cut above.
    bool addWhere = whereWhenMissing ? LastLineWith(left, kClausulaWhere) < 0 : !dropped;
    if (addWhere) lines.push_back(kClausulaWhere);
    lines.push_back(kClausulaOrderBy);
    lines.push_back(orderLine);
    sql.Assign(lines);
}

} // namespace korvo

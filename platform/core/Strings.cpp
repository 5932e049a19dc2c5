#include "core/Strings.h"

namespace korvo {

void TStrings::Insert(int index, const std::string& line)
{
    lines_.insert(lines_.begin() + index, line);
    Changed();
}

void TStrings::Set(int index, const std::string& line)
{
    lines_.at(static_cast<size_t>(index)) = line;
    Changed();
}

void TStrings::Delete(int index)
{
    lines_.erase(lines_.begin() + index);
    Changed();
}

std::string TStrings::Text() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void TStrings::SetText(const std::string& text)
{
    lines_ = SplitLines(text);
    Changed();
}

std::string TStrings::CommaText() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += ',';
        out += lines_[i];
    }
    return out;
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        size_t eq = lines_[i].find('=');
        if (eq != std::string::npos && SameText(lines_[i].substr(0, eq), name)) return static_cast<int>(i);
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const
{
    int i = IndexOfName(name);
    if (i < 0) return {};
    const std::string& l = lines_[static_cast<size_t>(i)];
    return l.substr(l.find('=') + 1);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string UpperCaseAscii(std::string s)
{
    for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string LowerCaseAscii(std::string s)
{
    for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

} // namespace korvo

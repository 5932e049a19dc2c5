#pragma once
#include <functional>
#include <string>
#include <vector>

namespace korvo {

// A list of text lines with change notification, as SQL texts and
// parameter lists are kept.
class TStrings {
public:
    TStrings() = default;
    TStrings(std::initializer_list<std::string> lines) : lines_(lines) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
    const std::vector<std::string>& Lines() const { return lines_; }

    void Add(const std::string& line) { lines_.push_back(line); Changed(); }
    void Insert(int index, const std::string& line);
    void Set(int index, const std::string& line);
    void Delete(int index);
    void Clear() { lines_.clear(); Changed(); }
    void Assign(const std::vector<std::string>& lines) { lines_ = lines; Changed(); }

    // Lines joined with "\n" (no line end after the last line).
    std::string Text() const;
    // Splits on CR LF, LF or CR.
    void SetText(const std::string& text);
    std::string CommaText() const;

    // "NAME=VALUE" access.
    std::string Values(const std::string& name) const;
    int IndexOfName(const std::string& name) const;

    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    std::vector<std::string> lines_;
};

std::vector<std::string> SplitLines(const std::string& text);
std::string UpperCaseAscii(std::string s);
std::string LowerCaseAscii(std::string s);
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive
std::string Trim(const std::string& s);  // blanks and control characters

} // namespace korvo

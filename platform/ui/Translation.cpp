#include "ui/Translation.h"
#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "core/TextFile.h"

namespace korvo {

void TLangDispatcher::SetActiveLanguage(int language)
{
    if (language == active_) return;
    active_ = language;
    auto copy = listeners_;
    for (auto& [id, fn] : copy) fn(language);
}

int TLangDispatcher::Subscribe(std::function<void(int)> listener)
{
    listeners_[nextId_] = std::move(listener);
    return nextId_++;
}

void TLangDispatcher::Unsubscribe(int id) { listeners_.erase(id); }

void TLocalizer::LoadFromFile(const std::string& path)
{
    std::string error, text;
    if (!ReadTextLines(path, error, text)) throw EInOutError(error);
    languages_.clear();
    for (const std::string& raw : SplitLines(text)) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            languages_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || languages_.empty()) continue;
        languages_.back().texts[Trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    index_ = languages_.empty() ? -1 : 0;
}

void TLocalizer::SetLanguageIndex(int index)
{
    if (languages_.empty()) { index_ = -1; return; }
    if (index >= LanguageCount()) index = LanguageCount() - 1;
    index_ = index < 0 ? 0 : index;
}

std::string TLocalizer::Translate(const std::string& id, const std::string& fallback) const
{
    if (!active_ || index_ < 0) return fallback;
    const auto& texts = languages_[static_cast<size_t>(index_)].texts;
    auto it = texts.find(id);
    return it == texts.end() ? fallback : it->second;
}

} // namespace korvo

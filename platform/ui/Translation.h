#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvo {

// The language dispatcher: numbered languages (1 based); windows that
// translate themselves listen for changes of the active language.
class TLangDispatcher {
public:
    explicit TLangDispatcher(std::vector<std::string> names) : names_(std::move(names)) {}
    const std::vector<std::string>& LangNames() const { return names_; }
    int ActiveLanguage() const { return active_; }
    void SetActiveLanguage(int language);
    int Subscribe(std::function<void(int)> listener);
    void Unsubscribe(int id);
private:
    std::vector<std::string> names_;
    int active_ = 1;
    int nextId_ = 1;
    std::map<int, std::function<void(int)>> listeners_;
};

// Translations of the grid pack's own texts, read from an INI file whose
// sections are languages and whose entries are text identifiers.
class TLocalizer {
public:
    void LoadFromFile(const std::string& path);  // EInOutError when unreadable
    int LanguageCount() const { return static_cast<int>(languages_.size()); }
    const std::string& LanguageName(int index) const { return languages_.at(static_cast<size_t>(index)).name; }
    int LanguageIndex() const { return index_; }
    void SetLanguageIndex(int index);
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    // The translation of an identifier, or the given default when inactive or missing.
    std::string Translate(const std::string& id, const std::string& fallback) const;
private:
    struct Language { std::string name; std::map<std::string, std::string> texts; };
    std::vector<Language> languages_;
    int index_ = -1;
    bool active_ = false;
};

} // namespace korvo

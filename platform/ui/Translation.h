#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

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

// The dispatcher that the base windows follow (the data module's) and the
// grid pack's translations; both may be absent.
TLangDispatcher* MainLangDispatcher();
void SetMainLangDispatcher(TLangDispatcher* dispatcher);
TLocalizer* GridLocalizer();
void SetGridLocalizer(TLocalizer* localizer);

// The texts of one window in the dispatcher's languages (1 Portuguese,
// 2 Spanish, 3 English): captions and hints of its controls by object name,
// and named strings. Applied at once and on every change of language.
class TsiLang {
public:
    struct Texts { std::string pt, es, en; };
    TsiLang(QWidget* window, TLangDispatcher* dispatcher = MainLangDispatcher());
    ~TsiLang();
    TsiLang(const TsiLang&) = delete;
    TsiLang& operator=(const TsiLang&) = delete;

    void Caption(const std::string& control, Texts t);   // "" names the window itself
    void Hint(const std::string& control, Texts t);
    void String(const std::string& name, Texts t);
    std::string GetText(const std::string& name) const;  // the string in the active language
    int Language() const;
    void Apply();

private:
    static const std::string& Pick(const Texts& t, int language);
    QWidget* window_;
    TLangDispatcher* dispatcher_;
    int subscription_ = 0;
    std::vector<std::pair<std::string, Texts>> captions_, hints_;
    std::map<std::string, Texts> strings_;
};

} // namespace korvo

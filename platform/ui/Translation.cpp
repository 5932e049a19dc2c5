/*
 * Holds the active language with listeners told of changes, per-language text tables loaded from a
 * sectioned text file, and per-window bindings that put captions and hints on controls. A TsiLang
 * subscribes to its dispatcher and reapplies its captions and hints on each language change. Two
 * module pointers hold the main dispatcher and the grid localizer, set by their setters. Languages
 * 2 and 3 pick the es and en texts, and any other picks pt.
 */
#include "ui/Translation.h"
#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QWidget>

namespace korvo {

void TLangDispatcher::SetActiveLanguage(int language)
{
    // Setting the same language again notifies nobody.
    if (language == active_) return;
    active_ = language;
    // Listeners are called on a copy, so one may subscribe or unsubscribe while being notified.
    auto copy = listeners_;
    for (auto& [id, fn] : copy) fn(language);
}

int TLangDispatcher::Subscribe(std::function<void(int)> listener)
{
    // Ids count up from nextId_ and are not reused.
    listeners_[nextId_] = std::move(listener);
    return nextId_++;
}

void TLangDispatcher::Unsubscribe(int id) { listeners_.erase(id); }

void TLocalizer::LoadFromFile(const std::string& path)
{
    std::string error, text;
    if (!ReadTextLines(path, error, text)) throw EInOutError(error);
    // Earlier languages are dropped only after the file was read; lines before the first section
    // are ignored.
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
        // Keys are trimmed but values keep their leading spaces: "ok = Fine" stores " Fine" under
        // "ok".
        languages_.back().texts[Trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    index_ = languages_.empty() ? -1 : 0;
}

void TLocalizer::SetLanguageIndex(int index)
{
    if (languages_.empty()) { index_ = -1; return; }
    if (index >= LanguageCount()) index = LanguageCount() - 1;
    // The index is clamped: with 3 languages, 7 becomes 2 and -1 becomes 0.
    index_ = index < 0 ? 0 : index;
}

std::string TLocalizer::Translate(const std::string& id, const std::string& fallback) const
{
    // Without the active flag or any loaded language the fallback is returned.
    if (!active_ || index_ < 0) return fallback;
    const auto& texts = languages_[static_cast<size_t>(index_)].texts;
    auto it = texts.find(id);
    return it == texts.end() ? fallback : it->second;
}

namespace {
TLangDispatcher* mainDispatcher = nullptr;
TLocalizer* gridLocalizer = nullptr;
} // namespace

TLangDispatcher* MainLangDispatcher() { return mainDispatcher; }
void SetMainLangDispatcher(TLangDispatcher* dispatcher) { mainDispatcher = dispatcher; }
TLocalizer* GridLocalizer() { return gridLocalizer; }
void SetGridLocalizer(TLocalizer* localizer) { gridLocalizer = localizer; }

TsiLang::TsiLang(QWidget* window, TLangDispatcher* dispatcher) : window_(window), dispatcher_(dispatcher)
{
    if (dispatcher_) subscription_ = dispatcher_->Subscribe([this](int) { Apply(); });
}

TsiLang::~TsiLang()
{
    // Unsubscribes only while its dispatcher is still the main one.
    if (dispatcher_ && dispatcher_ == mainDispatcher) dispatcher_->Unsubscribe(subscription_);
}

int TsiLang::Language() const { return dispatcher_ ? dispatcher_->ActiveLanguage() : 1; }

const std::string& TsiLang::Pick(const Texts& t, int language)
{
    // An empty es or en text falls back to pt.
    if (language == 2 && !t.es.empty()) return t.es;
    if (language == 3 && !t.en.empty()) return t.en;
    return t.pt;
}

void TsiLang::Caption(const std::string& control, Texts t)
{
    captions_.emplace_back(control, std::move(t));
    Apply();
}

void TsiLang::Hint(const std::string& control, Texts t)
{
    hints_.emplace_back(control, std::move(t));
    Apply();
}

// Strings are not applied to controls; GetText reads them, giving an empty string for an unknown
// name.
void TsiLang::String(const std::string& name, Texts t) { strings_[name] = std::move(t); }

std::string TsiLang::GetText(const std::string& name) const
{
    auto it = strings_.find(name);
    return it == strings_.end() ? std::string() : Pick(it->second, Language());
}

void TsiLang::Apply()
{
    int lang = Language();
    auto find = [this](const std::string& name) -> QObject* {
        // An empty name means the window itself; other names are searched among its children by
        // object name.
        if (name.empty()) return window_;
        return window_->findChild<QObject*>(QString::fromStdString(name));
    };
    for (auto& [name, t] : captions_)
        if (QObject* o = find(name)) SetCaption(o, Pick(t, lang));
    for (auto& [name, t] : hints_) {
        QObject* o = find(name);
        QString h = QString::fromStdString(Pick(t, lang));
        // Hints reach widgets and actions only; names that match nothing are skipped.
        if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(h);
        else if (auto* a = qobject_cast<QAction*>(o)) a->setToolTip(h);
    }
}

} // namespace korvo

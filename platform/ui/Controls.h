#pragma once
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QButtonGroup>
#include <QGroupBox>
#include <QIcon>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

class QComboBox;

namespace korvo {

// A flat tool bar button with its caption under the glyph.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    TSpeedButton(QWidget* parent, const char* name, const std::string& caption, const std::string& hint = {});
    void Click() { if (isEnabled() && isVisible()) click(); }
};

// A menu item: an action of its window, so that its short-cut acts while the
// window has the focus.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    // windowShortcut false: the short-cut acts only where the menu's owner
    // attaches the item (a grid's own menu).
    TMenuItem(QWidget* window, QMenu* menu, const char* name, const std::string& caption,
              const QKeySequence& shortcut = {}, bool windowShortcut = true);
    void Click() { if (isEnabled()) trigger(); }
};

// Pages: each page a widget named as its tab sheet, inside a scroll area
// of its tab.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    TPageControl(QWidget* parent, const char* name);
    QWidget* AddPage(const char* name, const std::string& caption);
    QWidget* Page(const char* name) const;
    QWidget* PageAt(int index) const;
    int indexOf(const QWidget* page) const;  // the tab of a page (or of its scroll area)
    QWidget* ActivePage() const { return currentIndex() < 0 ? nullptr : PageAt(currentIndex()); }
    void SetActivePage(QWidget* page) { setCurrentIndex(indexOf(page)); }
    // Only a change is passed on: Qt 6.4 drops a pending relayout of the tab bar
    // on a call that changes nothing, leaving a tab shown again unpainted and
    // out of reach of the mouse.
    void SetTabVisible(QWidget* page, bool visible)
    {
        const int i = indexOf(page);
        if (isTabVisible(i) != visible) setTabVisible(i, visible);
    }
};

// A group of exclusive choices; ItemIndex -1 when none is chosen.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget* parent, const char* name, const std::string& caption, const std::vector<std::string>& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int i) const { return buttons_.at(static_cast<size_t>(i)); }
    // The items in rows of n, left to right (one column at first).
    void SetColumns(int n);
    std::function<void()> OnClick;
private:
    std::vector<QRadioButton*> buttons_;
protected:
    QButtonGroup* group_;
};

// Runs fn for each click, routing what escapes it to the application handler.
void OnClick(QAbstractButton* button, std::function<void()> fn);
void OnClick(QAction* action, std::function<void()> fn);

// A tool bar button 26 high and at least 70 wide, wider when its caption
// needs it (captions change after creation, so it follows them).
void FitToolBarButton(QToolButton* button);

// A drop-down list that opens below its box, as a list does, and not
// centred on the current item, where the same click would pick another.
void OpensBelow(QComboBox* box);

// A label that looks and acts as a link: the link colour and an underline,
// the hand cursor, and its action on a left click. With whenDisabled it also
// acts while disabled (inside a locked panel), and so keeps its look there;
// otherwise a disabled link reads as disabled text and does nothing.
void MakeLink(QLabel* label, std::function<void()> click, bool whenDisabled = true);

// The pictures of a record bar's buttons, drawn so that they need no files:
// include (a plus), post (a tick), delete (a minus).
enum class TGlyph { Insert, Post, Delete };
QIcon Glyph(TGlyph glyph);

// A separator or divider of a tool bar.
QFrame* MakeDivider(QWidget* parent, const char* name);

std::string Caption(const QObject* control);             // caption of a button, label, action or window
void SetCaption(QObject* control, const std::string& text);

} // namespace korvo

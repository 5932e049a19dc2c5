#pragma once
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QToolButton>

#include <functional>
#include <string>

class QAbstractButton;
class QWidget;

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
    TMenuItem(QWidget* window, QMenu* menu, const char* name, const std::string& caption,
              const QKeySequence& shortcut = {});
    void Click() { if (isEnabled()) trigger(); }
};

// Runs fn for each click, routing what escapes it to the application handler.
void OnClick(QAbstractButton* button, std::function<void()> fn);
void OnClick(QAction* action, std::function<void()> fn);

// A separator or divider of a tool bar.
QFrame* MakeDivider(QWidget* parent, const char* name);

std::string Caption(const QObject* control);             // caption of a button, label, action or window
void SetCaption(QObject* control, const std::string& text);

} // namespace korvo

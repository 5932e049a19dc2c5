#include "ui/Controls.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace korvo {

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const std::string& caption, const std::string& hint)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(QString::fromStdString(caption));
    if (!hint.empty()) setToolTip(QString::fromStdString(hint));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setMinimumSize(70, 26);
    setFocusPolicy(Qt::NoFocus);
}

TMenuItem::TMenuItem(QWidget* window, QMenu* menu, const char* name, const std::string& caption,
                     const QKeySequence& shortcut)
    : QAction(QString::fromStdString(caption), window)
{
    setObjectName(name);
    if (caption == "-") setSeparator(true);
    if (!shortcut.isEmpty()) {
        setShortcut(shortcut);
        setShortcutContext(Qt::WindowShortcut);
    }
    window->addAction(this);
    if (menu) menu->addAction(this);
}

void OnClick(QAbstractButton* button, std::function<void()> fn)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [fn = std::move(fn)] { Application().Guard(fn); });
}

void OnClick(QAction* action, std::function<void()> fn)
{
    QObject::connect(action, &QAction::triggered, action, [fn = std::move(fn)] { Application().Guard(fn); });
}

QFrame* MakeDivider(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedWidth(8);
    return f;
}

std::string Caption(const QObject* c)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text().toStdString();
    if (auto* a = qobject_cast<const QAction*>(c)) return a->text().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(c)) return l->text().toStdString();
    if (auto* g = qobject_cast<const QGroupBox*>(c)) return g->title().toStdString();
    if (auto* w = qobject_cast<const QWidget*>(c)) return w->windowTitle().toStdString();
    return {};
}

void SetCaption(QObject* c, const std::string& text)
{
    QString t = QString::fromStdString(text);
    if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setText(t);
    else if (auto* a = qobject_cast<QAction*>(c)) a->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(c)) l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(c)) g->setTitle(t);
    else if (auto* w = qobject_cast<QWidget*>(c)) w->setWindowTitle(t);
}

} // namespace korvo

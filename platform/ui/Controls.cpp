#include "ui/Controls.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace korvo {

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const std::string& caption, const std::string& hint)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(QString::fromStdString(caption));
    if (!hint.empty()) setToolTip(QString::fromStdString(hint));
    // Flat only on a tool bar strip, where the strip tells it is a button; elsewhere it
    // keeps its frame so that it does not read as a label.
    setAutoRaise(parent && parent->objectName() == QLatin1String("ToolBar1"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setMinimumSize(autoRaise() ? 70 : 22, 22);
    setFocusPolicy(Qt::NoFocus);
}

TMenuItem::TMenuItem(QWidget* window, QMenu* menu, const char* name, const std::string& caption,
                     const QKeySequence& shortcut, bool windowShortcut)
    : QAction(QString::fromStdString(caption), windowShortcut || !menu ? static_cast<QObject*>(window) : menu)
{
    setObjectName(name);
    if (caption == "-") setSeparator(true);
    if (!shortcut.isEmpty()) {
        setShortcut(shortcut);
        setShortcutContext(windowShortcut ? Qt::WindowShortcut : Qt::WidgetShortcut);
    }
    if (windowShortcut) window->addAction(this);
    if (menu) menu->addAction(this);
}

namespace {

// The scroll area of a page. Only the outermost pages scroll down: a page
// control inside a scrolling page asks for its content's whole height, so
// that the outer page scrolls over it instead of squeezing it; across, it
// scrolls itself rather than widen the window.
class TPageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override
    {
        if (!Nested() || !widget()) return QScrollArea::minimumSizeHint();
        QSize content = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
        int bar = horizontalScrollBar()->sizeHint().height();
        return {QScrollArea::minimumSizeHint().width(), content.height() + bar};
    }
    QSize sizeHint() const override
    {
        if (!widget()) return QScrollArea::sizeHint();
        return widget()->sizeHint().expandedTo(minimumSizeHint());
    }
private:
    bool Nested() const
    {
        for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
            if (p->isWindow()) return false;
            if (dynamic_cast<TPageScroll*>(p)) return true;
        }
        return false;
    }
};

} // namespace

TPageControl::TPageControl(QWidget* parent, const char* name) : QTabWidget(parent) { setObjectName(name); }

QWidget* TPageControl::AddPage(const char* name, const std::string& caption)
{
    // Each page scrolls when its content is larger than the window leaves it.
    auto* scroll = new TPageScroll(this);
    scroll->setObjectName(QString(name) + "_Scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    auto* page = new QWidget(scroll);
    page->setObjectName(name);
    page->setBackgroundRole(QPalette::Window);
    scroll->setWidget(page);
    addTab(scroll, QString::fromStdString(caption));
    return page;
}

QWidget* TPageControl::PageAt(int index) const
{
    QWidget* w = widget(index);
    auto* scroll = qobject_cast<QScrollArea*>(w);
    return scroll && scroll->widget() ? scroll->widget() : w;
}

int TPageControl::indexOf(const QWidget* page) const
{
    for (int i = 0; i < count(); ++i)
        if (widget(i) == page || PageAt(i) == page) return i;
    return -1;
}

QWidget* TPageControl::Page(const char* name) const
{
    for (int i = 0; i < count(); ++i)
        if (PageAt(i)->objectName() == QLatin1String(name)) return PageAt(i);
    return nullptr;
}

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const std::string& caption, const std::vector<std::string>& items)
    : QGroupBox(QString::fromStdString(caption), parent)
{
    setObjectName(name);
    setProperty("radioGroup", true);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    auto* lay = new QVBoxLayout(this);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromStdString(items[i]), this);
        b->setObjectName(QString("%1_%2").arg(name).arg(i));
        group_->addButton(b, static_cast<int>(i));
        lay->addWidget(b);
        buttons_.push_back(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { if (OnClick) Application().Guard(OnClick); });
}

void TRadioGroup::SetColumns(int n)
{
    delete layout();
    auto* g = new QGridLayout(this);
    for (size_t i = 0; i < buttons_.size(); ++i)
        g->addWidget(buttons_[i], static_cast<int>(i) / n, static_cast<int>(i) % n);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        group_->setExclusive(false);
        for (auto* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    buttons_[static_cast<size_t>(index)]->setChecked(true);
}

void OnClick(QAbstractButton* button, std::function<void()> fn)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [fn = std::move(fn)] { Application().Guard(fn); });
}

void OnClick(QAction* action, std::function<void()> fn)
{
    QObject::connect(action, &QAction::triggered, action, [fn = std::move(fn)] { Application().Guard(fn); });
}

void FitToolBarButton(QToolButton* b)
{
    b->setFixedHeight(26);
    b->setMinimumWidth(70);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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

namespace korvo {

namespace {

class TLinkClick : public QObject {
public:
    TLinkClick(QLabel* label, std::function<void()> click, bool whenDisabled)
        : QObject(label), click_(std::move(click)), whenDisabled_(whenDisabled)
    {
        label->installEventFilter(this);
    }
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
            (whenDisabled_ || static_cast<QWidget*>(o)->isEnabled())) {
            Application().Guard(click_);
            return true;
        }
        return false;
    }
private:
    std::function<void()> click_;
    bool whenDisabled_;
};

} // namespace

QIcon Glyph(TGlyph glyph)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        QPen pen(glyph == TGlyph::Delete ? QColor(190, 30, 30) : glyph == TGlyph::Insert ? QColor(20, 120, 40) : QColor(20, 70, 160),
                 2.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        if (glyph != TGlyph::Post) p.drawLine(QPointF(3 * u, 8 * u), QPointF(13 * u, 8 * u));
        if (glyph == TGlyph::Insert) p.drawLine(QPointF(8 * u, 3 * u), QPointF(8 * u, 13 * u));
        if (glyph == TGlyph::Post) {
            const QPointF tick[] = {{3 * u, 8.5 * u}, {6.5 * u, 12 * u}, {13 * u, 4 * u}};
            p.drawPolyline(tick, 3);
        }
        p.end();
        icon.addPixmap(pm);
        // the same picture greyed when the button is off
        QPixmap off = pm;
        QPainter g(&off);
        g.setCompositionMode(QPainter::CompositionMode_SourceIn);
        g.fillRect(off.rect(), QColor(150, 150, 150));
        g.end();
        icon.addPixmap(off, QIcon::Disabled);
    }
    return icon;
}

namespace {

class TListaAbaixo : public QProxyStyle {
public:
    explicit TListaAbaixo(QObject* dono) : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        setParent(dono);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void OpensBelow(QComboBox* box) { box->setStyle(new TListaAbaixo(box)); }

void MakeLink(QLabel* label, std::function<void()> click, bool whenDisabled)
{
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    QPalette p = label->palette();
    const QColor link = p.color(QPalette::Active, QPalette::Link);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (g != QPalette::Disabled || whenDisabled) p.setColor(g, QPalette::WindowText, link);
    label->setPalette(p);
    label->setCursor(Qt::PointingHandCursor);
    new TLinkClick(label, std::move(click), whenDisabled);
}

} // namespace korvo

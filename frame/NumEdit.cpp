#include "frame/NumEdit.h"

#include "core/FormatSettings.h"
#include "core/Variant.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace korvo {

namespace {
QChar Sep() { return QChar(FormatSettings().DecimalSeparator); }
}

TNumEdit::TNumEdit(QWidget* parent, const char* name) : QLineEdit(parent)
{
    if (name) setObjectName(name);
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TNumEdit::SetAlignment(TAlignment a)
{
    alignment_ = a;
    Qt::Alignment h = a == TAlignment::taLeftJustify ? Qt::AlignLeft
                      : a == TAlignment::taCenter    ? Qt::AlignHCenter
                                                     : Qt::AlignRight;
    QLineEdit::setAlignment(h | Qt::AlignVCenter);
    update();
}

void TNumEdit::SetDecimals(int d)
{
    double v = Value();
    decimals_ = std::max(0, d);
    SetValue(v);
}

void TNumEdit::SetShowSeparator(bool on)
{
    showSeparator_ = on;
    update();
}

QString TNumEdit::Fixed(double v) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_, v);
    QString s = QString::fromLatin1(buf);
    s.replace('.', Sep());
    return s;
}

double TNumEdit::Value() const
{
    QString t = text();
    if (!objectName().isEmpty() && t == objectName()) return 0;
    std::string digits = "0";
    bool sepSeen = false;
    for (QChar c : t) {
        if (c.isDigit()) digits += char(c.toLatin1());
        else if (c == Sep() && !sepSeen) { digits += '.'; sepSeen = true; }
    }
    double v = std::strtod(digits.c_str(), nullptr);
    if (v != 0 && t.startsWith('-')) v = -v;
    return v;
}

void TNumEdit::SetValue(double v)
{
    setText(Fixed(v));
    if (hasFocus()) selectAll();
    update();
}

QString TNumEdit::DisplayText() const
{
    double v = Value();
    if (!showSeparator_) return Fixed(v);
    std::string mask = "#,0";
    if (decimals_ > 0) mask += "." + std::string(size_t(decimals_), '0');
    return QString::fromStdString(FormatFloat(mask, v));
}

void TNumEdit::Beep()
{
    ++beeps_;
    QApplication::beep();
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_C || e->key() == Qt::Key_V || e->key() == Qt::Key_X)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    bool backspace = e->key() == Qt::Key_Backspace;
    QString typed = e->text();
    // Keys that type nothing (arrows, Home, End, Delete, Tab, Enter) are the edit's own.
    if (!backspace && (typed.isEmpty() || !typed[0].isPrint())) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar c = backspace ? QChar('\b') : typed[0];
    if (c == ',' || c == '.') c = Sep();
    if (!backspace && !c.isDigit() && c != Sep() && c != '-') { Beep(); return; }

    QString t = text();
    int caret = cursorPosition();
    bool selection = hasSelectedText();
    bool allSelected = selection && selectedText() == t && !t.isEmpty();
    double v = Value();
    if (v < 0 && caret == 0 && !selection && c != '-') { Beep(); return; }
    if (c == Sep() && decimals_ == 0) { Beep(); return; }

    if (c == '-' && !allSelected) {
        if (v > 0) { setText("-" + t); setCursorPosition(caret + 1); }
        else if (v < 0) { setText(t.mid(1)); setCursorPosition(std::max(0, caret - 1)); }
        return;
    }
    if (c == Sep() && !allSelected) {
        int sep = t.indexOf(Sep());
        if (sep >= 0) { deselect(); setCursorPosition(sep + 1); return; }
        if (selection) del();
        t = text();
        caret = cursorPosition();
        t = t.left(caret + decimals_);
        t.insert(caret, Sep());
        setText(t);
        setCursorPosition(caret + 1);
        return;
    }
    int sep = t.indexOf(Sep());
    if (sep >= 0 && caret > sep && !selection && t.size() - sep - 1 >= decimals_ && !backspace) {
        if (caret < t.size()) {
            setText(t.left(t.size() - 1));
            setCursorPosition(caret);
        } else {
            Beep();
            return;
        }
    }
    if (c == Sep() || c == '-') {  // all text selected: replaces it
        insert(QString(c));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    setText(Fixed(Value()));
    QLineEdit::focusInEvent(e);
    selectAll();
    selectOnClick_ = e->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    double v = Value();
    if ((MinValue == 0 && MaxValue == 0) || (MinValue <= v && v <= MaxValue)) {
        update();
        return;
    }
    if (OnOutOfRange) OnOutOfRange(this);
    else Beep();
    // Take the focus back once the focus change in progress has finished.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // Keep the frame and background of the edit, drop its own text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(QLineEdit::alignment()), DisplayText());
}

} // namespace korvo

#pragma once
#include <QLineEdit>

#include <functional>
#include <string>

namespace korvo {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Numeric edit: digits, one decimal separator and a sign; a fixed number of
// decimals; thousands separators painted while it does not have the focus;
// an optional range checked when the focus leaves.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr, const char* name = nullptr);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    int Decimals() const { return decimals_; }
    void SetDecimals(int d);
    double MaxValue = 0;
    double MinValue = 0;
    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool on);
    double Value() const;
    void SetValue(double v);
    std::function<void(TNumEdit*)> OnOutOfRange;

    // The text painted while the control does not have the focus.
    QString DisplayText() const;
    int BeepCount() const { return beeps_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString Fixed(double v) const;
    void Beep();
    TAlignment alignment_ = TAlignment::taRightJustify;
    int decimals_ = 2;
    bool showSeparator_ = true;
    bool selectOnClick_ = false;
    int beeps_ = 0;
};

} // namespace korvo

#pragma once
#include "frame/C_Form5.h"

namespace korvo {

// A small option dialog with OK and Cancel.
class TFilter5 : public TForm {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* owner, const char* name = "Filter5");
    TToolBarStrip Tool;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton1;
    QWidget* Client() const { return client_; }
    void SpeedButton2Click();
    void SpeedButton1Click();
protected:
    void FormKeyPress(char& key) override;
private:
    QWidget* client_;
};

} // namespace korvo

/*
 * A modal OK/Cancel dialog. Both buttons clear the focused control, so a pending edit is taken,
 * and then set the modal result. Enter moves focus only while some control has it; other keys pass
 * through untouched.
 */
#include "frame/C_Filter5.h"

namespace korvo {

TFilter5::TFilter5(QWidget* owner, const char* name) : TForm(owner, name)
{
    SetCaption("Filter5");
    resize(405, 187);
    KeyPreview = true;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Tool = BuildToolBar(this, outer);
    SpeedButton2 = Tool.AddButton("SpeedButton2", "&OK");
    SpeedButton1 = Tool.AddButton("SpeedButton1", "&Cancela");
    client_ = BuildClient(this, outer);
    OnClick(SpeedButton2, [this] { SpeedButton2Click(); });
    OnClick(SpeedButton1, [this] { SpeedButton1Click(); });
}

void TFilter5::SpeedButton2Click()
{
    SetActiveControl(nullptr);  // a pending edit is taken first
    SetModalResult(mrOk);
}

void TFilter5::SpeedButton1Click()
{
    SetActiveControl(nullptr);
    SetModalResult(mrCancel);
}

void TFilter5::FormKeyPress(char& key)
{
    if (key != '\r') return;
    if (ActiveControl()) EnterMovesFocus(*this, key);
}

} // namespace korvo

#pragma once
#include "ui/Controls.h"
#include "ui/Forms.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <exception>
#include <string>

namespace korvo {

// The error window and the application-wide exception handler.
class TF_Erro : public TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner, const char* name = "F_Erro");

    QLabel* Image1;
    QLabel* Image2;
    QPlainTextEdit* Memo1;
    TSpeedButton* SpeedButton1;
    QMenu* PopupMenu1;
    TMenuItem* Copiarinformaestcnicas1;
    TMenuItem* Fechar1;

    void Translate(const std::exception& e);
    void SpeedButton1Click() { SetModalResult(mrOk); }
    void Copiarinformaestcnicas1Click();
    // The text that the copy puts on the clipboard.
    std::string TextoInformacoesTecnicas() const;
    const std::string& MensagemTecnica() const { return sMensagemTecnica; }
    // Whether the last message was a refusal (a value or a step the module
    // refused): the warning icon; otherwise a failure, the error icon.
    bool Recusa() const { return recusa_; }

private:
    // The window as large as its message needs, up to its full 479 x 208.
    void AjustaAoTexto();
    bool recusa_ = false;
    std::string sMensagemTecnica;
};

extern TF_Erro* F_Erro;

} // namespace korvo

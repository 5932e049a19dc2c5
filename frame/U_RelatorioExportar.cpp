#include "frame/U_RelatorioExportar.h"

#include "frame/C_Print_Form5.h"
#include "report/Export.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace korvo {

TF_RelatorioExportar* F_RelatorioExportar = nullptr;
TF_Print_Form5* F_Print_Form5 = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner)
    : TF_Consult_Form5(owner, "F_RelatorioExportar")
{
    SetCaption("Exportar");
    resize(489, 168);
    B_Localiza->setText("&Salvar");
    B_Localiza->setToolTip("Salvar");
    b_detalhe->hide();
    b_imprime->hide();

    auto* g = new QGridLayout(Client());
    auto* lCaminho = new QLabel("Caminho", Client());
    lCaminho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* lFormato = new QLabel("Formato", Client());
    lFormato->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(Client());
    caminho->setObjectName("caminho");
    b_arquivo = new QToolButton(Client());
    b_arquivo->setObjectName("b_arquivo");
    b_arquivo->setText("...");
    b_arquivo->setAutoRaise(true);
    cxComboFormaExportar = new QComboBox(Client());
    cxComboFormaExportar->setObjectName("cxComboFormaExportar");
    cxComboFormaExportar->addItems({"Excel", "PDF"});
    g->addWidget(lCaminho, 0, 0);
    g->addWidget(caminho, 0, 1);
    g->addWidget(b_arquivo, 0, 2);
    g->addWidget(lFormato, 1, 0);
    g->addWidget(cxComboFormaExportar, 1, 1);
    g->setRowStretch(2, 1);

    // The consultation window's own step runs first, through its own connection.
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
    OnClick(b_arquivo, [this] { b_arquivoClick(); });
    FormCreate();
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    delete F_Print_Form5;
    F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::FormCreate()
{
    TF_Consult_Form5::FormCreate();
    delete F_Print_Form5;
    F_Print_Form5 = new TF_Print_Form5(Application().Handle());
}

void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick()
{
    std::string name = SaveFileDialog("", "", "xlsx");
    if (!name.empty()) caminho->setText(QString::fromStdString(name));
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    if (caminho->text().isEmpty()) {
        MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                   TMsgDlgType::Warning, mbOK);
        caminho->setFocus();
        return;
    }
    std::string path = caminho->text().toStdString();
    if (cxComboFormaExportar->currentText() == "PDF") {
        if (ppRelatorio) F_Print_Form5->exportar_pdf(*ppRelatorio, path + ".pdf");
    } else if (Q_Registro) {
        F_Print_Form5->exportar_excel2(*Q_Registro, path);
    }
}

} // namespace korvo

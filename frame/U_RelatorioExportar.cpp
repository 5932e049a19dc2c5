#include "frame/U_RelatorioExportar.h"

#include "frame/C_Print_Form5.h"
#include "report/Export.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

TF_RelatorioExportar* F_RelatorioExportar = nullptr;
TF_Print_Form5* F_Print_Form5 = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TForm(owner, "F_RelatorioExportar")
{
    SetCaption("Exportar");
    resize(489, 168);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("ToolBar1");
    auto* th = new QHBoxLayout(toolbar);
    th->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(toolbar);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setFixedSize(70, 26);
        th->addWidget(b);
        return b;
    };
    B_Sair = button("B_Sair", "&Sair", "Fechar a janela");
    B_Localiza = button("B_Localiza", "&Salvar", "Salvar");
    th->addStretch();

    auto* body = new QWidget(this);
    auto* g = new QGridLayout(body);
    auto* lCaminho = new QLabel("Caminho", body);
    lCaminho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* lFormato = new QLabel("Formato", body);
    lFormato->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(body);
    caminho->setObjectName("caminho");
    b_arquivo = new QToolButton(body);
    b_arquivo->setObjectName("b_arquivo");
    b_arquivo->setText("...");
    b_arquivo->setAutoRaise(true);
    cxComboFormaExportar = new QComboBox(body);
    cxComboFormaExportar->setObjectName("cxComboFormaExportar");
    cxComboFormaExportar->addItems({"Excel", "PDF"});
    g->addWidget(lCaminho, 0, 0);
    g->addWidget(caminho, 0, 1);
    g->addWidget(b_arquivo, 0, 2);
    g->addWidget(lFormato, 1, 0);
    g->addWidget(cxComboFormaExportar, 1, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(toolbar);
    main->addWidget(body);
    main->addStretch();

    auto* sair = new QAction(this);
    sair->setObjectName("Sair1");
    sair->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(sair);
    connect(sair, &QAction::triggered, this, [this] { B_Sair->click(); });
    connect(B_Sair, &QToolButton::clicked, this, [this] { Application().Guard([this] { B_SairClick(); }); });
    connect(B_Localiza, &QToolButton::clicked, this, [this] { Application().Guard([this] { B_LocalizaClick(); }); });
    connect(b_arquivo, &QToolButton::clicked, this, [this] { Application().Guard([this] { b_arquivoClick(); }); });
    FormCreate();
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    delete F_Print_Form5;
    F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::FormCreate()
{
    Application().ProcessMessages();
    delete F_Print_Form5;
    F_Print_Form5 = new TF_Print_Form5(Application().Handle());
}

void TF_RelatorioExportar::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (!event->spontaneous()) Application().Guard([this] { FormShow(); });
}

void TF_RelatorioExportar::FormShow() { cxComboFormaExportar->setCurrentIndex(0); }

void TF_RelatorioExportar::b_arquivoClick()
{
    std::string name = SaveFileDialog("", "", "xlsx");
    if (!name.empty()) caminho->setText(QString::fromStdString(name));
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (caminho->text().isEmpty()) {
        MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                   TMsgDlgType::Information, mbOK);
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

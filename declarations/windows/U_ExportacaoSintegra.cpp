#include "declarations/windows/U_ExportacaoSintegra.h"
#include "declarations/windows/U_RecusaDeclaracao.h"

#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "frame/dados/U_RotinasBanco.h"
#include "declarations/engine/U_RegistrosSintegra.h"
#include "report/Export.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace korvo {

// ---- the window ------------------------------------------------------------

namespace {

template <class T>
T* Nomeado(T* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

const char* const kLegenda = "Sintegra";

} // namespace

TF_ExportacaoSintegra::TF_ExportacaoSintegra(QWidget* AOwner) : TF_Print_Form5(AOwner, "F_ExportacaoSintegra")
{
    SetCaption(kLegenda);
    B_Visualiza->setText(QString::fromUtf8("&Gerar Arquivo"));
    B_Visualiza->setToolTip(QString::fromUtf8("Gera o arquivo"));
    B_Visualiza->setFixedWidth(110);  // the caption is wider than the base window's buttons
    B_Imprime->setText("");
    B_Imprime->hide();

    auto* barra = static_cast<QHBoxLayout*>(ToolBar1->layout());
    b_Inconsistencia = Nomeado(new QToolButton(ToolBar1), "b_Inconsistencia");
    b_Inconsistencia->setText(QString::fromUtf8("&Inconsistência"));
    b_Inconsistencia->setFixedHeight(26);
    QFont f = b_Inconsistencia->font();
    f.setBold(true);
    b_Inconsistencia->setFont(f);
    QPalette p = b_Inconsistencia->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b_Inconsistencia->setPalette(p);
    barra->insertWidget(barra->count() - 1, MakeDivider(ToolBar1, "ToolButton2"));
    barra->insertWidget(barra->count() - 1, b_Inconsistencia);
    b_Inconsistencia->hide();

    auto* painel = Nomeado(new QWidget(this), "Panel1");
    auto* g = new QGridLayout(painel);
    Label1 = Nomeado(new QLabel("UF", painel), "Label1");
    Edit1 = Nomeado(new QLineEdit(painel), "Edit1");
    Edit1->setMaxLength(2);
    Edit1->setFixedWidth(40);
    connect(Edit1, &QLineEdit::textEdited, Edit1, [this](const QString& t) {
        const int pos = Edit1->cursorPosition();
        Edit1->setText(t.toUpper());
        Edit1->setCursorPosition(pos);
    });
    CheckBox1 = Nomeado(new QCheckBox(QString::fromUtf8("Tipo 54, 75"), painel), "CheckBox1");
    CheckBox2 = Nomeado(new QCheckBox(QString::fromUtf8("Tipo 74"), painel), "CheckBox2");
    Label7 = Nomeado(new QLabel("Data Base", painel), "Label7");
    Edit_Data_Base = new TDateEdit(painel, "Edit_Data_Base");
    Label7->setBuddy(Edit_Data_Base);
    CheckBox3 = Nomeado(new QCheckBox(QString::fromUtf8("Tipo 88 GRF"), painel), "CheckBox3");
    rdgCodigoOperacao = new TRadioGroup(
        painel, "rdgCodigoOperacao", "Código Operação",
        {"1 - Interestaduais - Somente Operações Sujeitas ao Regime de Substituição Tributária.",
         "2 - Interestaduais - Operações com ou sem Substituição Tributária.",
         "3 - Totalidade das Operações do Informante"});
    rdgCodigoOperacao->SetItemIndex(2);
    Label2 = Nomeado(new QLabel("Finalidade", painel), "Label2");
    ComboBox1 = Nomeado(new QComboBox(painel), "ComboBox1");
    ComboBox1->addItem("1 - Normal");
    ComboBox1->addItem(QString::fromUtf8("2 - Retificação"));
    tpArquivo = new TRadioGroup(painel, "tpArquivo", "Gerar Arquivos", {"Entrada", "Saída", "Ambos"});
    tpArquivo->SetItemIndex(2);

    g->addWidget(Label1, 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(CheckBox1, 0, 2);
    g->addWidget(CheckBox2, 0, 3);
    g->addWidget(Label7, 0, 4);
    g->addWidget(Edit_Data_Base, 0, 5);
    g->addWidget(CheckBox3, 0, 6);
    g->addWidget(rdgCodigoOperacao, 1, 0, 1, 7);
    g->addWidget(Label2, 2, 0);
    g->addWidget(ComboBox1, 2, 1, 1, 2);
    g->addWidget(tpArquivo, 2, 3, 1, 4);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, painel);
    Label7->hide();
    Edit_Data_Base->hide();

    OnClick(b_Inconsistencia, [this] { b_InconsistenciaClick(b_Inconsistencia); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { Application().Guard([this] { CheckBox2Click(CheckBox2); }); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { Application().Guard([this] { CheckBox3Click(CheckBox3); }); });
    AbreArquivo = [](const std::string& caminho) {
        if (OpenWithDefaultProgram(caminho) != TOpenResult::Started)
            MessageDlg("Não foi possível abrir o arquivo " + caminho + ".", TMsgDlgType::Warning, mbOK);
    };
    FormCreate(this);
}

void TF_ExportacaoSintegra::FormCreate(QObject*)
{
    TQuery q;
    q.SQL().SetText(SqlCategoriaGrf());
    q.Open();
    if (!q.IsEmpty()) {
        CheckBox3->show();
    } else {
        CheckBox3->setChecked(false);
        CheckBox3->hide();
    }
}

void TF_ExportacaoSintegra::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    SetCaption(LegendaComEmpresa(kLegenda, Variant(v_empresa)));  // the company is given after construction
    ComboBox1->setCurrentIndex(0);
    b_Inconsistencia->hide();
    CheckBox2->setChecked(false);
}

void TF_ExportacaoSintegra::CheckBox2Click(QObject*)
{
    Label7->setVisible(CheckBox2->isChecked());
    Edit_Data_Base->setVisible(CheckBox2->isChecked());
}

void TF_ExportacaoSintegra::CheckBox3Click(QObject*)
{
    if (CheckBox3->isChecked()) {
        CheckBox2->setChecked(false);
        CheckBox2->setEnabled(false);
        CheckBox1->setChecked(true);
        CheckBox1->setEnabled(false);
        tpArquivo->SetItemIndex(0);
        tpArquivo->setEnabled(false);
    } else {
        CheckBox2->setEnabled(true);
        CheckBox1->setEnabled(true);
        tpArquivo->setEnabled(true);
        tpArquivo->SetItemIndex(0);
    }
}

bool TF_ExportacaoSintegra::DataBase(TDateTime& data) const
{
    const Variant d = Edit_Data_Base->Value();
    if (d.IsNull()) return false;
    data = d.AsDateTime();
    return true;
}

void TF_ExportacaoSintegra::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    TGeradorSintegra g;
    g.Pedido.Empresa = v_empresa;
    g.Pedido.DataInicial = v_data_inicial;
    g.Pedido.DataFinal = v_data_final;
    g.Pedido.Arquivo = v_arquivo;
    g.Pedido.RegistrarArquivo = RegistrarArquivo;
    TOpcoesSintegra& o = g.Opcoes;
    o.UfEmpresa = v_uf_empresa;
    o.UfParceiro = Trim(Edit1->text().toStdString());
    o.Registros54e75 = CheckBox1->isChecked();
    o.Registro74 = CheckBox2->isChecked();
    o.Registro88Grf = CheckBox3->isChecked();
    o.IdentNatureza = rdgCodigoOperacao->ItemIndex() + 1;
    o.Finalidade = ComboBox1->currentIndex() == 0 ? 1 : 2;
    const int movimento = tpArquivo->ItemIndex();
    o.Entradas = movimento != 1;
    o.Saidas = movimento != 0;
    if (o.Registro74) {
        TDateTime base;
        if (!DataBase(base)) {
            MessageDlg("Informe a Data Base do inventário para gerar o registro Tipo 74.", TMsgDlgType::Warning, mbOK);
            if (Edit_Data_Base->isVisible()) Edit_Data_Base->setFocus();
            Abort();
        }
        o.DataBase = base;
    }
    const TResultadoSintegra r = ExecutaDeclaracao([&g] { return g.Executar(); });
    if (MostraRecusa(r)) Abort();
    gerado_ = true;
    if (!r.Inconsistencias54.empty() || !r.Inconsistencias71.empty()) b_Inconsistencia->show();
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

void TF_ExportacaoSintegra::b_InconsistenciaClick(QObject*)
{
    DiretorioSalvo = std::filesystem::path(v_arquivo).parent_path().string();
    const struct {
        std::string caminho;
        const char* mensagem;
    } lados[] = {{ArquivoInconsistencia54(v_arquivo), "Arquivo de Inconsistência do Registro54 não encontrado!"},
                 {ArquivoInconsistencia71(v_arquivo), "Arquivo de Inconsistência do Registro71 não encontrado!"}};
    for (const auto& l : lados) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(l.caminho, ec))
            AbreArquivo(l.caminho);
        else
            MessageDlg(l.mensagem, TMsgDlgType::Information, mbOK);
    }
}

} // namespace korvo

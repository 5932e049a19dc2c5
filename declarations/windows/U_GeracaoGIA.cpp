#include "declarations/windows/U_GeracaoGIA.h"
#include "declarations/windows/U_RecusaDeclaracao.h"

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "frame/NumEdit.h"
#include "frame/dados/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

namespace {

template <class T>
T* Nomeado(T* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

QComboBox* Combo(QWidget* pai, const char* nome, std::initializer_list<const char*> itens)
{
    auto* c = Nomeado(new QComboBox(pai), nome);
    for (const char* i : itens) c->addItem(QString::fromUtf8(i));
    return c;
}

QLineEdit* Numero(QWidget* pai, const char* nome, int digitos)
{
    auto* e = Nomeado(new QLineEdit(pai), nome);
    // A full edit takes no more digits unless part of it is selected.
    e->setMaxLength(digitos);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    e->setFixedWidth(digitos * 12 + 16);
    return e;
}

void Rotula(QGridLayout* g, int linha, int coluna, QWidget* pai, const char* texto, QWidget* controle)
{
    g->addWidget(new QLabel(QString::fromUtf8(texto), pai), linha, coluna);
    g->addWidget(controle, linha, coluna + 1);
}

std::string Texto(const QComboBox* c) { return c->currentText().toStdString(); }

Variant ValorDe(const TNumEdit* e)
{
    return e->text().trimmed().isEmpty() ? Variant() : Variant(e->Value());
}

std::string Hoje(const char* forma) { return QDate::currentDate().toString(forma).toStdString(); }

const char* const kLegenda = "Gera arquivo GIA";

} // namespace

TF_GeracaoGIA::TF_GeracaoGIA(QWidget* owner, const TConsultasGIA& consultas, const char* nome)
    : TF_Print_Form5(owner, nome), Gerador(consultas)
{
    Gerador.Janela = this;
    SetCaption(kLegenda);
    B_Imprime->setText(QString::fromUtf8("&Gerar Arquivo"));
    B_Imprime->setToolTip(QString::fromUtf8("Gerar o arquivo GIA"));
    B_Visualiza->hide();
    B_Imprime->setFixedWidth(100);  // the whole caption shows

    auto* main = static_cast<QVBoxLayout*>(layout());

    Panel7 = Nomeado(new QGroupBox(QString::fromUtf8("Identificação"), this), "Panel7");
    auto* g7 = new QGridLayout(Panel7);
    ComboBox_tipo = Combo(Panel7, "ComboBox_tipo", {"1 - Normal", "2 - Substitutiva"});
    Rotula(g7, 0, 0, Panel7, "Tipo", ComboBox_tipo);
    Panel6 = Nomeado(new QWidget(Panel7), "Panel6");
    auto* g6 = new QHBoxLayout(Panel6);
    g6->setContentsMargins(0, 0, 0, 0);
    ComboBox_Motivo = Combo(Panel6, "ComboBox_Motivo",
                            {"1 - Normal", "2 - Baixa", "3 - Paralisação temporária", "4 - Reativação",
                             "5 - Mudança de Domicílio Fiscal", "6 - Revisão de Estimativa"});
    g6->addWidget(new QLabel(QString::fromUtf8("Motivo"), Panel6));
    g6->addWidget(ComboBox_Motivo, 1);
    g7->addWidget(Panel6, 0, 2);
    g7->setColumnStretch(2, 1);

    Panel1 = Nomeado(new QGroupBox(QString::fromUtf8("Outras Informações"), this), "Panel1");
    auto* g1 = new QGridLayout(Panel1);
    ComboBox_Periodicidade = Combo(Panel1, "ComboBox_Periodicidade", {"1 - Mensal", "2 - Anual", "3 - Semestral"});
    Rotula(g1, 0, 0, Panel1, "Periodicidade", ComboBox_Periodicidade);
    ComboBox_TipoContabilista =
        Combo(Panel1, "ComboBox_TipoContabilista", {"1 - para Contabilista", "2 - Escritório", "3 - Individual"});
    Rotula(g1, 0, 2, Panel1, "Tipo Contabilista", ComboBox_TipoContabilista);
    auto numEdit = [&](const char* n, int decimais) {
        auto* e = new TNumEdit(Panel1, n);
        e->SetDecimals(decimais);
        return e;
    };
    CurrencyEdit_CaixaInicio = numEdit("CurrencyEdit_CaixaInicio", 2);
    CurrencyEdit_CaixaFinal = numEdit("CurrencyEdit_CaixaFinal", 2);
    CurrencyEdit_FuncionariosInicio = numEdit("CurrencyEdit_FuncionariosInicio", 0);
    CurrencyEdit_FuncionariosFinal = numEdit("CurrencyEdit_FuncionariosFinal", 0);
    Rotula(g1, 1, 0, Panel1, "Caixa Início", CurrencyEdit_CaixaInicio);
    Rotula(g1, 1, 2, Panel1, "Caixa Final", CurrencyEdit_CaixaFinal);
    Rotula(g1, 2, 0, Panel1, "No. Funcionários Início", CurrencyEdit_FuncionariosInicio);
    Rotula(g1, 2, 2, Panel1, "No. Funcionários Final", CurrencyEdit_FuncionariosFinal);
    auto grupoSimNao = [&](const char* titulo, const char* sim, const char* nao, QRadioButton*& bSim,
                           QRadioButton*& bNao) {
        auto* box = new QGroupBox(QString::fromUtf8(titulo), Panel1);
        auto* h = new QHBoxLayout(box);
        bSim = Nomeado(new QRadioButton(QString::fromUtf8("Sim"), box), sim);
        bNao = Nomeado(new QRadioButton(QString::fromUtf8("Não"), box), nao);
        bSim->setChecked(true);
        h->addWidget(bSim);
        h->addWidget(bNao);
        return box;
    };
    g1->addWidget(grupoSimNao("Movimentação Período", "RadioButton1", "RadioButton2", RadioButton1, RadioButton2), 3, 0, 1, 2);
    g1->addWidget(grupoSimNao("Movimentação Exercício", "RadioButton3", "RadioButton4", RadioButton3, RadioButton4), 3, 2, 1, 2);

    Panel4 = Nomeado(new QGroupBox(QString::fromUtf8("Retificadora"), this), "Panel4");
    auto* g4 = new QGridLayout(Panel4);
    CB_Tipo_GIA_Substituta = Combo(Panel4, "CB_Tipo_GIA_Substituta", {"1 - Normal"});
    CB_Tipo_GIA_Substituida = Combo(Panel4, "CB_Tipo_GIA_Substituida", {"1 - Normal", "3 - Retificadora"});
    CB_Forma_Entr_Subst = Combo(Panel4, "CB_Forma_Entr_Subst", {"1 - Mensal", "2 - Anual"});
    CB_Justif_Codigo = Combo(Panel4, "CB_Justif_Codigo",
                             {"1 - Reativação de Atividade de Contribuínte", "2 - Início de Atividade após Início do Período",
                              "3 - Mudança na Forma de Entrega"});
    Rotula(g4, 0, 0, Panel4, "Tipo GIA Substituta", CB_Tipo_GIA_Substituta);
    Rotula(g4, 0, 2, Panel4, "Tipo GIA Substituida", CB_Tipo_GIA_Substituida);
    Rotula(g4, 1, 0, Panel4, "Forma Entr. Substituida", CB_Forma_Entr_Subst);
    Rotula(g4, 1, 2, Panel4, "Justif. Código", CB_Justif_Codigo);
    auto* substituida = new QGroupBox(QString::fromUtf8("Substituida"), Panel4);
    auto* gs = new QHBoxLayout(substituida);
    cxSEMesISubstituida = Numero(substituida, "cxSEMesISubstituida", 2);
    cxSEMesFSubstituida = Numero(substituida, "cxSEMesFSubstituida", 2);
    edtAnoSubstituida = Numero(substituida, "edtAnoSubstituida", 4);
    gs->addWidget(new QLabel(QString::fromUtf8("Mês Inicial"), substituida));
    gs->addWidget(cxSEMesISubstituida);
    gs->addWidget(new QLabel(QString::fromUtf8("Mês Final"), substituida));
    gs->addWidget(cxSEMesFSubstituida);
    gs->addWidget(new QLabel(QString::fromUtf8("Ano"), substituida));
    gs->addWidget(edtAnoSubstituida);
    auto* mudanca = new QGroupBox(QString::fromUtf8("Mudança"), Panel4);
    auto* gm = new QHBoxLayout(mudanca);
    cxSEMesMudanca = Numero(mudanca, "cxSEMesMudanca", 2);
    cxSEAnoMudanca = Numero(mudanca, "cxSEAnoMudanca", 4);
    gm->addWidget(new QLabel(QString::fromUtf8("Mês"), mudanca));
    gm->addWidget(cxSEMesMudanca);
    gm->addWidget(new QLabel(QString::fromUtf8("Ano"), mudanca));
    gm->addWidget(cxSEAnoMudanca);
    g4->addWidget(substituida, 2, 0, 1, 2);
    g4->addWidget(mudanca, 2, 2, 1, 2);
    for (QLineEdit* mes : {cxSEMesISubstituida, cxSEMesFSubstituida, cxSEMesMudanca}) mes->setText("01");
    edtAnoSubstituida->setText("0001");
    cxSEAnoMudanca->setText("0001");

    // Panels of fixed height, so that the window's height follows what it shows.
    Panel7->setFixedHeight(70);
    Panel1->setFixedHeight(210);
    Panel4->setFixedHeight(170);
    main->insertWidget(1, Panel7, 1);
    main->insertWidget(2, Panel1);
    main->insertWidget(3, Panel4);
    main->setSizeConstraint(QLayout::SetNoConstraint);
    Panel4->hide();
    resize(780, Panel_ToolBar->height() + Panel7->height() + Panel1->height() + Panel4->height());

    connect(ComboBox_tipo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { Application().Guard([this] { ComboBox_tipoChange(); }); });
    connect(edtAnoSubstituida, &QLineEdit::editingFinished, this,
            [this] { Application().Guard([this] { edtAnoSubstituidaExit(); }); });
    connect(cxSEAnoMudanca, &QLineEdit::editingFinished, this,
            [this] { Application().Guard([this] { cxSEAnoMudancaExit(); }); });
    for (QLineEdit* mes : {cxSEMesISubstituida, cxSEMesFSubstituida, cxSEMesMudanca})
        connect(mes, &QLineEdit::editingFinished, this,
                [this, mes] { Application().Guard([this, mes] { cxSEMesFSubstituidaPropertiesValidate(mes); }); });
}

void TF_GeracaoGIA::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    SetCaption(LegendaComEmpresa(kLegenda, Variant(v_empresa)));  // the company is given after construction
    alturaBase_ = height() - Panel4->height();
    edtAnoSubstituida->setText(QString::fromStdString(Hoje("yyyy")));
    cxSEAnoMudanca->setText(QString::fromStdString(Hoje("yyyy")));
    for (QLineEdit* mes : {cxSEMesISubstituida, cxSEMesFSubstituida, cxSEMesMudanca})
        mes->setText(QString::fromStdString(Hoje("MM")));
    for (QComboBox* c : {CB_Tipo_GIA_Substituta, CB_Tipo_GIA_Substituida, CB_Forma_Entr_Subst, CB_Justif_Codigo})
        c->setCurrentIndex(0);
    const std::string uf = Gerador.AbreEmpresa();
    if (uf != "MS" && uf != "MT") {
        Panel1->hide();
        Panel7->hide();
        resize(width(), alturaBase_ - Panel1->height() - Panel7->height());
        return;
    }
    Panel1->show();
    resize(width(), alturaBase_);
    for (QComboBox* c : {ComboBox_tipo, ComboBox_Motivo, ComboBox_Periodicidade, ComboBox_TipoContabilista,
                         CB_Tipo_GIA_Substituta, CB_Tipo_GIA_Substituida, CB_Forma_Entr_Subst, CB_Justif_Codigo})
        c->setCurrentIndex(0);
    if (uf == "MS") {
        {
            const QSignalBlocker b(ComboBox_tipo);
            ComboBox_tipo->clear();
            ComboBox_tipo->addItem("1 - Normal");
            ComboBox_tipo->addItem("3 - Retificadora");
            ComboBox_tipo->setCurrentIndex(0);
        }
        Panel6->hide();
        Panel1->hide();
        resize(width(), alturaBase_ - Panel1->height());
    }
}

void TF_GeracaoGIA::ComboBox_tipoChange()
{
    const int semPanel1 = Panel1->isHidden() ? Panel1->height() : 0;
    if (ComboBox_tipo->currentText().startsWith('3')) {
        Panel4->show();
        resize(width(), alturaBase_ + Panel4->height() - semPanel1);
    } else {
        Panel4->hide();
        resize(width(), alturaBase_ - semPanel1);
    }
}

void TF_GeracaoGIA::CompletaAno(QLineEdit* ano)
{
    const QString ano4 = QString::fromStdString(Hoje("yyyy"));
    const QString t = ano->text();
    if (t.size() == 2) ano->setText(ano4.left(2) + t);
    else if (t.size() == 3) ano->setText(ano4.left(1) + t);
}

void TF_GeracaoGIA::cxSEMesFSubstituidaPropertiesValidate(QLineEdit* mes)
{
    bool ok = false;
    const int m = mes->text().toInt(&ok);
    if (!ok || m < 1 || m > 12) {
        MessageDlg("Mês inválido!", TMsgDlgType::Error, mbOK);
        return;
    }
    mes->setText(QString("%1").arg(m, 2, 10, QChar('0')));
}

void TF_GeracaoGIA::LeOpcoes()
{
    TOpcoesGIA& o = Gerador.Opcoes;
    o.Tipo = Texto(ComboBox_tipo);
    o.Motivo = Texto(ComboBox_Motivo);
    o.Periodicidade = Texto(ComboBox_Periodicidade);
    o.CaixaInicio = ValorDe(CurrencyEdit_CaixaInicio);
    o.CaixaFinal = ValorDe(CurrencyEdit_CaixaFinal);
    o.FuncionariosInicio = ValorDe(CurrencyEdit_FuncionariosInicio);
    o.FuncionariosFinal = ValorDe(CurrencyEdit_FuncionariosFinal);
    o.TipoContabilista = Texto(ComboBox_TipoContabilista);
    o.MovimentacaoPeriodo = RadioButton1->isChecked() ? "S" : "N";
    o.MovimentacaoExercicio = RadioButton3->isChecked() ? "S" : "N";
    o.TipoGiaSubstituta = Texto(CB_Tipo_GIA_Substituta);
    o.TipoGiaSubstituida = Texto(CB_Tipo_GIA_Substituida);
    o.FormaEntrSubst = Texto(CB_Forma_Entr_Subst);
    o.JustifCodigo = Texto(CB_Justif_Codigo);
    o.AnoSubstituida = edtAnoSubstituida->text().toStdString();
    o.MesISubstituida = cxSEMesISubstituida->text().toStdString();
    o.MesFSubstituida = cxSEMesFSubstituida->text().toStdString();
    o.AnoMudanca = cxSEAnoMudanca->text().toStdString();
    o.MesMudanca = cxSEMesMudanca->text().toStdString();
}

void TF_GeracaoGIA::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    B_VisualizaClick(Sender);
}

void TF_GeracaoGIA::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    TQuery& emp = Gerador.Q_Empresa;
    const std::string ufAberta = emp.Active() && !emp.IsEmpty() ? Trim(emp.FieldByName("UF").AsString()) : "";
    if (cxSEMesISubstituida->text().toInt() > cxSEMesFSubstituida->text().toInt() && ufAberta == "MS") {
        MessageDlg("Mês inicial Substituida deve ser maior que o final!", TMsgDlgType::Warning, mbOK);
        if (cxSEMesISubstituida->isVisible()) cxSEMesISubstituida->setFocus();
        Abort();
    }
    LeOpcoes();
    const TResultadoDeclaracao r = ExecutaDeclaracao([this] { return Gerador.Executar(); });
    if (MostraRecusa(r)) Abort();
    arquivoGerado_ = true;
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

void TF_GeracaoGIA::Informa(const std::string& texto) { MessageDlg(texto, TMsgDlgType::Information, mbOK); }

} // namespace korvo

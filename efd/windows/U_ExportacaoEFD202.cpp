#include "efd/windows/U_ExportacaoEFD202.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Grid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

TF_ExportacaoEFD202* F_ExportacaoEFD202 = nullptr;

namespace {

QToolButton* Botao(QWidget* pai, const char* nome, const char* dica, const char* texto)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(QString::fromUtf8(dica));
    b->setText(QString::fromUtf8(texto));
    return b;
}

TColumn Coluna(const char* campo, const char* titulo, int largura)
{
    TColumn c;
    c.FieldName = campo;
    c.Caption = titulo;
    c.Width = largura;
    c.ReadOnly = true;
    return c;
}

} // namespace

TF_ExportacaoEFD202::TF_ExportacaoEFD202(QWidget* AOwner, const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD(AOwner, leiaute)
{
    // The editor's grid, buttons and inclusion option are not this window's.
    editor_ = std::make_unique<QWidget>();
    for (QWidget* w : std::initializer_list<QWidget*>{TF_ExportacaoEFD318::cxGrid1, b_AdicionaProduto, b_ExcluiProduto,
                                                      cxRadioGroup3})
        w->setParent(editor_.get());

    cxRadioGroup2 = new TRadioGroup(pnlTop, "cxRadioGroup2", "", {"Marcar Todos", "Desmarcar Todos"});
    cxRadioGroup2->SetItemIndex(0);
    cxRadioGroup2->SetColumns(2);
    cxRadioGroup2->hide();
    GuardaLugar(cxRadioGroup2);
    static_cast<QGridLayout*>(pnlTop->layout())->addWidget(cxRadioGroup2, 8, 1, 1, 2);

    Q_RegistroH005_H010.SQL().SetText(Gerador().Catalogo().Sql("Q_SelecaoInventario"));
    Q_RegistroH005_H010.CachedUpdates = true;  // the marks never reach the database
    DS_RegistroH005_H010 = new TDataSource(this, "DS_RegistroH005_H010", &Q_RegistroH005_H010);
    cxGrid1 = new TDBGrid(GroupBox1, "cxGrid1", DS_RegistroH005_H010);
    TColumn item = Coluna("COD_ITEM", "Código", 80);
    item.Footer = TFooterKind::Count;
    TColumn marca = Coluna("SELECIONA", "", 40);
    marca.Kind = TColumnKind::CheckBox;
    marca.ReadOnly = false;
    cxGrid1->SetColumns({item, Coluna("DESCRICAO", "Descrição Item", 330), Coluna("UNID", "Unid", 45), marca});
    auto* botoes = new QVBoxLayout;
    b_SelecionarTodos = Botao(GroupBox1, "b_SelecionarTodos", "Selecionar Todos", "+");
    b_DesmarcarTodos = Botao(GroupBox1, "b_DesmarcarTodos", "Desmarcar Todos", "-");
    b_InverterSelecao = Botao(GroupBox1, "b_InverterSelecao", "Inverter Seleção", "±");
    for (QToolButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) botoes->addWidget(b);
    botoes->addStretch();
    auto* h = static_cast<QBoxLayout*>(GroupBox1->layout());
    h->addWidget(cxGrid1, 1);
    h->addLayout(botoes);

    // The box shows the initial mark; block H off hides it.
    connect(chkRegistroH010, &QCheckBox::toggled, this, [this](bool on) { cxRadioGroup2->setVisible(on); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) cxRadioGroup2->hide();
    });
    // The button opens the selection instead of generating an inventory.
    QObject::disconnect(SpeedButton1, &QAbstractButton::clicked, nullptr, nullptr);
    OnClick(SpeedButton1, [this] { SpeedButton1Click(SpeedButton1); });
    OnClick(b_SelecionarTodos, [this] { b_SelecionarTodosClick(b_SelecionarTodos); });
    OnClick(b_DesmarcarTodos, [this] { b_DesmarcarTodosClick(b_DesmarcarTodos); });
    OnClick(b_InverterSelecao, [this] { b_InverterSelecaoClick(b_InverterSelecao); });
}

void TF_ExportacaoEFD202::FormShow(QObject* Sender)
{
    TF_ExportacaoEFD::FormShow(Sender);
    cxRadioGroup2->hide();
}

void TF_ExportacaoEFD202::SpeedButton1Click(QObject*)
{
    Q_RegistroH005_H010.Close();
    // The items of the list's companies, as the run takes them, every one offered.
    Gerador().Entrada.Empresas = EmpresasDaLista();
    Gerador().RegistrarEmpresasDoArquivo();
    LimpaClausulaIN(ChaveItensSelecionados);
    Gerador().Opcoes.DataBase = DataBase();
    Gerador().ParametrosDoInventario(Q_RegistroH005_H010);
    Q_RegistroH005_H010.ParamByName("seleciona").SetInteger(cxRadioGroup2->ItemIndex() == 0 ? 1 : 0);
    Q_RegistroH005_H010.Open();
    B_Imprime->setEnabled(true);
}

void TF_ExportacaoEFD202::Marca(int marca)
{
    TQuery& q = Q_RegistroH005_H010;
    if (!q.Active()) return;
    q.CheckBrowseMode();
    for (q.First(); !q.Eof(); q.Next()) {
        q.Edit();
        const int atual = q.FieldByName("SELECIONA").AsInteger();
        q.FieldByName("SELECIONA").SetValue(Variant(marca < 0 ? (atual == 1 ? 0 : 1) : marca));
        q.Post();
    }
    q.First();
}

void TF_ExportacaoEFD202::b_SelecionarTodosClick(QObject*) { Marca(1); }
void TF_ExportacaoEFD202::b_DesmarcarTodosClick(QObject*) { Marca(0); }
void TF_ExportacaoEFD202::b_InverterSelecaoClick(QObject*) { Marca(-1); }

void TF_ExportacaoEFD202::B_ImprimeClick(QObject* Sender)
{
    // With the box ticked the file takes the items marked in the grid.
    TOpcoesEFD& o = Gerador().Opcoes;
    o.SelecaoDeItens = chkRegistroH010->isChecked();
    o.ItensSelecionados.clear();
    TQuery& q = Q_RegistroH005_H010;
    if (o.SelecaoDeItens && q.Active()) {
        q.CheckBrowseMode();
        for (int r = 0; r < q.RowCount(); ++r)
            if (q.Cell(r, q.FieldByName("SELECIONA").Index()).AsInteger() == 1)
                o.ItensSelecionados.push_back(q.Cell(r, q.FieldByName("COD_ITEM").Index()).AsString());
    }
    TF_ExportacaoEFD::B_ImprimeClick(Sender);
}

} // namespace korvo

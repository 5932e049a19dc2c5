#include "efd/windows/U_ExportacaoEFD318.h"
#include "frame/U_Preview.h"
#include "report/Report.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace korvo {

namespace {

const QDate kSemData(1899, 12, 30);

template <class T>
T* Nomeado(T* w, const char* nome)
{
    w->setObjectName(nome);
    return w;
}

QLabel* Rotulo(QWidget* pai, const char* nome, const char* texto)
{
    return Nomeado(new QLabel(QString::fromUtf8(texto), pai), nome);
}

QToolButton* Botao(QWidget* pai, const char* nome, const char* dica = "")
{
    auto* b = Nomeado(new QToolButton(pai), nome);
    b->setToolTip(QString::fromUtf8(dica));
    b->setText("...");
    return b;
}

// Active accounts of the company and of the companies listed as its branches.
const char* const kContasDaEmpresa =
    "FROM KORVO_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND (CODIGO_EMPRESA = :codigo_empresa OR CODIGO_EMPRESA IN "
    "(SELECT CODIGO_EMPRESA FROM KORVO_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = :codigo_empresa))";

} // namespace

void TF_ExportacaoEFD318::GuardaLugar(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

void TF_ExportacaoEFD318::MostraOpcaoInclusao(bool mostrar)
{
    // The button acts on the option: it shows with it, never alone.
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, cxRadioGroup3, SpeedButton1}) w->setVisible(mostrar);
}

void TF_ExportacaoEFD318::MostraEmpresaNaLegenda()
{
    SetCaption(LegendaComEmpresa(Leiaute().Legenda, Variant(v_CodigoEmpresa)));
}

void TF_ExportacaoEFD318::Cor(QWidget* w, bool janela)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, janela ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0));
    w->setPalette(p);
}

TF_ExportacaoEFD318::TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TCatalogoEFD& catalogo, const char* nomeJanela)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, std::make_unique<TGeradorEFD>(catalogo), nomeJanela)
{
}

TF_ExportacaoEFD318::TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

TF_ExportacaoEFD318::TF_ExportacaoEFD318(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         std::unique_ptr<TGeradorEFD> gerador, const char* nomeJanela)
    : TF_Print_Form5(AOwner, nomeJanela), gerador_(std::move(gerador))
{
    gerador_->Janela = this;
    vconta_contabil = Variant();
    B_Imprime->setText(QString::fromUtf8("&Gerar Arquivo"));
    B_Imprime->setToolTip(QString::fromUtf8("Gerar arquivo"));
    B_Visualiza->hide();  // no layout gives its window a preview
    CriaOpcoes();
    CriaInventario();
    RetiraControlesAusentes();
    // The window takes the sizes it is given, below its controls' own.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    v_CodigoEmpresa = CodigoEmpresa;
    v_DataInicial = dataInicial;
    v_DataFinal = dataFinal;
    v_idApuracaoIcms = IdApuracao;
    v_caminhoArquivo = Trim(caminhoArquivo);
    v_geraBloco1010 = geraBloco1010;
    MostraEmpresaNaLegenda();

    cxdDataBase->setEnabled(true);
    Cor(cxdDataBase, true);
    SetDataBase(dataFinal);
    // One size for every state of block H and of the inventory: the window
    // never moves nor grows under the clerk's pointer.
    resize(Leiaute().LarguraJanela, Leiaute().AlturaComGrade);

    if (!contaContabil.IsNull()) {
        vconta_contabil = contaContabil;
        TQuery q;
        q.SQL().SetText("SELECT /*PRG# 8819*/ DESCRICAO, CONTA, CODIGO_CONTA_CONTABIL FROM KORVO_FIS.CONTA_CONTABIL "
                        "WHERE CODIGO_CONTA_CONTABIL = :conta");
        q.ParamByName("conta").SetValue(contaContabil);
        q.Open();
        if (!q.IsEmpty()) {
            lblContaContabil->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
            DBEdtConta->setText(QString::fromStdString(q.FieldByName("CONTA").AsString()));
        } else {
            vconta_contabil = Variant();  // a key without its number would be no account the user can see
        }
    }
}

TF_ExportacaoEFD318::~TF_ExportacaoEFD318()
{
    Q_InventarioEFD.AfterOpen = nullptr;
    Q_InventarioEFD.Close();
}

void TF_ExportacaoEFD318::CriaOpcoes()
{
    Panel1 = Nomeado(new QWidget(this), "Panel1");
    pnlTop = Nomeado(new QWidget(Panel1), "pnlTop");
    auto* g = new QGridLayout(pnlTop);

    cxRadioGroup1 = new TRadioGroup(pnlTop, "cxRadioGroup1", "Finalidade do Arquivo",
                                    {"Remessa do Arquivo Original", "Remessa do Arquivo Substituto"});
    cxRadioGroup1->SetItemIndex(0);
    cxRadioGroup1->SetColumns(2);
    CheckBox2 = Nomeado(new QCheckBox(QString::fromUtf8("Gerar Bloco H - Inventário Físico"), pnlTop), "CheckBox2");
    Label4 = Rotulo(pnlTop, "Label4", "Data Base");
    cxdDataBase = new TDateEdit(pnlTop, "cxdDataBase");  // typed as every date edit
    cxdDataBase->setCalendarPopup(false);
    cxdDataBase->setMinimumDate(kSemData);
    cxdDataBase->setSpecialValueText(" ");  // the empty date
    cxdDataBase->setDate(kSemData);
    chkRegistroH010 =
        Nomeado(new QCheckBox(QString::fromUtf8("Editar Itens do Inventário - RegistroH010"), pnlTop), "chkRegistroH010");
    lblValorUnitarioBaseado = Rotulo(pnlTop, "lblValorUnitarioBaseado", "Valor Unitário Baseado em");
    cxRadioGroup2ValorUnitario =
        new TRadioGroup(pnlTop, "cxRadioGroup2ValorUnitario", "",
                        {"Custo do Produto", "Custo Médio Ponderado", "Tabela Preço Estoque", "Última Entrada"});
    cxRadioGroup2ValorUnitario->SetItemIndex(0);
    cxRadioGroup2ValorUnitario->SetColumns(4);
    L_TabelaPreco = Rotulo(pnlTop, "L_TabelaPreco", "Tabela Preço");
    Ed_TabelaPreco = Nomeado(new QLineEdit("0", pnlTop), "Ed_TabelaPreco");
    Btn_TabelaPreco = Botao(pnlTop, "Btn_TabelaPreco");
    L_DescricaoTabela = Rotulo(pnlTop, "L_DescricaoTabela", "<Todos>");
    for (QWidget* w : std::initializer_list<QWidget*>{L_TabelaPreco, Ed_TabelaPreco, Btn_TabelaPreco, L_DescricaoTabela})
        w->hide();
    chkItensInativos = Nomeado(new QCheckBox(QString::fromUtf8("Não incluir Itens Inativos"), pnlTop), "chkItensInativos");
    chkItensInativos->setChecked(true);
    chkItensInativos->setEnabled(false);
    Label1 = Rotulo(pnlTop, "Label1", "Conta Contábil");
    DBEdtConta = Nomeado(new QLineEdit(pnlTop), "DBEdtConta");
    b_conta_contabil = Botao(pnlTop, "b_conta_contabil");
    lblContaContabil = Rotulo(pnlTop, "lblContaContabil", "");
    Label5 = Rotulo(pnlTop, "Label5", "Opção de Inclusão");
    cxRadioGroup3 = new TRadioGroup(pnlTop, "cxRadioGroup3", "",
                                    {"Valores do Sistema", "Último Processamento", "Vazio"});
    cxRadioGroup3->SetItemIndex(0);
    cxRadioGroup3->SetColumns(3);
    SpeedButton1 = Botao(pnlTop, "SpeedButton1");
    lblValoresBlocoH = Rotulo(pnlTop, "lblValoresBlocoH", "");
    lblValoresBlocoH->setWordWrap(true);
    lblValoresBlocoH->hide();

    g->addWidget(cxRadioGroup1, 0, 0, 1, 4);
    g->addWidget(CheckBox2, 1, 0);
    auto* data = new QHBoxLayout;  // the date next to its label
    data->addWidget(Label4);
    data->addWidget(cxdDataBase);
    data->addStretch(1);
    g->addLayout(data, 1, 1, 1, 3);
    // Rows of their own: the box's caption and the four bases stay whole in the narrowest window.
    g->addWidget(chkRegistroH010, 2, 0, 1, 4);
    g->addWidget(lblValorUnitarioBaseado, 3, 0, 1, 4);
    g->addWidget(cxRadioGroup2ValorUnitario, 4, 0, 1, 4);
    g->addWidget(L_TabelaPreco, 5, 0);
    g->addWidget(Ed_TabelaPreco, 5, 1);
    g->addWidget(Btn_TabelaPreco, 5, 2);
    g->addWidget(L_DescricaoTabela, 5, 3);
    g->addWidget(chkItensInativos, 6, 0);
    g->addWidget(Label1, 7, 0);
    g->addWidget(DBEdtConta, 7, 1);
    g->addWidget(b_conta_contabil, 7, 2);
    g->addWidget(lblContaContabil, 7, 3);
    g->addWidget(Label5, 8, 0);
    g->addWidget(cxRadioGroup3, 8, 1, 1, 2);
    g->addWidget(SpeedButton1, 8, 3);
    g->addWidget(lblValoresBlocoH, 9, 0, 1, 4);
    // What block H and the inventory show keeps its place while hidden, so
    // that the other rows stay where they are in every state.
    lblValoresBlocoH->setMinimumHeight(2 * lblValoresBlocoH->fontMetrics().lineSpacing());
    for (QWidget* w : std::initializer_list<QWidget*>{lblValorUnitarioBaseado, cxRadioGroup2ValorUnitario, L_TabelaPreco,
                                                      Ed_TabelaPreco, Btn_TabelaPreco, L_DescricaoTabela, Label5,
                                                      cxRadioGroup3, SpeedButton1, lblValoresBlocoH})
        GuardaLugar(w);
    auto* pl = new QVBoxLayout(Panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(pnlTop);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, Panel1);

    OnClick(CheckBox2, [this] { CheckBox2Click(CheckBox2); });
    // A change from code runs the handler as a click does.
    connect(chkRegistroH010, &QCheckBox::toggled, this,
            [this] { Application().Guard([this] { chkRegistroH010Click(chkRegistroH010); }); });
    cxRadioGroup3->OnClick = [this] { cxRadioGroup3Click(cxRadioGroup3); };
    // The account's number and its key go together: no number, no account.
    connect(DBEdtConta, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.trimmed().isEmpty()) return;
        vconta_contabil = Variant();
        lblContaContabil->clear();
    });
    // Whatever changes an option of block H tells again where H010 comes from.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(CheckBox2), static_cast<QAbstractButton*>(chkRegistroH010)})
        connect(b, &QAbstractButton::toggled, this, [this] { MostraValoresBlocoH(); });
    for (int i = 0; i < 3; ++i)
        connect(cxRadioGroup3->Button(i), &QAbstractButton::toggled, this, [this] { MostraValoresBlocoH(); });
    cxRadioGroup2ValorUnitario->OnClick = [this] { cxRadioGroup2ValorUnitarioClick(cxRadioGroup2ValorUnitario); };
    OnClick(SpeedButton1, [this] { SpeedButton1Click(SpeedButton1); });
    OnClick(Btn_TabelaPreco, [this] { Btn_TabelaPrecoClick(Btn_TabelaPreco); });
    OnClick(b_conta_contabil, [this] { b_conta_contabilClick(b_conta_contabil); });
}

void TF_ExportacaoEFD318::RetiraControlesAusentes()
{
    chkRegistroH010->setObjectName(QString::fromStdString(Leiaute().CaixaEditarItens));
    chkRegistroH010->setText(QString::fromStdString(Leiaute().LegendaEditarItens));
    std::vector<QWidget*> fora;
    if (!Leiaute().ComValorUnitario)
        fora.insert(fora.end(), {lblValorUnitarioBaseado, cxRadioGroup2ValorUnitario, L_TabelaPreco, Ed_TabelaPreco,
                                 Btn_TabelaPreco, L_DescricaoTabela});
    if (!Leiaute().ComContaContabil)
        fora.insert(fora.end(), {chkItensInativos, Label1, DBEdtConta, b_conta_contabil, lblContaContabil});
    if (fora.empty()) return;
    // Kept as objects, so that the handlers stay one, but never on the window.
    ausentes_ = std::make_unique<QWidget>();
    for (QWidget* w : fora) w->setParent(ausentes_.get());
}

TDateTime TF_ExportacaoEFD318::DataBase() const
{
    const QDate d = cxdDataBase->date();
    return d == kSemData ? TDateTime() : EncodeDate(d.year(), d.month(), d.day());
}

void TF_ExportacaoEFD318::SetDataBase(TDateTime data)
{
    if (data.Value() == 0) {
        cxdDataBase->setDate(kSemData);
        return;
    }
    const TDateParts p = DecodeDate(data);
    cxdDataBase->setDate(QDate(p.year, p.month, p.day));
}

bool TF_ExportacaoEFD318::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == cxdDataBase) {
            // 2.0.18 leaves a changed base date as it is, without checking it again.
            if (Leiaute().DataBaseReaplicaAoSair) Application().Guard([this] { cxdDataBaseExit(cxdDataBase); });
        }
        else if (watched == Ed_TabelaPreco) Application().Guard([this] { Ed_TabelaPrecoExit(Ed_TabelaPreco); });
        else if (watched == DBEdtConta) Application().Guard([this] { DBEdtContaExit(DBEdtConta); });
    } else if (event->type() == QEvent::KeyPress && watched == cxGrid1->View() &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        const TColumn* c = cxGrid1->SelectedIndex() >= 0 && cxGrid1->SelectedIndex() < cxGrid1->ColumnCount()
                               ? &cxGrid1->Columns()[static_cast<size_t>(cxGrid1->SelectedIndex())]
                               : nullptr;
        if (c && c->FieldName == "COD_ITEM") {
            Application().Guard([this] { cxGrid1DBTableView1COD_ITEMPropertiesButtonClick(cxGrid1); });
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && (watched == Ed_TabelaPreco || watched == DBEdtConta)) {
        int key = static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3 ? 114 : 0;
        if (key == 114) {
            Application().Guard([&] {
                if (watched == Ed_TabelaPreco) Ed_TabelaPrecoKeyDown(watched, key);
                else DBEdtContaKeyDown(watched, key);
            });
            return true;
        }
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_ExportacaoEFD318::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, cxRadioGroup2ValorUnitario, lblValorUnitarioBaseado})
        w->hide();
    MostraOpcaoInclusao(false);
    const bool h = CheckBox2->isChecked();
    cxdDataBase->setEnabled(h);
    chkRegistroH010->setEnabled(h);
    SetDataBase(h ? v_DataFinal : TDateTime());
    SpeedButton1->setEnabled(false);
    DBEdtConta->setEnabled(h);
    b_conta_contabil->setEnabled(h);
    Cor(DBEdtConta, h);
}

void TF_ExportacaoEFD318::CheckBox2Click(QObject*)
{
    if (!CheckBox2->isChecked()) {
        // The edit option's handler re-enables the date; block H off leaves it locked.
        chkRegistroH010->setChecked(false);
        cxdDataBase->setEnabled(false);
        Cor(cxdDataBase, false);
        chkRegistroH010->setEnabled(false);
        SetDataBase(TDateTime());
        SpeedButton1->setEnabled(false);
        MostraOpcaoInclusao(false);
        cxRadioGroup2ValorUnitario->hide();
        lblValorUnitarioBaseado->hide();
        chkItensInativos->setEnabled(false);
        DBEdtConta->setEnabled(false);
        DBEdtConta->clear();
        Cor(DBEdtConta, false);
        b_conta_contabil->setEnabled(false);
        ajustaTela(false);
        return;
    }
    cxdDataBase->setEnabled(true);
    chkRegistroH010->setEnabled(true);
    if (!Leiaute().DataBaseSoQuandoVazia || DataBase().Value() == 0) SetDataBase(v_DataFinal);
    SpeedButton1->setEnabled(false);
    cxRadioGroup2ValorUnitario->show();
    lblValorUnitarioBaseado->show();
    DBEdtConta->setEnabled(true);
    Cor(DBEdtConta, true);
    b_conta_contabil->setEnabled(true);
    chkItensInativos->setEnabled(true);
    if (!Leiaute().BlocoHOlhaBlocoK) {
        // Before block K the inventory is always the user's to edit.
        b_AdicionaProduto->show();
        b_ExcluiProduto->show();
        cxGrid1->SetReadOnly(false);
        SetPopupAutomatico(true);
        if (!chkRegistroH010->isChecked()) B_Imprime->setEnabled(true);
        // The unit-value options shown need their room, grid or not.
        ajustaTela(chkRegistroH010->isChecked());
        return;
    }

    TQuery periodo;
    periodo.SQL().SetText("SELECT /*PRG# 8819*/ GERA_BLOCO_K FROM KORVO_FIS.APURACAO_ICMS "
                          "WHERE ID_APURACAO_ICMS = :id_apuracao_icms AND CODIGO_EMPRESA = :codigo_empresa");
    periodo.ParamByName("id_apuracao_icms").SetFloat(v_idApuracaoIcms);
    periodo.ParamByName("codigo_empresa").SetFloat(v_CodigoEmpresa);
    periodo.Open();
    if (periodo.IsEmpty()) return;

    // The inventory is fixed where block K reports the stock: by the period's
    // own option, or from the company's block K start date.
    bool vigente = false;
    if (Leiaute().InventarioFixoPeloBlocoKDoPeriodo) {
        vigente = periodo.Fields(0).AsInteger() == 1;
    } else {
        TQuery empresa;
        empresa.SQL().SetText("SELECT /*PRG# 8819*/ DATA_VIGENCIA_BLOCO_K FROM KORVO_FIS.EMPRESA "
                              "WHERE CODIGO_EMPRESA = :codigo_empresa");
        empresa.ParamByName("codigo_empresa").SetFloat(v_CodigoEmpresa);
        empresa.Open();
        vigente = !empresa.IsEmpty() && !empresa.Fields(0).IsNull() &&
                  DataBase().Value() >= static_cast<double>(static_cast<long long>(empresa.Fields(0).AsDateTime().Value()));
    }
    if (vigente) {
        chkRegistroH010->setChecked(false);
        chkRegistroH010->setEnabled(false);
        b_AdicionaProduto->hide();
        b_ExcluiProduto->hide();
        cxGrid1->SetReadOnly(true);
        SpeedButton1->setEnabled(true);
        SetPopupAutomatico(false);
        AbreInventarioEFD();
        ajustaTela(true);
        MostraOpcaoInclusao(true);
        SpeedButton1->setEnabled(true);
        return;
    }
    chkRegistroH010->setChecked(true);
    chkRegistroH010->setEnabled(true);
    b_AdicionaProduto->show();
    b_ExcluiProduto->show();
    cxGrid1->SetReadOnly(false);
    SpeedButton1->setEnabled(chkRegistroH010->isChecked());
    SetPopupAutomatico(true);
}

void TF_ExportacaoEFD318::cxdDataBaseExit(QObject*) { CheckBox2Click(nullptr); }

void TF_ExportacaoEFD318::chkRegistroH010Click(QObject*)
{
    const bool editar = chkRegistroH010->isChecked();
    if (editar && Leiaute().EditarAbreGrade) AbreInventarioEFD();
    ajustaTela(editar);
    MostraOpcaoInclusao(editar);
    SpeedButton1->setEnabled(editar);
    // Before block K, no file while the grid is out: the inventory is generated first.
    if (!Leiaute().BlocoHOlhaBlocoK) B_Imprime->setEnabled(!editar);
    b_AdicionaProduto->setEnabled(false);
    b_ExcluiProduto->setEnabled(false);
    cxdDataBase->setEnabled(true);
    Cor(cxdDataBase, true);
    if (!Leiaute().EditarAbreGrade) Q_InventarioEFD.Close();
}

void TF_ExportacaoEFD318::ajustaTela(bool expandir)
{
    // The grid's room is the window's from the start: nothing moves or resizes.
    GroupBox1->setVisible(expandir);
}

void TF_ExportacaoEFD318::cxRadioGroup2ValorUnitarioClick(QObject*)
{
    const bool tabela = cxRadioGroup2ValorUnitario->ItemIndex() == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{L_TabelaPreco, Ed_TabelaPreco, Btn_TabelaPreco, L_DescricaoTabela})
        w->setVisible(tabela);
    if (!tabela) Ed_TabelaPreco->clear();
    Ed_TabelaPreco->setText("0");
}

TF_PesquisaGlobal5& TF_ExportacaoEFD318::Pesquisa()
{
    if (F_PesquisaGlobal5) return *F_PesquisaGlobal5;
    if (!pesquisa_) pesquisa_ = new TF_PesquisaGlobal5(this);
    return *pesquisa_;
}

void TF_ExportacaoEFD318::Btn_TabelaPrecoClick(QObject*)
{
    Ed_TabelaPreco->setFocus();
    Variant v = Pesquisa().Open("SELECT /*PRG# 8819*/ NUMERO_TABELA \"Número Tabela\", DESCRICAO \"Descrição\" "
                                "FROM KORVO_VEN.TABELA_PRECO WHERE CANCELADO = 0",
                                1, 2, 3, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    Ed_TabelaPreco->setText(QString::fromStdString(v.AsString()));
    Ed_TabelaPrecoExit(Ed_TabelaPreco);
}

void TF_ExportacaoEFD318::Ed_TabelaPrecoExit(QObject*)
{
    const std::string texto = Trim(Ed_TabelaPreco->text().toStdString());
    if (texto.empty() || texto == "0") {
        L_DescricaoTabela->setText("<Nenhuma>");
        Ed_TabelaPreco->setText("0");
        if (Leiaute().TabelaPrecoDaEntrada) nSeq_TabelaPreco = 0;
        return;
    }
    // A table is named by its number: other text is no table, refused here rather than by the server.
    Variant descricao, sequencial;
    if (texto.find_first_not_of("0123456789") == std::string::npos) {
        descricao = BuscaValor("KORVO_VEN.TABELA_PRECO", "DESCRICAO", "NUMERO_TABELA", "CANCELADO = 0", Variant(texto));
        sequencial = BuscaValor("KORVO_VEN.TABELA_PRECO", "SEQUENCIAL_TABELA_PRECO", "NUMERO_TABELA", "CANCELADO = 0",
                                Variant(texto));
    }
    L_DescricaoTabela->setText(descricao.IsNull() ? QString() : QString::fromStdString(descricao.AsString()));
    nSeq_TabelaPreco = sequencial.IsNull() ? 0 : sequencial.AsDouble();
    if (descricao.IsNull() || descricao.AsString().empty()) {
        MessageDlg("Tabela de Preço não cadastrada ou está cancelada!", TMsgDlgType::Error, mbOK);
        Ed_TabelaPreco->clear();
        Ed_TabelaPreco->setFocus();
        Abort();
    }
}

void TF_ExportacaoEFD318::ConfereTabelaPreco()
{
    if (!CheckBox2->isChecked() || cxRadioGroup2ValorUnitario->ItemIndex() != 2) return;
    // Emptied, the entry was refused by its exit step as the click left it, with its message.
    if (Trim(Ed_TabelaPreco->text().toStdString()).empty()) Abort();
    Ed_TabelaPrecoExit(Ed_TabelaPreco);
}

void TF_ExportacaoEFD318::Ed_TabelaPrecoKeyDown(QObject*, int& Key)
{
    if (Key == 114) Btn_TabelaPreco->click();
}

void TF_ExportacaoEFD318::b_conta_contabilClick(QObject*)
{
    DBEdtConta->setFocus();
    Pesquisa().Tag = 0;
    // The company goes into the statement as its plain number: the dialog's SQL takes no parameters.
    const std::string empresa = std::to_string(v_CodigoEmpresa);
    Variant v = Pesquisa().Open("SELECT /*PRG# 8819*/ CONTA \"Conta Contábil\", DESCRICAO \"Descrição\" "
                                "FROM KORVO_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND (CODIGO_EMPRESA = " +
                                    empresa +
                                    " OR CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KORVO_FIS.FILIAL "
                                    "WHERE CODIGO_EMPRESA_FILIAL = " +
                                    empresa + ")) ORDER BY CONTA",
                                1, 2, 3, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    DBEdtConta->setText(QString::fromStdString(v.AsString()));
    DBEdtContaExit(DBEdtConta);
}

void TF_ExportacaoEFD318::DBEdtContaExit(QObject*)
{
    const std::string texto = Trim(DBEdtConta->text().toStdString());
    if (texto.empty() || texto == "0") {
        DBEdtConta->clear();  // no number: no account
        return;
    }
    TQuery q;
    std::string sql = "SELECT /*PRG# 8819*/ DESCRICAO, CODIGO_CONTA_CONTABIL ";
    sql += kContasDaEmpresa;
    sql += " AND CONTA = :conta";
    q.SQL().SetText(sql);
    q.ParamByName("conta").SetString(texto);
    q.ParamByName("codigo_empresa").SetFloat(v_CodigoEmpresa);
    q.Open();
    if (q.IsEmpty()) {
        MessageDlg("Conta Contábil inexistente, inativa ou não pertence à empresa selecionada! Por favor, verifique!",
                   TMsgDlgType::Warning, mbOK);
        DBEdtConta->clear();
        Abort();
    }
    lblContaContabil->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
    vconta_contabil = q.FieldByName("CODIGO_CONTA_CONTABIL").Value();
}

void TF_ExportacaoEFD318::MostraValoresBlocoH()
{
    TOpcoesEFD o;
    o.EditarItensH010 = chkRegistroH010->isChecked();
    o.OpcaoInclusao = cxRadioGroup3->ItemIndex();
    lblValoresBlocoH->setVisible(CheckBox2->isChecked());
    if (!CheckBox2->isChecked()) {
        lblValoresBlocoH->clear();
        return;
    }
    if (Leiaute().SelecionaItens)  // 2.0.2 chooses among the system's items, it edits none
        lblValoresBlocoH->setText(QString::fromUtf8(o.EditarItensH010
                                                        ? "Bloco H: o arquivo levará só os itens marcados na grade."
                                                        : "Bloco H: o arquivo levará os Valores do Sistema."));
    else if (o.InventarioSalvoNoBlocoH())
        lblValoresBlocoH->setText(QString::fromUtf8("Bloco H: o arquivo levará os itens do inventário gravados para a "
                                                    "Data Base, com as alterações feitas na grade."));
    else if (o.EditarItensH010)
        lblValoresBlocoH->setText(QString::fromUtf8("Bloco H: com a Opção de Inclusão \"Valores do Sistema\" o arquivo "
                                                    "levará os Valores do Sistema; as alterações feitas na grade não "
                                                    "serão usadas."));
    else
        lblValoresBlocoH->setText(QString::fromUtf8("Bloco H: o arquivo levará os Valores do Sistema."));
}

void TF_ExportacaoEFD318::DBEdtContaKeyDown(QObject*, int& Key)
{
    if (Key == 114) b_conta_contabil->click();
}

void TF_ExportacaoEFD318::LerOpcoes()
{
    TOpcoesEFD& Opcoes = gerador_->Opcoes;
    Opcoes.Finalidade = cxRadioGroup1->ItemIndex();
    Opcoes.GerarBlocoH = CheckBox2->isChecked();
    Opcoes.EditarItensH010 = chkRegistroH010->isChecked();
    Opcoes.DataBase = DataBase();
    Opcoes.ValorUnitario = cxRadioGroup2ValorUnitario->ItemIndex();
    Opcoes.OpcaoInclusao = cxRadioGroup3->ItemIndex();
    // Without the option (before 2.0.13) inactive items are not told apart.
    Opcoes.NaoIncluirInativos = Leiaute().ComContaContabil && chkItensInativos->isChecked();
    // The account's number as typed, when the period or the edit gave an account.
    Opcoes.CodigoContaContabil = Variant();
    // The account chosen, by its key and the period's company: its number as stored, whatever it holds.
    const auto pelaChave = [this, &Opcoes] {
        TQuery conta;
        conta.SQL().SetText("SELECT /*PRG# 8819*/ CONTA FROM KORVO_FIS.CONTA_CONTABIL "
                            "WHERE CODIGO_CONTA_CONTABIL = :codigo_conta_contabil AND (CODIGO_EMPRESA = :codigo_empresa "
                            "OR CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM KORVO_FIS.FILIAL "
                            "WHERE CODIGO_EMPRESA_FILIAL = :codigo_empresa))");
        conta.ParamByName("codigo_conta_contabil").SetFloat(vconta_contabil.AsDouble());
        conta.ParamByName("codigo_empresa").SetFloat(v_CodigoEmpresa);
        conta.Open();
        if (!conta.IsEmpty() && !Trim(conta.Fields(0).AsString()).empty())
            Opcoes.CodigoContaContabil = Variant(Trim(conta.Fields(0).AsString()));
    };
    if (!vconta_contabil.IsNull() && Leiaute().ContaDoInventarioPelaChave) {
        pelaChave();
    } else if (!vconta_contabil.IsNull()) {
        const std::string conta = Trim(DBEdtConta->text().toStdString());
        double numero = 0;
        // A number with dots ("1.1.09"), which the entry accepts, is no failed run: its number as stored.
        if (TryStrToFloat(conta, numero)) Opcoes.CodigoContaContabil = Variant(numero);
        else pelaChave();
    }
}

void TF_ExportacaoEFD318::ConferePeriodo(TDateTime inicio, TDateTime fim) const
{
    const auto dia = [](TDateTime data) {
        const TDateParts p = DecodeDate(data);
        return p.year * 10000 + p.month * 100 + p.day;
    };
    const std::string aviso = Leiaute().PeriodoRecusado(dia(inicio), dia(fim));
    if (!aviso.empty()) {
        MessageDlg(aviso, TMsgDlgType::Warning, mbOK);
        Abort();
    }
}

void TF_ExportacaoEFD318::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    // The price table typed is checked before the run begins its file.
    ConfereTabelaPreco();
    b_AdicionaProduto->setEnabled(false);
    b_ExcluiProduto->setEnabled(false);
    ConferePeriodo(v_DataInicial, v_DataFinal);
    if (Leiaute().TabelaPrecoDaEntrada) nSeq_TabelaPreco = 0;  // the run takes the entry's table again
    LerOpcoes();
    GerarComMensagens(*gerador_, this, RB_Inscricao);
    if (chkRegistroH010->isChecked()) B_Imprime->setEnabled(false);
}

std::unique_ptr<TReport> RelatorioInscricao(TGeradorEFD& gerador)
{
    auto relatorio = std::make_unique<TReport>();
    TReport& r = *relatorio;
    r.Title = "Inconsistências";
    r.DataSet = &gerador.Q("Q_Inscricao");
    TReportGroup& g = r.AddGroup("RELATORIO");
    g.Header = std::make_unique<TReportBand>(TBandKind::GroupHeader, "GroupHeaderBand1");
    g.Header->Height = 12;
    g.Header->AddDBText("ppDBText_Relatorio", "RELATORIO", 0, 0, 190).Font.bold = true;
    g.Header->AddDBText("ppDBText_ColunaCodigo", "COLUNA_CODIGO", 0, 6, 30).Font.bold = true;
    g.Header->AddDBText("ppDBText_ColunaNome", "COLUNA_NOME", 32, 6, 80).Font.bold = true;
    g.Header->AddDBText("ppDBText_ColunaDetalhe", "COLUNA_DETALHE", 114, 6, 56).Font.bold = true;
    g.Header->AddDBText("ppDBText_ColunaUF", "COLUNA_UF", 172, 6, 18).Font.bold = true;
    TReportBand& d = r.Band(TBandKind::Detail);
    d.Height = 5;
    d.AddDBText("ppDBText_Codigo", "CODIGO", 0, 0, 30);
    d.AddDBText("ppDBText_Nome", "NOME", 32, 0, 80);
    d.AddDBText("ppDBText_Inscricao", "RG_INSCRICAO", 114, 0, 56);
    d.AddDBText("ppDBText_UF", "UF", 172, 0, 18);
    g.Footer = std::make_unique<TReportBand>(TBandKind::GroupFooter, "GroupFooterBand1");
    g.Footer->Height = 8;
    g.Footer->AddLabel("ppLabel_Numero", "Numero de inconsistências encontradas: ", 0, 1, 70);
    TReportItem& soma = g.Footer->AddCalc("ppDBCalc_Contador", TCalcKind::Sum, "CONTADOR", 72, 1, 20);
    soma.ResetGroup = &g;
    return relatorio;
}

void GerarComMensagens(TGeradorEFD& gerador, QWidget* dono)
{
    std::unique_ptr<TReport> relatorio;
    GerarComMensagens(gerador, dono, relatorio);
}

void GerarComMensagens(TGeradorEFD& gerador, QWidget* dono, std::unique_ptr<TReport>& relatorio)
{
    TResultadoEFD r;
    try {
        r = gerador.Executar();
        if (r.SemConfiguracao) {
            MessageDlg("Não existe Configuração do Exercício cadastrada para o Ano relativo ao período selecionado! ",
                       TMsgDlgType::Error, mbOK);
            Abort();
        }
        if (r.SemRegistro0000) {
            MessageDlg("Não foi possível gerar o Registro 0000 do período! Verifique o período da apuração e o CEP e a "
                       "cidade da empresa.",
                       TMsgDlgType::Error, mbOK);
            Abort();
        }
        if (r.EmpresasDistintas) {
            MessageDlg(kMensagemEmpresasDistintas, TMsgDlgType::Error, mbOK);
            Abort();
        }
        const std::string& pergunta = gerador.Leiaute().PerguntaInconsistencias;
        if (r.Inconsistencias && !pergunta.empty() &&
            MessageDlg(pergunta, TMsgDlgType::Information, mbYes | mbNo) == mrYes) {
            if (!relatorio) relatorio = RelatorioInscricao(gerador);
            // Released also when the preview fails.
            std::unique_ptr<TF_Preview> preview = std::make_unique<TF_Preview>(dono);
            preview->Execute(*relatorio);
        }
        MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    } catch (...) {
        MessageDlg("Erro ao tentar gerar o arquivo!", TMsgDlgType::Warning, mbOK);
        // The file object keeps it when the run itself failed after starting the file.
        ShowNote(gerador.Arquivo().AvisoSobras());
        throw;
    }
    ShowNote(r.AvisoSobras);
}

} // namespace korvo

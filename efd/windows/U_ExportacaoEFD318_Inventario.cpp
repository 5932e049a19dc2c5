#include "efd/windows/U_ExportacaoEFD318.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Database.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

namespace {

// The item list of the item search and of the lookup of a typed code.
const char* const kItens =
    "SELECT CASE WHEN M.TIPO_MATERIAL IN ('M', 'S') THEN 'M' || M.CODIGO_MATERIAL::text ELSE P.CODIGO_PRODUTO END "
    "\"Código\", CASE WHEN M.TIPO_MATERIAL IN ('M', 'S') THEN M.NOME ELSE P.DESCRICAO END \"Descrição\", "
    "M.UNIDADE_MEDIDA \"Unidade Medida\" "
    "FROM KORVO_MAT.MATERIAL M LEFT JOIN KORVO_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL";

TColumn Coluna(const char* campo, const char* titulo)
{
    TColumn c;
    c.FieldName = campo;
    c.Caption = titulo;
    return c;
}

std::string TextoEmpresa(int empresa) { return std::to_string(empresa); }

// Hands the typed value of the item, quantity and unit value cells to the
// window's validation steps instead of writing it straight to the field.
class TValidaCelula : public QStyledItemDelegate {
public:
    TValidaCelula(TF_ExportacaoEFD318* janela) : QStyledItemDelegate(janela), janela_(janela) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        const auto& colunas = janela_->cxGrid1->Columns();
        if (!edit || index.column() < 0 || index.column() >= static_cast<int>(colunas.size())) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const std::string campo = UpperCaseAscii(colunas[static_cast<size_t>(index.column())].FieldName);
        const std::string texto = edit->text().toStdString();
        Application().Guard([&] {
            if (campo == "COD_ITEM") {
                Variant v(texto);
                janela_->cxGrid1DBTableView1COD_ITEMPropertiesValidate(edit, v);
            } else if (campo == "QTD" || campo == "VL_UNIT") {
                TField& f = janela_->Q_InventarioEFD.FieldByName(campo);
                Variant v = Trim(texto).empty() ? Variant() : TextToFieldValue(f, texto);
                if (campo == "QTD") janela_->cxGrid1DBTableView1QTDPropertiesValidate(edit, v);
                else janela_->cxGrid1DBTableView1VL_UNITPropertiesValidate(edit, v);
            } else {
                QStyledItemDelegate::setModelData(editor, model, index);
            }
        });
    }

private:
    TF_ExportacaoEFD318* janela_;
};

} // namespace

void TF_ExportacaoEFD318::CriaInventario()
{
    GroupBox1 = new QGroupBox(QString::fromUtf8("Registro H010 - Itens do Inventário"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->hide();
    GuardaLugar(GroupBox1);
    auto* h = new QHBoxLayout(GroupBox1);

    Q_InventarioEFD.SQL().SetText(
        "SELECT /*PRG# 8819*/ I.ID_INVENTARIO_EFD, I.EMPRESA, I.DATA_INICIAL, I.DATA_FINAL, I.DATA_BASE, I.COD_ITEM, "
        "I.DESCRICAO, I.UNID, I.QTD, I.VL_UNIT, COALESCE(I.VL_ITEM, ROUND(I.QTD * I.VL_UNIT, 2)) VL_ITEM, "
        "CASE I.IND_PROP WHEN 1 THEN 'Próprio Posse de Terceiro' WHEN 2 THEN 'Estoque de Terceiro' ELSE 'Próprio' END "
        "TIPO, COALESCE((SELECT E.NOME FROM KORVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE::text = I.COD_PART), '') "
        "NOME_ENTIDADE_TERCEIRO "
        "FROM KORVO_FIS.INVENTARIO_EFD I WHERE I.EMPRESA = :empresa AND I.DATA_INICIAL = :data_inicial "
        "AND I.DATA_FINAL = :data_final AND I.DATA_BASE = :data_base "
        "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY I.COD_ITEM, I.ID_INVENTARIO_EFD");
    Q_InventarioEFD.CachedUpdates = true;
    Upd_InventarioEFD.ModifySQL.SetText(
        "UPDATE /*PRG# 8819*/ KORVO_FIS.INVENTARIO_EFD SET COD_ITEM = :COD_ITEM, DESCRICAO = :DESCRICAO, UNID = :UNID, "
        "QTD = :QTD, VL_UNIT = :VL_UNIT, VL_ITEM = :VL_ITEM WHERE ID_INVENTARIO_EFD = :OLD_ID_INVENTARIO_EFD");
    Upd_InventarioEFD.InsertSQL.SetText(
        "INSERT /*PRG# 8819*/ INTO KORVO_FIS.INVENTARIO_EFD (ID_INVENTARIO_EFD, EMPRESA, DATA_INICIAL, DATA_FINAL, "
        "DATA_BASE, COD_ITEM, DESCRICAO, UNID, QTD, VL_UNIT, VL_ITEM) VALUES (:ID_INVENTARIO_EFD, :EMPRESA, "
        "DATE_TRUNC('day', CAST(:DATA_INICIAL AS TIMESTAMP)), DATE_TRUNC('day', CAST(:DATA_FINAL AS TIMESTAMP)), "
        "DATE_TRUNC('day', CAST(:DATA_BASE AS TIMESTAMP)), :COD_ITEM, :DESCRICAO, :UNID, :QTD, :VL_UNIT, :VL_ITEM)");
    Upd_InventarioEFD.DeleteSQL.SetText(
        "DELETE /*PRG# 8819*/ FROM KORVO_FIS.INVENTARIO_EFD WHERE ID_INVENTARIO_EFD = :OLD_ID_INVENTARIO_EFD");
    Q_InventarioEFD.UpdateObject = &Upd_InventarioEFD;
    Q_InventarioEFD.AfterOpen = [this](TQuery& q) { Q_InventarioEFDAfterOpen(q); };
    Q_InventarioEFD.AfterInsert = [this](TQuery& q) { Q_InventarioEFDAfterInsert(q); };
    Q_InventarioEFD.AfterPost = [this](TQuery& q) { Q_InventarioEFDAfterPost(q); };
    Q_InventarioEFD.AfterDelete = [this](TQuery& q) { Q_InventarioEFDAfterDelete(q); };
    DS_InventarioEFD = new TDataSource(this, "DS_InventarioEFD", &Q_InventarioEFD);

    cxGrid1 = new TDBGrid(GroupBox1, "cxGrid1", DS_InventarioEFD);
    TColumn item = Coluna("COD_ITEM", "Código");
    item.Footer = TFooterKind::Count;
    TColumn descricao = Coluna("DESCRICAO", "Descrição Item");
    descricao.ReadOnly = true;
    TColumn unid = Coluna("UNID", "Unid");
    unid.ReadOnly = true;
    TColumn tipo = Coluna("TIPO", "Tipo Estoque");
    tipo.ReadOnly = true;
    TColumn terceiro = Coluna("NOME_ENTIDADE_TERCEIRO", "Entidade Terceiro");
    terceiro.ReadOnly = true;
    TColumn total = Coluna("VL_ITEM", "Total Item");
    total.Footer = TFooterKind::Sum;
    total.ReadOnly = true;
    TColumn qtd = Coluna("QTD", "Qtde");
    TColumn unitario = Coluna("VL_UNIT", "Valor");
    // Widths of their own: a row typed in would not fit widths taken from an empty grid.
    const std::pair<TColumn*, int> larguras[] = {{&item, 80}, {&descricao, 210}, {&tipo, 150}, {&terceiro, 150},
                                                 {&unid, 45}, {&qtd, 85}, {&unitario, 90}, {&total, 85}};
    for (const auto& [coluna, largura] : larguras) coluna->Width = largura;
    cxGrid1->SetColumns({item, descricao, tipo, terceiro, unid, qtd, unitario, total});
    cxGrid1->SetReadOnly(true);
    cxGrid1->View()->setItemDelegate(new TValidaCelula(this));
    cxGrid1->View()->setTabKeyNavigation(true);
    cxGrid1->View()->installEventFilter(this);

    auto* botoes = new QVBoxLayout;
    b_AdicionaProduto = new QToolButton(GroupBox1);
    b_AdicionaProduto->setObjectName("b_AdicionaProduto");
    b_AdicionaProduto->setToolTip("Inclui Item");
    b_AdicionaProduto->setText("+");
    b_ExcluiProduto = new QToolButton(GroupBox1);
    b_ExcluiProduto->setObjectName("b_ExcluiProduto");
    b_ExcluiProduto->setToolTip("Exclui Item");
    b_ExcluiProduto->setText("-");
    botoes->addWidget(b_AdicionaProduto);
    botoes->addWidget(b_ExcluiProduto);
    botoes->addStretch();
    h->addWidget(cxGrid1, 1);
    h->addLayout(botoes);
    // inset from the window's edges as the options above it
    auto* lugar = new QVBoxLayout;
    const QMargins m = pnlTop->layout()->contentsMargins();
    lugar->setContentsMargins(m.left(), 0, m.right(), m.bottom());
    lugar->addWidget(GroupBox1);
    static_cast<QVBoxLayout*>(layout())->insertLayout(2, lugar, 1);

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName("PopupMenu4");
    Adiciona3 = new TMenuItem(this, PopupMenu4, "Adiciona3", "Adiciona", QKeySequence(Qt::Key_Insert));
    Modifica3 = new TMenuItem(this, PopupMenu4, "Modifica3", "Modifica", QKeySequence(Qt::ALT | Qt::Key_Return));
    Modifica3->setEnabled(false);
    Exclui3 = new TMenuItem(this, PopupMenu4, "Exclui3", "Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    OnClick(Adiciona3, [this] { Adiciona3Click(Adiciona3); });
    OnClick(Exclui3, [this] { Exclui3Click(Exclui3); });
    connect(cxGrid1->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu4->popup(cxGrid1->View()->viewport()->mapToGlobal(p)); });
    SetPopupAutomatico(true);

    OnClick(b_AdicionaProduto, [this] { b_AdicionaProdutoClick(b_AdicionaProduto); });
    OnClick(b_ExcluiProduto, [this] { b_ExcluiProdutoClick(b_ExcluiProduto); });
}

void TF_ExportacaoEFD318::SetPopupAutomatico(bool on)
{
    cxGrid1->View()->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

bool TF_ExportacaoEFD318::PopupAutomatico() const
{
    return cxGrid1->View()->contextMenuPolicy() == Qt::CustomContextMenu;
}

void TF_ExportacaoEFD318::AbreInventarioEFD()
{
    Q_InventarioEFD.Close();
    Q_InventarioEFD.ParamByName("data_base").SetDate(DataBase());
    Q_InventarioEFD.ParamByName("data_inicial").SetDate(v_DataInicial);
    Q_InventarioEFD.ParamByName("data_final").SetDate(v_DataFinal);
    Q_InventarioEFD.ParamByName("empresa").SetString(TextoEmpresa(v_CodigoEmpresa));
    Q_InventarioEFD.Open();
}

void TF_ExportacaoEFD318::cxRadioGroup3Click(QObject*) { Q_InventarioEFD.Close(); }

void TF_ExportacaoEFD318::AbreConsultaInventario()
{
    AbreConsultaInventario(cxRadioGroup3->ItemIndex() != 0 ? "S" : "N");
}

// The stored rows ("S") or the system's values ("N").
void TF_ExportacaoEFD318::AbreConsultaInventario(const std::string& ultimoProcessamento)
{
    Q_Inventario.Close();
    Q_Inventario.SQL().SetText(gerador_->Catalogo().Sql(ultimoProcessamento == "S" ? "Q_Inventario" : "Q_InventarioSistema"));
    auto parametro = [this](const char* nome) -> TParam* { return Q_Inventario.Params().FindParam(nome); };
    if (TParam* p = parametro("data_base")) p->SetDate(DataBase());
    if (TParam* p = parametro("codigo_empresa")) p->SetInteger(v_CodigoEmpresa);
    if (TParam* p = parametro("data_inicial")) p->SetDate(v_DataInicial);
    if (TParam* p = parametro("data_final")) p->SetDate(v_DataFinal);
    if (TParam* p = parametro("custo")) p->SetInteger(cxRadioGroup2ValorUnitario->ItemIndex());
    if (TParam* p = parametro("sequencial_tabela_preco")) p->SetFloat(nSeq_TabelaPreco);
    if (TParam* p = parametro("ultimo_processamento")) p->SetString(ultimoProcessamento);
    if (TParam* p = parametro("empresa")) p->SetString(TextoEmpresa(v_CodigoEmpresa));
    if (TParam* p = parametro("situacao")) p->SetString(chkItensInativos->isChecked() ? "B" : "T");
    Q_Inventario.Open();
}

void TF_ExportacaoEFD318::SpeedButton1Click(QObject*)
{
    cxdDataBase->setEnabled(false);
    QPalette pal = cxdDataBase->palette();
    pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    cxdDataBase->setPalette(pal);
    B_Imprime->setEnabled(true);

    static const char* const perguntas[] = {
        "A Opção de Inclusão escolhida irá sobrepor os Valores do Último Processamento feito para esta Empresa e "
        "Período, com os Valores do Sistema. Deseja Continuar?",
        "A Opção de Inclusão escolhida irá trazer os dados do Último Processamento feito para esta Empresa e Período. "
        "Deseja Continuar?",
        "A Opção de Inclusão escolhida irá APAGAR os dados do Último Processamento feito para esta Empresa e Período. "
        "Deseja Continuar?",
    };
    static const char* const sufixos[] = {" Opção de Inclusão: Valores do Sistema",
                                          " Opção de Inclusão: Último Processamento", " Opção de Inclusão: Vazio"};
    const int opcao = cxRadioGroup3->ItemIndex();
    if (opcao < 0 || opcao > 2) return;
    if (MessageDlg(perguntas[opcao], TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) Abort();

    PermiteLogAuditoria = true;
    const Variant empresa = Leiaute().AuditaEmpresaDoArquivo ? Variant(v_CodigoEmpresa) : EmpresaAtual();
    const std::string textoEmpresa =
        empresa.IsNull() ? std::string() : std::to_string(static_cast<long long>(empresa.AsDouble()));
    const std::string dataBase = DataBase().Value() == 0 ? std::string() : cxdDataBase->text().toStdString();
    GravaLogAuditoria(" Empresa: " + textoEmpresa + " Período: " + FormatDateTime("dd/mm/yyyy", v_DataInicial) +
                          " a " + FormatDateTime("dd/mm/yyyy", v_DataFinal) + " Data Base: " + dataBase +
                          sufixos[opcao],
                      "Insert", "F_ExportacaoEFD");

    AbreConsultaInventario();
    if (opcao != 1) {
        gera_inventario(TextoEmpresa(v_CodigoEmpresa));
    } else if (Q_Inventario.IsEmpty()) {
        // Nothing stored for this data base: the system's values are stored instead.
        AbreConsultaInventario("N");
        gera_inventario(TextoEmpresa(v_CodigoEmpresa));
    }

    AbreInventarioEFD();
    b_AdicionaProduto->setEnabled(true);
    b_ExcluiProduto->setEnabled(true);
    B_Imprime->setEnabled(true);
}

void TF_ExportacaoEFD318::gera_inventario(const std::string& empresa)
{
    // The company's rows of the period and base date are replaced as a whole,
    // and two loads of the same company and period wait for each other.
    TDatabase& db = TDatabase::Get("Data_Base");
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        TQuery bloqueio;
        bloqueio.SQL().SetText(
            "SELECT /*PRG# 8819*/ PG_ADVISORY_XACT_LOCK(HASHTEXTEXTENDED('KORVO_FIS.INVENTARIO_EFD|' || "
            "CAST(:empresa AS TEXT) || '|' || TO_CHAR(CAST(:data_inicial AS TIMESTAMP), 'YYYYMMDD') || '|' || "
            "TO_CHAR(CAST(:data_final AS TIMESTAMP), 'YYYYMMDD'), 0))");
        bloqueio.ParamByName("empresa").SetString(empresa);
        bloqueio.ParamByName("data_inicial").SetDate(v_DataInicial);
        bloqueio.ParamByName("data_final").SetDate(v_DataFinal);
        bloqueio.ExecSQL();
        GravaInventario(empresa);
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    }
}

void TF_ExportacaoEFD318::GravaInventario(const std::string& empresa)
{
    TQuery apaga;
    // Rows of other base dates are other inventories: they stay.
    apaga.SQL().SetText("DELETE /*PRG# 8819*/ FROM KORVO_FIS.INVENTARIO_EFD WHERE EMPRESA = :empresa "
                        "AND DATA_INICIAL = DATE_TRUNC('day', CAST(:data_inicial AS TIMESTAMP)) "
                        "AND DATA_FINAL = DATE_TRUNC('day', CAST(:data_final AS TIMESTAMP)) "
                        "AND DATA_BASE = DATE_TRUNC('day', CAST(:data_base AS TIMESTAMP))");
    apaga.ParamByName("empresa").SetString(empresa);
    apaga.ParamByName("data_inicial").SetDate(v_DataInicial);
    apaga.ParamByName("data_final").SetDate(v_DataFinal);
    apaga.ParamByName("data_base").SetDate(DataBase());
    apaga.ExecSQL();
    if (cxRadioGroup3->ItemIndex() == 2) return;

    TQuery inclui;
    inclui.SQL().SetText(
        "INSERT /*PRG# 8819*/ INTO KORVO_FIS.INVENTARIO_EFD (ID_INVENTARIO_EFD, EMPRESA, DATA_INICIAL, DATA_FINAL, "
        "DATA_BASE, COD_ITEM, DESCRICAO, UNID, QTD, VL_UNIT, VL_ITEM, IND_PROP, COD_PART, CODIGO_ALMOXARIFADO) "
        "VALUES (NEXTVAL('korvo_fis.sq_inventario_efd'), :empresa, DATE_TRUNC('day', CAST(:data_inicial AS TIMESTAMP)), "
        "DATE_TRUNC('day', CAST(:data_final AS TIMESTAMP)), DATE_TRUNC('day', CAST(:data_base AS TIMESTAMP)), "
        ":cod_item, :descricao, :unid, :qtd, :vl_unit, :vl_item, :ind_prop, :cod_part, :codigo_almoxarifado)");
    for (Q_Inventario.First(); !Q_Inventario.Eof(); Q_Inventario.Next()) {
        auto numero = [this](const char* c) {
            TField& f = Q_Inventario.FieldByName(c);
            return f.IsNull() ? Variant() : Variant(f.AsFloat());
        };
        inclui.ParamByName("empresa").SetString(empresa);
        inclui.ParamByName("data_inicial").SetDate(v_DataInicial);
        inclui.ParamByName("data_final").SetDate(v_DataFinal);
        inclui.ParamByName("data_base").SetDate(DataBase());
        inclui.ParamByName("cod_item").SetString(Q_Inventario.FieldByName("cod_item").AsString());
        inclui.ParamByName("descricao").SetString(Q_Inventario.FieldByName("descricao").AsString());
        inclui.ParamByName("unid").SetString(Q_Inventario.FieldByName("unid").AsString());
        for (const char* c : {"qtd", "vl_unit", "vl_item", "ind_prop"}) {
            TParam& p = inclui.ParamByName(c);
            p.SetDataType(TFieldType::Float);
            p.SetValue(numero(c));
        }
        const bool parte = Q_Inventario.FieldByName("cod_part").AsFloat() > 0;
        for (const char* c : {"cod_part", "codigo_almoxarifado"}) {
            TParam& p = inclui.ParamByName(c);
            p.SetDataType(TFieldType::String);
            // A copy kept per item (before 3.0.1) has a participant but no warehouse.
            if (parte && !Q_Inventario.FieldByName(c).IsNull()) p.SetString(Q_Inventario.FieldByName(c).AsString());
            else p.Clear();
        }
        inclui.ExecSQL();
    }
}

void TF_ExportacaoEFD318::Q_InventarioEFDAfterOpen(TQuery&)
{
    std::vector<TColumn> colunas = cxGrid1->Columns();
    for (TColumn& c : colunas) {
        const std::string f = UpperCaseAscii(c.FieldName);
        if (f == "QTD") c.DisplayFormat = "#,0.000";
        else if (f == "VL_UNIT") c.DisplayFormat = "#,0.000000";
        else if (f == "VL_ITEM") c.DisplayFormat = "#,0.00";
    }
    cxGrid1->SetColumns(colunas);
}

void TF_ExportacaoEFD318::Q_InventarioEFDAfterInsert(TQuery& q)
{
    q.FieldByName("id_inventario_efd").SetAsFloat(ProximoSequencial("korvo_fis.sq_inventario_efd"));
    q.FieldByName("empresa").SetAsString(TextoEmpresa(v_CodigoEmpresa));
    q.FieldByName("data_inicial").SetAsDateTime(v_DataInicial);
    q.FieldByName("data_final").SetAsDateTime(v_DataFinal);
    q.FieldByName("data_base").SetAsDateTime(DataBase());
}

// Each change is stored at once.
void TF_ExportacaoEFD318::Q_InventarioEFDAfterPost(TQuery& q)
{
    q.ApplyUpdates();
    q.CommitUpdates();
}

void TF_ExportacaoEFD318::Q_InventarioEFDAfterDelete(TQuery& q)
{
    q.ApplyUpdates();
    q.CommitUpdates();
}

void TF_ExportacaoEFD318::PostarInventarioEditado()
{
    if (Q_InventarioEFD.Active() && Q_InventarioEFD.Editing()) Q_InventarioEFD.Post();
}

void TF_ExportacaoEFD318::ResolverTabelaPreco() { Ed_TabelaPrecoExit(Ed_TabelaPreco); }

void TF_ExportacaoEFD318::BuscaItem(const Variant& codigo)
{
    if (!Q_InventarioEFD.Editing()) Q_InventarioEFD.Edit();
    Q_InventarioEFD.FieldByName("COD_ITEM").SetValue(codigo);
    TQuery q;
    q.SQL().SetText(std::string("SELECT /*PRG# 8819*/ \"Descrição\" DESCRICAO, \"Unidade Medida\" UNID FROM (") +
                    kItens + ") T WHERE \"Código\" = :codigo");
    q.ParamByName("codigo").SetString(codigo.IsNull() ? std::string() : codigo.AsString());
    q.Open();
    if (q.IsEmpty()) {
        Q_InventarioEFD.FieldByName("DESCRICAO").Clear();
        Q_InventarioEFD.FieldByName("UNID").Clear();
    } else {
        Q_InventarioEFD.FieldByName("DESCRICAO").SetValue(q.FieldByName("DESCRICAO").Value());
        Q_InventarioEFD.FieldByName("UNID").SetValue(q.FieldByName("UNID").Value());
    }
}

void TF_ExportacaoEFD318::cxGrid1DBTableView1COD_ITEMPropertiesButtonClick(QObject*)
{
    Variant v = Pesquisa().Open(std::string("SELECT /*PRG# 8819*/ * FROM (") + kItens + ") T", 1, 2, 3,
                                pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    BuscaItem(v);
}

void TF_ExportacaoEFD318::cxGrid1DBTableView1COD_ITEMPropertiesValidate(QObject*, Variant& DisplayValue)
{
    if (Q_InventarioEFD.Editing()) BuscaItem(DisplayValue);
}

void TF_ExportacaoEFD318::CalculaTotalItem()
{
    const double qtd = Q_InventarioEFD.FieldByName("qtd").AsFloat();
    const double unit = Q_InventarioEFD.FieldByName("vl_unit").AsFloat();
    Q_InventarioEFD.FieldByName("vl_item").SetAsFloat(qtd * unit);
}

void TF_ExportacaoEFD318::cxGrid1DBTableView1QTDPropertiesValidate(QObject*, Variant& DisplayValue)
{
    if (!Q_InventarioEFD.Editing()) Q_InventarioEFD.Edit();
    Q_InventarioEFD.FieldByName("qtd").SetValue(DisplayValue);
    CalculaTotalItem();
}

void TF_ExportacaoEFD318::cxGrid1DBTableView1VL_UNITPropertiesValidate(QObject*, Variant& DisplayValue)
{
    if (!Q_InventarioEFD.Editing()) Q_InventarioEFD.Edit();
    Q_InventarioEFD.FieldByName("vl_unit").SetValue(DisplayValue);
    CalculaTotalItem();
}

void TF_ExportacaoEFD318::b_AdicionaProdutoClick(QObject*)
{
    Q_InventarioEFD.Append();
    cxGrid1->View()->setFocus();
    cxGrid1->SetSelectedIndex(0);
}

void TF_ExportacaoEFD318::b_ExcluiProdutoClick(QObject*)
{
    if (MessageDlg("Deseja excluir registro?", TMsgDlgType::Confirmation, mbYes | mbNo, mbNo) != mrYes) return;
    if (Q_InventarioEFD.Active() && !Q_InventarioEFD.IsEmpty()) Q_InventarioEFD.Delete();
}

// The short-cut acts while the add button is enabled, even hidden.
void TF_ExportacaoEFD318::Adiciona3Click(QObject*)
{
    if (b_AdicionaProduto->isEnabled()) b_AdicionaProdutoClick(b_AdicionaProduto);
}

// The short-cut removes only what the remove button would.
void TF_ExportacaoEFD318::Exclui3Click(QObject*)
{
    if (!b_ExcluiProduto->isHidden() && b_ExcluiProduto->isEnabled()) b_ExcluiProdutoClick(b_ExcluiProduto);
}

} // namespace korvo

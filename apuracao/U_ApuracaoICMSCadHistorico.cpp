#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "frame/U_RotinasBanco.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QItemSelectionModel>
#include <QVBoxLayout>

namespace korvo {

namespace {

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

// What one kind's list reads and writes.
struct TConsultaAjuste {
    const char* select;
    const char* insert;
    const char* modify;
    const char* remove;
    const char* sequencia;
    const char* chave;
};

const TConsultaAjuste kIcms = {
    "SELECT /*PRG# 8797*/ i.id_historico_icms AS \"Código\",\n"
    "       h.descricao_fundamentacao_legal AS \"Fundamentação Legal\",\n"
    "       i.observacao AS \"Observação\", i.valor AS \"Valor\",\n"
    "       i.id_apuracao_icms_item, i.id_apuracao_icms, i.origem, i.id_apuracao_icms_item_parcial,\n"
    "       h.efd_gia, h.dief, i.codigo_ajuste, COALESCE(i.automatico, 0) AS automatico\n"
    "  FROM korvo_fis.apuracao_icms_item i\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = i.id_apuracao_icms\n"
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
    " WHERE COALESCE(h.extra_apuracao, 0) = :EXTRA_APURACAO\n"
    "   AND h.tipo = :TIPO AND h.estorno = :ESTORNO\n"
    "   AND COALESCE(i.origem, 'M') NOT IN ('F', 'U')\n"
    "   AND a.codigo_empresa = :CODIGO_EMPRESA\n"
    "   AND i.id_apuracao_icms = :ID_APURACAO\n"
    "/* Clausula WHERE */\n"
    " ORDER BY i.id_apuracao_icms_item\n"
    "/* Clausula ORDER BY */",
    "INSERT INTO korvo_fis.apuracao_icms_item (id_historico_icms, observacao, valor, id_apuracao_icms_item, origem,\n"
    "       id_apuracao_icms, codigo_ajuste)\n"
    "VALUES (:Código, :Observação, :Valor, :ID_APURACAO_ICMS_ITEM, 'M', :ID_APURACAO_ICMS, :CODIGO_AJUSTE)",
    "UPDATE korvo_fis.apuracao_icms_item\n"
    "   SET id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM, id_historico_icms = :Código, observacao = :Observação,\n"
    "       valor = :Valor, codigo_ajuste = :CODIGO_AJUSTE\n"
    " WHERE id_apuracao_icms_item = :OLD_ID_APURACAO_ICMS_ITEM",
    "DELETE FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms_item = :OLD_ID_APURACAO_ICMS_ITEM",
    "korvo_fis.sq_apuracao_icms_item",
    "ID_APURACAO_ICMS_ITEM",
};

const TConsultaAjuste kIpi = {
    "SELECT /*PRG# 8797*/ i.id_historico_ipi AS \"Código\",\n"
    "       h.descricao_fundamentacao_legal AS \"Fundamentação Legal\",\n"
    "       i.observacao AS \"Observação\", i.valor AS \"Valor\",\n"
    "       i.id_apuracao_ipi_item, i.id_apuracao_ipi, i.codigo_ajuste, 0 AS automatico\n"
    "  FROM korvo_fis.apuracao_ipi_item i\n"
    "  JOIN korvo_fis.apuracao_ipi p ON p.id_apuracao_ipi = i.id_apuracao_ipi\n"
    "  JOIN korvo_fis.historico_ipi h ON h.id_historico_ipi = i.id_historico_ipi\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO\n"
    "   AND p.codigo_empresa = :CODIGO_EMPRESA\n"
    "   AND i.id_apuracao_ipi = :ID_APURACAO\n"
    "/* Clausula WHERE */\n"
    " ORDER BY i.id_apuracao_ipi_item\n"
    "/* Clausula ORDER BY */",
    "INSERT INTO korvo_fis.apuracao_ipi_item (id_historico_ipi, observacao, valor, id_apuracao_ipi_item, id_apuracao_ipi)\n"
    "VALUES (:Código, :Observação, :Valor, :ID_APURACAO_IPI_ITEM, :ID_APURACAO_IPI)",
    "UPDATE korvo_fis.apuracao_ipi_item\n"
    "   SET id_historico_ipi = :Código, observacao = :Observação, valor = :Valor\n"
    " WHERE id_apuracao_ipi_item = :OLD_ID_APURACAO_IPI_ITEM",
    "DELETE FROM korvo_fis.apuracao_ipi_item WHERE id_apuracao_ipi_item = :OLD_ID_APURACAO_IPI_ITEM",
    "korvo_fis.sq_apuracao_ipi_item",
    "ID_APURACAO_IPI_ITEM",
};

// An ST entry written before it named its assessment belongs to its ST row's.
const TConsultaAjuste kSt = {
    "SELECT /*PRG# 8797*/ i.id_historico_icms AS \"Código\",\n"
    "       h.descricao_fundamentacao_legal AS \"Fundamentação Legal\",\n"
    "       i.observacao AS \"Observação\", i.valor AS \"Valor\",\n"
    "       i.id_apuracao_icms_st_item, i.id_apuracao_icms_st, a.id_apuracao_icms, i.codigo_ajuste,\n"
    "       COALESCE(i.automatico, 0) AS automatico\n"
    "  FROM korvo_fis.apuracao_icms_st_item i\n"
    "  JOIN korvo_fis.apuracao_icms_st s ON s.id_apuracao_icms_st = i.id_apuracao_icms_st\n"
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = COALESCE(i.id_apuracao_icms, s.id_apuracao_icms)\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO\n"
    "   AND a.codigo_empresa = :CODIGO_EMPRESA\n"
    "   AND s.id_apuracao_icms_st = :ID_APURACAO\n"
    "/* Clausula WHERE */\n"
    " ORDER BY i.id_apuracao_icms_st_item\n"
    "/* Clausula ORDER BY */",
    "INSERT INTO korvo_fis.apuracao_icms_st_item (id_historico_icms, observacao, valor, id_apuracao_icms_st_item,\n"
    "       id_apuracao_icms_st, id_apuracao_icms, codigo_ajuste)\n"
    "VALUES (:Código, :Observação, :Valor, :ID_APURACAO_ICMS_ST_ITEM, :ID_APURACAO_ICMS_ST, :ID_APURACAO_ICMS,\n"
    "        :CODIGO_AJUSTE)",
    "UPDATE korvo_fis.apuracao_icms_st_item\n"
    "   SET id_historico_icms = :Código, observacao = :Observação, valor = :Valor, codigo_ajuste = :CODIGO_AJUSTE,\n"
    "       id_apuracao_icms = :ID_APURACAO_ICMS, id_apuracao_icms_st = :ID_APURACAO_ICMS_ST\n"
    " WHERE id_apuracao_icms_st_item = :OLD_ID_APURACAO_ICMS_ST_ITEM",
    "DELETE FROM korvo_fis.apuracao_icms_st_item WHERE id_apuracao_icms_st_item = :OLD_ID_APURACAO_ICMS_ST_ITEM",
    "korvo_fis.sq_apuracao_icms_st_item",
    "ID_APURACAO_ICMS_ST_ITEM",
};

const TConsultaAjuste kDifal = {
    "SELECT /*PRG# 8797*/ i.id_historico_icms AS \"Código\",\n"
    "       h.descricao_fundamentacao_legal AS \"Fundamentação Legal\",\n"
    "       i.observacao AS \"Observação\", i.valor AS \"Valor\",\n"
    "       i.id_apuracao_difal_item, i.id_apuracao_difal, i.codigo_ajuste, 0 AS automatico\n"
    "  FROM korvo_fis.apuracao_difal_item i\n"
    "  JOIN korvo_fis.apuracao_difal d ON d.id_apuracao_difal = i.id_apuracao_difal\n"
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = d.id_apuracao_icms\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO\n"
    "   AND a.codigo_empresa = :CODIGO_EMPRESA\n"
    "   AND i.id_apuracao_difal = :ID_APURACAO\n"
    "/* Clausula WHERE */\n"
    " ORDER BY i.id_apuracao_difal_item\n"
    "/* Clausula ORDER BY */",
    "INSERT INTO korvo_fis.apuracao_difal_item (id_historico_icms, observacao, valor, id_apuracao_difal_item,\n"
    "       id_apuracao_difal, codigo_ajuste)\n"
    "VALUES (:Código, :Observação, :Valor, :ID_APURACAO_DIFAL_ITEM, :ID_APURACAO_DIFAL, :CODIGO_AJUSTE)",
    "UPDATE korvo_fis.apuracao_difal_item\n"
    "   SET id_apuracao_difal_item = :ID_APURACAO_DIFAL_ITEM, id_historico_icms = :Código, observacao = :Observação,\n"
    "       valor = :Valor, codigo_ajuste = :CODIGO_AJUSTE\n"
    " WHERE id_apuracao_difal_item = :OLD_ID_APURACAO_DIFAL_ITEM",
    "DELETE FROM korvo_fis.apuracao_difal_item WHERE id_apuracao_difal_item = :OLD_ID_APURACAO_DIFAL_ITEM",
    "korvo_fis.sq_apuracao_difal_item",
    "ID_APURACAO_DIFAL_ITEM",
};

const TConsultaAjuste& ConsultaDoTipo(TTipoAjuste t)
{
    switch (t) {
    case TTipoAjuste::ICMS: return kIcms;
    case TTipoAjuste::IPI: return kIpi;
    case TTipoAjuste::ST: return kSt;
    case TTipoAjuste::DIFAL: break;
    }
    return kDifal;
}

// The entries of one amount: the caption decides type, reversal and extra-assessment.
struct TValorAjuste { const char* detalhe; const char* tipo; int estorno; int extra; };
const TValorAjuste kValores[] = {
    {"Outros Débitos", "D", 0, 0},
    {"Estorno de Créditos", "C", 1, 0},
    {"Outros Créditos", "C", 0, 0},
    {"Estorno de Débitos", "D", 1, 0},
    {"Valores recolhidos ou a recolher extra-apuração", "D", 0, 1},
};

TValorAjuste ValorDoDetalhe(const std::string& detalhe)
{
    for (const TValorAjuste& v : kValores)
        if (Contem(detalhe, v.detalhe)) return v;
    return {"", "E", 0, 0};
}

std::string Maiusculas(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// The period row of the period window, when one is open.
Variant IdPeriodoAtual()
{
    if (!F_ApuracaoIcmsIPIDetalhe || !F_ApuracaoIcmsIPIDetalhe->Lista) return Variant();
    TQuery& m = F_ApuracaoIcmsIPIDetalhe->Lista->MainTable;
    if (!m.Active() || m.IsEmpty()) return Variant();
    return m.FieldByName("ID_APURACAO_ICMS").Value();
}

Variant Sequencial(const char* sequencia) { return Variant(static_cast<int64_t>(ProximoSequencial(sequencia))); }

} // namespace

bool TipoAjustePorTexto(const std::string& tipo, TTipoAjuste& resultado)
{
    const std::string t = Maiusculas(tipo);
    if (Contem(t, "ICMS")) resultado = TTipoAjuste::ICMS;
    else if (Contem(t, "IPI")) resultado = TTipoAjuste::IPI;
    else if (Contem(t, "ST")) resultado = TTipoAjuste::ST;
    else if (Contem(t, "DIFAL") || Contem(t, "FCP")) resultado = TTipoAjuste::DIFAL;
    else return false;
    return true;
}

TF_ApuracaoICMSCadHistorico::TF_ApuracaoICMSCadHistorico(QWidget* AOwner, const std::string& Tipo,
                                                         const std::string& Detalhe, int CodigoEmpresa, int IdApuracao,
                                                         int Parcial)
    : TF_EntryGrid5(AOwner, "F_ApuracaoICMSCadHistorico")
{
    if (Tipo.empty()) throw Exception("Campos não foram preenchidos.(Tipo)");
    if (Detalhe.empty()) throw Exception("Campos não foram preenchidos.(Detalhe)");
    if (CodigoEmpresa <= 0) throw Exception("Código da empresa é obrigatório");
    if (IdApuracao <= 0) throw Exception("Id da Apuração é obrigatório");

    vTipo = Maiusculas(Tipo);
    FMainIdApuracaoICMS = 0;
    SetCaption("Detalhes " + Detalhe);
    vDetalhe = Detalhe;
    vCodigoEmpresa = CodigoEmpresa;
    vIdApuracao = IdApuracao;
    vParcial = Parcial;
    if (!TipoAjustePorTexto(vTipo, tipo_))
        throw Exception("Os Tipos de Apuração só podem ser :\"ICMS,ST,IPI,DIFAL\". Por favor verifique!");

    resize(760, 420);
    for (QWidget* w : {static_cast<QWidget*>(B_Localiza), static_cast<QWidget*>(B_Filtro), static_cast<QWidget*>(B_Print)})
        w->hide();
    Imprime1->setVisible(false);

    auto* layout = new QVBoxLayout(Client());
    dbgrid_Pricipal = new TDBGrid(Client(), "dbgrid_Pricipal", DS_MainTable);
    dbgrid_Pricipal->SetColumns({Coluna("Fundamentação Legal", "Fundamentação Legal", true),
                                 Coluna("Observação", "Observação", true),
                                 Coluna("Valor", "Valor", true)});
    dbgrid_Pricipal->SetReadOnly(true);
    dbgrid_Pricipal->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrid_Pricipal->OnDblClick = [this] { dbgrid_PricipalDblClick(); };
    connect(dbgrid_Pricipal->View(), &QAbstractItemView::clicked, this,
            [this] { Application().Guard([this] { dbgrid_PricipalCellClick(); }); });
    // Moving with the keys refreshes the buttons as a click does.
    connect(dbgrid_Pricipal->View()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Application().Guard([this] { dbgrid_PricipalKeyUp(); }); });
    Grid = dbgrid_Pricipal;
    layout->addWidget(dbgrid_Pricipal, 1);

    const TConsultaAjuste& c = ConsultaDoTipo(tipo_);
    MainTable.SQL().SetText(c.select);
    const TValorAjuste v = ValorDoDetalhe(vDetalhe);
    MainTable.ParamByName("CODIGO_EMPRESA").SetInteger(vCodigoEmpresa);
    MainTable.ParamByName("ID_APURACAO").SetInteger(vIdApuracao);
    MainTable.ParamByName("TIPO").SetString(v.tipo);
    MainTable.ParamByName("ESTORNO").SetInteger(v.estorno);
    if (TParam* p = MainTable.Params().FindParam("EXTRA_APURACAO")) p->SetInteger(v.extra);
    UPD_MainTable.InsertSQL.SetText(c.insert);
    UPD_MainTable.ModifySQL.SetText(c.modify);
    UPD_MainTable.DeleteSQL.SetText(c.remove);

    // the amount reads "25,00" in the editor as in the list
    MainTable.SetDisplayFormat("Valor", "#,0.00");
    MainTable.OnNewRecord = [this](TQuery&) { MainTableNewRecord(); };
    MainTable.BeforePost = [this](TQuery&) { MainTableBeforePost(); };
    MainTable.BeforeDelete = [this](TQuery&) { MainTableBeforeDelete(); };
    MainTable.AfterOpen = [this](TQuery&) {
        Ativa_Desativa_Botoes();
        MainTableAfterOpen();
    };
    OnClick(B_Novo, [this] { B_NovoClick(); });
    MainTable.Open();

    F_ApuracaoICMSInserirCadHistorico =
        new TF_ApuracaoICMSInserirCadHistorico(this, vTipo, Detalhe, vCodigoEmpresa, vIdApuracao);
}

TF_ApuracaoICMSCadHistorico::~TF_ApuracaoICMSCadHistorico() { FormDestroy(); }

void TF_ApuracaoICMSCadHistorico::FormDestroy()
{
    delete F_ApuracaoICMSInserirCadHistorico;
    F_ApuracaoICMSInserirCadHistorico = nullptr;
}

void TF_ApuracaoICMSCadHistorico::FormShow()
{
    TF_EntryGrid5::FormShow();
    AtualizaBotoesItemParcial();
}

void TF_ApuracaoICMSCadHistorico::MainTableAfterOpen()
{
    // The display format of the amount column of the grid.
    std::vector<TColumn> cols = dbgrid_Pricipal->Columns();
    for (TColumn& col : cols)
        if (col.FieldName == "Valor") col.DisplayFormat = "#,0.00";
    dbgrid_Pricipal->SetColumns(cols);
}

bool TF_ApuracaoICMSCadHistorico::ApuracaoAberta(int idApuracao, int codigoEmpresa)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT /*PRG# 8797*/ count(*) AS qtde\n"
                    "  FROM korvo_fis.apuracao_icms a\n"
                    " WHERE a.id_apuracao_icms = :id_apuracao_icms\n"
                    "   AND a.codigo_empresa = :codigo_empresa\n"
                    "   AND NULLIF(a.usuario_fechamento, '') IS NOT NULL\n"
                    "   AND a.data_fechamento IS NOT NULL");
    q.ParamByName("id_apuracao_icms").SetInteger(FMainIdApuracaoICMS != 0 ? FMainIdApuracaoICMS : idApuracao);
    q.ParamByName("codigo_empresa").SetInteger(codigoEmpresa);
    q.Open();
    return q.FieldByName("qtde").AsInteger() == 0;
}

bool TF_ApuracaoICMSCadHistorico::RecusaFechada()
{
    if (ApuracaoAberta(vIdApuracao, vCodigoEmpresa)) return false;
    MessageDlg("Apuração já está fechada.", TMsgDlgType::Warning, mbOK);
    return true;
}

void TF_ApuracaoICMSCadHistorico::B_NovoClick()
{
    if (RecusaFechada()) return;
    F_ApuracaoICMSInserirCadHistorico->NovoRegistro(MainTable);
}

void TF_ApuracaoICMSCadHistorico::B_AlteraClick()
{
    if (!MainTable.Active() || MainTable.IsEmpty()) return;
    if (RecusaFechada()) return;
    F_ApuracaoICMSInserirCadHistorico->AlteraRegistro(MainTable);
    AtualizaBotoesItemParcial();
}

void TF_ApuracaoICMSCadHistorico::B_ExcluiClick()
{
    if (!MainTable.Active() || MainTable.IsEmpty()) return;
    if (RecusaFechada()) return;
    if (MainTable.FieldByName("AUTOMATICO").AsInteger() == 1 &&
        MessageDlg("Este registro foi gerado automaticamente pelo processo de apuração. Confirma a exclusão?",
                   TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    int retorno = mrNo;
    F_ApuracaoICMSInserirCadHistorico->ExcluiRegistro(MainTable, true, retorno);
    AtualizaBotoesItemParcial();
}

void TF_ApuracaoICMSCadHistorico::MainTableNewRecord()
{
    const TConsultaAjuste& c = ConsultaDoTipo(tipo_);
    MainTable.FieldByName(c.chave).SetValue(Sequencial(c.sequencia));
    auto periodo = [this] {
        Variant id = IdPeriodoAtual();
        return id.IsNull() ? Variant(vIdApuracao) : id;
    };
    switch (tipo_) {
    case TTipoAjuste::ICMS:
        MainTable.FieldByName("ID_APURACAO_ICMS").SetValue(vParcial != 0 ? Variant(vIdApuracao) : periodo());
        break;
    case TTipoAjuste::IPI:
        MainTable.FieldByName("ID_APURACAO_IPI").SetValue(vParcial != 0 ? Variant(vIdApuracao) : periodo());
        break;
    case TTipoAjuste::ST:
        MainTable.FieldByName("ID_APURACAO_ICMS_ST").SetValue(Variant(vIdApuracao));
        MainTable.FieldByName("ID_APURACAO_ICMS").SetValue(FMainIdApuracaoICMS != 0 ? Variant(FMainIdApuracaoICMS) : periodo());
        break;
    case TTipoAjuste::DIFAL:
        MainTable.FieldByName("ID_APURACAO_DIFAL").SetValue(Variant(vIdApuracao));
        break;
    }
}

void TF_ApuracaoICMSCadHistorico::MainTableBeforePost()
{
    TF_ApuracaoICMSInserirCadHistorico* ed = F_ApuracaoICMSInserirCadHistorico;
    auto foca = [ed](QWidget* w) {
        if (ed && w && w->isEnabled() && w->isVisibleTo(ed)) ed->SetActiveControl(w);
    };
    if (MainTable.FieldByName("Código").IsNull()) {
        MessageDlg("Código é obrigatório.", TMsgDlgType::Warning, mbOK);
        foca(ed ? ed->edt_Codigo : nullptr);
        Abort();
    }
    if (ed && !ed->edtCodAjuste->isHidden() && Trim(MainTable.FieldByName("CODIGO_AJUSTE").AsString()).empty()) {
        MessageDlg("O campo Código Ajuste deve ser preenchido!", TMsgDlgType::Warning, mbOK);
        foca(ed->edtCodAjuste);
        Abort();
    }
    if (tipo_ == TTipoAjuste::ICMS && ed && !ed->PGC_Informacoes->isHidden()) {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT /*PRG# 8797*/ count(*) AS qtde\n"
                        "  FROM korvo_fis.apuracao_icms_item i\n"
                        " WHERE i.id_apuracao_icms = :id_apuracao\n"
                        "   AND i.id_historico_icms = :id_historico_icms\n"
                        "   AND i.id_apuracao_icms_item <> :id_apuracao_icms_item\n"
                        "   AND EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r\n"
                        "                WHERE r.id_apuracao_icms_parcial = i.id_apuracao_icms)");
        q.ParamByName("id_apuracao").SetInteger(vIdApuracao);
        q.ParamByName("id_historico_icms").SetValue(MainTable.FieldByName("Código").Value());
        q.ParamByName("id_apuracao_icms_item").SetValue(MainTable.FieldByName("ID_APURACAO_ICMS_ITEM").Value());
        q.Open();
        if (q.FieldByName("qtde").AsInteger() > 0) {
            std::string historico;
            if (ed->Q_Historico.Active() && !ed->Q_Historico.IsEmpty())
                historico = ed->Q_Historico.FieldByName("Descrição Fundamentação Legal").AsString();
            MessageDlg("Já existe uma apuração parcial com esse Código do Histórico!, Código:" +
                           MainTable.FieldByName("Código").AsString() + ", Histórico: " + historico,
                       TMsgDlgType::Warning, mbOK);
            foca(ed->edt_Codigo);
            Abort();
        }
    }
}

void TF_ApuracaoICMSCadHistorico::MainTableBeforeDelete()
{
    if (tipo_ != TTipoAjuste::ICMS) return;
    TQuery q("Data_Base");
    q.SQL().SetText("DELETE FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms_item_parcial = :id_apuracao_icms_item");
    q.ParamByName("id_apuracao_icms_item").SetValue(MainTable.FieldByName("ID_APURACAO_ICMS_ITEM").Value());
    q.ExecSQL();
}

void TF_ApuracaoICMSCadHistorico::AtualizaBotoesItemParcial()
{
    if (tipo_ == TTipoAjuste::ICMS) AtualizaBotoesIcms();
    // A closed period's entries are shown, not changed: no button offers what would be refused.
    if (!ApuracaoAberta(vIdApuracao, vCodigoEmpresa))
        for (QWidget* b : std::initializer_list<QWidget*>{B_Novo, B_Altera, B_Exclui}) b->setEnabled(false);
    for (auto [acao, botao] : {std::pair{Novo1, B_Novo}, std::pair{Altera1, B_Altera}, std::pair{Exclui1, B_Exclui}})
        if (!botao->isEnabled()) acao->setEnabled(false);
}

void TF_ApuracaoICMSCadHistorico::AtualizaBotoesIcms()
{
    const bool copia = vParcial == 0 && MainTable.Active() && !MainTable.IsEmpty() &&
                       !MainTable.FieldByName("ID_APURACAO_ICMS_ITEM_PARCIAL").IsNull();
    if (copia) {
        HabilitaControles(this, false);
        // The grid stays usable, so that the user can move on to another entry.
        dbgrid_Pricipal->setEnabled(true);
        B_Sair->setEnabled(true);
        Sair1->setEnabled(true);
        B_Altera->setEnabled(true);
        Altera1->setEnabled(true);
        B_Novo->setEnabled(!NO_Insert);
        Novo1->setEnabled(!NO_Insert);
        for (QAction* a : {static_cast<QAction*>(Exclui1), static_cast<QAction*>(Imprime1), static_cast<QAction*>(Filtro1)})
            a->setEnabled(false);
    } else {
        HabilitaControles(this, true);
        // The user's rights and an empty list still decide new, change and delete.
        Ativa_Desativa_Botoes();
        Imprime1->setEnabled(true);
        Filtro1->setEnabled(true);
    }
}

} // namespace korvo

/*
 * Lists the assessment periods of one chosen company and supplies the defaults, checks and SQL
 * with which they are stored. The combo box moves the cursor of QryEmpresa; its scroll handler
 * reopens MainTable, and MainTableBeforeOpen passes the selected company as the parameter. Adding,
 * changing and deleting are handed to the period window Detalhe, which works on this same
 * MainTable, so its edits run through the event handlers here. On an insert the new-record handler
 * must set the dates before the after-insert handler reads them, and every post goes through
 * MainTableBeforePost, which aborts when a rule fails.
 */
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoComum.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvo {

// Points at the period window owned by the list window created last. FormCreate sets it and the
// destructor clears it, so it is null while no list window exists.
TF_ApuracaoIcmsIPIDetalhe* F_ApuracaoIcmsIPIDetalhe = nullptr;

namespace {

// The period row's columns that the list writes back (update); the insert
// leaves out the accounting account.
const char* const kColunasGravadas[] = {
    "id_apuracao_icms", "codigo_empresa", "tipo", "data_inicial", "data_final", "ano", "mes", "uf",
    "tipo_escrituracao", "numero_recibo_anterior", "valor_saida", "valor_entrada", "valor_saida_subst",
    "valor_entrada_subst", "estorno_credito", "estorno_debito", "saldo_credor_periodo_anterior", "deducao",
    "total_debito", "total_credito", "saldo_devedor", "imposto_recolher", "saldo_credor_transportar",
    "id_tabela_obrigacao_icms", "codigo_receita_efd", "data_vencimento_recolher", "nome_contador",
    "cpf_contador", "crc_contador", "id_entidade_escritorio", "atividade_preponderante", "efd_clas_estab_ind",
    "gera_bloco_1400", "gera_bloco_k", "bloco_k_completo", "tipo_doc_bloco_k", "utiliza_data_averbacao_1100",
    "considera_nota_cancelada_1100", "gera_registro_c197", "saida_credito_registro_e110", "saida_registro_e111",
    "devolucao_saida_debito_e110", "devolucao_saida_credito_e110", "devolucao_saida_e111", "id_historico_icms",
    "codigo_conta_contabil", "usuario_apuracao", "data_apuracao", "usuario_fechamento", "data_fechamento",
    "usuario_geracao_efd", "data_geracao_efd", "usuario_geracao_sintegra", "data_geracao_sintegra",
    "usuario_geracao_gia", "data_geracao_gia", "usuario_geracao_dma", "data_geracao_dma", "usuario_geracao_dime",
    "data_geracao_dime", "usuario_geracao_pgvat", "data_geracao_pgvat", "usuario_geracao_dief",
    "data_geracao_dief"};

// Read with the row, written only by the DIEF window.
const char* const kColunasDief[] = {
    "tipo_declaracao_dief", "tipo_tributacao_imposto_dief", "tipo_contribuinte_dief",
    "forma_tributacao_imposto_dief", "troca_municipio_dief", "nome_contador_dief", "cpf_contador_dief",
    "crc_contador_dief", "email_contador_dief", "telefone_contador_dief", "uf_contador_dief",
    "gera_dados_ano_anterior"};

// The layout codes of a period, by its start date (%s), as the server keeps them.
const char* const kVersoesLeiaute[][2] = {
    {"versao_efd", "substr(pkg_apuracao_icms.buscaversaoefdfiscal(%s), 1, 3)"},
    {"versao_pgvat", "substr(pkg_apuracao_icms.buscaversaopgvat(%s), 1, 3)"},
    {"versao_dief", "substr(pkg_apuracao_icms.buscaversaodief(date_trunc('day', %s)), 1, 8)"}};

// What the company's settings give every period row, as the files take them:
// no profile is written "B", no 1010 choice is "Não".
const char* const kColunasEmpresa[][2] = {
    {"perfil_efd", "COALESCE(NULLIF(btrim(e.perfil_efd), ''), 'B')"},
    {"gera_bloco_1010_efd_fiscal", "e.gera_bloco_1010_efd_fiscal"},
    {"gera_bloco_1010", "CASE WHEN e.gera_bloco_1010_efd_fiscal = 1 THEN 'Sim' ELSE 'Não' END"}};

// Each column ends in a comma and a newline, so the text fits in the middle of a select list; a
// caller that puts it last must cut the comma. The expressions need korvo_fis.empresa under the
// alias e.
std::string ColunasEmpresa()
{
    std::string s;
    for (const auto& c : kColunasEmpresa) s += std::string("       ") + c[1] + " AS " + c[0] + ",\n";
    return s;
}

// Puts the date expression in place of the first %s only, so a template must hold exactly one.
// With "a.data_inicial" the first template becomes
// substr(pkg_apuracao_icms.buscaversaoefdfiscal(a.data_inicial), 1, 3).
std::string VersaoLeiaute(const char* expressao, const std::string& inicio)
{
    std::string s = expressao;
    const size_t at = s.find("%s");
    return s.replace(at, 2, inicio);
}

// The company is an inner join and gives settings to each row, while office, obligation and
// history are left joins, so a period without them is still listed. Periods that appear as the
// partial side of relacionamento_apuracao_icms are left out. The joined columns are for reading:
// MontaAtualizacoes does not write them.
std::string MainTableSql()
{
    std::string s = "SELECT /*PRG# 8794*/\n";
    for (const char* c : kColunasGravadas) s += std::string("       a.") + c + ",\n";
    for (const char* c : kColunasDief) s += std::string("       a.") + c + ",\n";
    s += "       ent.nome,\n"
         "       t.codigo_obrigacao, t.descricao AS descricao_obrigacao_icms,\n";
    s += ColunasEmpresa();
    for (const auto& v : kVersoesLeiaute) s += "       " + VersaoLeiaute(v[1], "a.data_inicial") + " AS " + v[0] + ",\n";
    s += "       h.descricao AS descricao_historico_icms,\n"
         "       COALESCE(e.gera_registro_c197_pcat66, 0) AS gera_registro_c197_pcat66,\n"
         "       COALESCE(e.gera_registro_d197_pcat66, 0) AS gera_registro_d197_pcat66\n"
         "  FROM korvo_fis.apuracao_icms a\n"
         "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n"
         "  LEFT JOIN korvo_ven.entidade ent ON ent.codigo_entidade = a.id_entidade_escritorio\n"
         "  LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = a.id_tabela_obrigacao_icms\n"
         "  LEFT JOIN korvo_fis.historico_icms h ON h.id_historico_icms = a.id_historico_icms\n"
         " WHERE a.codigo_empresa = :codigo_empresa\n"
         "   AND a.tipo = 'P'\n"
         "   AND a.id_apuracao_icms NOT IN (SELECT r.id_apuracao_icms_parcial\n"
         "                                    FROM korvo_fis.relacionamento_apuracao_icms r)\n"
         "/* Clausula WHERE */\n"
         " ORDER BY a.data_inicial DESC\n"
         "/* Clausula ORDER BY */";
    return s;
}

// Derives the three statements from kColunasGravadas, so a column added there must also exist in
// the table and in the select. A column such as "uf" becomes "uf = :uf" in the update and ":uf" in
// the insert values.
void MontaAtualizacoes(TUpdateSQL& upd)
{
    std::string sets, cols, vals;
    for (const char* c : kColunasGravadas) {
        std::string col = c;
        // The key is not reassigned; the update finds its row by the value held before the edit,
        // through the OLD_ parameter.
        if (col == "id_apuracao_icms") continue;
        if (!sets.empty()) sets += ",\n       ";
        sets += col + " = :" + col;
    }
    for (const char* c : kColunasGravadas) {
        std::string col = c;
        // The separator depends on whether cols is empty, and cols and vals grow together, so
        // names and parameters stay paired even with a column skipped.
        if (col == "codigo_conta_contabil") continue;
        if (!cols.empty()) { cols += ", "; vals += ", "; }
        cols += col;
        vals += ":" + col;
    }
    upd.ModifySQL.SetText("UPDATE korvo_fis.apuracao_icms\n   SET " + sets +
                          "\n WHERE id_apuracao_icms = :OLD_id_apuracao_icms");
    upd.InsertSQL.SetText("INSERT INTO korvo_fis.apuracao_icms (" + cols + ")\nVALUES (" + vals + ")");
    upd.DeleteSQL.SetText("DELETE FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = :OLD_id_apuracao_icms");
}

// Companies that share tax number, state registration, person type and state become one row,
// represented by the smallest code. Companies 3 and 7 alike in all four give code 3, qtde_cgc 2
// and lista_empresa "3,7". The permission is tested for the representing code, not for the others
// in the group.
const char* kEmpresasSql =
    "SELECT g.codigo_empresa,\n"
    "       '(' || to_char(g.codigo_empresa, 'FM09') || ') ' || e.razao_social AS razao,\n"
    "       substr('(' || CASE WHEN e.tipo_pessoa = 'F' THEN 'CPF' ELSE 'CNPJ' END || ': ' ||\n"
    "              COALESCE(korvo.formata_cnpj(e.cgc), '') || ', IE: ' ||\n"
    "              COALESCE(korvo.formata_rg_inscricao(e.inscricao_estadual, e.tipo_pessoa, e.uf), '') ||\n"
    "              ') ' || e.razao_social, 1, 150) AS razao_social,\n"
    "       e.uf, e.versao_pref, e.tipo_pessoa,\n"
    "       substr(korvo.formata_cnpj(e.cgc), 1, 22) AS cgc,\n"
    "       korvo.formata_rg_inscricao(e.inscricao_estadual, e.tipo_pessoa, e.uf) AS ie,\n"
    "       rtrim(rpad(COALESCE(substr(korvo.formata_cnpj(e.cgc), 1, 22), '') || ' / ' ||\n"
    "             COALESCE(korvo.formata_rg_inscricao(e.inscricao_estadual, e.tipo_pessoa, e.uf), ''), 50)) AS cgc_ie,\n"
    "       e.data_vigencia_bloco_k, g.qtde_cgc, substr(g.lista_empresa, 1, 60) AS lista_empresa\n"
    "  FROM (SELECT min(x.codigo_empresa) AS codigo_empresa, count(*) AS qtde_cgc,\n"
    "               string_agg(DISTINCT x.codigo_empresa::text, ',') AS lista_empresa\n"
    "          FROM korvo_fis.empresa x\n"
    "         GROUP BY btrim(x.cgc), btrim(x.inscricao_estadual), x.tipo_pessoa, x.uf) g\n"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = g.codigo_empresa\n"
    " WHERE korvo.permissao_empresa(g.codigo_empresa) = 1\n"
    " ORDER BY razao";

// The latest principal period of the company (first row only).
const char* kUltimoPeriodoSql =
    "SELECT /*PRG# 8794*/ a.data_inicial, a.atividade_preponderante, a.nome_contador, a.cpf_contador,\n"
    "       a.crc_contador, a.id_entidade_escritorio, a.gera_registro_c197, a.saida_credito_registro_e110,\n"
    "       a.saida_registro_e111, a.devolucao_saida_debito_e110, a.devolucao_saida_credito_e110,\n"
    "       a.id_historico_icms, h.descricao AS descricao_historico_icms, a.devolucao_saida_e111,\n"
    "       a.gera_bloco_1400, ent.nome AS nome_escritorio\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    "  LEFT JOIN korvo_fis.historico_icms h ON h.id_historico_icms = a.id_historico_icms\n"
    "  LEFT JOIN korvo_ven.entidade ent ON ent.id_entidade = a.id_entidade_escritorio\n"
    " WHERE a.codigo_empresa = :codigo_empresa AND a.tipo = 'P'\n"
    " ORDER BY a.data_inicial DESC\n"
    " LIMIT 1";

// A refused save warns.
void Recusa(const std::string& texto) { MessageDlg(texto, TMsgDlgType::Warning, mbOK); }
void Adverte(const std::string& texto) { MessageDlg(texto, TMsgDlgType::Warning, mbOK); }

// A control on a tab page that is not showing counts as not visible and gets no focus, so the
// caller has to bring its page forward first.
void Foca(QWidget* w)
{
    if (w && w->isEnabled() && w->isVisible()) w->setFocus();
}

} // namespace

TF_ApuracaoIcmsIPI::TF_ApuracaoIcmsIPI(QWidget* owner) : TF_EntryGrid5(owner, "F_ApuracaoIcmsIPI")
{
    SetCaption("Apuração ICMS e IPI");
    resize(900, 600);
    // The refresh button is hidden but still in use: B_NovoClick presses it from code to reload
    // the list.
    for (QWidget* w : {static_cast<QWidget*>(B_Localiza), static_cast<QWidget*>(B_Filtro), static_cast<QWidget*>(B_Print)})
        w->hide();
    Filtro1->setVisible(false);
    Imprime1->setVisible(false);

    DsEmpresa = new TDataSource(this, "DsEmpresa", &QryEmpresa);
    auto* layout = new QVBoxLayout(Client());
    auto* linha = new QHBoxLayout;
    auto* rotulo = new QLabel(QString::fromUtf8("Empresa"), Client());
    cmbEmpresa = new QComboBox(Client());
    cmbEmpresa->setObjectName("cmbEmpresa");
    OpensBelow(cmbEmpresa);
    linha->addWidget(rotulo);
    linha->addWidget(cmbEmpresa, 1);
    layout->addLayout(linha);
    cxGrid1 = new TDBGrid(Client(), "cxGrid1", DS_MainTable);
    cxGrid1->SetColumns({
        Coluna("ID_APURACAO_ICMS", "Código"),
        Coluna("VERSAO_EFD", "Versão EFD"),
        Coluna("DATA_INICIAL", "Data Inicial"),
        Coluna("DATA_FINAL", "Data Final"),
        Coluna("DATA_FECHAMENTO", "Data Fechamento"),
        Coluna("USUARIO_FECHAMENTO", "Usuário Fechamento"),
    });
    cxGrid1->SetReadOnly(true);
    // Goes through the button, so a double click takes the same path as pressing it.
    cxGrid1->OnDblClick = [this] { B_Altera->Click(); };
    cxGrid1->OnTitleClick = [this](const TColumn& c) { CliqueTituloCxGrid(*cxGrid1, c); };
    Grid = cxGrid1;
    layout->addWidget(cxGrid1, 1);

    QryEmpresa.SQL().SetText(kEmpresasSql);
    QryEmpresa.AfterScroll = [this](TQuery&) { QryEmpresaAfterScroll(); };
    // The activated signal is sent for a choice by the user, not for setCurrentIndex, so setting
    // the combo from code does not move the company cursor.
    connect(cmbEmpresa, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { Application().Guard([this, i] { EmpresaEscolhida(i); }); });

    MainTable.SQL().SetText(MainTableSql());
    MontaAtualizacoes(UPD_MainTable);
    MainTable.BeforeOpen = [this](TQuery& q) { MainTableBeforeOpen(q); };
    // MainTableAfterInsert looks up the layout codes by the start date that this handler fills in,
    // so it depends on this one having run first.
    MainTable.OnNewRecord = [this](TQuery&) { MainTableNewRecord(); };
    MainTable.AfterInsert = [this](TQuery&) { MainTableAfterInsert(); };
    MainTable.BeforePost = [this](TQuery&) { MainTableBeforePost(); };
    MainTable.AfterPost = [this](TQuery&) { MainTableAfterPost(); };
    MainTable.BeforeDelete = [this](TQuery&) { MainTableBeforeDelete(); };

    // The base wires its own refresh; this window's refresh also reopens the list.
    QObject::disconnect(B_Localiza, nullptr, nullptr, nullptr);
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
    OnClick(B_Novo, [this] { B_NovoClick(); });
    // Comes last because it opens the company query: the SQL texts and the handlers that load the
    // periods must already be in place by then.
    FormCreate();
}

TF_ApuracaoIcmsIPI::~TF_ApuracaoIcmsIPI()
{
    // The period window uses MainTable; it goes first.
    delete Detalhe;
    // Another list window may have replaced the global pointer since; then it is left alone.
    if (F_ApuracaoIcmsIPIDetalhe == Detalhe) F_ApuracaoIcmsIPIDetalhe = nullptr;
    Detalhe = nullptr;
    // The handlers capture this window, so they are removed before the queries are torn down, when
    // a late scroll or open would reach a window already being destroyed.
    QryEmpresa.AfterScroll = nullptr;
    MainTable.BeforeOpen = nullptr;
}

void TF_ApuracaoIcmsIPI::FormCreate()
{
    QryEmpresa.Close();
    QryEmpresa.Open();
    PreencheEmpresas();
    Detalhe = new TF_ApuracaoIcmsIPIDetalhe(this);
    F_ApuracaoIcmsIPIDetalhe = Detalhe;
}

// Fills the combo in query order, so that item i stands for record i + 1; EmpresaEscolhida and
// FormShow rely on this match. Sorting or filtering the items alone would select the wrong
// company.
void TF_ApuracaoIcmsIPI::PreencheEmpresas()
{
    filling_ = true;
    cmbEmpresa->clear();
    if (QryEmpresa.Active()) {
        TField& nome = QryEmpresa.FieldByName("RAZAO_SOCIAL");
        // Reads the cells by row number instead of moving the cursor, which would fire the scroll
        // handler and reload the periods for each company.
        for (int r = 0; r < QryEmpresa.RowCount(); ++r)
            cmbEmpresa->addItem(QString::fromStdString(QryEmpresa.Cell(r, nome.Index()).AsString()));
        cmbEmpresa->setCurrentIndex(QryEmpresa.IsEmpty() ? -1 : QryEmpresa.RecNo() - 1);
    }
    filling_ = false;
}

// Turns the zero-based item into the one-based record: item 2 moves to record 3. The periods
// follow from the scroll handler, not from here. An index of -1, or one beyond the rows, is
// ignored.
void TF_ApuracaoIcmsIPI::EmpresaEscolhida(int index)
{
    if (filling_ || index < 0 || !QryEmpresa.Active() || index >= QryEmpresa.RowCount()) return;
    QryEmpresa.MoveTo(index + 1);
}

// Gives a null Variant when the query is closed or has no rows; B_NovoClick tests for that before
// it starts a period.
Variant TF_ApuracaoIcmsIPI::EmpresaSelecionada() const
{
    auto& q = const_cast<TQuery&>(QryEmpresa);
    if (!q.Active() || q.IsEmpty()) return Variant();
    return q.FieldByName("CODIGO_EMPRESA").Value();
}

void TF_ApuracaoIcmsIPI::FormShow()
{
    TF_EntryGrid5::FormShow();
    setWindowState(windowState() | Qt::WindowMaximized);
    filling_ = true;
    // Sets the combo again from the cursor, with filling_ raised so that a change of index is not
    // taken for a choice.
    cmbEmpresa->setCurrentIndex(QryEmpresa.Active() && !QryEmpresa.IsEmpty() ? QryEmpresa.RecNo() - 1 : -1);
    filling_ = false;
}

// Runs at each open, so closing and opening MainTable is enough to switch company. A null company
// matches no row in the SQL comparison and leaves the list empty.
void TF_ApuracaoIcmsIPI::MainTableBeforeOpen(TQuery& q)
{
    q.ParamByName("codigo_empresa").SetValue(EmpresaSelecionada());
}

// Skips the reload when the current period already belongs to the selected company, which keeps
// the position in the list. An empty list has no row to compare and is always reopened.
void TF_ApuracaoIcmsIPI::QryEmpresaAfterScroll()
{
    if (MainTable.Active() && !MainTable.IsEmpty() &&
        MainTable.FieldByName("CODIGO_EMPRESA").AsString() == EmpresaSelecionada().AsString())
        return;
    MainTable.Close();
    MainTable.Open();
}

void TF_ApuracaoIcmsIPI::B_NovoClick()
{
    // Without a company there is nothing a period could belong to.
    if (EmpresaSelecionada().IsNull()) {
        Adverte("É necessário informar a empresa!");
        return;
    }
    Detalhe->NovoRegistro(MainTable);
    // Reloads after the period window returns, so that the list shows the row as the server has
    // it, with the joined names and its place in the date order.
    B_Localiza->click();
}

void TF_ApuracaoIcmsIPI::B_AlteraClick()
{
    TF_EntryGrid5::B_AlteraClick();
    Detalhe->AlteraRegistro(MainTable);
}

void TF_ApuracaoIcmsIPI::B_ExcluiClick()
{
    TF_EntryGrid5::B_ExcluiClick();
    Detalhe->ExcluiRegistro(MainTable);
}

void TF_ApuracaoIcmsIPI::B_LocalizaClick()
{
    TF_EntryGrid5::B_LocalizaClick();
    MainTable.Close();
    MainTable.Open();
}

// Proposes the month for a new period: the server's current month if it is free, otherwise the
// month after the latest period's start. With March current and already taken, and the latest
// period starting on 1 May, the result is 1 June.
TDateTime TF_ApuracaoIcmsIPI::BuscaPeriodoCadastrar(const Variant& codigoEmpresa)
{
    TDateTime agora = DataHoraServidor();
    if (VerificaSeDataDisponivel(codigoEmpresa, agora)) return agora;
    TQuery q("Data_Base");
    q.SQL().SetText(kUltimoPeriodoSql);
    q.ParamByName("codigo_empresa").SetValue(codigoEmpresa);
    q.Open();
    // An occupied month implies a stored period, so this is reached only if the periods vanish
    // between the two queries.
    if (q.IsEmpty()) return agora;
    return IncMonth(q.FieldByName("DATA_INICIAL").AsDateTime(), 1);
}

// Tests the whole calendar month around the date, whatever the day: 15 February 2024 checks the
// 1st to the 29th. Only rows of type 'P' count, including those the list leaves out as partial, so
// a month can be taken without showing in the grid.
bool TF_ApuracaoIcmsIPI::VerificaSeDataDisponivel(const Variant& codigoEmpresa, TDateTime data)
{
    TDateParts p = DecodeDate(data);
    TDateTime primeiro = EncodeDate(p.year, p.month, 1);
    TDateTime ultimo = EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month));
    TQuery q("Data_Base");
    // The first two tests catch a period that covers an end of the month, such as January to March
    // against February. The last two catch one lying inside it, such as the 10th to the 20th.
    q.SQL().SetText("SELECT /*PRG# 8794*/ count(1) AS total\n"
                    "  FROM korvo_fis.apuracao_icms a\n"
                    " WHERE a.codigo_empresa = :codigo_empresa AND a.tipo = 'P'\n"
                    "   AND (CAST(:primeiro AS timestamp) BETWEEN a.data_inicial AND a.data_final\n"
                    "     OR CAST(:ultimo AS timestamp) BETWEEN a.data_inicial AND a.data_final\n"
                    "     OR a.data_inicial BETWEEN :primeiro AND :ultimo\n"
                    "     OR a.data_final BETWEEN :primeiro AND :ultimo)");
    q.ParamByName("codigo_empresa").SetValue(codigoEmpresa);
    q.ParamByName("primeiro").SetDate(primeiro);
    q.ParamByName("ultimo").SetDate(ultimo);
    q.Open();
    return q.FieldByName("TOTAL").AsInteger() == 0;
}

// Gives the row its key, company, zero amounts and dates before the user sees it. The key is drawn
// from the sequence here and not at the post, so it is already known while the period is being
// edited.
void TF_ApuracaoIcmsIPI::MainTableNewRecord()
{
    if (!MainTable.Editing()) return;
    auto set = [this](const char* nome, const Variant& v) { MainTable.FieldByName(nome).SetValue(v); };
    Variant empresa = EmpresaSelecionada();
    set("CODIGO_EMPRESA", empresa);
    set("ID_APURACAO_ICMS", Variant(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_APURACAO_ICMS"))));
    for (const char* c : {"VALOR_SAIDA_SUBST", "VALOR_ENTRADA_SUBST", "ESTORNO_CREDITO", "ESTORNO_DEBITO",
                          "SALDO_CREDOR_PERIODO_ANTERIOR", "DEDUCAO", "IMPOSTO_RECOLHER", "SALDO_CREDOR_TRANSPORTAR",
                          "VALOR_SAIDA", "VALOR_ENTRADA", "TOTAL_DEBITO", "TOTAL_CREDITO", "TIPO_ESCRITURACAO",
                          "SALDO_DEVEDOR", "ATIVIDADE_PREPONDERANTE"})
        set(c, Variant(0));
    set("TIPO", Variant("P"));
    // Only year and month of the proposed date are used, so the period always spans a full month:
    // any day in April gives the 1st to the 30th.
    TDateParts d = DecodeDate(BuscaPeriodoCadastrar(empresa));
    set("DATA_INICIAL", Variant(EncodeDate(d.year, d.month, 1)));
    set("DATA_FINAL", Variant(EncodeDate(d.year, d.month, DaysInMonth(d.year, d.month))));
}

// Works in layers: fixed defaults first, then the company's settings, then the choices of the
// latest period, which overwrite the defaults. The order matters, since a default set after the
// copy would undo what the company last used.
void TF_ApuracaoIcmsIPI::MainTableAfterInsert()
{
    if (MainTable.State() != TDataSetState::dsInsert) return;
    auto set = [this](const char* nome, const Variant& v) { MainTable.FieldByName(nome).SetValue(v); };
    Variant empresa = EmpresaSelecionada();
    // This flag comes from the company's settings and is not among the columns copied from the
    // latest period below.
    Variant bloco1400 = BuscaValor("KORVO_FIS.EMPRESA", "GERA_BLOCO_1400", "CODIGO_EMPRESA", "", empresa);
    set("GERA_BLOCO_1400", Variant(bloco1400.AsString()));
    for (const char* c : {"GERA_BLOCO_K", "BLOCO_K_COMPLETO", "TIPO_DOC_BLOCO_K", "UTILIZA_DATA_AVERBACAO_1100",
                          "CONSIDERA_NOTA_CANCELADA_1100", "SAIDA_REGISTRO_E111"})
        set(c, Variant(0));
    set("EFD_CLAS_ESTAB_IND", Variant());
    // These defaults of 1 last only for a company's first period; later ones take over the latest
    // period's values, even a 0.
    for (const char* c : {"GERA_REGISTRO_C197", "SAIDA_CREDITO_REGISTRO_E110", "DEVOLUCAO_SAIDA_DEBITO_E110",
                          "DEVOLUCAO_SAIDA_CREDITO_E110", "DEVOLUCAO_SAIDA_E111"})
        set(c, Variant(1));
    set("CODIGO_EMPRESA", empresa);
    // the new row shows at once what it will hold: its month's layout, the profile and the 1010 choice
    LeVersoesLeiaute();
    {
        TQuery e("Data_Base");
        std::string colunas = ColunasEmpresa();
        // The text ends in a comma and a newline, so cutting from two before the end removes both;
        // FROM could not follow the comma.
        colunas.erase(colunas.size() - 2);  // the last comma
        e.SQL().SetText("SELECT /*PRG# 8794*/\n" + colunas + "\n  FROM korvo_fis.empresa e WHERE e.codigo_empresa = :codigo_empresa");
        e.ParamByName("codigo_empresa").SetValue(empresa);
        e.Open();
        for (const auto& c : kColunasEmpresa) set(c[0], e.IsEmpty() ? Variant() : e.FieldByName(c[0]).Value());
    }

    TQuery q("Data_Base");
    q.SQL().SetText(kUltimoPeriodoSql);
    q.ParamByName("codigo_empresa").SetValue(empresa);
    q.Open();
    if (q.IsEmpty()) return;
    for (const char* c : {"ATIVIDADE_PREPONDERANTE", "NOME_CONTADOR", "CPF_CONTADOR", "CRC_CONTADOR",
                          "GERA_REGISTRO_C197", "SAIDA_CREDITO_REGISTRO_E110", "SAIDA_REGISTRO_E111",
                          "DEVOLUCAO_SAIDA_DEBITO_E110", "DEVOLUCAO_SAIDA_CREDITO_E110", "DEVOLUCAO_SAIDA_E111"})
        set(c, q.FieldByName(c).Value());
    // A null or zero code means no office, and then neither the code nor the name is touched. The
    // name is set by hand because the join that supplies it only runs when the list is read.
    if (q.FieldByName("ID_ENTIDADE_ESCRITORIO").AsLargeInt() != 0) {
        // the office's name beside its code, as typing the code shows it
        set("ID_ENTIDADE_ESCRITORIO", q.FieldByName("ID_ENTIDADE_ESCRITORIO").Value());
        set("NOME", q.FieldByName("NOME_ESCRITORIO").Value());
    }
    if (q.FieldByName("ID_HISTORICO_ICMS").AsLargeInt() != 0) {
        set("ID_HISTORICO_ICMS", q.FieldByName("ID_HISTORICO_ICMS").Value());
        set("DESCRICAO_HISTORICO_ICMS", q.FieldByName("DESCRICAO_HISTORICO_ICMS").Value());
    }
}

// Reads the layout codes for the row's start date in one query and puts them into the row. They
// are calculated columns that are not stored, so they have to be fetched again whenever the date
// may have changed.
void TF_ApuracaoIcmsIPI::LeVersoesLeiaute()
{
    TField& inicio = MainTable.FieldByName("DATA_INICIAL");
    TQuery q("Data_Base");
    std::string colunas;
    for (const auto& v : kVersoesLeiaute)
        colunas += (colunas.empty() ? "" : ", ") + VersaoLeiaute(v[1], "CAST(:data_inicial AS timestamp)") + " AS " + v[0];
    q.SQL().SetText("SELECT " + colunas);
    q.ParamByName("data_inicial").SetValue(inicio.Value());
    // Without a start date the query stays closed and the loop below sets the codes to null
    // instead of leaving those of an earlier date.
    if (!inicio.IsNull()) q.Open();
    for (const auto& v : kVersoesLeiaute) {
        TField& f = MainTable.FieldByName(v[0]);
        const Variant lido = q.Active() ? q.FieldByName(v[0]).Value() : Variant();
        // Writes only a code that differs, so a row whose month did not change keeps its fields
        // untouched.
        if (!(f.Value() == lido)) f.SetValue(lido);
    }
}

// Completes the derived fields, then checks the rules one by one; the first that fails shows its
// message and Abort stops the post. Fields already filled in by then keep their new values in the
// row being edited.
void TF_ApuracaoIcmsIPI::MainTableBeforePost()
{
    TField& inicio = MainTable.FieldByName("DATA_INICIAL");
    // Year and month are stored columns that follow the start date: 1 March 2024 gives ANO 2024
    // and MES 3. Setting them here keeps them in step when the date is edited.
    if (!inicio.IsNull()) {
        TDateParts p = DecodeDate(inicio.AsDateTime());
        MainTable.FieldByName("ANO").SetValue(Variant(p.year));
        MainTable.FieldByName("MES").SetValue(Variant(p.month));
    }
    // a new period, or one whose start moved, has the codes of its month before its rules read them
    LeVersoesLeiaute();
    TF_ApuracaoIcmsIPIDetalhe* d = Detalhe;
    d->rgpAtividadeClick();
    TField& classificacao = MainTable.FieldByName("EFD_CLAS_ESTAB_IND");
    TField& atividade = MainTable.FieldByName("ATIVIDADE_PREPONDERANTE");
    // The classification belongs to activity 0 only, so another activity clears it silently. With
    // activity 0 it is required just when the layout code is "014"; under other codes a blank one
    // passes.
    if (!classificacao.IsNull() && atividade.AsInteger() != 0) {
        classificacao.Clear();
    } else if (atividade.AsInteger() == 0 && MainTable.FieldByName("VERSAO_EFD").AsString() == "014" &&
               classificacao.IsNull()) {
        Recusa("A Classificação Estabecimento não foi informada. Por favor verifique!");
        Foca(d->cmbClassificacaoEstabelecimento);
        Abort();
    }

    TField& escritorio = MainTable.FieldByName("ID_ENTIDADE_ESCRITORIO");
    // The office is optional, but one that is filled in must be a supplier with status 'A'; an
    // inactive supplier is refused like an unknown one.
    if (!escritorio.IsNull()) {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT /*PRG# 8794*/ f.id_entidade FROM korvo_mat.fornecedor f\n"
                        " WHERE f.situacao = 'A' AND f.id_entidade = :id_entidade");
        q.ParamByName("id_entidade").SetValue(escritorio.Value());
        q.Open();
        if (q.IsEmpty()) {
            Recusa("Escritório de Contabilidade não cadastrado como fornecedor. Por favor verifique!");
            Foca(d->edtEscritorioContabilidade);
            Abort();
        }
    }

    // Checked on insert only, because an existing period would find its own stored row in the
    // month and could not be saved.
    if (MainTable.State() == TDataSetState::dsInsert &&
        !VerificaSeDataDisponivel(MainTable.FieldByName("CODIGO_EMPRESA").Value(), inicio.AsDateTime())) {
        Recusa("Existem apurações no período informado, Verifique!");
        Abort();
    }

    if (MainTable.FieldByName("CRC_CONTADOR").AsString().empty()) {
        Recusa("É obrigatório informar o crc do contador! Verifique!");
        Foca(d->DBEdit4);
        Abort();
    }

    // Takes the value from the check box, which replaces the 0 set on insert or the value read
    // with the row.
    MainTable.FieldByName("GERA_BLOCO_K").SetValue(Variant(d->chkGeraBlocoK->isChecked() ? 1 : 0));

    // The history is needed only when both flags are 1, and is not checked otherwise. Both start
    // as 1 on a company's first period, so that period needs one unless a flag is turned off.
    if (MainTable.FieldByName("DEVOLUCAO_SAIDA_DEBITO_E110").AsInteger() == 1 &&
        MainTable.FieldByName("DEVOLUCAO_SAIDA_CREDITO_E110").AsInteger() == 1) {
        std::string historico = Trim(MainTable.FieldByName("ID_HISTORICO_ICMS").AsString());
        if (historico.empty()) {
            Adverte("O Histórico da Devoluções de Saída deve ser informado.");
            // The page must be showing before Foca, which ignores a control that is not visible.
            d->PageControl1->SetActivePage(d->TbsParametros);
            Foca(d->DBEdt_HistoricoDevolucaoSaida);
            Abort();
        }
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT h.id_historico_icms, h.descricao, h.codigo_subitem, h.descricao_fundamentacao_legal,\n"
                        "       h.tipo, h.estorno\n"
                        "  FROM korvo_fis.historico_icms h WHERE h.id_historico_icms = :id_historico_icms");
        q.ParamByName("id_historico_icms").SetValue(MainTable.FieldByName("ID_HISTORICO_ICMS").Value());
        q.Open();
        if (q.IsEmpty()) {
            Adverte("Código Histórico " + historico + " inválido ou não cadastrado.");
            Abort();
        }
        std::string descricao = q.FieldByName("DESCRICAO").AsString();
        // Must be a debit history, and the next test refuses any with a reversal code above 0:
        // type "D" with ESTORNO 0 passes, with 1 it does not.
        if (q.FieldByName("TIPO").AsString() != "D") {
            Adverte("Atenção! O Histórico \"" + descricao + "\" Não é do tipo \"Débito\".");
            Abort();
        }
        if (q.FieldByName("ESTORNO").AsInteger() > 0) {
            Adverte("Atenção! O Histórico \"" + descricao + "\" Não pode ser do tipo \"Estorno\".");
            Abort();
        }
        // Refreshes the joined description for display only; it is not one of the written columns.
        MainTable.FieldByName("DESCRICAO_HISTORICO_ICMS").SetValue(Variant(descricao));
    }
}

// The state rows of the period window are saved here, after the period's own row, so a failure in
// them comes when the period has already been posted.
void TF_ApuracaoIcmsIPI::MainTableAfterPost()
{
    Ativa_Desativa_Botoes();
    TQuery& st = Detalhe->Q_ResumoIcmsST;
    try {
        if (st.Active() && st.Editing()) st.Post();
    } catch (const EPagamentoAlterado&) {
        // the UF rows as stored now, for the clerk to check before saving again
        st.Cancel();
        // Closing and opening drops the refused values and reads the stored ones, and the edit
        // state is restored so that the clerk can go on correcting.
        st.Close();
        st.Open();
        if (!st.IsEmpty()) st.Edit();
        // Passed on so that whoever started the save learns that the state rows were not stored.
        throw;
    }
}

// Calls the server function for the period while its row still exists, since the row's own delete
// follows. Opening the query is what runs the function; its result is not read.
void TF_ApuracaoIcmsIPI::MainTableBeforeDelete()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT korvo_fis.exclui_apuracoes_periodo(:p_id_Apuracao_Icms)");
    q.ParamByName("p_id_Apuracao_Icms").SetValue(MainTable.FieldByName("ID_APURACAO_ICMS").Value());
    q.Open();
}

} // namespace korvo

#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirDocumentos.h"
#include "apuracao/U_ApuracaoICMSInserirInfoAdicional.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace korvo {

void ArmazenaAlteracoes(TQuery& q)
{
    TDatabase& db = q.Database();
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        q.ApplyUpdates();
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    }
    q.CommitUpdates();
}

void HabilitaComCor(QWidget* w, bool habilita)
{
    w->setEnabled(habilita);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, habilita ? QApplication::palette().color(QPalette::Base)
                                        : QApplication::palette().color(QPalette::Window));
    w->setPalette(p);
}

TDBMemoAjuste::TDBMemoAjuste(QWidget* parent, const char* name, TDataSource* source, const std::string& field)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        modified_ = true;
        Application().Guard([this] {
            TField* f = Field();
            if (f && !f->DataSet()->Editing()) f->DataSet()->Edit();
        });
    });
    Bind(this, source, field);
}

void TDBMemoAjuste::Reload()
{
    if (modified_ && Field() && Field()->DataSet()->Editing()) return;
    loading_ = true;
    TField* f = Field();
    setPlainText(f ? QString::fromStdString(f->AsString()) : QString());
    modified_ = false;
    loading_ = false;
}

void TDBMemoAjuste::UpdateRecord()
{
    if (!modified_) return;
    modified_ = false;
    const std::string t = toPlainText().toStdString();
    Write(t.empty() ? Variant() : Variant(t));
}

void TDBMemoAjuste::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    Application().Guard([this] { UpdateRecord(); });
}

namespace {

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

const char* const kExtra = "Valores recolhidos ou a recolher extra-apuração";

const char* kHistoricoIcms =
    "SELECT /*PRG# 8798*/ h.id_historico_icms AS id_historico, h.descricao AS \"Descrição\",\n"
    "       h.codigo_subitem AS \"Código SubItem\", korvo_fis.gia_subitem(h.codigo_subitem) AS subitem_gia,\n"
    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\",\n"
    "       h.efd_gia, h.dief\n"
    "  FROM korvo_fis.historico_icms h\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO AND h.id_historico_icms = :ID_HISTORICO\n"
    "   AND h.efd_gia = 1";
const char* kHistoricoExtra =
    "SELECT /*PRG# 8798*/ h.id_historico_icms AS id_historico, h.descricao AS \"Descrição\",\n"
    "       h.codigo_subitem AS \"Código SubItem\", korvo_fis.gia_subitem(h.codigo_subitem) AS subitem_gia,\n"
    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\",\n"
    "       h.efd_gia, h.dief\n"
    "  FROM korvo_fis.historico_icms h\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO AND h.id_historico_icms = :ID_HISTORICO\n"
    "   AND h.efd_gia = 1 AND h.tipo IN ('D', 'E') AND COALESCE(h.extra_apuracao, 0) = 1";
const char* kHistoricoIpi =
    "SELECT /*PRG# 8798*/ h.id_historico_ipi AS id_historico, h.descricao AS \"Descrição\",\n"
    "       h.codigo_subitem AS \"Código SubItem\", korvo_fis.gia_subitem(h.codigo_subitem) AS subitem_gia,\n"
    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\"\n"
    "  FROM korvo_fis.historico_ipi h\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO AND h.id_historico_ipi = :ID_HISTORICO";
const char* kHistoricoStDifal =
    "SELECT /*PRG# 8798*/ h.id_historico_icms AS id_historico, h.descricao AS \"Descrição\",\n"
    "       h.codigo_subitem AS \"Código SubItem\", korvo_fis.gia_subitem(h.codigo_subitem) AS subitem_gia,\n"
    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\"\n"
    "  FROM korvo_fis.historico_icms h\n"
    " WHERE h.tipo = :TIPO AND h.estorno = :ESTORNO AND h.id_historico_icms = :ID_HISTORICO\n"
    "   AND h.efd_gia = 1";

// The histories an amount may use: its search condition and the type and
// reversal that the history lookup binds.
struct THistoricosPermitidos { const char* detalhe; const char* condicao; const char* tipo; int estorno; };
const THistoricosPermitidos kPermitidosIcms[] = {
    {"Outros Débitos", "h.tipo = 'D' AND h.estorno = 0", "D", 0},
    {kExtra, "h.tipo IN ('D', 'E') AND h.estorno = 0 AND COALESCE(h.extra_apuracao, 0) = 1", "D", 0},
    {"Estorno de Créditos", "h.tipo = 'C' AND h.estorno = 1", "C", 1},
    {"Outros Créditos", "h.tipo = 'C' AND h.estorno = 0", "C", 0},
    {"Estorno de Débitos", "h.tipo = 'D' AND h.estorno = 1", "D", 1},
    {nullptr, "h.tipo = 'E' AND h.estorno = 0", "E", 0},
};
const THistoricosPermitidos kPermitidosIpi[] = {
    {"Outros Débitos", "h.tipo = 'D' AND h.estorno = 0", "D", 0},
    {"Estorno de Créditos", "h.tipo = 'C' AND h.estorno = 1", "C", 1},
    {"Outros Créditos", "h.tipo = 'C' AND h.estorno = 0", "C", 0},
    {"Estorno de Débitos", "h.tipo = 'D' AND h.estorno = 1", "D", 1},
    {nullptr, "h.tipo = 'E' AND h.estorno = 0", "E", 0},
};

template <size_t N>
const THistoricosPermitidos& Permitidos(const THistoricosPermitidos (&tabela)[N], const std::string& detalhe)
{
    for (const THistoricosPermitidos& p : tabela)
        if (!p.detalhe || Contem(detalhe, p.detalhe)) return p;
    return tabela[N - 1];
}

// The refund tables of the GIA, by the history's sub-item code (in hundredths).
struct TTabelaRessarcimento {
    const char* nome;
    std::vector<int> subitens;
    const char* tituloIe;
    bool ie, nf, datas, autorizacao;
};
const TTabelaRessarcimento kTabelas[] = {
    {"Q25", {218, 219, 704, 705, 706, 707, 729, 730}, "I.E.", true, false, false, false},
    {"Q26", {210, 211}, "I.E.Substituído", true, true, true, false},
    {"Q27", {701, 702}, "I.E.Substituído", true, true, false, false},
    {"Q28", {220, 221, 223, 740, 741, 744, 745}, "I.E.", false, false, false, true},
};

const TTabelaRessarcimento* TabelaPorNome(const std::string& nome)
{
    for (const TTabelaRessarcimento& t : kTabelas)
        if (nome == t.nome) return &t;
    return nullptr;
}

const TTabelaRessarcimento* TabelaPorSubItem(int64_t subitem)
{
    for (const TTabelaRessarcimento& t : kTabelas)
        for (int s : t.subitens)
            if (s == subitem) return &t;
    return nullptr;
}

QLabel* Rotulo(QWidget* parent, const char* texto, const char* name, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(texto), parent);
    l->setObjectName(name);
    l->move(x, y);
    return l;
}

TSpeedButton* Botao(QWidget* parent, QLayout* layout, const char* name, const char* caption, const char* hint = "")
{
    auto* b = new TSpeedButton(parent, name, caption, hint);
    layout->addWidget(b);
    return b;
}

} // namespace

TF_ApuracaoICMSInserirCadHistorico::TF_ApuracaoICMSInserirCadHistorico(TF_ApuracaoICMSCadHistorico* AOwner,
                                                                       const std::string& Tipo,
                                                                       const std::string& Detalhe, int CodigoEmpresa,
                                                                       int IdApuracao)
    : TF_DetailGrid5(AOwner, "F_ApuracaoICMSInserirCadHistorico"), Lista(AOwner)
{
    SetCaption("Detalhes " + Detalhe);
    resize(699, 606);
    vDetalhe = Detalhe;
    vTipoApuracao = Tipo;
    vCodigoEmpresa = CodigoEmpresa;
    vIdApuracao = IdApuracao;
    MainTable = &Lista->MainTable;
    TDataSource* ds = Lista->DS_MainTable;
    DS_Historico = new TDataSource(this, "DS_Historico", &Q_Historico);
    DS_Ressarcimento = new TDataSource(this, "DS_Ressarcimento", &Q_Ressarcimento);
    DS_Adicional = new TDataSource(this, "DS_Adicional", &Q_Adicional);
    DS_Documentos = new TDataSource(this, "DS_Documentos", &Q_Documentos);

    QWidget* c = Client();
    lblCodigo = Rotulo(c, "Código", "lblCodigo", 8, 12);
    edt_Codigo = new TDBEdit(c, "edt_Codigo", ds, "Código");
    edt_Codigo->setGeometry(100, 8, 80, 22);
    b_Historico = new TSpeedButton(c, "b_Historico", "...", "Pesquisa o histórico (F3)");
    b_Historico->setMinimumSize(26, 22);
    b_Historico->setGeometry(184, 8, 26, 22);
    b_Historico->setToolButtonStyle(Qt::ToolButtonTextOnly);
    txt_DescricaoHistorico = new TDBText(c, "txt_DescricaoHistorico", DS_Historico, "Descrição Fundamentação Legal");
    txt_DescricaoHistorico->setGeometry(216, 12, 470, 18);
    lblObservacao = Rotulo(c, "Observação", "lblObservacao", 8, 40);
    memo_Observacao = new TDBMemoAjuste(c, "memo_Observacao", ds, "Observação");
    memo_Observacao->setGeometry(100, 40, 580, 90);
    lblValor = Rotulo(c, "Valor", "lblValor", 8, 140);
    edt_Valor = new TDBEdit(c, "edt_Valor", ds, "Valor");
    edt_Valor->setGeometry(100, 137, 100, 22);
    lblCodAjuste = Rotulo(c, "Código Ajuste", "lblCodAjuste", 215, 140);
    edtCodAjuste = new TDBEdit(c, "edtCodAjuste", ds, "CODIGO_AJUSTE");
    edtCodAjuste->setGeometry(300, 137, 100, 22);
    edtCodAjuste->setToolTip(QString::fromUtf8("Código do ajuste da apuração e dedução, conforme a tabela 5.1.1 de "
                                               "Códigos de Ajustes da Apuração do ICMS"));
    lblSubItem = Rotulo(c, "SubItem", "lblSubItem", 420, 140);
    // A code, as the GIA names it ("00299"), not an amount ("2,99").
    txtSubItem = new TDBText(c, "txtSubItem", DS_Historico, "subitem_gia");
    txtSubItem->setGeometry(480, 140, 80, 18);

    PGC_Informacoes = new TPageControl(c, "PGC_Informacoes");
    PGC_Informacoes->setGeometry(8, 170, 680, 390);
    TBS_Ressarcimento = PGC_Informacoes->AddPage("TBS_Ressarcimento", "Ressarcimento");
    TBS_InfoAdicional = PGC_Informacoes->AddPage("TBS_InfoAdicional", "Informações Adicionais");
    TBS_Documentos = PGC_Informacoes->AddPage("TBS_Documentos", "Documentos");
    PGC_Informacoes->SetActivePage(TBS_Ressarcimento);

    // Refund records
    auto* lr = new QVBoxLayout(TBS_Ressarcimento);
    GroupBox1 = new QGroupBox(QString::fromUtf8("Ressarcimento"), TBS_Ressarcimento);
    GroupBox1->setObjectName("GroupBox1");
    lr->addWidget(GroupBox1);
    auto* g1 = new QVBoxLayout(GroupBox1);
    DBGrid1 = new TDBGrid(GroupBox1, "DBGrid1", DS_Ressarcimento);
    DBGrid1->SetReadOnly(true);
    g1->addWidget(DBGrid1, 1);
    auto* entradas = new QGridLayout;
    auto entrada = [&](auto* w, const char* rotulo, int linha, int coluna) {
        entradas->addWidget(new QLabel(QString::fromUtf8(rotulo), GroupBox1), linha, coluna * 2);
        entradas->addWidget(w, linha, coluna * 2 + 1);
        return w;
    };
    edt_IE = entrada(new TDBEdit(GroupBox1, "edt_IE", DS_Ressarcimento, "IE"), "I.E.", 0, 0);
    edt_NF = entrada(new TDBEdit(GroupBox1, "edt_NF", DS_Ressarcimento, "NOTA_FISCAL"), "Nota Fiscal", 0, 1);
    edt_NF->setMaxLength(6);
    edt_CodAutorizacao = entrada(new TDBEdit(GroupBox1, "edt_CodAutorizacao", DS_Ressarcimento, "CODIGO_AUTORIZACAO"),
                                 "Código Autorização", 0, 2);
    dte_Inicial = entrada(new TDBDateEdit(GroupBox1, "dte_Inicial", DS_Ressarcimento, "DATA_INICIAL"), "Data Inicial", 1, 0);
    dte_Final = entrada(new TDBDateEdit(GroupBox1, "dte_Final", DS_Ressarcimento, "DATA_FINAL"), "Data Final", 1, 1);
    edt_ValorRessarcimento = entrada(new TDBEdit(GroupBox1, "edt_ValorRessarcimento", DS_Ressarcimento, "VALOR"),
                                     "Valor", 1, 2);
    g1->addLayout(entradas);
    auto* br = new QHBoxLayout;
    B_Adiciona = Botao(GroupBox1, br, "B_Adiciona", "Adiciona", "Inclui Ressarcimento");
    B_GravaRessarcimento = Botao(GroupBox1, br, "B_GravaRessarcimento", "Gravar", "Gravar Ressarcimento");
    B_Exclui = Botao(GroupBox1, br, "B_Exclui", "Exclui", "Exclui Ressarcimento");
    br->addStretch(1);
    g1->addLayout(br);
    lblTabelas = new QLabel(QString::fromUtf8("Q25: 2.18, 2.19, 7.04, 7.05, 7.06, 7.07, 7.29, 7.30   "
                                              "Q26: 2.10, 2.11   Q27: 7.01, 7.02\n"
                                              "Q28: 2.20, 2.21, 2.23, 7.40, 7.41, 7.44, 7.45"),
                            GroupBox1);
    lblTabelas->setObjectName("lblTabelas");
    g1->addWidget(lblTabelas);
    HabilitaEntradasRessarcimento(false, false, false, false, false);
    MostraColunasRessarcimento("", false);

    // Additional information
    auto* li = new QVBoxLayout(TBS_InfoAdicional);
    CXG_InfoAdicional = new TDBGrid(TBS_InfoAdicional, "CXG_InfoAdicional", DS_Adicional);
    CXG_InfoAdicional->SetColumns({Coluna("DOCUMENTO_ARRECADACAO", "Documento Arrecadação", true),
                                   Coluna("NUMERO_PROCESSO", "Número Processo", true),
                                   Coluna("ORIGEM_PROCESSO", "Origem Processo", true),
                                   Coluna("DESCRICAO", "Descrição", true)});
    CXG_InfoAdicional->SetReadOnly(true);
    CXG_InfoAdicional->OnDblClick = [this] { B_AlteraInfoClick(); };
    li->addWidget(CXG_InfoAdicional, 1);
    auto* bi = new QHBoxLayout;
    B_AddInfo = Botao(TBS_InfoAdicional, bi, "B_AddInfo", "Adiciona");
    B_AlteraInfo = Botao(TBS_InfoAdicional, bi, "B_AlteraInfo", "Altera");
    B_ExcluiInfo = Botao(TBS_InfoAdicional, bi, "B_ExcluiInfo", "Exclui");
    bi->addStretch(1);
    li->addLayout(bi);

    // Documents
    auto* ld = new QVBoxLayout(TBS_Documentos);
    CXG_Documentos = new TDBGrid(TBS_Documentos, "CXG_Documentos", DS_Documentos);
    CXG_Documentos->SetColumns({Coluna("NUMERO_DOCUMENTO", "Documento", true), Coluna("DESC_TIPO", "Tipo", true),
                                Coluna("COD_MODELO", "Modelo", true), Coluna("SERIE", "Série", true),
                                Coluna("EMISSAO", "Emissão", true), Coluna("ID_ENTIDADE_EMITENTE", "Emitente", true),
                                Coluna("RAZAO_SOCIAL", "Razão Social", true)});
    CXG_Documentos->SetReadOnly(true);
    CXG_Documentos->OnDblClick = [this] { B_AlteraDocClick(); };
    ld->addWidget(CXG_Documentos, 1);
    auto* bd = new QHBoxLayout;
    B_AddDoc = Botao(TBS_Documentos, bd, "B_AddDoc", "Adiciona");
    B_AlteraDoc = Botao(TBS_Documentos, bd, "B_AlteraDoc", "Altera");
    B_RemoveDoc = Botao(TBS_Documentos, bd, "B_RemoveDoc", "Remove");
    bd->addStretch(1);
    ld->addLayout(bd);

    // Satellite queries
    Q_Ressarcimento.SQL().SetText(
        "SELECT /*PRG# 8798*/ r.id_ressarcimento, r.id_apuracao_icms_item, r.tipo_tabela, r.ie, r.nota_fiscal,\n"
        "       r.data_inicial, r.data_final, r.valor, r.codigo_autorizacao\n"
        "  FROM korvo_fis.ressarcimento r\n"
        " WHERE r.id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM\n"
        " ORDER BY r.id_ressarcimento");
    Upd_Ressarcimento.InsertSQL.SetText(
        "INSERT INTO korvo_fis.ressarcimento (id_ressarcimento, id_apuracao_icms_item, tipo_tabela, ie, nota_fiscal,\n"
        "       data_inicial, data_final, valor, codigo_autorizacao)\n"
        "VALUES (:ID_RESSARCIMENTO, :ID_APURACAO_ICMS_ITEM, :TIPO_TABELA, :IE, :NOTA_FISCAL, :DATA_INICIAL,\n"
        "        :DATA_FINAL, :VALOR, :CODIGO_AUTORIZACAO)");
    Upd_Ressarcimento.ModifySQL.SetText(
        "UPDATE korvo_fis.ressarcimento\n"
        "   SET ie = :IE, nota_fiscal = :NOTA_FISCAL, data_inicial = :DATA_INICIAL, data_final = :DATA_FINAL,\n"
        "       valor = :VALOR, codigo_autorizacao = :CODIGO_AUTORIZACAO\n"
        " WHERE id_ressarcimento = :OLD_ID_RESSARCIMENTO");
    Upd_Ressarcimento.DeleteSQL.SetText("DELETE FROM korvo_fis.ressarcimento WHERE id_ressarcimento = :OLD_ID_RESSARCIMENTO");
    Q_Ressarcimento.CachedUpdates = true;
    Q_Ressarcimento.UpdateObject = &Upd_Ressarcimento;
    Q_Ressarcimento.AfterOpen = [this](TQuery&) { Q_RessarcimentoAfterOpen(); };
    Q_Ressarcimento.AfterInsert = [this](TQuery&) { Q_RessarcimentoAfterInsert(); };
    Q_Ressarcimento.BeforePost = [this](TQuery&) { Q_RessarcimentoBeforePost(); };

    Q_Adicional.SQL().SetText(
        "SELECT /*PRG# 8798*/ ad.id_hist_icms_adicionais, ad.id_apuracao_icms_item, ad.documento_arrecadacao,\n"
        "       ad.numero_processo, ad.origem_processo, ad.descricao, ad.descricao_complementar\n"
        "  FROM korvo_fis.historico_icms_inf_adicionais ad\n"
        " WHERE ad.id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM\n"
        " ORDER BY ad.id_hist_icms_adicionais");
    UPD_Adicional.InsertSQL.SetText(
        "INSERT INTO korvo_fis.historico_icms_inf_adicionais (id_hist_icms_adicionais, id_apuracao_icms_item,\n"
        "       documento_arrecadacao, numero_processo, origem_processo, descricao, descricao_complementar)\n"
        "VALUES (:ID_HIST_ICMS_ADICIONAIS, :ID_APURACAO_ICMS_ITEM, :DOCUMENTO_ARRECADACAO, :NUMERO_PROCESSO,\n"
        "        :ORIGEM_PROCESSO, :DESCRICAO, :DESCRICAO_COMPLEMENTAR)");
    UPD_Adicional.ModifySQL.SetText(
        "UPDATE korvo_fis.historico_icms_inf_adicionais\n"
        "   SET documento_arrecadacao = :DOCUMENTO_ARRECADACAO, numero_processo = :NUMERO_PROCESSO,\n"
        "       origem_processo = :ORIGEM_PROCESSO, descricao = :DESCRICAO, descricao_complementar = :DESCRICAO_COMPLEMENTAR\n"
        " WHERE id_hist_icms_adicionais = :OLD_ID_HIST_ICMS_ADICIONAIS");
    UPD_Adicional.DeleteSQL.SetText(
        "DELETE FROM korvo_fis.historico_icms_inf_adicionais WHERE id_hist_icms_adicionais = :OLD_ID_HIST_ICMS_ADICIONAIS");
    Q_Adicional.CachedUpdates = true;
    Q_Adicional.UpdateObject = &UPD_Adicional;
    Q_Adicional.AfterInsert = [this](TQuery&) { Q_AdicionalAfterInsert(); };

    Q_Documentos.SQL().SetText(
        "SELECT /*PRG# 8798*/ d.id_historico_icms_doc, d.id_apuracao_icms_item, d.id_entidade_emitente,\n"
        "       d.numero_documento, d.tipo, d.serie, d.subserie, d.emissao, d.chave_acesso, d.modelo,\n"
        "       en.nome AS razao_social, m.descricao AS modelo_descricao,\n"
        "       CASE d.tipo WHEN 'E' THEN 'Entrada' WHEN 'S' THEN 'Saída' END AS desc_tipo,\n"
        "       m.codigo AS cod_modelo\n"
        "  FROM korvo_fis.historico_icms_doc d\n"
        "  LEFT JOIN korvo_ven.entidade en ON en.id_entidade = d.id_entidade_emitente\n"
        "  LEFT JOIN korvo_fis.modelo_documento_efd m ON m.id_modelo_documento_efd = d.modelo\n"
        " WHERE d.id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM\n"
        " ORDER BY d.id_historico_icms_doc");
    UPD_Documentos.InsertSQL.SetText(
        "INSERT INTO korvo_fis.historico_icms_doc (id_historico_icms_doc, id_apuracao_icms_item, id_entidade_emitente,\n"
        "       numero_documento, tipo, serie, subserie, emissao, chave_acesso, modelo)\n"
        "VALUES (:ID_HISTORICO_ICMS_DOC, :ID_APURACAO_ICMS_ITEM, :ID_ENTIDADE_EMITENTE, :NUMERO_DOCUMENTO, :TIPO,\n"
        "        :SERIE, :SUBSERIE, :EMISSAO, :CHAVE_ACESSO, :MODELO)");
    UPD_Documentos.ModifySQL.SetText(
        "UPDATE korvo_fis.historico_icms_doc\n"
        "   SET id_entidade_emitente = :ID_ENTIDADE_EMITENTE, numero_documento = :NUMERO_DOCUMENTO, tipo = :TIPO,\n"
        "       serie = :SERIE, subserie = :SUBSERIE, emissao = :EMISSAO, chave_acesso = :CHAVE_ACESSO, modelo = :MODELO\n"
        " WHERE id_historico_icms_doc = :OLD_ID_HISTORICO_ICMS_DOC");
    UPD_Documentos.DeleteSQL.SetText(
        "DELETE FROM korvo_fis.historico_icms_doc WHERE id_historico_icms_doc = :OLD_ID_HISTORICO_ICMS_DOC");
    Q_Documentos.CachedUpdates = true;
    Q_Documentos.UpdateObject = &UPD_Documentos;
    Q_Documentos.BeforeOpen = [this](TQuery&) { Q_DocumentosBeforeOpen(); };
    Q_Documentos.AfterInsert = [this](TQuery&) { Q_DocumentosAfterInsert(); };
    Q_Documentos.BeforePost = [this](TQuery&) { Q_DocumentosBeforePost(); };

    OnClick(b_Historico, [this] { b_HistoricoClick(); });
    OnClick(B_Adiciona, [this] { B_AdicionaClick(); });
    OnClick(B_GravaRessarcimento, [this] { B_GravaRessarcimentoClick(); });
    OnClick(B_Exclui, [this] { B_ExcluiClick(); });
    OnClick(B_AddInfo, [this] { B_AddInfoClick(); });
    OnClick(B_AlteraInfo, [this] { B_AlteraInfoClick(); });
    OnClick(B_ExcluiInfo, [this] { B_ExcluiInfoClick(); });
    OnClick(B_AddDoc, [this] { B_AddDocClick(); });
    OnClick(B_AlteraDoc, [this] { B_AlteraDocClick(); });
    OnClick(B_RemoveDoc, [this] { B_RemoveDocClick(); });
    edt_Codigo->OnExit = [this](QWidget*) { edt_CodigoExit(); };
    edt_Codigo->installEventFilter(this);
    FirstTabField = edt_Codigo;
    FormCreate();
}

TF_ApuracaoICMSInserirCadHistorico::~TF_ApuracaoICMSInserirCadHistorico() = default;

void TF_ApuracaoICMSInserirCadHistorico::FormCreate()
{
    Q_Historico.Close();
    for (QWidget* w : {static_cast<QWidget*>(lblCodAjuste), static_cast<QWidget*>(edtCodAjuste),
                       static_cast<QWidget*>(txtSubItem), static_cast<QWidget*>(lblSubItem)})
        w->hide();
    TTipoAjuste tipo = TTipoAjuste::ICMS;
    TipoAjustePorTexto(vTipoApuracao, tipo);
    const bool extra = Contem(vDetalhe, kExtra);
    switch (tipo) {
    case TTipoAjuste::ICMS: SQLHistorico = extra ? kHistoricoExtra : kHistoricoIcms; break;
    case TTipoAjuste::IPI: SQLHistorico = kHistoricoIpi; break;
    case TTipoAjuste::ST: SQLHistorico = extra ? kHistoricoExtra : kHistoricoStDifal; break;
    case TTipoAjuste::DIFAL: SQLHistorico = kHistoricoStDifal; break;
    }
    if (tipo != TTipoAjuste::IPI)
        for (QWidget* w : {static_cast<QWidget*>(lblCodAjuste), static_cast<QWidget*>(edtCodAjuste),
                           static_cast<QWidget*>(txtSubItem), static_cast<QWidget*>(lblSubItem)})
            w->show();
    Q_Historico.SQL().SetText(SQLHistorico);

    const THistoricosPermitidos& p =
        tipo == TTipoAjuste::IPI ? Permitidos(kPermitidosIpi, vDetalhe) : Permitidos(kPermitidosIcms, vDetalhe);
    SQLConsulta = std::string(tipo == TTipoAjuste::IPI
                                  ? "SELECT /*PRG# 8798*/ h.id_historico_ipi AS \"Código\", h.descricao AS \"Descrição\",\n"
                                    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\",\n"
                                    "       h.codigo_subitem AS \"Código SubItem\"\n"
                                    "  FROM korvo_fis.historico_ipi h\n"
                                    " WHERE "
                                  : "SELECT /*PRG# 8798*/ h.id_historico_icms AS \"Código\", h.descricao AS \"Descrição\",\n"
                                    "       h.descricao_fundamentacao_legal AS \"Descrição Fundamentação Legal\",\n"
                                    "       h.codigo_subitem AS \"Código SubItem\"\n"
                                    "  FROM korvo_fis.historico_icms h\n"
                                    " WHERE h.efd_gia = 1 AND ") +
                  p.condicao;
    vTipo = p.tipo;
    vEstorno = p.estorno;
}

void TF_ApuracaoICMSInserirCadHistorico::FormShow()
{
    memo_Observacao->setReadOnly(false);
    for (QWidget* w : {static_cast<QWidget*>(edt_Codigo), static_cast<QWidget*>(edt_Valor),
                       static_cast<QWidget*>(edtCodAjuste)})
        w->setEnabled(true);
    Grava1->setEnabled(true);
    TF_DetailGrid5::FormShow();
    edt_CodigoExit();
    if (edt_Codigo->isEnabled()) SetActiveControl(edt_Codigo);

    TQuery& m = Lista->MainTable;
    if (!Contem(Lista->TipoTexto(), "ICMS")) {
        resize(642, 245);
        lblObservacao->move(lblObservacao->x(), 90);
        memo_Observacao->move(memo_Observacao->x(), 90);
        memo_Observacao->resize(memo_Observacao->width(), 86);
        for (QWidget* w : {static_cast<QWidget*>(lblValor), static_cast<QWidget*>(lblCodAjuste),
                           static_cast<QWidget*>(lblSubItem), static_cast<QWidget*>(txtSubItem)})
            w->move(w->x(), 186);
        for (QWidget* w : {static_cast<QWidget*>(edt_Valor), static_cast<QWidget*>(edtCodAjuste)}) w->move(w->x(), 183);
        GroupBox1->hide();
        PGC_Informacoes->hide();
    } else {
        resize(699, 606);
        GroupBox1->show();
        PGC_Informacoes->show();
        const Variant item = IdLancamento();
        const bool abas = ExibeAbasDetalhe(item);
        PGC_Informacoes->SetTabVisible(TBS_InfoAdicional, abas);
        PGC_Informacoes->SetTabVisible(TBS_Documentos, abas);
        for (TQuery* q : {&Q_Ressarcimento, &Q_Adicional, &Q_Documentos}) {
            q->Close();
            q->ParamByName("ID_APURACAO_ICMS_ITEM").SetValue(item);
            q->Open();
        }
        if (Lista->Parcial() || m.FieldByName("ID_APURACAO_ICMS_ITEM_PARCIAL").IsNull()) {
            HabilitaControles(this, true);
            Grava1->setEnabled(true);
            HabilitaComCor(dte_Inicial, false);
            HabilitaComCor(dte_Final, false);
        } else {
            HabilitaControles(this, false);
            Grava1->setEnabled(false);
            B_Sair->setEnabled(true);
            Sair1->setEnabled(true);
        }
    }
    if (m.FieldByName("AUTOMATICO").AsInteger() == 1) {
        HabilitaControles(this, false);
        B_Sair->setEnabled(true);
        Sair1->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(edt_Codigo), static_cast<QWidget*>(edt_Valor),
                           static_cast<QWidget*>(edtCodAjuste)})
            w->setEnabled(false);
        Grava1->setEnabled(false);
        memo_Observacao->setEnabled(true);
        memo_Observacao->setReadOnly(true);
    }
}

void TF_ApuracaoICMSInserirCadHistorico::FormClose(TCloseAction& action)
{
    TF_DetailGrid5::FormClose(action);
    if (action == TCloseAction::caNone) return;
    TQuery& m = Lista->MainTable;
    if (m.Editing()) m.Cancel();
    m.Close();
    m.Open();
}

bool TF_ApuracaoICMSInserirCadHistorico::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edt_Codigo && event->type() == QEvent::KeyPress &&
        edt_CodigoKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return TF_DetailGrid5::eventFilter(watched, event);
}

bool TF_ApuracaoICMSInserirCadHistorico::edt_CodigoKeyDown(int key)
{
    if (key != Qt::Key_F3) return false;
    if (b_Historico->isEnabled()) Application().Guard([this] { b_HistoricoClick(); });
    return true;
}

void TF_ApuracaoICMSInserirCadHistorico::edt_ValorEnter()
{
    // The amount is edited with two decimals; the grid keeps its own format.
}

Variant TF_ApuracaoICMSInserirCadHistorico::IdLancamento()
{
    TField* f = Lista->MainTable.Active() ? Lista->MainTable.FindField("ID_APURACAO_ICMS_ITEM") : nullptr;
    return f ? f->Value() : Variant();
}

double TF_ApuracaoICMSInserirCadHistorico::ValorLancamento()
{
    return Lista->MainTable.Active() ? Lista->MainTable.FieldByName("Valor").AsFloat() : 0.0;
}

void TF_ApuracaoICMSInserirCadHistorico::GravaLancamentoPendente()
{
    if (!MainTable) MainTable = &Lista->MainTable;
    if (!MainTable->Active() || !MainTable->Editing()) return;
    Grava();
    Altera();
}

bool TF_ApuracaoICMSInserirCadHistorico::ExibeAbasDetalhe(const Variant& idApuracaoIcmsItem)
{
    if (idApuracaoIcmsItem.IsNull()) return true;
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT /*PRG# 8798*/ COALESCE(i.origem, 'M') AS origem\n"
                    "  FROM korvo_fis.apuracao_icms_item i\n"
                    " WHERE i.id_apuracao_icms_item = :id_apuracao_icms_item");
    q.ParamByName("id_apuracao_icms_item").SetValue(idApuracaoIcmsItem);
    q.Open();
    return q.Eof() || q.FieldByName("origem").AsString() != "U";
}

void TF_ApuracaoICMSInserirCadHistorico::edt_CodigoExit()
{
    if (edt_Codigo->text().trimmed().isEmpty()) {
        Q_Historico.Close();
        txt_DescricaoHistorico->clear();
        txtSubItem->clear();
        return;
    }
    TField& codigo = Lista->MainTable.FieldByName("Código");
    if (codigo.IsNull()) return;
    Q_Historico.Close();
    Q_Historico.ParamByName("TIPO").SetString(vTipo);
    Q_Historico.ParamByName("ESTORNO").SetInteger(vEstorno);
    Q_Historico.ParamByName("ID_HISTORICO").SetValue(codigo.Value());
    Q_Historico.Open();
    if (Q_Historico.IsEmpty()) {
        MessageDlg("Histórico não cadastrado.", TMsgDlgType::Warning, mbOK);
        if (edt_Codigo->isEnabled() && edt_Codigo->isVisibleTo(this)) SetActiveControl(edt_Codigo);
    }
}

void TF_ApuracaoICMSInserirCadHistorico::b_HistoricoClick()
{
    SetActiveControl(edt_Codigo);
    TF_PesquisaGlobal5 pesquisa(this);
    // A clerk looks a history up by words of its description, anywhere in it.
    Variant v = pesquisa.Open(SQLConsulta, 1, 2, 3, pgStyle::pgWordSearch, "");
    if (v.IsNull()) return;
    TQuery& m = Lista->MainTable;
    if (!m.Editing()) m.Edit();
    m.FieldByName("Código").SetValue(v);
    edt_CodigoExit();
}

void TF_ApuracaoICMSInserirCadHistorico::HabilitaEntradasRessarcimento(bool ie, bool nf, bool datas, bool autorizacao,
                                                                      bool valor)
{
    HabilitaComCor(edt_IE, ie);
    HabilitaComCor(edt_NF, nf);
    HabilitaComCor(dte_Inicial, datas);
    HabilitaComCor(dte_Final, datas);
    HabilitaComCor(edt_CodAutorizacao, autorizacao);
    HabilitaComCor(edt_ValorRessarcimento, valor);
}

void TF_ApuracaoICMSInserirCadHistorico::MostraColunasRessarcimento(const std::string& tabela, bool habilitaEntradas)
{
    const TTabelaRessarcimento* t = TabelaPorNome(tabela);
    TColumn ie = Coluna("IE", t ? t->tituloIe : "I.E.", true);
    TColumn nf = Coluna("NOTA_FISCAL", "Nota Fiscal", true);
    TColumn data = Coluna("DATA_INICIAL", "Data", true);
    TColumn aut = Coluna("CODIGO_AUTORIZACAO", "Código Autorização", true);
    ie.Visible = t && t->ie;
    nf.Visible = t && t->nf;
    data.Visible = t && t->datas;
    aut.Visible = t && t->autorizacao;
    DBGrid1->SetColumns({ie, nf, data, aut, Coluna("VALOR", "Valor", true, "#,0.00")});
    if (habilitaEntradas) {
        if (t) HabilitaEntradasRessarcimento(t->ie, t->nf, t->datas, t->autorizacao, true);
        else HabilitaEntradasRessarcimento(false, false, false, false, false);
    }
}

void TF_ApuracaoICMSInserirCadHistorico::Q_RessarcimentoAfterOpen()
{
    MostraColunasRessarcimento(Q_Ressarcimento.IsEmpty() ? "" : Q_Ressarcimento.FieldByName("TIPO_TABELA").AsString(),
                               false);
    B_Adiciona->setEnabled(true);
    B_Exclui->setEnabled(true);
}

// The period row's dates; an assessment without the period window reads its own.
static void DatasDoPeriodo(int idApuracao, Variant& inicial, Variant& final_)
{
    if (F_ApuracaoIcmsIPIDetalhe && F_ApuracaoIcmsIPIDetalhe->Lista && F_ApuracaoIcmsIPIDetalhe->Lista->MainTable.Active() &&
        !F_ApuracaoIcmsIPIDetalhe->Lista->MainTable.IsEmpty()) {
        TQuery& p = F_ApuracaoIcmsIPIDetalhe->Lista->MainTable;
        inicial = p.FieldByName("DATA_INICIAL").Value();
        final_ = p.FieldByName("DATA_FINAL").Value();
        return;
    }
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT data_inicial, data_final FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = :id");
    q.ParamByName("id").SetInteger(idApuracao);
    q.Open();
    if (q.Eof()) return;
    inicial = q.FieldByName("data_inicial").Value();
    final_ = q.FieldByName("data_final").Value();
}

void TF_ApuracaoICMSInserirCadHistorico::Q_RessarcimentoAfterInsert()
{
    Q_Ressarcimento.FieldByName("ID_RESSARCIMENTO").SetValue(
        Variant(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_RESSARCIMENTO"))));
    Q_Ressarcimento.FieldByName("ID_APURACAO_ICMS_ITEM").SetValue(IdLancamento());
    Variant inicial, final_;
    DatasDoPeriodo(Lista->MainIdApuracaoICMS() != 0 ? Lista->MainIdApuracaoICMS() : vIdApuracao, inicial, final_);
    Q_Ressarcimento.FieldByName("DATA_INICIAL").SetValue(inicial);
    Q_Ressarcimento.FieldByName("DATA_FINAL").SetValue(final_);
}

void TF_ApuracaoICMSInserirCadHistorico::Q_RessarcimentoBeforePost()
{
    if (!Tipo_Tabela.empty()) Q_Ressarcimento.FieldByName("TIPO_TABELA").SetValue(Variant(Tipo_Tabela));
}

void TF_ApuracaoICMSInserirCadHistorico::B_AdicionaClick()
{
    const double sub = Q_Historico.Active() && !Q_Historico.IsEmpty()
                           ? Q_Historico.FieldByName("Código SubItem").AsFloat() : 0.0;
    CodSubItem = std::llround(sub * 100.0);
    if (CodSubItem == 0) {
        MessageDlg("Não existe SubItem para ressarcimento!", TMsgDlgType::Error, mbOK);
        return;
    }
    HabilitaComCor(edt_IE, true);
    HabilitaComCor(edt_ValorRessarcimento, true);
    SetActiveControl(edt_IE->isEnabled() && edt_IE->isVisibleTo(this) ? static_cast<QWidget*>(edt_IE)
                                                                        : static_cast<QWidget*>(edt_CodAutorizacao));
    if (!Q_Ressarcimento.Active()) {
        Q_Ressarcimento.ParamByName("ID_APURACAO_ICMS_ITEM").SetValue(IdLancamento());
        Q_Ressarcimento.Open();
    }
    Q_Ressarcimento.Append();
    try {
        GravaLancamentoPendente();
    } catch (...) {
        // A refused entry takes no refund record.
        Q_Ressarcimento.Cancel();
        HabilitaEntradasRessarcimento(false, false, false, false, false);
        throw;
    }
    const TTabelaRessarcimento* t = TabelaPorSubItem(CodSubItem);
    if (!t) {
        Tipo_Tabela.clear();
        MostraColunasRessarcimento("", true);
        Q_Ressarcimento.Cancel();
        return;
    }
    Tipo_Tabela = t->nome;
    MostraColunasRessarcimento(Tipo_Tabela, true);
    if (!t->nf) Q_Ressarcimento.FieldByName("NOTA_FISCAL").Clear();
    if (!t->datas) {
        Q_Ressarcimento.FieldByName("DATA_INICIAL").Clear();
        Q_Ressarcimento.FieldByName("DATA_FINAL").Clear();
    }
    if (!t->autorizacao) Q_Ressarcimento.FieldByName("CODIGO_AUTORIZACAO").Clear();
    if (!t->ie) Q_Ressarcimento.FieldByName("IE").Clear();
    if (t->autorizacao) SetActiveControl(edt_CodAutorizacao);
}

void TF_ApuracaoICMSInserirCadHistorico::GravaRessarcimentos() { ArmazenaAlteracoes(Q_Ressarcimento); }

void TF_ApuracaoICMSInserirCadHistorico::B_GravaRessarcimentoClick()
{
    SetActiveControl(DBGrid1);
    if (Q_Ressarcimento.Active() && Q_Ressarcimento.Editing()) {
        Q_Ressarcimento.Post();
        GravaRessarcimentos();
    }
    HabilitaEntradasRessarcimento(false, false, false, false, false);
}

void TF_ApuracaoICMSInserirCadHistorico::B_ExcluiClick()
{
    if (!Q_Ressarcimento.Active() || Q_Ressarcimento.IsEmpty()) return;
    if (Q_Ressarcimento.Editing()) Q_Ressarcimento.Cancel();
    Q_Ressarcimento.Delete();
    GravaRessarcimentos();
    HabilitaEntradasRessarcimento(false, false, false, false, false);
    Q_Ressarcimento.Close();
    Q_Ressarcimento.Open();
}

void TF_ApuracaoICMSInserirCadHistorico::Q_AdicionalAfterInsert()
{
    Q_Adicional.FieldByName("ID_HIST_ICMS_ADICIONAIS")
        .SetValue(Variant(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_HIST_ICMS_INF_ADICIONAL"))));
    Q_Adicional.FieldByName("ID_APURACAO_ICMS_ITEM").SetValue(IdLancamento());
    Q_Adicional.FieldByName("ORIGEM_PROCESSO").SetValue(Variant(std::string("0")));
}

void TF_ApuracaoICMSInserirCadHistorico::B_AddInfoClick()
{
    TF_ApuracaoICMSInserirInfoAdicional janela(this);
    janela.NovoRegistro(Q_Adicional);
}

void TF_ApuracaoICMSInserirCadHistorico::B_AlteraInfoClick()
{
    if (!Q_Adicional.Active() || Q_Adicional.IsEmpty()) return;
    TF_ApuracaoICMSInserirInfoAdicional janela(this);
    janela.AlteraRegistro(Q_Adicional);
}

void TF_ApuracaoICMSInserirCadHistorico::B_ExcluiInfoClick()
{
    if (!Q_Adicional.Active() || Q_Adicional.IsEmpty()) return;
    TF_ApuracaoICMSInserirInfoAdicional janela(this);
    int retorno = mrNo;
    janela.ExcluiRegistro(Q_Adicional, true, retorno);
}

void TF_ApuracaoICMSInserirCadHistorico::Q_DocumentosBeforeOpen()
{
    Q_Documentos.ParamByName("ID_APURACAO_ICMS_ITEM").SetValue(IdLancamento());
}

void TF_ApuracaoICMSInserirCadHistorico::Q_DocumentosAfterInsert()
{
    Q_Documentos.FieldByName("ID_HISTORICO_ICMS_DOC")
        .SetValue(Variant(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_HIST_ICMS_DOCS"))));
    Q_Documentos.FieldByName("ID_APURACAO_ICMS_ITEM").SetValue(IdLancamento());
    Q_Documentos.FieldByName("TIPO").SetValue(Variant(std::string("E")));
    Q_Documentos.FieldByName("EMISSAO").SetValue(Variant(Date()));
}

void TF_ApuracaoICMSInserirCadHistorico::Q_DocumentosBeforePost()
{
    auto recusa = [](const char* texto) {
        MessageDlg(texto, TMsgDlgType::Warning, mbOK);
        Abort();
    };
    TField& numero = Q_Documentos.FieldByName("NUMERO_DOCUMENTO");
    if (numero.IsNull() || numero.AsFloat() <= 0) recusa("O Número do Documento é obrigatório e/ou não pode ser zero.");
    if (Q_Documentos.FieldByName("MODELO").IsNull())
        recusa("Atenção. É obrigatório informar o Modelo do documento. Por Favor, Verifique!");
    if (Q_Documentos.FieldByName("ID_ENTIDADE_EMITENTE").IsNull())
        recusa("É obrigatorio informar o Emitente/Destinatário. Por Favor, Verifique!");
    if (Q_Documentos.FieldByName("EMISSAO").IsNull())
        recusa("É obrigatório informar a Data de Emissão. Por Favor, Verifique!");
}

void TF_ApuracaoICMSInserirCadHistorico::B_AddDocClick()
{
    {
        TF_ApuracaoICMSInserirDocumentos janela(this);
        janela.NovoRegistro(Q_Documentos);
    }
    Q_Documentos.Close();
    Q_Documentos.Open();
}

void TF_ApuracaoICMSInserirCadHistorico::B_AlteraDocClick()
{
    if (!Q_Documentos.Active() || Q_Documentos.IsEmpty()) return;
    {
        TF_ApuracaoICMSInserirDocumentos janela(this);
        janela.AlteraRegistro(Q_Documentos);
    }
    Q_Documentos.Close();
    Q_Documentos.Open();
}

void TF_ApuracaoICMSInserirCadHistorico::B_RemoveDocClick()
{
    if (!Q_Documentos.Active() || Q_Documentos.IsEmpty()) return;
    {
        TF_ApuracaoICMSInserirDocumentos janela(this);
        int retorno = mrNo;
        janela.ExcluiRegistro(Q_Documentos, true, retorno);
    }
    Q_Documentos.Close();
    Q_Documentos.Open();
}

} // namespace korvo

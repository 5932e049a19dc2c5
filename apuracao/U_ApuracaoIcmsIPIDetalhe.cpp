// The period window: its layout and queries.
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoComum.h"
#include "core/DateTime.h"
#include "ui/Application.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "ui/Grid.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korvo {

namespace {

QLabel* Rotulo(QWidget* parent, const char* texto, const char* name = nullptr)
{
    auto* l = new QLabel(QString::fromUtf8(texto), parent);
    if (name) l->setObjectName(name);
    return l;
}

QGroupBox* Grupo(QWidget* parent, const char* name, const char* caption)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    return g;
}

// A user's name or a date and time: its room kept whatever it holds, so that
// stamping or clearing it on close and reopen moves nothing around it.
constexpr const char* kAmostraUsuario = "MMMMMMMMMMMMMMMMMMMM";
constexpr const char* kAmostraDataHora = "00/00/0000 00:00:00";
QLabel* LarguraFixa(QLabel* l, const char* amostra)
{
    l->setFixedWidth(l->fontMetrics().horizontalAdvance(QString::fromLatin1(amostra)) + 8);
    return l;
}

// A stamp: who, then when, side by side at the left.
QHBoxLayout* Carimbo(QLabel* usuario, QLabel* data)
{
    auto* l = new QHBoxLayout;
    l->addWidget(LarguraFixa(usuario, kAmostraUsuario));
    l->addWidget(LarguraFixa(data, kAmostraDataHora));
    l->addStretch(1);
    return l;
}

QLineEdit* Caminho(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The ST, DIFAL and FCP summaries: the row's stored assessment with its
// entries summed by history.
const char* kResumoStSql =
    "WITH i AS (\n"
    "  SELECT st.id_apuracao_icms_st,\n"
    "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'D' AND COALESCE(h.extra_apuracao, 0) = 0), 0) AS outros_debitos,\n"
    "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 1 AND h.tipo = 'C'), 0) AS estornos_credito,\n"
    "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 1 AND h.tipo = 'D'), 0) AS estornos_debito,\n"
    "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'C'), 0) AS outros_credito,\n"
    "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'E'), 0) AS deducao\n"
    "    FROM korvo_fis.apuracao_icms_st st\n"
    "    LEFT JOIN korvo_fis.apuracao_icms_st_item it ON it.id_apuracao_icms_st = st.id_apuracao_icms_st\n"
    "    LEFT JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms\n"
    "   WHERE st.id_apuracao_icms = :p_id_apuracao_icms\n"
    "   GROUP BY st.id_apuracao_icms_st),\n"
    "v AS (\n"
    "  SELECT st.id_apuracao_icms, st.id_apuracao_icms_st, st.uf, st.codigo_receita_efd,\n"
    "         st.id_tabela_obrigacao_icms, st.data_vencimento_recolher,\n"
    "         COALESCE(st.valor_saida, 0) AS valor_imposto_icms_debito, i.outros_debitos AS outros_debitos_icms,\n"
    "         i.estornos_credito AS estornos_credito_icms, COALESCE(st.valor_entrada, 0) AS valor_imposto_icms_credito,\n"
    "         i.estornos_debito AS estornos_debito_icms, i.outros_credito AS outros_credito_icms,\n"
    "         COALESCE(st.saldo_credor_periodo_anterior, 0) AS saldo_credor_icms, i.deducao AS deducao_icms,\n"
    "         COALESCE(st.valor_devolucao_icms_st, 0) AS devolucao_icms,\n"
    "         COALESCE(st.valor_icms_extra_apuracao_st, 0) AS debitos_icms_extra_apuracao\n"
    "    FROM korvo_fis.apuracao_icms_st st JOIN i ON i.id_apuracao_icms_st = st.id_apuracao_icms_st),\n"
    "t AS (\n"
    "  SELECT v.*,\n"
    "         v.valor_imposto_icms_credito + v.estornos_debito_icms + v.outros_credito_icms + v.devolucao_icms AS subtotal_icms,\n"
    "         v.valor_imposto_icms_debito + v.estornos_credito_icms + v.outros_debitos_icms AS total_debito_imposto_icms,\n"
    "         v.valor_imposto_icms_credito + v.estornos_debito_icms + v.outros_credito_icms + v.devolucao_icms\n"
    "           + v.saldo_credor_icms AS total_credito_imposto_icms\n"
    "    FROM v)\n"
    "SELECT t.*, t.total_debito_imposto_icms - t.total_credito_imposto_icms AS imposto_recolher,\n"
    "       CASE WHEN t.total_debito_imposto_icms - t.total_credito_imposto_icms > 0\n"
    "            THEN t.total_debito_imposto_icms - t.total_credito_imposto_icms - t.deducao_icms ELSE 0 END AS imposto_recolher_icms,\n"
    "       GREATEST(t.total_debito_imposto_icms - t.total_credito_imposto_icms, 0) AS saldo_devedor_icms,\n"
    "       CASE WHEN t.total_debito_imposto_icms - t.total_credito_imposto_icms > 0 THEN 0\n"
    "            ELSE abs(t.total_debito_imposto_icms - t.total_credito_imposto_icms) END AS saldocr_trans_seguinte_icms\n"
    "  FROM t\n"
    " ORDER BY t.uf";

// DIFAL (origin "D") and FCP ("F"): same shape; the tax to pay is the one the server stored.
const char* kLinhasDifal =
    "  SELECT d.id_apuracao_icms, d.id_apuracao_difal, d.uf, d.codigo_receita_efd, d.id_tabela_obrigacao_icms,\n"
    "         d.data_vencimento_recolher,\n"
    "         COALESCE(d.valor_saida_difal, 0) + COALESCE(d.valor_saida_fcp, 0) AS valor_imposto_difal_debito,\n"
    "         i.outros_debitos AS outros_debitos_difal, i.estornos_credito AS estornos_credito_difal,\n"
    "         CASE WHEN d.origem = 'F' THEN COALESCE(d.valor_entrada_fcp, 0) ELSE COALESCE(d.valor_entrada_difal, 0) END\n"
    "           AS valor_imposto_difal_credito,\n"
    "         i.estornos_debito AS estornos_debito_difal, i.outros_credito AS outros_credito_difal,\n"
    "         COALESCE(d.saldo_credor_periodo_anterior, 0) AS saldo_credor_difal, i.deducao AS deducao_difal,\n"
    "         COALESCE(d.valor_devolucao_difal, 0) AS devolucao_difal,\n"
    "         COALESCE(d.imposto_recolher, 0) AS imposto_recolher, COALESCE(d.saldo_devedor, 0) AS saldo_devedor,\n"
    "         0 AS valor_saida_fcp, 0 AS valor_entrada_fcp, 0 AS valor_entrada_difal, 0 AS valor_saida_difal\n"
    "    FROM korvo_fis.apuracao_difal d JOIN i ON i.id_apuracao_difal = d.id_apuracao_difal";
const char* kSaldosDifal =
    "       CASE WHEN t.imposto_recolher > 0 THEN t.imposto_recolher ELSE 0 END AS imposto_recolher_difal,\n"
    "       CASE WHEN t.imposto_recolher > 0 THEN t.saldo_devedor ELSE 0 END AS saldo_devedor_difal,\n"
    "       CASE WHEN t.imposto_recolher > 0 THEN 0 ELSE abs(t.imposto_recolher) END AS saldocr_trans_seguinte_difal";

const char* kResumoFundersulSql =
    "SELECT i.data_vencimento, i.valor,\n"
    "       COALESCE(p.id_tabela_obrigacao_fundersul::text, '90') AS id_tabela_obrigacao_icms,\n"
    "       COALESCE(p.codigo_receita_fundersul, '910') AS codigo_receita_efd,\n"
    "       0 AS zero, i.id_apuracao_icms_item\n"
    "  FROM korvo_fis.apuracao_icms_item i\n"
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms AND h.efd_gia = 1\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = i.id_apuracao_icms\n"
    "  LEFT JOIN korvo_fis.parametro_livros p ON p.codigo_empresa = a.codigo_empresa\n"
    " WHERE i.id_apuracao_icms = :id_apuracao_icms AND i.origem = 'U'\n"
    " ORDER BY i.id_apuracao_icms_item";

// The Fundeinfra contribution of the period, or one row with the due date alone.
const char* kResumoFundeinfraSql =
    "SELECT x.data_vencimento, x.valor, x.zero FROM (\n"
    "  SELECT 1 AS idx,\n"
    "         COALESCE(i.data_vencimento,\n"
    "                  pkg_apuracao_icms.calcula_vencimento_fundeinfra(:codigo_empresa, :data_final)) AS data_vencimento,\n"
    "         sum(i.valor) AS valor, 0 AS zero\n"
    "    FROM korvo_fis.apuracao_icms_item i\n"
    "    JOIN korvo_fis.empresa e ON e.codigo_empresa = :codigo_empresa\n"
    "    JOIN korvo_ven.parametros p ON p.codigo_empresa = e.codigo_empresa\n"
    "         AND p.recolhimento_fundeinfra = 'A' AND p.gerar_contribuicao_fundeinfra = 1\n"
    "   WHERE i.id_apuracao_icms = :id_apuracao_icms AND i.origem = 'I'\n"
    "     AND EXISTS (SELECT 1 FROM korvo_fis.v_nota_saida_icms s\n"
    "                   JOIN korvo_ven.categoria_ajustes_efd c ON c.categoria = s.categoria AND c.uf = e.uf\n"
    "                        AND c.finalidade = 'FI'\n"
    "                  WHERE s.codigo_empresa = e.codigo_empresa\n"
    "                    AND s.data_emissao BETWEEN :data_inicial AND :data_final\n"
    "                    AND COALESCE(s.situacao_nfe, 'A') NOT IN ('C', 'G')\n"
    "                    AND c.id_historico_icms = i.id_historico_icms\n"
    "                    AND c.codigo_ajuste IS NOT DISTINCT FROM i.codigo_ajuste)\n"
    "   GROUP BY 2\n"
    "  UNION ALL\n"
    "  SELECT 2, pkg_apuracao_icms.calcula_vencimento_fundeinfra(:codigo_empresa, :data_final), NULL, 0) x\n"
    " ORDER BY x.idx\n"
    " LIMIT 1";

} // namespace

TF_ApuracaoIcmsIPIDetalhe::TF_ApuracaoIcmsIPIDetalhe(TF_ApuracaoIcmsIPI* lista)
    : TF_DetailGrid5(lista, "F_ApuracaoIcmsIPIDetalhe"), Lista(lista)
{
    SetCaption("Apuração ICMS e IPI - Detalhe");
    resize(1366, 768);  // as large as the screen allows: the payment rows need the width
    TDataSource* ds = Lista->DS_MainTable;

    BuildSummaryQueries();

    auto* layout = new QVBoxLayout(Client());
    auto* cabecalho = new QHBoxLayout;
    layout->addLayout(cabecalho);
    cabecalho->addWidget(Rotulo(Client(), "Data Inicial"));
    dtpDataInicial = new TDBDateEdit(Client(), "dtpDataInicial", ds, "DATA_INICIAL");
    cabecalho->addWidget(dtpDataInicial);
    cabecalho->addWidget(Rotulo(Client(), "Data Final"));
    dtpDataFinal = new TDBDateEdit(Client(), "dtpDataFinal", ds, "DATA_FINAL");
    dtpDataFinal->setReadOnly(true);
    cabecalho->addWidget(dtpDataFinal);
    GpB_ApuracaoConsolidada = Grupo(Client(), "GpB_ApuracaoConsolidada", "  Apuração Consolidada por CNPJ e Inscrição Estadual");
    cabecalho->addWidget(GpB_ApuracaoConsolidada);
    pnlAguarde = new QWidget(Client());
    pnlAguarde->setObjectName("pnlAguarde");
    auto* aguarde = new QHBoxLayout(pnlAguarde);
    aguarde->addWidget(Rotulo(pnlAguarde, "Quantidade Registros:"));
    lblTotal = Rotulo(pnlAguarde, "", "lblTotal");
    aguarde->addWidget(lblTotal);
    aguarde->addWidget(Rotulo(pnlAguarde, "Quantidade Atual:"));
    lblAtual = Rotulo(pnlAguarde, "", "lblAtual");
    aguarde->addWidget(lblAtual);
    prgRegistros = new QProgressBar(pnlAguarde);
    prgRegistros->setObjectName("prgRegistros");
    aguarde->addWidget(prgRegistros);
    cabecalho->addWidget(pnlAguarde);
    cabecalho->addStretch(1);

    PageControl1 = new TPageControl(Client(), "PageControl1");
    layout->addWidget(PageControl1, 1);
    TbsParametros = PageControl1->AddPage("TbsParametros", "Parâmetros");
    TabSheet2 = PageControl1->AddPage("TabSheet2", "Débitos");
    TabSheet3 = PageControl1->AddPage("TabSheet3", "Créditos");
    TabApuracaoParcial = PageControl1->AddPage("TabApuracaoParcial", "Apuração Parcial");
    TabSheet4 = PageControl1->AddPage("TabSheet4", "Fechamento");

    BuildParametros(TbsParametros);

    auto* deb = new QVBoxLayout(TabSheet2);
    pgDebitos = new TPageControl(TabSheet2, "pgDebitos");
    TabNotasSaidas = pgDebitos->AddPage("TabNotasSaidas", "Notas Saídas");
    pgDebitos->AddPage("TabS_ResumoSaidas", "Resumo");
    TabS_DebitoPortariaCAT = pgDebitos->AddPage("TabS_DebitoPortariaCAT", "Portaria CAT 66/2018");
    deb->addWidget(pgDebitos);
    auto* cred = new QVBoxLayout(TabSheet3);
    PageControlEntradas = new TPageControl(TabSheet3, "PageControlEntradas");
    TabSheetEntrada = PageControlEntradas->AddPage("TabSheetEntrada", "Notas Entradas");
    PageControlEntradas->AddPage("TabS_ResumoEntradas", "Resumo");
    TabS_CreditoPortariaCAT = PageControlEntradas->AddPage("TabS_CreditoPortariaCAT", "Portaria CAT 66/2018");
    cred->addWidget(PageControlEntradas);

    auto* parcial = new QVBoxLayout(TabApuracaoParcial);
    auto* botoes = new QHBoxLayout;
    B_IncluiApuracaoParcial = new TSpeedButton(TabApuracaoParcial, "B_IncluiApuracaoParcial", "Incluir");
    B_ModificaApuracaoParcial = new TSpeedButton(TabApuracaoParcial, "B_ModificaApuracaoParcial", "Alterar");
    B_ExcluiApuracaoParcial = new TSpeedButton(TabApuracaoParcial, "B_ExcluiApuracaoParcial", "Excluir");
    botoes->addWidget(B_IncluiApuracaoParcial);
    botoes->addWidget(B_ModificaApuracaoParcial);
    botoes->addWidget(B_ExcluiApuracaoParcial);
    botoes->addStretch(1);
    parcial->addLayout(botoes);
    cxGridApuracaoParcial = new TDBGrid(TabApuracaoParcial, "cxGridApuracaoParcial", DS_ApuracaoParcial);
    cxGridApuracaoParcial->SetReadOnly(true);
    parcial->addWidget(cxGridApuracaoParcial, 1);

    BuildFechamento(TabSheet4);

    // Wiring
    OnClick(b_entidade, [this] { b_entidadeClick(); });
    LigaTeclasDePesquisa();
    edtEscritorioContabilidade->OnExit = [this](QWidget*) { edtEscritorioContabilidadeExit(); };
    OnClick(chkGeraBlocoK, [this] { chkGeraBlocoKClick(); });
    rdgBlocoKCompleto->OnClick = [this] { rdgBlocoKCompletoClick(); };
    OnClick(BTN_Informacao, [this] { BTN_InformacaoClick(); });
    rgpAtividade->OnClick = [this] { rgpAtividadeClick(); };
    OnClick(CK_DevolucaoSaidaCredito_e110, [this] { CK_DevolucaoSaidaCredito_e110Click(); });
    OnClick(CK_DevolucaoSaidaDebito_e110, [this] { CK_DevolucaoSaidaDebito_e110Click(); });
    OnClick(SpB_HistoricoDevolucaoSaida, [this] { SpB_HistoricoDevolucaoSaidaClick(); });
    DBEdt_HistoricoDevolucaoSaida->OnExit = [this](QWidget*) { DBEdt_HistoricoDevolucaoSaidaExit(); };
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int) { Application().Guard([this] { PageControl1Change(); }); });
    connect(dtpDataInicial, &QDateEdit::editingFinished, this,
            [this] { Application().Guard([this] { dtpDataInicialExit(); }); });
    connect(ddeDataVencimentoIcms, &QDateEdit::editingFinished, this,
            [this] { Application().Guard([this] { dtpDataInicialExit(); }); });
    connect(DBDateEdit1, &QDateEdit::editingFinished, this,
            [this] { Application().Guard([this] { DBDateEdit1Exit(); }); });
    OnClick(btnApurar, [this] { btnApurarClick(); });
    OnClick(btnImprimirApuracao, [this] { btnImprimirApuracaoClick(); });
    OnClick(btnReabrir, [this] { btnReabrirClick(); });
    OnClick(SpeedButton10, [this] { SpeedButton10Click(); });
    OnClick(b_diretorioEFD, [this] { b_diretorioEFDClick(); });
    OnClick(SpeedButton12, [this] { SpeedButton12Click(); });
    OnClick(b_GerarArquivoGIA, [this] { b_GerarArquivoGIAClick(); });
    OnClick(b_GerarArquivoDMA, [this] { b_GerarArquivoDMAClick(); });
    OnClick(b_GerarArquivoDIME, [this] { b_GerarArquivoDIMEClick(); });
    OnClick(b_GerarArquivoPGVAT, [this] { b_GerarArquivoPGVATClick(); });
    OnClick(b_GerarArquivoDIEF, [this] { b_GerarArquivoDIEFClick(); });
    // The default file names carry the month of the period's start.
    auto mes = [this] { return FormatDateTime("mm", Campo("DATA_INICIAL").AsDateTime()); };
    OnClick(b_diretorioSintegra, [this, mes] { EscolheArquivo(EdtSalvarEmSintegra, "Sintegra-" + mes() + ".txt"); });
    OnClick(b_diretorioGIA, [this, mes] { EscolheArquivo(EdtSalvarEmGIA, "NOVAGIA-" + mes() + ".txt"); });
    OnClick(b_diretorioDMA, [this] { EscolheArquivo(EdtSalvarEmDma, "ADMA.txt"); });
    OnClick(b_diretorioDIME, [this] { EscolheArquivo(EdtSalvarEmDIME, "DIME.txt"); });
    OnClick(b_diretorioPGVAT, [this, mes] { EscolheArquivo(EdtSalvarEmPGVAT, "PGVAT-" + mes() + ".txt"); });
    OnClick(b_DiretorioDIEF, [this] { EscolheArquivo(edtSalvarEmDIEF, "DIEF.txt"); });
    // The base's "new" is replaced by this window's own.
    QObject::disconnect(B_Novo, nullptr, nullptr, nullptr);
    OnClick(B_Novo, [this] { B_NovoClick(); });
    MontaApuracaoParcial();
    LigaDetalhesAjustes();
    BuildRevisao();
    FormCreate();
}

TF_ApuracaoIcmsIPIDetalhe::~TF_ApuracaoIcmsIPIDetalhe()
{
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL, &Q_ResumoFCP, &Q_ResumoFundersul, &Q_ResumoFundeinfra}) {
        q->BeforeOpen = nullptr;
        q->BeforePost = nullptr;
        q->AfterPost = nullptr;
    }
}

void TF_ApuracaoIcmsIPIDetalhe::FormCreate() { vAtualizaCreditoPresumidoManual = false; }

void TF_ApuracaoIcmsIPIDetalhe::BuildSummaryQueries()
{
    Q_EFDClassificacaoEstabelecimento.SQL().SetText(
        "SELECT v.\"Código Classificação\", v.\"Descrição Classificação\",\n"
        "       '(' || v.\"Código Classificação\" || ') - ' || v.\"Descrição Classificação\" AS descricao_classificacao,\n"
        "       v.efd_clas_estab_ind\n"
        "  FROM korvo_fis.v_efd_clas_estabelecimento v\n"
        " ORDER BY v.\"Código Classificação\", v.\"Descrição Classificação\"");
    auto obrigacoes = [](const char* filtro) {
        return std::string("SELECT t.codigo_obrigacao AS \"Código Obrigação\", t.descricao AS \"Descrição Obrigação\",\n"
                           "       '(' || t.codigo_obrigacao || ') - ' || t.descricao AS descricao_obrigacao,\n"
                           "       t.id_tabela_obrigacao_icms\n"
                           "  FROM korvo_fis.tabela_obrigacao_icms t\n") +
               filtro + " ORDER BY t.codigo_obrigacao, t.descricao";
    };
    Q_TabelaObrigacaoIcms.SQL().SetText(obrigacoes(""));
    // E250 takes only the obligations of the tax withheld.
    Q_TabelaObrigacaoIcmsST.SQL().SetText(obrigacoes(" WHERE t.codigo_obrigacao IN ('001', '002', '006', '999')\n"));
    QryResumo.SQL().SetText(
        "SELECT r.* FROM pkg_apuracao_icms.resumo_apuracao(:DATA_INICIAL, :DATA_FINAL, :CODIGO_EMPRESA, :ID_APURACAO, 1) r");
    Q_ResumoIcmsST.SQL().SetText(kResumoStSql);
    Q_ResumoDIFAL.SQL().SetText(ResumoDifalSql(kLinhasDifal, kSaldosDifal));
    Q_ResumoFCP.SQL().SetText(ResumoDifalSql(kLinhasDifal, kSaldosDifal));
    Q_ResumoFundersul.SQL().SetText(kResumoFundersulSql);
    Q_ResumoFundeinfra.SQL().SetText(kResumoFundeinfraSql);
    SomenteMemoria(Q_ResumoIcmsST, upd_ResumoST);
    SomenteMemoria(Q_ResumoDIFAL, upd_ResumoDIFAL);
    SomenteMemoria(Q_ResumoFCP, upd_ResumoFCP);
    SomenteMemoria(Q_ResumoFundeinfra, upd_ResumoFundeinfra);
    Q_ResumoFundersul.CachedUpdates = true;
    Q_ResumoFundersul.UpdateObject = &upd_ResumoFundersul;
    upd_ResumoFundersul.ModifySQL.SetText("UPDATE korvo_fis.apuracao_icms_item SET data_vencimento = :data_vencimento\n"
                                          " WHERE id_apuracao_icms_item = :OLD_id_apuracao_icms_item");
    upd_ResumoFundersul.InsertSQL.SetText("/* sem inclusão */");
    upd_ResumoFundersul.DeleteSQL.SetText("/* sem exclusão */");
    Q_DiferencialAliquota.SQL().SetText(
        "SELECT p.codigo_receita_difal, p.id_tabela_obrigacao_difal,\n"
        "       trunc(sum(n.valor_icms_diferencial), 2) AS valor_icms_diferencial\n"
        "  FROM korvo_fis.apuracao_icms a\n"
        "  JOIN korvo_fis.v_nota_entrada_icms n ON n.codigo_empresa = a.codigo_empresa\n"
        "  JOIN korvo_fis.empresa e ON e.codigo_empresa = n.codigo_empresa\n"
        "  LEFT JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria\n"
        "  LEFT JOIN korvo_fis.parametro_livros p ON p.codigo_empresa = a.codigo_empresa\n"
        " WHERE a.id_apuracao_icms = :id_apuracao_icms\n"
        "   AND e.gerar_registro_c197 = 1\n"
        "   AND n.cod_sit NOT IN ('02', '03', '04', '05')\n"
        "   AND n.diferencial_aliquota_icms > 0\n"
        "   AND substr(COALESCE(n.cod_ajuste_difal, c.codigo_ajuste_dif_aliquota), 3, 1) = '7'\n"
        "   AND substr(COALESCE(n.cod_ajuste_difal, c.codigo_ajuste_dif_aliquota), 4, 1) = '0'\n"
        "   AND n.data_saida_entrada BETWEEN a.data_inicial AND a.data_final\n"
        " GROUP BY p.codigo_receita_difal, p.id_tabela_obrigacao_difal");

    DS_Q_EFDClassificacaoEstabelecimento = new TDataSource(this, "DS_Q_EFDClassificacaoEstabelecimento", &Q_EFDClassificacaoEstabelecimento);
    DS_TabelaObrigacaoIcms = new TDataSource(this, "DS_TabelaObrigacaoIcms", &Q_TabelaObrigacaoIcms);
    DS_TabelaObrigacaoIcmsST = new TDataSource(this, "DS_TabelaObrigacaoIcmsST", &Q_TabelaObrigacaoIcmsST);
    // amounts of the balance queries read "8.813,77"
    for (TQuery* q : {&QryResumo, &Q_ResumoIcmsST, &Q_ResumoDIFAL, &Q_ResumoFCP, &Q_ResumoFundersul, &Q_ResumoFundeinfra}) q->FloatDisplayFormat = "#,0.00";
    dsResumo = new TDataSource(this, "dsResumo", &QryResumo);
    DS_ResumoIcmsST = new TDataSource(this, "DS_ResumoIcmsST", &Q_ResumoIcmsST);
    DS_ResumoDIFAL = new TDataSource(this, "DS_ResumoDIFAL", &Q_ResumoDIFAL);
    DS_ResumoFCP = new TDataSource(this, "DS_ResumoFCP", &Q_ResumoFCP);
    DS_ResumoFundersul = new TDataSource(this, "DS_ResumoFundersul", &Q_ResumoFundersul);
    DS_ResumoFundeinfra = new TDataSource(this, "DS_ResumoFundeinfra", &Q_ResumoFundeinfra);
    DS_ApuracaoParcial = new TDataSource(this, "DS_ApuracaoParcial", &Q_ApuracaoParcial);

    auto periodo = [this](TQuery& q) {
        TQuery& m = Lista->MainTable;
        q.ParamByName("p_id_apuracao_icms").SetValue(m.Active() ? m.FieldByName("ID_APURACAO_ICMS").Value() : Variant());
    };
    Q_ResumoIcmsST.BeforeOpen = periodo;
    Q_ResumoDIFAL.BeforeOpen = [periodo](TQuery& q) { periodo(q); q.ParamByName("origem").SetString("D"); };
    Q_ResumoFCP.BeforeOpen = [periodo](TQuery& q) { periodo(q); q.ParamByName("origem").SetString("F"); };
    Q_ResumoFundersul.BeforeOpen = [this](TQuery& q) {
        TQuery& m = Lista->MainTable;
        q.ParamByName("id_apuracao_icms").SetValue(m.Active() ? m.FieldByName("ID_APURACAO_ICMS").Value() : Variant());
    };
    GravaPagamentoAoPostar(Q_ResumoIcmsST, TPagamentoUF::IcmsST, "ICMS ST");
    GravaPagamentoAoPostar(Q_ResumoDIFAL, TPagamentoUF::Difal, "DIFAL");
    GravaPagamentoAoPostar(Q_ResumoFCP, TPagamentoUF::Difal, "FCP");
    Q_ResumoFundersul.AfterPost = [](TQuery& q) {
        q.ApplyUpdates();
        q.CommitUpdates();
    };
}

void TF_ApuracaoIcmsIPIDetalhe::BuildParametros(QWidget* page)
{
    TDataSource* ds = Lista->DS_MainTable;
    auto* grid = new QGridLayout(page);

    auto* responsavel = Grupo(page, "GrpResponsavel", "Responsável");
    auto* f = new QFormLayout(responsavel);
    DBEdit2 = new TDBEdit(responsavel, "DBEdit2", ds, "NOME_CONTADOR");
    f->addRow(Rotulo(responsavel, "Contador"), DBEdit2);
    DBEdit3 = new TDBEdit(responsavel, "DBEdit3", ds, "CPF_CONTADOR");
    f->addRow(Rotulo(responsavel, "CPF"), DBEdit3);
    DBEdit4 = new TDBEdit(responsavel, "DBEdit4", ds, "CRC_CONTADOR");
    f->addRow(Rotulo(responsavel, "CRC"), DBEdit4);
    auto* escritorio = new QHBoxLayout;
    edtEscritorioContabilidade = new TDBEdit(responsavel, "edtEscritorioContabilidade", ds, "ID_ENTIDADE_ESCRITORIO");
    b_entidade = new TSpeedButton(responsavel, "b_entidade", "...");
    DBTextNomeEscritorio = new TDBText(responsavel, "DBTextNomeEscritorio", ds, "NOME");
    escritorio->addWidget(edtEscritorioContabilidade);
    escritorio->addWidget(b_entidade);
    escritorio->addWidget(DBTextNomeEscritorio, 1);
    f->addRow(Rotulo(responsavel, "Escritório Contabilidade"), escritorio);
    grid->addWidget(responsavel, 0, 0);

    auto* efd = Grupo(page, "GrpEFD", " EFD ");
    auto* fe = new QFormLayout(efd);
    DBTextPerfilEFD = new TDBText(efd, "DBTextPerfilEFD", ds, "PERFIL_EFD");
    fe->addRow(Rotulo(efd, "Perfil"), DBTextPerfilEFD);
    DBTextVersaoEFD = new TDBText(efd, "DBTextVersaoEFD", ds, "VERSAO_EFD");
    fe->addRow(Rotulo(efd, "Versão"), DBTextVersaoEFD);
    DBTextGeraBloco1010 = new TDBText(efd, "DBTextGeraBloco1010", ds, "GERA_BLOCO_1010");
    fe->addRow(Rotulo(efd, "Gera Bloco 1010"), DBTextGeraBloco1010);
    chkRegistro1400 = new TDBCheckBox(efd, "chkRegistro1400", "Gera Registro 1400", ds, "GERA_BLOCO_1400");
    fe->addRow(chkRegistro1400);
    chkGeraBlocoK = new TDBCheckBox(efd, "chkGeraBlocoK", "Gerar Bloco K", ds, "GERA_BLOCO_K");
    fe->addRow(chkGeraBlocoK);
    gbBlocoK = Grupo(efd, "gbBlocoK", "");
    auto* k = new QHBoxLayout(gbBlocoK);
    rdgBlocoKCompleto = new TDBRadioGroup(gbBlocoK, "rdgBlocoKCompleto", "",
                                          {"Completo", "Simplificado", "Apenas registro de Saldos"}, {"0", "2", "1"},
                                          ds, "BLOCO_K_COMPLETO");
    BTN_Informacao = new TSpeedButton(gbBlocoK, "BTN_Informacao", "?",
                                      "Visualizar Registros previstos nas opções: Completo, Simplificado e Apenas registros de Saldos");
    rdgTipoDocBlocoK = new TDBRadioGroup(gbBlocoK, "rdgTipoDocBlocoK", "   Gerar registros de Produção por",
                                         {"Período", "Dia"}, {"0", "1"}, ds, "TIPO_DOC_BLOCO_K");
    k->addWidget(rdgBlocoKCompleto);
    k->addWidget(BTN_Informacao);
    k->addWidget(rdgTipoDocBlocoK);
    fe->addRow(gbBlocoK);
    grid->addWidget(efd, 0, 1);

    auto* atividade = Grupo(page, "GrpAtividade", "  Atividade Predominante  ");
    auto* fa = new QVBoxLayout(atividade);
    rgpAtividade = new TDBRadioGroup(atividade, "rgpAtividade", "",
                                     {"Industrial ou Equiparado Industrial", "Prestador de Serviços", "Atividade de Comércio"},
                                     {"0", "1", "2"}, ds, "ATIVIDADE_PREPONDERANTE");
    fa->addWidget(rgpAtividade);
    pnlClassificacaoEstabelecimento = new QWidget(atividade);
    pnlClassificacaoEstabelecimento->setObjectName("pnlClassificacaoEstabelecimento");
    auto* fc = new QHBoxLayout(pnlClassificacaoEstabelecimento);
    fc->addWidget(Rotulo(pnlClassificacaoEstabelecimento, "Classificação Estabelecimento"));
    cmbClassificacaoEstabelecimento =
        new TDBLookupComboBox(pnlClassificacaoEstabelecimento, "cmbClassificacaoEstabelecimento", ds, "EFD_CLAS_ESTAB_IND",
                              DS_Q_EFDClassificacaoEstabelecimento, "EFD_CLAS_ESTAB_IND", "DESCRICAO_CLASSIFICACAO");
    fc->addWidget(cmbClassificacaoEstabelecimento, 1);
    fa->addWidget(pnlClassificacaoEstabelecimento);
    grid->addWidget(atividade, 1, 0);

    auto* r1100 = Grupo(page, "GrpRegistro1100", " Registro 1100 ");
    auto* fr = new QVBoxLayout(r1100);
    rdgRegistro1100 = new TDBRadioGroup(r1100, "rdgRegistro1100", "", {"Utilizar Data BL", "Utilizar Data Averbação"},
                                        {"0", "1"}, ds, "UTILIZA_DATA_AVERBACAO_1100");
    chkConsideracao1105_1110 = new TDBCheckBox(r1100, "chkConsideracao1105_1110",
                                               "Considerar notas Canceladas e Denegadas no 1105 e 1110", ds,
                                               "CONSIDERA_NOTA_CANCELADA_1100");
    fr->addWidget(rdgRegistro1100);
    fr->addWidget(chkConsideracao1105_1110);
    grid->addWidget(r1100, 1, 1);

    auto* credito = Grupo(page, "GrpCreditoPresumido", "Crédito Presumido / Crédito Outorgado");
    auto* fp = new QVBoxLayout(credito);
    fp->addWidget(Rotulo(credito, "Saídas"));
    CK_SaidaCreditoRegistro_e110 = new TDBCheckBox(credito, "CK_SaidaCreditoRegistro_e110",
                                                   "Gera ajuste automático em Outros Créditos - Registro E110", ds,
                                                   "SAIDA_CREDITO_REGISTRO_E110");
    CK_SaidaRegistro_e111 = new TDBCheckBox(credito, "CK_SaidaRegistro_e111", "Gera Registro E111", ds, "SAIDA_REGISTRO_E111");
    fp->addWidget(CK_SaidaCreditoRegistro_e110);
    fp->addWidget(CK_SaidaRegistro_e111);
    fp->addWidget(Rotulo(credito, "Devoluções de Saída"));
    CK_DevolucaoSaidaDebito_e110 = new TDBCheckBox(credito, "CK_DevolucaoSaidaDebito_e110",
                                                   "Gera ajuste automático em Estorno de Créditos - Registro E110", ds,
                                                   "DEVOLUCAO_SAIDA_CREDITO_E110");
    CK_DevolucaoSaidaCredito_e110 = new TDBCheckBox(credito, "CK_DevolucaoSaidaCredito_e110",
                                                    "Gera ajuste automático em Outros Débitos - Registro E110", ds,
                                                    "DEVOLUCAO_SAIDA_DEBITO_E110");
    CK_DevolucaoSaida_e111 = new TDBCheckBox(credito, "CK_DevolucaoSaida_e111", "Gera Registro E111", ds, "DEVOLUCAO_SAIDA_E111");
    fp->addWidget(CK_DevolucaoSaidaDebito_e110);
    fp->addWidget(CK_DevolucaoSaidaCredito_e110);
    fp->addWidget(CK_DevolucaoSaida_e111);
    auto* historico = new QHBoxLayout;
    Label34 = Rotulo(credito, "Histórico", "Label34");
    DBEdt_HistoricoDevolucaoSaida = new TDBEdit(credito, "DBEdt_HistoricoDevolucaoSaida", ds, "ID_HISTORICO_ICMS");
    SpB_HistoricoDevolucaoSaida = new TSpeedButton(credito, "SpB_HistoricoDevolucaoSaida", "...");
    DBTextDescricaoHistorico = new TDBText(credito, "DBTextDescricaoHistorico", ds, "DESCRICAO_HISTORICO_ICMS");
    historico->addWidget(Label34);
    historico->addWidget(DBEdt_HistoricoDevolucaoSaida);
    historico->addWidget(SpB_HistoricoDevolucaoSaida);
    historico->addWidget(DBTextDescricaoHistorico, 1);
    fp->addLayout(historico);
    CK_GeraRegistro_c197 = new TDBCheckBox(credito, "CK_GeraRegistro_c197", "Gera Registro C197", ds, "GERA_REGISTRO_C197");
    fp->addWidget(CK_GeraRegistro_c197);
    grid->addWidget(credito, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

void TF_ApuracaoIcmsIPIDetalhe::BuildFechamento(QWidget* page)
{
    TDataSource* ds = Lista->DS_MainTable;
    auto* grid = new QGridLayout(page);

    auto* topo = new QHBoxLayout;
    btnApurar = new TSpeedButton(page, "btnApurar", "&Apurar");
    btnImprimirApuracao = new TSpeedButton(page, "btnImprimirApuracao", "&Imprimir");
    topo->addWidget(btnApurar);
    topo->addWidget(btnImprimirApuracao);
    topo->addWidget(Rotulo(page, "Última apuração"));
    DBTextDataApuracao = new TDBText(page, "DBTextDataApuracao", ds, "DATA_APURACAO");
    DBTextUsuarioApuracao = new TDBText(page, "DBTextUsuarioApuracao", ds, "USUARIO_APURACAO");
    topo->addWidget(DBTextDataApuracao);
    topo->addWidget(DBTextUsuarioApuracao);
    pnlPeriodoInconsistencia = Rotulo(page, "Periodo com Inconsistências", "pnlPeriodoInconsistencia");
    btnVisualizarDocInconsistencias = new TSpeedButton(page, "btnVisualizarDocInconsistencias", "...",
                                                       "Clique para Visualizar os Documentos Inconsistentes");
    pnlPeriodoInconsistencia->hide();
    btnVisualizarDocInconsistencias->hide();
    topo->addWidget(pnlPeriodoInconsistencia);
    topo->addWidget(btnVisualizarDocInconsistencias);
    topo->addStretch(1);
    grid->addLayout(topo, 0, 0, 1, 2);

    // The two boxes keep their places and widths whether the period is open or
    // closed: the stamps have fixed room and the button is as wide as "Reabrir".
    GrpFechamento = Grupo(page, "GrpFechamento", "Fechamento");
    auto* ff = new QHBoxLayout(GrpFechamento);
    ff->addWidget(Rotulo(GrpFechamento, "Usuário"));
    DBTextUsuarioFechamento = new TDBText(GrpFechamento, "DBTextUsuarioFechamento", ds, "USUARIO_FECHAMENTO");
    ff->addWidget(LarguraFixa(DBTextUsuarioFechamento, kAmostraUsuario));
    ff->addWidget(Rotulo(GrpFechamento, "Data"));
    DBTextDataFechamento = new TDBText(GrpFechamento, "DBTextDataFechamento", ds, "DATA_FECHAMENTO");
    ff->addWidget(LarguraFixa(DBTextDataFechamento, kAmostraDataHora));
    btnReabrir = new TSpeedButton(GrpFechamento, "btnReabrir", "Fechar");
    btnReabrir->setFixedWidth(std::max(btnReabrir->sizeHint().width(),
                                       btnReabrir->fontMetrics().horizontalAdvance("Reabrir") + 24));
    ff->addWidget(btnReabrir);
    GrpFechamento->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    grid->addWidget(GrpFechamento, 1, 0);

    GrpArquivo = Grupo(page, "GrpArquivo", "Arquivos");
    auto* fa = new QVBoxLayout(GrpArquivo);
    PgcArquivos = new TPageControl(GrpArquivo, "PgcArquivos");
    fa->addWidget(PgcArquivos);
    TbsEFD = PgcArquivos->AddPage("TbsEFD", "EFD");
    auto* fefd = new QGridLayout(TbsEFD);
    fefd->addWidget(Rotulo(TbsEFD, "Salvar em"), 0, 0);
    EdtSalvarEmEFD = Caminho(TbsEFD, "EdtSalvarEmEFD");
    fefd->addWidget(EdtSalvarEmEFD, 0, 1);
    b_diretorioEFD = new TSpeedButton(TbsEFD, "b_diretorioEFD", "...");
    fefd->addWidget(b_diretorioEFD, 0, 2);
    fefd->addWidget(Rotulo(TbsEFD, "Última geração"), 1, 0);
    DBTextUsuarioGeracaoEFD = new TDBText(TbsEFD, "DBTextUsuarioGeracaoEFD", ds, "USUARIO_GERACAO_EFD");
    DBTextDataGeracaoEFD = new TDBText(TbsEFD, "DBTextDataGeracaoEFD", ds, "DATA_GERACAO_EFD");
    fefd->addLayout(Carimbo(DBTextUsuarioGeracaoEFD, DBTextDataGeracaoEFD), 1, 1);
    SpeedButton10 = new TSpeedButton(TbsEFD, "SpeedButton10", "G&erar Arquivo");
    fefd->addWidget(SpeedButton10, 2, 1, Qt::AlignLeft);
    fefd->setColumnStretch(1, 1);
    // The declaration pages: path, directory, generate button and last generation.
    const struct {
        QWidget** page; const char* name; const char* caption; QLineEdit** edit; const char* editName;
        TSpeedButton** dir; const char* dirName; TSpeedButton** gera; const char* geraName; const char* geraCaption;
        const char* carimbo;
    } outras[] = {
        {&TbsSintegra, "TbsSintegra", "Sintegra", &EdtSalvarEmSintegra, "EdtSalvarEmSintegra", &b_diretorioSintegra,
         "b_diretorioSintegra", &SpeedButton12, "SpeedButton12", "Gerar &Arquivo", "SINTEGRA"},
        {&TbsGIA, "TbsGIA", "GIA", &EdtSalvarEmGIA, "EdtSalvarEmGIA", &b_diretorioGIA, "b_diretorioGIA",
         &b_GerarArquivoGIA, "b_GerarArquivoGIA", "Gerar Arquivo", "GIA"},
        {&tbsDMA, "tbsDMA", "DMA", &EdtSalvarEmDma, "EdtSalvarEmDma", &b_diretorioDMA, "b_diretorioDMA",
         &b_GerarArquivoDMA, "b_GerarArquivoDMA", "Gerar Arquivo", "DMA"},
        {&tbsDIME, "tbsDIME", "DIME", &EdtSalvarEmDIME, "EdtSalvarEmDIME", &b_diretorioDIME, "b_diretorioDIME",
         &b_GerarArquivoDIME, "b_GerarArquivoDIME", "Gerar Arquivo", "DIME"},
        {&TbsPGVAT, "TbsPGVAT", "PGVAT", &EdtSalvarEmPGVAT, "EdtSalvarEmPGVAT", &b_diretorioPGVAT, "b_diretorioPGVAT",
         &b_GerarArquivoPGVAT, "b_GerarArquivoPGVAT", "Gerar Arquivo", "PGVAT"},
        {&tbsDIEF, "tbsDIEF", "DIEF", &edtSalvarEmDIEF, "edtSalvarEmDIEF", &b_DiretorioDIEF, "b_DiretorioDIEF",
         &b_GerarArquivoDIEF, "b_GerarArquivoDIEF", "Gerar Arquivo", "DIEF"},
    };
    for (const auto& o : outras) {
        *o.page = PgcArquivos->AddPage(o.name, o.caption);
        auto* l = new QGridLayout(*o.page);
        l->addWidget(Rotulo(*o.page, "Salvar em"), 0, 0);
        *o.edit = Caminho(*o.page, o.editName);
        l->addWidget(*o.edit, 0, 1);
        *o.dir = new TSpeedButton(*o.page, o.dirName, "...");
        l->addWidget(*o.dir, 0, 2);
        l->addWidget(Rotulo(*o.page, "Última geração"), 1, 0);
        std::string c = o.carimbo;
        l->addLayout(Carimbo(new TDBText(*o.page, ("DBTextUsuarioGeracao" + c).c_str(), ds, "USUARIO_GERACAO_" + c),
                             new TDBText(*o.page, ("DBTextDataGeracao" + c).c_str(), ds, "DATA_GERACAO_" + c)),
                     1, 1);
        *o.gera = new TSpeedButton(*o.page, o.geraName, o.geraCaption);
        l->addWidget(*o.gera, 2, 1, Qt::AlignLeft);
        l->setColumnStretch(1, 1);
    }
    grid->addWidget(GrpArquivo, 1, 1);
    grid->setColumnStretch(1, 1);

    GrpResultado = Grupo(page, "GrpResultado", "Resultado da Apuração");
    BuildResultado(GrpResultado);
    grid->addWidget(GrpResultado, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);
}

void TF_ApuracaoIcmsIPIDetalhe::BuildResultado(QWidget* parent)
{
    TDataSource* ds = Lista->DS_MainTable;
    // The ICMS/IPI balance on top, the per-UF pages under it across the whole
    // width: side by side, the UF grids were too narrow to show their payment columns.
    auto* outer = new QVBoxLayout(parent);
    auto* topo = new QHBoxLayout;
    outer->addLayout(topo);
    pnlResultadoIcmsIpi = new QWidget(parent);
    pnlResultadoIcmsIpi->setObjectName("pnlResultadoIcmsIpi");
    auto* g = new QGridLayout(pnlResultadoIcmsIpi);
    // the headings over their amounts, the amounts in columns wide enough for millions
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "ICMS"), 0, 1, Qt::AlignRight);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "IPI"), 0, 2, Qt::AlignRight);
    g->setColumnMinimumWidth(1, 120);
    g->setColumnMinimumWidth(2, 120);
    struct Linha { const char* rotulo; const char* icms; const char* ipi; const char* nomeIcms; const char* nomeIpi; };
    const Linha linhas[] = {
        {"Por Saídas com Débito de Imposto", "VALOR_IMPOSTO_ICMS_DEBITO", "VALOR_IMPOSTO_IPI_DEBITO", nullptr, nullptr},
        {"Outros Débitos", "OUTROS_DEBITOS_ICMS", "OUTROS_DEBITOS_IPI", "Label15", "Label17"},
        {"Estorno de Créditos", "ESTORNOS_CREDITO_ICMS", "ESTORNOS_CREDITO_IPI", "Label16", "Label18"},
        {"Total Débito do Imposto", "TOTAL_DEBITO_IMPOSTO_ICMS", "TOTAL_DEBITO_IMPOSTO_IPI", nullptr, nullptr},
        {"Por Entradas com  Crédito de Imposto", "VALOR_IMPOSTO_ICMS_CREDITO", "VALOR_IMPOSTO_IPI_CREDITO", nullptr, nullptr},
        {"Outros Créditos", "OUTROS_CREDITO_ICMS", "OUTROS_CREDITO_IPI", "Label1", "Label20"},
        {"Estorno de Débitos", "ESTORNOS_DEBITO_ICMS", "ESTORNOS_DEBITO_IPI", "Label2", "Label21"},
        {"Devolução de Notas de Saída", "DEVOLUCAO_ICMS", "DEVOLUCAO_IPI", nullptr, nullptr},
        {"Subtotal", "SUBTOTAL_ICMS", "SUBTOTAL_IPI", nullptr, nullptr},
        {"Saldo Credor do Período Anterior", "SALDO_CREDOR_ICMS", "SALDO_CREDOR_IPI", nullptr, nullptr},
        {"Total Crédito do Imposto", "TOTAL_CREDITO_IMPOSTO_ICMS", "TOTAL_CREDITO_IMPOSTO_IPI", nullptr, nullptr},
        {"Saldo Devedor", "SALDO_DEVEDOR_ICMS", "IMPOSTO_RECOLHER_IPI", nullptr, nullptr},
        {"Deduções", "DEDUCAO_ICMS", "DEDUCAO_IPI", "Label10", "Label22"},
        {"Imposto a Recolher", "IMPOSTO_RECOLHER_ICMS", "IMPOSTO_RECOLHER_IPI", nullptr, nullptr},
    };
    int r = 1;
    for (const Linha& l : linhas) {
        g->addWidget(Rotulo(pnlResultadoIcmsIpi, l.rotulo), r, 0);
        auto* icms = new TDBText(pnlResultadoIcmsIpi, (std::string("DBText_") + l.icms).c_str(), dsResumo, l.icms);
        auto* ipi = new TDBText(pnlResultadoIcmsIpi, (std::string("DBText_") + l.ipi + (r == 12 ? "_SD" : "")).c_str(),
                                dsResumo, l.ipi);
        icms->setAlignment(Qt::AlignRight);
        ipi->setAlignment(Qt::AlignRight);
        g->addWidget(icms, r, 1);
        g->addWidget(ipi, r, 2);
        if (l.nomeIcms) g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Detalhes", l.nomeIcms), r, 3);
        if (l.nomeIpi) g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Detalhes", l.nomeIpi), r, 4);
        ++r;
    }
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Código Obrigação"), r, 0);
    rcbCodigoObrigacaoIcms = new TDBLookupComboBox(pnlResultadoIcmsIpi, "rcbCodigoObrigacaoIcms", ds, "ID_TABELA_OBRIGACAO_ICMS",
                                                   DS_TabelaObrigacaoIcms, "ID_TABELA_OBRIGACAO_ICMS", "DESCRICAO_OBRIGACAO");
    g->addWidget(rcbCodigoObrigacaoIcms, r++, 1);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Código Receita"), r, 0);
    dbeCodigoReceita = new TDBEdit(pnlResultadoIcmsIpi, "dbeCodigoReceita", ds, "CODIGO_RECEITA_EFD");
    g->addWidget(dbeCodigoReceita, r++, 1);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Data Vencimento"), r, 0);
    ddeDataVencimentoIcms = new TDBDateEdit(pnlResultadoIcmsIpi, "ddeDataVencimentoIcms", ds, "DATA_VENCIMENTO_RECOLHER");
    g->addWidget(ddeDataVencimentoIcms, r++, 1);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Saldo Credor a Transportar para o Período Seguinte"), r, 0);
    g->addWidget(new TDBText(pnlResultadoIcmsIpi, "DBText_SALDOCR_TRANS_SEGUINTE_ICMS", dsResumo, "SALDOCR_TRANS_SEGUINTE_ICMS"), r, 1);
    g->addWidget(new TDBText(pnlResultadoIcmsIpi, "DBText_SALDOCR_TRANS_SEGUINTE_IPI", dsResumo, "SALDOCR_TRANS_SEGUINTE_IPI"), r++, 2);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Valores recolhidos ou a recolher extra-apuração"), r, 0);
    g->addWidget(new TDBText(pnlResultadoIcmsIpi, "DBText_DEBITOS_EXTRA_APURACAO", dsResumo, "DEBITOS_EXTRA_APURACAO"), r, 1);
    g->addWidget(Rotulo(pnlResultadoIcmsIpi, "Detalhes", "Label32"), r, 3);
    topo->addWidget(pnlResultadoIcmsIpi);
    topo->addStretch(1);

    cxPageControl1 = new TPageControl(parent, "cxPageControl1");
    outer->addWidget(cxPageControl1, 1);
    TabICMSST = cxPageControl1->AddPage("TabICMSST", "ICMS ST");
    TabDIFAL = cxPageControl1->AddPage("TabDIFAL", "DIFAL");
    TabFCP = cxPageControl1->AddPage("TabFCP", "FCP");
    TabFUNDERSUL = cxPageControl1->AddPage("TabFUNDERSUL", "FUNDERSUL");
    TabFUNDEINFRA = cxPageControl1->AddPage("TabFUNDEINFRA", "FUNDEINFRA");
    auto colunas = [](const char* sufixo, const char* recolher, TDataSource* obrigacoes) {
        std::string s = sufixo;
        TColumn obrigacao = ColunaObrigacao(obrigacoes);
        obrigacao.Width = 190;  // with the rest, the whole row fits the screen's width
        return std::vector<TColumn>{
            Coluna("UF", "UF", true),
            Coluna("TOTAL_DEBITO_IMPOSTO_" + s, "Total Débito do Imposto", true, "#,0.00"),
            Coluna("TOTAL_CREDITO_IMPOSTO_" + s, "Total Crédito do Imposto", true, "#,0.00"),
            Coluna("DEDUCAO_" + s, "Deduções", true, "#,0.00"),
            Coluna(recolher, "Imposto a Recolher", true, "#,0.00"),
            obrigacao,
            Coluna("CODIGO_RECEITA_EFD", "Código Receita"),
            Coluna("DATA_VENCIMENTO_RECOLHER", "Data Vencimento"),
            // in two lines, so that the row's columns fit the width of the window
            Coluna("SALDOCR_TRANS_SEGUINTE_" + s, "Saldo Credor a Transportar\npara o Período Seguinte", true, "#,0.00"),
        };
    };
    auto pagina = [](QWidget* page, TDBGrid* g) {
        auto* l = new QVBoxLayout(page);
        l->addWidget(g);
        g->setMinimumHeight(150);  // a few UFs in sight without scrolling the grid
        return g;
    };
    dcgICMSST = pagina(TabICMSST, new TDBGrid(TabICMSST, "dcgICMSST", DS_ResumoIcmsST));
    dcgICMSST->SetColumns(colunas("ICMS", "IMPOSTO_RECOLHER_ICMS", DS_TabelaObrigacaoIcmsST));
    DBCtrlGrid1 = pagina(TabDIFAL, new TDBGrid(TabDIFAL, "DBCtrlGrid1", DS_ResumoDIFAL));
    DBCtrlGrid1->SetColumns(colunas("DIFAL", "IMPOSTO_RECOLHER_DIFAL", DS_TabelaObrigacaoIcms));
    grdFCP = pagina(TabFCP, new TDBGrid(TabFCP, "grdFCP", DS_ResumoFCP));
    grdFCP->SetColumns(colunas("DIFAL", "IMPOSTO_RECOLHER_DIFAL", DS_TabelaObrigacaoIcms));

    auto* fu = new QVBoxLayout(TabFUNDERSUL);
    DBCtrlGrid2 = new TDBGrid(TabFUNDERSUL, "DBCtrlGrid2", DS_ResumoFundersul);
    DBCtrlGrid2->SetColumns({Coluna("VALOR", "Valor", true, "#,0.00"),
                             Coluna("DATA_VENCIMENTO", "Data Vencimento", true)});
    DBCtrlGrid2->SetReadOnly(true);
    fu->addWidget(DBCtrlGrid2);
    auto* fuc = new QFormLayout;
    RxDBComboBox1 = new TDBText(TabFUNDERSUL, "RxDBComboBox1", DS_ResumoFundersul, "ID_TABELA_OBRIGACAO_ICMS");
    fuc->addRow(Rotulo(TabFUNDERSUL, "Código Obrigação"), RxDBComboBox1);
    DBEdit1 = new TDBEdit(TabFUNDERSUL, "DBEdit1", DS_ResumoFundersul, "CODIGO_RECEITA_EFD");
    DBEdit1->setReadOnly(true);
    fuc->addRow(Rotulo(TabFUNDERSUL, "Código Receita"), DBEdit1);
    DBDateEdit1 = new TDBDateEdit(TabFUNDERSUL, "DBDateEdit1", DS_ResumoFundersul, "DATA_VENCIMENTO");
    fuc->addRow(Rotulo(TabFUNDERSUL, "Data Vencimento"), DBDateEdit1);
    fu->addLayout(fuc);

    auto* fi = new QFormLayout(TabFUNDEINFRA);
    DBTextValorFundeinfra = new TDBText(TabFUNDEINFRA, "DBTextValorFundeinfra", DS_ResumoFundeinfra, "VALOR");
    fi->addRow(Rotulo(TabFUNDEINFRA, "Valor"), DBTextValorFundeinfra);
    DBDateEdit2 = new TDBDateEdit(TabFUNDEINFRA, "DBDateEdit2", DS_ResumoFundeinfra, "DATA_VENCIMENTO");
    fi->addRow(Rotulo(TabFUNDEINFRA, "Data Vencimento"), DBDateEdit2);
}

} // namespace korvo

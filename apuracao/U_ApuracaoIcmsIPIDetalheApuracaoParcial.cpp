// The partial-assessment window: layout, balances and the partial's run.
#include "apuracao/U_ApuracaoIcmsIPIDetalheApuracaoParcial.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_Apuracao_icms_ipi.h"
#include "apuracao/U_ApuracaoGravacao.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <cctype>
#include <memory>
#include <utility>

namespace korvo {

std::function<void(const TLancamentosParcial&)> TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AbreLancamentos =
    [](const TLancamentosParcial& l) {
        auto lista = std::make_unique<TF_ApuracaoICMSCadHistorico>(nullptr, l.Tipo, l.Detalhe, l.CodigoEmpresa.AsInteger(),
                                                                  l.IdApuracao.AsInteger(), l.Parcial);
        if (!l.MainIdApuracaoICMS.IsNull()) lista->SetMainIdApuracaoICMS(l.MainIdApuracaoICMS.AsInteger());
        lista->ShowModal();
    };
std::function<void(QWidget*, TDateTime, TDateTime, const Variant&, const Variant&)>
    TF_ApuracaoIcmsIPIDetalheApuracaoParcial::ImprimeLivros =
        [](QWidget* owner, TDateTime dataInicial, TDateTime dataFinal, const Variant& empresa, const Variant& apuracao) {
            auto livros = std::make_unique<TF_Apuracao_icms_ipi>(owner);
            livros->SetDataInicial(dataInicial.Value());
            livros->SetDataFinal(dataFinal.Value());
            livros->SetCodigoEmpresa(empresa.AsDouble());
            livros->SetCodigoApuracao(apuracao.AsDouble());
            livros->ShowModal();
        };

namespace {

QLabel* Rotulo(QWidget* parent, const char* texto, const char* name = nullptr)
{
    auto* l = new QLabel(QString::fromUtf8(texto), parent);
    if (name) l->setObjectName(name);
    return l;
}

// The partial's DIFAL rows (origin "D"); the tax to pay follows from the balance.
const char* kLinhasDifalParcial =
    "  SELECT d.id_apuracao_icms, d.id_apuracao_difal, d.uf, d.codigo_receita_efd,\n"
    "         d.id_tabela_obrigacao_icms, d.data_vencimento_recolher,\n"
    "         COALESCE(d.valor_saida_difal, 0) AS valor_imposto_difal_debito, i.outros_debitos AS outros_debitos_difal,\n"
    "         i.estornos_credito AS estornos_credito_difal, COALESCE(d.valor_entrada_difal, 0) AS valor_imposto_difal_credito,\n"
    "         i.estornos_debito AS estornos_debito_difal, i.outros_credito AS outros_credito_difal,\n"
    "         COALESCE(d.saldo_credor_periodo_anterior, 0) AS saldo_credor_difal, i.deducao AS deducao_difal,\n"
    "         COALESCE(d.valor_devolucao_difal, 0) AS devolucao_difal\n"
    "    FROM korvo_fis.apuracao_difal d JOIN i ON i.id_apuracao_difal = d.id_apuracao_difal";
const char* kSaldosDifalParcial =
    "       t.total_debito_imposto_difal - t.total_credito_imposto_difal AS imposto_recolher,\n"
    "       GREATEST(t.total_debito_imposto_difal - t.total_credito_imposto_difal, 0) AS imposto_recolher_difal,\n"
    "       GREATEST(t.total_debito_imposto_difal - t.total_credito_imposto_difal, 0) AS saldo_devedor_difal,\n"
    "       GREATEST(t.total_credito_imposto_difal - t.total_debito_imposto_difal, 0) AS saldocr_trans_seguinte_difal";

} // namespace

TF_ApuracaoIcmsIPIDetalheApuracaoParcial::TF_ApuracaoIcmsIPIDetalheApuracaoParcial(TF_ApuracaoIcmsIPIDetalhe* periodo)
    : TF_DetailGrid5(periodo, "F_ApuracaoIcmsIPIDetalheApuracaoParcial"), Periodo(periodo)
{
    SetCaption("Apuração ICMS e IPI Detalhe - Apuração Parcial");
    resize(1366, 768);  // as the period window: the payment rows need the screen's width
    TDataSource* ds = Periodo->DS_ApuracaoParcial;

    QryResumo.SQL().SetText(
        "SELECT r.* FROM pkg_apuracao_icms.resumo_apuracao_parcial(:DATA_INICIAL, :DATA_FINAL, :CODIGO_EMPRESA,\n"
        "       :ID_APURACAO, :ID_APURACAO_PRINCIPAL) r");
    // The partial's ST balance is the period window's, deductions included.
    Q_ResumoIcmsST.SQL().SetText(Periodo->Q_ResumoIcmsST.SQL().Text());
    Q_ResumoDIFAL.SQL().SetText(ResumoDifalSql(kLinhasDifalParcial, kSaldosDifalParcial));
    Q_TabelaObrigacaoIcms.SQL().SetText(Periodo->Q_TabelaObrigacaoIcms.SQL().Text());
    Q_TabelaObrigacaoIcmsST.SQL().SetText(Periodo->Q_TabelaObrigacaoIcmsST.SQL().Text());
    SomenteMemoria(Q_ResumoIcmsST, upd_ResumoST);
    SomenteMemoria(Q_ResumoDIFAL, upd_ResumoDIFAL);
    auto doParcial = [this](TQuery& q) {
        TQuery& p = Parcial();
        q.ParamByName("p_id_apuracao_icms").SetValue(p.Active() ? p.FieldByName("ID_APURACAO_ICMS").Value() : Variant());
    };
    Q_ResumoIcmsST.BeforeOpen = doParcial;
    Q_ResumoDIFAL.BeforeOpen = [doParcial](TQuery& q) {
        doParcial(q);
        q.ParamByName("origem").SetString("D");
    };
    // The payment fields of a UF are written as the period window writes its own.
    GravaPagamentoAoPostar(Q_ResumoIcmsST, TPagamentoUF::IcmsST, "ICMS ST");
    GravaPagamentoAoPostar(Q_ResumoDIFAL, TPagamentoUF::Difal, "DIFAL");
    // amounts of the balance queries read "8.813,77"
    for (TQuery* q : {&QryResumo, &Q_ResumoIcmsST, &Q_ResumoDIFAL}) q->FloatDisplayFormat = "#,0.00";
    dsResumo = new TDataSource(this, "dsResumo", &QryResumo);
    DS_ResumoIcmsST = new TDataSource(this, "DS_ResumoIcmsST", &Q_ResumoIcmsST);
    DS_ResumoDIFAL = new TDataSource(this, "DS_ResumoDIFAL", &Q_ResumoDIFAL);
    ds_TabelaObrigacaoIcms = new TDataSource(this, "ds_TabelaObrigacaoIcms", &Q_TabelaObrigacaoIcms);
    ds_TabelaObrigacaoIcmsST = new TDataSource(this, "ds_TabelaObrigacaoIcmsST", &Q_TabelaObrigacaoIcmsST);

    auto* layout = new QVBoxLayout(Client());
    auto* cabecalho = new QGridLayout;
    layout->addLayout(cabecalho);
    cabecalho->addWidget(Rotulo(Client(), "Apuração Principal"), 0, 0);
    dbtxtApuracao = new TDBText(Client(), "dbtxtApuracao", ds, "ID_APURACAO_ICMS_PRINCIPAL");
    cabecalho->addWidget(dbtxtApuracao, 0, 1);
    cabecalho->addWidget(Rotulo(Client(), "Apuração Parcial"), 0, 2);
    dbtxtApuracaoParcial = new TDBText(Client(), "dbtxtApuracaoParcial", ds, "ID_APURACAO_ICMS");
    cabecalho->addWidget(dbtxtApuracaoParcial, 0, 3);
    cabecalho->addWidget(Rotulo(Client(), "Data Inicial"), 1, 0);
    dtpDataInicial = new TDBDateEdit(Client(), "dtpDataInicial", ds, "DATA_INICIAL");
    cabecalho->addWidget(dtpDataInicial, 1, 1);
    cabecalho->addWidget(Rotulo(Client(), "Data Final"), 1, 2);
    dtpDataFinal = new TDBDateEdit(Client(), "dtpDataFinal", ds, "DATA_FINAL");
    cabecalho->addWidget(dtpDataFinal, 1, 3);
    auto* botoes = new QHBoxLayout;
    btnApurar = new TSpeedButton(Client(), "btnApurar", "&Apurar");
    btnImprimirApuracao = new TSpeedButton(Client(), "btnImprimirApuracao", "&Imprimir");
    botoes->addWidget(btnApurar);
    botoes->addWidget(btnImprimirApuracao);
    botoes->addWidget(Rotulo(Client(), "Última apuração"));
    // the partial's own stamp: a new partial has not been assessed, whatever its principal was
    dbtxtUltimaApuracao = new TDBText(Client(), "dbtxtUltimaApuracao", ds, "DATA_APURACAO");
    dbtxtDataUltimaApuracao = new TDBText(Client(), "dbtxtDataUltimaApuracao", ds, "USUARIO_APURACAO");
    botoes->addWidget(dbtxtUltimaApuracao);
    botoes->addWidget(dbtxtDataUltimaApuracao);
    botoes->addStretch(1);
    cabecalho->addLayout(botoes, 2, 0, 1, 5);
    cabecalho->setColumnStretch(4, 1);

    GrpResultado = new QGroupBox(QString::fromUtf8("Resultado da Apuração"), Client());
    GrpResultado->setObjectName("GrpResultado");
    layout->addWidget(GrpResultado, 1);
    BuildResultado(GrpResultado);
    FirstTabField = dtpDataInicial;

    OnClick(btnApurar, [this] { btnApurarClick(); });
    OnClick(btnImprimirApuracao, [this] { btnImprimirApuracaoClick(); });
    struct { QLabel* rotulo; const char* tipo; const char* detalhe; TQuery* resumo; } detalhes[] = {
        {Label15, "ICMS", "Outros Débitos - ICMS", &QryResumo},
        {Label16, "ICMS", "Estorno de Créditos - ICMS", &QryResumo},
        {Label1, "ICMS", "Outros Créditos - ICMS", &QryResumo},
        {Label2, "ICMS", "Estorno de Débitos - ICMS", &QryResumo},
        {Label10, "ICMS", "Deduções - ICMS", &QryResumo},
        {Label4, "ICMS", "Valores recolhidos ou a recolher extra-apuração - ICMS", &QryResumo},
        {Label17, "IPI", "Outros Débitos - IPI", &QryResumo},
        {Label18, "IPI", "Estorno de Créditos - IPI", &QryResumo},
        {Label20, "IPI", "Outros Créditos - ICMS IPI", &QryResumo},
        {Label21, "IPI", "Estorno de Débitos - IPI", &QryResumo},
        {Label22, "IPI", "Deduções - IPI", &QryResumo},
        {lblDetalheDebitosST, "ST", "Outros Débitos - ICMS ST", &Q_ResumoIcmsST},
        {lblDetalheEstornoCreditoST, "ST", "Estorno de Créditos - ICMS ST", &Q_ResumoIcmsST},
        {lblDetalheCreditosST, "ST", "Outros Créditos - ICMS ST", &Q_ResumoIcmsST},
        {lblDetalheEstornoCreditosST, "ST", "Estorno de Débitos - ICMS ST", &Q_ResumoIcmsST},
        {lblDetalheDeducoesST, "ST", "Deduções - ICMS ST", &Q_ResumoIcmsST},
        {Lbl_DetalheExtraApuracaoSt, "ST", "Valores recolhidos ou a recolher extra-apuração - ICMS-ST", &Q_ResumoIcmsST},
        {lblDetalheDebitoDIFAL, "DIFAL", "Outros Débitos - DIFAL", &Q_ResumoDIFAL},
        {lblDetalheEstornoCreditoDIFAL, "DIFAL", "Estorno de Créditos - DIFAL", &Q_ResumoDIFAL},
        {lblDetalheOutrosCreditosDIFAL, "DIFAL", "Outros Créditos - DIFAL", &Q_ResumoDIFAL},
        {lblDetalheEstornoDebitoDIFAL, "DIFAL", "Estorno de Débitos - DIFAL", &Q_ResumoDIFAL},
        {lblDetalheDeducoesDIFAL, "DIFAL", "Deduções - DIFAL", &Q_ResumoDIFAL},
    };
    for (const auto& d : detalhes) {
        const char* tipo = d.tipo;
        const char* detalhe = d.detalhe;
        TQuery* resumo = d.resumo;
        // a locked panel's links rest, as its fields do
        MakeLink(d.rotulo, [this, tipo, detalhe, resumo] { Detalhe(tipo, detalhe, resumo); }, false);
    }
    rcbCodigoObrigacaoStDropDown();
    cmbCodigoObrigadoDIFALDropDown();
}

TF_ApuracaoIcmsIPIDetalheApuracaoParcial::~TF_ApuracaoIcmsIPIDetalheApuracaoParcial()
{
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL}) {
        q->BeforeOpen = nullptr;
        q->BeforePost = nullptr;
        q->AfterPost = nullptr;
    }
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::BuildResultado(QWidget* parent)
{
    TDataSource* ds = Periodo->DS_ApuracaoParcial;
    auto* outer = new QHBoxLayout(parent);
    Panel12 = new QWidget(parent);
    Panel12->setObjectName("Panel12");
    auto* g = new QGridLayout(Panel12);
    // the headings over their amounts, the amounts in columns wide enough for millions
    g->addWidget(Rotulo(Panel12, "ICMS"), 0, 1, Qt::AlignRight);
    g->addWidget(Rotulo(Panel12, "IPI"), 0, 2, Qt::AlignRight);
    g->setColumnMinimumWidth(1, 120);
    g->setColumnMinimumWidth(2, 120);
    struct Linha { const char* rotulo; const char* icms; const char* ipi; QLabel** detIcms; const char* nomeIcms;
                   QLabel** detIpi; const char* nomeIpi; };
    const Linha linhas[] = {
        {"Por Saídas com Débito de Imposto", "VALOR_IMPOSTO_ICMS_DEBITO", "VALOR_IMPOSTO_IPI_DEBITO", nullptr, nullptr, nullptr, nullptr},
        {"Outros Débitos", "OUTROS_DEBITOS_ICMS", "OUTROS_DEBITOS_IPI", &Label15, "Label15", &Label17, "Label17"},
        {"Estorno de Créditos", "ESTORNOS_CREDITO_ICMS", "ESTORNOS_CREDITO_IPI", &Label16, "Label16", &Label18, "Label18"},
        {"Total Débito do Imposto", "TOTAL_DEBITO_IMPOSTO_ICMS", "TOTAL_DEBITO_IMPOSTO_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Por Entradas com  Crédito de Imposto", "VALOR_IMPOSTO_ICMS_CREDITO", "VALOR_IMPOSTO_IPI_CREDITO", nullptr, nullptr, nullptr, nullptr},
        {"Outros Créditos", "OUTROS_CREDITO_ICMS", "OUTROS_CREDITO_IPI", &Label1, "Label1", &Label20, "Label20"},
        {"Estorno de Débitos", "ESTORNOS_DEBITO_ICMS", "ESTORNOS_DEBITO_IPI", &Label2, "Label2", &Label21, "Label21"},
        {"Devolução de Notas de Saída", "DEVOLUCAO_ICMS", "DEVOLUCAO_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Subtotal", "SUBTOTAL_ICMS", "SUBTOTAL_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Saldo Credor do Período Anterior", "SALDO_CREDOR_ICMS", "SALDO_CREDOR_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Total Crédito do Imposto", "TOTAL_CREDITO_IMPOSTO_ICMS", "TOTAL_CREDITO_IMPOSTO_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Saldo Devedor", "SALDO_DEVEDOR_ICMS", "SALDO_DEVEDOR_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Deduções", "DEDUCAO_ICMS", "DEDUCAO_IPI", &Label10, "Label10", &Label22, "Label22"},
        {"Imposto a Recolher", "IMPOSTO_RECOLHER_ICMS", "IMPOSTO_RECOLHER_IPI", nullptr, nullptr, nullptr, nullptr},
        {"Saldo Credor a Transportar para o Período Seguinte", "SALDOCR_TRANS_SEGUINTE_ICMS", "SALDOCR_TRANS_SEGUINTE_IPI",
         nullptr, nullptr, nullptr, nullptr},
        {"Valores recolhidos ou a recolher extra-apuração", "DEBITOS_EXTRA_APURACAO", nullptr, &Label4, "Label4", nullptr, nullptr},
    };
    int r = 1;
    for (const Linha& l : linhas) {
        g->addWidget(Rotulo(Panel12, l.rotulo), r, 0);
        auto* icms = new TDBText(Panel12, (std::string("DBText_") + l.icms).c_str(), dsResumo, l.icms);
        icms->setAlignment(Qt::AlignRight);
        g->addWidget(icms, r, 1);
        if (l.ipi) {
            auto* ipi = new TDBText(Panel12, (std::string("DBText_") + l.ipi).c_str(), dsResumo, l.ipi);
            ipi->setAlignment(Qt::AlignRight);
            g->addWidget(ipi, r, 2);
        }
        if (l.detIcms) g->addWidget(*l.detIcms = Rotulo(Panel12, "Detalhes", l.nomeIcms), r, 3);
        if (l.detIpi) g->addWidget(*l.detIpi = Rotulo(Panel12, "Detalhes", l.nomeIpi), r, 4);
        ++r;
    }
    g->addWidget(Rotulo(Panel12, "Código Obrigação"), r, 0);
    rcbCodigoObrigacaoIcms = new TDBLookupComboBox(Panel12, "rcbCodigoObrigacaoIcms", ds, "ID_TABELA_OBRIGACAO_ICMS",
                                                   ds_TabelaObrigacaoIcms, "ID_TABELA_OBRIGACAO_ICMS", "DESCRICAO_OBRIGACAO");
    g->addWidget(rcbCodigoObrigacaoIcms, r++, 1, 1, 2);
    g->addWidget(Rotulo(Panel12, "Código Receita"), r, 0);
    dbeCodigoReceita = new TDBEdit(Panel12, "dbeCodigoReceita", ds, "CODIGO_RECEITA_EFD");
    g->addWidget(dbeCodigoReceita, r++, 1);
    g->addWidget(Rotulo(Panel12, "Data Vencimento"), r, 0);
    ddeDataVencimentoIcms = new TDBDateEdit(Panel12, "ddeDataVencimentoIcms", ds, "DATA_VENCIMENTO_RECOLHER");
    g->addWidget(ddeDataVencimentoIcms, r++, 1);
    outer->addWidget(Panel12);

    cxPageControl1 = new TPageControl(parent, "cxPageControl1");
    outer->addWidget(cxPageControl1, 1);
    TabICMSST = cxPageControl1->AddPage("TabICMSST", "ICMS ST");
    TabDIFAL = cxPageControl1->AddPage("TabDIFAL", "DIFAL");

    // One page per tax: the UF rows, the payment fields of the current row and the detail labels.
    auto pagina = [this](QWidget* page, const char* painel, QWidget** panel, TDataSource* fonte, const char* grade,
                         const char* sufixo, const char* recolher) {
        auto* l = new QVBoxLayout(page);
        *panel = new QWidget(page);
        (*panel)->setObjectName(painel);
        l->addWidget(*panel);
        auto* pl = new QVBoxLayout(*panel);
        auto* grid = new TDBGrid(*panel, grade, fonte);
        std::string s = sufixo;
        grid->SetColumns({
            Coluna("UF", "UF", true),
            Coluna("TOTAL_DEBITO_IMPOSTO_" + s, "Total Débito do Imposto", true, "#,0.00"),
            Coluna("TOTAL_CREDITO_IMPOSTO_" + s, "Total Crédito do Imposto", true, "#,0.00"),
            Coluna("DEDUCAO_" + s, "Deduções", true, "#,0.00"),
            Coluna(recolher, "Imposto a Recolher", true, "#,0.00"),
            Coluna("SALDOCR_TRANS_SEGUINTE_" + s, "Saldo Credor a Transportar para o Período Seguinte", true, "#,0.00"),
        });
        grid->SetReadOnly(true);
        pl->addWidget(grid, 1);
        return std::make_pair(grid, pl);
    };
    auto [st, stLayout] = pagina(TabICMSST, "Panel23", &Panel23, DS_ResumoIcmsST, "dcgICMSST", "ICMS", "IMPOSTO_RECOLHER_ICMS");
    dcgICMSST = st;
    auto [difal, difalLayout] = pagina(TabDIFAL, "Panel179", &Panel179, DS_ResumoDIFAL, "dcgDIFAL", "DIFAL",
                                       "IMPOSTO_RECOLHER_DIFAL");
    dcgDIFAL = difal;
    // an empty UF page says what fills it, as the period window's do
    for (auto [g, imposto] : {std::pair{dcgICMSST, "ICMS ST"}, std::pair{dcgDIFAL, "DIFAL"}})
        g->SetEmptyText(std::string("Nenhum ") + imposto + " por UF nesta apuração parcial: \"Apurar\", acima, o calcula.");

    // Under each grid: the payment fields of the current UF row and the detail labels.
    struct RotuloDetalhe { QLabel** rotulo; const char* texto; const char* nome; };
    auto pagamento = [](QWidget* panel, QVBoxLayout* pl, TDataSource* fonte, TDataSource* obrigacoes,
                        TDBLookupComboBox** obrigacao, const char* nomeObrigacao, TDBEdit** receita,
                        const char* nomeReceita, TDBDateEdit** vencimento, const char* nomeVencimento,
                        std::initializer_list<RotuloDetalhe> detalhes) {
        auto* f = new QFormLayout;
        *obrigacao = new TDBLookupComboBox(panel, nomeObrigacao, fonte, "ID_TABELA_OBRIGACAO_ICMS", obrigacoes,
                                           "ID_TABELA_OBRIGACAO_ICMS", "DESCRICAO_OBRIGACAO");
        f->addRow(Rotulo(panel, "Código Obrigação"), *obrigacao);
        *receita = new TDBEdit(panel, nomeReceita, fonte, "CODIGO_RECEITA_EFD");
        f->addRow(Rotulo(panel, "Código Receita"), *receita);
        *vencimento = new TDBDateEdit(panel, nomeVencimento, fonte, "DATA_VENCIMENTO_RECOLHER");
        f->addRow(Rotulo(panel, "Data Vencimento"), *vencimento);
        pl->addLayout(f);
        // three links a row: beside the balances the page has no room for six in one
        auto* d = new QGridLayout;
        int i = 0;
        for (const RotuloDetalhe& x : detalhes) {
            d->addWidget(*x.rotulo = Rotulo(panel, x.texto, x.nome), i / 3, i % 3);
            ++i;
        }
        d->setColumnStretch(3, 1);
        pl->addLayout(d);
    };
    pagamento(Panel23, stLayout, DS_ResumoIcmsST, ds_TabelaObrigacaoIcmsST, &rcbCodigoObrigacaoSt, "rcbCodigoObrigacaoSt", &dbeCodigoReceitaSt,
              "dbeCodigoReceitaSt", &ddeDataVencimentoST, "ddeDataVencimentoST",
              {{&lblDetalheDebitosST, "Outros Débitos", "lblDetalheDebitosST"},
               {&lblDetalheEstornoCreditoST, "Estorno de Créditos", "lblDetalheEstornoCreditoST"},
               {&lblDetalheCreditosST, "Outros Créditos", "lblDetalheCreditosST"},
               {&lblDetalheEstornoCreditosST, "Estorno de Débitos", "lblDetalheEstornoCreditosST"},
               {&lblDetalheDeducoesST, "Deduções", "lblDetalheDeducoesST"},
               {&Lbl_DetalheExtraApuracaoSt, "Extra-apuração", "Lbl_DetalheExtraApuracaoSt"}});
    pagamento(Panel179, difalLayout, DS_ResumoDIFAL, ds_TabelaObrigacaoIcms, &cmbCodigoObrigadoDIFAL, "cmbCodigoObrigadoDIFAL",
              &edtCodigoReceitaDIFAL, "edtCodigoReceitaDIFAL", &edtDataVencimentoDIFAL, "edtDataVencimentoDIFAL",
              {{&lblDetalheDebitoDIFAL, "Outros Débitos", "lblDetalheDebitoDIFAL"},
               {&lblDetalheEstornoCreditoDIFAL, "Estorno de Créditos", "lblDetalheEstornoCreditoDIFAL"},
               {&lblDetalheOutrosCreditosDIFAL, "Outros Créditos", "lblDetalheOutrosCreditosDIFAL"},
               {&lblDetalheEstornoDebitoDIFAL, "Estorno de Débitos", "lblDetalheEstornoDebitoDIFAL"},
               {&lblDetalheDeducoesDIFAL, "Deduções", "lblDetalheDeducoesDIFAL"}});
}

TQuery& TF_ApuracaoIcmsIPIDetalheApuracaoParcial::Parcial() { return Periodo->Q_ApuracaoParcial; }

TField& TF_ApuracaoIcmsIPIDetalheApuracaoParcial::Campo(const char* nome) { return Parcial().FieldByName(nome); }

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AbreResumo()
{
    TQuery& p = Parcial();
    QryResumo.Close();
    QryResumo.ParamByName("DATA_INICIAL").SetValue(p.FieldByName("DATA_INICIAL").Value());
    QryResumo.ParamByName("DATA_FINAL").SetValue(p.FieldByName("DATA_FINAL").Value());
    if (p.State() == TDataSetState::dsInsert) {
        // A partial not yet saved shows no documents and no entries.
        QryResumo.ParamByName("CODIGO_EMPRESA").SetInteger(0);
        QryResumo.ParamByName("ID_APURACAO").SetInteger(0);
    } else {
        QryResumo.ParamByName("CODIGO_EMPRESA").SetValue(p.FieldByName("CODIGO_EMPRESA").Value());
        QryResumo.ParamByName("ID_APURACAO").SetValue(p.FieldByName("ID_APURACAO_ICMS").Value());
    }
    QryResumo.ParamByName("ID_APURACAO_PRINCIPAL").SetValue(p.FieldByName("ID_APURACAO_ICMS_PRINCIPAL").Value());
    QryResumo.Open();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::ReabreResumo(TQuery& q)
{
    q.Close();
    q.Open();
    if (&q != &QryResumo && !q.IsEmpty()) q.Edit();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::FormShow()
{
    TF_DetailGrid5::FormShow();
    SetCaption(LegendaComEmpresa("Apuração ICMS e IPI Detalhe - Apuração Parcial", Periodo->Lista->EmpresaSelecionada()));
    setWindowState(windowState() | Qt::WindowMaximized);
    if (Campo("ID_APURACAO_ICMS").AsLargeInt() != 0) {
        btnApurar->setEnabled(Periodo->ApuracaoFechada(Campo("ID_APURACAO_ICMS").Value()));
        AbreResumo();
        AtualizaTelaParcial();
    }
    for (TQuery* q : {&Q_TabelaObrigacaoIcms, &Q_TabelaObrigacaoIcmsST}) {
        q->Close();
        q->Open();
    }
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AtualizaTelaParcial()
{
    ReabreResumo(Q_ResumoIcmsST);
    ReabreResumo(Q_ResumoDIFAL);
    for (TQuery* q : {&Q_TabelaObrigacaoIcms, &Q_TabelaObrigacaoIcmsST}) {
        q->Close();
        q->Open();
    }
    dcgICMSSTPaintPanel();
    dcgDIFALPaintPanel();
    Panel12->setEnabled(QryResumo.Active() && !QryResumo.IsEmpty());
    Panel23->setEnabled(!Q_ResumoIcmsST.IsEmpty());
    Panel179->setEnabled(!Q_ResumoDIFAL.IsEmpty());
    bool aberta = Campo("DATA_FECHAMENTO").IsNull();
    if (Panel12->isEnabled())
        AtivaDesativaCampos("ICMS", QryResumo.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0 && aberta);
    if (Panel23->isEnabled())
        AtivaDesativaCampos("ST", Q_ResumoIcmsST.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0 && aberta);
    if (Panel179->isEnabled())
        AtivaDesativaCampos("DIFAL", Q_ResumoDIFAL.FieldByName("IMPOSTO_RECOLHER_DIFAL").AsFloat() > 0 && aberta);
    AtivaDesativaCampos("PARAMETROS", korvo::Caption(Periodo->btnReabrir) == "Fechar");
    Application().ProcessMessages();
    update();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AtivaDesativaCampos(const std::string& tipo, bool ativa)
{
    if (!ativa) return;
    std::string t = tipo;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    bool proprio = t == "ST" || t == "ICMS" || t == "DIFAL";
    QColor cor = Campo("DATA_FECHAMENTO").IsNull() || proprio ? QColor(Qt::black) : palette().color(QPalette::Window);
    for (QWidget* w : {static_cast<QWidget*>(rcbCodigoObrigacaoIcms), static_cast<QWidget*>(dbeCodigoReceita),
                       static_cast<QWidget*>(ddeDataVencimentoIcms), static_cast<QWidget*>(rcbCodigoObrigacaoSt),
                       static_cast<QWidget*>(dbeCodigoReceitaSt), static_cast<QWidget*>(ddeDataVencimentoST),
                       static_cast<QWidget*>(cmbCodigoObrigadoDIFAL), static_cast<QWidget*>(edtCodigoReceitaDIFAL),
                       static_cast<QWidget*>(edtDataVencimentoDIFAL)}) {
        w->setEnabled(true);
        CorTexto(w, cor);
    }
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AtualizaListTabelaObrigacaoParcial(TDBLookupComboBox* combo)
{
    if (combo->count() > 0) return;
    for (TQuery* q : {&Q_TabelaObrigacaoIcms, &Q_TabelaObrigacaoIcmsST})
        if (!q->Active()) q->Open();
    combo->RefreshList();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::dcgICMSSTPaintPanel() { AtualizaListTabelaObrigacaoParcial(rcbCodigoObrigacaoSt); }

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::dcgDIFALPaintPanel() { AtualizaListTabelaObrigacaoParcial(cmbCodigoObrigadoDIFAL); }

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::rcbCodigoObrigacaoStDropDown() { rcbCodigoObrigacaoSt->view()->setMinimumWidth(500); }

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::cmbCodigoObrigadoDIFALDropDown()
{
    cmbCodigoObrigadoDIFAL->view()->setMinimumWidth(500);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::CopiaResumoParaParcial()
{
    static const char* const kTotais[][2] = {
        {"SALDO_CREDOR_PERIODO_ANTERIOR", "SALDO_CREDOR_ICMS"}, {"SALDO_CREDOR_TRANSPORTAR", "SALDOCR_TRANS_SEGUINTE_ICMS"},
        {"TOTAL_DEBITO", "TOTAL_DEBITO_IMPOSTO_ICMS"}, {"TOTAL_CREDITO", "TOTAL_CREDITO_IMPOSTO_ICMS"},
        {"SALDO_DEVEDOR", "SALDO_DEVEDOR_ICMS"}, {"IMPOSTO_RECOLHER", "IMPOSTO_RECOLHER_ICMS"},
        {"DEDUCAO", "DEDUCAO_ICMS"}, {"ESTORNO_CREDITO", "ESTORNOS_CREDITO_ICMS"},
        {"ESTORNO_DEBITO", "ESTORNOS_DEBITO_ICMS"}, {"VALOR_SAIDA", "VALOR_IMPOSTO_ICMS_DEBITO"},
        {"VALOR_ENTRADA", "VALOR_IMPOSTO_ICMS_CREDITO"}};
    if (!QryResumo.Active() || QryResumo.IsEmpty()) return;
    // Marked as changed: the server's step may have rewritten the stored row
    // meanwhile, and the summary must still reach it.
    for (auto& t : kTotais) {
        Campo(t[0]).SetValue(QryResumo.FieldByName(t[1]).Value());
        Campo(t[0]).SetModified(true);
    }
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::AnoMes()
{
    TDateParts p = DecodeDate(Campo("DATA_INICIAL").AsDateTime());
    Campo("ANO").SetValue(Variant(p.year));
    Campo("MES").SetValue(Variant(p.month));
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::btnApurarClick()
{
    TQuery& p = Parcial();
    MainTable = &p;
    if (!Campo("DATA_FECHAMENTO").IsNull()) {
        MessageDlg("Atenção! Para Apurar o ICMS é necessário reabrir a Apuração! Por favor, verifique! ",
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    for (TQuery* q : {&Q_ResumoIcmsST, &Q_ResumoDIFAL})
        if (q->Active() && !q->IsEmpty() && q->Editing()) q->Post();

    TQuery& periodo = Periodo->Lista->MainTable;
    auto empresa = [&periodo] { return periodo.FieldByName("CODIGO_EMPRESA").Value(); };
    auto principal = [&periodo] { return periodo.FieldByName("ID_APURACAO_ICMS").Value(); };
    auto id = [this] { return Campo("ID_APURACAO_ICMS").Value(); };
    auto parcial = [this] { return static_cast<int>(Campo("ID_APURACAO_ICMS").AsLargeInt()); };
    auto ini = [this] { return Campo("DATA_INICIAL").AsDateTime(); };
    auto fim = [this] { return Campo("DATA_FINAL").AsDateTime(); };
    if (p.Editing()) {
        AnoMes();
        Grava();
        Altera();
        {
            TMovimentoApuracao movimento(empresa(), ini(), fim());
            Periodo->GerarApuracaoIcmsFeef(empresa(), principal(), parcial(), ini(), fim());
            Variant vencimento = ddeDataVencimentoIcms->IsEmpty() || Campo("DATA_VENCIMENTO_RECOLHER").AsDateTime().Value() <= 0
                                     ? Variant(Date()) : Variant(DateOf(Campo("DATA_VENCIMENTO_RECOLHER").AsDateTime()));
            Periodo->GerarApuracaoFundeinfra(empresa(), principal(), parcial(), ini(), fim(), vencimento);
            Periodo->GerarApuracaoICMS(empresa(), principal(), parcial(), ini(), fim());
            if (!p.Editing()) p.Edit();
            GravaAtualizaApuracaoIPIParcial(id(), DataHoraServidor());
            GerarApuracaoIcmsSTParcial(id());
            GerarApuracaoDIFALParcial(id());
        }
        if (!p.Editing()) p.Edit();
        AtualizaTelaParcial();
        if (Campo("ID_APURACAO_ICMS").AsLargeInt() != 0) {
            btnApurar->setEnabled(Periodo->ApuracaoFechada(id()));
            AbreResumo();
        }
    }
    Application().ProcessMessages();
    update();
    if (periodo.FieldByName("DATA_APURACAO").IsNull()) Periodo->btnApurar->Click();
    if (Periodo->ExisteApuracaoAnteriorDataFechamento())
        throw Exception("Operação não permitida! Por favor apure novamente o período pois existem lançamentos anteriores "
                        "fechados após a apuração atual.");
    if (QryResumo.Active() && !QryResumo.IsEmpty() && QryResumo.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0)
        ExigePagamento(Campo("ID_TABELA_OBRIGACAO_ICMS"), Campo("CODIGO_RECEITA_EFD"), Campo("DATA_VENCIMENTO_RECOLHER"),
                       "ICMS Próprio", Campo("DATA_FINAL").AsDateTime());
    ExigePagamentoPorUF(Q_ResumoIcmsST, "IMPOSTO_RECOLHER_ICMS", "ICMS ST", dcgICMSST, Campo("DATA_FINAL").AsDateTime());
    ExigePagamentoPorUF(Q_ResumoDIFAL, "IMPOSTO_RECOLHER_DIFAL", "DIFAL", dcgDIFAL, Campo("DATA_FINAL").AsDateTime());
    if (p.Editing()) {
        AnoMes();
        if (Campo("ID_APURACAO_ICMS").AsLargeInt() != 0) {
            btnApurar->setEnabled(Periodo->ApuracaoFechada(id()));
            CopiaResumoParaParcial();
        }
        Grava();
        GravaAtualizaApuracaoIPIParcial(id(), Campo("DATA_APURACAO").AsDateTime());
        GravaAtualizaApuracaoIcmsST();
        GravaAtualizaApuracaoDIFAL();
        Altera();
    }
    btnApurar->setEnabled(Periodo->ApuracaoFechada(id()));
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::PassoParcial(const char* sql, const Variant& idApuracao)
{
    TQuery& p = Parcial();
    MainTable = &p;
    if (p.Editing()) {
        Grava();
        Altera();
    }
    TQuery q("Data_Base");
    q.SQL().SetText(sql);
    q.ParamByName("p_id_apuracao_icms").SetValue(idApuracao);
    ExecutaPassoApuracao(p, q);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::GerarApuracaoIcmsSTParcial(const Variant& idApuracao)
{
    PassoParcial("SELECT pkg_apuracao_icms_st.apurar_icms_st(:p_id_apuracao_icms)", idApuracao);
    Q_ResumoIcmsST.Close();
    Q_ResumoIcmsST.Open();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::GerarApuracaoDIFALParcial(const Variant& idApuracao)
{
    PassoParcial("SELECT pkg_apuracao_difal.apurar_difal(:p_id_apuracao_icms)", idApuracao);
    Q_ResumoDIFAL.Close();
    Q_ResumoDIFAL.Open();
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::GravaAtualizaApuracaoIPIParcial(const Variant& idApuracao,
                                                                                TDateTime dataApuracao)
{
    GravaApuracaoIpi(Parcial(), QryResumo, idApuracao, dataApuracao);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::GravaAtualizaApuracaoIcmsST()
{
    Q_ResumoIcmsST.Close();
    Q_ResumoIcmsST.Open();
    GravaTotaisIcmsSt(Q_ResumoIcmsST);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::GravaAtualizaApuracaoDIFAL()
{
    Q_ResumoDIFAL.Close();
    Q_ResumoDIFAL.Open();
    GravaTotaisDifal(Q_ResumoDIFAL, true);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::Detalhe(const char* tipo, const char* detalhe, TQuery* resumo)
{
    TQuery& p = Parcial();
    MainTable = &p;
    if (p.Editing()) {
        Grava();
        Altera();
    }
    TLancamentosParcial l;
    l.Tipo = tipo;
    l.Detalhe = detalhe;
    l.CodigoEmpresa = Campo("CODIGO_EMPRESA").Value();
    l.IdApuracao = Campo("ID_APURACAO_ICMS").Value();
    if (resumo != &QryResumo) {
        if (!resumo->Active() || resumo->IsEmpty()) return;
        l.IdApuracao = resumo->FieldByName(resumo == &Q_ResumoIcmsST ? "ID_APURACAO_ICMS_ST" : "ID_APURACAO_DIFAL").Value();
        l.MainIdApuracaoICMS = Campo("ID_APURACAO_ICMS").Value();
    }
    if (AbreLancamentos) AbreLancamentos(l);
    if (resumo == &QryResumo) AbreResumo();
    else ReabreResumo(*resumo);
}

void TF_ApuracaoIcmsIPIDetalheApuracaoParcial::btnImprimirApuracaoClick()
{
    if (!QryResumo.Active() || QryResumo.IsEmpty() || !ImprimeLivros) return;
    ImprimeLivros(this, Campo("DATA_INICIAL").AsDateTime(), Campo("DATA_FINAL").AsDateTime(), Campo("CODIGO_EMPRESA").Value(),
                  Campo("ID_APURACAO_ICMS").Value());
}

} // namespace korvo

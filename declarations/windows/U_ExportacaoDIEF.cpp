#include "declarations/windows/U_ExportacaoDIEF.h"

#include "core/Exceptions.h"
#include "core/Strings.h"
#include "declarations/windows/U_ExportarDIEFDetImpostosDevidos.h"
#include "declarations/windows/U_RecusaDeclaracao.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace korvo {

namespace {

TColumn Coluna(std::string campo, std::string titulo, std::string formato = {}, bool soma = false, int largura = 0)
{
    TColumn c;
    c.Width = largura;
    c.FieldName = std::move(campo);
    c.Caption = std::move(titulo);
    c.ReadOnly = true;
    c.DisplayFormat = std::move(formato);
    if (soma) c.Footer = TFooterKind::Sum;
    return c;
}

QComboBox* Combo(QWidget* pai, const char* nome, const std::vector<std::pair<const char*, const char*>>& itens)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    for (const auto& [rotulo, valor] : itens) c->addItem(QString::fromUtf8(rotulo), QString::fromUtf8(valor));
    return c;
}

void Escolhe(QComboBox* c, const std::string& valor)
{
    const int i = c->findData(QString::fromStdString(Trim(valor)));
    if (i >= 0) c->setCurrentIndex(i);
}

QLineEdit* Edit(QWidget* pai, const char* nome, int largura)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(largura);
    return e;
}

TDBGrid* Grade(QWidget* pai, const char* nome, TDataSource* ds, std::vector<TColumn> colunas)
{
    auto* g = new TDBGrid(pai, nome, ds);
    g->SetColumns(std::move(colunas));
    g->SetReadOnly(true);
    return g;
}

const char* const kAnexoIII =
    "SELECT x.id_dief_anexo_iii, x.id_apuracao_icms, x.id_dief_outras_obrigacoes, x.valor, x.ressarcimento,\n"
    "       x.valor_total, a.data_inicial, to_char(a.data_inicial, 'MM/YYYY') AS referencia, o.codigo, o.descricao\n"
    "  FROM korvo_fis.dief_anexo_iii x\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = x.id_apuracao_icms\n"
    "  JOIN korvo_fis.dief_outras_obrigacoes o ON o.id_dief_outras_obrigacoes = x.id_dief_outras_obrigacoes\n"
    " WHERE x.id_apuracao_icms = :id_apuracao_icms\n"
    " ORDER BY x.id_dief_anexo_iii";

// Periods of the chosen company's group whose DIEF was generated, newest first (partials left out).
const char* const kDief =
    "SELECT a.id_apuracao_icms, a.usuario_geracao_dief, a.data_geracao_dief, a.tipo_declaracao_dief,\n"
    "       a.tipo_tributacao_imposto_dief, a.forma_tributacao_imposto_dief, a.tipo_contribuinte_dief,\n"
    "       a.troca_municipio_dief, a.nome_contador_dief, a.cpf_contador_dief, a.crc_contador_dief,\n"
    "       a.email_contador_dief, a.telefone_contador_dief, a.uf_contador_dief, a.gera_dados_ano_anterior\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    " WHERE a.codigo_empresa IN (SELECT korvo_fis.empresas_grupo(:codigo_empresa)\n"
    "                            UNION SELECT CAST(:codigo_empresa AS numeric))\n"
    "   AND a.tipo = 'P' AND a.usuario_geracao_dief IS NOT NULL\n"
    "   AND NOT EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r\n"
    "                    WHERE r.id_apuracao_icms_parcial = a.id_apuracao_icms)\n"
    " ORDER BY a.id_apuracao_icms DESC";

const char* const kVerificaParametros =
    "SELECT max(a.id_apuracao_icms) AS id_apuracao_icms\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    " WHERE a.tipo_declaracao_dief IS NOT NULL AND a.tipo_tributacao_imposto_dief IS NOT NULL\n"
    "   AND a.forma_tributacao_imposto_dief IS NOT NULL AND a.tipo_contribuinte_dief IS NOT NULL\n"
    "   AND a.nome_contador_dief IS NOT NULL";

const char* const kContador =
    "SELECT c.contador_nome, c.contador_cpf, c.contador_crc, c.contador_email, c.contador_fone, c.contador_uf\n"
    "  FROM korvo_fis.configuracao_exercicio c\n"
    " WHERE extract(year FROM c.data_inicio) BETWEEN extract(year FROM CAST(:dt_inicial AS date))\n"
    "                                            AND extract(year FROM CAST(:dt_final AS date))\n"
    "   AND c.codigo_empresa IN (SELECT korvo_fis.empresas_grupo(:codigo_empresa)\n"
    "                            UNION SELECT CAST(:codigo_empresa AS numeric))\n"
    "   AND NOT EXISTS (SELECT 1 FROM korvo_fis.filial f WHERE f.codigo_empresa_filial = c.codigo_empresa)\n"
    " ORDER BY c.codigo_empresa, c.data_inicio\n"
    " LIMIT 1";

const char* const kSemResponsavel = "É necessário informar o responsável. Por favor, verifique!";

} // namespace

TF_ExportacaoDIEF::TF_ExportacaoDIEF(QWidget* AOwner, TContextoDIEF contexto)
    : TF_Print_Form5(AOwner, "F_ExportacaoDIEF"), Contexto(std::move(contexto))
{
    SetCaption(LegendaComEmpresa("DIEF - Declaração de Informações Econômico Fiscais",
                                 Contexto.EmpresaEscolhida ? Variant(Contexto.EmpresaEscolhida()) : Variant()));
    B_Visualiza->setText("&Gerar Arquivo");
    B_Visualiza->setToolTip("Gerar arquivo DIEF");
    B_Visualiza->setFixedWidth(110);
    B_Imprime->hide();

    auto* corpo = new QWidget(this);
    auto* v = new QVBoxLayout(corpo);
    auto* cab = new QGroupBox(QString::fromUtf8("Parâmetros"), corpo);
    auto* gc = new QGridLayout(cab);
    edtVersao = Edit(cab, "edtVersao", 20);
    edtVersao->setReadOnly(true);
    cbxTipoDeclaracao = Combo(cab, "cbxTipoDeclaracao",
                              {{"01 - Normal", "01"}, {"02 - Substutiva", "02"}, {"03 - Baixa", "03"}});
    cbxTributacaoImposto = Combo(cab, "cbxTributacaoImposto",
                                 {{"0 - Imune", "0"}, {"1 - Lucro Presumido", "1"}, {"2 - Simples Nacional", "2"},
                                  {"3 - Lucro Real", "3"}, {"4 - Lucro Arbitrado", "4"}});
    cbxFormaTributacao = Combo(cab, "cbxFormaTributacao", {{"1 - Caixa", "1"}, {"2 - Escrituração Contábil", "2"}});
    cbxTipoContribuinte = Combo(cab, "cbxTipoContribuinte",
                                {{"0 - Contribuinte Norma", "0"},
                                 {"1 - Produtor Rural (Pessoa Jurídica)", "1"},
                                 {"2 - Prestador de Serv Trib pelo ICMS/Extrator de Minérios/Outros", "2"},
                                 {"3 - Contribuinte Inscrição Centralizada", "3"}});
    cbxTrocaMunicipio = new QCheckBox(QString::fromUtf8("Troca de Município da Declaração"), cab);
    cbxTrocaMunicipio->setObjectName("cbxTrocaMunicipio");
    const std::pair<const char*, QWidget*> linhas[] = {
        {"Versão", edtVersao},
        {"Tipo Declaração", cbxTipoDeclaracao},
        {"Tipo de Tributação do Imposto", cbxTributacaoImposto},
        {"Forma de Tributação do Imposto", cbxFormaTributacao},
        {"Tipo do Contribuinte", cbxTipoContribuinte}};
    int l = 0;
    for (const auto& [rotulo, controle] : linhas) {
        gc->addWidget(new QLabel(QString::fromUtf8(rotulo), cab), l, 0);
        gc->addWidget(controle, l++, 1);
    }
    gc->addWidget(cbxTrocaMunicipio, l, 1);

    grpResponsavel = new QGroupBox(QString::fromUtf8("Responsável"), corpo);
    grpResponsavel->setObjectName("grpResponsavel");
    auto* gr = new QGridLayout(grpResponsavel);
    dbeContador = Edit(grpResponsavel, "dbeContador", 100);
    // Room for a punctuated CNPJ and beyond, as the telephone has: a number
    // longer than its field is refused by the generator, never cut here.
    dbeCpf = Edit(grpResponsavel, "dbeCpf", 20);
    dbeCRC = Edit(grpResponsavel, "dbeCRC", 20);
    dbeEmail = Edit(grpResponsavel, "dbeEmail", 100);
    dbeTelefone = Edit(grpResponsavel, "dbeTelefone", 20);
    dbeUF = Edit(grpResponsavel, "dbeUF", 2);
    // The numbers of record 88-10 take digits (and their usual punctuation) only.
    dbeCpf->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9./-]*"), dbeCpf));
    dbeTelefone->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9() -]*"), dbeTelefone));
    const std::pair<const char*, QLineEdit*> resp[] = {{"Contador", dbeContador}, {"CPF", dbeCpf},
                                                       {"CRC", dbeCRC},           {"E-mail", dbeEmail},
                                                       {"Telefone", dbeTelefone}, {"UF", dbeUF}};
    l = 0;
    for (const auto& [rotulo, e] : resp) {
        gr->addWidget(new QLabel(QString::fromUtf8(rotulo), grpResponsavel), l / 2, (l % 2) * 2);
        gr->addWidget(e, l / 2, (l % 2) * 2 + 1);
        ++l;
    }
    auto* topo = new QHBoxLayout;
    topo->addWidget(cab, 1);
    topo->addWidget(grpResponsavel, 1);
    v->addLayout(topo);

    pgcImpostos = new TPageControl(corpo, "pgcImpostos");
    v->addWidget(pgcImpostos, 1);

    // Previous year (February only).
    tbsAnoAnterior = pgcImpostos->AddPage("tbsAnoAnterior", "Ano Anterior");
    auto* va = new QVBoxLayout(tbsAnoAnterior);
    cbxGeraDados = new QCheckBox(QString::fromUtf8("Gera Dados do Ano Anterior"), tbsAnoAnterior);
    cbxGeraDados->setObjectName("cbxGeraDados");
    va->addWidget(cbxGeraDados);
    auto* ga = new QHBoxLayout;
    DS_Despesas = new TDataSource(this, "DS_Despesas", &Q_Despesas);
    DS_Estoque = new TDataSource(this, "DS_Estoque", &Q_Estoque);
    auto* gd = new QGroupBox("Despesas do Ano Anterior", tbsAnoAnterior);
    auto* gdl = new QVBoxLayout(gd);
    grdDespesas = Grade(gd, "grdDespesas", DS_Despesas,
                        {Coluna("DESC_DESPESA", "Despesa"), Coluna("SALDO_ATUAL", "Valor", ",0.00", true)});
    gdl->addWidget(grdDespesas);
    auto* ge = new QGroupBox(QString::fromUtf8("Livro de Inventário Estoque no Ano Anterior"), tbsAnoAnterior);
    auto* gel = new QVBoxLayout(ge);
    grdEstoque = Grade(ge, "grdEstoque", DS_Estoque,
                       {Coluna("DESC_ESTOQUE", "Estoque"), Coluna("SALDO_ANTERIOR", "Inicial", "##,###,##0.00", true),
                        Coluna("SALDO_ATUAL", "Final", "##,###,##0.00", true)});
    gel->addWidget(grdEstoque);
    ga->addWidget(gd, 1);
    ga->addWidget(ge, 1);
    va->addLayout(ga, 1);

    // Annex III.
    tbsAnexoIII = pgcImpostos->AddPage("tbsAnexoIII", "Anexo III");
    auto* v3 = new QVBoxLayout(tbsAnexoIII);
    auto* g3 = new QGroupBox(QString::fromUtf8("Imposto Devido Mês Referência"), tbsAnexoIII);
    auto* h3 = new QHBoxLayout(g3);
    DS_AnexoIII = new TDataSource(this, "DS_AnexoIII", &Q_AnexoIII);
    grdAnexoIII = Grade(g3, "grdAnexoIII", DS_AnexoIII,
                        {Coluna("REFERENCIA", "Referência"), Coluna("CODIGO", "Código da Receita"),
                         Coluna("DESCRICAO", "Descrição", {}, false, 340), Coluna("VALOR", "Valor ICMS", "#,0.00"),
                         Coluna("RESSARCIMENTO", "Ressarcimento/Compensação", "#,0.00"),
                         Coluna("VALOR_TOTAL", "Total", "#,0.00", true)});
    h3->addWidget(grdAnexoIII, 1);
    auto* b3 = new QVBoxLayout;
    btnIncluirAnexoIII = new TSpeedButton(g3, "btnIncluirAnexoIII", "Incluir", "Incluir imposto devido");
    btnAlteraAnexoIII = new TSpeedButton(g3, "btnAlteraAnexoIII", "Alterar", "Alterar imposto devido");
    btnExcluirAnexoIII = new TSpeedButton(g3, "btnExcluirAnexoIII", "Excluir", "Excluir imposto devido");
    for (TSpeedButton* b : {btnIncluirAnexoIII, btnAlteraAnexoIII, btnExcluirAnexoIII}) b3->addWidget(b);
    b3->addStretch(1);
    h3->addLayout(b3);
    v3->addWidget(g3, 1);

    // The period's assessment as the declaration presents it.
    tbsApuracaoICMS = pgcImpostos->AddPage("tbsApuracaoICMS", "Apuração do ICMS");
    auto* hi = new QHBoxLayout(tbsApuracaoICMS);
    DS_Debitos = new TDataSource(this, "DS_Debitos", &Q_88_Subtipo18_B);
    DS_Creditos = new TDataSource(this, "DS_Creditos", &Q_88_Subtipo19_B);
    DS_Apuracao = new TDataSource(this, "DS_Apuracao", &Q_88_Subtipo20_B);
    const std::tuple<const char*, const char*, TDataSource*, TDBGrid**> grades[] = {
        {"Débito do Imposto", "grdDebitos", DS_Debitos, &grdDebitos},
        {"Créditos do Imposto", "grdCreditos", DS_Creditos, &grdCreditos},
        {"Apuração do Imposto", "grdApuracao", DS_Apuracao, &grdApuracao}};
    for (const auto& [titulo, nome, ds, grade] : grades) {
        auto* g = new QGroupBox(QString::fromUtf8(titulo), tbsApuracaoICMS);
        auto* gl = new QVBoxLayout(g);
        // The values stay in sight beside the captions.
        *grade = Grade(g, nome, ds,
                       {Coluna("DISCRIMINACAO", "Discriminação", {}, false, 250),
                        Coluna("VALOR", "Valor", "#,0.00", false, 100)});
        // the description takes the room its box has: no text cut beside empty space
        (*grade)->View()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        // and a description longer than the box wraps onto a taller row: every one shows whole
        (*grade)->View()->setWordWrap(true);
        (*grade)->View()->setTextElideMode(Qt::ElideNone);
        (*grade)->View()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        gl->addWidget(*grade);
        hi->addWidget(g, 1);
    }

    Q_Dief.SQL().SetText(kDief);
    Q_VerificaParametros.SQL().SetText(kVerificaParametros);
    Q_Contador.SQL().SetText(kContador);
    Q_Despesas.SQL().SetText(kDespesasDIEF);
    Q_Estoque.SQL().SetText(kEstoquesDIEF);
    Q_88_Subtipo18_B.SQL().SetText(kDebitosDIEF);
    Q_88_Subtipo19_B.SQL().SetText(kCreditosDIEF);
    Q_88_Subtipo20_B.SQL().SetText(kApuracaoDIEF);
    Q_AnexoIII.SQL().SetText(kAnexoIII);
    upd_AnexoIII.InsertSQL.SetText(
        "INSERT INTO korvo_fis.dief_anexo_iii (id_dief_anexo_iii, id_apuracao_icms, id_dief_outras_obrigacoes, valor,\n"
        "       ressarcimento, valor_total)\n"
        "VALUES (:ID_DIEF_ANEXO_III, :ID_APURACAO_ICMS, :ID_DIEF_OUTRAS_OBRIGACOES, :VALOR, :RESSARCIMENTO, :VALOR_TOTAL)");
    upd_AnexoIII.ModifySQL.SetText(
        "UPDATE korvo_fis.dief_anexo_iii\n"
        "   SET id_dief_anexo_iii = :ID_DIEF_ANEXO_III, id_apuracao_icms = :ID_APURACAO_ICMS,\n"
        "       id_dief_outras_obrigacoes = :ID_DIEF_OUTRAS_OBRIGACOES, valor = :VALOR,\n"
        "       ressarcimento = :RESSARCIMENTO, valor_total = :VALOR_TOTAL\n"
        " WHERE id_dief_anexo_iii = :OLD_ID_DIEF_ANEXO_III");
    upd_AnexoIII.DeleteSQL.SetText("DELETE FROM korvo_fis.dief_anexo_iii WHERE id_dief_anexo_iii = :OLD_ID_DIEF_ANEXO_III");
    Q_AnexoIII.CachedUpdates = true;
    Q_AnexoIII.UpdateObject = &upd_AnexoIII;
    Q_AnexoIII.BeforeOpen = [this](TQuery&) { Q_AnexoIIIBeforeOpen(); };
    Q_AnexoIII.AfterOpen = [](TQuery& q) {
        for (const char* c : {"VALOR", "RESSARCIMENTO", "VALOR_TOTAL"}) q.SetDisplayFormat(c, "#,0.00");
    };
    Q_AnexoIII.OnNewRecord = [this](TQuery&) { Q_AnexoIIINewRecord(); };
    Q_AnexoIII.BeforePost = [this](TQuery&) { Q_AnexoIIIBeforePost(); };
    // The previous-year grids and the assessment grids share one before-open step.
    for (TQuery* q : {&Q_Despesas, &Q_Estoque, &Q_88_Subtipo18_B, &Q_88_Subtipo19_B, &Q_88_Subtipo20_B})
        q->BeforeOpen = [this](TQuery& x) { AnoAnteriorBeforeOpen(x); };
    for (TQuery* q : {&Q_88_Subtipo18_B, &Q_88_Subtipo19_B, &Q_88_Subtipo20_B})
        q->AfterOpen = [](TQuery& x) { x.SetDisplayFormat("VALOR", "#,0.00"); };
    Q_Estoque.AfterOpen = [](TQuery& x) {
        for (const char* c : {"SALDO_ANTERIOR", "SALDO_ATUAL"}) x.SetDisplayFormat(c, "##,###,##0.00");
    };

    OnClick(btnIncluirAnexoIII, [this] { btnIncluirAnexoIIIClick(); });
    OnClick(btnAlteraAnexoIII, [this] { btnAlteraAnexoIIIClick(); });
    OnClick(btnExcluirAnexoIII, [this] { btnExcluirAnexoIIIClick(); });
    connect(cbxGeraDados, &QCheckBox::toggled, this, [this] { Application().Guard([this] { cbxGeraDadosClick(); }); });
    connect(pgcImpostos, &QTabWidget::currentChanged, this,
            [this] { Application().Guard([this] { pgcImpostosChange(); }); });

    if (auto* lay = qobject_cast<QVBoxLayout*>(layout())) lay->insertWidget(1, corpo, 1);
    else corpo->setParent(this);
    resize(1340, 660);
}

int TF_ExportacaoDIEF::IdApuracao() const { return Contexto.Periodo->FieldByName("ID_APURACAO_ICMS").AsInteger(); }
TDateTime TF_ExportacaoDIEF::DataInicial() const { return DateOf(Contexto.Periodo->FieldByName("DATA_INICIAL").AsDateTime()); }
TDateTime TF_ExportacaoDIEF::DataFinal() const { return DateOf(Contexto.Periodo->FieldByName("DATA_FINAL").AsDateTime()); }

void TF_ExportacaoDIEF::Reabre(TQuery& q)
{
    q.Close();
    q.Open();
}

void TF_ExportacaoDIEF::AnoAnteriorBeforeOpen(TQuery& q)
{
    CarregaFiliaisDIEF(Contexto.Periodo->FieldByName("CODIGO_EMPRESA").AsInteger());
    if (&q == &Q_Despesas || &q == &Q_Estoque) {
        q.ParamByName("codigo_empresa").SetInteger(Contexto.EmpresaEscolhida());
        q.ParamByName("data_inicial").SetDate(TGeradorDIEF::InicioAnoAnterior(DataInicial()));
        q.ParamByName("data_final").SetDate(TGeradorDIEF::FimAnoAnterior(DataFinal()));
    }
}

void TF_ExportacaoDIEF::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    TQuery& p = *Contexto.Periodo;
    edtVersao->setText(QString::fromStdString(p.FindField("VERSAO_DIEF") ? p.FieldByName("VERSAO_DIEF").AsString() : ""));
    pgcImpostos->SetTabVisible(tbsAnoAnterior, p.FieldByName("MES").AsInteger() == 2);
    Reabre(Q_VerificaParametros);
    Reabre(Q_AnexoIII);
    for (TQuery* q : {&Q_88_Subtipo18_B, &Q_88_Subtipo19_B, &Q_88_Subtipo20_B}) {
        q->Close();
        q->ParamByName("ID_APURACAO").SetInteger(IdApuracao());
        q->Open();
    }
    Q_Dief.Close();
    Q_Dief.ParamByName("codigo_empresa").SetInteger(Contexto.EmpresaEscolhida());
    Q_Dief.Open();
    MostraParametros();
    if (Q_VerificaParametros.FieldByName("ID_APURACAO_ICMS").IsNull()) SetaValoresDefault();
    if (Trim(dbeContador->text().toStdString()).empty()) {
        Q_Contador.Close();
        Q_Contador.ParamByName("codigo_empresa").SetInteger(Contexto.EmpresaEscolhida());
        Q_Contador.ParamByName("dt_inicial").SetDate(DataInicial());
        Q_Contador.ParamByName("dt_final").SetDate(DataFinal());
        Q_Contador.Open();
        if (!Q_Contador.IsEmpty()) {
            const std::pair<const char*, QLineEdit*> campos[] = {
                {"CONTADOR_NOME", dbeContador}, {"CONTADOR_CPF", dbeCpf},       {"CONTADOR_CRC", dbeCRC},
                {"CONTADOR_EMAIL", dbeEmail},   {"CONTADOR_FONE", dbeTelefone}, {"CONTADOR_UF", dbeUF}};
            for (const auto& [c, e] : campos) e->setText(QString::fromStdString(Q_Contador.FieldByName(c).AsString()));
        }
        Q_Contador.Close();
    }
    pgcImpostos->SetActivePage(tbsApuracaoICMS);
    cbxTipoDeclaracao->setFocus();
}

void TF_ExportacaoDIEF::MostraParametros()
{
    // The parameters of the group's last generated DIEF are this period's starting values.
    const bool tem = Q_Dief.Active() && !Q_Dief.IsEmpty();
    if (tem) Q_Dief.First();
    auto valor = [&](const char* c) { return tem ? Q_Dief.FieldByName(c).AsString() : std::string(); };
    Escolhe(cbxTipoDeclaracao, valor("TIPO_DECLARACAO_DIEF"));
    Escolhe(cbxTributacaoImposto, valor("TIPO_TRIBUTACAO_IMPOSTO_DIEF"));
    Escolhe(cbxFormaTributacao, valor("FORMA_TRIBUTACAO_IMPOSTO_DIEF"));
    Escolhe(cbxTipoContribuinte, valor("TIPO_CONTRIBUINTE_DIEF"));
    cbxTrocaMunicipio->setChecked(Trim(valor("TROCA_MUNICIPIO_DIEF")) == "1");
    const std::pair<const char*, QLineEdit*> campos[] = {
        {"NOME_CONTADOR_DIEF", dbeContador}, {"CPF_CONTADOR_DIEF", dbeCpf},
        {"CRC_CONTADOR_DIEF", dbeCRC},       {"EMAIL_CONTADOR_DIEF", dbeEmail},
        {"TELEFONE_CONTADOR_DIEF", dbeTelefone}, {"UF_CONTADOR_DIEF", dbeUF}};
    for (const auto& [c, e] : campos) e->setText(QString::fromStdString(valor(c)));
}

void TF_ExportacaoDIEF::SetaValoresDefault()
{
    Escolhe(cbxTipoDeclaracao, "01");
    Escolhe(cbxTributacaoImposto, "0");
    Escolhe(cbxFormaTributacao, "1");
    Escolhe(cbxTipoContribuinte, "0");
    cbxTrocaMunicipio->setChecked(false);
    cbxGeraDados->setChecked(false);
}

TOpcoesDIEF TF_ExportacaoDIEF::LeParametros() const
{
    TOpcoesDIEF p;
    auto n = [](QComboBox* c) { return c->currentData().toString().toInt(); };
    p.TipoDeclaracao = cbxTipoDeclaracao->currentData().toString().toStdString();
    p.TipoTributacao = n(cbxTributacaoImposto);
    p.FormaTributacao = n(cbxFormaTributacao);
    p.TipoContribuinte = n(cbxTipoContribuinte);
    p.TrocaMunicipio = cbxTrocaMunicipio->isChecked() ? 1 : 0;
    auto t = [](QLineEdit* e) { return Trim(e->text().toStdString()); };
    p.NomeContador = t(dbeContador);
    p.CpfContador = t(dbeCpf);
    p.CrcContador = t(dbeCRC);
    p.EmailContador = t(dbeEmail);
    p.TelefoneContador = t(dbeTelefone);
    p.UfContador = t(dbeUF);
    // The option exists only on the February page.
    p.GeraDadosAnoAnterior = cbxGeraDados->isChecked() && Contexto.Periodo->FieldByName("MES").AsInteger() == 2;
    return p;
}

void TF_ExportacaoDIEF::cbxGeraDadosClick()
{
    if (cbxGeraDados->isChecked()) {
        Reabre(Q_Despesas);
        Reabre(Q_Estoque);
    } else {
        Q_Despesas.Close();
        Q_Estoque.Close();
    }
}

void TF_ExportacaoDIEF::pgcImpostosChange()
{
    if (pgcImpostos->ActivePage() != tbsApuracaoICMS) return;
    for (TQuery* q : {&Q_88_Subtipo19_B, &Q_88_Subtipo20_B}) {
        q->Close();
        q->ParamByName("ID_APURACAO").SetInteger(IdApuracao());
        q->Open();
    }
}

void TF_ExportacaoDIEF::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    const std::string caminho = Trim(Contexto.Caminho());
    if (Trim(dbeContador->text().toStdString()).empty()) {
        MessageDlg(kSemResponsavel, TMsgDlgType::Warning, mbOK);
        dbeContador->setFocus();
        return;
    }
    TQuery& p = *Contexto.Periodo;
    Gerador.Pedido.IdApuracaoIcms = IdApuracao();
    Gerador.Pedido.Empresa = p.FieldByName("CODIGO_EMPRESA").AsInteger();
    Gerador.Pedido.DataInicial = DataInicial();
    Gerador.Pedido.DataFinal = DataFinal();
    Gerador.Pedido.Arquivo = caminho;
    Gerador.Opcoes = LeParametros();
    // A failure goes to the error window with its reason; nothing is kept of the run.
    const TResultadoDeclaracao r = ExecutaDeclaracao([this] { return Gerador.Executar(); });
    if (MostraRecusa(r)) return;
    arquivoGerado_ = true;
    MessageBoxDlg("Arquivo DIEF gerado com sucesso!", "Exportação DIEF", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

void TF_ExportacaoDIEF::Q_AnexoIIIBeforeOpen() { Q_AnexoIII.ParamByName("ID_APURACAO_ICMS").SetInteger(IdApuracao()); }

void TF_ExportacaoDIEF::Q_AnexoIIINewRecord()
{
    const Variant id(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_DIEF_ANEXO_III")));
    Q_AnexoIII.FieldByName("ID_DIEF_ANEXO_III").SetValue(id);
    Q_AnexoIII.FieldByName("ID_APURACAO_ICMS").SetValue(Variant(IdApuracao()));
    Q_AnexoIII.FieldByName("DATA_INICIAL").SetValue(Variant(DataInicial()));
    Q_AnexoIII.FieldByName("REFERENCIA").SetValue(Variant(FormatDateTime("mm/yyyy", DataInicial())));
    Q_AnexoIII.FieldByName("RESSARCIMENTO").SetValue(Variant(0.0));
}

void TF_ExportacaoDIEF::Q_AnexoIIIBeforePost()
{
    if (Q_AnexoIII.FieldByName("ID_DIEF_OUTRAS_OBRIGACOES").IsNull() || Q_AnexoIII.FieldByName("VALOR").IsNull()) {
        MessageDlg("Código da Receita e Valor, campos Obrigatório informar no Anexo III !", TMsgDlgType::Information,
                   mbOK);
        Abort();
    }
    if (Q_AnexoIII.FieldByName("RESSARCIMENTO").IsNull()) Q_AnexoIII.FieldByName("RESSARCIMENTO").SetValue(Variant(0.0));
}

void TF_ExportacaoDIEF::btnIncluirAnexoIIIClick()
{
    if (!Q_AnexoIII.Active()) Q_AnexoIII.Open();
    auto editor = std::make_unique<TF_ExportarDIEFDetImpostosDevidos>(this);
    editor->NovoRegistro(Q_AnexoIII);
}

void TF_ExportacaoDIEF::btnAlteraAnexoIIIClick()
{
    if (!Q_AnexoIII.Active() || Q_AnexoIII.IsEmpty()) return;
    {
        auto editor = std::make_unique<TF_ExportarDIEFDetImpostosDevidos>(this);
        editor->AlteraRegistro(Q_AnexoIII);
    }
    Reabre(Q_AnexoIII);
}

void TF_ExportacaoDIEF::btnExcluirAnexoIIIClick()
{
    if (!Q_AnexoIII.Active() || Q_AnexoIII.IsEmpty()) return;
    auto editor = std::make_unique<TF_ExportarDIEFDetImpostosDevidos>(this);
    int retorno = 0;
    editor->ExcluiRegistro(Q_AnexoIII, true, retorno);
    Reabre(Q_AnexoIII);
}

} // namespace korvo

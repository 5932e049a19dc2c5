// The period window: the assessment run, the stored totals, close and reopen.
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoGravacao.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QWidget>

#include <utility>

namespace korvo {

namespace {

// A refused step warns.
void Recusa(const std::string& texto) { MessageDlg(texto, TMsgDlgType::Warning, mbOK); }
void Adverte(const std::string& texto) { MessageDlg(texto, TMsgDlgType::Warning, mbOK); }

} // namespace

void TF_ApuracaoIcmsIPIDetalhe::PassoServidor(SqlConst sql, const std::function<void(TQuery&)>& binds)
{
    TQuery& m = Lista->MainTable;
    MainTable = &m;
    if (m.Editing()) Grava();
    TQuery q("Data_Base");
    q.SQL().SetText(sql.str());
    binds(q);
    ExecutaPassoApuracao(m, q);
}

namespace {

void Contribuicao(TQuery& q, const Variant& empresa, const Variant& id, int parcial, TDateTime ini, TDateTime fim)
{
    q.ParamByName("codigo_empresa").SetValue(empresa);
    q.ParamByName("p_data_inicio").SetDate(ini);
    q.ParamByName("p_data_fim").SetDate(fim);
    q.ParamByName("p_id_apuracao_icms").SetValue(id);
    q.ParamByName("p_id_apuracao_parcial").SetInteger(parcial);
}

} // namespace

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoIcmsFeef(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                                      TDateTime dataInicial, TDateTime dataFinal)
{
    PassoServidor("SELECT pkg_apuracao_icms.apurar_feef(:codigo_empresa, :p_data_inicio, :p_data_fim,\n"
                  "       :p_id_apuracao_icms, :p_id_apuracao_parcial, 1)",
                  [&](TQuery& q) { Contribuicao(q, codigoEmpresa, idApuracao, idParcial, dataInicial, dataFinal); });
    AbreResumo();
}

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoFundersul(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                                       TDateTime dataInicial, TDateTime dataFinal)
{
    if (dataInicial < EncodeDate(2019, 3, 1)) return;
    PassoServidor("SELECT pkg_apuracao_icms.apurar_fundersul(:codigo_empresa, :p_data_inicio, :p_data_fim,\n"
                  "       :p_id_apuracao_icms, :p_id_apuracao_parcial, 1)",
                  [&](TQuery& q) { Contribuicao(q, codigoEmpresa, idApuracao, idParcial, dataInicial, dataFinal); });
    Q_ResumoFundersul.Close();
    Q_ResumoFundersul.Open();
    VisibilidadePagina(TabFUNDERSUL, Q_ResumoFundersul);
}

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoFundeinfra(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                                        TDateTime dataInicial, TDateTime dataFinal,
                                                        const Variant& dataVencimento)
{
    PassoServidor("SELECT pkg_apuracao_icms.apurar_fundeinfra(:codigo_empresa, :p_data_inicio, :p_data_fim,\n"
                  "       :p_id_apuracao_icms, :p_id_apuracao_parcial, CAST(:p_data_vencimento AS timestamp))",
                  [&](TQuery& q) {
                      Contribuicao(q, codigoEmpresa, idApuracao, idParcial, dataInicial, dataFinal);
                      TParam& v = q.ParamByName("p_data_vencimento");
                      v.SetDate(dataVencimento.IsNull() ? TDateTime() : DateOf(dataVencimento.AsDateTime()));
                      if (dataVencimento.IsNull()) v.Clear();
                  });
    AbreResumoFundeinfra();
    bool visivel = GeraContribuicaoFundeinfra();
    cxPageControl1->SetTabVisible(TabFUNDEINFRA, visivel);
    if (visivel) cxPageControl1->SetActivePage(TabFUNDEINFRA);
}

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoIcmsST(const Variant& idApuracao)
{
    PassoServidor("SELECT pkg_apuracao_icms_st.apurar_icms_st(:p_id_apuracao_icms)",
                  [&](TQuery& q) { q.ParamByName("p_id_apuracao_icms").SetValue(idApuracao); });
    Q_ResumoIcmsST.Close();
    Q_ResumoIcmsST.Open();
    VisibilidadePagina(TabICMSST, Q_ResumoIcmsST);
}

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoDIFAL(const Variant& idApuracao)
{
    PassoServidor("SELECT pkg_apuracao_difal.apurar_difal(:p_id_apuracao_icms)",
                  [&](TQuery& q) { q.ParamByName("p_id_apuracao_icms").SetValue(idApuracao); });
    for (TQuery* q : {&Q_ResumoDIFAL, &Q_ResumoFCP}) {
        q->Close();
        q->Open();
    }
    VisibilidadePagina(TabDIFAL, Q_ResumoDIFAL);
    VisibilidadePagina(TabFCP, Q_ResumoFCP);
}

void TF_ApuracaoIcmsIPIDetalhe::GerarApuracaoICMS(const Variant& codigoEmpresa, const Variant& idApuracao, int idParcial,
                                                  TDateTime dataInicial, TDateTime dataFinal)
{
    PassoServidor("SELECT pkg_apuracao_icms.gerar_apuracao_icms(:p_codigo_empresa, :p_data_inicio, :p_data_final,\n"
                  "       :p_id_apuracao_icms, :p_id_apuracao_parcial, 1)",
                  [&](TQuery& q) {
                      q.ParamByName("p_codigo_empresa").SetValue(codigoEmpresa);
                      q.ParamByName("p_data_inicio").SetDate(dataInicial);
                      q.ParamByName("p_data_final").SetDate(dataFinal);
                      q.ParamByName("p_id_apuracao_icms").SetValue(idApuracao);
                      q.ParamByName("p_id_apuracao_parcial").SetInteger(idParcial);
                  });
    AbreResumo();
}

bool TF_ApuracaoIcmsIPIDetalhe::GeraContribuicaoFundeinfra()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT COALESCE(p.gerar_contribuicao_fundeinfra, 0) AS gera\n"
                    "  FROM korvo_ven.parametros p WHERE p.codigo_empresa = :codigo_empresa");
    q.ParamByName("codigo_empresa").SetValue(Campo("CODIGO_EMPRESA").Value());
    q.Open();
    return !q.IsEmpty() && q.FieldByName("GERA").AsInteger() == 1;
}

void TF_ApuracaoIcmsIPIDetalhe::GravaAtualizaApuracaoIPI(const Variant& idApuracao, TDateTime dataApuracao)
{
    GravaApuracaoIpi(Lista->MainTable, QryResumo, idApuracao, dataApuracao);
}

void TF_ApuracaoIcmsIPIDetalhe::btnApurarClick()
{
    TQuery& m = Lista->MainTable;
    MainTable = &m;
    if (!m.FieldByName("DATA_FECHAMENTO").IsNull()) {
        Recusa("Atenção! Para Apurar o ICMS é necessario reabrir a Apuração! Por favor, verifique! ");
        Abort();
    }
    if (m.Editing()) {
        TDateParts p = DecodeDate(m.FieldByName("DATA_INICIAL").AsDateTime());
        m.FieldByName("ANO").SetValue(Variant(p.year));
        m.FieldByName("MES").SetValue(Variant(p.month));
        Grava();
        auto empresa = [&m] { return m.FieldByName("CODIGO_EMPRESA").Value(); };
        auto id = [&m] { return m.FieldByName("ID_APURACAO_ICMS").Value(); };
        auto ini = [&m] { return m.FieldByName("DATA_INICIAL").AsDateTime(); };
        auto fim = [&m] { return m.FieldByName("DATA_FINAL").AsDateTime(); };
        {
            TMovimentoApuracao movimento(empresa(), ini(), fim());
            GerarApuracaoIcmsFeef(empresa(), id(), 0, ini(), fim());
            GerarApuracaoFundersul(empresa(), id(), 0, ini(), fim());
            Variant vencimento = DBDateEdit2->IsEmpty() || !Q_ResumoFundeinfra.Active() || Q_ResumoFundeinfra.IsEmpty()
                                     ? Variant() : Q_ResumoFundeinfra.FieldByName("DATA_VENCIMENTO").Value();
            GerarApuracaoFundeinfra(empresa(), id(), 0, ini(), fim(), vencimento);
            GravaAtualizaApuracaoIPI(id(), DataHoraServidor());
            GerarApuracaoIcmsST(id());
            GerarApuracaoDIFAL(id());
            GerarApuracaoICMS(empresa(), id(), 0, ini(), fim());
        }

        Q_DiferencialAliquota.Close();
        Q_DiferencialAliquota.ParamByName("id_apuracao_icms").SetValue(id());
        Q_DiferencialAliquota.Open();
        if (!Q_DiferencialAliquota.IsEmpty()) {
            bool semObrigacao = Q_DiferencialAliquota.FieldByName("ID_TABELA_OBRIGACAO_DIFAL").AsLargeInt() == 0;
            bool semReceita = Q_DiferencialAliquota.FieldByName("CODIGO_RECEITA_DIFAL").AsString().empty();
            if (semObrigacao && semReceita)
                Adverte("Código de Obrigação e Código Receita para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!.");
            else if (semObrigacao)
                Adverte("Código de Obrigação para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!.");
            else if (semReceita)
                Adverte("Código Receita para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!.");
        }
        if (!m.Editing()) m.Edit();
        if (m.FieldByName("ID_APURACAO_ICMS").AsLargeInt() != 0) {
            AtualizaBotoesPeriodo();
            AbreResumo();
        }
    }
    Application().ProcessMessages();
    EditaResumos();
    MostraInconsistencias();
    AvisaResumosVazios();
}

void TF_ApuracaoIcmsIPIDetalhe::TabSheet4Show()
{
    Q_ResumoIcmsST.Close();
    Q_ResumoIcmsST.Open();
    bool st = !Q_ResumoIcmsST.IsEmpty();
    VisibilidadePagina(TabICMSST, Q_ResumoIcmsST);
    if (st) cxPageControl1->SetActivePage(TabICMSST);
    Q_ResumoDIFAL.Close();
    Q_ResumoDIFAL.Open();
    bool difal = !Q_ResumoDIFAL.IsEmpty();
    VisibilidadePagina(TabDIFAL, Q_ResumoDIFAL);
    if (difal && !st) cxPageControl1->SetActivePage(TabDIFAL);
    Q_ResumoFCP.Close();
    Q_ResumoFCP.Open();
    VisibilidadePagina(TabFCP, Q_ResumoFCP);
    Q_ResumoFundersul.Close();
    Q_ResumoFundersul.Open();
    VisibilidadePagina(TabFUNDERSUL, Q_ResumoFundersul);
    bool fundeinfra = GeraContribuicaoFundeinfra();
    cxPageControl1->SetTabVisible(TabFUNDEINFRA, fundeinfra);
    if (fundeinfra && !st && !difal && Q_ResumoFCP.IsEmpty() && Q_ResumoFundersul.IsEmpty())
        cxPageControl1->SetActivePage(TabFUNDEINFRA);
    EditaResumos();
    AvisaResumosVazios();
}

void TF_ApuracaoIcmsIPIDetalhe::AvisaResumosVazios()
{
    // An empty UF grid says why: not assessed yet, or nothing of that tax in the month.
    const bool apurado = !Campo("DATA_APURACAO").IsNull();
    for (auto [grade, imposto] : {std::pair{dcgICMSST, "o ICMS ST"}, std::pair{DBCtrlGrid1, "o DIFAL"},
                                  std::pair{grdFCP, "o FCP"}})
        grade->SetEmptyText(apurado ? std::string("Não há ") + (imposto + 2) + " apurado neste período."
                                    : std::string("O período ainda não foi apurado: clique em \"Apurar\", acima, "
                                                  "para calcular ") + imposto + " por UF.");
    // with no page left, the ICMS ST page says so rather than an empty box
    bool alguma = false;
    for (int i = 0; i < cxPageControl1->count(); ++i) alguma = alguma || cxPageControl1->isTabVisible(i);
    if (!alguma) cxPageControl1->SetTabVisible(TabICMSST, true);
}

void TF_ApuracaoIcmsIPIDetalhe::GravaAtualizaApuracaoIcmsST()
{
    Q_ResumoIcmsST.Close();
    Q_ResumoIcmsST.Open();
    GravaTotaisIcmsSt(Q_ResumoIcmsST);
}

void TF_ApuracaoIcmsIPIDetalhe::GravaAtualizaApuracaoDIFAL()
{
    Q_ResumoDIFAL.Close();
    Q_ResumoDIFAL.Open();
    GravaTotaisDifal(Q_ResumoDIFAL, false);
}

void TF_ApuracaoIcmsIPIDetalhe::DBDateEdit1Exit()
{
    if (ReabrirOuFechar(Campo("ID_APURACAO_ICMS").Value()) != "Fechar" || !Q_ResumoFundersul.Editing()) return;
    Q_ResumoFundersul.Post();
    Q_ResumoFundersul.Edit();
}

std::string TF_ApuracaoIcmsIPIDetalhe::ReabrirOuFechar(const Variant& idApuracao)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT data_fechamento FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = :id_apuracao_icms");
    q.ParamByName("id_apuracao_icms").SetValue(idApuracao);
    q.Open();
    return !q.IsEmpty() && !q.Fields(0).IsNull() ? "Reabrir" : "Fechar";
}

bool TF_ApuracaoIcmsIPIDetalhe::ApuracaoFechada(const Variant& idApuracao)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT usuario_fechamento, data_fechamento FROM korvo_fis.apuracao_icms\n"
                    " WHERE id_apuracao_icms = :id_apuracao_icms");
    q.ParamByName("id_apuracao_icms").SetValue(idApuracao);
    q.Open();
    return q.IsEmpty() || (q.Fields(0).IsNull() && q.Fields(1).IsNull());
}

bool TF_ApuracaoIcmsIPIDetalhe::ExisteApuracaoAnterior(TDateTime dataInicial)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT count(1) FROM korvo_fis.apuracao_icms a\n"
                    " WHERE a.tipo = 'P' AND a.codigo_empresa = :codigo_empresa AND a.id_apuracao_icms <> :id\n"
                    "   AND a.data_final < :data_inicial AND a.data_fechamento IS NULL");
    q.ParamByName("codigo_empresa").SetValue(Campo("CODIGO_EMPRESA").Value());
    q.ParamByName("id").SetValue(Campo("ID_APURACAO_ICMS").Value());
    q.ParamByName("data_inicial").SetDate(dataInicial);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool TF_ApuracaoIcmsIPIDetalhe::ExisteApuracaoPosterior(TDateTime dataFinal)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT count(1) FROM korvo_fis.apuracao_icms a\n"
                    " WHERE a.tipo = 'P' AND a.codigo_empresa = :codigo_empresa AND a.id_apuracao_icms <> :id\n"
                    "   AND a.data_inicial > :data_final AND a.data_fechamento IS NOT NULL");
    q.ParamByName("codigo_empresa").SetValue(Campo("CODIGO_EMPRESA").Value());
    q.ParamByName("id").SetValue(Campo("ID_APURACAO_ICMS").Value());
    q.ParamByName("data_final").SetDate(dataFinal);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool TF_ApuracaoIcmsIPIDetalhe::ExisteApuracaoAnteriorDataFechamento()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT count(1) FROM korvo_fis.apuracao_icms a\n"
                    "  JOIN korvo_fis.apuracao_icms p ON p.id_apuracao_icms = :id\n"
                    " WHERE a.tipo = 'P' AND a.codigo_empresa = p.codigo_empresa AND a.id_apuracao_icms <> p.id_apuracao_icms\n"
                    "   AND a.data_final < p.data_inicial AND a.data_fechamento > p.data_apuracao");
    q.ParamByName("id").SetValue(Campo("ID_APURACAO_ICMS").Value());
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

void TF_ApuracaoIcmsIPIDetalhe::AtualizaBotoesPeriodo()
{
    Variant id = Campo("ID_APURACAO_ICMS").Value();
    bool aberto = ApuracaoFechada(id);
    for (QObject* o : {static_cast<QObject*>(btnApurar), static_cast<QObject*>(B_IncluiApuracaoParcial),
                       static_cast<QObject*>(B_ModificaApuracaoParcial), static_cast<QObject*>(B_ExcluiApuracaoParcial),
                       static_cast<QObject*>(Adiciona1), static_cast<QObject*>(Modifica1), static_cast<QObject*>(Exclui1)}) {
        if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(aberto);
        else static_cast<QAction*>(o)->setEnabled(aberto);
    }
    korvo::SetCaption(btnReabrir, ReabrirOuFechar(id));
}

void TF_ApuracaoIcmsIPIDetalhe::btnReabrirClick()
{
    TQuery& m = Lista->MainTable;
    MainTable = &m;
    if (korvo::Caption(btnReabrir) == "Fechar") RefuseHalfTypedDates(this);  // closing takes the due dates as shown
    PostaResumos();
    Variant id = Campo("ID_APURACAO_ICMS").Value();
    TDatabase& db = m.Database();
    const std::string visto = korvo::Caption(btnReabrir);
    ConfirmaEstadoVisto(visto);
    try {
        FechaOuReabre(visto);
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        throw;
    }
    AtualizaAposFecharOuReabrir();
}

void TF_ApuracaoIcmsIPIDetalhe::ConfirmaEstadoVisto(const std::string& visto)
{
    TQuery& m = Lista->MainTable;
    TDatabase& db = m.Database();
    if (!db.InTransaction()) db.StartTransaction();
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT data_fechamento FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = :id_apuracao_icms\n"
                    "   FOR UPDATE");
    q.ParamByName("id_apuracao_icms").SetValue(Campo("ID_APURACAO_ICMS").Value());
    q.Open();
    const bool fechada = !q.IsEmpty() && !q.Fields(0).IsNull();
    if (fechada == (visto != "Fechar")) return;
    db.Rollback();
    // Another user closed or reopened the period meanwhile: show it as stored now.
    RecarregaLinhaApuracao(m);
    AtualizaBotoesPeriodo();
    AtualizaAposFecharOuReabrir();
    throw Exception(fechada ? "Operação não permitida! A apuração foi fechada por outro usuário. Por favor, verifique!"
                            : "Operação não permitida! A apuração foi reaberta por outro usuário. Por favor, verifique!");
}

void TF_ApuracaoIcmsIPIDetalhe::FechaOuReabre(const std::string& visto)
{
    TQuery& m = Lista->MainTable;
    TDatabase& db = m.Database();
    Variant id = Campo("ID_APURACAO_ICMS").Value();
    if (visto != "Fechar") {
        if (DecodeDate(Campo("DATA_INICIAL").AsDateTime()).year < 2012)
            throw Exception("Operação não permitida! Só é possível reabrir a apuração apartir do ano de 2012.");
        if (ExisteApuracaoPosterior(Campo("DATA_FINAL").AsDateTime()))
            throw Exception("Operação não permitida! Existem períodos de apuração posterior ao atual já fechados.");
        TQuery q("Data_Base");
        q.SQL().SetText("UPDATE korvo_fis.apuracao_icms SET usuario_fechamento = NULL, data_fechamento = NULL\n"
                        " WHERE id_apuracao_icms IN (SELECT r.id_apuracao_icms_parcial\n"
                        "                              FROM korvo_fis.relacionamento_apuracao_icms r\n"
                        "                             WHERE r.id_apuracao_icms_principal = :ID_APURACAO_ICMS\n"
                        "                            UNION ALL SELECT CAST(:ID_APURACAO_ICMS AS bigint))");
        q.ParamByName("ID_APURACAO_ICMS").SetValue(id);
        q.ExecSQL();
        TQuery ipi("Data_Base");
        ipi.SQL().SetText("UPDATE korvo_fis.apuracao_ipi SET usuario_fechamento = NULL, data_fechamento = NULL\n"
                          " WHERE id_apuracao_ipi IN (SELECT r.id_apuracao_icms_parcial\n"
                          "                             FROM korvo_fis.relacionamento_apuracao_icms r\n"
                          "                            WHERE r.id_apuracao_icms_principal = :ID_APURACAO_IPI\n"
                          "                           UNION ALL SELECT CAST(:ID_APURACAO_IPI AS bigint))");
        ipi.ParamByName("ID_APURACAO_IPI").SetValue(id);
        ipi.ExecSQL();
        if (db.InTransaction()) db.Commit();
        // The row already matches the database: only its buffer changes.
        bool editando = m.Editing();
        if (!editando) m.Edit();
        m.FieldByName("DATA_FECHAMENTO").Clear();
        m.FieldByName("USUARIO_FECHAMENTO").Clear();
        AtualizaBotoesPeriodo();
    } else {
        if (ExisteApuracaoAnterior(Campo("DATA_INICIAL").AsDateTime()))
            throw Exception("Operação não permitida! Existem períodos anteriores em aberto.");
        if (ExisteApuracaoAnteriorDataFechamento())
            throw Exception("Operação não permitida! Por favor apure novamente o período pois existem lançamentos anteriores fechados após a apuração atual.");
        const TDateTime fim = Campo("DATA_FINAL").AsDateTime();
        if (QryResumo.Active() && QryResumo.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat() > 0) {
            ExigePagamento(Campo("ID_TABELA_OBRIGACAO_ICMS"), Campo("CODIGO_RECEITA_EFD"), Campo("DATA_VENCIMENTO_RECOLHER"),
                           "ICMS Próprio", fim);
        }
        ExigePagamentoPorUF(Q_ResumoIcmsST, "IMPOSTO_RECOLHER_ICMS", "ICMS ST", dcgICMSST, fim);
        ExigePagamentoPorUF(Q_ResumoDIFAL, "IMPOSTO_RECOLHER", "DIFAL", DBCtrlGrid1, fim);
        ExigePagamentoPorUF(Q_ResumoFCP, "IMPOSTO_RECOLHER", "FCP", grdFCP, fim);
        if (m.Editing()) {
            TDateParts p = DecodeDate(Campo("DATA_INICIAL").AsDateTime());
            Campo("ANO").SetValue(Variant(p.year));
            Campo("MES").SetValue(Variant(p.month));
            if (Campo("ID_APURACAO_ICMS").AsLargeInt() != 0) {
                AtualizaBotoesPeriodo();
                Campo("DATA_FECHAMENTO").SetValue(Variant(DataHoraServidor()));
                Campo("USUARIO_FECHAMENTO").SetValue(Variant(UsuarioBanco()));
                static const char* const kTotais[][2] = {
                    {"SALDO_CREDOR_PERIODO_ANTERIOR", "SALDO_CREDOR_ICMS"},
                    {"SALDO_CREDOR_TRANSPORTAR", "SALDOCR_TRANS_SEGUINTE_ICMS"},
                    {"TOTAL_DEBITO", "TOTAL_DEBITO_IMPOSTO_ICMS"}, {"TOTAL_CREDITO", "TOTAL_CREDITO_IMPOSTO_ICMS"},
                    {"SALDO_DEVEDOR", "SALDO_DEVEDOR_ICMS"}, {"IMPOSTO_RECOLHER", "IMPOSTO_RECOLHER_ICMS"},
                    {"DEDUCAO", "DEDUCAO_ICMS"}, {"ESTORNO_CREDITO", "ESTORNOS_CREDITO_ICMS"},
                    {"ESTORNO_DEBITO", "ESTORNOS_DEBITO_ICMS"}, {"VALOR_SAIDA", "VALOR_IMPOSTO_ICMS_DEBITO"},
                    {"VALOR_ENTRADA", "VALOR_IMPOSTO_ICMS_CREDITO"}};
                if (QryResumo.Active() && !QryResumo.IsEmpty())
                    for (auto& t : kTotais) Campo(t[0]).SetValue(QryResumo.FieldByName(t[1]).Value());
            }
            Grava();
            GravaAtualizaApuracaoIPI(Campo("ID_APURACAO_ICMS").Value(), Campo("DATA_APURACAO").AsDateTime());
            GravaAtualizaApuracaoIcmsST();
            GravaAtualizaApuracaoDIFAL();
            m.Edit();
        }
        if (db.InTransaction()) db.Rollback();  // nothing recorded: only the lock goes
        AtualizaBotoesPeriodo();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::AtualizaAposFecharOuReabrir()
{
    Variant id = Campo("ID_APURACAO_ICMS").Value();
    bool aberto = ApuracaoFechada(id);
    chkRegistro1400->setEnabled(aberto);
    rdgRegistro1100->setEnabled(aberto);
    chkConsideracao1105_1110->setEnabled(aberto);
    CK_GeraRegistro_c197->setEnabled(chkConsideracao1105_1110->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(CK_SaidaCreditoRegistro_e110), static_cast<QWidget*>(CK_SaidaRegistro_e111),
                       static_cast<QWidget*>(CK_DevolucaoSaidaDebito_e110), static_cast<QWidget*>(CK_DevolucaoSaidaCredito_e110),
                       static_cast<QWidget*>(CK_DevolucaoSaida_e111)})
        w->setEnabled(CK_GeraRegistro_c197->isEnabled());
    AtualizaHistorico();
    bool fechar = korvo::Caption(btnReabrir) == "Fechar";
    dtpDataInicial->setReadOnly(!fechar);

    if (!Campo("DATA_FECHAMENTO").IsNull()) {
        const char* sql[] = {
            "UPDATE korvo_fis.apuracao_icms SET data_fechamento = :data_fechamento, usuario_fechamento = :usuario_fechamento\n"
            " WHERE id_apuracao_icms IN (SELECT r.id_apuracao_icms_parcial FROM korvo_fis.relacionamento_apuracao_icms r\n"
            "                             WHERE r.id_apuracao_icms_principal = :id)",
            "UPDATE korvo_fis.apuracao_ipi SET data_fechamento = :data_fechamento, usuario_fechamento = :usuario_fechamento\n"
            " WHERE id_apuracao_ipi IN (SELECT r.id_apuracao_icms_parcial FROM korvo_fis.relacionamento_apuracao_icms r\n"
            "                            WHERE r.id_apuracao_icms_principal = :id)"};
        for (const char* s : sql) {
            TQuery q("Data_Base");
            q.SQL().SetText(s);
            q.ParamByName("data_fechamento").SetDateTime(Campo("DATA_FECHAMENTO").AsDateTime());
            q.ParamByName("usuario_fechamento").SetString(Campo("USUARIO_FECHAMENTO").AsString());
            q.ParamByName("id").SetValue(id);
            q.ExecSQL();
        }
    }
    auto valor = [](TQuery& q, const char* c) { return q.Active() && !q.IsEmpty() ? q.FieldByName(c).AsFloat() : 0.0; };
    AtivaDesativaCampos("ST", fechar && valor(Q_ResumoIcmsST, "IMPOSTO_RECOLHER_ICMS") > 0);
    AtivaDesativaCampos("DIFAL", fechar && valor(Q_ResumoDIFAL, "IMPOSTO_RECOLHER_DIFAL") > 0);
    AtivaDesativaCampos("FCP", fechar && valor(Q_ResumoFCP, "IMPOSTO_RECOLHER_DIFAL") > 0);
    AtivaDesativaCampos("FUNDERSUL", fechar && valor(Q_ResumoFundersul, "VALOR") > 0);
    AtivaDesativaCampos("ICMS", fechar && valor(QryResumo, "IMPOSTO_RECOLHER_ICMS") > 0);
    AtivaDesativaCampos("PARAMETROS", fechar);
    B_IncluiApuracaoParcial->setEnabled(aberto);
    B_ExcluiApuracaoParcial->setEnabled(aberto);
    Adiciona1->setEnabled(aberto);
    Exclui1->setEnabled(aberto);
    bool k = chkGeraBlocoK->isChecked() && aberto;
    gbBlocoK->setEnabled(k);
    rdgBlocoKCompleto->setEnabled(k);
    rdgTipoDocBlocoK->setEnabled(k);
}

} // namespace korvo

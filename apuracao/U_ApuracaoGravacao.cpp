#include "apuracao/U_ApuracaoGravacao.h"
#include "frame/U_RotinasBanco.h"
#include "db/Database.h"
#include "db/Query.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace korvo {

void GravaApuracaoIpi(TQuery& linha, TQuery& resumo, const Variant& id, TDateTime dataApuracao)
{
    TQuery existe("Data_Base");
    existe.SQL().SetText("SELECT 1 FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = :id AND codigo_empresa = :empresa");
    existe.ParamByName("id").SetValue(id);
    existe.ParamByName("empresa").SetValue(linha.FieldByName("CODIGO_EMPRESA").Value());
    existe.Open();
    static const char* const kColunas[][2] = {
        {"estorno_credito", "ESTORNOS_CREDITO_IPI"}, {"estorno_debito", "ESTORNOS_DEBITO_IPI"},
        {"saldo_credor_periodo_anterior", "SALDO_CREDOR_IPI"}, {"deducao", "DEDUCAO_IPI"},
        {"imposto_recolher", "IMPOSTO_RECOLHER_IPI"}, {"saldo_credor_transportar", "SALDOCR_TRANS_SEGUINTE_IPI"},
        {"valor_saida", "VALOR_IMPOSTO_IPI_DEBITO"}, {"valor_entrada", "VALOR_IMPOSTO_IPI_CREDITO"},
        {"saldo_devedor", "SALDO_DEVEDOR_IPI"}, {"total_debito", "TOTAL_DEBITO_IMPOSTO_IPI"},
        {"total_credito", "TOTAL_CREDITO_IMPOSTO_IPI"}};
    static const char* const kDaLinha[] = {"ano", "mes", "data_inicial", "data_final", "tipo_escrituracao",
                                          "atividade_preponderante", "nome_contador", "cpf_contador", "crc_contador",
                                          "id_entidade_escritorio", "usuario_apuracao", "usuario_fechamento",
                                          "data_fechamento"};
    std::string sets, cols = "id_apuracao_ipi, codigo_empresa", vals = ":id_apuracao_ipi, :codigo_empresa";
    auto add = [&](const std::string& c) {
        if (!sets.empty()) sets += ", ";
        sets += c + " = :" + c;
        cols += ", " + c;
        vals += ", :" + c;
    };
    for (auto& c : kColunas) add(c[0]);
    for (const char* c : kDaLinha) add(c);
    add("data_apuracao");
    TQuery q("Data_Base");
    if (existe.IsEmpty())
        q.SQL().SetText("INSERT INTO korvo_fis.apuracao_ipi (" + cols + ") VALUES (" + vals + ")");
    else
        q.SQL().SetText("UPDATE korvo_fis.apuracao_ipi SET " + sets +
                        " WHERE id_apuracao_ipi = :id_apuracao_ipi AND codigo_empresa = :codigo_empresa");
    q.ParamByName("id_apuracao_ipi").SetValue(id);
    q.ParamByName("codigo_empresa").SetValue(linha.FieldByName("CODIGO_EMPRESA").Value());
    for (auto& c : kColunas) q.ParamByName(c[0]).SetValue(resumo.FieldByName(c[1]).Value());
    for (const char* c : kDaLinha) q.ParamByName(c).SetValue(linha.FieldByName(c).Value());
    q.ParamByName("data_apuracao").SetDateTime(dataApuracao);
    q.ExecSQL();
}

void GravaTotaisIcmsSt(TQuery& resumo)
{
    TQuery u("Data_Base");
    u.SQL().SetText("UPDATE korvo_fis.apuracao_icms_st\n"
                    "   SET total_debito = :p_total_debito, outro_debito = :p_outro_debito,\n"
                    "       total_credito = :p_total_credito, outro_credito = :p_outro_credito,\n"
                    "       estorno_credito = :p_estorno_credito, estorno_debito = :p_estorno_debito,\n"
                    "       saldo_devedor = :p_saldo_devedor, imposto_recolher = :p_imposto_recolher,\n"
                    "       saldo_credor_transportar = :p_saldo_credor_transportar, deducao = :p_valor_deducao\n"
                    " WHERE id_apuracao_icms_st = :p_id_Apuracao_Icms_St");
    static const char* const kColunas[][2] = {
        {"p_id_Apuracao_Icms_St", "ID_APURACAO_ICMS_ST"}, {"p_total_debito", "TOTAL_DEBITO_IMPOSTO_ICMS"},
        {"p_outro_debito", "OUTROS_DEBITOS_ICMS"}, {"p_total_credito", "TOTAL_CREDITO_IMPOSTO_ICMS"},
        {"p_outro_credito", "OUTROS_CREDITO_ICMS"}, {"p_estorno_credito", "ESTORNOS_CREDITO_ICMS"},
        {"p_estorno_debito", "ESTORNOS_DEBITO_ICMS"}, {"p_saldo_devedor", "SALDO_DEVEDOR_ICMS"},
        {"p_imposto_recolher", "IMPOSTO_RECOLHER_ICMS"}, {"p_saldo_credor_transportar", "SALDOCR_TRANS_SEGUINTE_ICMS"},
        {"p_valor_deducao", "DEDUCAO_ICMS"}};
    for (resumo.First(); !resumo.Eof(); resumo.Next()) {
        for (auto& c : kColunas) u.ParamByName(c[0]).SetValue(resumo.FieldByName(c[1]).Value());
        u.ExecSQL();
    }
}

void GravaTotaisDifal(TQuery& resumo, bool comPagamento)
{
    TQuery u("Data_Base");
    std::string sql = "UPDATE korvo_fis.apuracao_difal\n"
                      "   SET total_debito = :p_total_debito, outro_debito = :p_outro_debito,\n"
                      "       total_credito = :p_total_credito, outro_credito = :p_outro_credito,\n"
                      "       estorno_credito = :p_estorno_credito, estorno_debito = :p_estorno_debito,\n"
                      "       saldo_devedor = :p_saldo_devedor, imposto_recolher = :p_imposto_recolher,\n"
                      "       saldo_credor_transportar = :p_saldo_credor_transportar, deducao = :p_valor_deducao,\n"
                      "       valor_devolucao_difal = :p_devolucao_difal";
    if (comPagamento)
        sql += ",\n"
               "       id_tabela_obrigacao_icms = NULLIF(CAST(:p_id_tabela_obrigacao_icms AS numeric), 0),\n"
               "       codigo_receita_efd = :p_codigo_receita_efd,\n"
               "       data_vencimento_recolher = :p_data_vencimento_recolher";
    sql += "\n WHERE id_apuracao_difal = :p_id_apuracao_difal";
    u.SQL().SetText(sql);
    static const char* const kColunas[][2] = {
        {"p_id_apuracao_difal", "ID_APURACAO_DIFAL"}, {"p_total_debito", "TOTAL_DEBITO_IMPOSTO_DIFAL"},
        {"p_outro_debito", "OUTROS_DEBITOS_DIFAL"}, {"p_total_credito", "TOTAL_CREDITO_IMPOSTO_DIFAL"},
        {"p_outro_credito", "OUTROS_CREDITO_DIFAL"}, {"p_estorno_credito", "ESTORNOS_CREDITO_DIFAL"},
        {"p_estorno_debito", "ESTORNOS_DEBITO_DIFAL"}, {"p_saldo_devedor", "SALDO_DEVEDOR_DIFAL"},
        {"p_imposto_recolher", "IMPOSTO_RECOLHER_DIFAL"}, {"p_saldo_credor_transportar", "SALDOCR_TRANS_SEGUINTE_DIFAL"},
        {"p_valor_deducao", "DEDUCAO_DIFAL"}, {"p_devolucao_difal", "DEVOLUCAO_DIFAL"}};
    static const char* const kPagamento[][2] = {
        {"p_id_tabela_obrigacao_icms", "ID_TABELA_OBRIGACAO_ICMS"}, {"p_codigo_receita_efd", "CODIGO_RECEITA_EFD"},
        {"p_data_vencimento_recolher", "DATA_VENCIMENTO_RECOLHER"}};
    for (resumo.First(); !resumo.Eof(); resumo.Next()) {
        for (auto& c : kColunas) u.ParamByName(c[0]).SetValue(resumo.FieldByName(c[1]).Value());
        if (comPagamento)
            for (auto& c : kPagamento) u.ParamByName(c[0]).SetValue(resumo.FieldByName(c[1]).Value());
        u.ExecSQL();
    }
}

TMovimentoApuracao::TMovimentoApuracao(const Variant& codigoEmpresa, TDateTime dataInicial, TDateTime dataFinal)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT pkg_apuracao_icms.preparar_movimento_apuracao(:codigo_empresa, :data_inicial, :data_final)");
    q.ParamByName("codigo_empresa").SetValue(codigoEmpresa);
    q.ParamByName("data_inicial").SetDate(dataInicial);
    q.ParamByName("data_final").SetDate(dataFinal);
    TDatabase& db = q.Database();
    try {
        q.ExecSQL();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        throw;
    }
}

TMovimentoApuracao::~TMovimentoApuracao()
{
    // The sums stop counting even if this statement's transaction is rolled
    // back later (the server numbers the runs outside transactions).
    try {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT pkg_apuracao_icms.descartar_movimento_apuracao()");
        q.ExecSQL();
    } catch (...) {
        // A lost connection takes the session's temporary sums with it.
    }
}

void RecarregaLinhaApuracao(TQuery& linha)
{
    TQuery atual(linha.DatabaseName());
    atual.SQL().SetText("SELECT a.* FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = :id_apuracao_icms");
    atual.ParamByName("id_apuracao_icms").SetValue(linha.FieldByName("ID_APURACAO_ICMS").Value());
    atual.Open();
    linha.RefreshRow(atual);
}

void RegistraArquivoApuracao(const Variant& idApuracao, const std::string& tipo, const std::string& conteudo)
{
    // The stamp's pair (usuario_geracao_…, data_geracao_…) and the copy's column of each kind.
    static const struct { const char* tipo; const char* carimbo; const char* coluna; } kArquivos[] = {
        {"EFD", "efd", "arquivo_efd_fiscal"}, {"GIA", "gia", "arquivo_gia"},
        {"SINTEGRA", "sintegra", "arquivo_sintegra"}, {"DMA", "dma", "arquivo_dma"},
        {"DIME", "dime", "arquivo_dime"}, {"PGVAT", "pgvat", "arquivo_pgvat"},
    };
    const auto* arquivo = std::find_if(std::begin(kArquivos), std::end(kArquivos),
                                       [&](const auto& a) { return tipo == a.tipo; });
    if (arquivo == std::end(kArquivos))
        throw EDatabaseError("O período de apuração não guarda arquivos do tipo " + tipo + ".");
    TQuery q("Data_Base");
    q.SQL().SetText(std::string("UPDATE /*PRG# 26216*/ korvo_fis.apuracao_icms SET usuario_geracao_") + arquivo->carimbo +
                    " = :usuario,\n       data_geracao_" + arquivo->carimbo + " = :data, " + arquivo->coluna +
                    " = :arquivo\n WHERE id_apuracao_icms = :id_apuracao_icms");
    q.ParamByName("usuario").SetString(UsuarioBanco());
    q.ParamByName("data").SetDateTime(DataHoraServidor());
    q.ParamByName("arquivo").SetBlob(Bytes(conteudo.begin(), conteudo.end()));
    q.ParamByName("id_apuracao_icms").SetValue(idApuracao);
    q.ExecSQL();
    if (q.RowsAffected() != 1) throw EDatabaseError("O período de apuração não existe mais; o arquivo não foi gravado.");
}

void ExecutaPassoApuracao(TQuery& linha, TQuery& passo)
{
    TDatabase& db = linha.Database();
    if (!db.InTransaction()) db.StartTransaction();
    try {
        passo.ExecSQL();
        // The step has just written the row's totals: only the stamp goes from
        // here, never the values the window read before the step.
        TQuery carimbo(linha.DatabaseName());
        carimbo.SQL().SetText("UPDATE korvo_fis.apuracao_icms SET usuario_apuracao = :usuario_apuracao,\n"
                              "       data_apuracao = :data_apuracao\n"
                              " WHERE id_apuracao_icms = :id_apuracao_icms");
        carimbo.ParamByName("usuario_apuracao").SetString(UsuarioBanco());
        carimbo.ParamByName("data_apuracao").SetDateTime(DataHoraServidor());
        carimbo.ParamByName("id_apuracao_icms").SetValue(linha.FieldByName("ID_APURACAO_ICMS").Value());
        carimbo.ExecSQL();
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        if (!linha.Editing()) linha.Edit();
        throw;
    }
    RecarregaLinhaApuracao(linha);
    if (!linha.Editing()) linha.Edit();
}

} // namespace korvo

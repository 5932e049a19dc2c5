// Block E: ICMS-ST per state (E200 to E250), DIFAL and FCP per state (E300
// to E316) and the IPI assessment (E500 to E530).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

#include <iterator>
#include <string>

namespace korvo {

using efd::ValorTruncadoOuZero;

namespace {

const char* const kCincoBrancos = "' ' NUM_PROC, ' ' IND_PROC, ' ' PROC, ' ' TXT_COMPL, ";

std::string SomaItens(const std::string& tabela, const std::string& chave, const std::string& valorChave,
                      const std::string& tipo)
{
    return "COALESCE((SELECT SUM(it.valor) FROM korvo_fis." + tabela + " it "
           "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms "
           "WHERE it." + chave + " = " + valorChave + " AND h.tipo = '" + tipo + "' AND h.estorno = 0), 0)";
}

// The other credits ("C") or debits ("D") of an assessment row x: its entries
// of that type plus the reversals of the other side (a reversed debit is a
// credit, a reversed credit a debit).
std::string OutrosLancamentos(const std::string& tabela, const std::string& chave, const std::string& x,
                              const std::string& tipo)
{
    const std::string estorno = tipo == "C" ? "estorno_debito" : "estorno_credito";
    return SomaItens(tabela, chave, x + "." + chave, tipo) + " + COALESCE(" + x + "." + estorno + ", 0)";
}

// The first layouts' substitution rows of the month: the "S" rows of the
// file's companies, a row without state counting for the company's own, and
// the ST assessment of the period, each state's rows summed.
std::string SubstituicoesIniciais()
{
    return "SELECT CAST(COALESCE(NULLIF(TRIM(a.uf), ''), e.uf) AS varchar) uf, 'S' origem, a.id_apuracao_icms id, "
           "a.saldo_credor_periodo_anterior cred_ant, 0 devol, " +
           OutrosLancamentos("apuracao_icms_item", "id_apuracao_icms", "a", "C") +
           " out_cred, a.valor_saida retencao, " +
           OutrosLancamentos("apuracao_icms_item", "id_apuracao_icms", "a", "D") +
           " out_deb, a.saldo_devedor, a.deducao, a.imposto_recolher, "
           "a.saldo_credor_transportar, a.id_tabela_obrigacao_icms, a.data_vencimento_recolher, a.codigo_receita_efd "
           "FROM korvo_fis.apuracao_icms a JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
           "WHERE a.tipo = 'S' AND " + efd::EmpresasDoArquivo("a.codigo_empresa") +
           " AND a.data_inicial = date_trunc('day', CAST(:data_inicial AS timestamp)) "
           "AND a.data_final = date_trunc('month', CAST(:data_final AS timestamp)) + INTERVAL '1 month' - INTERVAL '1 day' "
           "UNION ALL SELECT CAST(s.uf AS varchar), 'T', s.id_apuracao_icms_st, s.saldo_credor_periodo_anterior, "
           "s.valor_devolucao_icms_st, " +
           OutrosLancamentos("apuracao_icms_st_item", "id_apuracao_icms_st", "s", "C") +
           ", s.valor_saida, " +
           OutrosLancamentos("apuracao_icms_st_item", "id_apuracao_icms_st", "s", "D") +
           ", s.saldo_devedor, s.deducao, s.imposto_recolher, s.saldo_credor_transportar, "
           "s.id_tabela_obrigacao_icms, s.data_vencimento_recolher, s.codigo_receita_efd "
           "FROM korvo_fis.apuracao_icms_st s WHERE s.id_apuracao_icms = :id_apuracao_icms";
}

// The states of the first layouts: those of the month's substitution rows and
// of the documents that carry ICMS-ST.
std::string SqlE200Inicial()
{
    return "SELECT 'E200' REG, u.uf UF, " + efd::Data(efd::Param("data_inicial")) + " DT_INI, " +
           efd::Data(efd::Param("data_final")) + " DT_FIN FROM (SELECT x.uf FROM (" + SubstituicoesIniciais() + ") x "
           "UNION SELECT CAST(n.uf AS varchar) FROM korvo_fis.v_nota_fiscal_icms n "
           "WHERE n.valor_icms_st > 0 AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') AND " +
           efd::EmpresasDoArquivo("n.codigo_empresa") + " AND ((n.tipo_nota = 'E' AND " +
           efd::NoPeriodoSemiAberto("GREATEST(n.data_saida_entrada, n.data_emissao)") + ") OR (n.tipo_nota = 'S' AND " +
           efd::NoPeriodoSemiAberto("n.data_emissao") + "))) u WHERE NULLIF(TRIM(u.uf), '') IS NOT NULL ORDER BY u.uf";
}

// E210 of the first layouts: every substitution row of the state added up,
// zeros when it has none.
std::string SqlE210Inicial()
{
    const char* const nomes[] = {"VL_SLD_CRED_ANT_ST", "VL_DEVOL_ST", "VL_OUT_CRED_ST", "VL_RETENCAO_ST", "VL_OUT_DEB_ST",
                                 "VL_SLD_DEV_ANT_ST", "VL_DEDUCOES_ST", "VL_ICMS_RECOL_ST", "VL_SLD_CRED_ST_TRANSPORTAR"};
    const char* const colunas[] = {"cred_ant", "devol", "out_cred", "retencao", "out_deb", "saldo_devedor", "deducao",
                                   "imposto_recolher", "saldo_credor_transportar"};
    std::string v[std::size(nomes)];
    for (size_t k = 0; k < std::size(nomes); ++k)
        v[k] = ValorTruncadoOuZero(std::string("SUM(COALESCE(x.") + colunas[k] + ", 0))") + " " + nomes[k];
    return "SELECT 'E210' REG, 1 IND_MOV_ST, " + v[0] + ", " + v[1] + ", '0,00' VL_RESSARC_ST, " + v[2] +
           ", '0,00' VL_AJ_CREDITOS_ST, " + v[3] + ", " + v[4] + ", '0,00' VL_AJ_DEBITOS_ST, " + v[5] + ", " + v[6] + ", " +
           v[7] + ", " + v[8] + ", '0,00' DEB_ESP_ST FROM (" + SubstituicoesIniciais() + ") x "
           "WHERE x.uf = CAST(:uf AS varchar)";
}

// The suffix of an ST entry's generic adjustment code, by its history's type and reversal.
const char* const kSufixoAjusteSt =
    "CASE WHEN h.tipo = 'D' AND h.estorno = 0 THEN '109999' WHEN h.tipo = 'C' AND h.estorno = 1 THEN '119999' "
    "WHEN h.tipo = 'C' AND h.estorno = 0 THEN '129999' WHEN h.tipo = 'D' AND h.estorno = 1 THEN '139999' "
    "WHEN h.tipo = 'E' AND h.estorno = 0 THEN '149999' END";

// E220 of the first layouts: the entries of the state's substitution rows;
// an entry without its code takes the state's generic ST code of its kind.
std::string SqlE220Inicial()
{
    auto lado = [](const char* tabela, const char* chave, const char* pai, const char* origem) {
        return std::string("SELECT COALESCE(NULLIF(TRIM(it.codigo_ajuste), ''), x.uf || ") + kSufixoAjusteSt + ") cod, "
               "TRIM(h.descricao) descr, it.valor, h.id_historico_icms, it." + chave + " item "
               "FROM (" + SubstituicoesIniciais() + ") x JOIN korvo_fis." + tabela + " it ON it." + pai + " = x.id "
               "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms "
               "WHERE x.origem = '" + origem + "' AND x.uf = CAST(:uf AS varchar)";
    };
    return "SELECT 'E220' REG, y.cod COD_AJ_APUR, y.descr DESCR_COMPL_AJ, " + ValorTruncadoOuZero("y.valor") +
           " VL_AJ_APUR FROM (" + lado("apuracao_icms_item", "id_apuracao_icms_item", "id_apuracao_icms", "S") + " UNION ALL " +
           lado("apuracao_icms_st_item", "id_apuracao_icms_st_item", "id_apuracao_icms_st", "T") + ") y "
           "WHERE y.cod IS NOT NULL ORDER BY y.id_historico_icms, y.item";
}

// E250 of the first layouts: what each substitution row of the state has to pay.
std::string SqlE250Inicial()
{
    return "SELECT 'E250' REG, COALESCE(t.codigo_obrigacao, '') COD_OR, " +
           ValorTruncadoOuZero("SUM(COALESCE(x.imposto_recolher, 0))") + " VL_OR, " +
           efd::Data("x.data_vencimento_recolher") + " DT_VCTO, x.codigo_receita_efd COD_REC, " + kCincoBrancos +
           efd::Mes(efd::Param("data_final")) + " MES_REF FROM (" + SubstituicoesIniciais() + ") x "
           "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = x.id_tabela_obrigacao_icms "
           "WHERE x.uf = CAST(:uf AS varchar) AND x.imposto_recolher > 0 "
           "GROUP BY t.codigo_obrigacao, x.data_vencimento_recolher, x.codigo_receita_efd ORDER BY 4";
}

std::string SqlE210(const TLeiauteEFD& l)
{
    if (!l.Desde("005")) return SqlE210Inicial();
    // Layouts before "018" write no special ST debit.
    const std::string debitoEspecial = l.Desde("018") ? ValorTruncadoOuZero("s.valor_icms_extra_apuracao_st") : std::string("'0,00'");
    return "SELECT 'E210' REG, 1 IND_MOV_ST, " + ValorTruncadoOuZero("s.saldo_credor_periodo_anterior") + " VL_SLD_CRED_ANT_ST, " +
           ValorTruncadoOuZero("s.valor_devolucao_icms_st") + " VL_DEVOL_ST, '0,00' VL_RESSARC_ST, " +
           ValorTruncadoOuZero(OutrosLancamentos("apuracao_icms_st_item", "id_apuracao_icms_st", "s", "C")) +
           " VL_OUT_CRED_ST, '0,00' VL_AJ_CREDITOS_ST, " + ValorTruncadoOuZero("s.valor_saida") + " VL_RETENCAO_ST, " +
           ValorTruncadoOuZero(OutrosLancamentos("apuracao_icms_st_item", "id_apuracao_icms_st", "s", "D")) +
           " VL_OUT_DEB_ST, '0,00' VL_AJ_DEBITOS_ST, " + ValorTruncadoOuZero("s.saldo_devedor") + " VL_SLD_DEV_ANT_ST, " +
           ValorTruncadoOuZero("s.deducao") + " VL_DEDUCOES_ST, " + ValorTruncadoOuZero("s.imposto_recolher") + " VL_ICMS_RECOL_ST, " +
           ValorTruncadoOuZero("s.saldo_credor_transportar") + " VL_SLD_CRED_ST_TRANSPORTAR, " +
           debitoEspecial + " DEB_ESP_ST, s.id_apuracao_icms_st "
           "FROM korvo_fis.apuracao_icms_st s WHERE s.id_apuracao_icms_st = :id_apuracao_icms_st";
}

// The adjustment code of a substitution entry: its own from 2.0.14; before, a
// state (the company's up to 2.0.11, the substitution row's in 2.0.13)
// followed by the suffix of its history's type and reversal (none for another pair).
std::string CodigoAjusteSt(const TLeiauteEFD& l)
{
    if (l.Desde("009")) return "it.codigo_ajuste";
    return std::string(l.Desde("008") ? "(s.uf || " : "(e.uf || ") + kSufixoAjusteSt + ")";
}

// E310: the state's DIFAL (D) and FCP (F) rows summed; with no period id the
// row of zeros.
std::string SqlE310()
{
    const std::string d = "x.origem = 'D'";
    const std::string f = "x.origem = 'F'";
    auto soma = [](const std::string& quando, const std::string& coluna) {
        return ValorTruncadoOuZero(quando.empty() ? "SUM(x." + coluna + ")"
                                    : "SUM(CASE WHEN " + quando + " THEN x." + coluna + " END)");
    };
    const std::string dentro =
        "SELECT r.*, " +
        OutrosLancamentos("apuracao_difal_item", "id_apuracao_difal", "r", "D") + " outros_debitos, " +
        OutrosLancamentos("apuracao_difal_item", "id_apuracao_difal", "r", "C") + " outros_creditos, "
        // the returns are credits of the row's own tax, as the assessment balanced them
        "COALESCE(r.valor_entrada_difal, 0) + CASE WHEN r.origem = 'D' THEN COALESCE(r.valor_devolucao_difal, 0) "
        "ELSE 0 END creditos_difal, "
        "COALESCE(r.valor_entrada_fcp, 0) + CASE WHEN r.origem = 'F' THEN COALESCE(r.valor_devolucao_difal, 0) "
        "ELSE 0 END creditos_fcp "
        "FROM korvo_fis.apuracao_difal r "
        "WHERE r.id_apuracao_icms = :id_apuracao_icms AND r.uf = CAST(:uf AS varchar)";
    std::string zeros;
    for (int k = 0; k < 9; ++k) zeros += "'0,00', ";
    return "SELECT 'E310' REG, 1 IND_MOV_FCP_DIFAL, " +
           soma(d, "saldo_credor_periodo_anterior") + " VL_SLD_CRED_ANT_DIFAL, " +
           soma("", "valor_saida_difal") + " VL_TOT_DEBITOS_DIFAL, " +
           soma(d, "outros_debitos") + " VL_OUT_DEB_DIFAL, " +
           soma("", "creditos_difal") + " VL_TOT_CREDITOS_DIFAL, " +
           soma(d, "outros_creditos") + " VL_OUT_CRED_DIFAL, " +
           soma(d, "saldo_devedor") + " VL_SLD_DEV_ANT_DIFAL, " +
           soma(d, "deducao") + " VL_DEDUCOES_DIFAL, " +
           soma(d, "imposto_recolher") + " VL_RECOL_DIFAL, " +
           soma(d, "saldo_credor_transportar") + " VL_SLD_CRED_TRANSPORTAR_DIFAL, 0 DEB_ESP_DIFAL, " +
           soma(f, "saldo_credor_periodo_anterior") + " VL_SLD_CRED_ANT_FCP, " +
           soma("", "valor_saida_fcp") + " VL_TOT_DEB_FCP, " +
           soma(f, "outros_debitos") + " VL_OUT_DEB_FCP, " +
           soma("", "creditos_fcp") + " VL_TOT_CRED_FCP, " +
           soma(f, "outros_creditos") + " VL_OUT_CRED_FCP, " +
           soma(f, "saldo_devedor") + " VL_SLD_DEV_ANT_FCP, " +
           soma(f, "deducao") + " VL_DEDUCOES_FCP, " +
           soma(f, "imposto_recolher") + " VL_RECOL_FCP, " +
           soma(f, "saldo_credor_transportar") + " VL_SLD_CRED_TRANSPORTAR_FCP, 0 DEB_ESP_FCP, "
           "x.id_apuracao_icms, CAST(x.uf AS varchar) uf "
           "FROM (" + dentro + ") x GROUP BY x.id_apuracao_icms, x.uf "
           "UNION ALL "
           "SELECT 'E310', 0, " + zeros + "0, " + zeros + "0, 0, CAST(:uf AS varchar) "
           "WHERE COALESCE(CAST(:id_apuracao_icms AS bigint), 0) = 0";
}

// E310 of 2.0.18: one line per state holding its DIFAL (D) and FCP (F) rows
// together, the FCP totals among the DIFAL fields and one balance, due and
// credit to carry for both (VL_RECOL is what E316 pays); with no period id the row of zeros.
std::string SqlE310Por010()
{
    std::string zeros;
    for (int k = 0; k < 11; ++k) zeros += "'0,00', ";
    return "SELECT 'E310' REG, 1 IND_MOV_DIFAL, " + ValorTruncadoOuZero("SUM(r.saldo_credor_periodo_anterior)") +
           " VL_SLD_CRED_ANT_DIFAL, " + ValorTruncadoOuZero("SUM(r.valor_saida_difal)") + " VL_TOT_DEBITOS_DIFAL, " +
           ValorTruncadoOuZero("SUM(" + OutrosLancamentos("apuracao_difal_item", "id_apuracao_difal", "r", "D") + ")") +
           " VL_OUT_DEB_DIFAL, " +
           ValorTruncadoOuZero("SUM(r.valor_saida_fcp)") + " VL_TOT_DEB_FCP, " +
           // the returns are credits of the row's own tax, as the assessment balanced them
           ValorTruncadoOuZero("SUM(COALESCE(r.valor_entrada_difal, 0) + CASE WHEN r.origem = 'D' "
                               "THEN COALESCE(r.valor_devolucao_difal, 0) ELSE 0 END)") + " VL_TOT_CREDITOS_DIFAL, " +
           ValorTruncadoOuZero("SUM(COALESCE(r.valor_entrada_fcp, 0) + CASE WHEN r.origem = 'F' "
                               "THEN COALESCE(r.valor_devolucao_difal, 0) ELSE 0 END)") + " VL_TOT_CRED_FCP, " +
           ValorTruncadoOuZero("SUM(" + OutrosLancamentos("apuracao_difal_item", "id_apuracao_difal", "r", "C") + ")") +
           " VL_OUT_CRED_DIFAL, " +
           ValorTruncadoOuZero("SUM(r.saldo_devedor)") + " VL_SLD_DEV_ANT_DIFAL, " +
           ValorTruncadoOuZero("SUM(r.deducao)") + " VL_DEDUCOES_DIFAL, " +
           ValorTruncadoOuZero("SUM(r.imposto_recolher)") + " VL_RECOL, " +
           ValorTruncadoOuZero("SUM(r.saldo_credor_transportar)") + " VL_SLD_CRED_TRANSPORTAR, 0 DEB_ESP_DIFAL, "
           "r.id_apuracao_icms, CAST(r.uf AS varchar) uf "
           "FROM korvo_fis.apuracao_difal r WHERE r.id_apuracao_icms = :id_apuracao_icms AND r.uf = CAST(:uf AS varchar) "
           "GROUP BY r.id_apuracao_icms, r.uf "
           "UNION ALL SELECT 'E310', 0, " + zeros + "0, CAST(NULL AS bigint), CAST(:uf AS varchar) "
           "WHERE COALESCE(CAST(:id_apuracao_icms AS bigint), 0) = 0";
}

// E510 per CFOP and IPI CST: the sums of every item's amounts, every operation
// of the period, with IPI or without. The month's C100 documents, inputs by
// their later date and outputs by issue, and their items read by document id
// from the tables: the document view's joins add no rows (entity and company
// are required keys) and no column of theirs is summed. The CFOP is grouped as
// stored and written after the sums, one conversion per line, not per item.
std::string SqlE510()
{
    auto lado = [](const char* tipo, const std::string& data) {
        return std::string("SELECT n.id_nota_fiscal FROM korvo_nfe.nota_fiscal n WHERE n.tipo_nota = '") + tipo + "' AND " +
               efd::NoPeriodoSemiAberto(data) + " AND n.registro_efd = 'C100' AND " +
               efd::EmpresasDoArquivo("n.codigo_empresa") + " AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G')";
    };
    return "SELECT 'E510' REG, TO_CHAR(x.cfop, 'FM0000') CFOP, x.cst_ipi CST_IPI, " + ValorTruncadoOuZero("x.vl_cont") +
           " VL_CONT_IPI, " + ValorTruncadoOuZero("x.vl_bc") + " VL_BC_IPI, " + ValorTruncadoOuZero("x.vl_ipi") +
           " VL_IPI FROM (SELECT i.cfop, i.cst_ipi, SUM(i.valor_contabil) vl_cont, SUM(i.base_calculo_ipi) vl_bc, "
           "SUM(i.vlr_ipi_item) vl_ipi FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = ANY (ARRAY(" +
           lado("E", "GREATEST(n.data_saida_entrada, n.data_emissao)") + " UNION ALL " + lado("S", "n.data_emissao") +
           ")) GROUP BY i.cfop, i.cst_ipi) x ORDER BY 2, 3";
}

// Reversed credits are other debits, reversed debits other credits.
std::string SqlE520()
{
    auto itens = [](const char* tipo) {
        return std::string("COALESCE((SELECT SUM(it.valor) FROM korvo_fis.apuracao_ipi_item it "
                           "JOIN korvo_fis.historico_ipi h ON h.id_historico_ipi = it.id_historico_ipi "
                           "WHERE it.id_apuracao_ipi = p.id_apuracao_ipi AND h.tipo = '") + tipo + "' AND h.estorno = 0), 0)";
    };
    return "SELECT 'E520' REG, " + ValorTruncadoOuZero("SUM(x.sd_ant)") + " VL_SD_ANT_IPI, " + ValorTruncadoOuZero("SUM(x.deb)") + " VL_DEB_IPI, " +
           ValorTruncadoOuZero("SUM(x.cred)") + " VL_CRED_IPI, " + ValorTruncadoOuZero("SUM(x.od)") + " VL_OD_IPI, " + ValorTruncadoOuZero("SUM(x.oc)") +
           " VL_OC_IPI, " + ValorTruncadoOuZero("SUM(x.sc)") + " VL_SC_IPI, " + ValorTruncadoOuZero("SUM(x.sd)") + " VL_SD_IPI FROM ("
           "SELECT p.saldo_credor_periodo_anterior sd_ant, p.valor_saida deb, p.valor_entrada cred, " +
           itens("D") + " + COALESCE(p.estorno_credito, 0) od, " + itens("C") + " + COALESCE(p.estorno_debito, 0) oc, "
           "p.saldo_credor_transportar sc, p.imposto_recolher sd "
           "FROM korvo_fis.apuracao_ipi p WHERE p.id_apuracao_ipi = :id_apuracao_icms "
           "UNION ALL SELECT 0, 0, 0, 0, 0, 0, 0) x";
}

} // namespace

void DefinirConsultasBlocoE_StDifalIpi(TCatalogoEFD& c)
{
    // The first layouts read the substitution rows of the month, with the period's own ST assessment.
    const bool inicial = !c.Leiaute().Desde("005");
    c.Definir("Q_RegistroE200", inicial ? SqlE200Inicial() : "SELECT 'E200' REG, s.uf UF, " + efd::Data("a.data_inicial") + " DT_INI, " +
                                    efd::Data("a.data_final") + " DT_FIN, s.id_apuracao_icms_st "
                                    "FROM korvo_fis.apuracao_icms_st s "
                                    "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = s.id_apuracao_icms "
                                    "WHERE s.id_apuracao_icms = :id_apuracao_icms ORDER BY s.uf");
    c.Definir("Q_RegistroE210", SqlE210(c.Leiaute()));
    c.Definir("Q_RegistroE220", inicial ? SqlE220Inicial() : "SELECT 'E220' REG, " + CodigoAjusteSt(c.Leiaute()) + " COD_AJ_APUR, TRIM(h.descricao) DESCR_COMPL_AJ, " +
                                    ValorTruncadoOuZero("it.valor") + " VL_AJ_APUR FROM korvo_fis.apuracao_icms_st_item it "
                                "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms " +
                                (c.Leiaute().Desde("009") ? std::string()
                                                          : std::string("JOIN korvo_fis.apuracao_icms_st s ON s.id_apuracao_icms_st = it.id_apuracao_icms_st "
                                                                        "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = s.id_apuracao_icms "
                                                                        "JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa ")) +
                                "WHERE it.id_apuracao_icms_st = :id_apuracao_icms_st "
                                "ORDER BY h.id_historico_icms, it.id_apuracao_icms_st_item");
    c.Definir("Q_RegistroE250",
              inicial ? SqlE250Inicial() : "SELECT 'E250' REG, COALESCE(t.codigo_obrigacao, '') COD_OR, " +
                  // Before "018" the ST to pay has no extra-assessment amount, as E210 has no special debit.
                  ValorTruncadoOuZero(c.Leiaute().Desde("018")
                            ? "SUM(COALESCE(s.imposto_recolher, 0)) + SUM(COALESCE(s.valor_icms_extra_apuracao_st, 0))"
                            : "SUM(COALESCE(s.imposto_recolher, 0))") +
                  " VL_OR, " +
                  efd::Data("s.data_vencimento_recolher") + " DT_VCTO, s.codigo_receita_efd COD_REC, " + kCincoBrancos +
                  efd::Mes("a.data_final") + " MES_REF "
                  "FROM korvo_fis.apuracao_icms_st s "
                  "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = s.id_apuracao_icms "
                  "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = s.id_tabela_obrigacao_icms "
                  "WHERE s.id_apuracao_icms_st = :id_apuracao_icms_st "
                  "GROUP BY t.codigo_obrigacao, s.data_vencimento_recolher, s.codigo_receita_efd, a.data_final");
    // The states of the DIFAL, one line each (2.0.18's E310 holds the DIFAL
    // and the FCP together): those of the period's DIFAL and FCP rows, else
    // the company's own, and those of the company's substitute registrations
    // (0015), for which Guias 2.0.19 on make E300 obligatory.
    const TLeiauteEFD& l = c.Leiaute();
    const std::string semApuracao = "WHERE NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_difal d "
                                    "WHERE d.id_apuracao_icms = a.id_apuracao_icms)";
    const std::string estados =
        "SELECT CAST(d.uf AS varchar) uf FROM korvo_fis.apuracao_difal d WHERE d.id_apuracao_icms = a.id_apuracao_icms "
        "UNION SELECT CAST(e.uf AS varchar) " + semApuracao +
        " UNION SELECT CAST(t.uf_dest AS varchar) FROM korvo_nfe.temp_inscricao_estadual_0015 t "
        "WHERE t.uf_dest IS NOT NULL AND NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_difal d "
        "WHERE d.id_apuracao_icms = a.id_apuracao_icms AND d.uf = t.uf_dest)";
    c.Definir("Q_RegistroE300",
              "SELECT 'E300' REG, u.uf UF, " + efd::Data("a.data_inicial") + " DT_INI, " + efd::Data("a.data_final") +
                  " DT_FIN, a.id_apuracao_icms "
                  "FROM korvo_fis.apuracao_icms a JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
                  "CROSS JOIN LATERAL (" + estados + ") u "
                  "WHERE a.id_apuracao_icms = :p_id_apuracao_icms ORDER BY u.uf");
    c.Definir("Q_RegistroE310", l.Desde("011") ? SqlE310() : SqlE310Por010());
    c.Definir("Q_RegistroE311",
              "SELECT 'E311' REG, it.codigo_ajuste COD_AJ_APUR, TRIM(h.descricao) DESCR_COMPL_AJ, " +
                  ValorTruncadoOuZero("SUM(it.valor)") + " VL_AJ_APUR "
                  "FROM korvo_fis.apuracao_difal d "
                  "JOIN korvo_fis.apuracao_difal_item it ON it.id_apuracao_difal = d.id_apuracao_difal "
                  "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms "
                  "WHERE d.id_apuracao_icms = :id_apuracao_icms AND d.uf = CAST(:uf AS varchar) "
                  "GROUP BY it.codigo_ajuste, TRIM(h.descricao) ORDER BY it.codigo_ajuste");
    // E316: the amounts due of the state's DIFAL and FCP rows, by due date and revenue code.
    const std::string apuracaoE316 = "d.id_apuracao_icms = :id_apuracao_icms AND d.uf = CAST(:uf AS varchar) ";
    c.Definir("Q_RegistroE316",
              "SELECT 'E316' REG, '003' COD_OR, " + ValorTruncadoOuZero("SUM(d.imposto_recolher)") + " VL_OR, " +
                  efd::Data("d.data_vencimento_recolher") + " DT_VCTO, d.codigo_receita_efd COD_REC, " + kCincoBrancos +
                  efd::Mes("a.data_final") + " MES_REF "
                  "FROM korvo_fis.apuracao_difal d "
                  "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = d.id_apuracao_icms "
                  "WHERE " + apuracaoE316 + "AND d.imposto_recolher <> 0 "
                  "GROUP BY a.data_final, d.data_vencimento_recolher, d.codigo_receita_efd "
                  "ORDER BY d.data_vencimento_recolher");
    c.Definir("Q_RegistroE500", "SELECT 'E500' REG, 0 IND_APUR, " + efd::Data(efd::Param("data_inicial")) + " DT_INI, " +
                                    efd::Data(efd::Param("data_final")) + " DT_FIN, " + efd::Param("data_inicial") +
                                    " data_inicial, " + efd::Param("data_final") + " data_final");
    c.Definir("Q_RegistroE510", SqlE510());
    c.Definir("Q_RegistroE520", SqlE520());
    // E530: every amount of E520's other debits (IND_AJ 0) and other credits (1),
    // the typed entries and the period's reversals, so that their sums are E520's.
    c.Definir("Q_RegistroE530",
              "SELECT 'E530' REG, x.ind_aj IND_AJ, " + ValorTruncadoOuZero("x.valor") + " VL_AJ, x.cod_aj COD_AJ, '9' IND_DOC, "
              "' ' NUM_DOC, x.descr_aj DESCR_AJ FROM ("
              "SELECT CASE h.tipo WHEN 'D' THEN '0' ELSE '1' END ind_aj, it.valor, "
              "COALESCE(NULLIF(TRIM(it.codigo_ajuste), ''), ' ') cod_aj, "
              "COALESCE(NULLIF(TRIM(SUBSTR(korvo.tira_acento(TRANSLATE(it.observacao, E'\\r\\n\\t', '')), 1, 250)), ''), ' ') descr_aj, "
              "it.id_apuracao_ipi ordem, it.id_apuracao_ipi_item item "
              "FROM korvo_fis.apuracao_ipi_item it "
              "JOIN korvo_fis.historico_ipi h ON h.id_historico_ipi = it.id_historico_ipi "
              "WHERE it.id_apuracao_ipi = :id_apuracao_icms AND h.tipo IN ('D', 'C') AND h.estorno = 0 "
              "UNION ALL SELECT r.ind_aj, r.valor, r.cod_aj, r.descr_aj, p.id_apuracao_ipi, r.item "
              "FROM korvo_fis.apuracao_ipi p CROSS JOIN LATERAL (VALUES "
              "('0', COALESCE(p.estorno_credito, 0), '001', 'Estorno de creditos', 0), "
              "('1', COALESCE(p.estorno_debito, 0), '101', 'Estorno de debitos', 0)) r (ind_aj, valor, cod_aj, descr_aj, item) "
              "WHERE p.id_apuracao_ipi = :id_apuracao_icms AND r.valor > 0) x ORDER BY x.ordem, x.item, x.ind_aj");
}

} // namespace korvo

// Block E, own-operations ICMS: E100 to E116.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include <vector>

namespace korvo {

using efd::ValorTruncadoOuZero;

namespace {

// States whose table 5.2 takes the FEEF-type entries (E115 instead of E111).
const char* const kUfsE115 = "('BA', 'PB', 'AL', 'GO', 'MG', 'TO', 'AC', 'AP', 'AM', 'DF', 'MT', 'PR', 'RJ', 'RS')";

const char* const kOrigem = "COALESCE(NULLIF(TRIM(i.origem), ''), 'M')";

// Before "014", the origins whose entries are fund contributions, kept out of
// the ordinary adjustments: none before "012", the FEEF from "012", the
// Fundersul as well from "013". Empty: none.
std::string OrigensDeFundos(const TLeiauteEFD& l)
{
    return l.Desde("013") ? "('F', 'U')" : l.Desde("012") ? "('F')" : "";
}
// An entry that is no fund contribution of those origins (" AND ..."; empty when there are none).
std::string ForaDosFundos(const TLeiauteEFD& l)
{
    const std::string o = OrigensDeFundos(l);
    return o.empty() ? std::string() : std::string(" AND ") + kOrigem + " NOT IN " + o;
}

// The adjustment code of an entry: its own from 2.0.13; from 2.0.4B to
// 2.0.11 the company's state followed by the suffix of its history's type and
// reversal (none for another pair). The deductions take theirs in 2.0.4B too:
// without it VL_TOT_DED would have no E111 line to add up to. Before 2.0.4B an
// entry without its own code takes the state's generic code of its kind
// (other debits, credit reversals, other credits, debit reversals). A debit
// paid apart from the assessment has none: the assessment's balance leaves it out.
std::string CodigoAjuste(const TLeiauteEFD& l)
{
    if (l.Desde("008")) return "i.codigo_ajuste";
    const std::string comuns =
        "CASE WHEN COALESCE(h.extra_apuracao, 0) = 1 THEN NULL WHEN h.tipo = 'D' AND h.estorno = 0 THEN '009999' "
        "WHEN h.tipo = 'C' AND h.estorno = 1 THEN '019999' WHEN h.tipo = 'C' AND h.estorno = 0 THEN '029999' "
        "WHEN h.tipo = 'D' AND h.estorno = 1 THEN '039999' ";
    if (l.Desde("005"))
        return "(e.uf || " + comuns + "WHEN h.tipo = 'E' AND h.estorno = 0 THEN '049999' "
               "WHEN h.tipo = 'E' AND h.estorno = 1 THEN '149999' END)";
    return "COALESCE(NULLIF(TRIM(i.codigo_ajuste), ''), e.uf || " + comuns + "END)";
}

// A character of the entry's adjustment code; "016" and older read it untrimmed.
std::string Codigo(int posicao, const char* valores, const TLeiauteEFD& l)
{
    const std::string codigo = l.Desde("017") ? "TRIM(i.codigo_ajuste)" : CodigoAjuste(l);
    return "SUBSTR(" + codigo + ", " + std::to_string(posicao) + ", 1) IN " + valores;
}

// Sum of the period's entries that meet a condition.
std::string SomaEntradas(const std::string& condicao)
{
    return "(SELECT COALESCE(SUM(i.valor), 0) FROM korvo_fis.apuracao_icms_item i "
           "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms "
           "WHERE i.id_apuracao_icms = a.id_apuracao_icms AND " + condicao + ")";
}

const char* const kCodigoDifal = "COALESCE(NULLIF(TRIM(n.cod_ajuste_difal), ''), c.codigo_ajuste_dif_aliquota)";
// "015" and older take the category's code alone.
const char* const kCodigoDifalDaCategoria = "c.codigo_ajuste_dif_aliquota";

// The DIFAL of the company's input documents of one record (C100 or D100;
// every record when empty), each item truncated to two decimals.
std::string DifalDocumentos(const std::string& registro, const std::string& condicao,
                            const char* codigo = kCodigoDifal)
{
    return "(SELECT COALESCE(SUM(TRUNC(n.valor_icms_diferencial, 2)), 0) "
           "FROM korvo_fis.v_nota_entrada_icms n "
           "LEFT JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria "
           "WHERE n.codigo_empresa = a.codigo_empresa " +
           (registro.empty() ? std::string() : "AND n.registro_efd = '" + registro + "' ") +
           "AND n.cod_sit NOT IN ('02', '03', '04', '05') AND n.diferencial_aliquota_icms > 0 "
           "AND " + codigo + " IS NOT NULL "
           "AND n.data_saida_entrada >= a.data_inicial AND n.data_saida_entrada < a.data_final + INTERVAL '1 day' "
           "AND " + condicao + ")";
}

std::string CodigoDifal70(const char* codigo = kCodigoDifal)
{
    return std::string("SUBSTR(") + codigo + ", 3, 1) = '7' AND SUBSTR(" + codigo + ", 4, 1) = '0'";
}

const char* const c197 = "COALESCE(e.gerar_registro_c197, 0) = 1";
const char* const d197 = "COALESCE(e.gerar_registro_d197, 0) = 1";
const char* const consC = "COALESCE(NULLIF(TRIM(e.cons_dif_aliquota_c197), ''), 'I')";
const char* const consD = "COALESCE(NULLIF(TRIM(e.cons_dif_aliquota_d197), ''), 'I')";

// "015" and older: the company takes its inputs' DIFAL into DEB_ESP, and so
// owes it on an E116 line, when either flag does with "I".
std::string DifalNoDebitoEspecial()
{
    return "((" + std::string(c197) + " AND " + consC + " = 'I') OR (" + d197 + " AND " + consD + " = 'I'))";
}

std::string SqlE110(const TLeiauteEFD& l)
{
    const char* const ajusteDifal = "COALESCE(e.gera_ajuste_difal_e110, 0)";
    const char* const extraDifal = "COALESCE(e.gera_extra_apuracao_difal_e110, 0)";
    // "013" keeps the Fundersul out of the adjustments too: it counts once, in DEB_ESP.
    const std::string naoFeef = l.Desde("014") ? std::string(kOrigem) + " <> 'F'"
                                               : "TRUE" + ForaDosFundos(l);
    const std::string credito0a2 = Codigo(3, "('0', '1', '2')", l) + " AND " + Codigo(4, "('0', '3', '4', '5', '6', '7', '8')", l);

    // From "017": the extra-assessment entries out of the debit adjustments and
    // the company's options of DIFAL as an adjustment.
    const bool opcoesDifal = l.Desde("017");
    const std::string semExtra = opcoesDifal ? "COALESCE(h.extra_apuracao, 0) = 0 AND " : "";
    const std::string semOpcao = opcoesDifal ? std::string(" AND ") + ajusteDifal + " = 0" : "";
    const std::string semExtraDifal = opcoesDifal ? std::string(" AND ") + extraDifal + " = 0" + semOpcao : "";

    const std::string ajDebitos = SomaEntradas("h.tipo = 'D' AND h.efd_gia = 1 AND h.estorno = 0 AND " + naoFeef +
                                         " AND " + Codigo(3, "('3', '4', '5')", l) + " AND " +
                                         Codigo(4, "('0', '3', '4', '5', '6', '7', '8')", l));
    const std::string totAjDebitos = SomaEntradas("h.tipo = 'D' AND h.efd_gia = 1 AND h.estorno = 0 AND " + semExtra +
                                            naoFeef + " AND " + Codigo(3, "('0')", l) + " AND " + Codigo(4, "('0')", l));
    std::string ajCreditos =
        DifalDocumentos("C100", std::string(c197) + " AND " + consC + " = 'O'" + semOpcao) + " + " +
        DifalDocumentos("D100", std::string(d197) + " AND " + consD + " = 'O'" + semOpcao) + " + " +
        (opcoesDifal ? "CASE WHEN " + std::string(ajusteDifal) + " = 1 THEN " +
                           SomaEntradas("i.tipo_ajuste = 'DA' AND h.tipo = 'C' AND h.estorno = 0 AND "
                                        "COALESCE(h.extra_apuracao, 0) = 0 AND " + credito0a2) + " ELSE 0 END + "
                     : std::string()) +
        SomaEntradas("h.tipo = 'C' AND h.efd_gia = 1 AND h.estorno = 0 AND " + credito0a2);
    const std::string totAjCreditos = SomaEntradas("h.tipo = 'C' AND h.efd_gia = 1 AND h.estorno = 0 AND " +
                                             Codigo(3, "('0')", l) + " AND " + Codigo(4, "('2')", l));
    const std::string fundos = SomaEntradas(std::string(kOrigem) + " IN ('F', 'U') AND (h.tipo = 'D' OR " + kOrigem +
                                            " = 'U') AND h.efd_gia = 1 AND h.estorno = 0");
    std::string debEsp =
        fundos + " + " +
        DifalDocumentos("C100", std::string(c197) + " AND " + consC + " = 'I' AND " + CodigoDifal70() + semExtraDifal) +
        " + " +
        DifalDocumentos("D100", std::string(d197) + " AND " + consD + " = 'I' AND " + CodigoDifal70() + semExtraDifal) +
        (opcoesDifal ? " + CASE WHEN " + std::string(extraDifal) + " = 1 THEN " +
                           SomaEntradas("h.tipo = 'D' AND h.efd_gia = 1 AND COALESCE(h.extra_apuracao, 0) = 1 AND "
                                        "h.estorno = 0") + " ELSE 0 END"
                     : std::string());
    if (!l.Desde("016")) {
        // "015" and older: the DIFAL by the category's code alone, and the
        // DIFAL of DEB_ESP from the inputs of every record. The adjustment
        // entries stay split by their code: taken whole, the totals would not
        // agree with their E111 lines, which the validator refuses.
        ajCreditos = DifalDocumentos("C100", std::string(c197) + " AND " + consC + " = 'O'", kCodigoDifalDaCategoria) +
                     " + " +
                     DifalDocumentos("D100", std::string(d197) + " AND " + consD + " = 'O'", kCodigoDifalDaCategoria) +
                     " + " + SomaEntradas("h.tipo = 'C' AND h.efd_gia = 1 AND h.estorno = 0 AND " + credito0a2);
        // The fund debits: none before "012", the FEEF's in "012".
        const std::string fundosAte013 =
            l.Desde("013") ? fundos
            : l.Desde("012") ? SomaEntradas(std::string(kOrigem) + " = 'F' AND h.tipo = 'D' AND h.efd_gia = 1 AND h.estorno = 0")
                             : std::string("0");
        // Either flag takes the inputs of every record: one sum, so that a
        // company with both counts each DIFAL once, as its E116 line does.
        debEsp = fundosAte013 + " + " +
                 DifalDocumentos("", DifalNoDebitoEspecial() + " AND " + CodigoDifal70(kCodigoDifalDaCategoria),
                                 kCodigoDifalDaCategoria);
    }

    const char* const nomes[] = {"vl_tot_debitos", "vl_aj_debitos", "vl_tot_aj_debitos", "vl_estornos_cred",
                                 "vl_tot_creditos", "vl_aj_creditos", "vl_tot_aj_creditos", "vl_estornos_deb",
                                 "vl_sld_credor_ant", "vl_sld_apurado", "vl_tot_ded", "vl_icms_recolher",
                                 "vl_sld_credor_transportar", "deb_esp"};
    const std::string valores[] = {"a.valor_saida", ajDebitos, totAjDebitos, "a.estorno_credito",
                                   "a.valor_entrada", ajCreditos, totAjCreditos, "a.estorno_debito",
                                   "a.saldo_credor_periodo_anterior", "a.saldo_devedor", "a.deducao",
                                   "a.imposto_recolher", "a.saldo_credor_transportar", debEsp};
    std::string fora = "SELECT /*PRG# 8819*/ 'E110' REG";
    std::string dentro = "SELECT ";
    std::string zeros = "SELECT ";
    for (size_t k = 0; k < std::size(nomes); ++k) {
        fora += ", " + ValorTruncadoOuZero(std::string("SUM(x.") + nomes[k] + ")") + " " + nomes[k];
        dentro += (k ? ", " : "") + valores[k] + " " + nomes[k];
        zeros += k ? ", 0" : "0";
    }
    return fora + " FROM (" + dentro +
           " FROM korvo_fis.apuracao_icms a JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa"
           " WHERE a.id_apuracao_icms = :id_apuracao_icms AND a.tipo = 'P' UNION ALL " + zeros + ") x";
}

// E111: the union of the selections of the period's entries, repeats kept.
std::string SqlE111(const TLeiauteEFD& l)
{
    const std::string tipoAjuste = "COALESCE(NULLIF(TRIM(i.tipo_ajuste), ''), 'CP')";
    const std::string manual = "COALESCE(i.automatico, 0) = 0";
    const std::string automatico = "COALESCE(i.automatico, 0) = 1";
    const std::string cde = "h.tipo IN ('C', 'D', 'E')";
    const std::string devolucao = automatico + " AND " + tipoAjuste + " NOT IN ('DA', 'EG')";
    const std::string naoFUI = std::string(" AND ") + kOrigem + " NOT IN ('F', 'U', 'I')";
    const std::string ufsE111 = std::string(" AND COALESCE(e.uf, ' ') NOT IN ") + kUfsE115;
    std::vector<std::string> selecoes = {
        manual + " AND " + cde + naoFUI,
        automatico + " AND i.tipo_ajuste IN ('DI', 'EC', 'RE', 'EP') AND " + cde + naoFUI,
        automatico + " AND i.tipo_ajuste = 'DA' AND " + cde + " AND COALESCE(h.extra_apuracao, 0) = 0" + naoFUI,
        devolucao + " AND h.tipo = 'C' AND h.estorno = 1 AND a.devolucao_saida_e111 = 1 "
                    "AND a.devolucao_saida_credito_e110 = 1" + naoFUI,
        devolucao + " AND h.tipo = 'D' AND h.estorno = 0 AND a.devolucao_saida_e111 = 1 "
                    "AND a.devolucao_saida_credito_e110 = 0" + naoFUI,
        devolucao + " AND h.tipo = 'C' AND h.estorno = 0 AND a.saida_registro_e111 = 1" + naoFUI,
        automatico + " AND i.tipo_ajuste = 'EG' AND h.tipo = 'C' AND h.estorno = 1" + naoFUI,
        manual + " AND " + kOrigem + " = 'F' AND h.tipo = 'D' AND h.estorno = 0" + ufsE111,
    };
    if (!l.Desde("017")) {
        // "016": the entries of origin "I" are E111 lines too, and the
        // automatic ones of the other kinds only through the period's
        // switches. Those of the kinds DI, EC, RE, EP and DA keep their own
        // selection: without it their totals in E110 would have no E111 line.
        const std::string naoFU = std::string(" AND ") + kOrigem + " NOT IN ('F', 'U')";
        const std::string tipos = " AND " + tipoAjuste + " IN ('DI', 'EC', 'RE', 'EP', 'DA')";
        const std::string chave = automatico + " AND " + tipoAjuste + " NOT IN ('DI', 'EC', 'RE', 'EP', 'DA')";
        selecoes = {
            manual + " AND " + cde + naoFU,
            automatico + tipos + " AND " + cde + naoFU,
            chave + " AND h.tipo = 'C' AND h.estorno = 1 AND a.devolucao_saida_e111 = 1 "
                    "AND a.devolucao_saida_credito_e110 = 1" + naoFU,
            chave + " AND h.tipo = 'D' AND h.estorno = 0 AND a.devolucao_saida_e111 = 1 "
                    "AND a.devolucao_saida_credito_e110 = 0" + naoFU,
            chave + " AND h.tipo = 'C' AND h.estorno = 0 AND a.saida_registro_e111 = 1" + naoFU,
            manual + " AND " + kOrigem + " = 'F' AND h.tipo = 'D' AND h.estorno = 0" + ufsE111,
        };
    }
    if (!l.Desde("016"))
        // "015": every entry of the kinds C, D and E, manual or automatic, and
        // the fund debits of the states that list them here.
        selecoes = {
            cde + " AND " + kOrigem + " NOT IN ('F', 'U')",
            std::string(kOrigem) + " = 'F' AND h.tipo = 'D' AND h.estorno = 0" + ufsE111,
        };
    if (!l.Desde("014")) {
        // Before "014" only the origins that the layout takes as funds are no ordinary lines.
        selecoes = {cde + ForaDosFundos(l)};
        if (l.Desde("012")) selecoes.push_back(std::string(kOrigem) + " = 'F' AND h.tipo = 'D' AND h.estorno = 0" + ufsE111);
    }
    // The FEEF's debit is described by its entry's note from "012"; before, it is an ordinary entry.
    const std::string descricao = l.Desde("012") ? "CASE WHEN " + std::string(kOrigem) +
                                                       " = 'F' THEN TRIM(i.observacao) ELSE TRIM(h.descricao) END"
                                                 : std::string("TRIM(h.descricao)");
    std::string sql;
    for (const std::string& s : selecoes) {
        if (!sql.empty()) sql += " UNION ALL ";
        sql += "SELECT 'E111' REG, " + CodigoAjuste(l) + " COD_AJ_APUR, " + descricao + " DESCR_COMPL_AJ, " + ValorTruncadoOuZero("i.valor") + " VL_AJ_APUR, i.id_apuracao_icms_item "
               "FROM korvo_fis.apuracao_icms a "
               "JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
               "JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms "
               "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms "
               "WHERE a.id_apuracao_icms = :ID_APURACAO_ICMS AND a.tipo = 'P' AND h.efd_gia = 1 "
               // An entry without its adjustment code is no E111 line the authority takes.
               "AND NULLIF(TRIM(" + CodigoAjuste(l) + "), '') IS NOT NULL AND " + s;
    }
    return sql;
}

// The fund entries that E115 informs: FEEF and Fundersul, before "014" those the layout takes as funds.
std::string FundosDoE115(const TLeiauteEFD& l)
{
    if (l.Desde("014")) return "i.origem IN ('F', 'U')";
    const std::string o = OrigensDeFundos(l);
    return o.empty() ? std::string("FALSE") : "i.origem IN " + o;
}

// The entries whose E111 line may carry E112 and E113: all but the Fundersul's,
// which before "013" is an ordinary adjustment.
std::string ComInformacoes(const TLeiauteEFD& l)
{
    return l.Desde("014") ? "i.origem <> 'U'" : l.Desde("013") ? std::string(kOrigem) + " <> 'U'" : std::string("TRUE");
}

const char* const kEntradasInformadas =
    "FROM korvo_fis.apuracao_icms_item i "
    "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms ";

std::string SqlE116(const TLeiauteEFD& l)
{
    const std::string branco = "' ' NUM_PROC, ' ' IND_PROC, ' ' PROC, ";
    // From "016" the codes of the fund, Fundersul and DIFAL lines come from
    // the book parameters and the obligation table; before, they are fixed.
    const bool codigosDosParametros = l.Desde("016");
    auto codigo = [&](const char* coluna, const char* padrao, const char* fixo) {
        return codigosDosParametros ? std::string("COALESCE(") + coluna + ", '" + padrao + "')"
                                    : std::string("'") + fixo + "'";
    };
    const std::string obrigacao = codigo("t.codigo_obrigacao", "090", "090");
    // The DIFAL line needs the company's E116 DIFAL flag from "017" on, besides its C197 flag;
    // "015" and older owe it just where DEB_ESP takes it, so that the lines add up to what E110 says is due.
    const std::string flagDifal = l.Desde("017") ? "AND COALESCE(e.gera_registro_e116_difal, 0) = 1 " : "";
    const std::string empresaDifal = l.Desde("016") ? std::string(c197) : DifalNoDebitoEspecial();
    // Up to 2.0.11 the period's line also when nothing is due.
    const std::string aPagar = l.Desde("008") ? " AND a.imposto_recolher > 0" : "";
    const std::string parametros =
        "FROM korvo_fis.apuracao_icms a "
        "LEFT JOIN korvo_fis.parametro_livros p ON p.codigo_empresa = a.codigo_empresa ";
    // The FEEF's line from "012", the Fundersul's from "013".
    const std::string feef = !l.Desde("012") ? std::string() :
           "SELECT 2, 'E116', " + obrigacao + ", SUM(i.valor), "
           "'05' || " + efd::Mes("a.data_final + INTERVAL '1 month'") + ", " +
           codigo("p.codigo_receita_feef", "9800", "9800") + ", " +
           branco + "'Fundo Estadual de Equilíbrio Fiscal de Mato Grosso - FEEF/MT', " + efd::Mes("a.data_final") +
           " " + parametros +
           "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = p.id_tabela_obrigacao_feef "
           "JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms "
           "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms "
           "WHERE a.id_apuracao_icms = :id_apuracao_icms AND i.origem = 'F' AND h.efd_gia = 1 "
           "GROUP BY a.data_final, t.codigo_obrigacao, p.codigo_receita_feef "
           "UNION ALL ";
    const std::string fundersul = !l.Desde("013") ? std::string() :
           "SELECT 3, 'E116', " + obrigacao + ", SUM(i.valor), " +
           efd::Data("i.data_vencimento") + ", " + codigo("p.codigo_receita_fundersul", "910", "910") + ", " + branco +
           "'Recolhimento da contribuição destinada ao FUNDERSUL', " + efd::Mes("a.data_final") + " " + parametros +
           "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = p.id_tabela_obrigacao_fundersul "
           "JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms "
           "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms "
           "WHERE a.id_apuracao_icms = :id_apuracao_icms AND i.origem = 'U' AND h.efd_gia = 1 "
           "GROUP BY i.data_vencimento, a.data_final, t.codigo_obrigacao, p.codigo_receita_fundersul "
           "UNION ALL ";
    return "SELECT REG, COD_OR, " + ValorTruncadoOuZero("VL_OR") + " VL_OR, DT_VCTO, COD_REC, NUM_PROC, IND_PROC, PROC, TXT_COMPL, MES_REF FROM ("
           // the period's own ICMS to pay
           "SELECT 1 ordem, 'E116' REG, COALESCE(t.codigo_obrigacao, '') COD_OR, a.imposto_recolher VL_OR, " +
           efd::Data("a.data_vencimento_recolher") + " DT_VCTO, a.codigo_receita_efd COD_REC, " + branco +
           "' ' TXT_COMPL, " + efd::Mes("a.data_final") + " MES_REF "
           "FROM korvo_fis.apuracao_icms a "
           "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = a.id_tabela_obrigacao_icms "
           "WHERE a.id_apuracao_icms = :id_apuracao_icms" + aPagar + " "
           "UNION ALL " + feef + fundersul +
           // DIFAL of the input documents
           "SELECT 4, 'E116', " + obrigacao + ", SUM(TRUNC(n.valor_icms_diferencial, 2)), "
           "'10' || " + efd::Mes("a.data_final + INTERVAL '1 month'") + ", " +
           codigo("p.codigo_receita_difal", "1141", "11410") + ", " +
           branco + "'Diferencial de Aliquota', " + efd::Mes("a.data_final") + " " + parametros +
           "LEFT JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = p.id_tabela_obrigacao_difal "
           "JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
           "JOIN korvo_fis.v_nota_entrada_icms n ON n.codigo_empresa = a.codigo_empresa "
           "LEFT JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria "
           "WHERE a.id_apuracao_icms = :id_apuracao_icms " + flagDifal +
           "AND " + empresaDifal + " AND n.cod_sit NOT IN ('02', '03', '04', '05') "
           // the code DEB_ESP reads the document by: "015" and older the category's alone
           "AND n.diferencial_aliquota_icms > 0 AND " +
           CodigoDifal70(l.Desde("016") ? kCodigoDifal : kCodigoDifalDaCategoria) + " "
           "AND n.data_saida_entrada >= a.data_inicial AND n.data_saida_entrada < a.data_final + INTERVAL '1 day' "
           "GROUP BY a.data_final, t.codigo_obrigacao, p.codigo_receita_difal"
           ") x ORDER BY ordem";
}

} // namespace

void DefinirConsultasBlocoE_Proprio(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroE001", "SELECT 'E001' REG, '0' IND_MOV");
    c.Definir("Q_RegistroE100", "SELECT 'E100' REG, " + efd::Data(efd::Param("data_inicial")) + " DT_INI, " +
                                    efd::Data(efd::Param("data_final")) + " DT_FIN");
    c.Definir("Q_RegistroE110", SqlE110(c.Leiaute()));
    c.Definir("Q_RegistroE111", SqlE111(c.Leiaute()));
    // E112 and E113 belong to the E111 line of their own entry.
    c.Definir("Q_RegistroE112",
              std::string("SELECT 'E112' REG, ad.documento_arrecadacao NUM_DA, ad.numero_processo NUM_PROC, "
                          "ad.origem_processo IND_PROC, ad.descricao PROC, ad.descricao_complementar TXT_COMPL ") +
                  kEntradasInformadas +
                  "JOIN korvo_fis.historico_icms_inf_adicionais ad ON ad.id_apuracao_icms_item = i.id_apuracao_icms_item "
                  "WHERE i.id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM AND " + ComInformacoes(c.Leiaute()) + " AND h.efd_gia = 1 "
                  "ORDER BY ad.id_hist_icms_adicionais");
    // Model, participant and item come from the entry's own document.
    c.Definir("Q_RegistroE113",
              std::string("SELECT 'E113' REG, "
                          "CASE WHEN TRIM(m.codigo) IN ('63', '65') THEN ' ' "
                          "ELSE COALESCE(CAST(en.codigo_entidade AS varchar), ' ') END COD_PART, "
                          "m.codigo COD_MOD, d.serie SER, "
                          "CASE WHEN TRIM(m.codigo) IN ('55', '57', '63', '65', '67') THEN ' ' "
                          "ELSE CAST(d.subserie AS varchar) END SUB, "
                          "d.numero_documento NUM_DOC, " + efd::Data("d.emissao") + " DT_DOC, "
                          "CASE WHEN TRIM(m.codigo) = '63' OR di.codigo_material IS NULL THEN ' ' "
                          "ELSE 'M' || CAST(di.codigo_material AS varchar) END COD_ITEM, " +
                          ValorTruncadoOuZero("di.valor_ajuste") + " VL_AJ_ITEM, d.chave_acesso CHV_DOCe ") +
                  kEntradasInformadas +
                  "JOIN korvo_fis.historico_icms_doc d ON d.id_apuracao_icms_item = i.id_apuracao_icms_item "
                  "JOIN korvo_fis.historico_icms_doc_itens di ON di.id_historico_icms_doc = d.id_historico_icms_doc "
                  "LEFT JOIN korvo_fis.modelo_documento_efd m ON m.id_modelo_documento_efd = d.modelo "
                  "LEFT JOIN korvo_ven.entidade en ON en.id_entidade = d.id_entidade_emitente "
                  "WHERE i.id_apuracao_icms_item = :ID_APURACAO_ICMS_ITEM AND " + ComInformacoes(c.Leiaute()) + " AND h.efd_gia = 1 "
                  "ORDER BY d.id_historico_icms_doc, di.id_doc_item");
    c.Definir("Q_RegistroE115",
              std::string("SELECT 'E115' REG, i.codigo_ajuste COD_INF_ADIC, " + ValorTruncadoOuZero("i.valor") + " VL_INF_ADIC, "
                          "CASE WHEN ") + kOrigem + " = 'F' THEN TRIM(i.observacao) ELSE TRIM(h.descricao) END DESCR_COMPL_AJ "
                  "FROM korvo_fis.apuracao_icms a "
                  "JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa "
                  "JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms "
                  "JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms "
                  "WHERE a.id_apuracao_icms = :ID_APURACAO_ICMS AND a.tipo = 'P' AND h.estorno = 0 AND h.efd_gia = 1 "
                  // Informative items of origin "I" from "017" on.
                  "AND (" + FundosDoE115(c.Leiaute()) + (c.Leiaute().Desde("017") ? " OR (i.origem = 'I' AND h.tipo = 'T')" : "") +
                  ") AND e.uf IN " + kUfsE115 +
                  " ORDER BY i.id_apuracao_icms_item");
    c.Definir("Q_RegistroE116", SqlE116(c.Leiaute()));
}

} // namespace korvo

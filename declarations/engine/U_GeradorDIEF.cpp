#include "declarations/engine/U_GeradorDIEF.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "db/Database.h"
#include "declarations/engine/U_Declarante.h"
#include "declarations/engine/U_FormatosDeclaracao.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"
#include "frame/dados/U_Cadastro.h"
#include "frame/dados/U_RotinasBanco.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace korvo {

namespace {

using namespace declaracao;

TCampoFixo Tipo() { return CampoFixo("TIPO", "88"); }
TCampoFixo Subtipo(const char* s) { return CampoFixo("SUBTIPO", s); }

std::vector<TCampoFixo> Valores(std::vector<TCampoFixo> a, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes) a.push_back(CampoValor(n, 14));
    return a;
}

// The amounts of a previous-year line: one per code, then the total.
std::vector<TCampoFixo> ValoresAnoAnterior(const char* subtipo, int codigos)
{
    std::vector<TCampoFixo> c = {Tipo(), Subtipo(subtipo)};
    for (int i = 1; i <= codigos; ++i) c.push_back(CampoValor("V_VALUE_" + std::to_string(i), 14));
    c.push_back(CampoValor("V_TOTAL", 14));
    return c;
}

// Ten expense codes and three stock codes, as the code views list them.
const int kCodigosDespesa = 10;
const int kCodigosEstoque = 3;

struct TRegistrosDIEF {
    TRegistroFixo R10, R11, R12, R13, R14, R15, R18, R19, R20, R21, R23;
};

const TRegistrosDIEF& Registros()
{
    static const TRegistrosDIEF r{
        TRegistroFixo("8810",
                      {CampoFixo("TIPO_REGISTRO", "88"), CampoFixo("SUBTIPO_REGISTRO", "10"),
                       CampoFixo("PERIODICIDADE", "1"), CampoData("PERIODO_APURACAO", "MMYYYY"),
                       CampoNumero("TIPO_DECLARACAO", 2), CampoFixo("DECLARACAO_MOVIMENTO", "0"),
                       Exige(CampoNumero("INSCRICAO_ESTADUAL", 9), "Informe a inscrição estadual da empresa no seu cadastro."),
                       Exige(CampoNumero("CNPJ", 14), "Informe o CNPJ da empresa no seu cadastro."),
                       Exige(CampoTexto("RAZAO_SOCIAL", 130), "Informe a razão social da empresa no seu cadastro."),
                       CampoTexto("NOME_FANTASIA", 130), CampoTexto("TIPO_LOGRADOURO", 5),
                       CampoTexto("NOME_LOGRADOURO", 60), CampoTexto("NUMERO_IMOVEL", 8), CampoTexto("COMPLEMENTO", 30),
                       CampoTexto("BAIRRO", 30), CampoTexto("COD_MUNICIPIO", 6), CampoTexto("UNIDADE_FEDERACAO", 2),
                       CampoTexto("COD_ENDERECAMENTO_POSTAL", 8), CampoTexto("DDD_FONE", 5), CampoTexto("FONE", 10),
                       CampoTexto("EMAIL_CONTRIBUINTE", 60), CampoNumero("TP_TRIBUT_IMPOSTO", 1),
                       CampoNumero("FORMA_ESCRIT_IMPOSTO", 1), CampoNumero("TP_CONTRIBUINTE", 1),
                       CampoNumero("ANEXO_III", 1), CampoFixo("ANEXO_I", "1"), CampoTexto("CRC_CONTADOR", 7),
                       CampoTexto("UF_CONTADOR", 2), CampoTexto("NOME_CONTADOR", 60),
                       CampoTexto("DDD_FONE_CONTADOR", 5), CampoTexto("FONE_CONTADOR", 10),
                       CampoTexto("EMAIL_CONTADOR", 60), CampoTexto("CPF_CNPJ_CONTADOR", 14),
                       CampoTexto("TROCA_MUNICIPIO", 1), CampoFixo("ANEXO_V", "1"), CampoFixo("ANEXO_I_MENSAL", "1")}),
        TRegistroFixo("8811", Valores({Tipo(), Subtipo("11"), CampoNumero("V_CFOP", 4)},
                                      {"V_CONTABIL", "V_BASE_CALCULO", "V_IMPOSTO", "V_ISENTAS", "V_OUTRAS"})),
        TRegistroFixo("8812", Valores({Tipo(), Subtipo("12")}, {"V_VALOR_1", "V_VALOR_2", "V_VALOR_3"})),
        TRegistroFixo("8813", ValoresAnoAnterior("13", kCodigosDespesa)),
        TRegistroFixo("8814", ValoresAnoAnterior("14", kCodigosEstoque)),
        TRegistroFixo("8815", ValoresAnoAnterior("15", kCodigosEstoque)),
        TRegistroFixo("8818", Valores({Tipo(), Subtipo("18")},
                                      {"V_SAIDAS", "V_TOTAL", "V_SALDO_CREDOR", "V_SALDO_CREDOR_TRANSF", "V_OUTROS",
                                       "V_ESTORNOS", "V_TRANS_CRED", "V_OUTROS_ESTORNOS", "V_CAMPO_INAB",
                                       "V_TOTAL_ICMS"})),
        TRegistroFixo("8819", Valores({Tipo(), Subtipo("19")},
                                      {"V_ENTRADAS", "V_ESTORNO_DEBITOS", "V_OUTROS_CREDITOS", "V_CRED_PRESUMIDO_TOTAL",
                                       "V_INCENTIVO_FISCAL", "V_OUTROS_CRED_PRESUMIDOS", "V_CRED_ATIVO_IMOB",
                                       "V_CRED_CHEQUE_MORAD", "V_CRED_TRANSF_CHEQUE", "V_CRED_HOMOLOG",
                                       "V_CRED_RECOLHIMENTO", "V_CAMPO_INABILITADO", "V_SALDO_CREDOR_RECEB",
                                       "V_SALDO_CREDOR_RECEB_TRANSF", "V_OUTROS_CREDITOS", "V_SALD_CREDOR_ANTERIOR",
                                       "V_TOTAL"})),
        TRegistroFixo("8820", Valores({Tipo(), Subtipo("20")},
                                      {"V_SALDO_DEV", "V_DEDUCOES", "V_INCENT_FISCAL", "V_OUTROS_DEDUCOES",
                                       "V_PREENCHER_ZERO", "V_SUBTOTAL", "V_LEI6489_2002", "V_ICMS_RECEBER",
                                       "V_SALDO_CREDOR_TRANSF"})),
        TRegistroFixo("8821", {CampoFixo("V_TIPO", "88"), CampoFixo("V_SUBTIPO", "21"), CampoData("V_PERIODO", "MMYYYY"),
                               CampoNumero("V_CODIGO_RECEITA", 4), CampoValor("V_VALOR_ICMS", 14),
                               CampoValor("V_RESSARCIMENTO", 14), CampoValor("V_TOTAL", 14)}),
        TRegistroFixo("8823", {CampoFixo("V_TIPO", "88"), CampoFixo("V_SUBTIPO", "23"), CampoNumero("V_NATUREZA", 1),
                               CampoNumero("V_TIPO_OPERACAO", 1), CampoNumero("V_N_OPERACAO", 1),
                               CampoTexto("V_CPFCNPJ", 14), CampoTexto("V_UF", 2), CampoValor("V_VALOR_CONTABIL", 14),
                               CampoValor("V_VALOR_ICMS_ST", 14), CampoNumero("V_COD_MUNICIPIO", 6)}),
    };
    return r;
}

// The record queries' rules: the company group with the company itself, the
// period's days, amounts of 14 digits.
// The rows of the period's documents of the group (of a direction, when
// given) read by the list of those documents; data is their date column.
std::string DoMes(const std::string& data, const std::string& direcao = {})
{
    std::string documentos = NoGrupoComAEmpresa("nf_mes.codigo_empresa") + " AND" + NosDiasDoPeriodo("nf_mes." + data);
    if (!direcao.empty()) documentos = "nf_mes.tipo_nota = '" + direcao + "' AND " + documentos;
    return "AND " + NosDocumentos("n.id_nota_fiscal", documentos);
}
std::string Valor(const std::string& x) { return Centavos(x, 14); }
// The GIA code of the company's own city, found through its postal code.
std::string CidadeDaEmpresa(const std::string& e)
{
    return "(SELECT ci.codigo_gia FROM korvo_fin.cep cp JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade\n"
           "   WHERE cp.cep = korvo.so_numero(" + e + ".cep) LIMIT 1)";
}
// A telephone's digits.
std::string Fone(const std::string& x) { return "translate(COALESCE(" + x + ", ''), '()- ', '')"; }
// A typed text padded with blanks to its width and never cut: a longer one reaches the writer, which refuses it.
std::string TextoDigitado(const std::string& x, int largura)
{
    return "(COALESCE(" + x + ", '') || repeat(' ', greatest(0, " + std::to_string(largura) + " - length(COALESCE(" + x +
           ", '')))))";
}

const std::string kTipo10 =
    "SELECT DISTINCT '88' AS tipo_registro, '10' AS subtipo_registro, '1' AS periodicidade,\n"
    "       to_char(a.data_inicial, 'MMYYYY') AS periodo_apuracao,\n"
    "       COALESCE(a.tipo_declaracao_dief, '') AS tipo_declaracao, '0' AS declaracao_movimento,\n"
    // Zeros on the left; a longer number keeps its digits, so the writer refuses it by field.
    "       lpad(ie.d, greatest(9, length(ie.d)), '0') AS inscricao_estadual,\n"
    "       lpad(cnpj.d, greatest(14, length(cnpj.d)), '0') AS cnpj,\n"
    "       rpad(COALESCE(e.razao_social, ''), 130) AS razao_social,\n"
    "       rpad(COALESCE(e.nome_fantasia, ''), 130) AS nome_fantasia,\n"
    "       rpad(left(korvo_fis.formata_logradouro(e.endereco, 'T'), 5), 5) AS tipo_logradouro,\n"
    "       rpad(left(korvo_fis.formata_logradouro(e.endereco, 'L'), 60), 60) AS nome_logradouro,\n"
    "       rpad(korvo_fis.formata_logradouro(e.endereco, 'N'), 8) AS numero_imovel,\n"
    "       rpad('', 30) AS complemento,\n"
    "       rpad(COALESCE(e.bairro, ''), 30) AS bairro,\n"
    "       COALESCE(lpad(NULLIF(btrim(" + CidadeDaEmpresa("e") + "), ''), 6, '0'), rpad('', 6)) AS cod_municipio,\n"
    "       rpad(COALESCE(e.uf, ''), 2) AS unidade_federacao,\n"
    "       rpad(replace(COALESCE(e.cep, ''), '-', ''), 8) AS cod_enderecamento_postal,\n"
    "       lpad(left(fe.d, 2), 5) AS ddd_fone, lpad(substr(fe.d, 3), 10) AS fone,\n"
    "       rpad(COALESCE(NULLIF(e.email, ''), ' '), 60) AS email_contribuinte,\n"
    "       COALESCE(a.tipo_tributacao_imposto_dief::text, '') AS tp_tribut_imposto,\n"
    "       COALESCE(a.forma_tributacao_imposto_dief::text, '') AS forma_escrit_imposto,\n"
    "       COALESCE(a.tipo_contribuinte_dief::text, '') AS tp_contribuinte,\n"
    "       CAST(:anexo_iii AS integer)::text AS anexo_iii, '1' AS anexo_i,\n"
    "       " + TextoDigitado("a.crc_contador_dief", 7) + " AS crc_contador,\n"
    "       " + TextoDigitado("a.uf_contador_dief", 2) + " AS uf_contador,\n"
    "       " + TextoDigitado("a.nome_contador_dief", 60) + " AS nome_contador,\n"
    // The accountant's own telephone, not the company's.
    "       rpad(left(fc.d, 2), 5) AS ddd_fone_contador, rpad(substr(fc.d, 3), 10) AS fone_contador,\n"
    "       " + TextoDigitado("a.email_contador_dief", 60) + " AS email_contador,\n"
    "       CASE WHEN length(cpf.d) < 14 THEN lpad(cpf.d, 14) ELSE cpf.d END AS cpf_cnpj_contador,\n"
    "       COALESCE(a.troca_municipio_dief::text, ' ') AS troca_municipio, '1' AS anexo_v, '1' AS anexo_i_mensal\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n"
    " CROSS JOIN LATERAL (SELECT COALESCE(korvo.so_numero(e.inscricao_estadual), '') AS d) ie\n"
    " CROSS JOIN LATERAL (SELECT COALESCE(korvo.cnpj_alfanumerico(e.cgc), korvo.so_numero(e.cgc), '') AS d) cnpj\n"
    " CROSS JOIN LATERAL (SELECT " + Fone("e.fone") + " AS d) fe\n"
    " CROSS JOIN LATERAL (SELECT " + Fone("a.telefone_contador_dief") + " AS d) fc\n"
    " CROSS JOIN LATERAL (SELECT translate(COALESCE(a.cpf_contador_dief, ''), '-./', '') AS d) cpf\n"
    " WHERE a.id_apuracao_icms = :apuracao AND a.codigo_empresa = :codigo_empresa";

// The items of one direction ('E' entries by their entry, 'S' exits by their issue) by CFOP.
std::string ItensPorCfop(const std::string& direcao, const std::string& data)
{
    return "SELECT '" + direcao + "' AS direcao, '88' AS tipo, '11' AS subtipo, to_char(trunc(n.cfop), 'FM0000') AS v_cfop,\n"
           "       " + Valor("sum(n.valor_contabil)") + " AS v_contabil, " + Valor("sum(n.base_calculo_icms)") +
           " AS v_base_calculo,\n"
           "       " + Valor("sum(n.valor_icms)") + " AS v_imposto, " + Valor("sum(n.valor_icms_isentas)") +
           " AS v_isentas,\n"
           "       " + Valor("sum(n.valor_icms_outras)") + " AS v_outras\n"
           "  FROM korvo_fis.v_item_nota_dief n\n"
           " WHERE n.direcao = '" + direcao + "' AND n.cfop IS NOT NULL AND " + NoGrupoComAEmpresa("n.codigo_empresa") + " AND" +
           NosDiasDoPeriodo("n." + data) + DoMes(data, direcao) + "\n"
           " GROUP BY trunc(n.cfop)\n";
}

const std::string kTipo11 =
    "SELECT tipo, subtipo, v_cfop, v_contabil, v_base_calculo, v_imposto, v_isentas, v_outras FROM (\n" +
    ItensPorCfop("E", "data_saida_entrada") +
    "UNION ALL\n" +
    ItensPorCfop("S", "data_emissao") +
    ") c ORDER BY c.direcao, c.v_cfop";

const std::string kTipo13 =
    "SELECT " + Valor("d.saldo_atual") + " AS v_value, " + Valor("sum(d.saldo_atual) OVER ()") + " AS v_total\n"
    "  FROM korvo_fis.dief_despesas(:codigo_empresa, :data_inicial, :data_final) d\n"
    " ORDER BY d.codigo_despesa_dief";

const std::string kTipo14 =
    "SELECT " + Valor("d.saldo_anterior") + " AS v_value\n"
    "  FROM korvo_fis.dief_estoques(:codigo_empresa, :data_inicial, :data_final) d\n"
    " ORDER BY d.codigo_estoque_dief";

// Stock code 3 is declared among the values but stays out of the total.
const std::string kSoma14 =
    "SELECT " + Valor("COALESCE(sum(d.saldo_anterior), 0)") + " AS v_total\n"
    "  FROM korvo_fis.dief_estoques(:codigo_empresa, :data_inicial, :data_final) d\n"
    " WHERE d.codigo_estoque_dief <> 3";

const std::string kTipo15 =
    "SELECT " + Valor("d.saldo_atual") + " AS v_value\n"
    "  FROM korvo_fis.dief_estoques(:codigo_empresa, :data_inicial, :data_final) d\n"
    " ORDER BY d.codigo_estoque_dief";

const std::string kSoma15 =
    "SELECT " + Valor("COALESCE(sum(d.saldo_atual), 0)") + " AS v_total\n"
    "  FROM korvo_fis.dief_estoques(:codigo_empresa, :data_inicial, :data_final) d\n"
    " WHERE d.codigo_estoque_dief <> 3";

const std::string kTipo18 =
    "SELECT '88' AS tipo, '18' AS subtipo, " + Valor("sum(v.valor_imposto_icms_debito)") + " AS v_saidas,\n"
    "       " + Valor("sum(v.outros_debitos_icms)") + " AS v_total, " + ZeroEmCentavos(14) + " AS v_saldo_credor,\n"
    "       " + ZeroEmCentavos(14) + " AS v_saldo_credor_transf, " + Valor("sum(v.outros_debitos_icms)") + " AS v_outros,\n"
    "       " + Valor("sum(v.estornos_credito_icms)") + " AS v_estornos, " + ZeroEmCentavos(14) + " AS v_trans_cred,\n"
    "       " + Valor("sum(v.estornos_credito_icms)") + " AS v_outros_estornos, " + ZeroEmCentavos(14) + " AS v_campo_inab,\n"
    "       " + Valor("sum(v.total_debito_imposto_icms)") + " AS v_total_icms\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " WHERE v.id_apuracao_icms = :id_apuracao\n"
    "HAVING count(*) > 0";

const std::string kTipo19 =
    "SELECT '88' AS tipo, '19' AS subtipo, " + Valor("v.valor_imposto_icms_credito") + " AS v_entradas,\n"
    "       " + Valor("v.estornos_debito_icms") + " AS v_estorno_debitos,\n"
    "       " + Valor("v.outros_credito_icms_anexoiii") + " AS v_outros_creditos,\n"
    "       " + ZeroEmCentavos(14) + " AS v_cred_presumido_total, " + ZeroEmCentavos(14) + " AS v_incentivo_fiscal, " + ZeroEmCentavos(14) +
    " AS v_outros_cred_presumidos,\n"
    "       " + ZeroEmCentavos(14) + " AS v_cred_ativo_imob, " + ZeroEmCentavos(14) + " AS v_cred_cheque_morad, " + ZeroEmCentavos(14) +
    " AS v_cred_transf_cheque,\n"
    "       " + ZeroEmCentavos(14) + " AS v_cred_homolog, " + ZeroEmCentavos(14) + " AS v_cred_recolhimento, " + ZeroEmCentavos(14) +
    " AS v_campo_inabilitado,\n"
    "       " + ZeroEmCentavos(14) + " AS v_saldo_credor_receb, " + ZeroEmCentavos(14) + " AS v_saldo_credor_receb_transf,\n"
    "       " + Valor("v.saldo_credor_icms") + " AS v_sald_credor_anterior,\n"
    "       " + Valor("v.total_credito_imposto_icms") + " AS v_total\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " WHERE v.id_apuracao_icms = :id_apuracao";

const std::string kTipo20 =
    "SELECT '88' AS tipo, '20' AS subtipo, " + Valor("v.saldo_devedor_icms") + " AS v_saldo_dev,\n"
    "       " + Valor("v.deducao_icms") + " AS v_deducoes, " + ZeroEmCentavos(14) + " AS v_incent_fiscal, " + ZeroEmCentavos(14) +
    " AS v_outros_deducoes,\n"
    "       " + ZeroEmCentavos(14) + " AS v_preencher_zero,\n"
    "       " + Valor("COALESCE(v.saldo_devedor_icms, 0) - COALESCE(v.deducao_icms, 0)") + " AS v_subtotal,\n"
    "       " + ZeroEmCentavos(14) + " AS v_lei6489_2002, " + Valor("v.imposto_recolher_icms") + " AS v_icms_receber,\n"
    "       " + Valor("v.saldocr_trans_seguinte_icms") + " AS v_saldo_credor_transf\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " WHERE v.id_apuracao_icms = :id_apuracao";

const std::string kTipo21 =
    "SELECT '88' AS v_tipo, '21' AS v_subtipo, to_char(a.data_inicial, 'MMYYYY') AS v_periodo,\n"
    "       lpad(o.codigo::text, 4, '0') AS v_codigo_receita, " + Valor("x.valor") + " AS v_valor_icms,\n"
    "       " + Valor("COALESCE(x.ressarcimento, 0)") + " AS v_ressarcimento, " + Valor("x.valor_total") + " AS v_total\n"
    "  FROM korvo_fis.dief_anexo_iii x\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = x.id_apuracao_icms\n"
    "  JOIN korvo_fis.dief_outras_obrigacoes o ON o.id_dief_outras_obrigacoes = x.id_dief_outras_obrigacoes\n"
    " WHERE x.id_apuracao_icms = :id_apuracao\n"
    " ORDER BY x.id_dief_anexo_iii";

// The participant's number: an individual's with three blanks in front.
std::string CpfCnpj()
{
    return "CASE WHEN " + PessoaFisica("n.tipo_entidade", "n.tipo_pessoa") +
           " THEN '   ' || translate(COALESCE(n.cpf_cnpj, ''), '.-', '')\n"
           "     ELSE translate(COALESCE(n.cpf_cnpj, ''), './-', '') END";
}

const std::string kTipo23 =
    "SELECT '88' AS v_tipo, '23' AS v_subtipo, g.v_natureza, g.v_tipo_operacao, g.v_n_operacao, g.v_cpfcnpj, g.v_uf,\n"
    "       " + Valor("sum(g.valor_contabil)") + " AS v_valor_contabil, " + Valor("sum(g.valor_st)") + " AS v_valor_icms_st,\n"
    "       g.v_cod_municipio\n"
    "  FROM (SELECT 1 AS parte, '1' AS v_natureza,\n"
    "               CASE WHEN n.tipo_natureza = 'DE' THEN '1' ELSE '2' END AS v_tipo_operacao,\n"
    "               n.operacao_st_dief::text AS v_n_operacao, " + CpfCnpj() + " AS v_cpfcnpj,\n"
    "               upper(rpad(COALESCE(n.uf, ''), 2)) AS v_uf, n.valor_contabil,\n"
    "               CASE WHEN (n.tipo_natureza = 'DE' AND n.operacao_st_dief = 1)\n"
    "                      OR (n.tipo_natureza = 'FE' AND n.operacao_st_dief IN (1, 2, 4))\n"
    "                    THEN n.valor_icms_st_total ELSE 0 END AS valor_st,\n"
    "               '000000' AS v_cod_municipio\n"
    "          FROM korvo_fis.v_item_nota_dief n\n"
    "         WHERE n.direcao = 'E' AND " + NoGrupoComAEmpresa("n.codigo_empresa") + " AND" + NosDiasDoPeriodo("n.data_saida_entrada") +
    DoMes("data_saida_entrada", "E") + "\n"
    "           AND n.operacao_st_dief IS NOT NULL\n"
    "           AND NOT (n.tipo_natureza = 'DE' AND n.operacao_st_dief = 2)\n"
    "        UNION ALL\n"
    "        SELECT 2, '2', '1', COALESCE(n.operacao_st_dief::text, '1'), " + CpfCnpj() + ",\n"
    "               upper(rpad(COALESCE(n.uf, ''), 2)), n.valor_contabil,\n"
    "               CASE WHEN COALESCE(n.operacao_st_dief, 1) = 1 THEN n.valor_icms_st_total ELSE 0 END,\n"
    "               CASE WHEN upper(n.uf) IN ('PA', 'EX')\n"
    "                    THEN lpad(COALESCE(NULLIF(btrim(n.codigo_gia), ''), '0'), 6, '0')\n"
    "                    ELSE lpad(COALESCE(NULLIF(btrim(" + CidadeDaEmpresa("emp") + "), ''), '0'), 6, '0') END\n"
    "          FROM korvo_fis.v_item_nota_dief n\n"
    "          JOIN korvo_fis.empresa emp ON emp.codigo_empresa = CAST(:codigo_empresa_gia AS numeric)\n"
    "         WHERE n.direcao = 'S' AND " + NoGrupoComAEmpresa("n.codigo_empresa") + " AND" + NosDiasDoPeriodo("n.data_emissao") +
    DoMes("data_emissao", "S") + "\n"
    "           AND n.operacao_st_dief IS NOT NULL AND n.tipo_natureza = 'DE') g\n"
    " GROUP BY g.parte, g.v_natureza, g.v_tipo_operacao, g.v_n_operacao, g.v_cpfcnpj, g.v_uf, g.v_cod_municipio\n"
    " ORDER BY g.parte, g.v_tipo_operacao, g.v_n_operacao, g.v_cpfcnpj, g.v_uf, g.v_cod_municipio";

// CFOPs of the period's items without a DIEF ST operation whose participant
// has ST value in the period (each item's value once).
const std::string kValida88A2 =
    "WITH itens AS (\n"
    "    SELECT DISTINCT n.id_item_nota, n.cfop, n.cpf_cnpj, n.operacao_st_dief, n.valor_icms_st_total\n"
    "      FROM korvo_fis.v_item_nota_dief n\n"
    "     WHERE " + NoGrupoComAEmpresa("n.codigo_empresa") + " AND" + NosDiasDoPeriodo("n.data_emissao") + DoMes("data_emissao") +
    " AND n.cfop IS NOT NULL)\n"
    // Each participant's ST total once for all its items (a null number is one participant).
    "SELECT DISTINCT btrim(to_char(trunc(i.cfop), 'FM0000')) AS cfop\n"
    "  FROM (SELECT i.cfop, i.operacao_st_dief, sum(i.valor_icms_st_total) OVER (PARTITION BY i.cpf_cnpj) AS st\n"
    "          FROM itens i) i\n"
    " WHERE i.operacao_st_dief IS NULL AND COALESCE(i.st, 0) > 0\n"
    " ORDER BY 1";

double Ano(TDateTime d) { return DecodeDate(d).year; }

} // namespace

const char* const kDespesasDIEF =
    "SELECT d.codigo_despesa_dief, d.desc_despesa, d.saldo_atual\n"
    "  FROM korvo_fis.dief_despesas(:codigo_empresa, :data_inicial, :data_final) d\n"
    " ORDER BY d.codigo_despesa_dief";

const char* const kEstoquesDIEF =
    "SELECT d.codigo_estoque_dief, d.desc_estoque, d.saldo_anterior, d.saldo_atual\n"
    "  FROM korvo_fis.dief_estoques(:codigo_empresa, :data_inicial, :data_final) d\n"
    " ORDER BY d.codigo_estoque_dief";

// Captions and values of the assessment grids; the leading blanks belong to the captions.
const char* const kDebitosDIEF =
    "SELECT l.discriminacao, l.valor\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " CROSS JOIN LATERAL (VALUES\n"
    "       (1, 'Por Saídas e/ou Prestação', v.valor_imposto_icms_debito),\n"
    "       (2, 'Outros Débitos - Total', v.outros_debitos_icms),\n"
    "       (3, '  Saldo Credor Transferido entre Estabelecimento do mesmo Grupo', 0),\n"
    "       (4, '  Saldo Credores Transferido para outro Estabelecimento', 0),\n"
    "       (5, '', 0),\n"
    "       (6, '  Outros Débitos', v.outros_debitos_icms),\n"
    "       (7, 'Estornos de Créditos - Total', v.estornos_credito_icms),\n"
    "       (8, '  Transferência de Crédito Cheque Moradia', 0),\n"
    "       (9, '  Outros Estornos de Créditos', v.estornos_credito_icms),\n"
    "       (10, '', v.total_debito_imposto_icms)) l(ordem, discriminacao, valor)\n"
    " WHERE v.id_apuracao_icms = :id_apuracao\n"
    " ORDER BY l.ordem";

const char* const kCreditosDIEF =
    "SELECT l.discriminacao, l.valor\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " CROSS JOIN LATERAL (VALUES\n"
    "       (1, 'Por Entradas e/ou Aquisições', v.valor_imposto_icms_credito),\n"
    "       (2, 'Estorno de Débitos', v.estornos_debito_icms),\n"
    "       (3, 'Outros Crédito - Total', v.outros_credito_icms),\n"
    "       (4, '  Crédito Presumido - Total', 0),\n"
    "       (5, '    Incentivo Fiscal', 0),\n"
    "       (6, '    Outros Créditos Presumidos', 0),\n"
    "       (7, '  Crédito do Ativo Imobilizado', 0),\n"
    "       (8, '  Crédito Cheque Moradia (Cheque)', 0),\n"
    "       (9, 'Crédito Transferido por Cheque Moradia (NF)', 0),\n"
    "       (10, '  Crédito Homologado por Antecipação na Saída', 0),\n"
    "       (11, '  Crédito pelo Recolhimento do ICMS Antecipado Especial', 0),\n"
    "       (12, '', 0),\n"
    "       (13, '  Saldo Credor Recebido por Transf. entre Estabelecimentos do mesmo Grupo', 0),\n"
    "       (14, '  Saldo Credor Recebido por Transferência de outros Estabelecimentos', 0),\n"
    "       (15, '  Outros Créditos', v.outros_credito_icms_anexoiii),\n"
    "       (16, 'Saldo Credor do Periodo Anterior', v.saldo_credor_icms),\n"
    "       (17, 'TOTAL', v.total_credito_imposto_icms)) l(ordem, discriminacao, valor)\n"
    " WHERE v.id_apuracao_icms = :id_apuracao\n"
    " ORDER BY l.ordem";

const char* const kApuracaoDIEF =
    "SELECT l.discriminacao, l.valor\n"
    "  FROM korvo_fis.v_apuracao_dief v\n"
    " CROSS JOIN LATERAL (VALUES\n"
    "       (1, 'Saldo Devedor', v.saldo_devedor_icms),\n"
    "       (2, 'Deduções', v.deducao_icms),\n"
    "       (3, '  Incentivo Fiscal a Projetos Culturais', 0),\n"
    "       (4, '', 0),\n"
    "       (5, '  Outras Deduções', 0),\n"
    "       (6, 'Subtotal', v.saldo_devedor_icms - v.deducao_icms),\n"
    "       (7, 'Lei 6.489/2002', 0),\n"
    "       (8, 'ICMS a Recolher', v.imposto_recolher_icms),\n"
    "       (9, 'Saldo Credor a Transferir', v.saldocr_trans_seguinte_icms)) l(ordem, discriminacao, valor)\n"
    " WHERE v.id_apuracao_icms = :id_apuracao\n"
    " ORDER BY l.ordem";

void CarregaFiliaisDIEF(int codigoEmpresa)
{
    LimpaClausulaIN(55);
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT f.codigo AS \"Código\", f.razao_social AS \"Razão Social\"\n"
                    "  FROM korvo_fis.dief_filiais(:codigo_empresa) f");
    q.ParamByName("codigo_empresa").SetInteger(codigoEmpresa);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) InsereClausulaIN(55, Variant(q.Fields(0).AsInteger()));
}

TDateTime TGeradorDIEF::InicioAnoAnterior(TDateTime dataInicial)
{
    return EncodeDate(static_cast<int>(Ano(dataInicial)) - 1, 1, 1);
}

TDateTime TGeradorDIEF::FimAnoAnterior(TDateTime dataFinal)
{
    return EncodeDate(static_cast<int>(Ano(dataFinal)) - 1, 12, 31);
}

TGeradorDIEF::TGeradorDIEF()
{
    const std::pair<TQuery*, const std::string&> textos[] = {
        {&Q_88_Subtipo10, kTipo10}, {&Q_88_Subtipo11, kTipo11},   {&Q_88_Subtipo13, kTipo13},
        {&Q_88_Subtipo14, kTipo14}, {&Q_88_Subtipo15, kTipo15},   {&Q_Soma14, kSoma14},
        {&Q_Soma15, kSoma15},       {&Q_88_Subtipo18, kTipo18},   {&Q_88_Subtipo19, kTipo19},
        {&Q_88_Subtipo20, kTipo20}, {&Q_88_Subtipo21_A3, kTipo21}, {&Q_88_Subtipo23_A2, kTipo23},
        {&Q_ValidaRegistro88A2, kValida88A2}};
    for (const auto& [q, sql] : textos) q->SQL().SetText(sql);
}

void TGeradorDIEF::Parametrizar(TQuery& q)
{
    const bool anoAnterior = &q == &Q_88_Subtipo13 || &q == &Q_88_Subtipo14 || &q == &Q_88_Subtipo15 ||
                             &q == &Q_Soma14 || &q == &Q_Soma15;
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        const std::string nome = UpperCaseAscii(p.Name());
        if (nome == "CODIGO_EMPRESA" || nome == "CODIGO_EMPRESA_GIA") p.SetInteger(Pedido.Empresa);
        else if (nome == "APURACAO" || nome == "ID_APURACAO") p.SetInteger(Pedido.IdApuracaoIcms);
        else if (nome == "DATA_INICIAL") p.SetDate(anoAnterior ? InicioAnoAnterior(Pedido.DataInicial) : DateOf(Pedido.DataInicial));
        else if (nome == "DATA_FINAL") p.SetDate(anoAnterior ? FimAnoAnterior(Pedido.DataFinal) : DateOf(Pedido.DataFinal));
        else if (nome == "ANEXO_III") {
            // 1 when the period has no annex III row; the annex query is open by now.
            p.SetInteger(Q_88_Subtipo21_A3.Active() && !Q_88_Subtipo21_A3.IsEmpty() ? 0 : 1);
        } else
            throw Exception("Parâmetro " + p.Name() + " sem valor na geração da DIEF.");
    }
}

void TGeradorDIEF::AtualizaDIEF()
{
    const TOpcoesDIEF& p = Opcoes;
    TQuery q("Data_Base");
    q.SQL().SetText("UPDATE korvo_fis.apuracao_icms\n"
                    "   SET tipo_declaracao_dief = :tipo_declaracao_dief,\n"
                    "       tipo_tributacao_imposto_dief = :tipo_tributacao_imposto_dief,\n"
                    "       tipo_contribuinte_dief = :tipo_contribuinte_dief,\n"
                    "       forma_tributacao_imposto_dief = :forma_tributacao_imposto_dief,\n"
                    "       troca_municipio_dief = :troca_municipio_dief, nome_contador_dief = :nome_contador_dief,\n"
                    "       cpf_contador_dief = :cpf_contador_dief, crc_contador_dief = :crc_contador_dief,\n"
                    "       email_contador_dief = :email_contador_dief, telefone_contador_dief = :telefone_contador_dief,\n"
                    "       uf_contador_dief = :uf_contador_dief, gera_dados_ano_anterior = :gera_dados_ano_anterior\n"
                    " WHERE id_apuracao_icms = :id_apuracao_icms");
    auto texto = [&q](const char* nome, const std::string& v) {
        if (Trim(v).empty()) q.ParamByName(nome).SetValue(Variant());
        else q.ParamByName(nome).SetString(Trim(v));
    };
    texto("tipo_declaracao_dief", p.TipoDeclaracao);
    q.ParamByName("tipo_tributacao_imposto_dief").SetInteger(p.TipoTributacao);
    q.ParamByName("tipo_contribuinte_dief").SetString(std::to_string(p.TipoContribuinte));
    q.ParamByName("forma_tributacao_imposto_dief").SetString(std::to_string(p.FormaTributacao));
    q.ParamByName("troca_municipio_dief").SetInteger(p.TrocaMunicipio);
    texto("nome_contador_dief", p.NomeContador);
    texto("cpf_contador_dief", p.CpfContador);
    texto("crc_contador_dief", p.CrcContador);
    texto("email_contador_dief", p.EmailContador);
    texto("telefone_contador_dief", p.TelefoneContador);
    texto("uf_contador_dief", p.UfContador);
    q.ParamByName("gera_dados_ano_anterior").SetInteger(p.GeraDadosAnoAnterior ? 1 : 0);
    q.ParamByName("id_apuracao_icms").SetInteger(Pedido.IdApuracaoIcms);
    q.ExecSQL();
    if (q.RowsAffected() != 1) throw EDatabaseError("O período de apuração não existe mais; o arquivo não foi gravado.");
}

std::vector<std::string> TGeradorDIEF::ValidaRegistro88A2()
{
    TQuery& q = Q_ValidaRegistro88A2;
    q.Close();
    Parametrizar(q);
    q.Open();
    std::set<std::string> cfops;
    for (q.First(); !q.Eof(); q.Next()) cfops.insert(Trim(q.FieldByName("CFOP").AsString()));
    q.Close();
    return {cfops.begin(), cfops.end()};
}

void TGeradorDIEF::AbreConsultasDIEF()
{
    TQuery* ordem[] = {&Q_88_Subtipo21_A3, &Q_88_Subtipo23_A2, &Q_88_Subtipo10, &Q_88_Subtipo11,
                       &Q_88_Subtipo13,    &Q_88_Subtipo14,    &Q_88_Subtipo15, &Q_88_Subtipo18,
                       &Q_88_Subtipo19,    &Q_88_Subtipo20,    &Q_Soma14,       &Q_Soma15};
    for (TQuery* q : ordem) q->Close();
    CarregaFiliaisDIEF(Pedido.Empresa);
    for (TQuery* q : ordem) {
        Parametrizar(*q);
        q->Open();
    }
}

void TGeradorDIEF::GravaRegistrosConsulta(TEscritorFixo& escritor, const TRegistroFixo& registro, TQuery& q)
{
    // A failing row ends the run: the file is never completed without it.
    for (q.First(); !q.Eof(); q.Next()) escritor.Grava(registro, q);
}

void TGeradorDIEF::GravaAnoAnterior(TEscritorFixo& escritor, const TRegistroFixo& registro, TQuery& valores,
                                    TQuery& total)
{
    std::vector<std::string> linha = {"88", registro.Nome().substr(2)};
    for (valores.First(); !valores.Eof(); valores.Next()) linha.push_back(valores.FieldByName("V_VALUE").AsString());
    total.First();
    linha.push_back(total.Eof() ? std::string(14, '0') : total.FieldByName("V_TOTAL").AsString());
    escritor.Grava(registro, linha);
}

void TGeradorDIEF::Grava(TEscritorFixo& escritor)
{
    const TRegistrosDIEF& r = Registros();
    const std::string zero(14, '0');
    auto zeros = [&](const TRegistroFixo& reg) {
        std::vector<std::string> linha = {"88", reg.Nome().substr(2)};
        linha.resize(reg.Campos().size(), zero);
        escritor.Grava(reg, linha);
    };
    GravaRegistrosConsulta(escritor, r.R10, Q_88_Subtipo10);
    GravaRegistrosConsulta(escritor, r.R11, Q_88_Subtipo11);
    zeros(r.R12);
    if (Opcoes.GeraDadosAnoAnterior) {
        GravaAnoAnterior(escritor, r.R13, Q_88_Subtipo13, Q_88_Subtipo13);
        GravaAnoAnterior(escritor, r.R14, Q_88_Subtipo14, Q_Soma14);
        GravaAnoAnterior(escritor, r.R15, Q_88_Subtipo15, Q_Soma15);
    } else {
        zeros(r.R13);
        zeros(r.R14);
        zeros(r.R15);
    }
    GravaRegistrosConsulta(escritor, r.R18, Q_88_Subtipo18);
    GravaRegistrosConsulta(escritor, r.R19, Q_88_Subtipo19);
    GravaRegistrosConsulta(escritor, r.R20, Q_88_Subtipo20);
    GravaRegistrosConsulta(escritor, r.R21, Q_88_Subtipo21_A3);
    GravaRegistrosConsulta(escritor, r.R23, Q_88_Subtipo23_A2);
}

std::string TGeradorDIEF::ConfereContador() const
{
    const TOpcoesDIEF& p = Opcoes;
    auto sem = [](std::string v, const char* tirar) {
        std::string r;
        for (char c : Trim(v))
            if (!std::strchr(tirar, c)) r += c;
        return r;
    };
    // The typed values as record 88-10 takes them: its field, the window's caption, the width.
    const struct {
        std::string Valor;
        bool Digitos;
        int Largura;
        const char* Campo;
        const char* Rotulo;
    } campos[] = {
        {Trim(p.NomeContador), false, 60, "NOME_CONTADOR", "Contador"},
        {sem(p.CpfContador, ".-/"), true, 14, "CPF_CNPJ_CONTADOR", "CPF"},
        {Trim(p.CrcContador), false, 7, "CRC_CONTADOR", "CRC"},
        {Trim(p.EmailContador), false, 60, "EMAIL_CONTADOR", "E-mail"},
        {sem(p.TelefoneContador, "()- "), true, 12, "DDD_FONE_CONTADOR e FONE_CONTADOR", "Telefone"},
        {Trim(p.UfContador), false, 2, "UF_CONTADOR", "UF"},
    };
    for (const auto& c : campos) {
        const std::string nome = std::string("Registro 88-10, campo ") + c.Campo + " (" + c.Rotulo + "): o valor \"" + c.Valor + "\"";
        if (c.Digitos && c.Valor.find_first_not_of("0123456789") != std::string::npos) return nome + " deve ter só dígitos.";
        const int n = CaracteresUtf8(c.Valor);
        if (n > c.Largura)
            return nome + " tem " + std::to_string(n) + " caracteres; o campo tem " + std::to_string(c.Largura) + ".";
    }
    // The field takes a CPF or a CNPJ; the validator computes either's check digits.
    const std::string cpf = sem(p.CpfContador, ".-/");
    if (!cpf.empty() && !(cpf.size() == 14 ? CnpjValido(cpf) : CpfValido(cpf)))
        return "Registro 88-10, campo CPF_CNPJ_CONTADOR (CPF): o valor \"" + cpf +
               "\" não tem os dígitos verificadores de um " + (cpf.size() == 14 ? "CNPJ." : "CPF.");
    return {};
}

const TResultadoDeclaracao& TGeradorDIEF::Executar()
{
    resultado_ = {};
    resultado_ = Gera();
    return resultado_;
}

TResultadoDeclaracao TGeradorDIEF::Gera()
{
    TResultadoDeclaracao r;
    auto recusa = [&r](const std::string& texto, bool erro) {
        r.Recusa = texto;
        r.RecusaErro = erro;
        return r;
    };
    const std::string contador = ConfereContador();
    if (!contador.empty()) return recusa(contador, true);
    TDatabase& db = TDatabase::Get("Data_Base");
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    std::unique_ptr<TArquivoDestino> arquivo;
    try {
        // Its reads plan as every declaration's do, in its transaction or the caller's.
        std::optional<TPlanoDeclaracao> plano(std::in_place);
        // The record queries read the parameters from the period row; they
        // stay there only when the file is written.
        AtualizaDIEF();
        const std::vector<std::string> cfops = ValidaRegistro88A2();
        if (!cfops.empty()) {
            if (propria) db.Rollback();
            std::string lista;
            for (const std::string& c : cfops) lista += (lista.empty() ? "" : ",") + c;
            return recusa("Atenção! Encontramos CFOPs no registros do tipo 88 - Subtipo 23 - Anexo II com o campo "
                          "\"Operação ST DIEF\" sem preenchimento! Por favor, verifique os códigos (" + lista + ")",
                          true);
        }
        AbreConsultasDIEF();
        try {
            arquivo = std::make_unique<TArquivoDestino>(Pedido.Arquivo);
            r.AvisoSobras = arquivo->AvisoSobras();
            ConfereDeclarante(Pedido.Empresa, "korvo_fis.empresas_grupo");
            TEscritorFixo escritor(arquivo->Texto());
            Grava(escritor);
            arquivo->Fechar();
            escritor.Confere(*arquivo);
        } catch (const EAbort&) {
            throw;
        } catch (const EDeclaracaoIncompleta&) {
            throw;
        } catch (const std::exception& e) {
            throw Exception(std::string("Houve uma falha na geração do Arquivo DIEF: ") + e.what());
        }
        const std::string conteudo = arquivo->Conteudo();
        TQuery q("Data_Base");
        q.SQL().SetText("UPDATE /*PRG# 26216*/ korvo_fis.apuracao_icms SET arquivo_dief = :arquivo,\n"
                        "       usuario_geracao_dief = :usuario_geracao_dief, data_geracao_dief = :data_geracao_dief\n"
                        " WHERE id_apuracao_icms = :id_apuracao_icms");
        q.ParamByName("arquivo").SetBlob(Bytes(conteudo.begin(), conteudo.end()));
        q.ParamByName("usuario_geracao_dief").SetString(UsuarioBanco());
        q.ParamByName("data_geracao_dief").SetDateTime(DataHoraServidor());
        q.ParamByName("id_apuracao_icms").SetInteger(Pedido.IdApuracaoIcms);
        q.ExecSQL();
        if (Pedido.RegistrarArquivo) Pedido.RegistrarArquivo(conteudo);
        arquivo->Colocar();
        plano.reset();  // the session's settings back inside the transaction
        if (propria) db.Commit();
    } catch (const EDeclaracaoIncompleta& e) {
        // A missing setting: nothing of the run is kept, and the clerk is told what to fill in.
        if (propria && db.InTransaction()) db.Rollback();
        if (arquivo) {
            try {
                arquivo->Desfazer();
            } catch (const std::exception&) {
            }
        }
        return recusa(e.what(), false);
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        if (arquivo) {
            try {
                arquivo->Desfazer();
            } catch (const std::exception&) {
            }
        }
        RelancaComAviso(r.AvisoSobras);
    }
    arquivo->Concluir();
    r.AvisoSobras = arquivo->AvisoSobras();
    r.ArquivoGerado = true;
    return r;
}

} // namespace korvo

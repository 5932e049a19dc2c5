// The period window: the document review pages (item grids with their check
// marks and adjustment codes, summaries by CFOP and UF, Portaria CAT 66/2018).
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito.h"
#include "apuracao/U_Documentos_Inconsistentes.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_RotinasBanco.h"
#include "frame/U_RotinasBancoGrid.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

namespace korvo {

namespace {

// The style of the cells the user may change.
const QColor kPermiteAlteracao(255, 255, 204);

// One grid column: kind 't' text, 'v' amount with footer sum, 'r' rate,
// 'e' code typed by the user, 'b' history with its search button,
// 'c' the check column (fixed band), 'h' hidden.
struct Col {
    // Name of the dataset field the grid column shows.
    const char* campo;
    const char* titulo;
    // One of the letters listed above; any other letter falls to the default case and gives a
    // plain read-only column.
    char tipo;
};

// A band title shared by all its columns; BuildRevisao uses an empty title for the check column
// and for the hidden columns.
struct Banda {
    const char* titulo;
    std::vector<Col> colunas;
};

// Flattens the bands in order into grid columns, each read-only unless its kind is 'e', 'b' or
// 'c'. For example {"VALOR_ICMS", "Valor ICMS", 'v'} in band "ICMS" becomes a read-only column in
// that band with format "#,0.00" and a footer sum; 'r' gets the same format without the sum.
std::vector<TColumn> Colunas(const std::vector<Banda>& bandas)
{
    std::vector<TColumn> out;
    for (const Banda& b : bandas)
        for (const Col& c : b.colunas) {
            TColumn t;
            t.FieldName = c.campo;
            t.Caption = c.titulo;
            t.Band = b.titulo;
            t.ReadOnly = true;
            switch (c.tipo) {
            case 'v': t.DisplayFormat = "#,0.00"; t.Footer = TFooterKind::Sum; break;
            case 'r': t.DisplayFormat = "#,0.00"; break;
            case 'e': t.ReadOnly = false; t.Color = kPermiteAlteracao; break;
            case 'b': t.ReadOnly = false; t.Kind = TColumnKind::ButtonEdit; t.Color = kPermiteAlteracao; break;
            case 'c': t.ReadOnly = false; t.Kind = TColumnKind::CheckBox; t.Fixed = true; break;
            case 'h': t.Visible = false; break;
            default: break;
            }
            out.push_back(t);
        }
    return out;
}

// Participant columns shared by the exit and the entry grids.
const std::vector<Col> kParticipante = {
    {"CPF_CNPJ", "CPF/CNPJ", 't'}, {"RG_INSCRICAO", "RG/Inscrição", 't'}, {"RAZAO_SOCIAL", "Razão Social", 't'},
    {"CODIGO_MUNICIPIO", "Município", 't'}, {"UF", "UF", 't'}, {"TIPO_PESSOA", "Tipo Pessoa", 't'},
    {"SUFRAMA", "Suframa", 't'}, {"DATA_VALIDADE_SUFRAMA", "Validade Suframa", 't'},
    {"SIMPLES_NACIONAL", "Simples Nacional", 't'}, {"CONSUMIDOR_FINAL", "Consumidor Final", 't'},
    {"DESCRICAO_CONSUMIDOR_FINAL", "Descrição Consumidor Final", 't'}};

// Item columns, appended after each grid's own note columns.
const std::vector<Col> kItem = {
    {"NCM", "NCM", 't'}, {"CODIGO_PRODUTO", "Produto", 't'}, {"DESCRICAO", "Descrição", 't'},
    {"QUANTIDADE", "Quantidade", 'r'}, {"UNIDADE_MEDIDA", "Unidade", 't'}, {"VALOR_UNITARIO", "Valor Unitário", 'r'},
    {"VALOR_DESCONTO", "Desconto", 'v'}, {"DESPESAS_ACESSORIAS", "Despesas Acessórias", 'v'},
    {"TOTAL_ITEM", "Total Item", 'v'}, {"VALOR_CONTABIL", "Valor Contábil", 'v'}, {"CFOP", "CFOP", 't'},
    {"CONTA_CONTABIL", "Conta Contábil", 't'}};

const std::vector<Col> kIpi = {
    {"CST_IPI", "CST", 't'}, {"BASE_CALCULO_IPI", "Base Cálculo", 'v'}, {"ALIQUOTA_IPI", "Alíquota", 'r'},
    {"VLR_IPI_ITEM", "Valor IPI", 'v'}, {"VALOR_IPI_ISENTAS", "Isentas", 'v'}, {"VALOR_IPI_OUTRAS", "Outras", 'v'}};

const std::vector<Col> kSt = {
    {"BASE_CALCULO_ICMS_ST", "Base Cálculo ST", 'v'}, {"ALIQUOTA_ICMS_ST", "Alíquota ST", 'r'},
    {"VALOR_ICMS_ST", "Valor ST", 'v'}};

const std::vector<Col> kCreditoPresumido = {
    {"BASE_CREDITO_PRESUMIDO", "Base Cálculo", 'v'}, {"ALIQUOTA_CREDITO_PRESUMIDO", "Alíquota", 'r'},
    {"VALOR_CREDITO_PRESUMIDO", "Valor", 'v'}, {"COD_AJUSTE_CREDITO_PRESUMIDO", "Código Ajuste Doc. Fiscal", 'e'},
    {"COD_AJUSTE_PRESUMIDO_APURACAO", "Código Ajuste Apuração ICMS", 'e'},
    {"ID_HISTORICO_CRED_PRESUMIDO", "Histórico", 'b'},
    {"DESCRICAO_HIST_CRED_PRESUMIDO", "Descrição Histórico", 't'}};

// Hidden but needed: AtualizaLinhasMarcadas and ListaItensSelecionados read ID_ITEM_NOTA, and the
// grid's edit handler writes CONFERIDO_ICMS.
const std::vector<Col> kOcultas = {{"ID_ITEM_NOTA", "ID_ITEM_NOTA", 'h'}, {"CONFERIDO_ICMS", "CONFERIDO_ICMS", 'h'}};

// Used as band title in both grids and as the caption of both buttons that open the credit dialog.
const char* const kBandaCredito = "Crédito Presumido / Crédito Outorgado";

// The check column comes first in its own fixed band. Exit-only columns are the ECF, the estorno
// of undue debit, which Q_NotaSaidaICMSAfterOpen hides when no row has one, and the DIFAL
// destination band.
std::vector<TColumn> ColunasSaida()
{
    std::vector<Col> nota = {
        {"MODELO", "Mod", 't'}, {"CODIGO_EMPRESA", "Empresa", 't'}, {"COD_SIT", "Cód. Sit.", 't'},
        {"REGISTRO_EFD", "Registro EFD", 't'}, {"ESPECIE", "Esp.", 't'}, {"SERIE", "Série", 't'},
        {"DOCUMENTO", "Documento", 't'}, {"DATA_EMISSAO", "Emissão", 't'}, {"CATEGORIA", "Categoria", 't'},
        {"SITUACAO", "Situação", 't'}, {"FORMA_EMISSAO", "Modo", 't'}, {"CHAVE_ACESSO", "Chave Acesso", 't'},
        {"ECF", "ECF", 't'}};
    // Note columns first and item columns after, so both grids list item data in the same order.
    nota.insert(nota.end(), kItem.begin(), kItem.end());
    return Colunas({
        {"", {{"SELECIONADO", "", 'c'}}},
        {"Nota Fiscal de Saída", nota},
        {"Participante", kParticipante},
        {"ICMS", {{"CST_ICMS", "CST", 't'}, {"BASE_CALCULO_ICMS", "Base Cálculo", 'v'}, {"ALIQUOTA_ICMS", "Alíquota", 'r'},
                  {"VALOR_ICMS", "Valor ICMS", 'v'}, {"VALOR_ICMS_ISENTAS", "Isentas", 'v'},
                  {"VALOR_ICMS_OUTRAS", "Outras", 'v'}, {"VALOR_REDUCAO_BASE_CALCULO", "Redução Base", 'v'},
                  {"VALOR_ESTORNO_DEBITO_INDEVIDO", "Estorno Débito Indevido", 'v'}}},
        {"Desoneração ICMS", {{"BASE_DESONERACAO_ICMS", "Base Cálculo", 'v'}, {"ALIQUOTA_DESONERACAO_ICMS", "Alíquota", 'r'},
                              {"ALIQ_DESONERACAO_REDUCAO_ICMS", "Alíquota Redução", 'r'},
                              {"VALOR_DESONERACAO_ICMS", "Valor", 'v'}, {"MOTIVO_DESONERACAO_ICMS", "Motivo", 't'},
                              {"COD_AJUSTE_ICMS_DESONERADO", "Código Ajuste Doc. Fiscal", 'e'}}},
        {"IPI", kIpi},
        {"ST", kSt},
        {"DIFAL", {{"BASE_CALCULO_ICMS_UF_DESTINO", "Base Cálculo UF Destino", 'v'},
                   {"ALIQUOTA_ICMS_INTER", "Alíquota Interestadual", 'r'},
                   {"ALIQ_ICMS_INTERNA_UF_DESTINO", "Alíquota Interna UF Destino", 'r'},
                   {"ALIQ_INT_REDUCAO_DEST_DIFAL", "Alíquota Redução Destino", 'r'},
                   {"VR_ICMS_INTER_UF_REM_TOT", "ICMS UF Remetente", 'v'},
                   {"VLR_ICMS_INTER_UF_DESTINO_TOT", "ICMS UF Destino", 'v'},
                   {"VLR_COMBATE_POBREZA_TOT", "Combate à Pobreza", 'v'}}},
        {kBandaCredito, kCreditoPresumido},
        {"", kOcultas},
    });
}

// The entry grid adds the entry date, asset data, the differential and the FCP bands;
// TOTAL_VALOR_DIFAL, the same period total on every row, is kind 'r' and so gets no footer sum.
std::vector<TColumn> ColunasEntrada()
{
    std::vector<Col> nota = {
        {"MODELO", "Mod", 't'}, {"CODIGO_EMPRESA", "Empresa", 't'}, {"COD_SIT", "Cód. Sit.", 't'},
        {"REGISTRO_EFD", "Registro EFD", 't'}, {"ESPECIE", "Esp.", 't'}, {"SERIE", "Série", 't'},
        {"DOCUMENTO", "Documento", 't'}, {"DATA_EMISSAO", "Emissão", 't'}, {"DATA_SAIDA_ENTRADA", "Entrada", 't'},
        {"CATEGORIA", "Categoria", 't'}, {"SITUACAO", "Situação", 't'}, {"FORMA_EMISSAO", "Modo", 't'},
        {"CHAVE_ACESSO", "Chave Acesso", 't'}};
    nota.insert(nota.end(), kItem.begin(), kItem.end());
    return Colunas({
        {"", {{"SELECIONADO", "", 'c'}}},
        {"Nota Fiscal de Entrada", nota},
        {"Participante", kParticipante},
        {"Dados Bem", {{"CODIGO_BEM_INICIAL", "Código Bem", 't'}, {"ID_CATEGORIA_BEM", "Categoria", 't'},
                       {"CATEGORIA_BEM", "Descrição Categoria", 't'}}},
        {"ICMS", {{"CST_ICMS", "CST", 't'}, {"BASE_CALCULO_ICMS", "Base Cálculo", 'v'}, {"ALIQUOTA_ICMS", "Alíquota", 'r'},
                  {"VALOR_ICMS", "Valor ICMS", 'v'}, {"VALOR_ICMS_ISENTAS", "Isentas", 'v'},
                  {"VALOR_ICMS_OUTRAS", "Outras", 'v'}, {"VALOR_REDUCAO_BASE_CALCULO", "Redução Base", 'v'}}},
        {"Desoneração ICMS", {{"BASE_DESONERACAO_ICMS", "Base Cálculo", 'v'}, {"ALIQ_DESONERACAO_ICMS", "Alíquota", 'r'},
                              {"ALIQ_DESONERACAO_REDUCAO_ICMS", "Alíquota Redução", 'r'},
                              {"DESONERACAO_VALOR_ICMS", "Valor", 'v'},
                              {"VALOR_DESONERACAO_ICMS", "Valor Desoneração", 'v'},
                              {"MOTIVO_DESONERACAO_ICMS", "Motivo", 't'},
                              {"COD_AJUSTE_ICMS_DESONERADO", "Código Ajuste Doc. Fiscal", 'e'}}},
        {"Diferencial", {{"DIFERENCIAL_ALIQUOTA_ICMS", "Alíquota Diferencial", 'r'}, {"VALOR_DIFAL", "Valor DIFAL", 'v'},
                         {"TOTAL_VALOR_DIFAL", "Total DIFAL", 'r'}}},
        {"IPI", kIpi},
        {"ST", kSt},
        {"FCP - Fundo de Combate a Pobreza",
         {{"BASE_CALCULO_FCP_ST", "Base FCP ST", 'v'}, {"ALIQUOTA_CALCULO_FCP_ST", "Alíquota FCP ST", 'r'},
          {"VALOR_FCP_ST", "Valor FCP ST", 'v'}, {"BASE_CALCULO_FCP_ST_RET", "Base FCP ST Retido", 'v'},
          {"ALIQUOTA_CALCULO_FCP_ST_RET", "Alíquota FCP ST Retido", 'r'},
          {"VALOR_FCP_ST_RET", "Valor FCP ST Retido", 'v'}}},
        {kBandaCredito, kCreditoPresumido},
        {"", kOcultas},
    });
}

// The companies of the period's company: same CNPJ and state registration.
#define KORVO_GRUPO_EMPRESAS(param)                                                                            \
    "SELECT e.codigo_empresa FROM korvo_fis.empresa e\n"                                                       \
    "                            JOIN korvo_fis.empresa b ON b.codigo_empresa = " param "\n"                  \
    "                           WHERE e.cgc = b.cgc AND e.inscricao_estadual = b.inscricao_estadual"

// Columns both item queries share; the view is "s".
#define KORVO_COLUNAS_ITEM                                                                                     \
    "SELECT 0 AS selecionado, COALESCE(s.conferido_icms, 0) AS conferido_icms,\n"                             \
    "       s.modelo, s.codigo_empresa, s.cod_sit, s.registro_efd, s.especie, s.serie, s.documento,\n"        \
    "       s.data_emissao, s.data_saida_entrada, s.categoria, s.situacao, s.forma_emissao, s.chave_acesso,\n" \
    "       s.cpf_cnpj, s.rg_inscricao, s.razao_social, s.codigo_municipio, s.uf, s.tipo_pessoa, s.suframa,\n" \
    "       s.data_validade_suframa, CASE WHEN s.simples_nacional = 1 THEN 'Sim' ELSE 'Não' END AS simples_nacional,\n" \
    "       s.consumidor_final, s.descricao_consumidor_final,\n"                                              \
    "       s.ncm, s.codigo_produto, s.descricao, s.quantidade, s.unidade_medida, s.valor_unitario,\n"        \
    "       s.valor_desconto, s.despesas_acessorias, s.total_item, s.valor_contabil, s.cfop, s.id_item_nota,\n" \
    "       s.cst_icms, s.base_calculo_icms, s.aliquota_icms, s.valor_icms, s.valor_icms_isentas,\n"          \
    "       s.valor_icms_outras, s.valor_reducao_base_calculo,\n"                                            \
    "       s.cst_ipi, s.base_calculo_ipi, s.aliquota_ipi, s.vlr_ipi_item, s.valor_ipi_isentas, s.valor_ipi_outras,\n" \
    "       s.base_calculo_icms_st, s.aliquota_icms_st, s.valor_icms_st,\n"                                   \
    "       s.base_calculo_icms_uf_destino, s.aliquota_icms_inter, s.aliq_icms_interna_uf_destino,\n"        \
    "       s.aliq_int_reducao_dest_difal, s.vr_icms_inter_uf_rem_tot, s.vlr_icms_inter_uf_destino_tot,\n"   \
    "       s.vlr_combate_pobreza_tot,\n"                                                                     \
    "       COALESCE(s.base_credito_presumido, 0) AS base_credito_presumido,\n"                              \
    "       COALESCE(s.aliquota_credito_presumido, 0) AS aliquota_credito_presumido,\n"                      \
    "       COALESCE(s.valor_credito_presumido, 0) AS valor_credito_presumido,\n"                            \
    "       s.cod_ajuste_credito_presumido, s.id_historico_cred_presumido, s.descricao_hist_cred_presumido,\n" \
    "       s.cod_ajuste_presumido_apuracao,\n"                                                               \
    "       s.base_desoneracao_icms, s.valor_desoneracao_icms, s.aliq_desoneracao_reducao_icms,\n"          \
    "       s.motivo_desoneracao_icms, s.cod_ajuste_icms_desonerado,\n"

// One row per item for the company group in the period. The window sum repeats the total of
// gera_estorno_debito_indevido on every row, so Q_NotaSaidaICMSAfterOpen can read it from the
// current row. Dates are compared as at or after the start and before the end plus one day, so the
// whole last day is included when the view carries times.
const char* const kNotaSaidaSql =
    "SELECT /*PRG# 8870*/ x.*, sum(x.gera_estorno_debito_indevido) OVER () AS qtde_estorno_debito_indevido FROM (\n"
    KORVO_COLUNAS_ITEM
    "       s.aliquota_desoneracao_icms,\n"
    "       COALESCE(s.gera_estorno_debito_indevido, 0) AS gera_estorno_debito_indevido,\n"
    "       s.valor_estorno_debito_indevido,\n"
    "       (SELECT max(c.codigo_conta_contabil) FROM korvo_fis.conta_contabil c\n"
    "         WHERE c.classificacao = s.cod_cta_item) AS conta_contabil,\n"
    "       korvo_fis.pdv_nota_saida(s.sequencial_nota) AS ecf,\n"
    "       s.numero_item\n"
    "  FROM korvo_fis.v_nota_saida_icms s\n"
    " WHERE s.codigo_empresa IN (" KORVO_GRUPO_EMPRESAS(":CodigoEmpresa") ")\n"
    "   AND s.data_emissao >= CAST(:DataInicial AS date) AND s.data_emissao < CAST(:DataFinal AS date) + 1) x\n"
    "/* Clausula WHERE */\n"
    "/* Clausula ORDER BY */\n"
    " ORDER BY x.data_emissao, x.documento, x.numero_item";

// Here the company group is matched on trimmed CGC and state registration. The difal block sums
// each note's differential, rounds each note's sum to 2 places and adds them, giving one period
// total repeated on every row: notes of 1.004 + 1.003 and 0.5 give 2.01 + 0.50 = 2.51. Entries are
// filtered by entry date rather than issue date.
const char* const kNotaEntradaSql =
    "WITH grupo AS (SELECT e.codigo_empresa FROM korvo_fis.empresa e\n"
    "                 JOIN korvo_fis.empresa b ON b.codigo_empresa = :CODIGOEMPRESA\n"
    "                WHERE btrim(e.cgc) = btrim(b.cgc) AND btrim(e.inscricao_estadual) = btrim(b.inscricao_estadual)),\n"
    "difal AS (SELECT sum(round(d.valor, 2)) AS total FROM (\n"
    "            SELECT sum(v.valor_icms_diferencial) AS valor FROM korvo_fis.v_nota_entrada_icms v\n"
    "             WHERE v.codigo_empresa IN (SELECT g.codigo_empresa FROM grupo g)\n"
    "               AND v.data_saida_entrada >= CAST(:DATAINICIAL AS date)\n"
    "               AND v.data_saida_entrada < CAST(:DATAFINAL AS date) + 1\n"
    "             GROUP BY v.id_nota_fiscal) d)\n"
    "SELECT /*PRG# 8871*/ x.*, sum(COALESCE(x.valor_desoneracao_icms, 0)) OVER () AS qtde_valor_desoneracao_icms FROM (\n"
    KORVO_COLUNAS_ITEM
    "       s.desoneracao_valor_icms, s.aliq_desoneracao_icms,\n"
    "       s.diferencial_aliquota_icms, s.valor_difal, (SELECT COALESCE(d.total, 0) FROM difal d) AS total_valor_difal,\n"
    "       substr(korvo_fis.conta_contabil_item(s.sequencial_nota, s.codigo_material), 1, 100) AS conta_contabil,\n"
    "       ie.codigo_bem_inicial, ie.id_categoria_bem, cat.descricao AS categoria_bem,\n"
    "       s.base_calculo_fcp_st, s.aliquota_calculo_fcp_st, s.valor_fcp_st, s.base_calculo_fcp_st_ret,\n"
    "       s.aliquota_calculo_fcp_st_ret, s.valor_fcp_st_ret, s.numero_item\n"
    "  FROM korvo_fis.v_nota_entrada_icms s\n"
    "  LEFT JOIN korvo_mat.item_entrada ie ON ie.id_item_nota = s.id_item_nota\n"
    "  LEFT JOIN korvo_fis.categoria cat ON cat.id_categoria = ie.id_categoria_bem\n"
    " WHERE s.codigo_empresa IN (SELECT g.codigo_empresa FROM grupo g)\n"
    "   AND s.data_saida_entrada >= CAST(:DATAINICIAL AS date) AND s.data_saida_entrada < CAST(:DATAFINAL AS date) + 1) x\n"
    "/* Clausula WHERE */\n"
    "/* Clausula ORDER BY */\n"
    " ORDER BY x.data_saida_entrada, x.documento, x.numero_item";

// The check mark written back with who checked and when.
const char* const kConferidoSql =
    "UPDATE korvo_nfe.item_nota\n"
    "   SET conferido_icms = COALESCE(:CONFERIDO_ICMS, 0),\n"
    "       usuario_conferido = CASE WHEN COALESCE(:CONFERIDO_ICMS, 0) <> 0 THEN user END,\n"
    "       data_conferido = CASE WHEN COALESCE(:CONFERIDO_ICMS, 0) <> 0 THEN localtimestamp(0) END\n"
    " WHERE id_item_nota = :OLD_ID_ITEM_NOTA";

// Summaries by CFOP or UF of the document scope; "g" is the grouping column.
std::string ResumoSql(const char* view, const char* data, const char* grupo)
{
    // Builds one summary: grupo is the selected, grouped and ordered column, view and data name
    // the source view and its date column. All three are spliced into the text, and BuildRevisao
    // passes only fixed literals. Only rows passing pkg_apuracao_icms.documento_valido on cod_sit
    // count; the company group and the one-day date rule match the item queries.
    return std::string("SELECT ") + grupo + ",\n"
           "       sum(s.valor_contabil) AS valor_contabil, sum(s.base_calculo_icms) AS base_calculo_icms,\n"
           "       sum(s.valor_icms) AS valor_icms, sum(s.valor_icms_isentas) AS valor_icms_isentas,\n"
           "       sum(s.valor_icms_outras) AS valor_icms_outras, sum(s.base_calculo_icms_st) AS base_calculo_icms_st,\n"
           "       sum(s.valor_icms_st) AS valor_icms_st, sum(s.vlr_ipi_item) AS vlr_ipi_item\n"
           "  FROM " + view + " s\n"
           " WHERE s.codigo_empresa IN (" KORVO_GRUPO_EMPRESAS(":CODIGO_EMPRESA") ")\n"
           "   AND s." + data + " >= CAST(:DATA_INICIAL AS date) AND s." + data + " < CAST(:DATA_FINAL AS date) + 1\n"
           "   AND pkg_apuracao_icms.documento_valido(s.cod_sit)\n"
           " GROUP BY " + grupo + "\n ORDER BY " + grupo;
}

// A single band: the grouping column as text, then eight amounts, each summed in the footer.
std::vector<TColumn> ColunasResumo(const char* campo, const char* titulo)
{
    return Colunas({{"", {{campo, titulo, 't'}, {"VALOR_CONTABIL", "Valor Contábil", 'v'},
                          {"BASE_CALCULO_ICMS", "Base Cálculo ICMS", 'v'}, {"VALOR_ICMS", "Valor ICMS", 'v'},
                          {"VALOR_ICMS_ISENTAS", "Isentas", 'v'}, {"VALOR_ICMS_OUTRAS", "Outras", 'v'},
                          {"BASE_CALCULO_ICMS_ST", "Base Cálculo ST", 'v'}, {"VALOR_ICMS_ST", "Valor ST", 'v'},
                          {"VLR_IPI_ITEM", "Valor IPI", 'v'}}}});
}

// tipo is spliced between quotes; BuildRevisao passes "S" for debits and "E" for credits. For each
// divergence row the lateral join counts the C197/D197 adjustments on the same note, CFOP and CST,
// and exite_c197_d197 sums those counts over all rows. Counts 0, 2 and 0 give 2 on every row and
// 'Sim' only on the second; a total of 0 makes PortariaCAT regenerate the adjustments.
std::string PortariaSql(const char* tipo)
{
    return std::string(
               "SELECT d.*, p.portaria_cat, sum(p.portaria_cat) OVER () AS exite_c197_d197,\n"
               "       CASE WHEN p.portaria_cat <> 0 THEN 'Sim' ELSE 'Não' END AS divergencia_portaria_cat\n"
               "  FROM pkg_apuracao_icms.divergencias_portaria_cat66(:CODIGO_EMPRESA, :DATA_INICIAL, :DATA_FINAL, 1, '") +
           tipo +
           "') d\n"
           " CROSS JOIN LATERAL (SELECT count(1) AS portaria_cat FROM korvo_nfe.nota_fiscal_ajuste a\n"
           "                      WHERE a.id_nota_fiscal = d.id_nota_fiscal AND a.cfop = d.cfop::numeric\n"
           "                        AND a.cst = d.cst_icms) p\n"
           " ORDER BY d.codigo_empresa, d.cst_icms, d.cfop, d.id_nota_fiscal";
}

// Adjustments of one note, CST and CFOP within this apuração. The join can repeat an adjustment
// when the view has several rows for the note, and DISTINCT collapses those repeats.
std::string AjustesSql(const char* view)
{
    return std::string(
               "SELECT DISTINCT a.id_nota_fiscal_ajuste, a.id_apuracao_icms, a.id_nota_fiscal, n.documento, n.serie,\n"
               "       a.cfop, a.cst, a.tipo_ajuste, a.cod_ajuste, a.decricao, a.aliquota_icms, a.base_calculo_icms,\n"
               "       a.valor_icms, a.outros_valores, a.id_observacao_livro\n"
               "  FROM korvo_nfe.nota_fiscal_ajuste a\n"
               "  JOIN ") + view +
           " n ON n.id_nota_fiscal = a.id_nota_fiscal\n"
           " WHERE a.id_apuracao_icms = :ID_APURACAO_ICMS AND a.id_nota_fiscal = :ID_NOTA_FISCAL\n"
           "   AND a.cst = :CST AND a.cfop = CAST(:CFOP AS numeric)\n"
           " ORDER BY a.id_nota_fiscal_ajuste";
}

// Document columns first, then the GIA amounts beside the C190/D190 amounts so the two can be
// compared row by row.
std::vector<TColumn> ColunasPortaria()
{
    return Colunas({
        {"", {{"CODIGO_EMPRESA", "Empresa", 't'}, {"DOCUMENTO", "Documento", 't'}, {"SERIE", "Série", 't'},
              {"CST_ICMS", "CST", 't'}, {"CFOP", "CFOP", 't'}, {"ALIQUOTA_ICMS", "Alíquota", 'r'},
              {"VALOR_CONTABIL", "Valor Contábil", 'v'}, {"DIVERGENCIA_PORTARIA_CAT", "Divergência", 't'}}},
        {"GIA", {{"BASE_CALCULO_GIA", "Base Cálculo", 'v'}, {"VALOR_ICMS_GIA", "ICMS", 'v'},
                 {"VALOR_ICMS_ISENTAS_GIA", "Isentas", 'v'}, {"OUTRAS_GIA", "Outras", 'v'},
                 {"IMP_RET_SUBSTITUTO_ST_GIA", "ST", 'v'}, {"VALOR_IPI_OUTROS_GIA", "IPI", 'v'}}},
        {"C190/D190", {{"BASE_CALCULO_ICMS", "Base Cálculo", 'v'}, {"VALOR_ICMS", "ICMS", 'v'},
                       {"BASE_CALCULO_ICMS_ST", "Base Cálculo ST", 'v'}, {"VALOR_ICMS_ST", "ICMS ST", 'v'},
                       {"VLR_IPI_ITEM", "IPI", 'v'}, {"VALOR_REDUCAO", "Redução", 'v'}}},
    });
}

// A single band holding the adjustment rows of the selected divergence.
std::vector<TColumn> ColunasAjustes()
{
    return Colunas({{"C197/D197",
                     {{"DOCUMENTO", "Documento", 't'}, {"SERIE", "Série", 't'}, {"CFOP", "CFOP", 't'}, {"CST", "CST", 't'},
                      {"TIPO_AJUSTE", "Tipo", 't'}, {"COD_AJUSTE", "Código Ajuste", 't'}, {"DECRICAO", "Descrição", 't'},
                      {"ALIQUOTA_ICMS", "Alíquota", 'r'}, {"BASE_CALCULO_ICMS", "Base Cálculo", 'v'},
                      {"VALOR_ICMS", "ICMS", 'v'}, {"OUTROS_VALORES", "Outros Valores", 'v'},
                      {"ID_OBSERVACAO_LIVRO", "Observação", 't'}}}});
}

// The four user-typed code and history columns, compared without case; they set CodigosAlterados
// and are the columns LiberaCodigosDocumentos locks and unlocks.
bool EhCodigoOuHistorico(const std::string& campo)
{
    return SameText(campo, "COD_AJUSTE_CREDITO_PRESUMIDO") || SameText(campo, "COD_AJUSTE_PRESUMIDO_APURACAO") ||
           SameText(campo, "ID_HISTORICO_CRED_PRESUMIDO") || SameText(campo, "COD_AJUSTE_ICMS_DESONERADO");
}

// Blank or all-space text becomes null; other text is passed untrimmed, so " 12 " stays " 12 ".
Variant NuloSeVazio(const std::string& texto)
{
    return Trim(texto).empty() ? Variant() : Variant(texto);
}

// The parent widget owns the button; the layout only places it.
TSpeedButton* Botao(QWidget* parent, QHBoxLayout* l, const char* name, const char* caption, const char* hint)
{
    auto* b = new TSpeedButton(parent, name, caption, hint);
    l->addWidget(b);
    return b;
}

} // namespace

// Must run before any of these queries opens: it sets their SQL, update objects and events, then
// builds the pages and wires their buttons and tab changes.
void TF_ApuracaoIcmsIPIDetalhe::BuildRevisao()
{
    DS_NotaSaidaICMS = new TDataSource(this, "DS_NotaSaidaICMS", &Q_NotaSaidaICMS);
    DS_NotaEntradaICMS = new TDataSource(this, "DS_NotaEntradaICMS", &Q_NotaEntradaICMS);
    DS_SaidaCFOP = new TDataSource(this, "DS_SaidaCFOP", &Q_SaidaCFOP);
    DS_SaidaUF = new TDataSource(this, "DS_SaidaUF", &Q_SaidaUF);
    DS_EntradaCFOP = new TDataSource(this, "DS_EntradaCFOP", &Q_EntradaCFOP);
    DS_EntradaUF = new TDataSource(this, "DS_EntradaUF", &Q_EntradaUF);
    DS_DebitoPortariaCAT = new TDataSource(this, "DS_DebitoPortariaCAT", &Qr_DebitoPortariaCAT);
    DS_DebitoPortariaC197D197 = new TDataSource(this, "DS_DebitoPortariaC197D197", &Qr_DebitoPortariaC197D197);
    DS_CreditoPortariaCAT = new TDataSource(this, "DS_CreditoPortariaCAT", &Qr_CreditoPortariaCAT);
    DS_CreditoPortariaC197D197 = new TDataSource(this, "DS_CreditoPortariaC197D197", &Qr_CreditoPortariaC197D197);

    Q_NotaSaidaICMS.SQL().SetText(kNotaSaidaSql);
    Q_NotaEntradaICMS.SQL().SetText(kNotaEntradaSql);
    // Both item queries use cached updates whose only real statement is kConferidoSql; insert and
    // delete hold only comments. Posting a row therefore writes only the check mark when
    // PostaLinhaNotas applies the cache, and typed codes reach the item tables through the
    // separate updates further down.
    for (auto [q, u] : {std::pair{&Q_NotaSaidaICMS, &Upd_NotasSaida}, std::pair{&Q_NotaEntradaICMS, &Upd_NotasEntrada}}) {
        u->ModifySQL.SetText(kConferidoSql);
        u->InsertSQL.SetText("/* sem inclusão */");
        u->DeleteSQL.SetText("/* sem exclusão */");
        q->CachedUpdates = true;
        q->UpdateObject = u;
    }
    Q_SaidaCFOP.SQL().SetText(ResumoSql("korvo_fis.v_nota_saida_icms", "data_emissao", "s.cfop"));
    Q_SaidaUF.SQL().SetText(ResumoSql("korvo_fis.v_nota_saida_icms", "data_emissao", "s.uf"));
    Q_EntradaCFOP.SQL().SetText(ResumoSql("korvo_fis.v_nota_entrada_icms", "data_saida_entrada", "s.cfop"));
    Q_EntradaUF.SQL().SetText(ResumoSql("korvo_fis.v_nota_entrada_icms", "data_saida_entrada", "s.uf"));
    Qr_DebitoPortariaCAT.SQL().SetText(PortariaSql("S"));
    Qr_CreditoPortariaCAT.SQL().SetText(PortariaSql("E"));
    Qr_DebitoPortariaC197D197.SQL().SetText(AjustesSql("korvo_fis.v_nota_saida_icms"));
    Qr_CreditoPortariaC197D197.SQL().SetText(AjustesSql("korvo_fis.v_nota_entrada_icms"));

    // AfterOpen sets column visibility from the loaded rows; AfterPost applies each posted row at
    // once.
    Q_NotaSaidaICMS.AfterOpen = [this](TQuery&) { Q_NotaSaidaICMSAfterOpen(); };
    Q_NotaEntradaICMS.AfterOpen = [this](TQuery&) { Q_NotaEntradaICMSAfterOpen(); };
    Q_NotaSaidaICMS.AfterPost = [this](TQuery&) { Q_NotaSaidaICMSAfterPost(); };
    Q_NotaEntradaICMS.AfterPost = [this](TQuery&) { Q_NotaEntradaICMSAfterPost(); };

    // Portaria queries: parameters from the period row and the divergence row.
    auto divergencia = [this](TQuery& q) {
        q.ParamByName("CODIGO_EMPRESA").SetValue(Campo("CODIGO_EMPRESA").Value());
        q.ParamByName("DATA_INICIAL").SetValue(Campo("DATA_INICIAL").Value());
        q.ParamByName("DATA_FINAL").SetValue(Campo("DATA_FINAL").Value());
    };
    // Both divergence queries read company and dates from the current period row every time they
    // open.
    Qr_DebitoPortariaCAT.BeforeOpen = divergencia;
    Qr_CreditoPortariaCAT.BeforeOpen = divergencia;
    for (auto [cat, ajustes] : {std::pair{&Qr_DebitoPortariaCAT, &Qr_DebitoPortariaC197D197},
                                std::pair{&Qr_CreditoPortariaCAT, &Qr_CreditoPortariaC197D197}}) {
        // Copies of the bindings, because a C++17 lambda cannot capture a structured binding.
        TQuery* c = cat;
        TQuery* a = ajustes;
        // The adjustment parameters come from the current divergence row. With no row, 0, an empty
        // CST and CFOP "0" are sent; "0" rather than empty because the SQL casts CFOP to numeric.
        a->BeforeOpen = [this, c](TQuery& q) {
            q.ParamByName("ID_APURACAO_ICMS").SetValue(Campo("ID_APURACAO_ICMS").Value());
            bool linha = c->Active() && !c->IsEmpty();
            q.ParamByName("ID_NOTA_FISCAL").SetValue(linha ? c->FieldByName("ID_NOTA_FISCAL").Value() : Variant(0));
            q.ParamByName("CST").SetValue(linha ? c->FieldByName("CST_ICMS").Value() : Variant(""));
            q.ParamByName("CFOP").SetValue(linha ? c->FieldByName("CFOP").Value() : Variant("0"));
        };
        // Moving in the divergence grid reloads the adjustments for the new row; scroll events
        // while the query is not active are ignored.
        c->AfterScroll = [a](TQuery& q) {
            if (!q.Active()) return;
            a->Close();
            a->Open();
        };
        // Closing a divergence query also closes its adjustments, so they never show rows of
        // another note.
        c->AfterClose = [a](TQuery&) { a->Close(); };
    }

    // A page of the CAT ordinance: its progress label and buttons, the ordinance
    // rows and their C197/D197 adjustments.
    struct PaginaPortaria {
        // Pointers to the form's own members, so the lambda below can create each widget, give it
        // its object name and store it where the rest of the form finds it.
        QWidget* page; QLabel** processamento; const char* nomeProcessamento;
        TSpeedButton** exportar; const char* nomeExportar; TSpeedButton** exportarAjustes; const char* nomeExportarAjustes;
        TDBGrid** portaria; const char* nomePortaria; TDataSource* fontePortaria; const char* nomeVisao;
        TDBGrid** ajustes; const char* nomeAjustes; TDataSource* fonteAjustes;
    };
    // The progress label starts hidden until PortariaCAT shows it; the divergence grid gets twice
    // the height of the adjustments grid.
    auto portaria = [](const PaginaPortaria& p) {
        auto* l = new QVBoxLayout(p.page);
        auto* b = new QHBoxLayout;
        *p.processamento = new QLabel(QString::fromUtf8("Processando Portaria CAT88/2018! Por favor, aguarde!"), p.page);
        (*p.processamento)->setObjectName(p.nomeProcessamento);
        (*p.processamento)->hide();
        b->addWidget(*p.processamento);
        *p.exportar = Botao(p.page, b, p.nomeExportar, "Exportar", "Exportar");
        *p.exportarAjustes = Botao(p.page, b, p.nomeExportarAjustes, "Exportar C197/D197", "Exportar");
        b->addStretch(1);
        l->addLayout(b);
        *p.portaria = new TDBGrid(p.page, p.nomePortaria, p.fontePortaria);
        (*p.portaria)->View()->setObjectName(p.nomeVisao);
        (*p.portaria)->SetColumns(ColunasPortaria());
        (*p.portaria)->SetReadOnly(true);
        l->addWidget(*p.portaria, 2);
        *p.ajustes = new TDBGrid(p.page, p.nomeAjustes, p.fonteAjustes);
        (*p.ajustes)->SetColumns(ColunasAjustes());
        (*p.ajustes)->SetReadOnly(true);
        l->addWidget(*p.ajustes, 1);
    };

    // Exits
    auto* saidas = new QVBoxLayout(TabNotasSaidas);
    auto* bs = new QHBoxLayout;
    // Exit grid buttons, in order: mark all, unmark all, invert, the credit dialog and export.
    b_SelecionarTodosEtqOV = Botao(TabNotasSaidas, bs, "b_SelecionarTodosEtqOV", "Marcar todas", "Marcar todas");
    b_DesmarcarTodosEtqOv = Botao(TabNotasSaidas, bs, "b_DesmarcarTodosEtqOv", "Desmarcar todas", "Desmarcar todas");
    b_InverterSelecaoEtqOV = Botao(TabNotasSaidas, bs, "b_InverterSelecaoEtqOV", "Inverter", "Inverter");
    SpdB_CreditoPresumido_Debito = Botao(TabNotasSaidas, bs, "SpdB_CreditoPresumido_Debito", kBandaCredito,
                                         "Alterar Colunas do grupo Crédito Presumido / Crédito Outorgado dos itens selecionados");
    btnExportaExcel = Botao(TabNotasSaidas, bs, "btnExportaExcel", "Exportar", "Exportar");
    bs->addStretch(1);
    saidas->addLayout(bs);
    // The exit item grid, bound to Q_NotaSaidaICMS through its data source.
    cxGrid1 = new TDBGrid(TabNotasSaidas, "cxGrid1", DS_NotaSaidaICMS);
    cxGrid1->View()->setObjectName("cxGrid1DBBandedTableView1");
    cxGrid1->SetColumns(ColunasSaida());
    saidas->addWidget(cxGrid1, 1);

    // The summary pages already exist in pgDebitos and are found by name; only their contents are
    // built here.
    QWidget* resumoSaidas = pgDebitos->Page("TabS_ResumoSaidas");
    auto* rs = new QVBoxLayout(resumoSaidas);
    auto* rsb = new QHBoxLayout;
    rsb->addWidget(new QLabel(QString::fromUtf8("Demonstrativo de Saídas por CFOP"), resumoSaidas));
    SpeedButton1 = Botao(resumoSaidas, rsb, "SpeedButton1", "Exportar", "Exportar");
    rsb->addWidget(new QLabel(QString::fromUtf8("Demonstrativo de Saídas por Unidade de Federação"), resumoSaidas));
    SpeedButton2 = Botao(resumoSaidas, rsb, "SpeedButton2", "Exportar", "Exportar");
    rs->addLayout(rsb);
    auto* rsl = new QHBoxLayout;
    cxGrid2 = new TDBGrid(resumoSaidas, "cxGrid2", DS_SaidaCFOP);
    cxGrid2->SetColumns(ColunasResumo("CFOP", "CFOP"));
    cxGrid3 = new TDBGrid(resumoSaidas, "cxGrid3", DS_SaidaUF);
    cxGrid3->SetColumns(ColunasResumo("UF", "UF"));
    rsl->addWidget(cxGrid2);
    rsl->addWidget(cxGrid3);
    rs->addLayout(rsl, 1);

    // Builds the debit page of the CAT ordinance with its own label, buttons and grids.
    portaria({TabS_DebitoPortariaCAT, &Lbl_DebitoProcessamentoCAT, "Lbl_DebitoProcessamentoCAT", &SpeedButton15,
              "SpeedButton15", &SpeedButton9, "SpeedButton9", &Grd_DebitoPortariaCAT, "Grd_DebitoPortariaCAT",
              DS_DebitoPortariaCAT, "View_DebitoPortariaCAT", &Grd_DebitoPortariaC197D197, "Grd_DebitoPortariaC197D197",
              DS_DebitoPortariaC197D197});

    // Entries
    auto* entradas = new QVBoxLayout(TabSheetEntrada);
    auto* be = new QHBoxLayout;
    // Entry grid buttons, in the same order as the exit ones.
    SpeedButton3 = Botao(TabSheetEntrada, be, "SpeedButton3", "Marcar todas", "Marcar todas");
    SpeedButton4 = Botao(TabSheetEntrada, be, "SpeedButton4", "Desmarcar todas", "Desmarcar todas");
    SpeedButton5 = Botao(TabSheetEntrada, be, "SpeedButton5", "Inverter", "Inverter");
    SpdB_CreditoPresumido_Credito = Botao(TabSheetEntrada, be, "SpdB_CreditoPresumido_Credito", kBandaCredito,
                                          "Alterar Colunas do grupo Crédito Presumido / Crédito Outorgado dos itens selecionados");
    SpeedButton6 = Botao(TabSheetEntrada, be, "SpeedButton6", "Exportar", "Exportar");
    be->addStretch(1);
    entradas->addLayout(be);
    cxGrid4 = new TDBGrid(TabSheetEntrada, "cxGrid4", DS_NotaEntradaICMS);
    cxGrid4->View()->setObjectName("cxGridDBBandedTableView1");
    cxGrid4->SetColumns(ColunasEntrada());
    entradas->addWidget(cxGrid4, 1);

    QWidget* resumoEntradas = PageControlEntradas->Page("TabS_ResumoEntradas");
    auto* re = new QVBoxLayout(resumoEntradas);
    auto* reb = new QHBoxLayout;
    reb->addWidget(new QLabel(QString::fromUtf8("Demonstrativo de Entradas por Unidade de Federação"), resumoEntradas));
    SpeedButton7 = Botao(resumoEntradas, reb, "SpeedButton7", "Exportar", "Exportar");
    reb->addWidget(new QLabel(QString::fromUtf8("Demonstrativo de Entradas por CFOP"), resumoEntradas));
    SpeedButton8 = Botao(resumoEntradas, reb, "SpeedButton8", "Exportar", "Exportar");
    re->addLayout(reb);
    auto* rel = new QHBoxLayout;
    cxGrid5 = new TDBGrid(resumoEntradas, "cxGrid5", DS_EntradaUF);
    cxGrid5->SetColumns(ColunasResumo("UF", "UF"));
    cxGrid6 = new TDBGrid(resumoEntradas, "cxGrid6", DS_EntradaCFOP);
    cxGrid6->SetColumns(ColunasResumo("CFOP", "CFOP"));
    rel->addWidget(cxGrid5);
    rel->addWidget(cxGrid6);
    re->addLayout(rel, 1);

    // Builds the credit page of the CAT ordinance.
    portaria({TabS_CreditoPortariaCAT, &Lbl_CreditoProcessamentoCAT, "Lbl_CreditoProcessamentoCAT", &SpeedButton11,
              "SpeedButton11", &SpeedButton13, "SpeedButton13", &Grd_CreditoPortariaCAT, "Grd_CreditoPortariaCAT",
              DS_CreditoPortariaCAT, "View_CreditoPortariaCAT", &Grd_CreditoPortariaC197D197, "Grd_CreditoPortariaC197D197",
              DS_CreditoPortariaC197D197});

    // The CFOP and UF summaries are read-only.
    for (TDBGrid* g : {cxGrid2, cxGrid3, cxGrid5, cxGrid6}) g->SetReadOnly(true);

    // The cells the user edits.
    for (auto [grid, grade] : {std::pair{cxGrid1, "S"}, std::pair{cxGrid4, "E"}}) {
        // Copied for the same lambda-capture reason; g is "S" for exits and "E" for entries and
        // selects the query in each handler.
        std::string g = grade;
        TDBGrid* grade_ = grid;
        // Editing a code or history column sets CodigosAlterados, so the next post of the row also
        // writes the codes to the item tables. A change of the check column copies it into
        // CONFERIDO_ICMS and posts at once, and that post runs kConferidoSql through
        // PostaLinhaNotas.
        grid->OnEditValueChanged() = [this, grade_](const TColumn& c) {
            if (EhCodigoOuHistorico(c.FieldName)) CodigosAlterados = true;
            if (SameText(c.FieldName, "SELECIONADO")) {
                // the check mark is the review mark: kept at once
                TQuery& q = *grade_->DataSet();
                if (!q.Editing()) q.Edit();
                q.FieldByName("CONFERIDO_ICMS").SetValue(q.FieldByName("SELECIONADO").Value());
                q.Post();
            }
        };
        // Only the history column is validated; HistoricoCreditoPresumidoValidate may replace the
        // value with its trimmed text or stop the edit with Abort().
        grid->OnValidate() = [this, g](const TColumn& c, std::string& valor) {
            if (SameText(c.FieldName, "ID_HISTORICO_CRED_PRESUMIDO")) HistoricoCreditoPresumidoValidate(g, valor);
        };
        // The button of the history column opens the history search for that grid's query.
        grid->OnButtonClick = [this, g](const TColumn& c) {
            if (SameText(c.FieldName, "ID_HISTORICO_CRED_PRESUMIDO")) HistoricoCreditoPresumidoButtonClick(g);
        };
    }

    // Mode 0 marks every row, 1 unmarks every row, 2 inverts each mark.
    OnClick(b_SelecionarTodosEtqOV, [this] { MarcaDocumentos(0, "S"); });
    OnClick(b_DesmarcarTodosEtqOv, [this] { MarcaDocumentos(1, "S"); });
    OnClick(b_InverterSelecaoEtqOV, [this] { MarcaDocumentos(2, "S"); });
    OnClick(SpeedButton3, [this] { MarcaDocumentos(0, "E"); });
    OnClick(SpeedButton4, [this] { MarcaDocumentos(1, "E"); });
    OnClick(SpeedButton5, [this] { MarcaDocumentos(2, "E"); });
    OnClick(SpdB_CreditoPresumido_Debito, [this] { SpdB_CreditoPresumido_DebitoClick(); });
    OnClick(SpdB_CreditoPresumido_Credito, [this] { SpdB_CreditoPresumido_CreditoClick(); });
    OnClick(btnVisualizarDocInconsistencias, [this] { btnVisualizarDocInconsistenciasClick(); });
    // Exports: the grid when its query is open with rows.
    const std::pair<TSpeedButton*, TDBGrid*> exportacoes[] = {
        {btnExportaExcel, cxGrid1}, {SpeedButton2, cxGrid3}, {SpeedButton1, cxGrid2}, {SpeedButton6, cxGrid4},
        {SpeedButton7, cxGrid5}, {SpeedButton8, cxGrid6}, {SpeedButton9, Grd_DebitoPortariaC197D197},
        {SpeedButton13, Grd_CreditoPortariaC197D197}, {SpeedButton15, Grd_DebitoPortariaCAT},
        {SpeedButton11, Grd_CreditoPortariaCAT}};
    // An export does nothing when its grid's query is closed or empty; each lambda holds its own
    // copy of the grid pointer.
    for (auto [botao, grid] : exportacoes) {
        TDBGrid* g = grid;
        OnClick(botao, [g] {
            TQuery* q = g->DataSet();
            if (q && q->Active() && !q->IsEmpty()) ExportaGridExcel(*g->View());
        });
    }
    // Only the CAT pages react to tab changes: pgDebitosChange and PageControlEntradasChange run
    // PortariaCAT when that page becomes current.
    connect(pgDebitos, &QTabWidget::currentChanged, this, [this](int) { Application().Guard([this] { pgDebitosChange(); }); });
    connect(PageControlEntradas, &QTabWidget::currentChanged, this,
            [this](int) { Application().Guard([this] { PageControlEntradasChange(); }); });
}

void TF_ApuracaoIcmsIPIDetalhe::AbreDocumentos()
{
    TQuery& m = Lista->MainTable;
    Variant empresa = m.FieldByName("CODIGO_EMPRESA").Value();
    // the header edits show these fields
    Variant inicio = m.FieldByName("DATA_INICIAL").Value(), fim = m.FieldByName("DATA_FINAL").Value();
    // Clears any pending code change, since both item queries are closed and reopened below.
    CodigosAlterados = false;
    Q_NotaSaidaICMS.Close();
    Q_NotaSaidaICMS.ParamByName("CodigoEmpresa").SetValue(empresa);
    Q_NotaSaidaICMS.ParamByName("DataInicial").SetValue(inicio);
    Q_NotaSaidaICMS.ParamByName("DataFinal").SetValue(fim);
    Q_NotaSaidaICMS.Open();
    Q_NotaEntradaICMS.Close();
    // The entry query's parameter names are upper case, matching its SQL; the exit query uses
    // mixed case.
    Q_NotaEntradaICMS.ParamByName("CODIGOEMPRESA").SetValue(empresa);
    Q_NotaEntradaICMS.ParamByName("DATAINICIAL").SetValue(inicio);
    Q_NotaEntradaICMS.ParamByName("DATAFINAL").SetValue(fim);
    Q_NotaEntradaICMS.Open();
    // The four summaries take the same company and dates as the item grids.
    for (TQuery* q : {&Q_SaidaCFOP, &Q_SaidaUF, &Q_EntradaCFOP, &Q_EntradaUF}) {
        q->Close();
        q->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
        q->ParamByName("DATA_INICIAL").SetValue(inicio);
        q->ParamByName("DATA_FINAL").SetValue(fim);
        q->Open();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::FechaDocumentos()
{
    // Pending edits are cancelled before closing, so unposted changes are dropped; the CFOP and UF
    // summaries are left open.
    for (TQuery* q : {&Q_NotaSaidaICMS, &Q_NotaEntradaICMS, &Qr_DebitoPortariaCAT, &Qr_CreditoPortariaCAT,
                      &Qr_DebitoPortariaC197D197, &Qr_CreditoPortariaC197D197}) {
        if (q->Editing()) q->Cancel();
        q->Close();
    }
}

void TF_ApuracaoIcmsIPIDetalhe::LiberaCodigosDocumentos(bool aberto)
{
    // editable cells in the colour that says so; locked ones as the credit value
    for (TDBGrid* g : {cxGrid1, cxGrid4}) {
        // The locked colour is whatever the credit value column has, which Colunas left at its
        // default.
        QColor travada = g->ColumnByField("VALOR_CREDITO_PRESUMIDO")->Color;
        // Only the four code and history columns change; the check column stays editable either
        // way, and the viewport update repaints the new colours.
        for (TColumn& c : g->DataModel()->Columns())
            if (EhCodigoOuHistorico(c.FieldName)) {
                c.ReadOnly = !aberto;
                c.Color = aberto ? kPermiteAlteracao : travada;
            }
        g->View()->viewport()->update();
    }
    // The credit dialog buttons follow the same lock as the columns.
    SpdB_CreditoPresumido_Debito->setEnabled(aberto);
    SpdB_CreditoPresumido_Credito->setEnabled(aberto);
}

void TF_ApuracaoIcmsIPIDetalhe::Q_NotaSaidaICMSAfterOpen()
{
    // The window total is the same on every row, so the current row is enough; an empty result
    // hides the column.
    bool estorno = !Q_NotaSaidaICMS.IsEmpty() && Q_NotaSaidaICMS.FieldByName("QTDE_ESTORNO_DEBITO_INDEVIDO").AsFloat() > 0;
    cxGrid1->SetColumnVisible("VALOR_ESTORNO_DEBITO_INDEVIDO", estorno);
}

void TF_ApuracaoIcmsIPIDetalhe::Q_NotaEntradaICMSAfterOpen()
{
    // Same rule for the entry grid, using the window sum of desonerated values.
    bool desonerado = !Q_NotaEntradaICMS.IsEmpty() && Q_NotaEntradaICMS.FieldByName("QTDE_VALOR_DESONERACAO_ICMS").AsFloat() > 0;
    cxGrid4->SetColumnVisible("VALOR_DESONERACAO_ICMS", desonerado);
}

void TF_ApuracaoIcmsIPIDetalhe::Q_NotaSaidaICMSAfterPost() { PostaLinhaNotas(true); }

void TF_ApuracaoIcmsIPIDetalhe::Q_NotaEntradaICMSAfterPost() { PostaLinhaNotas(false); }

// Changes are detected first, comparing each field with its old value, and the new values are kept
// before ApplyUpdates and CommitUpdates write the check mark. Codes go to the item tables only
// when CodigosAlterados is set and no refresh of checked rows is running. For example, a new
// COD_AJUSTE_ICMS_DESONERADO on an exit row writes only that code and refreshes the checked exit
// rows; the flag is then cleared.
void TF_ApuracaoIcmsIPIDetalhe::PostaLinhaNotas(bool saida)
{
    TQuery& q = saida ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    auto mudou = [&q](const char* campo) {
        TField& f = q.FieldByName(campo);
        return !(f.Value() == f.OldValue());
    };
    bool credito = mudou("COD_AJUSTE_CREDITO_PRESUMIDO") || mudou("ID_HISTORICO_CRED_PRESUMIDO") ||
                   mudou("COD_AJUSTE_PRESUMIDO_APURACAO");
    bool desonerado = mudou("COD_AJUSTE_ICMS_DESONERADO");
    std::string codigoDoc = q.FieldByName("COD_AJUSTE_CREDITO_PRESUMIDO").AsString();
    std::string codigoApuracao = q.FieldByName("COD_AJUSTE_PRESUMIDO_APURACAO").AsString();
    std::string codigoDesonerado = q.FieldByName("COD_AJUSTE_ICMS_DESONERADO").AsString();
    Variant historico = q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").Value();
    int64_t item = q.FieldByName("ID_ITEM_NOTA").AsLargeInt();

    q.ApplyUpdates();
    q.CommitUpdates();
    // rows posted while the checked rows are refreshed carry no typed codes
    if (!CodigosAlterados || atualizandoLinhas_) return;
    if (credito) {
        if (saida) AtualizaCreditoPresumidoSaida(codigoDoc, codigoApuracao, historico, item);
        else AtualizaCreditoPresumidoEntrada(codigoDoc, codigoApuracao, historico, item);
    }
    if (desonerado) {
        if (saida) AtualizaAjusteDesoneradoSaida(codigoDesonerado, item);
        else AtualizaAjusteDesoneradoEntrada(codigoDesonerado, item);
    }
    CodigosAlterados = false;
}

namespace {

// A null history or the text "0" binds null; blank codes bind null through NuloSeVazio; other
// values are bound as given.
void BindCodigos(TQuery& u, const std::string& codigoDoc, const std::string& codigoApuracao, const Variant& idHistorico,
                 int64_t idItemNota)
{
    u.ParamByName("cod_ajuste_credito_presumido").SetValue(NuloSeVazio(codigoDoc));
    if (idHistorico.IsNull() || idHistorico.AsString() == "0") {
        u.ParamByName("id_historico_cred_presumido").SetValue(Variant());
    } else {
        u.ParamByName("id_historico_cred_presumido").SetValue(Variant(static_cast<int64_t>(idHistorico.AsInt64())));
    }
    u.ParamByName("cod_ajuste_presumido_apuracao").SetValue(NuloSeVazio(codigoApuracao));
    u.ParamByName("id_item_nota").SetValue(Variant(static_cast<int64_t>(idItemNota)));
}

// One statement per table; the table names are program text.
int64_t GravaCodigosCredito(const char* tabela, const std::string& codigoDoc, const std::string& codigoApuracao,
                            const Variant& idHistorico, int64_t idItemNota)
{
    // RowsAffected is returned so a caller can tell whether this table held the item and try
    // another table.
    TQuery u("Data_Base");
    u.SQL().SetText(std::string("UPDATE ") + tabela +
                    "\n   SET cod_ajuste_credito_presumido = :cod_ajuste_credito_presumido,\n"
                    "       id_historico_cred_presumido = :id_historico_cred_presumido,\n"
                    "       cod_ajuste_presumido_apuracao = :cod_ajuste_presumido_apuracao\n"
                    " WHERE id_item_nota = :id_item_nota");
    BindCodigos(u, codigoDoc, codigoApuracao, idHistorico, idItemNota);
    u.ExecSQL();
    return u.RowsAffected();
}

int64_t GravaCodigoDesonerado(const char* tabela, const std::string& codigo, int64_t idItemNota)
{
    // Same pattern as GravaCodigosCredito, for the single desonerated code.
    TQuery u("Data_Base");
    u.SQL().SetText(std::string("UPDATE ") + tabela +
                    "\n   SET cod_ajuste_icms_desonerado = :cod_ajuste_icms_desonerado\n"
                    " WHERE id_item_nota = :id_item_nota");
    u.ParamByName("cod_ajuste_icms_desonerado").SetValue(NuloSeVazio(codigo));
    u.ParamByName("id_item_nota").SetValue(Variant(static_cast<int64_t>(idItemNota)));
    u.ExecSQL();
    return u.RowsAffected();
}

} // namespace

// Exits write to both the product and the service item tables; the one that does not hold the item
// id changes no row. The checked exit rows are then refreshed from korvo_nfe.item_nota.
void TF_ApuracaoIcmsIPIDetalhe::AtualizaCreditoPresumidoSaida(const std::string& codigoDoc, const std::string& codigoApuracao,
                                                              const Variant& idHistorico, int64_t idItemNota)
{
    GravaCodigosCredito("korvo_ven.item_saida_produto", codigoDoc, codigoApuracao, idHistorico, idItemNota);
    GravaCodigosCredito("korvo_mat.item_nota_servico", codigoDoc, codigoApuracao, idHistorico, idItemNota);
    AtualizaLinhasMarcadas("S", false);
}

void TF_ApuracaoIcmsIPIDetalhe::AtualizaCreditoPresumidoEntrada(const std::string& codigoDoc,
                                                                const std::string& codigoApuracao,
                                                                const Variant& idHistorico, int64_t idItemNota)
{
    // an entry without a purchase item keeps its codes on the fiscal item
    if (GravaCodigosCredito("korvo_mat.item_entrada", codigoDoc, codigoApuracao, idHistorico, idItemNota) == 0)
        GravaCodigosCredito("korvo_nfe.item_nota", codigoDoc, codigoApuracao, idHistorico, idItemNota);
    // The checked entry rows are then refreshed with the values now in the database.
    AtualizaLinhasMarcadas("E", false);
}

// Like AtualizaCreditoPresumidoSaida but only for the desonerated code; the refresh copies only
// that column.
void TF_ApuracaoIcmsIPIDetalhe::AtualizaAjusteDesoneradoSaida(const std::string& codigo, int64_t idItemNota)
{
    GravaCodigoDesonerado("korvo_ven.item_saida_produto", codigo, idItemNota);
    GravaCodigoDesonerado("korvo_mat.item_nota_servico", codigo, idItemNota);
    AtualizaLinhasMarcadas("S", true);
}

void TF_ApuracaoIcmsIPIDetalhe::AtualizaAjusteDesoneradoEntrada(const std::string& codigo, int64_t idItemNota)
{
    // Falls back to the fiscal item when no purchase item row changed.
    if (GravaCodigoDesonerado("korvo_mat.item_entrada", codigo, idItemNota) == 0)
        GravaCodigoDesonerado("korvo_nfe.item_nota", codigo, idItemNota);
    AtualizaLinhasMarcadas("E", true);
}

// Fills the seven outputs from the fiscal item; for an id of 0 or below, or an item with no row,
// they keep what the caller passed, which in AtualizaLinhasMarcadas are nulls.
void TF_ApuracaoIcmsIPIDetalhe::BuscaDadosAlterados(int64_t p_idnota, Variant& vCodAjusteDoc, Variant& vCodAjusteApuracao,
                                                    Variant& vCodAjusteDesoneracao, Variant& vHistorico,
                                                    Variant& vAliquota, Variant& vValor, Variant& vBase)
{
    if (p_idnota <= 0) return;
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT i.cod_ajuste_credito_presumido, i.cod_ajuste_presumido_apuracao, i.cod_ajuste_icms_desonerado,\n"
                    "       i.id_historico_cred_presumido, i.aliquota_credito_presumido, i.valor_credito_presumido,\n"
                    "       i.base_credito_presumido\n"
                    "  FROM korvo_nfe.item_nota i WHERE i.id_item_nota = :p_idnota");
    q.ParamByName("p_idnota").SetValue(Variant(static_cast<int64_t>(p_idnota)));
    q.Open();
    if (q.IsEmpty()) return;
    vCodAjusteDoc = q.Fields(0).Value();
    vCodAjusteApuracao = q.Fields(1).Value();
    vCodAjusteDesoneracao = q.Fields(2).Value();
    vHistorico = q.Fields(3).Value();
    vAliquota = q.Fields(4).Value();
    vValor = q.Fields(5).Value();
    vBase = q.Fields(6).Value();
}

// Walks every row whose check is exactly 1, reloads its values from the database, clears its check
// and posts it. atualizandoLinhas_ is set during the walk so each post's PostaLinhaNotas skips
// writing codes, and its previous value is restored on success and on error alike.
void TF_ApuracaoIcmsIPIDetalhe::AtualizaLinhasMarcadas(const std::string& tipo, bool somenteDesonerado)
{
    TQuery& q = tipo == "S" ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    if (!q.Active() || q.IsEmpty()) return;
    // Posts any pending edit first, so the rows read below hold their latest values.
    q.CheckBrowseMode();
    // RecNo counts from 1, which is why rows are visited with MoveTo(r + 1); the position is
    // restored only when more than one row exists and it still lies between 1 and RowCount.
    int marcador = q.RecNo();
    bool antes = atualizandoLinhas_;
    atualizandoLinhas_ = true;
    try {
        int selecionado = q.FieldByName("SELECIONADO").Index();
        int idItem = q.FieldByName("ID_ITEM_NOTA").Index();
        for (int r = 0; r < q.RowCount(); ++r) {
            if (q.Cell(r, selecionado).IsNull() || q.Cell(r, selecionado).AsInteger() != 1) continue;
            int64_t id = q.Cell(r, idItem).AsInt64();
            Variant doc, apuracao, desonerado, historico, aliquota, valor, base;
            BuscaDadosAlterados(id, doc, apuracao, desonerado, historico, aliquota, valor, base);
            q.MoveTo(r + 1);
            q.Edit();
            q.FieldByName("SELECIONADO").SetValue(Variant(0));
            if (somenteDesonerado) {
                q.FieldByName("COD_AJUSTE_ICMS_DESONERADO").SetValue(desonerado);
            } else {
                q.FieldByName("COD_AJUSTE_CREDITO_PRESUMIDO").SetValue(doc);
                q.FieldByName("COD_AJUSTE_PRESUMIDO_APURACAO").SetValue(apuracao);
                q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").SetValue(historico);
                q.FieldByName("ALIQUOTA_CREDITO_PRESUMIDO").SetValue(aliquota);
                q.FieldByName("VALOR_CREDITO_PRESUMIDO").SetValue(valor);
                q.FieldByName("BASE_CREDITO_PRESUMIDO").SetValue(base);
                Variant descricao;
                // The description is looked up only for a positive history id; any other case
                // writes an empty string.
                if (!historico.IsNull() && historico.AsInt64() > 0)
                    descricao = BuscaValor("korvo_fis.historico_icms", "descricao", "id_historico_icms", "", historico);
                q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").SetValue(descricao.IsNull() ? Variant("") : descricao);
            }
            q.Post();
        }
    } catch (...) {
        atualizandoLinhas_ = antes;
        throw;
    }
    atualizandoLinhas_ = antes;
    if (q.RowCount() > 1 && marcador >= 1 && marcador <= q.RowCount()) q.MoveTo(marcador);
}

void TF_ApuracaoIcmsIPIDetalhe::HistoricoCreditoPresumidoButtonClick(const std::string& grade)
{
    // "S" picks the exit query; any other text picks the entry query.
    TQuery& q = grade == "S" ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open(kPesquisaHistoricoIcmsSql, 1, 2, 1, pgStyle::pgWordSearch, "");
    // A cancelled search changes nothing.
    if (v.IsNull()) return;
    if (!q.Editing()) q.Edit();
    q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").SetValue(v);
    Variant descricao = BuscaValor("korvo_fis.historico_icms", "descricao", "id_historico_icms", "", v);
    q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").SetValue(descricao);
    // a history picked in the search is written like a typed one
    CodigosAlterados = true;
}

// Blank text clears the history and its description. A row not editing, or text equal to the
// current history, is accepted as it is. Otherwise the text must be digits only and match a
// history: "12a" or "-5" is refused without a query, since the SQL casts it to numeric. A refusal
// warns, empties the description, returns to the history column and calls Abort(); a match writes
// the description and returns the trimmed text.
void TF_ApuracaoIcmsIPIDetalhe::HistoricoCreditoPresumidoValidate(const std::string& grade, std::string& valor)
{
    TQuery& q = grade == "S" ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    TDBGrid* grid = grade == "S" ? cxGrid1 : cxGrid4;
    std::string texto = Trim(valor);
    if (texto.empty()) {
        if (!q.Editing()) q.Edit();
        q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").Clear();
        q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").SetValue(Variant(""));
        return;
    }
    if (!q.Editing()) return;
    // retyping the history the row already has keeps it
    if (texto == q.FieldByName("ID_HISTORICO_CRED_PRESUMIDO").AsString()) return;
    TQuery h("Data_Base");
    h.SQL().SetText("SELECT h.descricao FROM korvo_fis.historico_icms h WHERE h.id_historico_icms = CAST(:id_historico_icms AS numeric)");
    h.ParamByName("id_historico_icms").SetValue(Variant(texto));
    bool numero = !texto.empty() && texto.find_first_not_of("0123456789") == std::string::npos;
    if (numero) h.Open();
    if (!numero || h.IsEmpty()) {
        MessageDlg("Código Histórico " + texto + " inválido ou não cadastrado.", TMsgDlgType::Warning, mbOK);
        q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").SetValue(Variant(""));
        grid->setFocus();
        if (const TColumn* c = grid->ColumnByField("ID_HISTORICO_CRED_PRESUMIDO"))
            grid->SetSelectedIndex(static_cast<int>(c - grid->Columns().data()));
        Abort();
    }
    q.FieldByName("DESCRICAO_HIST_CRED_PRESUMIDO").SetValue(h.Fields(0).Value());
    valor = texto;
}

// Mode 0 sets unmarked rows to 1, mode 1 sets marked rows to 0, mode 2 flips every row, a null
// counting as 0; rows null, 1, 0 under mode 2 become 1, 0, 1. Only changed rows are posted, each
// writing the same value to CONFERIDO_ICMS, and CodigosAlterados is cleared so those posts write
// no codes. The wait panel is hidden on success and on error.
void TF_ApuracaoIcmsIPIDetalhe::MarcaDocumentos(int modo, const std::string& grade)
{
    TQuery& q = grade == "S" ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    if (!q.Active()) return;
    q.CheckBrowseMode();
    int total = q.RowCount();
    CodigosAlterados = false;
    pnlAguarde->move(pnlAguarde->x(), 203);
    lblAtual->setText("0");
    lblTotal->setText(QString::number(total));
    prgRegistros->setRange(0, total);
    prgRegistros->setValue(0);
    pnlAguarde->show();
    try {
        int selecionado = q.FieldByName("SELECIONADO").Index();
        for (int r = 0; r < total; ++r) {
            const Variant& v = q.Cell(r, selecionado);
            int atual = v.IsNull() ? 0 : v.AsInteger();
            int novo = atual;
            if (modo == 0 && atual == 0) novo = 1;
            else if (modo == 1 && atual == 1) novo = 0;
            else if (modo == 2) novo = atual != 0 ? 0 : 1;
            if (novo != atual) {
                q.MoveTo(r + 1);
                q.Edit();
                q.FieldByName("SELECIONADO").SetValue(Variant(novo));
                q.FieldByName("CONFERIDO_ICMS").SetValue(Variant(novo));
                q.Post();
            }
            lblAtual->setText(QString::number(r + 1));
            prgRegistros->setValue(r + 1);
            // Lets the progress label and bar repaint between rows.
            Application().ProcessMessages();
        }
    } catch (...) {
        pnlAguarde->hide();
        throw;
    }
    pnlAguarde->hide();
}

// Clears IN list 99 first, even when the query is closed and 0 is returned, then adds the item id
// of each row whose check is exactly 1 and returns how many were added.
int TF_ApuracaoIcmsIPIDetalhe::ListaItensSelecionados(const std::string& grade)
{
    TQuery& q = grade == "S" ? Q_NotaSaidaICMS : Q_NotaEntradaICMS;
    LimpaClausulaIN(99);
    if (!q.Active()) return 0;
    q.CheckBrowseMode();
    int selecionado = q.FieldByName("SELECIONADO").Index();
    int idItem = q.FieldByName("ID_ITEM_NOTA").Index();
    int n = 0;
    for (int r = 0; r < q.RowCount(); ++r) {
        const Variant& v = q.Cell(r, selecionado);
        if (v.IsNull() || v.AsInteger() != 1) continue;
        InsereClausulaIN(99, Variant(static_cast<double>(q.Cell(r, idItem).AsInt64())));
        ++n;
    }
    return n;
}

// With no exit row checked the user is warned and Abort() is called. CodigosAlterados is cleared
// before the dialog, which gets the note kind through V_TipoNota; the dialog is deleted once it
// closes.
void TF_ApuracaoIcmsIPIDetalhe::SpdB_CreditoPresumido_DebitoClick()
{
    if (ListaItensSelecionados("S") == 0) {
        MessageDlg("Não foi selecionado Notas Saídas.", TMsgDlgType::Warning, mbOK);
        Abort();
    }
    CodigosAlterados = false;
    auto* dialogo = new TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito(this);
    dialogo->V_TipoNota = "S";
    dialogo->ShowModal();
    delete dialogo;
}

// Same as the debit button, for entry rows with kind "E".
void TF_ApuracaoIcmsIPIDetalhe::SpdB_CreditoPresumido_CreditoClick()
{
    if (ListaItensSelecionados("E") == 0) {
        MessageDlg("Não foi selecionado Notas Entradas.", TMsgDlgType::Warning, mbOK);
        Abort();
    }
    CodigosAlterados = false;
    auto* dialogo = new TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito(this);
    dialogo->V_TipoNota = "E";
    dialogo->ShowModal();
    delete dialogo;
}

// True when the company's C197 or D197 CAT 66 flag is exactly 1; a null flag counts as 0 and a
// missing company gives false.
bool TF_ApuracaoIcmsIPIDetalhe::UsaPortariaCAT66(const Variant& codigoEmpresa)
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT COALESCE(e.gera_registro_c197_pcat66, 0), COALESCE(e.gera_registro_d197_pcat66, 0)\n"
                    "  FROM korvo_fis.empresa e WHERE e.codigo_empresa = :codigo_empresa");
    q.ParamByName("codigo_empresa").SetValue(codigoEmpresa);
    q.Open();
    return !q.IsEmpty() && (q.Fields(0).AsInteger() == 1 || q.Fields(1).AsInteger() == 1);
}

// A pending edit of the period row is saved first. After the database function runs, with
// consolidation by CNPJ set to 1, the row is put back in edit through Altera whenever it is not
// editing, on success and on error alike, even if it was not editing before the call.
void TF_ApuracaoIcmsIPIDetalhe::AtualizarPortariaCAT66(const Variant& P_CodigoEmpresa, const Variant& P_IdCodigoApuracaoICMS,
                                                       const Variant& P_DataInicial, const Variant& P_DataFinal,
                                                       const std::string& P_TipoNota)
{
    TQuery& m = Lista->MainTable;
    if (m.Editing()) Grava();
    try {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT pkg_apuracao_icms.ATUALIZA_PORTARIA_CAT66(:P_CODIGO_EMPRESA, :P_ID_APURACAO_ICMS,\n"
                        "       :P_DATA_INICIAL, :P_DATA_FINAL, :P_CONSOLIDAR_EMPRESA_CNPJ, :P_TIPO_NOTA)");
        q.ParamByName("P_CODIGO_EMPRESA").SetValue(P_CodigoEmpresa);
        q.ParamByName("P_ID_APURACAO_ICMS").SetValue(P_IdCodigoApuracaoICMS);
        q.ParamByName("P_DATA_INICIAL").SetValue(Variant(P_DataInicial.AsDateTime()));
        q.ParamByName("P_DATA_FINAL").SetValue(Variant(P_DataFinal.AsDateTime()));
        q.ParamByName("P_CONSOLIDAR_EMPRESA_CNPJ").SetValue(Variant(1));
        q.ParamByName("P_TIPO_NOTA").SetValue(Variant(P_TipoNota));
        q.Open();
    } catch (...) {
        if (!m.Editing()) Altera();
        throw;
    }
    if (!m.Editing()) Altera();
}

// The divergence query opens on first use, with the label shown and a 300 ms pause. When it has
// rows but no adjustment at all, exite_c197_d197 being 0, the adjustments are generated by
// AtualizarPortariaCAT66 and both queries reopen. An empty result generates nothing; otherwise the
// adjustments open only if closed.
void TF_ApuracaoIcmsIPIDetalhe::PortariaCAT(const std::string& tipo)
{
    bool saida = tipo == "S";
    QLabel* rotulo = saida ? Lbl_DebitoProcessamentoCAT : Lbl_CreditoProcessamentoCAT;
    TQuery& cat = saida ? Qr_DebitoPortariaCAT : Qr_CreditoPortariaCAT;
    TQuery& ajustes = saida ? Qr_DebitoPortariaC197D197 : Qr_CreditoPortariaC197D197;
    rotulo->hide();
    if (!cat.Active()) {
        rotulo->show();
        rotulo->repaint();
        Application().ProcessMessages();
        QThread::msleep(300);
        cat.Open();
    }
    if (!cat.IsEmpty() && cat.FieldByName("EXITE_C197_D197").AsInteger() == 0) {
        cat.Close();
        AtualizarPortariaCAT66(Campo("CODIGO_EMPRESA").Value(), Campo("ID_APURACAO_ICMS").Value(),
                               Campo("DATA_INICIAL").Value(), Campo("DATA_FINAL").Value(), tipo);
        cat.Open();
        ajustes.Close();
        if (!cat.IsEmpty()) ajustes.Open();
    } else if (!cat.IsEmpty() && !ajustes.Active()) {
        ajustes.Open();
    }
    rotulo->hide();
}

// Only the CAT page of the debit tabs triggers the ordinance work, with kind "S".
void TF_ApuracaoIcmsIPIDetalhe::pgDebitosChange()
{
    if (pgDebitos->ActivePage() == TabS_DebitoPortariaCAT) PortariaCAT("S");
}

// Only the CAT page of the credit tabs triggers it, with kind "E".
void TF_ApuracaoIcmsIPIDetalhe::PageControlEntradasChange()
{
    if (PageControlEntradas->ActivePage() == TabS_CreditoPortariaCAT) PortariaCAT("E");
}

// Modal window, deleted once it closes.
void TF_ApuracaoIcmsIPIDetalhe::btnVisualizarDocInconsistenciasClick()
{
    auto* janela = new TF_Documentos_Inconsistentes(this);
    janela->ShowModal();
    delete janela;
}

} // namespace korvo

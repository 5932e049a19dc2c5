#pragma once
#include "db/Query.h"

#include <cstdint>

// SQL fragments shared by the record queries of blocks 0 and C, as string
// literals so that every query stays one constant text.

// The companies of the file (key 20).
#define EFD_EMPRESAS " IN (SELECT numero FROM korvo.clausula_in WHERE chave = 20) "

// An amount with two decimals and a comma, and one with n decimals: the
// numeric text of the rounded value, which keeps its scale and has no width
// to overflow (a mask prints '#'); a null stays an empty field.
#define EFD_DECIMAIS(x, n) "replace(CAST(round(CAST(" x " AS numeric), " n ") AS varchar), '.', ',')"
#define EFD_VALOR(x) EFD_DECIMAIS(x, "2")
#define EFD_QTD3(x) EFD_DECIMAIS(x, "3")
#define EFD_QTD4(x) EFD_DECIMAIS(x, "4")
#define EFD_QTD5(x) EFD_DECIMAIS(x, "5")
#define EFD_DATA(x) "to_char(" x ", 'DDMMYYYY')"

// Day of a document row: inputs by the later of entry and issue date.
#define EFD_DIA_ENTRADA(v) "CAST(GREATEST(" v ".data_saida_entrada, " v ".data_emissao) AS date)"
#define EFD_DIA_SAIDA(v) "CAST(" v ".data_emissao AS date)"
#define EFD_NO_PERIODO " BETWEEN :data_inicial AND :data_final "

// Void situations (cancelled, cancelled late, denied, voided numbering).
#define EFD_NAO_VOID(v) " " v ".cod_sit NOT IN ('02', '03', '04', '05') "

// The document issuer as the layout codes it: 0 own issue, 1 third party.
#define EFD_IND_EMIT(v) "CASE " v ".emitente WHEN 'P' THEN '0' WHEN 'T' THEN '1' ELSE " v ".emitente END"

// Item code of an input item (its material's main product, else "M" and
// the material) and of an output item (its product).
#define EFD_COD_ITEM_ENTRADA(v, p) "COALESCE(" p ".codigo_produto, " v ".codigo_produto, 'M' || " v ".codigo_material::text)"
#define EFD_COD_ITEM_SAIDA(v) "COALESCE(" v ".codigo_produto, 'M' || " v ".codigo_material::text)"

// The material an input item stands for: a cattle item's is the receiving
// material of its species, any other item's its own.
#define EFD_MATERIAL_RECEBIMENTO(v) \
    "(SELECT ea.codigo_material_recebimento FROM korvo_pec.item_especie_nota ien" \
    " JOIN korvo_pec.especie_abate ea ON ea.codigo_especie = ien.codigo_especie" \
    " WHERE ien.id_item_nota = " v ".id_item_nota)"
#define EFD_MATERIAL_ENTRADA(v) "COALESCE(" EFD_MATERIAL_RECEBIMENTO(v) ", " v ".codigo_material)"

// The month's item rows as block 0's code lists take them: one session
// table per database session, filled once per run (Q_CodigosMes) with the
// distinct tuples of each list's columns, each tuple with the conditions of
// the sources that take it. Its row kinds (column lista): 'I' items, units
// and conversions; 'N' the CFOPs of natures; 'P' participants and ICMS-ST
// candidates; 'D' documents with observations; 'O' book observations.
#define EFD_CODIGOS_MES " pg_temp.efd_codigos_mes "

// The main product of an item's material.
#define EFD_PRODUTO_PRINCIPAL(v, p) \
    " LEFT JOIN korvo_ven.produto " p " ON " p ".codigo_material = " v ".codigo_material AND " p ".principal = 1 " \
    "AND " p ".codigo_produto = (SELECT min(pp.codigo_produto) FROM korvo_ven.produto pp " \
    "WHERE pp.codigo_material = " v ".codigo_material AND pp.principal = 1) "

// Six-digit information code from the last six digits of an id.
#define EFD_COD_INF(x) "to_char(mod(" x ", 1000000), 'FM000000')"
// COD_INF of a document v with free-text observations: the code 0450
// declares for them (its book observation is a 0460 code, which C195 and
// D195 name); blank without them.
#define EFD_COD_INF_DOCUMENTO(v) \
    "CASE WHEN NULLIF(btrim(" v ".observacoes), '') IS NOT NULL THEN " EFD_COD_INF(v ".id_nota_fiscal") " ELSE ' ' END"
// A free text on one line, cut to n.
#define EFD_TEXTO(x, n) "substr(btrim(translate(" x ", E'\\r\\n\\t', '   ')), 1, " n ")"

// Assets with a CIAP ledger row in the period and not written off before it.
#define EFD_BEM_CIAP(b) \
    " " b ".codigo_empresa" EFD_EMPRESAS \
    " AND (" b ".data_baixa IS NULL OR CAST(" b ".data_baixa AS date) >= :data_inicial)" \
    " AND EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap cc WHERE cc.id_bem = " b ".id_bem" \
    " AND CAST(cc.data_referencia AS date)" EFD_NO_PERIODO ") "

// Document rows of the period that write item records: inputs of the given
// records and outputs of the given records.
#define EFD_ITENS_ENTRADA(registros) \
    " v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd IN (" registros ") AND v.geraregistroitem = 1" \
    " AND " EFD_DIA_ENTRADA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v")
#define EFD_ITENS_SAIDA(registros) \
    " v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd IN (" registros ") AND v.geraregistroitem = 1" \
    " AND " EFD_DIA_SAIDA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v")
// Document rows of the period with C197 or D197 lines, with or without item
// records: inputs with a rate difference and electricity bills, with a book
// observation, and D100 documents with a book observation, of companies that
// write those lines. The _DO_DIA forms hold what sets those rows apart among
// the valid rows of the period's days of the file's companies.
#define EFD_AJUSTE_ENTRADA_DO_DIA \
    " v.id_observacao_livro IS NOT NULL AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')" \
    " AND (EXISTS (SELECT 1 FROM korvo_fis.empresa ea" \
    " WHERE ea.codigo_empresa = v.codigo_empresa AND ((v.registro_efd = 'C100' AND ea.gerar_registro_c197 = 1" \
    " AND v.aliquota_icms_diferencial > 0) OR (v.registro_efd = 'D100' AND ea.gerar_registro_d197 = 1)))" \
    " OR (v.registro_efd = 'C100' AND EXISTS (SELECT 1 FROM korvo_mat.categoria_nota_entrada ca" \
    " WHERE ca.sequencial_categoria_entrada = v.categoria AND ca.nota_energia_eletrica = 1)))"
#define EFD_AJUSTE_SAIDA_DO_DIA \
    " v.id_observacao_livro IS NOT NULL AND EXISTS (SELECT 1 FROM korvo_fis.empresa ea" \
    " WHERE ea.codigo_empresa = v.codigo_empresa AND ((v.registro_efd = 'D100' AND ea.gerar_registro_d197 = 1)" \
    " OR (v.registro_efd = 'C100' AND ea.gerar_registro_c197 = 1 AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota fi" \
    " WHERE fi.id_item_nota = v.id_item_nota AND fi.valor_fundersul > 0))))"
// Before "017" C197 and D197 have no lines of their own for electricity
// bills: an input row counts only where its rate difference gives a C197 or
// D197 line (the company writes that record, the line has its adjustment code,
// given by `codigo`), an output row only where its Fundersul contribution
// does (D197 only under an order category), as those records select them.
#define EFD_AJUSTE_ENTRADA_ANTERIOR_DO_DIA(codigo) \
    " v.id_observacao_livro IS NOT NULL AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G')" \
    " AND v.registro_efd IN ('C100', 'D100') AND v.aliquota_icms_diferencial > 0" \
    " AND EXISTS (SELECT 1 FROM korvo_fis.empresa ea WHERE ea.codigo_empresa = v.codigo_empresa" \
    " AND CASE v.registro_efd WHEN 'C100' THEN ea.gerar_registro_c197 ELSE ea.gerar_registro_d197 END = 1)" \
    " AND " codigo " IS NOT NULL"
// The adjustment code of a rate difference: from "016" the document's own first.
#define EFD_CODIGO_DIFAL_CATEGORIA \
    "(SELECT ca.codigo_ajuste_dif_aliquota FROM korvo_mat.categoria_nota_entrada ca" \
    " WHERE ca.sequencial_categoria_entrada = v.categoria)"
#define EFD_CODIGO_DIFAL_DOCUMENTO "COALESCE(NULLIF(btrim(v.cod_ajuste_difal), ''), " EFD_CODIGO_DIFAL_CATEGORIA ")"
#define EFD_AJUSTE_SAIDA_ANTERIOR_DO_DIA \
    " v.id_observacao_livro IS NOT NULL AND CAST(v.data_emissao AS date) >= DATE '2019-03-01'" \
    " AND (v.registro_efd = 'C100' OR (v.registro_efd = 'D100'" \
    " AND EXISTS (SELECT 1 FROM korvo_ven.categoria_pedido cpa WHERE cpa.categoria = v.categoria)))" \
    " AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota fi WHERE fi.id_item_nota = v.id_item_nota AND fi.valor_fundersul > 0)"
// The same with the period's days, validity and companies.
#define EFD_AJUSTE_ENTRADA_NO_PERIODO(doDia) \
    " v.codigo_empresa" EFD_EMPRESAS " AND " EFD_DIA_ENTRADA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v") " AND" doDia
#define EFD_AJUSTE_SAIDA_NO_PERIODO(doDia) \
    " v.codigo_empresa" EFD_EMPRESAS " AND " EFD_DIA_SAIDA("v") EFD_NO_PERIODO " AND" EFD_NAO_VOID("v") " AND" doDia
#define EFD_ITENS_AJUSTE_ENTRADA EFD_AJUSTE_ENTRADA_NO_PERIODO(EFD_AJUSTE_ENTRADA_DO_DIA)
#define EFD_ITENS_AJUSTE_SAIDA EFD_AJUSTE_SAIDA_NO_PERIODO(EFD_AJUSTE_SAIDA_DO_DIA)
#define EFD_ITENS_AJUSTE_ENTRADA_ANTERIOR(codigo) EFD_AJUSTE_ENTRADA_NO_PERIODO(EFD_AJUSTE_ENTRADA_ANTERIOR_DO_DIA(codigo))
#define EFD_ITENS_AJUSTE_SAIDA_ANTERIOR EFD_AJUSTE_SAIDA_NO_PERIODO(EFD_AJUSTE_SAIDA_ANTERIOR_DO_DIA)
// The month's item rows, inputs and outputs, read once for a list that takes
// codes from both: a condition that each input or output condition of the
// period implies, on the issue date itself so that the read is bounded.
#define EFD_MES_ITENS(v) \
    " " v ".codigo_empresa" EFD_EMPRESAS " AND ((" v ".tipo_nota = 'E' AND " v ".data_emissao < CAST(:data_final AS date) + 1)" \
    " OR (" v ".tipo_nota = 'S' AND " v ".data_emissao >= CAST(:data_inicial AS date)" \
    " AND " v ".data_emissao < CAST(:data_final AS date) + 1)) "
// A row of a document of the period of the given records: inputs by the day
// of entry, outputs by the day of issue and not of model 65.
#define EFD_DOC_DO_MES(registros) \
    " v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd IN (" registros ") AND" EFD_NAO_VOID("v") \
    " AND ((v.tipo_nota = 'E' AND " EFD_DIA_ENTRADA("v") EFD_NO_PERIODO ")" \
    " OR (v.tipo_nota = 'S' AND v.modelo <> '65' AND " EFD_DIA_SAIDA("v") EFD_NO_PERIODO ")) "

// An input C500 has no item lines (C510 belongs to outputs), so its items name no code of block 0.
#define EFD_REG_ITENS_ENTRADA "'C100', 'C400', 'D500'"
#define EFD_REG_ITENS_SAIDA "'C100', 'C400', 'C500', 'D100', 'D500'"

namespace korvo {

// A query that runs once per parent row keeps one server-side statement.
inline void AbrePreparada(TQuery& q)
{
    if (!q.Prepared()) q.Prepare();
    q.Open();
}

// Opens a child query for one parent id.
inline TQuery& AbreFilho(TQuery& q, const char* parametro, double id)
{
    q.Close();
    q.ParamByName(parametro).SetLargeInt(static_cast<int64_t>(id));
    AbrePreparada(q);
    return q;
}

} // namespace korvo

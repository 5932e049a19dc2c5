/*
 * Builds the PGVAT file of one company and period, a text of bar-separated records in blocks 0, 5
 * and 9. SQL builders feed the record table, which TGeracaoPGVAT::Executa walks in file order,
 * writing lines and keeping counts. Counts per record go through key 2 of korvo.clausula_in and
 * come back as the 9900 lines, while key 7 collects the participants that fail a check.
 * TGeradorPGVAT::Executar wraps the run in a transaction and a destination file, and reads the
 * closed file back before it is put in place.
 */
#include "declarations/engine/U_GeradorPGVAT.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "declarations/engine/U_Declarante.h"
#include "declarations/engine/U_FormatosDeclaracao.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"
#include "frame/dados/U_Cadastro.h"
#include "frame/dados/U_ConferenciaArquivo.h"
#include "frame/dados/U_FormatosSql.h"
#include "frame/dados/U_FuncoesExportacao.h"
#include "frame/dados/U_RotinasBanco.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace korvo {

namespace {

// Documents of the company group in the period.
const char* const kGrupo = "v.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))";
// Entries belong to the period by their entry date, while exits go by their issue date. The record
// filter is part of the entry condition itself; the exit condition has none, so each exit query
// adds its own list, and the lists differ.
const std::string kEntradasPeriodo = sql::NoPeriodoSemiAberto("v.data_saida_entrada") +
                                     "\n    AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')";
const std::string kSaidasPeriodo = sql::NoPeriodoSemiAberto("v.data_emissao");

// The joins to cep and cidade give no column: they are there so that a company whose CEP is not
// registered, or has no city, returns no row, which Executa reports through ExigeLinha. The
// purpose code is padded to two digits, so 1 becomes '01'. The CNPJ is blank unless the person
// type is 'J'.
const char* const kSql0000 = R"(SELECT /*PRG# PGVAT*/ '0000' AS reg, 'PRODCRED' AS prodcred, '01' AS cod_ver,
       lpad(CAST(CAST(:codigo_finalidade AS integer) AS text), 2, '0') AS cod_fin,
       to_char(a.data_inicial, 'MMYYYY') AS periodo,
       substr(e.razao_social, 1, 100) AS nome_produtor,
       CASE WHEN e.tipo_pessoa = 'J' THEN COALESCE(NULLIF(translate(e.cgc, '.-/', ''), ''), ' ') ELSE ' ' END AS cnpj,
       COALESCE(NULLIF(translate(e.inscricao_estadual, '.-/', ''), ''), ' ') AS ie
  FROM korvo_fis.apuracao_icms a
  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa
  JOIN korvo_fin.cep c ON c.cep = replace(e.cep, '-', '')
  JOIN korvo_fin.cidade ci ON ci.id_cidade = c.id_cidade
 WHERE a.id_apuracao_icms = :id_apuracao_icms)";

// The participant columns of one document row. The entity kind also marks
// customers and suppliers, so the person type alone says CNPJ or CPF, as it
// does for the registration and the record's type. branco is the text of a
// blank value (the fixed assets' participants have empty ones).
std::string ColunasParticipante(const std::string& branco)
{
    // translate with an empty third argument drops the punctuation, so '123.456-7' becomes
    // '1234567'. A missing country falls back to 1058, padded to '01058'. The registration is kept
    // for person type 'J' alone, and 'ISENTO' or an empty one becomes the blank text. END is
    // quoted because it is a reserved word in SQL. The text leans on the aliases e, cl and v,
    // which Participantes supplies.
    return R"(e.codigo_entidade AS cod_part_num, CAST(e.codigo_entidade AS text) AS cod_part,
        e.id_entidade,
        substr(btrim(e.nome), 1, 100) AS nome,
        lpad(CAST(COALESCE(e.codigo_pais, 1058) AS text), 5, '0') AS cod_pais,
        CASE WHEN COALESCE(e.tipo_entidade, '') <> 'E' AND e.tipo_pessoa = 'J'
             THEN COALESCE(translate(e.cpf_cnpj, '.-/', ''), )" + branco + R"() ELSE )" + branco + R"( END AS cnpj,
        CASE WHEN COALESCE(e.tipo_entidade, '') <> 'E' AND e.tipo_pessoa <> 'J'
             THEN COALESCE(translate(e.cpf_cnpj, '.-/', ''), )" + branco + R"() ELSE )" + branco + R"( END AS cpf,
        CASE WHEN e.tipo_pessoa = 'J' AND upper(btrim(COALESCE(e.rg_inscricao, ''))) NOT IN ('ISENTO', '')
             THEN translate(e.rg_inscricao, '.-/', '') ELSE )" + branco + R"( END AS ie,
        CASE WHEN e.tipo_entidade = 'E' OR e.uf = 'EX' THEN )" + branco + R"( ELSE lpad(CAST(e.codigo_municipio AS text), 7, '0') END AS cod_mun,
        )" + branco + R"( AS suframa, btrim(e.endereco) AS "END", substr(btrim(e.numero), 1, 10) AS num,
        e.tipo_pessoa AS tipo, )" + branco + R"( AS compl, e.uf, v.origem, btrim(e.bairro) AS bairro,
        CAST(cl.codigo_cliente AS text) AS codigo_cliente, e.cep AS cep_dest, e.fone)";
}

// A participant's columns come from its documents' partner and origin: those
// pairs are taken once each, not once for every item of the month. fonte
// orders the sources of one participant: the documents' rows before the
// fixed assets'.
std::string Participantes(const std::string& origem, const std::string& filtro, int fonte, const std::string& branco)
{
    // The inner FROM must expose an alias v with id_entidade and origem, and the outer subquery
    // takes the name v again so that ColunasParticipante can read v.origem. The client join is a
    // left one, as a participant need not be a customer.
    return ColunasParticipante(branco) + ", " + std::to_string(fonte) + R"( AS fonte
   FROM (SELECT DISTINCT v.id_entidade, v.origem FROM )" + origem + R"(
          WHERE )" + filtro + R"() v
   JOIN korvo_ven.entidade e ON e.id_entidade = v.id_entidade
   LEFT JOIN korvo_fin.cliente cl ON cl.id_entidade = e.id_entidade)";
}

// The fixed assets (b) of the group with a CIAP ledger row dated in the
// period and not written off in it, with their entry items (v).
const std::string kAtivos = "korvo_fis.bem b JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = "
                            "b.sequencial_item_entrada JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota";
// The write-off test drops an asset written off inside the period and keeps one written off before
// or after it: for a run of May, a write-off in May excludes the asset and one in June does not.
// EXISTS keeps an asset with several ledger rows in the period from being repeated.
const std::string kAtivosDoPeriodo =
    "b.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))"
    " AND (b.data_baixa IS NULL OR NOT (" + sql::NoPeriodoSemiAberto("b.data_baixa") + "))"
    " AND EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap cc WHERE cc.id_bem = b.id_bem AND " +
    sql::NoPeriodoSemiAberto("cc.data_referencia") + ")";

// Gives one row per participant code. DISTINCT ON keeps the first row of each code in the ORDER
// BY, so a participant found both in a document (fonte 0) and in a fixed asset (fonte 1) is
// described by the document row. The ORDER BY must go on starting with cod_part_num, or PostgreSQL
// rejects the query. Exits leave out situations 02 to 05, entries just 02.
std::string SqlInscricao0150()
{
    return "SELECT DISTINCT ON (p.cod_part_num) '0150' AS reg, p.* FROM (\n SELECT " +
           Participantes("korvo_fis.v_nota_entrada_icms v",
                         std::string(kGrupo) + " AND " + kEntradasPeriodo + " AND v.cod_sit <> '02'", 0, "' '") +
           "\n UNION ALL\n SELECT " +
           Participantes("korvo_fis.v_nota_saida_icms v", std::string(kGrupo) + " AND " + kSaidasPeriodo +
                                                              R"( AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')
    AND v.cod_sit NOT IN ('02', '03', '04', '05'))", 0, "' '") +
           "\n UNION ALL\n SELECT " + Participantes(kAtivos, kAtivosDoPeriodo, 1, "''") +
           R"(
) p
 ORDER BY p.cod_part_num, p.fonte)";
}

// The 0150 query reads the staging table whole, with no filter by company or period, so it has to
// be emptied before each run's participants go in, or rows staged earlier would be declared too.
const char* const kSqlDeleteTable0150 = "DELETE FROM korvo_nfe.temp_inscricao_estadual_0150";

// The period's participants staged in one insert, each column one array.
const char* const kSqlIncluir0150 = R"(INSERT INTO korvo_nfe.temp_inscricao_estadual_0150
       (inscricao_estadual_dest, tipo_dest, id_entidade_dest, nome_dest, codigo_pais_dest, cnpj_dest, cpf_dest,
        codigo_municipio_dest, suframa_dest, logradouro_dest, numero_dest, bairro_dest, codigo_cliente, uf_dest, cep, fone)
SELECT * FROM unnest(CAST(:inscricao_estadual_dest AS text[]), CAST(:tipo_dest AS text[]),
       CAST(:id_entidade_dest AS text[]), CAST(:nome_dest AS text[]), CAST(:codigo_pais_dest AS text[]),
       CAST(:cnpj_dest AS text[]), CAST(:cpf_dest AS text[]), CAST(:codigo_municipio_dest AS text[]),
       CAST(:suframa_dest AS text[]), CAST(:logradouro_dest AS text[]), CAST(:numero_dest AS text[]),
       CAST(:bairro_dest AS text[]), CAST(:codigo_cliente AS text[]), CAST(:uf_dest AS text[]), CAST(:cep AS text[]),
       CAST(:fone AS text[])))";

// In spite of its name, id_entidade_dest holds the participant code that Participantes stages from
// cod_part. The CNPJ field carries the CPF when the type is not 'J', and a participant of UF 'EX'
// keeps just its code, name and country. ordem sorts the codes as numbers, 9 before 10; it is
// selected because DISTINCT demands it, and stands after the record's fourteen fields so that it
// is not written.
const char* const kSql0150 = R"(SELECT DISTINCT '0150' AS reg, t.id_entidade_dest AS cod_part, t.nome_dest AS nome,
       t.codigo_pais_dest AS cod_pais,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' WHEN t.tipo_dest = 'J' THEN t.cnpj_dest ELSE t.cpf_dest END AS cnpj,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.inscricao_estadual_dest END AS ie,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.uf_dest END AS uf,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.cep END AS cep,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.logradouro_dest END AS "END",
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.numero_dest END AS num,
       ' ' AS compl,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.bairro_dest END AS bairro,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.codigo_municipio_dest END AS cod_mun,
       CASE WHEN t.uf_dest = 'EX' THEN ' ' ELSE t.fone END AS fone,
       CAST(korvo.so_numero(t.id_entidade_dest) AS numeric) AS ordem
  FROM korvo_nfe.temp_inscricao_estadual_0150 t
 ORDER BY ordem, cod_part)";

// Transport and communication services are declared without goods.
const char* const kCfopsServico = "('2356', '1356', '3356', '1306', '2306')";

// The item code by the item code rule, with or without the material fallback.
std::string CodMerc(bool fallback)
{
    // The flag has to be the same wherever one side's items are coded: Sql0300 and SqlItens both
    // pass true for entries and false for exits. Were they to differ, an item line could name a
    // code that the 0300 records do not hold.
    return std::string("pkg_pgvat.cod_merc(v.codigo_produto, v.codigo_material, ") + (fallback ? "true" : "false") + ")";
}

// The goods of one source: its items (alias v, of a document view) and their code.
std::string Item0300(const std::string& codMerc, const std::string& origem, const std::string& filtro)
{
    // Each source yields the same columns in the same order, as the UNION ALL in Sql0300 needs.
    // The joins are left ones, so an item without a material, main product or classification stays
    // in the list with nulls, which the later COALESCEs resolve. trunc takes the decimals off a
    // CFOP, so 5102.01 becomes '5102'.
    return " SELECT " + codMerc + R"( AS cod_merc, lpad(CAST(trunc(v.cfop) AS text), 4, '0') AS cfop,
        v.codigo_material, v.ncm, v.descricao, v.unidade_medida, m.nome AS nome_material,
        m.unidade_medida AS unidade_material, m.tipo_item_efd, p.descricao AS descricao_produto,
        p.codigo_produto AS produto_principal, cp.ncm AS ncm_produto, cm.ncm AS ncm_material
   FROM )" + origem + R"(
   LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material
   LEFT JOIN korvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1
   LEFT JOIN korvo_fis.classificacao_fiscal cp ON cp.id_classificacao_fiscal = p.id_classificacao_fiscal
   LEFT JOIN korvo_fis.classificacao_fiscal cm ON cm.id_classificacao_fiscal = m.id_classificacao_fiscal
  WHERE )" + filtro;
}

// A side's items read by the list of its period's documents of the group.
std::string DocumentosDoPeriodo(const char* tipo, const char* data)
{
    // The date column passed in must be the one the side's own period condition uses,
    // data_saida_entrada for entries and data_emissao for exits. With the other date, items whose
    // two dates fall in different periods would drop out of the result.
    return declaracao::NosDocumentos("v.id_nota_fiscal", std::string("nf_mes.tipo_nota = '") + tipo +
                                                             "' AND nf_mes.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA)) AND " +
                                                             sql::NoPeriodoSemiAberto(std::string("nf_mes.") + data));
}

// Joins four sources into one goods table: entry items, exit items, exports by bill of lading and
// fixed assets. Exits here also take C400, which the 5400 and 5440 queries do not select. The code
// columns are built differently per source, so the duplicates are removed afterwards, on the
// finished code.
std::string Sql0300()
{
    const std::string saidas = std::string(kSaidasPeriodo) + " AND " + DocumentosDoPeriodo("S", "data_emissao") +
                               " AND v.registro_efd IN ('C100', 'C400', 'C500', 'D100', 'D500') AND v.cod_sit <> '02'";
    const std::string entradas = std::string(kEntradasPeriodo) + " AND " + DocumentosDoPeriodo("E", "data_saida_entrada") +
                                 " AND v.cod_sit <> '02'";
    // Exports: the exit items of the period's documents loaded for an invoice
    // whose bill of lading is dated in the period, their code as stored.
    const std::string exportacoes = std::string(kGrupo) + " AND " + kSaidasPeriodo +
                                    " AND v.cod_sit NOT IN ('02', '03', '04', '05') AND" +
                                    sql::DocumentoDeContainer("v", "nfk.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA)) AND " +
                                                                       sql::NoPeriodoSemiAberto("ii.data_bl")) +
                                    "AND " + sql::NoPeriodoSemiAberto("i.data_bl");
    // One row per code survives, the one with the lowest CFOP: a code seen under 1102 and 5102 is
    // described by the 1102 row. The NCM is the first filled one of item, main product and
    // material. Without an NCM, a goods type outside the listed ones gets 'I' plus the material
    // code, so material 4711 of type '04' gives 'I4711'; otherwise the digits are padded to eight,
    // 1012100 becoming '01012100'. Service CFOPs get a fixed description and empty NCM and unit.
    return "WITH i AS (\n" +
           Item0300(CodMerc(true), "korvo_fis.v_nota_entrada_icms v", std::string(kGrupo) + " AND " + entradas) +
           "\n UNION ALL\n" +
           Item0300(CodMerc(false), "korvo_fis.v_nota_saida_icms v", std::string(kGrupo) + " AND " + saidas) +
           "\n UNION ALL\n" +
           Item0300("v.codigo_produto", "korvo_ven.invoice i" + sql::ItensDaExportacao("v"), exportacoes) +
           "\n UNION ALL\n" + Item0300(CodMerc(true), kAtivos, kAtivosDoPeriodo) + R"(
), f AS (
 SELECT DISTINCT ON (i.cod_merc) i.*,
        COALESCE(NULLIF(i.ncm, ''), NULLIF(i.ncm_produto, ''), NULLIF(i.ncm_material, '')) AS ncm_item,
        COALESCE(NULLIF(i.tipo_item_efd, ''), CASE WHEN i.produto_principal IS NULL THEN '07' ELSE '04' END) AS tipo
   FROM i
  WHERE i.cod_merc <> ''
  ORDER BY i.cod_merc, i.cfop
)
SELECT '0300' AS reg, f.cod_merc,
       CASE WHEN f.cfop IN )" + kCfopsServico + R"( THEN ''
            ELSE COALESCE(btrim(korvo.retira_espacos(replace(substr(
                 CASE WHEN f.ncm_item IS NULL AND f.tipo NOT IN ('07', '08', '09', '10', '99')
                      THEN 'I' || COALESCE(CAST(f.codigo_material AS text), korvo.tira_acento(f.descricao))
                      ELSE lpad(COALESCE(korvo.so_numero(f.ncm_item), ''), 8, '0') END, 1, 8), '.', ''))), '') END AS cod_ncm,
       CASE WHEN f.cfop IN ('2356', '1356', '3356') THEN 'SERVIÇO DE TRANSPORTE'
            WHEN f.cfop IN ('1306', '2306') THEN 'SERVIÇO DE COMUNICAÇÃO'
            ELSE COALESCE(btrim(substr(translate(korvo.tira_acento(COALESCE(f.descricao_produto, f.nome_material, f.descricao)),
                                                 E'\r\n\t', ''), 1, 250)), '') END AS descricao,
       CASE WHEN f.cfop IN )" + kCfopsServico + R"( THEN ''
            ELSE COALESCE(btrim(substr(korvo.retira_espacos(COALESCE(f.unidade_material, f.unidade_medida)), 1, 6)), '') END AS unidade
  FROM f
 ORDER BY f.cod_merc)";
}

// The indicator is the reverse of the parameter: tem_movimento 1 writes '0' for a block with data,
// and 0 writes '1'. One text serves 0001, 5001 and 9001, whose code comes in as a parameter.
const char* const kSqlMovimento = R"(SELECT CAST(:registro AS text) AS reg,
       CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END AS ind_mov)";

// The documents of a direction; cancelled ones keep only their identification.
std::string SqlDocumentos(bool entrada)
{
    // Two lists, because situation 08 is treated halfway: it keeps its issue date and participant,
    // while its entry or exit date and its amounts are blanked as they are for 03, 04 and 05.
    const char* cancelado = "v.cod_sit IN ('02', '03', '04', '05')";
    const char* cancelado08 = "v.cod_sit IN ('02', '03', '04', '05', '08')";
    // The views have a row per item, so the document total, repeated on each, is taken with MAX
    // and the bases and taxes with SUM: two items of a 100,00 document with bases 60,00 and 40,00
    // give a total of 100,00 and a base of 100,00. The entry or exit date never precedes the issue
    // date, so a document issued on the 5th and entered on the 3rd shows the 5th. ID_NOTA_FISCAL
    // comes after the record's fields, for the merge with the items.
    std::string s = std::string("SELECT ") + (entrada ? "'5200' AS \"REG\", '0' AS \"IND_EXT\"," : "'5400' AS \"REG\",") + R"(
       CASE WHEN )" + cancelado + R"( THEN ' ' ELSE to_char(v.data_emissao, 'DDMMYYYY') END AS "DT_EMISSAO",
       lpad(COALESCE(t.codigo_chave, v.modelo), 2, '0') AS "TIP_DOC",
       lpad(COALESCE(substr(korvo.retira_espacos(v.serie), 1, 3), ''), 3, ' ') AS "SER",
       substr(CAST(v.documento AS text), 1, 9) AS "NUM_DOC",
       CASE WHEN )" + cancelado + R"( THEN ' ' ELSE v.cod_part END AS "COD_REMETENTE",
       CASE WHEN )" + cancelado08 + R"( THEN ' '
            WHEN v.tipo_documento = '1' THEN to_char(v.data_emissao, 'DDMMYYYY')
            ELSE to_char(GREATEST(COALESCE(v.data_saida_entrada, v.data_emissao), v.data_emissao), 'DDMMYYYY') END AS )" +
                    (entrada ? "\"DT_E\"" : "\"DT_S\"") + R"(,
       CASE WHEN )" + cancelado08 + R"( THEN ' ' ELSE pkg_pgvat.valor(MAX(v.valor_total)) END AS "VL_DOC",
       CASE WHEN )" + cancelado08 + R"( THEN ' ' ELSE pkg_pgvat.valor(SUM(COALESCE(v.base_calculo_icms, 0))) END AS "VL_BC_ICMS",
       CASE WHEN )" + cancelado08 + R"( THEN ' ' ELSE pkg_pgvat.valor(SUM(COALESCE(v.valor_icms, 0))) END AS "VL_ICMS",
       CASE WHEN t.codigo_chave IN )" + (entrada ? "('31', '32')" : "('31')") + R"(
             AND (CAST(:data_inicial AS timestamp) >= DATE '2012-04-01' OR v.emitente = 'P')
            THEN COALESCE(v.chave_acesso, '') ELSE '' END AS "CHAVE_ACESSO",
       v.id_nota_fiscal AS "ID_NOTA_FISCAL"
  FROM )" + (entrada ? "korvo_fis.v_nota_entrada_icms" : "korvo_fis.v_nota_saida_icms") + R"( v
  LEFT JOIN korvo_fis.pgvat_tipo_documento t ON t.modelo = v.modelo
 WHERE )" + kGrupo + " AND " + (entrada ? kEntradasPeriodo : kSaidasPeriodo) +
                    (entrada ? "" : "\n   AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')") + R"(
   AND v.cod_sit <> '02'
 GROUP BY v.id_nota_fiscal, v.data_emissao, v.data_saida_entrada, v.cod_sit, t.codigo_chave, v.modelo, v.serie,
          v.documento, v.cod_part, v.tipo_documento, v.emitente, v.chave_acesso
 ORDER BY v.data_emissao, v.documento, v.id_nota_fiscal)";
    return s;
}

// The items of a direction's documents for the whole month, in the
// documents' order, so that each document's items follow it in one stream.
std::string SqlItens(bool entrada)
{
    // The filters follow those of SqlDocumentos, so that each item has its document in the other
    // stream. Both ORDER BY clauses must start with the same three columns, because Documentos
    // merges the streams without sorting; numero_item just orders the lines inside a document.
    const std::string documentos = std::string(kGrupo) + " AND " + (entrada ? kEntradasPeriodo : kSaidasPeriodo) +
                                   "\n   AND " + (entrada ? DocumentosDoPeriodo("E", "data_saida_entrada")
                                                         : DocumentosDoPeriodo("S", "data_emissao")) +
                                   (entrada ? "" : "\n   AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500')") +
                                   "\n   AND v.cod_sit <> '02'";
    // Entries drop items whose quantity is zero once cut to three decimals, so 0.0004 is not
    // written. CFOP 1604 goes out with no goods code or quantity and with a rate of 0,00, and the
    // service CFOPs with no quantity.
    if (entrada)
        return R"(SELECT '5220' AS "REG", lpad(CAST(trunc(v.cfop) AS text), 4, '0') AS "CFOP",
       CASE WHEN v.cfop = 1604 THEN '' ELSE pkg_pgvat.cod_merc(v.codigo_produto, v.codigo_material, true) END AS "COD_MERC",
       CASE WHEN v.cfop IN (1306, 1356, 1604, 2306, 2356, 3356) THEN '' ELSE pkg_pgvat.quantidade(v.quantidade) END AS "QTDE_ENT",
       pkg_pgvat.valor(v.total_item) AS "VL_ENT",
       pkg_pgvat.valor(v.base_calculo_icms) AS "VL_BC_ICMS",
       CASE WHEN v.cfop = 1604 THEN '0,00' ELSE pkg_pgvat.valor(v.aliquota_icms) END AS "ALIQ_ICMS",
       v.id_nota_fiscal AS "ID_NOTA_FISCAL"
  FROM korvo_fis.v_nota_entrada_icms v
 WHERE )" + documentos + R"(
   AND v.cod_sit NOT IN ('02', '03', '04', '05')
   AND trunc(COALESCE(v.quantidade, 0), 3) > 0
 ORDER BY v.data_emissao, v.documento, v.id_nota_fiscal, v.numero_item)";
    // The exit value includes the item's freight, which is read from item_nota: an item of 100,00
    // with 8,00 of freight is declared as 108,00. A null total or freight counts as zero instead
    // of making the sum null.
    return R"(SELECT '5440' AS "REG", lpad(CAST(trunc(v.cfop) AS text), 4, '0') AS "CFOP",
       pkg_pgvat.cod_merc(v.codigo_produto, v.codigo_material, false) AS "COD_MERC",
       pkg_pgvat.quantidade(v.quantidade) AS "QTDE_SAI",
       pkg_pgvat.valor(COALESCE(v.total_item, 0) + COALESCE(i.valor_frete, 0)) AS "VL_SAI",
       pkg_pgvat.valor(v.base_calculo_icms) AS "VL_BC_ICMS",
       pkg_pgvat.valor(v.aliquota_icms) AS "ALIQ_ICMS",
       pkg_pgvat.valor(v.valor_icms) AS "VL_ICMS",
       v.id_nota_fiscal AS "ID_NOTA_FISCAL"
  FROM korvo_fis.v_nota_saida_icms v
  JOIN korvo_nfe.item_nota i ON i.id_item_nota = v.id_item_nota
 WHERE )" + documentos + R"(
   AND v.cod_sit NOT IN ('02', '03', '04', '05')
 ORDER BY v.data_emissao, v.documento, v.id_nota_fiscal, v.numero_item)";
}

// Whether the period has a document of either direction (record 5001).
std::string SqlTemDocumentos()
{
    // Repeats the filters of the 5200 and 5400 queries, whose extra join is a left one and removes
    // nothing. If a filter changes there it must change here too, or 5001 would contradict the
    // documents after it. The query returns one row whatever the data, so the caller can read the
    // field without testing for an end.
    return std::string("SELECT EXISTS (SELECT 1 FROM korvo_fis.v_nota_entrada_icms v WHERE ") + kGrupo + " AND " +
           kEntradasPeriodo + " AND v.cod_sit <> '02')\n    OR EXISTS (SELECT 1 FROM korvo_fis.v_nota_saida_icms v WHERE " +
           kGrupo + " AND " + kSaidasPeriodo +
           " AND v.registro_efd IN ('C100', 'C500', 'D100', 'D500') AND v.cod_sit <> '02') AS tem";
}

// The credits of the period: other credits and reversals of debits; a
// reversal of a credit is a debit and has no place here.
const char* const kSql5800 = R"(SELECT '5800' AS "REG", pkg_pgvat.valor(i.valor) AS "VL_CRED",
       COALESCE(h.descricao_fundamentacao_legal, '') AS "DESCRIÇÃO"
  FROM korvo_fis.apuracao_icms_item i
  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = i.id_apuracao_icms
  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
 WHERE i.id_apuracao_icms = :ID_APURACAO
   AND a.codigo_empresa IN (SELECT pkg_sintegra.grupo(:CODIGO_EMPRESA))
   AND ((h.tipo = 'C' AND h.estorno = 0) OR (h.tipo = 'D' AND h.estorno = 1))
 ORDER BY i.id_apuracao_icms_item)";

// Reads back what Conta stored under key 2. Conta also stores zero for a record with no lines, and
// the numero > 0 test keeps those out of block 9.
const char* const kSql9900 = R"(SELECT '9900' AS reg, k.caracter AS reg_blc, CAST(CAST(k.numero AS bigint) AS text) AS qtd_reg_blc
  FROM korvo.clausula_in k
 WHERE k.chave = 2 AND k.numero > 0
 ORDER BY k.caracter)";

} // namespace

// The records in file order, with their field names and query. The names are matched to the
// columns by position: Linha writes as many leading columns as there are fields, and
// ConfereValores picks its checks by the name at the same index, so a column moved in the SQL must
// move here too. Records with an empty query are composed in code. The table is built on the first
// call, after the namespace-level strings its queries use.
const std::vector<TRegistroPGVAT>& RegistrosPGVAT()
{
    static const std::vector<TRegistroPGVAT> r = {
        {"0000", {"REG", "PRODCRED", "COD_VER", "COD_FIN", "PERIODO", "NOME_PRODUTOR", "CNPJ", "IE"}, kSql0000},
        {"0001", {"REG", "IND_MOV"}, kSqlMovimento},
        {"0150",
         {"REG", "COD_PART", "NOME", "COD_PAIS", "CNPJ", "IE", "UF", "CEP", "END", "NUM", "COMPL", "BAIRRO", "COD_MUN",
          "FONE"},
         kSql0150},
        {"0300", {"REG", "COD_MERC", "COD_NCM", "DESCRICAO", "UNIDADE"}, Sql0300()},
        {"0990", {"REG", "QTD_LIN_0"}, ""},
        {"5001", {"REG", "IND_MOV"}, kSqlMovimento},
        {"5200",
         {"REG", "IND_EXT", "DT_EMISSAO", "TIP_DOC", "SER", "NUM_DOC", "COD_REMETENTE", "DT_E", "VL_DOC", "VL_BC_ICMS",
          "VL_ICMS", "CHAVE_ACESSO"},
         SqlDocumentos(true)},
        {"5220", {"REG", "CFOP", "COD_MERC", "QTDE_ENT", "VL_ENT", "VL_BC_ICMS", "ALIQ_ICMS"}, SqlItens(true)},
        {"5400",
         {"REG", "DT_EMISSAO", "TIP_DOC", "SER", "NUM_DOC", "COD_REMETENTE", "DT_S", "VL_DOC", "VL_BC_ICMS", "VL_ICMS",
          "CHAVE_ACESSO"},
         SqlDocumentos(false)},
        {"5440", {"REG", "CFOP", "COD_MERC", "QTDE_SAI", "VL_SAI", "VL_BC_ICMS", "ALIQ_ICMS", "VL_ICMS"}, SqlItens(false)},
        {"5800", {"REG", "VL_CRED", "DESCRIÇÃO"}, kSql5800},
        {"5990", {"REG", "QTD_LIN_5"}, ""},
        {"9001", {"REG", "IND_MOV"}, kSqlMovimento},
        {"9900", {"REG", "REG_BLC", "QTD_REG_BLC"}, kSql9900},
        {"9990", {"REG", "QTD_LIN_9"}, ""},
        {"9999", {"REG", "QTD_LIN"}, ""},
    };
    return r;
}

// Returns a reference into the static table, so callers may hold it for the whole run.
const TRegistroPGVAT& RegistroPGVAT(const std::string& codigo)
{
    for (const TRegistroPGVAT& r : RegistrosPGVAT())
        if (r.Codigo == codigo) return r;
    // A code missing from the table is a programming error, not a problem of the user's data,
    // hence logic_error and not the refusal that Executar turns into a message.
    throw std::logic_error("O PGVAT não tem o registro " + codigo + ".");
}

// The engine of one PGVAT run: the records in their order, each block's
// counts, the read-back of the closed file.
class TGeracaoPGVAT {
public:
    TGeracaoPGVAT(const TPedidoDeclaracao& p, const TOpcoesPGVAT& o, TTextFile& f, TResultadoPGVAT& r)
        : p_(p), o_(o), f_(f), r_(r)
    {
    }

    // Writes the file from first to last line. The order is part of the result: each block's
    // closing line counts what was written before it, and block 9 needs the counts of the earlier
    // blocks already stored.
    void Executa()
    {
        // Key 2 holds the line count of each record and key 7 the participants to list. Rows left
        // there would add false 9900 lines or raise the inconsistency flag without cause.
        LimpaClausulaIN(2);
        LimpaClausulaIN(7);

        {
            // The company's own data is checked before the first line is written. The missing name
            // or registration raises EDeclaracaoIncompleta, which Executar hands back as a refusal
            // with this text.
            TQuery q;
            Abre(q, RegistroPGVAT("0000").Sql);
            ExigeLinha(q, "Informe o CEP da empresa no seu cadastro (um CEP cadastrado, com a sua cidade).");
            if (Trim(q.FieldByName("nome_produtor").AsString()).empty())
                throw EDeclaracaoIncompleta("Informe a razão social da empresa no seu cadastro.");
            if (Trim(q.FieldByName("ie").AsString()).empty())
                throw EDeclaracaoIncompleta("Informe a inscrição estadual da empresa no seu cadastro.");
            Linha(q, RegistroPGVAT("0000"));
            Conta("0000");
        }
        Movimento("0001", 1);
        // Participantes fills the staging table that the 0150 query reads, so it has to run before
        // the 0150 lines are written.
        Participantes();
        Registros("0150");
        Registros("0300");
        Fecha("0990");

        // The 5001 line stands ahead of the documents and must already say whether there are any,
        // so this is asked with a query of its own before they are read.
        bool temDocumentos = false;
        {
            TQuery q;
            Abre(q, SqlTemDocumentos());
            temDocumentos = q.Fields(0).AsBoolean();
        }
        bloco_ = 0;
        Movimento("5001", temDocumentos ? 1 : 0);
        Documentos("5200", "5220");
        Documentos("5400", "5440");
        Registros("5800");
        Fecha("5990");

        bloco_ = 0;
        // Movimento stores the count of 9001 too, so the 9900 query opened next finds it along
        // with the records of blocks 0 and 5.
        Movimento("9001", 1);
        {
            const TRegistroPGVAT& r9900 = RegistroPGVAT("9900");
            TQuery q;
            Abre(q, r9900.Sql);
            int n = 0;
            for (; !q.Eof(); q.Next(), ++n) Linha(q, r9900);
            // The query cannot return the records still to come, so three lines are added by hand:
            // 9900 itself, 9990 and 9999. The 9900 count covers the n lines from the query and
            // these three: with 13 records counted, 16 lines of 9900 are written and the first of
            // the three says 16. The assignment below replaces the count that Linha had raised to
            // n.
            Composta({"9900", "9900", std::to_string(n + 3)});
            Composta({"9900", "9990", "1"});
            Composta({"9900", "9999", "1"});
            r_.Registros["9900"] = n + 3;
        }
        Composta({"9990", std::to_string(bloco_ + 1)});
        // By now the 9990 line is in the total, and the one added stands for the 9999 line itself:
        // after 120 lines written, it declares 121.
        Composta({"9999", std::to_string(r_.Linhas + 1)});

        // One row under key 7 is enough to tell the window that there are participants to list; an
        // inconsistency does not stop the run.
        TQuery k;
        k.SQL().SetText("SELECT 1 FROM korvo.clausula_in WHERE chave = 7 LIMIT 1");
        k.Open();
        r_.Inconsistencias = !k.IsEmpty();
    }

    // The closed file's bytes against the lines written (their number, each
    // one's fields) and against the counts its block 9 declares.
    // Read from the disk a line at a time, never whole.
    void Confere(const TArquivoDestino& arquivo) const
    {
        // Two separate checks. The first compares the file with what Linha and Composta noted as
        // they wrote; the second adds up the lines as read and compares them with the totals the
        // file states. The file must be closed before this, and campos is refilled for each line,
        // its views pointing into the text of the current one.
        conferencia_.Confere(arquivo);
        TTotaisDeclarados totais(false);
        std::vector<std::string_view> campos;
        int numero = 0;
        arquivo.PorLinha([&](std::string_view linha) {
            CamposDaLinha(linha, false, campos);
            totais.Linha(campos, ++numero);
        });
        totais.Confere();
    }

private:
    // Parameters are filled by name without regard to case, so a query takes just the ones its
    // text mentions. A name not known here is left unset, which is why Movimento and Conta, with
    // parameters of their own, fill them directly.
    void Abre(TQuery& q, const std::string& sql)
    {
        q.SQL().SetText(sql);
        TParams& p = q.Params();
        for (int i = 0; i < p.Count(); ++i) {
            TParam& x = p[i];
            const std::string n = UpperCaseAscii(x.Name());
            if (n == "CODIGO_EMPRESA") x.SetInteger(p_.Empresa);
            else if (n == "DATA_INICIAL") x.SetDate(p_.DataInicial);
            else if (n == "DATA_FINAL") x.SetDate(p_.DataFinal);
            else if (n == "ID_APURACAO_ICMS" || n == "ID_APURACAO") x.SetInteger(p_.IdApuracaoIcms);
            else if (n == "CODIGO_FINALIDADE") x.SetInteger(o_.Finalidade);
        }
        q.Open();
    }

    // Amounts, quantities and rates are never negative in the file, and a
    // date is one its form holds (a cancelled document's is blank): any
    // other stops the run, named by record and field.
    static void ConfereValores(TQuery& q, const TRegistroPGVAT& r)
    {
        // Works on the text already formatted by the query, so a negative amount is known by its
        // leading minus: '-12,50' in VL_DOC stops the run. Field i of the query must be Campos[i].
        // Blank dates pass, since cancelled documents carry them.
        for (int i = 0; i < r.NumeroCampos(); ++i) {
            const std::string& nome = r.Campos[static_cast<size_t>(i)];
            const bool numero = nome.rfind("VL_", 0) == 0 || nome.rfind("QTDE_", 0) == 0 || nome.rfind("ALIQ_", 0) == 0;
            const char* data = nome.rfind("DT_", 0) == 0 ? "DDMMYYYY" : nome == "PERIODO" ? "MMYYYY" : nullptr;
            const std::string v = q.Fields(i).AsString();
            if (numero && !v.empty() && v[0] == '-')
                throw ERegistroFixo("Registro " + r.Codigo + ", campo " + nome + ": valor negativo (\"" + v +
                                    "\") não cabe no campo.");
            if (data && !Trim(v).empty() && !DataValida(v, data))
                throw ERegistroFixo("Registro " + r.Codigo + ", campo " + nome + ": " + NaoEData(v, data));
        }
    }

    // The current row of a record's query: the record's fields, its first columns.
    void Linha(TQuery& q, const TRegistroPGVAT& r)
    {
        // The check comes first, so a refused row is not written or counted. The writer, the
        // read-back record and the three counters (per record, block and file) move together here;
        // leaving one out would make the closing totals or the read-back disagree with the file.
        ConfereValores(q, r);
        GravaLinhaRegistro(q, r.NumeroCampos(), "|", f_, 0);
        conferencia_.Linha(r.Codigo, r.NumeroCampos());
        ++r_.Registros[r.Codigo];
        ++bloco_;
        ++r_.Linhas;
    }

    // A line the generator composes: the record's fields, REG first.
    void Composta(const std::vector<std::string>& campos)
    {
        // The field count is checked against the table because these lines have no query behind
        // them. Unlike Linha, this does not touch the count per record: Fecha and Executa set it
        // themselves.
        const TRegistroPGVAT& r = RegistroPGVAT(campos.front());
        if (static_cast<int>(campos.size()) != r.NumeroCampos())
            throw std::logic_error("Registro " + r.Codigo + " com " + std::to_string(campos.size()) + " campos; o PGVAT tem " +
                                   std::to_string(r.NumeroCampos()) + ".");
        f_.WriteLn(MontaLinhaBarra(campos, false));
        conferencia_.Linha(r.Codigo, r.NumeroCampos());
        ++bloco_;
        ++r_.Linhas;
    }

    // Must be called once per record, after its last line, because it inserts a new row with the
    // count at that moment. A second call for the same code would produce a second 9900 line for
    // it.
    void Conta(const std::string& registro)
    {
        TQuery q;
        q.SQL().SetText("INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (2, :caracter, :numero)");
        q.ParamByName("caracter").SetString(registro);
        q.ParamByName("numero").SetInteger(r_.Registros[registro]);
        q.ExecSQL();
    }

    // Sends its row through Linha like other queried records, so the opening line enters the block
    // count, then stores its count at once, as a block has one such line.
    void Movimento(const std::string& registro, int temMovimento)
    {
        const TRegistroPGVAT& r = RegistroPGVAT(registro);
        TQuery q;
        q.SQL().SetText(r.Sql);
        q.ParamByName("registro").SetString(registro);
        q.ParamByName("tem_movimento").SetInteger(temMovimento);
        q.Open();
        Linha(q, r);
        Conta(registro);
    }

    // The query is read forward only, without going back over its rows. With no rows nothing is
    // written, and the count stored is zero.
    void Registros(const std::string& registro)
    {
        const TRegistroPGVAT& r = RegistroPGVAT(registro);
        TQuery q;
        q.UniDirectional = true;
        Abre(q, r.Sql);
        for (; !q.Eof(); q.Next()) Linha(q, r);
        Conta(registro);
    }

    // The documents of a direction, each followed by its items: two streams
    // of the month in the same order, merged by document.
    void Documentos(const std::string& registro, const std::string& registroItens)
    {
        const TRegistroPGVAT& r = RegistroPGVAT(registro);
        const TRegistroPGVAT& ri = RegistroPGVAT(registroItens);
        TQuery documentos, itens;
        documentos.UniDirectional = true;
        itens.UniDirectional = true;
        Abre(documentos, r.Sql);
        Abre(itens, ri.Sql);
        // The items cursor moves forward only while its document matches: with documents 10, 11,
        // 12 and items of 10, 10, 12, document 11 is written alone and the item of 12 waits for
        // its turn. An item whose document is not in the first stream would match nothing and hold
        // back the ones behind it, which is why both queries must share filters and order.
        for (; !documentos.Eof(); documentos.Next()) {
            Linha(documentos, r);
            const int64_t id = documentos.FieldByName("ID_NOTA_FISCAL").AsLargeInt();
            for (; !itens.Eof() && itens.FieldByName("ID_NOTA_FISCAL").AsLargeInt() == id; itens.Next()) Linha(itens, ri);
        }
        Conta(registro);
        Conta(registroItens);
    }

    // The closing line counts itself: ten lines in the block so far make it declare eleven. The
    // block counter goes back to zero last, after Composta has raised it for this line.
    void Fecha(const std::string& registro)
    {
        Composta({registro, std::to_string(bloco_ + 1)});
        r_.Registros[registro] = 1;
        Conta(registro);
        bloco_ = 0;
    }

    // The participants of the period, each with the registration the file declares.
    void Participantes()
    {
        TQuery apaga;
        apaga.SQL().SetText(kSqlDeleteTable0150);
        apaga.ExecSQL();
        // Registrations are validated when the setting is exactly 1; a missing setting or another
        // value turns the check off. The CNPJ and CPF check below does not depend on it.
        const Variant configuracao = ValorConfig("validar_inscricao_estadual");
        const bool validar = !configuracao.IsNull() && configuracao.AsInteger() == 1;
        TQuery q, inclui;
        q.UniDirectional = true;
        Abre(q, SqlInscricao0150());
        inclui.SQL().SetText(kSqlIncluir0150);
        // These sixteen names must follow the order in which valores is filled below, the
        // registration first and then the fifteen entries of campos, since the values carry no
        // names of their own.
        TLinhasEmArranjos linhas(inclui, {"inscricao_estadual_dest", "tipo_dest", "id_entidade_dest", "nome_dest",
                                          "codigo_pais_dest", "cnpj_dest", "cpf_dest", "codigo_municipio_dest",
                                          "suframa_dest", "logradouro_dest", "numero_dest", "bairro_dest",
                                          "codigo_cliente", "uf_dest", "cep", "fone"});
        for (; !q.Eof(); q.Next()) {
            const std::string ie = q.FieldByName("ie").AsString();
            const std::string uf = q.FieldByName("uf").AsString();
            // The participant's registration is its entity's own, so the entity
            // has no other to fall back on: an invalid one is an inconsistency.
            const bool juridica = q.FieldByName("tipo").AsString() == "J" && q.FieldByName("origem").AsString() != "FE";
            if (juridica && validar && ValidaInscricaoEstadual(ie, uf) != 0)
                InsereChave7("I", q.FieldByName("id_entidade").Value());
            // The validator computes a CNPJ's and a CPF's check digits: a wrong
            // one is written as it is and listed.
            const std::string cnpj = Trim(q.FieldByName("cnpj").AsString());
            const std::string cpf = Trim(q.FieldByName("cpf").AsString());
            // Blank numbers are not tested, since the query leaves one of the two empty according
            // to the person type, and participants of UF 'EX' are exempt.
            if (uf != "EX" && ((!cnpj.empty() && !CnpjValido(cnpj)) || (!cpf.empty() && !CpfValido(cpf))))
                InsereChave7("D", q.FieldByName("id_entidade").Value());
            // the staged columns after the registration, in the insert's order
            static const char* const campos[] = {"tipo",    "cod_part",   "nome", "cod_pais", "cnpj",
                                                 "cpf",     "cod_mun",    "suframa", "END",   "num",
                                                 "bairro",  "codigo_cliente", "uf", "cep_dest", "fone"};
            // A null column stays null in the staged row instead of becoming an empty text. The
            // registration is the exception: it is taken as text.
            std::vector<std::optional<std::string>> valores{ie};
            for (const char* campo : campos) {
                TField& f = q.FieldByName(campo);
                valores.push_back(f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString()));
            }
            linhas.Linha(valores);
        }
        // The rows gathered in the loop go to the database here, so this must come after the last
        // Linha and before the 0150 query is opened.
        linhas.Incluir();
    }

    // A participant to list: "I" its registration, "D" its CNPJ or CPF.
    void InsereChave7(const char* motivo, const Variant& idEntidade)
    {
        // The number stored is id_entidade, by which SqlInconsistenciasPGVAT finds the participant
        // again, and not the participant code written in the file. One participant can have a row
        // for each letter.
        TQuery q;
        q.SQL().SetText("INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (7, :caracter, :numero)");
        q.ParamByName("caracter").SetString(motivo);
        q.ParamByName("numero").SetValue(idEntidade);
        q.ExecSQL();
    }

    // References to the caller's request, options, file and result, none of them owned: they must
    // outlive this object, as they do inside Executar.
    const TPedidoDeclaracao& p_;
    const TOpcoesPGVAT& o_;
    TTextFile& f_;
    TResultadoPGVAT& r_;
    // Lines written in the current block, its opening line included; Fecha and the 9990 line add
    // one for themselves.
    int bloco_ = 0;
    TConferenciaLinhas conferencia_{TConferenciaLinhas::Medida::CamposBarra};
};

// Runs the whole generation and returns a reference to the member result, which the next call
// overwrites. Missing company data ends in Recusa with ArquivoGerado not set, whereas other errors
// leave through RelancaComAviso, carrying the warning about leftovers. That warning is read right
// after the destination is created so that a later error can already take it along.
const TResultadoPGVAT& TGeradorPGVAT::Executar()
{
    resultado_ = {};
    TResultadoPGVAT& r = resultado_;
    try {
        TTransacaoDeclaracao transacao;
        TArquivoDestino destino(Pedido.Arquivo);
        r.AvisoSobras = destino.AvisoSobras();
        ConfereDeclarante(Pedido.Empresa, "pkg_sintegra.grupo");
        TGeracaoPGVAT geracao(Pedido, Opcoes, destino.Texto(), r);
        // The order matters: the file is written, closed, read back and just then put in place, so
        // a file whose counts disagree does not replace an earlier one. The transaction is
        // concluded after the file is placed, and the destination after the transaction.
        geracao.Executa();
        destino.Fechar();
        geracao.Confere(destino);
        // Kept in the database in the run's transaction, committed once the file is in place.
        ColocaArquivo(destino, Pedido.RegistrarArquivo);
        transacao.Concluir();
        destino.Concluir();
        r.AvisoSobras = destino.AvisoSobras();
        r.ArquivoGerado = true;
    } catch (const EDeclaracaoIncompleta& e) {
        r.Recusa = e.what();
    } catch (...) {
        RelancaComAviso(r.AvisoSobras);
    }
    return r;
}

// Lists the participants that the run left under key 7, so it has to be read before another run
// clears them. Each half takes one letter and shows the value at fault, the registration for 'I'
// and the CNPJ or CPF for 'D'. IN shows a participant once per section even if it was stored more
// than once, and one that failed both checks appears in both.
const std::string& SqlInconsistenciasPGVAT()
{
    static const std::string sql = R"(SELECT x.* FROM (
SELECT 'Inconsistências Inscrição Estadual' AS titulo, 'Código' AS titulo_codigo,
       'Nome' AS titulo_nome, 'Inscrição' AS titulo_inscricao, 'UF' AS titulo_uf,
       CAST(e.codigo_entidade AS text) AS codigo, e.nome, e.rg_inscricao AS inscricao, e.uf, 1 AS quantidade,
       e.codigo_entidade AS ordem
  FROM korvo_ven.entidade e
 WHERE e.id_entidade IN (SELECT k.numero FROM korvo.clausula_in k WHERE k.chave = 7 AND k.caracter = 'I')
UNION ALL
SELECT 'Inconsistências CNPJ/CPF', 'Código', 'Nome', 'CNPJ/CPF', 'UF',
       CAST(e.codigo_entidade AS text), e.nome, e.cpf_cnpj, e.uf, 1, e.codigo_entidade
  FROM korvo_ven.entidade e
 WHERE e.id_entidade IN (SELECT k.numero FROM korvo.clausula_in k WHERE k.chave = 7 AND k.caracter = 'D')) x
 ORDER BY x.titulo, x.ordem)";
    return sql;
}

} // namespace korvo

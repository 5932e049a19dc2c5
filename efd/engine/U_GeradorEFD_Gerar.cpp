#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "frame/dados/U_RotinasBanco.h"

#include <functional>
#include <memory>

namespace korvo {

namespace {

// The companies of one file, by the layout's rule, from :codigo_empresa.
std::string SqlEmpresasDoArquivo(const TLeiauteEFD& l)
{
    const std::string de = "SELECT E2.CODIGO_EMPRESA FROM KORVO_FIS.EMPRESA E1, KORVO_FIS.EMPRESA E2 "
                           "WHERE E1.CODIGO_EMPRESA = :codigo_empresa AND (E2.CODIGO_EMPRESA = E1.CODIGO_EMPRESA";
    switch (l.Empresas) {
    case TEmpresasEFD::CnpjEInscricao:
        return de + " OR (E2.CGC = E1.CGC AND E2.INSCRICAO_ESTADUAL = E1.INSCRICAO_ESTADUAL))";
    case TEmpresasEFD::CnpjEInscricaoAparados:
        return de + " OR (TRIM(E2.CGC) = TRIM(E1.CGC) AND TRIM(E2.INSCRICAO_ESTADUAL) = TRIM(E1.INSCRICAO_ESTADUAL)))";
    case TEmpresasEFD::Cnpj: return de + " OR TRIM(E2.CGC) = TRIM(E1.CGC))";
    case TEmpresasEFD::Empresa: return de + ")";
    case TEmpresasEFD::Lista: return de + " OR E2.CODIGO_EMPRESA IN (SELECT NUMERO FROM KORVO.CLAUSULA_IN WHERE CHAVE = 1))";
    }
    return de + ")";
}

// Block 9's record counts over the staged lines, codes in byte order (digits before letters).
const char* const kRegistro9900Etapas =
    "SELECT /*PRG# 8819*/ '9900' REG, registro REG_BLC, count(registro) QTD_REG_BLC "
    "FROM korvo_fis.temp_movimento_efd_icms_ipi WHERE ordem_tipo_registro > 0 AND registro IS NOT NULL "
    "GROUP BY registro, ordem_tipo_registro ORDER BY registro COLLATE \"C\"";

// Companies of key 20, the file's establishments.
const char* const kEmpresasChave20 = "(SELECT NUMERO FROM KORVO.CLAUSULA_IN WHERE CHAVE = 20)";

std::string EmChave(int chave, const char* coluna = "NUMERO")
{
    return std::string("(SELECT ") + coluna + " FROM KORVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave) + ")";
}

// Input notes with an ICMS rate difference whose adjustment code is missing,
// for the companies that write the given adjustment record.
std::string SqlValidaDiferencial(const char* registroEfd, const char* colunaEmpresa, const TLeiauteEFD& l)
{
    // From "016" the document's own adjustment code counts; 3.0.6 and 3.0.3 know only the category's.
    const std::string codigo = l.Desde("016")
        ? "COALESCE(NULLIF(TRIM(N.COD_AJUSTE_DIFAL), ''), NULLIF(TRIM(CAT.CODIGO_AJUSTE_DIF_ALIQUOTA), ''))"
        : "NULLIF(TRIM(CAT.CODIGO_AJUSTE_DIF_ALIQUOTA), '')";
    return std::string("SELECT /*PRG# 8819*/ DISTINCT N.SEQUENCIAL_NOTA SEQUENCIAL_NOTA_ENTRADA "
                       "FROM KORVO_FIS.V_NOTA_ENTRADA_ICMS N "
                       "JOIN KORVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "LEFT JOIN KORVO_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = N.CATEGORIA "
                       "WHERE N.CODIGO_EMPRESA IN ") +
           kEmpresasChave20 + " AND EMP." + colunaEmpresa + " = 1 AND N.REGISTRO_EFD = '" + registroEfd +
           "' AND N.COD_SIT NOT IN ('02', '03', '04', '05') AND N.DIFERENCIAL_ALIQUOTA_ICMS > 0 "
           "AND" + efd::NosDiasDoPeriodo("N.DATA_SAIDA_ENTRADA") +
           "AND N.SEQUENCIAL_NOTA IS NOT NULL "
           "AND " + codigo + " IS NULL "
           "ORDER BY 1";
}

// Input notes with a rate difference whose adjustment code is missing.
std::string ValidaC197(const std::string& codigo)
{
    return "SELECT DISTINCT v.sequencial_nota sequencial_nota_entrada"
        "  FROM korvo_fis.v_nota_entrada_icms v"
        "  LEFT JOIN korvo_mat.categoria_nota_entrada ce ON ce.sequencial_categoria_entrada = v.categoria"
        " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C100' AND" + EntradaNoPeriodo("v")
        + "   AND v.aliquota_icms_diferencial > 0 AND v.valor_icms_diferencial > 0"
        "   AND " + codigo + " IS NULL";
}
const std::string kValidaRegistroC197 =
    ValidaC197("COALESCE(NULLIF(v.cod_ajuste_difal, ''), NULLIF(ce.codigo_ajuste_dif_aliquota, ''))");
// 3.0.6 and 3.0.3 know only the category's code.
const std::string kValidaRegistroC197_015 = ValidaC197("NULLIF(ce.codigo_ajuste_dif_aliquota, '')");

// Point-of-sale receipts of the period of the file's companies, valid or
// denied outside normal NFC-e emission (the receipts 1601 adds up).
const std::string kCuponsDoPeriodo =
    std::string("CU.CODIGO_EMPRESA IN ") + kEmpresasChave20 +
    " AND CU.DATA_EMISSAO >= CAST(:data_inicial AS TIMESTAMP) "
    "AND CU.DATA_EMISSAO <= CAST(:data_final AS TIMESTAMP) + INTERVAL '0.99999 day' "
    "AND (CU.SITUACAO = 'A' OR (CU.SITUACAO = 'D' AND COALESCE(CU.TIPO_EMISSAO_NFCE, 1) <> 1))";

std::string SqlInscricao(const TCatalogoEFD& c)
{
    const TLeiauteEFD& l = c.Leiaute();
    // Intermediaries of card receipts where 1601 names them, operators where
    // 1600 does, and the agencies of bank credits from "017" on.
    const bool intermediarios = RegistroEFD("1601")->Existe(l);
    const bool operadoras = RegistroEFD("1600")->Existe(l);
    const bool agencias = l.Desde("017");
    const std::string lista =
        // Participants whose state registration failed the check.
        std::string("SELECT 'Inconsistências Inscrição Estadual' RELATORIO, 'Código' COLUNA_CODIGO, 'Nome' COLUNA_NOME, "
        "'Inscrição' COLUNA_DETALHE, 'UF' COLUNA_UF, E.CODIGO_ENTIDADE::text CODIGO, E.NOME::text NOME, "
        "E.RG_INSCRICAO::text RG_INSCRICAO, E.UF::text UF "
        "FROM KORVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE IN (SELECT NUMERO FROM KORVO.CLAUSULA_IN "
        "WHERE CHAVE = 7 AND CARACTER = 'I') "
        "UNION ALL "
        // Materials and entry items without NCM.
        "SELECT 'Inconsistências NCM', 'Código', 'Nome', NULL, NULL, M.CODIGO_MATERIAL::text, M.NOME::text, NULL, NULL "
        "FROM KORVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL IN ") +
        "(" + ListaDaChave(c, ChaveMateriaisSemNcm, "numero") + ")" +
        " UNION ALL "
        "SELECT 'Inconsistências NCM', 'Código', 'Nome', NULL, NULL, I.CODIGO_MATERIAL::text, I.DESCRICAO::text, NULL, NULL "
        "FROM KORVO_NFE.NOTA_FISCAL NF JOIN KORVO_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL "
        "JOIN KORVO_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = NF.CATEGORIA "
        "WHERE COALESCE(NF.TIPO_DOCUMENTO, CASE NF.TIPO_NOTA WHEN 'E' THEN '0' ELSE '1' END) = '0' "
        "AND NF.CODIGO_EMPRESA IN " +
        std::string(kEmpresasChave20) +
        " AND" + efd::NosDiasDoPeriodo("GREATEST(NF.DATA_SAIDA_ENTRADA, NF.DATA_EMISSAO)") +
        "AND CAT.EFD_REGISTRO0200 = 1 AND TRIM(I.DESCRICAO) IN " +
        "(" + ListaDaChave(c, ChaveItensSemNcm, "caracter") + ")" +
        " AND COALESCE(REGEXP_REPLACE(I.NCM, '[^0-9]', '', 'g'), '') = '' "
        "UNION ALL "
        // Output notes of type ECF whose series no equipment carries.
        "SELECT 'Notas de Saída do Tipo ECF com Série não Parametrizada no Cadastro de Equipamento ECF', "
        "'Número Nota Saída', 'Serie Nota ', NULL, NULL, NF.DOCUMENTO::text, NF.SERIE::text, NULL, NULL "
        "FROM KORVO_NFE.NOTA_FISCAL NF WHERE NF.TIPO_NOTA = 'S' AND NF.SEQUENCIAL_NOTA IN " +
        EmChave(12) +
        " UNION ALL "
        // Entry notes with a rate difference and no adjustment code.
        "SELECT 'Notas de Entrada com Diferencial de Alíquota aonde na Categoria não está Parametrizado o Código de "
        "Ajuste', 'Nota Entrada', 'Serie Nota', 'Categoria Entrada', NULL, NF.DOCUMENTO::text, NF.SERIE::text, "
        "CAT.DESCRICAO::text, NULL "
        "FROM KORVO_NFE.NOTA_FISCAL NF "
        "LEFT JOIN KORVO_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = NF.CATEGORIA "
        "WHERE NF.TIPO_NOTA = 'E' AND NF.SEQUENCIAL_NOTA IN " +
        EmChave(16) +
        (intermediarios ? std::string(" UNION ALL "
        // Receipts whose intermediary CNPJ no entity carries.
        "SELECT 'CNPJ do Intermediador sem Cadastro de Entidade', 'Cupom', 'CNPJ', 'Categoria Saída', NULL, "
        "COALESCE(X.NUMERO_CUPOM, X.ID_CUPOM)::text, X.CNPJ::text, X.CATEGORIA::text, NULL FROM (") +
        // Layouts before "019" list the intermediaries of card receipts only, each receipt once.
        std::string(l.Desde("019") ? "SELECT " : "SELECT DISTINCT ") +
        "CU.ID_CUPOM, CU.NUMERO_CUPOM, CP.DESCRICAO CATEGORIA, "
        "CASE WHEN R.ID_CARTAO_TARIFA IS NOT NULL THEN CP.CNPJ_INTERMEDIADOR END CNPJ "
        "FROM KORVO_PDV.CUPOM CU JOIN KORVO_PDV.CUPOM_RECEBIMENTO R ON R.ID_CUPOM = CU.ID_CUPOM "
        "LEFT JOIN KORVO_VEN.CATEGORIA_PEDIDO CP ON CP.CATEGORIA = CU.CATEGORIA "
        "WHERE " + kCuponsDoPeriodo +
        (l.Desde("019")
             ? " UNION SELECT CU.ID_CUPOM, CU.NUMERO_CUPOM, CP.DESCRICAO, FP.CNPJ_PAGAMENTO "
               "FROM KORVO_PDV.CUPOM CU JOIN KORVO_PDV.CUPOM_RECEBIMENTO R ON R.ID_CUPOM = CU.ID_CUPOM "
               "JOIN KORVO_PDV.FORMA_PAGAMENTO FP ON FP.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO "
               "AND FP.INTEGRA_AUTOMACAO = 1 "
               "LEFT JOIN KORVO_VEN.CATEGORIA_PEDIDO CP ON CP.CATEGORIA = CU.CATEGORIA "
               "WHERE " + kCuponsDoPeriodo
             : std::string()) +
        ") X WHERE KORVO.SO_NUMERO(X.CNPJ) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM KORVO_VEN.ENTIDADE E "
        "WHERE KORVO.SO_NUMERO(E.CPF_CNPJ) = KORVO.SO_NUMERO(X.CNPJ))"
        " UNION ALL "
        // Intermediaries whose CNPJ digits several entities carry: 1601 names
        // the lowest code, and each of them is listed to be put right.
        "SELECT 'CNPJ do Intermediador com mais de uma Entidade', 'Código', 'Nome', 'CNPJ', NULL, "
        "E.CODIGO_ENTIDADE::text, E.NOME::text, X.CNPJ::text, NULL FROM (SELECT DISTINCT CP.CNPJ_INTERMEDIADOR CNPJ "
        "FROM KORVO_PDV.CUPOM CU JOIN KORVO_PDV.CUPOM_RECEBIMENTO R ON R.ID_CUPOM = CU.ID_CUPOM "
        "JOIN KORVO_VEN.CATEGORIA_PEDIDO CP ON CP.CATEGORIA = CU.CATEGORIA "
        "WHERE R.ID_CARTAO_TARIFA IS NOT NULL AND " + kCuponsDoPeriodo + ") X "
        "JOIN KORVO_VEN.ENTIDADE E ON KORVO.SO_NUMERO(E.CPF_CNPJ) = KORVO.SO_NUMERO(X.CNPJ) "
        "WHERE (SELECT COUNT(*) FROM KORVO_VEN.ENTIDADE E2 WHERE KORVO.SO_NUMERO(E2.CPF_CNPJ) = KORVO.SO_NUMERO(X.CNPJ)) > 1"
        : std::string()) +
        (operadoras ? std::string(" UNION ALL "
        // Card operators without an entity, whose sales 1600 cannot name.
        "SELECT 'Operadora de Cartão sem Cadastro de Entidade', 'Tarifa', 'Descrição', NULL, NULL, "
        "CT.ID_CARTAO_TARIFA::text, COALESCE(CT.DESCRICAO, '')::text, NULL, NULL "
        "FROM KORVO_PDV.CUPOM CU JOIN KORVO_PDV.CUPOM_RECEBIMENTO R ON R.ID_CUPOM = CU.ID_CUPOM "
        "JOIN KORVO_PDV.CARTAO_TARIFA CT ON CT.ID_CARTAO_TARIFA = R.ID_CARTAO_TARIFA "
        "WHERE ") + kCuponsDoPeriodo +
        " AND NOT EXISTS (SELECT 1 FROM KORVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.ID_ENTIDADE_OPERADORA)"
        : std::string()) +
        (agencias ? std::string(std::string(" UNION ALL "
        // Agencies of the receivables' credits (1601) without a CNPJ, or with one that fails its check.
        "SELECT CASE WHEN KORVO.SO_NUMERO(AG.CNPJ) IS NULL THEN 'Agência do Intermediador sem Cadastro de CNPJ  ' "
        "ELSE 'Agência do Intermediador com CNPJ inválido ' END, 'Código', 'Nome', "
        "CASE WHEN KORVO.SO_NUMERO(AG.CNPJ) IS NULL THEN NULL ELSE 'CNPJ' END, NULL, "
        "COALESCE(NULLIF(TRIM(AG.CODIGO_AGENCIA), ''), AG.ID_AGENCIA::text), AG.NOME::text, "
        "CASE WHEN KORVO.SO_NUMERO(AG.CNPJ) IS NULL THEN NULL ELSE AG.CNPJ::text END, NULL "
        "FROM KORVO_FIN.AGENCIA AG WHERE (KORVO.SO_NUMERO(AG.CNPJ) IS NULL OR KORVO_MAT.CNPJ(AG.CNPJ) <> 'S') "
        "AND AG.ID_AGENCIA IN (SELECT M.ID_AGENCIA FROM KORVO_FIN.MOVIMENTO_BANCARIO M "
        "JOIN KORVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
        "JOIN KORVO_FIS.EMPRESA_HISTORICO_BANCARIO_EFD H ON H.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
        "AND H.CODIGO_HISTORICO = M.CODIGO_HISTORICO "
        "WHERE M.CODIGO_EMPRESA IN ") + kEmpresasChave20 + " AND COALESCE(EMP.GERAR_REGISTRO_1601, 0) = 1 "
        "AND M.ESPECIE = 'C' AND M.ORIGEM = 'R' "
        "AND CAST(M.DATA_MOVIMENTO AS DATE) BETWEEN :data_inicial AND :data_final)") : std::string()) +
        (l.ChaveDasNFeDeTerceiros ? " UNION ALL "
        // Third parties' NF-e of C100 without the access key the layout asks of them.
        "SELECT 'NF-e de Terceiros sem Chave de Acesso', 'Número', 'Série', 'Participante', NULL, NF.DOCUMENTO::text, "
        "NF.SERIE::text, E.CODIGO_ENTIDADE::text, NULL FROM (" + DocumentosC100DoMes() + ") D "
        "JOIN KORVO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = D.ID_ "
        "LEFT JOIN KORVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE "
        "WHERE NF.MODELO = '55' AND COALESCE(NF.EMITENTE, ' ') <> 'P' AND NULLIF(BTRIM(NF.CHAVE_ACESSO), '') IS NULL"
        : std::string()) +
        (RegistroEFD("0500")->Existe(l) ? " UNION ALL "
        // The account the inventory's lines name is declared in 0500 from the account plan.
        "SELECT 'Conta do Inventário fora do Plano de Contas', 'Conta', NULL, NULL, NULL, "
        "CAST(:conta_inventario AS varchar), NULL, NULL, NULL "
        "WHERE NULLIF(BTRIM(CAST(:conta_inventario AS varchar)), '') IS NOT NULL AND NOT EXISTS "
        "(SELECT 1 FROM KORVO_FIS.CONTA_CONTABIL CC WHERE CC.CLASSIFICACAO = CAST(:conta_inventario AS varchar))"
        : std::string());
    return "SELECT /*PRG# 8819*/ RELATORIO, COLUNA_CODIGO, COLUNA_NOME, COLUNA_DETALHE, COLUNA_UF, CODIGO, NOME, "
           "RG_INSCRICAO, UF, COUNT(*) CONTADOR FROM (" +
           lista +
           ") X GROUP BY RELATORIO, COLUNA_CODIGO, COLUNA_NOME, COLUNA_DETALHE, COLUNA_UF, CODIGO, NOME, RG_INSCRICAO, UF "
           "ORDER BY RELATORIO, CODIGO, NOME";
}

// An item's value to the cent: rounded from 2.0.13, truncated before.
std::string ValorDoItem(const TLeiauteEFD& l, const char* t)
{
    return std::string(l.Desde("008") ? "ROUND" : "TRUNC") + "(SUM(" + t + ".QTD) * TRUNC(MAX(" + t + ".VL_UNIT), 6), 2)";
}

// The system's inventory at the data base, over the stock of the file's
// companies, as the window stores it.
std::string SqlInventarioSistema(const TLeiauteEFD& l)
{
    const std::string empresas = "(" + SqlEmpresasDoArquivo(l) + ")";
    const std::string origem =
        " FROM KORVO_MAT.ESTOQUE ES JOIN KORVO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = ES.CODIGO_MATERIAL "
        "JOIN KORVO_MAT.FAMILIA F ON F.CODIGO_FAMILIA = M.CODIGO_FAMILIA "
        "JOIN KORVO_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = ES.CODIGO_ALMOXARIFADO ";
    // From 2.0.13 the inactive materials can be left out (one without status
    // never qualifies); before, every material of the stock is taken.
    const std::string filtro = std::string(" AND F.IMPRIME_INVENTARIO = 1 AND COALESCE(F.APLICACAO_DIRETA, 0) <> 1 ") +
                               (l.Desde("008") ? "AND M.SITUACAO <> CAST(:situacao AS TEXT) " : "") +
                               "AND A.CODIGO_EMPRESA IN " + empresas;
    const std::string colunas =
        "A.CODIGO_ALMOXARIFADO, A.ID_ENTIDADE_RELACIONADA, COALESCE(A.TERCEIROS, 0) IND_PROP, "
        "KORVO_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(M.CODIGO_MATERIAL, A.CODIGO_ALMOXARIFADO, "
        "CAST(:data_base AS TIMESTAMP)) QTD, ";
    const std::string custoProduto = "PKG_CUSTO_PRODUTO.CUSTO_PRODUTO(P.SEQUENCIAL_PRODUTO, "
                                     "CAST(:data_base AS TIMESTAMP), A.CODIGO_ALMOXARIFADO)";
    // From 2.0.11 a product's unit value follows the window's basis, to the
    // cent; before, it is the product's cost to six decimals.
    const std::string unitarioProduto =
        l.Desde("007")
            ? "COALESCE(ROUND(CASE CAST(:custo AS INTEGER) WHEN 0 THEN " + custoProduto + " "
              "WHEN 1 THEN KORVO_MAT.CUSTO_MEDIO(M.CODIGO_MATERIAL, CAST(:data_base AS TIMESTAMP), A.CODIGO_EMPRESA) "
              "WHEN 2 THEN PKG_AJUSTE_PRECO_ITEM.PRECO_CALCULADO_DATA(CAST(:sequencial_tabela_preco AS NUMERIC), "
              "P.SEQUENCIAL_PRODUTO, CAST(:data_base AS TIMESTAMP)) "
              "ELSE KORVO_MAT.F_VALOR_ULTIMA_ENTRADA(M.CODIGO_MATERIAL, CAST(:data_base AS TIMESTAMP)) END, 2), 0)"
            : "ROUND(COALESCE(" + custoProduto + ", 0), 6)";
    const std::string linhas =
        "SELECT P.CODIGO_PRODUTO COD_ITEM, P.DESCRICAO, M.UNIDADE_MEDIDA UNID, " + colunas + unitarioProduto +
        " VL_UNIT" +
        origem + "JOIN KORVO_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND P.PRINCIPAL = 1 "
                 "WHERE M.TIPO_MATERIAL = 'P'" + filtro +
        " UNION ALL "
        "SELECT 'M' || M.CODIGO_MATERIAL::text, M.NOME, M.UNIDADE_MEDIDA, " + colunas +
        "ROUND(COALESCE(NULLIF(KORVO_MAT.CUSTO_MEDIO(M.CODIGO_MATERIAL, CAST(:data_base AS TIMESTAMP), "
        "A.CODIGO_EMPRESA), 0), M.CUSTO_MERCADO, 0), 6)" +
        origem + "WHERE M.TIPO_MATERIAL = 'M'" + filtro;
    const std::string valor = ValorDoItem(l, "X");
    // With ownership one row per item, warehouse held by or for another party, ownership and
    // participant; without, one row per item with its ownership and participant as block H
    // writes the item from the stock (the lowest indicator, its participant when not own).
    const bool posse = l.InventarioComPosse;
    const std::string almoxarifado =
        posse ? "CASE WHEN COALESCE(X.ID_ENTIDADE_RELACIONADA, 0) <> 0 THEN X.CODIGO_ALMOXARIFADO END" : "CAST(NULL AS text)";
    const std::string indProp = posse ? "X.IND_PROP" : "MIN(COALESCE(X.IND_PROP, 0))";
    const std::string parte = posse ? "NULLIF(COALESCE(X.ID_ENTIDADE_RELACIONADA, 0), 0)"
                                    : "CASE WHEN " + indProp + " = 0 THEN NULL ELSE "
                                      "NULLIF(MIN(COALESCE(X.ID_ENTIDADE_RELACIONADA, 0)), 0) END";
    const std::string grupo = posse ? ", " + almoxarifado + ", X.IND_PROP, X.ID_ENTIDADE_RELACIONADA" : "";
    return "SELECT /*PRG# 8819*/ X.COD_ITEM, SUBSTR(X.DESCRICAO, 1, 200) DESCRICAO, TRIM(X.UNID) UNID, " +
           almoxarifado + "::text CODIGO_ALMOXARIFADO, " + indProp + " IND_PROP, " +
           (posse ? parte : "(" + parte + ")") + "::text COD_PART, TRUNC(SUM(X.QTD), 3) QTD, "
           "TRUNC(MAX(X.VL_UNIT), 6) VL_UNIT, " + valor + " VL_ITEM, "
           "CASE " + indProp + " WHEN 1 THEN 'Próprio Posse de Terceiro' WHEN 2 THEN 'Estoque de Terceiro' "
           "ELSE 'Próprio' END TIPO, COALESCE((SELECT E.NOME FROM KORVO_VEN.ENTIDADE E "
           "WHERE E.ID_ENTIDADE = " + parte + "), '') NOME_ENTIDADE_TERCEIRO, "
           "SUM(" + valor + ") OVER () VALOR_TOTAL FROM (" + linhas + ") X "
           "GROUP BY X.COD_ITEM, SUBSTR(X.DESCRICAO, 1, 200), TRIM(X.UNID)" + grupo +
           " HAVING SUM(X.QTD) > 0 ORDER BY X.COD_ITEM";
}

void Parametro(TQuery& q, const char* nome, const std::function<void(TParam&)>& valor)
{
    if (TParam* p = q.Params().FindParam(nome)) valor(*p);
}

void Periodo(TQuery& q, const TEntradaEFD& e)
{
    Parametro(q, "data_inicial", [&](TParam& p) { p.SetDate(e.DataInicial); });
    Parametro(q, "data_final", [&](TParam& p) { p.SetDate(e.DataFinal); });
}

// Every row's column under the key, as a number.
void InsereColuna(TQuery& q, const char* coluna, int chave)
{
    for (q.First(); !q.Eof(); q.Next()) InsereClausulaIN(chave, Variant(q.FieldByName(coluna).AsFloat()));
}

} // namespace

void DefinirConsultasGeracao(TCatalogoEFD& c)
{
    const TLeiauteEFD& l = c.Leiaute();
    // Block 9 counts the scratch table's record counts, or in the staged generator the staged lines.
    c.Definir("Q_Registro9900", c.Etapas() ? kRegistro9900Etapas : TArquivoEFD::SqlRegistro9900());
    // The company itself always, with the establishments its layout adds.
    c.Definir("Qr_EmpresaInscricao", "SELECT /*PRG# 8819*/ X.CODIGO_EMPRESA FROM (" + SqlEmpresasDoArquivo(l) +
                                         ") X ORDER BY X.CODIGO_EMPRESA");
    // The establishments (CNPJ and state registration, digits and letters
    // alone) of the company and the listed ones.
    c.Definir("Qr_EstabelecimentosDaLista",
              "SELECT /*PRG# 8819*/ COUNT(DISTINCT (UPPER(REGEXP_REPLACE(COALESCE(E.CGC, ''), '[^0-9A-Za-z]', '', 'g')), "
              "UPPER(REGEXP_REPLACE(COALESCE(E.INSCRICAO_ESTADUAL, ''), '[^0-9A-Za-z]', '', 'g')))) ESTABELECIMENTOS "
              "FROM KORVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :codigo_empresa "
              "OR E.CODIGO_EMPRESA IN " + EmChave(1));
    c.Definir("Q_ValidaRegistroC400",
              std::string("SELECT /*PRG# 8819*/ DISTINCT N.SEQUENCIAL_NOTA SEQUENCIAL_NOTA_SAIDA "
                          "FROM KORVO_FIS.V_NOTA_SAIDA_ICMS N WHERE N.REGISTRO_EFD = 'C400' "
                          "AND") + efd::NosDiasDoPeriodo("N.DATA_EMISSAO") + "AND N.CODIGO_EMPRESA IN " +
                  kEmpresasChave20 +
                  " AND N.SEQUENCIAL_NOTA IS NOT NULL "
                  "AND NOT EXISTS (SELECT 1 FROM KORVO_FIN.PDV P WHERE P.SERIE_NOTA = N.SERIE) ORDER BY 1");
    c.Definir("Q_ValidaRegistroC197", l.Desde("016") ? kValidaRegistroC197 : kValidaRegistroC197_015);
    c.Definir("Q_ValidaRegistroD197", SqlValidaDiferencial("D100", "GERAR_REGISTRO_D197", l));
    c.Definir("Q_Inscricao", SqlInscricao(c));
    // The generator window's inventory load: the stored rows of the company,
    // period and data base, one per item, warehouse, ownership and participant.
    // The stored value, or the computed one where none is stored.
    const std::string valorGuardado = "COALESCE(SUM(I.VL_ITEM), " + ValorDoItem(l, "I") + ")";
    c.Definir("Q_Inventario",
              "SELECT /*PRG# 8819*/ I.COD_ITEM, SUBSTR(I.DESCRICAO, 1, 200) DESCRICAO, TRIM(I.UNID) UNID, "
              "I.CODIGO_ALMOXARIFADO, COALESCE(I.IND_PROP, 0) IND_PROP, I.COD_PART, "
              "TRUNC(SUM(I.QTD), 3) QTD, TRUNC(MAX(I.VL_UNIT), 6) VL_UNIT, " + valorGuardado + " VL_ITEM, "
              "CASE COALESCE(I.IND_PROP, 0) WHEN 1 THEN 'Próprio Posse de Terceiro' WHEN 2 THEN 'Estoque de Terceiro' "
              "ELSE 'Próprio' END TIPO, COALESCE((SELECT E.NOME FROM KORVO_VEN.ENTIDADE E "
              "WHERE E.ID_ENTIDADE::text = I.COD_PART), '') NOME_ENTIDADE_TERCEIRO, "
              "SUM(" + valorGuardado + ") OVER () VALOR_TOTAL "
              "FROM KORVO_FIS.INVENTARIO_EFD I WHERE CAST(:ultimo_processamento AS TEXT) = 'S' "
              "AND I.EMPRESA = :empresa AND I.DATA_INICIAL = DATE_TRUNC('day', CAST(:data_inicial AS TIMESTAMP)) "
              "AND I.DATA_FINAL = DATE_TRUNC('day', CAST(:data_final AS TIMESTAMP)) "
              "AND I.DATA_BASE = DATE_TRUNC('day', CAST(:data_base AS TIMESTAMP)) "
              "GROUP BY I.COD_ITEM, SUBSTR(I.DESCRICAO, 1, 200), TRIM(I.UNID), I.CODIGO_ALMOXARIFADO, "
              "COALESCE(I.IND_PROP, 0), I.COD_PART HAVING SUM(I.QTD) > 0 ORDER BY I.COD_ITEM");
    c.Definir("Q_InventarioSistema", SqlInventarioSistema(l));
}

const char* const kMensagemEmpresasDistintas =
    "As empresas informadas devem ter o mesmo CNPJ e a mesma Inscrição Estadual!";

bool TGeradorEFD::RegistrarEmpresasDoArquivo()
{
    LimpaClausulaIN(20);
    if (Leiaute().Empresas == TEmpresasEFD::Lista) {
        LimpaClausulaIN(1);
        if (Entrada.Empresas.empty()) InsereClausulaIN(1, Variant(Entrada.CodigoEmpresa));
        for (int codigo : Entrada.Empresas) InsereClausulaIN(1, Variant(codigo));
        // One file is one establishment's: the list must not mix others in.
        TQuery& estabelecimentos = Q("Qr_EstabelecimentosDaLista");
        estabelecimentos.Close();
        estabelecimentos.ParamByName("codigo_empresa").SetInteger(Entrada.CodigoEmpresa);
        estabelecimentos.Open();
        const bool um = estabelecimentos.FieldByName("ESTABELECIMENTOS").AsInteger() <= 1;
        estabelecimentos.Close();
        if (!um) return false;
    }
    TQuery& empresas = Q("Qr_EmpresaInscricao");
    empresas.Close();
    empresas.ParamByName("codigo_empresa").SetInteger(Entrada.CodigoEmpresa);
    empresas.Open();
    InsereColuna(empresas, "CODIGO_EMPRESA", 20);
    empresas.Close();
    return true;
}

TResultadoEFD TGeradorEFD::Executar()
{
    TResultadoEFD r;
    ArquivoGerado = false;
    Opcoes.SeqTabelaPreco = 0;
    UltimoDocumentoC197 = 0;
    TotalInventario = 0;
    ContaInventario.clear();
    v_inscricao_estadual.clear();
    CodModPrimeiroC100.clear();
    try {
        Arquivo().Criar(Entrada.CaminhoArquivo);
        r.AvisoSobras = Arquivo().AvisoSobras();
        // The month's statements of every block are estimated dear and would
        // spend longer compiling than running.
        TSemCompilacaoJit semJit;
        for (int chave : {2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 77, 92}) LimpaClausulaIN(chave);
        if (Opcoes.SelecaoDeItens) {
            // One insert per column for the whole choice, not a round trip per item.
            TLoteClausulaIN selecionados;
            selecionados.Incluir(ChaveItensSelecionados, Variant(0));
            for (const std::string& item : Opcoes.ItensSelecionados) selecionados.Incluir(ChaveItensSelecionados, Variant(item));
            selecionados.Gravar();
        }
        if (!RegistrarEmpresasDoArquivo()) {
            Arquivo().Fechar();
            r.EmpresasDistintas = true;
            return r;
        }

        if (Leiaute().ValidaSerieC400) {
            TQuery& c400 = Q("Q_ValidaRegistroC400");
            c400.Close();
            Periodo(c400, Entrada);
            c400.Open();
            if (!c400.IsEmpty()) InsereColuna(c400, "SEQUENCIAL_NOTA_SAIDA", 12);
            c400.Close();
        }

        for (const std::string& nome : Leiaute().ValidacoesDiferencial) {
            TQuery& q = Q(nome);
            q.Close();
            Periodo(q, Entrada);
            q.Open();
            InsereColuna(q, "SEQUENCIAL_NOTA_ENTRADA", 16);
            q.Close();
        }

        TQuery& r0100 = Q("Q_Registro0100");
        r0100.Close();
        Parametro(r0100, "id_apuracao_icms", [&](TParam& p) { p.SetInteger(Entrada.IdApuracaoIcms); });
        r0100.Open();
        if (r0100.IsEmpty()) {
            Arquivo().Fechar();
            r.SemConfiguracao = true;
            return r;
        }

        // A file without its opening record is none the authority takes.
        if (AbrirRegistro0000().IsEmpty()) {
            Arquivo().Fechar();
            r.SemRegistro0000 = true;
            return r;
        }

        if (Janela && Opcoes.GerarBlocoH && Opcoes.ValorUnitario == 2 && Opcoes.SeqTabelaPreco == 0)
            Janela->ResolverTabelaPreco();
        // Block 0 declares the inventory's codes where block H writes its items.
        if (Opcoes.GerarBlocoH && Leiaute().EscreveBloco('H')) {
            if (Janela && Opcoes.EditarItensH010) Janela->PostarInventarioEditado();
            RegistrarEmLote([this] { RegistrarCodigosInventario(); });
        }

        if (LeituraParalela && Tem("C001") && Leiaute().EscreveBloco('C')) AnteciparBlocoC();
        Bloco0();
        // A block only where the layout has its opening record; a block whose
        // records the row does not write yet is its opening and closing lines.
        using TBloco = void (TGeradorEFD::*)();
        const std::pair<char, TBloco> blocos[] = {
            {'B', &TGeradorEFD::BlocoB}, {'C', &TGeradorEFD::BlocoC}, {'D', &TGeradorEFD::BlocoD},
            {'E', &TGeradorEFD::BlocoE}, {'G', &TGeradorEFD::BlocoG}, {'H', &TGeradorEFD::BlocoH},
            {'K', &TGeradorEFD::BlocoK}, {'1', &TGeradorEFD::Bloco1},
        };
        for (const auto& [letra, bloco] : blocos) {
            if (!Tem(std::string(1, letra) + "001")) continue;
            if (Leiaute().EscreveBloco(letra)) {
                (this->*bloco)();
            } else {
                Arquivo().AbrirBloco(letra, false);
                Arquivo().FecharBloco(letra);
            }
        }
        blocoC_.reset();  // (sent ahead for a block C of a generator's own, which did not take them)
        Arquivo().GravarBloco9(Q("Q_Registro9900"));

        TQuery& inscricao = Q("Q_Inscricao");
        inscricao.Close();
        Periodo(inscricao, Entrada);
        if (TParam* conta = inscricao.Params().FindParam("conta_inventario")) conta->SetString(ContaInventario);
        inscricao.Open();
        Arquivo().Confirmar(Entrada.RegistrarArquivo);
        r.AvisoSobras = Arquivo().AvisoSobras();
        ArquivoGerado = r.ArquivoGerado = true;
        r.Inconsistencias = !inscricao.IsEmpty();
        return r;
    } catch (...) {
        blocoC_.reset();  // its readers end with the run
        Arquivo().Fechar();
        throw;
    }
}

} // namespace korvo

// Block 1: DIPAM values per municipality (1400).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

namespace korvo {

namespace {

const char* const kUnidade = "CASE WHEN CAST(:lista_unidade_medida AS varchar) = 'S' THEN n.unidade_medida ELSE '' END";

// The DIPAM parameter of the document's category, for its kind of category.
std::string Parametro(const char* tipo)
{
    return std::string("JOIN korvo_fis.empresa e ON e.codigo_empresa = n.codigo_empresa "
                       "JOIN korvo_fis.parametro_livros pl ON pl.codigo_empresa = n.codigo_empresa "
                       "JOIN korvo_fis.parametro_dipam pd ON pd.id_parametro_livro = pl.id_parametro_livro "
                       "AND pd.categoria = n.categoria AND pd.tipo_categoria = '") + tipo + "' ";
}

std::string Comum()
{
    return "CAST(:gera_bloco_1400 AS integer) = 1 AND " + efd::EmpresasDoArquivo("n.codigo_empresa") +
           " AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G')";
}

// The item's own columns, which 0200 lists.
const char* const kDoItem = ", n.codigo_material, n.descricao, TRIM(n.unidade_medida) unid_item, n.ncm, "
                            "n.aliquota_icms aliquota, n.codigo_cest cest ";

// The rows of an output with the transport service in place of its items,
// under the columns the sources read of an item row.
std::string ServicoDoDocumento()
{
    return std::string("(SELECT v.id_nota_fiscal, v.sequencial_nota, v.codigo_empresa, "
                       "v.categoria, v.situacao_nfe, v.registro_efd, v.data_emissao, v.valor_total, "
                       "CAST(NULL AS numeric) codigo_material, CAST(") + efd::kServicoTransporte + " AS varchar) descricao, "
           "CAST('UN' AS varchar) unidade_medida, CAST(NULL AS varchar) ncm, CAST(0 AS numeric) aliquota_icms, "
           "CAST(NULL AS varchar) codigo_cest FROM korvo_fis.v_nota_saida_icms v) n ";
}

// The first layouts (Guias 2.0.0 to 2.0.7) name in 1400 an item of 0200: a
// producer's item by its code with an "E" before it, a transport as the
// transport service. The producers are those without a registration
// (ISENTO) of the company's state, which the Guia asks for.
std::string SqlFontesDipamIniciais(const std::string& unidade)
{
    const std::string codigo = "COALESCE(n.codigo_produto, 'M' || CAST(n.codigo_material AS varchar))";
    const std::string servico = std::string("SELECT DISTINCT ON (n.id_nota_fiscal) ") + efd::kServicoTransporte + ", ";
    return // producers' inputs of the company's state
           "SELECT CASE WHEN " + codigo + " LIKE 'E%' THEN " + codigo + " ELSE 'E' || " + codigo + " END cod_item, "
           "n.codigo_municipio mun, n.total_item valor, " + unidade + " unidade" + kDoItem +
           "FROM korvo_fis.v_nota_entrada_icms n " + Parametro("E") +
           "WHERE " + Comum() + " AND n.cod_sit NOT IN (" + efd::kSituacoesSemValores + ") AND n.origem = 'FE' "
           "AND UPPER(TRIM(n.inscricao_estadual_dest)) = 'ISENTO' AND n.uf = e.uf AND " +
           efd::NoPeriodoSemiAberto("GREATEST(n.data_saida_entrada, n.data_emissao)") +
           " UNION ALL "
           // own transport documents starting in the company's state
           + servico + "ci.codigo_municipio_ibge, n.valor_total, " + unidade + kDoItem + "FROM " + ServicoDoDocumento() +
           Parametro("S") +
           "JOIN korvo_fis.cte t ON t.sequencial_nota_saida = n.sequencial_nota AND t.codigo_empresa = n.codigo_empresa "
           "JOIN korvo_fin.cidade ci ON ci.id_cidade = t.id_cidade_inicio_prestacao AND ci.uf = e.uf "
           "WHERE " + Comum() + " AND n.registro_efd = 'D100' AND " + efd::NoPeriodoSemiAberto("n.data_emissao") +
           " UNION ALL "
           // freight notes collected in the company's state
           + servico + "cc.codigo_municipio_ibge, n.valor_total, " + unidade + kDoItem + "FROM " + ServicoDoDocumento() +
           Parametro("S") +
           "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
           "JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta AND cc.uf = e.uf "
           "WHERE " + Comum() + " AND n.registro_efd = 'D100' AND " + efd::NoPeriodoSemiAberto("n.data_emissao");
}

} // namespace

// The documents behind the 1400 lines, one row per item: DIPAM item code,
// municipality, value and unit (the unit expression given), with the item's
// own material, description, unit, NCM, rate and CEST, which 0200 lists.
std::string SqlFontesDipam(const std::string& unidade, const TLeiauteEFD& l)
{
    if (!l.Desde("005")) return SqlFontesDipamIniciais(unidade);
    // Before "019" the CT-e and freight documents count only with an existing order category.
    const std::string categoria =
        l.Desde("019") ? "" : "EXISTS (SELECT 1 FROM korvo_ven.categoria_pedido cpd WHERE cpd.categoria = n.categoria) AND ";
    const std::string item = "COALESCE(NULLIF(pd.codigo_ipm, ''), n.codigo_produto)";
    // The rural producers' entries of origin "ES" count from "017" on.
    const std::string origens = l.Desde("017") ? "('FE', 'ES')" : "('FE')";
    return // producers' inputs of the company's state
           "SELECT " + item + " cod_item, n.codigo_municipio mun, n.total_item valor, " + unidade + " unidade" + kDoItem +
           "FROM korvo_fis.v_nota_entrada_icms n " + Parametro("E") +
           "WHERE " + Comum() + " AND n.origem IN " + origens + " AND " + efd::NoPeriodoSemiAberto("n.data_saida_entrada") +
           " AND NOT EXISTS (SELECT 1 FROM korvo_pec.produtor_rural pr WHERE pr.id_entidade = n.id_entidade "
           "AND pr.tipo_pessoa IN ('A', 'C')) "
           "AND (EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = n.id_nota_fiscal "
           "AND NULLIF(TRIM(nf.codigo_gia_dest), '') IS NOT NULL) OR EXISTS (SELECT 1 FROM korvo_pec.propriedade_rural pp "
           "JOIN korvo_fin.cidade cp ON cp.id_cidade = pp.id_cidade WHERE pp.id_entidade = n.id_entidade "
           "AND NULLIF(TRIM(cp.codigo_gia), '') IS NOT NULL)) "
           "AND EXISTS (SELECT 1 FROM korvo_fin.cidade cm WHERE cm.codigo_municipio_ibge = n.codigo_municipio "
           "AND cm.uf = e.uf) "
           "UNION ALL "
           // own transport documents starting in the company's state, each document once
           "SELECT DISTINCT ON (n.id_nota_fiscal) " + item + ", ci.codigo_municipio_ibge, n.valor_total, " + unidade + kDoItem +
           "FROM korvo_fis.v_nota_saida_icms n " + Parametro("S") +
           "JOIN korvo_fis.cte t ON t.sequencial_nota_saida = n.sequencial_nota AND t.codigo_empresa = n.codigo_empresa "
           "JOIN korvo_fin.cidade ci ON ci.id_cidade = t.id_cidade_inicio_prestacao AND ci.uf = e.uf "
           "WHERE " + Comum() + " AND n.registro_efd = 'D100' AND " + categoria + efd::NoPeriodoSemiAberto("n.data_emissao") +
           " UNION ALL "
           // freight notes collected in the company's state
           "SELECT DISTINCT ON (n.id_nota_fiscal) " + item + ", cc.codigo_municipio_ibge, n.valor_total, " + unidade + kDoItem +
           "FROM korvo_fis.v_nota_saida_icms n " + Parametro("S") +
           "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
           "JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta AND cc.uf = e.uf "
           "WHERE " + Comum() + " AND n.registro_efd = 'D100' AND " + categoria + "n.geraregistroitem = 1 AND " +
           efd::NoPeriodoSemiAberto("n.data_emissao");
}

// Those sources as a table `apelido` of a FROM, gated by the period's option.
// Kept whole (OFFSET 0) under the gate, they are not even planned without the
// option, where flattened into the query their views cost a tenth of a second.
std::string FontesDipam(const std::string& unidade, const TLeiauteEFD& l, const std::string& apelido)
{
    return " (" + SqlFontesDipam(unidade, l) + " OFFSET 0) " + apelido + " WHERE CAST(:gera_bloco_1400 AS integer) = 1";
}

void DefinirConsultasBloco1_Dipam(TCatalogoEFD& c)
{
    c.Definir("Q_Registro1400",
              "SELECT '1400' REG, x.cod_item COD_ITEM_IPM, TO_CHAR(x.mun, 'FM0000000') MUN, " + efd::ValorTruncadoOuZero("SUM(x.valor)") +
                  " VALOR, x.unidade UNIDADE_MEDIDA FROM" + FontesDipam(kUnidade, c.Leiaute(), "x") +
                  " GROUP BY x.cod_item, x.mun, x.unidade ORDER BY 2, 3, 5");
}

} // namespace korvo

// Block H: the inventory query, from the stock of the warehouses or from the
// inventory as edited for the period.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <map>

namespace korvo {

namespace {

const char* const kDataBase = "CAST(:data_base AS timestamp)";
const char* const kEditado = "CAST(:ultimo_processamento AS varchar) = 'S'";
const char* const kDoEstoque = "CAST(:ultimo_processamento AS varchar) = 'N'";

// Stock rows of the key-20 warehouses whose family prints in the inventory.
std::string Estoque(bool produtos, const TLeiauteEFD& l)
{
    // Before 2.0.18 a material without status is no inactive one: it stays.
    const std::string situacao = l.Desde("010") ? "m.situacao" : "COALESCE(m.situacao, ' ')";
    const std::string material = "m.codigo_material";
    const std::string quantidade =
        "korvo_mat.estoque_atual_almoxarifado(" + material + ", a.codigo_almoxarifado, " + kDataBase + ")";
    const std::string medio = "korvo_mat.custo_medio(" + material + ", " + kDataBase + ", a.codigo_empresa)";
    const std::string unitario =
        produtos ? "COALESCE(ROUND(CASE CAST(:custo AS integer) "
                   "WHEN 0 THEN pkg_custo_produto.custo_produto(p.sequencial_produto, " + std::string(kDataBase) +
                       ", a.codigo_almoxarifado) "
                   "WHEN 1 THEN " + medio + " "
                   "WHEN 2 THEN pkg_ajuste_preco_item.preco_calculado_data(CAST(:sequencial_tabela_preco AS numeric), "
                   "p.sequencial_produto, " + kDataBase + ") "
                   "ELSE korvo_mat.f_valor_ultima_entrada(" + material + ", " + kDataBase + ") END, 2), 0)"
                 : "COALESCE(ROUND(COALESCE(NULLIF(" + medio + ", 0), m.custo_mercado), 6), 0)";
    return std::string("SELECT ") + (produtos ? "p.codigo_produto, p.descricao" : "'M' || CAST(m.codigo_material AS varchar), m.nome") +
           ", m.unidade_medida, " + quantidade + ", " + unitario + ", CAST(NULL AS numeric), "
           "COALESCE(a.terceiros, 0), a.id_entidade_relacionada, " + (produtos ? "'P'" : "'M'") + ", m.codigo_material "
           "FROM korvo_mat.estoque e "
           "JOIN korvo_mat.material m ON m.codigo_material = e.codigo_material "
           "JOIN korvo_mat.familia f ON f.codigo_familia = m.codigo_familia "
           "JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = e.codigo_almoxarifado " +
           (produtos ? "JOIN korvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1 " : "") +
           "WHERE " + kDoEstoque + " AND m.tipo_material = '" + (produtos ? "P" : "M") + "' "
           "AND f.imprime_inventario = 1 AND COALESCE(f.aplicacao_direta, 0) <> 1 AND " +
           efd::EmpresasDoArquivo("a.codigo_empresa") + " AND " + situacao + " <> CAST(:situacao AS varchar)";
}

// The items chosen in the window of 2.0.2, when a choice is made (key 17).
const char* const kEscolhidos =
    " AND (NOT EXISTS (SELECT 1 FROM korvo.clausula_in k WHERE k.chave = 17) "
    "OR x.cod_item IN (SELECT k.caracter FROM korvo.clausula_in k WHERE k.chave = 17))";

// One line per item and owner, as the Guia of every period codes IND_PROP and
// COD_PART (and K200 gives the stock where the layout has it): the own stock,
// the own held by each third party, the third parties' held here.
std::string SqlInventario(const TLeiauteEFD& l)
{
    const std::string produto = "TRUNC(SUM(x.qtd) * TRUNC(MAX(x.vl_unit), 6), 2)";
    const std::string valorItem = std::string("CASE WHEN ") + kEditado + " THEN COALESCE(SUM(x.vl_item), " + produto +
                                  ") ELSE " + produto + " END";
    const std::string valor = "REPLACE(TO_CHAR(" + valorItem + ", 'FM9999999999999990.00'), '.', ',')";
    // Without the run's account the company's inventory account, where the
    // layout requires the field of the company's profile; otherwise none.
    const std::string contaDaEmpresa = "korvo_fis.conta_inventario(CAST(:empresa AS numeric))";
    const std::string semConta =
        l.ContaNoInventarioEmTodoPerfil()
            ? contaDaEmpresa
            : "CASE WHEN (SELECT " + efd::PerfilEfd("emp.perfil_efd") + " FROM korvo_fis.empresa emp "
              "WHERE emp.codigo_empresa = CAST(:empresa AS numeric)) IN ('A', 'B') THEN " + contaDaEmpresa + " ELSE ' ' END";
    return "SELECT /*PRG# 8819*/ 'H010' REG, x.cod_item COD_ITEM, TRIM(x.unid) UNID, "
           "REPLACE(TO_CHAR(TRUNC(SUM(x.qtd), 3), 'FM9999999999999990.000'), '.', ',') QTD, "
           "REPLACE(TO_CHAR(TRUNC(MAX(x.vl_unit), 6), 'FM9999999999999990.000000'), '.', ',') VL_UNIT, " +
           valor + " VL_ITEM, MIN(x.ind_prop) IND_PROP, "
           // The participant by its entity code, as block 0 lists it; the id goes to the participant key.
           "CASE WHEN MIN(x.ind_prop) = 0 THEN ' ' ELSE COALESCE(CAST((SELECT en.codigo_entidade FROM korvo_ven.entidade en "
           "WHERE en.id_entidade = MIN(x.cod_part)) AS varchar), CAST(MIN(x.cod_part) AS varchar)) END COD_PART, "
           "' ' TXT_COMPL, COALESCE(CAST(:codigo_conta_contabil AS varchar), " + semConta + ") COD_CTA, " + valor + " VL_ITEM_IR, " +
           // H005 adds up the lines as written: each to the cent, as its VL_ITEM field.
           "ROUND(" + valorItem + ", 2) valor_item, SUM(x.qtd) quantidade, x.descricao, x.tipo_material, x.codigo_material, "
           "REPLACE(TO_CHAR(ROUND(SUM(" + valorItem + ") OVER (), 2), 'FM9999999999999990.00'), '.', ',') vl_inv, " +
           efd::Data(kDataBase) + " dt_inv, SUM(" + valorItem + ") OVER () valor_total, "
           "CASE WHEN MIN(x.ind_prop) = 0 THEN NULL ELSE MIN(x.cod_part) END id_entidade "
           "FROM (" + Estoque(true, l) + " UNION ALL " + Estoque(false, l) + " UNION ALL "
           "SELECT i.cod_item, i.descricao, i.unid, i.qtd, i.vl_unit, i.vl_item, COALESCE(i.ind_prop, 0), "
           "CAST(NULLIF(TRIM(i.cod_part), '') AS bigint), "
           // Only "M" and a material code is a material: a product's own code may start with M.
           "CASE WHEN i.cod_item ~ '^M[0-9]+$' THEN 'M' ELSE 'P' END, "
           "CASE WHEN i.cod_item ~ '^M[0-9]+$' THEN CAST(SUBSTR(i.cod_item, 2) AS numeric) END "
           "FROM korvo_fis.inventario_efd i WHERE " + kEditado + " AND i.empresa = CAST(:empresa AS varchar) "
           "AND i.data_inicial = date_trunc('day', CAST(:data_inicial AS timestamp)) "
           "AND i.data_final = date_trunc('day', CAST(:data_final AS timestamp)) "
           "AND i.data_base = date_trunc('day', " + kDataBase + ")"
           ") x (cod_item, descricao, unid, qtd, vl_unit, vl_item, ind_prop, cod_part, tipo_material, codigo_material) "
           "GROUP BY x.cod_item, x.descricao, x.unid, x.tipo_material, x.codigo_material, x.ind_prop, x.cod_part "
           "HAVING SUM(x.qtd) > 0" + kEscolhidos + " ORDER BY 2, 7, 8";
}

} // namespace

void DefinirConsultasBlocoH(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroH001", "SELECT 'H001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    c.Definir("Q_RegistroH005_H010", SqlInventario(c.Leiaute()));
    // The items the window of 2.0.2 offers to choose from, each once (whoever holds it) with the initial mark.
    c.Definir("Q_SelecaoInventario", "SELECT h.COD_ITEM, h.descricao DESCRICAO, h.UNID, "
                                     "CAST(:seleciona AS integer) SELECIONA FROM (" + SqlInventario(c.Leiaute()) + ") h "
                                     "GROUP BY h.COD_ITEM, h.descricao, h.UNID ORDER BY h.COD_ITEM");
}

namespace {

// The inventory (H005) and its items (H010), read as the codes' registration
// before block 0 left them, with the total it summed.
const TArvoreEFD& ArvoreBlocoH()
{
    static const TArvoreEFD arvore{'H', {
        {.Registro = "H005", .Regra = "inventario_valorado"},
        {.Registro = "H010", .Leitura = TLeituraEFD::Recebida},
    }, "movimento_h001"};
    return arvore;
}

TRegrasEFD RegrasBlocoH()
{
    TRegrasEFD r;
    r.Condicoes["inventario_valorado"] = [](TPasseioEFD& p) { return p.Gerador().TotalInventario > 0; };
    r.Condicoes["movimento_h001"] = [](TPasseioEFD& p) {
        return p.IndicadorDaAbertura("Q_RegistroH001", "IND_MOV", p.Gerador().TotalInventario > 0);
    };
    // H005 carries the total summed while the codes were registered.
    r.Linhas["H005"] = [](TPasseioEFD& p) {
        TGeradorEFD& g = p.Gerador();
        TQuery& inventario = p.Aberta("H010");
        inventario.First();
        const std::map<std::string, std::string> valores{
            {"REG", "H005"},
            {"DT_INV", inventario.FieldByName("dt_inv").AsString()},
            {"VL_INV", FormatFloat("###############0.00", g.TotalInventario)},
            {"MOT_INV", "01"},
        };
        std::vector<std::string> campos;
        for (const std::string& nome : RegistroEFD("H005")->NomesCampos(g.Leiaute())) campos.push_back(valores.at(nome));
        g.Arquivo().GravarLinha(campos);
    };
    return r;
}

} // namespace

void TGeradorEFD::BlocoH()
{
    TPasseioEFD(*this, ArvoreBlocoH(), RegrasBlocoH()).EscreverBloco();
}

} // namespace korvo

// Block G: the CIAP credit of fixed assets.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "db/Query.h"
#include "efd/engine/U_PasseioEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <set>

namespace korvo {

namespace {

std::string Arred(const std::string& e, int decimais = 2)
{
    return "REPLACE(TO_CHAR(ROUND(COALESCE(" + e + ", 0), " + std::to_string(decimais) + "), 'fm9999999999999990." +
           std::string(static_cast<size_t>(decimais), '0') + "'), '.', ',')";
}

const char* const kIni = "CAST(:DATA_INICIAL AS timestamp)";
const char* const kFimDia = "CAST(:DATA_FINAL AS timestamp) + INTERVAL '1 day'";

std::string NoPeriodo(const std::string& coluna)
{
    return coluna + " >= " + kIni + " AND " + coluna + " < " + kFimDia;
}

// The assets whose balances the period lists: up to 2.0.9B every one, from
// 2.0.11 those not written off before it.
std::string NaoBaixado(const TLeiauteEFD& l)
{
    return l.Desde("007") ? std::string("(b.data_baixa IS NULL OR b.data_baixa >= ") + kIni + ")" : std::string("TRUE");
}

// Instalments of the period of the key-20 companies' assets, as G125 lists them.
std::string Parcelas(const TLeiauteEFD& l)
{
    return std::string("FROM korvo_fis.conta_corrente_ciap c JOIN korvo_fis.bem b ON b.id_bem = c.id_bem "
                       "WHERE ") + NoPeriodo("c.data_referencia") + " AND " + NaoBaixado(l) + " AND " +
           efd::EmpresasDoArquivo("b.codigo_empresa");
}

// The records of the layout that declare the month's output documents.
std::string RegistrosDeSaida(const TLeiauteEFD& l)
{
    std::string r;
    for (const char* reg : {"C100", "C300", "C400", "C500", "C800", "D100", "D500"})
        if (RegistroEFD(reg)->Existe(l)) r += std::string(r.empty() ? "'" : ", '") + reg + "'";
    return r;
}

// The share of the taxed and exported outputs in every output the file
// declares, whichever record declares it (a CF-e's C800 as an NF-e's C100).
std::string SqlG110(const TLeiauteEFD& l)
{
    const std::string razao = "ROUND(t.trib / NULLIF(t.total, 0), 4)";
    return std::string("SELECT 'G110' reg, ") + efd::Data(kIni) + " DT_INI, " + efd::Data("CAST(:DATA_FINAL AS timestamp)") +
           " DT_FIN, '#SALDO_IN_ICMS#' SALDO_IN_ICMS, '\"SOMASALDO\"' SOM_PARC, " + Arred("t.trib") + " VL_TRIB_EXP, " +
           Arred("t.total") + " VL_TOTAL, " + Arred(razao, 4) + " IND_PER_SAI, " +
           Arred("p.parcelas * COALESCE(" + razao + ", 0)") + " ICMS_APROP, '0,00' SOM_ICMS_OC "
           "FROM (SELECT SUM(TRUNC(c.valor_parcela, 2)) parcelas " + Parcelas(l) + ") p "
           "CROSS JOIN (SELECT COALESCE(SUM(s.valor_contabil), 0) total, "
           "COALESCE(SUM(CASE WHEN s.exportacao THEN CASE WHEN s.ordem = 1 THEN s.valor_contabil ELSE 0 END "
           "WHEN s.valor_icms > 0 THEN s.base_calculo_icms ELSE 0 END), 0) trib "
           "FROM (SELECT n.valor_contabil, n.valor_icms, n.base_calculo_icms, "
           "COALESCE(LOWER(cp.sub_operacao), ' ') = 'exp' exportacao, "
           "ROW_NUMBER() OVER (PARTITION BY n.id_nota_fiscal ORDER BY n.numero_item, n.id_item_nota) ordem "
           "FROM korvo_fis.v_nota_saida_icms n LEFT JOIN korvo_ven.categoria_pedido cp ON cp.categoria = n.categoria "
           "WHERE " + NoPeriodo("n.data_emissao") + " AND n.cod_sit NOT IN ('02', '03', '04', '05') "
           "AND n.registro_efd IN (" + RegistrosDeSaida(l) + ") AND " +
           efd::EmpresasDoArquivo("n.codigo_empresa") + ") s) t WHERE p.parcelas IS NOT NULL";
}

std::string SqlG125(const TLeiauteEFD& l)
{
    const std::string naoBaixado = NaoBaixado(l);
    const std::string valorParcela = "TRUNC(x.valor_parcela, 2)";
    return "SELECT 'G125' REG, SUBSTR(SUBSTR(x.codigo_bem, 1, 15), 1, 60) COD_IND_BEM, " + efd::Data("x.data_mov") +
           " DT_MOV, x.tipo_mov TIPO_MOV, " + Arred("x.valor_op") + " VL_IMOB_ICMS_OP, '0,00' VL_IMOB_ICMS_ST, "
           "'0,00' VL_IMOB_ICMS_FRT, '0,00' VL_IMOB_ICMS_DIF, LPAD(CAST(x.numero_parcela AS varchar), 3, '0') NUM_PARC, " +
           Arred(valorParcela) + " VL_PARC_PASS, x.id_bem, " +
           Arred("SUM(CASE WHEN x.tipo_mov IN ('SI', 'CI') THEN x.valor_op ELSE 0 END) OVER ()") + " saldo_in_icms, " +
           Arred("SUM(" + valorParcela + ") OVER ()") + " SOM_PARC, x.codigo_bem, x.numero_parcela FROM ("
           // balances and acquisitions with their instalments
           "SELECT b.id_bem, b.codigo_bem, CASE WHEN " + NoPeriodo("b.data_aquisicao") + " THEN 'IM' ELSE 'SI' END tipo_mov, "
           "CASE WHEN " + NoPeriodo("b.data_aquisicao") + " THEN b.data_aquisicao ELSE " + kIni + " END data_mov, "
           "b.valor_original_ciap valor_op, c.numero_parcela, SUM(c.valor_parcela) valor_parcela "
           "FROM korvo_fis.conta_corrente_ciap c JOIN korvo_fis.bem b ON b.id_bem = c.id_bem "
           "WHERE " + NoPeriodo("c.data_referencia") + " AND " + efd::EmpresasDoArquivo("b.codigo_empresa") +
           " AND ((COALESCE(c.ativo, 1) = 1 AND " + naoBaixado + ") "
           "OR (COALESCE(c.ativo, 1) = 0 AND " + NoPeriodo("b.data_baixa") + ")) "
           "GROUP BY b.id_bem, b.codigo_bem, b.data_aquisicao, b.valor_original_ciap, c.numero_parcela "
           "UNION ALL "
           // write-offs within the period
           "SELECT b.id_bem, b.codigo_bem, CASE WHEN EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap a "
           "WHERE a.id_bem = b.id_bem AND COALESCE(a.ativo, 1) = 1) THEN 'OT' ELSE 'BA' END, "
           "CASE WHEN EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap a WHERE a.id_bem = b.id_bem "
           "AND COALESCE(a.ativo, 1) = 1) THEN b.data_baixa ELSE MAX(c.data_referencia) END, 0, 0, 0 "
           "FROM korvo_fis.bem b JOIN korvo_fis.conta_corrente_ciap c ON c.id_bem = b.id_bem "
           "WHERE " + NoPeriodo("b.data_baixa") + " AND " + efd::EmpresasDoArquivo("b.codigo_empresa") +
           " GROUP BY b.id_bem, b.codigo_bem, b.data_baixa"
           ") x ORDER BY x.codigo_bem, x.numero_parcela, x.tipo_mov";
}

} // namespace

void DefinirConsultasBlocoG(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroG001", "SELECT 'G001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    // Block 0 lists the CIAP assets only where G110 is written (its query has rows).
    if (RegistroEFD("G110")->Existe(c.Leiaute())) c.Definir("Q_RegistroG110", SqlG110(c.Leiaute()));
    c.Definir("Q_RegistroG125", SqlG125(c.Leiaute()));
    c.Definir("Q_RegistroG130",
              // The supplier by its entity code, as 0150 lists the participants.
              "SELECT DISTINCT 'G130' REG, '1' IND_EMIT, n.cod_part COD_PART, n.modelo COD_MOD, "
              "SUBSTR(TRIM(n.serie), 1, 3) SERIE, SUBSTR(CAST(n.documento AS varchar), 1, 9) NUM_DOC, "
              "n.chave_acesso CHV_NFE_CTE, " + efd::Data("n.data_emissao") + " DT_DOC, ' ' NUM_DA, "
              "n.sequencial_nota SEQUENCIAL_NOTA_ENTRADA, n.id_nota_fiscal ID_NOTA_FISCAL, n.id_item_nota ID_ITEM_NOTA "
              "FROM korvo_fis.bem b "
              "JOIN korvo_fis.v_nota_entrada_icms n ON n.sequencial_item_entrada = b.sequencial_item_entrada "
              "WHERE b.id_bem = :ID_BEM AND n.registro_efd IN ('C100', 'C400', 'C500', 'D100', 'D500') "
              "AND CAST(:TIPO_MOV AS varchar) IN ('SI', 'IM', 'IA', 'MC', 'AT', 'PE', 'OT') ORDER BY 6");
    c.Definir("Q_RegistroG140",
              "SELECT 'G140' REG, ROW_NUMBER() OVER (ORDER BY i.numero_item, i.id_item_nota) NUM_ITEM, "
              "i.codigo_produto COD_ITEM, "
              "REPLACE(TO_CHAR(TRUNC(i.quantidade, 3), 'FM9999999999999990.00000'), '.', ',') QTDE, "
              "TRIM(i.unidade_medida) UNID, CAST(:vl_imob_icms_op AS varchar) VL_ICMS_OP_APLICADO, "
              "CAST(:vl_imob_icms_st AS varchar) VL_ICMS_ST_APLICADO, CAST(:vl_imob_icms_frt AS varchar) VL_ICMS_FRT_APLICADO, "
              "CAST(:vl_imob_icms_dif AS varchar) VL_ICMS_DIF_APLICADO "
              "FROM korvo_nfe.item_nota i JOIN korvo_fis.bem b ON b.id_bem = :ID_BEM "
              "WHERE i.id_nota_fiscal = :ID_NOTA_FISCAL AND " +
                  // Up to 2.0.9B every item of the document that brought in an asset; from 2.0.11 the G130 line's.
                  (c.Leiaute().Desde("007")
                       ? std::string("i.id_item_nota = :ID_ITEM_NOTA")
                       : std::string("EXISTS (SELECT 1 FROM korvo_fis.v_nota_entrada_icms e JOIN korvo_fis.bem b2 "
                                     "ON b2.sequencial_item_entrada = e.sequencial_item_entrada WHERE e.id_item_nota = i.id_item_nota)")) +
                  " ORDER BY 2");
}

namespace {

// The period's appropriation (G110) and, under it, the assets' movements with
// the documents and items that brought them in.
const TArvoreEFD& ArvoreBlocoG()
{
    using L = TLeituraEFD;
    static const TArvoreEFD arvore{'G', {
        // Block 0 reads G110 first, for its CIAP tables.
        {.Registro = "G110", .Vinculo = "periodo", .Leitura = L::Recebida, .Consulta = "Q_RegistroG110"},
        {.Registro = "G125", .Vinculo = "periodo", .Leitura = L::Aberta},
        {.Registro = "G130", .Vinculo = "TIPO_MOV=G125.TIPO_MOV:s ID_BEM=G125.id_bem"},
        {"G140", "G130",
         "ID_NOTA_FISCAL=G130.ID_NOTA_FISCAL ?ID_ITEM_NOTA=G130.ID_ITEM_NOTA ID_BEM=G125.id_bem "
         "vl_imob_icms_op=G125.vl_imob_icms_op:s vl_imob_icms_st=G125.vl_imob_icms_st:s "
         "vl_imob_icms_frt=G125.vl_imob_icms_frt:s vl_imob_icms_dif=G125.vl_imob_icms_dif:s"},
    }, "movimento_g001"};
    return arvore;
}

TRegrasEFD RegrasBlocoG()
{
    TRegrasEFD r;
    r.Condicoes["movimento_g001"] = [](TPasseioEFD& p) {
        return p.IndicadorDaAbertura("Q_RegistroG001", "IND_MOV", p.TemLinhas("G110"));
    };
    // G110 takes the asset totals of the G125 query, written as they come; its other
    // fields are the columns of its own query of the same names.
    r.Linhas["G110"] = [](TPasseioEFD& p) {
        static const std::set<std::string> doG125{"SALDO_IN_ICMS", "SOM_PARC"};
        TGeradorEFD& g = p.Gerador();
        TQuery& g125 = p.Aberta("G125");
        if (!g125.IsEmpty()) g125.First();
        TQuery& g110 = *p.Linha("G110");
        std::vector<std::string> campos;
        for (const std::string& nome : RegistroEFD("G110")->NomesCampos(g.Leiaute())) {
            TQuery& q = doG125.count(nome) ? g125 : g110;
            campos.push_back(q.IsEmpty() ? std::string() : q.FieldByName(nome).AsString());
        }
        g.Arquivo().GravarLinha(campos);
    };
    return r;
}

} // namespace

void TGeradorEFD::BlocoG()
{
    TPasseioEFD(*this, ArvoreBlocoG(), RegrasBlocoG()).EscreverBloco();
}

} // namespace korvo

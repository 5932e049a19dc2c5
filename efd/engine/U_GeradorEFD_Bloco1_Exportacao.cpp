// Block 1: exports (1100, 1105, 1110).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "db/Query.h"

namespace korvo {

namespace {

const char* const kDataInvoice =
    "CASE WHEN COALESCE(a.utiliza_data_averbacao_1100, 0) = 1 THEN i.data_averbacao_sd ELSE i.data_bl END";
const char* const kValida = "n.cod_sit NOT IN ('02', '03', '04', '05')";
const char* const kConsideraCancelada = "COALESCE(a.considera_nota_cancelada_1100, 0) = 1";

} // namespace

void DefinirConsultasBloco1_Exportacao(TCatalogoEFD& c)
{
    // 3.0.3 takes the notes of an export whatever their situation; later
    // layouts the valid ones, and the cancelled ones when the period says so.
    const std::string situacao =
        c.Leiaute().Desde("015") ? std::string(" AND (") + kValida + " OR " + kConsideraCancelada + ")" : std::string();
    // Up to 2.0.11 the invoice's bill of lading dates the export; up to 2.0.13 its notes are the period's too.
    const std::string dataInvoice = c.Leiaute().Desde("008") ? kDataInvoice : "i.data_bl";
    const std::string notasDoPeriodo =
        c.Leiaute().Desde("009") ? std::string() : " AND " + efd::NoPeriodoSemiAberto("n.data_emissao");
    // Before 2.0.18 the export documents of the period alone.
    const std::string documentosDoPeriodo =
        c.Leiaute().Desde("010") ? std::string() : " AND " + efd::NoPeriodoSemiAberto("n.data_emissao");
    c.Definir("Q_Registro1100",
              std::string("SELECT '1100' REG, i.tipo_declaracao_exp IND_DOC, i.numero_declaracao_exp NRO_DE, ") +
                  efd::Data("i.data_declaracao_exp") + " DT_DE, "
                  "CASE WHEN EXISTS (SELECT 1 FROM korvo_ven.container k WHERE k.id_invoice = i.id_invoice "
                  "AND k.exportacao_indireta = 1) THEN 1 ELSE 0 END NAT_EXP, "
                  "CASE WHEN i.tipo_declaracao_exp = 0 THEN SUBSTR(korvo.so_numero(i.numero_re), 1, 12) ELSE '' END NRO_RE, "
                  "CASE WHEN i.tipo_declaracao_exp = 0 THEN " + efd::Data("i.data_bl") + " ELSE '' END DT_RE, "
                  "i.numero_bl CHC_EMB, " + efd::Data("i.data_bl") + " DT_CHC, " + efd::Data("i.data_averbacao_sd") +
                  " DT_AVB, 10 TP_CHC, COALESCE(NULLIF(pa.codigo_siscomex, ''), SUBSTR(pa.codigo_bacen, 1, 3)) PAIS, "
                  "i.id_invoice "
                  "FROM korvo_ven.invoice i "
                  "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms "
                  "LEFT JOIN korvo_mat.pais pa ON pa.id_pais = i.id_pais_destino "
                  "WHERE " + efd::NoPeriodoSemiAberto(dataInvoice) + " AND EXISTS ("
                  "SELECT 1 FROM korvo_ven.container k JOIN korvo_ven.pedido pd ON pd.numero_pedido = k.numero_pedido "
                  "JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = pd.numero_pedido "
                  "JOIN korvo_fis.v_nota_saida_icms n ON n.sequencial_nota = ns.sequencial_nota "
                  "WHERE k.id_invoice = i.id_invoice AND pd.situacao = 'F' AND " + kValida + " AND " +
                  efd::EmpresasDoArquivo("n.codigo_empresa") + notasDoPeriodo + ") ORDER BY i.data_bl, i.id_invoice");
    c.Definir("Q_Registro1105",
              std::string("SELECT DISTINCT '1105' REG, COALESCE(NULLIF(TRIM(n.modelo), ''), '55') COD_MOD, "
                          "SUBSTR(n.serie, 1, 3) SERIE, SUBSTR(CAST(n.documento AS varchar), 1, 9) NUM_DOC, "
                          "n.chave_acesso CHV_NFE, ") + efd::Data("n.data_emissao") + " DT_DOC, n.codigo_produto COD_ITEM, "
                  "k.id_container ID_CONTAINER, a.id_apuracao_icms ID_APURACAO_ICMS "
                  // An order in two containers of the invoice lists its items once, under its first container.
                  "FROM (SELECT c.numero_pedido, MIN(c.id_container) id_container, c.id_invoice FROM korvo_ven.container c "
                  "WHERE c.id_invoice = :id_invoice GROUP BY c.numero_pedido, c.id_invoice) k "
                  "JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = k.numero_pedido "
                  "JOIN korvo_fis.v_nota_saida_icms n ON n.sequencial_nota = ns.sequencial_nota "
                  "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms "
                  "WHERE k.id_invoice = :id_invoice AND " + efd::EmpresasDoArquivo("n.codigo_empresa") +
                  situacao + documentosDoPeriodo + " ORDER BY 4, 7");
    // Q_Registro1110BeforeOpen: the keys come from the 1105 row at hand.
    c.Definir("Q_Registro1110",
              std::string("SELECT DISTINCT '1110' REG, CAST(fi.codigo_entidade AS varchar) COD_PART, "
                          "COALESCE(NULLIF(TRIM(n.modelo), ''), '55') COD_MOD, SUBSTR(n.serie, 1, 3) SER, "
                          "SUBSTR(CAST(n.documento AS varchar), 1, 9) NUM_DOC, ") + efd::Data("n.data_emissao") +
                  " DT_DOC, n.chave_acesso CHV_NFE, ' ' NR_MEMO, " + efd::QuantidadeOuZero("n.quantidade") +
                  " QTD, n.unidade_medida UNID, k.codigo_fornecedor_ind ID_ENTIDADE "
                  // The purchases of every container of that order in the invoice, as 1105 lists the order once.
                  "FROM korvo_ven.container k0 "
                  "JOIN korvo_ven.container k ON k.id_invoice = k0.id_invoice AND k.numero_pedido = k0.numero_pedido "
                  "LEFT JOIN korvo_ven.entidade fi ON fi.id_entidade = k.codigo_fornecedor_ind "
                  "JOIN korvo_ven.container_export_indireta ce ON ce.id_container = k.id_container "
                  "JOIN korvo_fis.v_nota_entrada_icms n ON n.sequencial_nota = ce.sequencial_nota "
                  "AND n.codigo_produto = ce.codigo_produto "
                  "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :ID_APURACAO_ICMS "
                  "WHERE k0.id_container = :ID_CONTAINER AND ce.codigo_produto = CAST(:CODIGO_PRODUTO AS varchar)" +
                  situacao + " ORDER BY 5",
              [](TQuery& q, TGeradorEFD& g) {
                  TQuery& r1105 = g.Q("Q_Registro1105");
                  auto campo = [&](const char* nome) {
                      return r1105.Active() && !r1105.IsEmpty() ? r1105.FieldByName(nome).Value() : Variant();
                  };
                  // Product codes are texts here; the two keys are numbers.
                  const Variant item = campo("COD_ITEM");
                  q.ParamByName("CODIGO_PRODUTO").SetString(item.IsNull() ? std::string() : item.AsString());
                  for (const char* nome : {"ID_CONTAINER", "ID_APURACAO_ICMS"}) {
                      const Variant v = campo(nome);
                      q.ParamByName(nome).SetFloat(v.IsNull() ? 0.0 : v.AsDouble());
                  }
              });
}

} // namespace korvo

// Block 1: card receipts and bank credits per intermediary (1601).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

namespace korvo {

namespace {

// The entity whose CPF/CNPJ digits equal a CNPJ text.
std::string EntidadeDoCnpj(const std::string& cnpj)
{
    return "(SELECT MIN(en.codigo_entidade) FROM korvo_ven.entidade en WHERE korvo.so_numero(en.cpf_cnpj) = "
           "korvo.so_numero(" + cnpj + "))";
}

} // namespace

void DefinirConsultasBloco1_Recebimentos(TCatalogoEFD& c)
{
    const std::string fimDia = "CAST(:data_final AS timestamp) + INTERVAL '0.99999 day'";
    // From "019" on, an operator without an entity falls back to the entity of the payment's CNPJ.
    const bool formaPagamento = c.Leiaute().Desde("019");
    // Layouts before "017" take the card receipts alone, whatever the company's 1601 flag.
    const bool creditosBancarios = c.Leiaute().Desde("017");
    const std::string cupons =
        efd::EmpresasDoArquivo("cu.codigo_empresa") +
        " AND cu.data_emissao >= CAST(:data_inicial AS timestamp) AND cu.data_emissao <= " + fimDia +
        " AND (cu.situacao = 'A' OR (cu.situacao = 'D' AND COALESCE(cu.tipo_emissao_nfce, 1) <> 1))";
    // Card sales totals per operator of the older layouts. An operator
    // without an entity has no participant to name: the inconsistency report
    // lists it instead of a line with an empty COD_PART.
    c.Definir("Q_Registro1600",
              "SELECT '1600' REG, op.codigo_entidade COD_PART, " +
                  efd::ValorTruncadoOuZero("SUM(CASE WHEN ct.tipo_credito_debito = 'C' THEN r.valor ELSE 0 END)") + " TOT_CREDITO, " +
                  efd::ValorTruncadoOuZero("SUM(CASE WHEN ct.tipo_credito_debito = 'D' THEN r.valor ELSE 0 END)") + " TOT_DEBITO, "
                  "op.id_entidade ID_ENTIDADE "
                  "FROM korvo_pdv.cupom cu "
                  "JOIN korvo_pdv.cupom_recebimento r ON r.id_cupom = cu.id_cupom "
                  "JOIN korvo_pdv.cartao_tarifa ct ON ct.id_cartao_tarifa = r.id_cartao_tarifa "
                  "JOIN korvo_ven.entidade op ON op.id_entidade = ct.id_entidade_operadora "
                  "WHERE " + cupons +
                  " GROUP BY op.id_entidade, op.codigo_entidade ORDER BY op.codigo_entidade");
    c.Definir("Q_Registro1601",
              "SELECT '1601' REG, x.cod_part COD_PART, x.cod_part2 COD_PART2, " + efd::ValorTruncadoOuZero("x.total") + " TOT_VS, " +
                  efd::ValorTruncadoOuZero("0") + " TOT_ISS, " + efd::ValorTruncadoOuZero("x.total") + " TOT_OUTROS, x.origem, x.chave FROM ("
              // card receipts of the coupons
              "SELECT " + (formaPagamento ? "COALESCE(op.codigo_entidade, " + EntidadeDoCnpj("fp.cnpj_pagamento") + ")"
                                          : std::string("op.codigo_entidade")) + " cod_part, " +
                  EntidadeDoCnpj("cp.cnpj_intermediador") + " cod_part2, SUM(r.valor) total, 'C' origem, "
                  "CAST(op.id_entidade AS varchar) chave "
                  "FROM korvo_pdv.cupom cu "
                  "JOIN korvo_fis.empresa e ON e.codigo_empresa = cu.codigo_empresa "
                  "JOIN korvo_pdv.cupom_recebimento r ON r.id_cupom = cu.id_cupom "
                  "JOIN korvo_pdv.cartao_tarifa ct ON ct.id_cartao_tarifa = r.id_cartao_tarifa "
                  "LEFT JOIN korvo_ven.entidade op ON op.id_entidade = ct.id_entidade_operadora " +
                  (formaPagamento ? "LEFT JOIN korvo_pdv.forma_pagamento fp ON fp.id_forma_pagamento = r.id_forma_pagamento "
                                  : "") +
                  "LEFT JOIN korvo_ven.categoria_pedido cp ON cp.categoria = cu.categoria "
                  "WHERE " + (creditosBancarios ? "COALESCE(e.gerar_registro_1601, 0) = 1 AND " : "") + cupons +
                  " GROUP BY op.id_entidade, op.codigo_entidade, cp.cnpj_intermediador" +
                  (formaPagamento ? ", fp.cnpj_pagamento " : " ") +
                  (creditosBancarios ? "UNION ALL "
                  // bank credits of the enabled origins, per agency CNPJ
                  "SELECT CAST(NULLIF(korvo.so_numero(ag.cnpj), '') AS numeric), NULL, "
                  "SUM(COALESCE(m.valor_titulos, 0) + COALESCE(m.valor_cheques, 0) + "
                  "CASE WHEN m.origem = 'R' THEN 0 ELSE COALESCE(m.valor, 0) END), 'B', ag.cnpj "
                  "FROM korvo_fin.movimento_bancario m "
                  "JOIN korvo_fis.empresa e ON e.codigo_empresa = m.codigo_empresa "
                  "JOIN korvo_fin.agencia ag ON ag.id_agencia = m.id_agencia "
                  "JOIN korvo_fis.empresa_historico_bancario_efd h ON h.codigo_empresa = m.codigo_empresa "
                  "AND h.codigo_historico = m.codigo_historico "
                  "WHERE COALESCE(e.gerar_registro_1601, 0) = 1 AND " + efd::EmpresasDoArquivo("m.codigo_empresa") +
                  " AND m.especie = 'C' AND " + efd::NoPeriodoSemiAberto("m.data_movimento") +
                  " AND ((m.origem = 'B' AND e.mov_manuais_1601 = 1) OR (m.origem = 'R' AND e.mov_receber_1601 = 1) "
                  "OR (m.origem = 'O' AND e.mov_contra_partida_1601 = 1) OR (m.origem = 'C' AND e.mov_extrato_1601 = 1)) "
                  "GROUP BY ag.cnpj" : "") +
                  ") x WHERE x.total <> 0 ORDER BY x.origem DESC, x.cod_part, x.chave");
}

} // namespace korvo

// Block 1: NF-e issued in contingency (1700) and the numbers of each range
// that were cancelled or invalidated (1710).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

namespace korvo {

namespace {

// The contingency documents of the period, each with the end of its run.
std::string Documentos(const std::string& condicao, const std::string& empresas = efd::EmpresasDoArquivo("n.codigo_empresa"))
{
    // Inputs by their later date, outputs by their issue: one range an index serves for each.
    const std::string noPeriodo = "((n.tipo_nota = 'E' AND " +
                                  efd::NoPeriodoSemiAberto("GREATEST(n.data_saida_entrada, n.data_emissao)") +
                                  ") OR (n.tipo_nota = 'S' AND " + efd::NoPeriodoSemiAberto("n.data_emissao") + "))";
    return "SELECT n.forma_emissao, n.serie, n.documento, n.situacao_nfe, n.id_parametro_contingencia, "
           "korvo_nfe.sequencia_contingencia(CAST(:data_inicial AS timestamp), CAST(:data_final AS timestamp), "
           "n.documento, n.codigo_empresa, n.serie, n.id_parametro_contingencia) fim "
           "FROM korvo_nfe.nota_fiscal n WHERE n.registro_efd = 'C100' AND n.forma_emissao IN ('2', '5') AND " +
           empresas + " AND " + noPeriodo + condicao;
}

// Numbers invalidated in the period, from one of the two tables.
std::string Inutilizados(const std::string& tabela)
{
    return "SELECT u.numero_inicial, u.numero_final FROM " + tabela + " u WHERE " +
           efd::EmpresasDoArquivo("u.codigo_empresa") + " AND " + efd::NoPeriodoSemiAberto("u.data_inutilizacao");
}

} // namespace

void DefinirConsultasBloco1_Contingencia(TCatalogoEFD& c)
{
    // Before "019" the inputs of contingency come from every company of the file's CNPJ.
    const std::string empresas1710 =
        c.Leiaute().Desde("019")
            ? efd::EmpresasDoArquivo("n.codigo_empresa")
            : "(n.tipo_nota <> 'E' AND " + efd::EmpresasDoArquivo("n.codigo_empresa") +
                  " OR n.tipo_nota = 'E' AND n.codigo_empresa IN (SELECT ec2.codigo_empresa FROM korvo_fis.empresa ec1 "
                  "JOIN korvo_fis.empresa ec2 ON TRIM(ec2.cgc) = TRIM(ec1.cgc) WHERE " +
                  efd::EmpresasDoArquivo("ec1.codigo_empresa") + "))";
    c.Definir("Q_Registro1700",
              "SELECT '1700' REG, CASE x.forma_emissao WHEN '2' THEN '02' ELSE '01' END COD_DISP, '55' COD_MOD, "
              "x.serie SER, ' ' SUB, MIN(x.documento) NUM_DOC_INI, x.fim NUM_DOC_FIN, "
              "COALESCE(NULLIF(p.numero_autorizacao, ''), '0') NUM_AUT FROM (" + Documentos("") + ") x "
              "LEFT JOIN korvo_nfe.parametro_contingencia p ON p.id_parametro_contingencia = x.id_parametro_contingencia "
              "GROUP BY x.forma_emissao, x.serie, x.fim, p.numero_autorizacao ORDER BY 4, 6");
    // Cancelled numbers as unbroken runs of their own, so that 1710 lists exactly them.
    c.Definir("Q_Registro1710",
              "SELECT '1710' REG, MIN(y.inicio) NUM_DOC_INI, y.fim NUM_DOC_FIN FROM ("
              "SELECT MIN(c.documento) inicio, MAX(c.documento) fim FROM ("
              "SELECT x.documento, x.serie, x.documento - ROW_NUMBER() OVER (PARTITION BY x.serie ORDER BY x.documento) ilha "
              "FROM (" + Documentos(" AND n.situacao_nfe IN ('C', 'G')", empresas1710) + ") x) c GROUP BY c.serie, c.ilha "
              "UNION ALL " + Inutilizados("korvo_mat.inutilizacao_nfe") + " UNION ALL " +
                  Inutilizados("korvo_fis.cte_inutilizacao") +
                  ") y (inicio, fim) WHERE y.inicio >= CAST(:NUM_DOC_INI AS numeric) AND y.fim <= CAST(:NUM_DOC_FIM AS numeric) "
                  "GROUP BY y.fim ORDER BY 2");
}

} // namespace korvo

// The shared SQL vocabulary run against the database: the export chain's
// list of container documents is the one its condition picks.
#include "frame/dados/U_FormatosSql.h"
#include "support/PgTest.h"

using namespace korvo;
using korvo::test::PgDemoTest;

namespace {

class FormatosSql : public PgDemoTest {};

} // namespace

// Four container notes: the company's by the bill of lading in November, the
// company's by the clearance only in November, the company's of neither date
// in November, and another company's in November. The condition, written on
// the invoice (ii) and the document (nfk), keeps the first two only.
TEST_F(FormatosSql, TheContainerDocumentsAreThoseTheConditionPicks)
{
    if (!Conn()) GTEST_SKIP();
    const std::string outra = Scalar("SELECT min(codigo_empresa) FROM korvo_fis.empresa WHERE codigo_empresa <> 1");
    ASSERT_FALSE(outra.empty());
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES"
         " (7001, 1, 'F'), (7002, 1, 'F'), (7003, 1, 'F'), (7004, " + outra + ", 'F')");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, numero_pedido) VALUES"
         " (7001, 1, 7001), (7002, 1, 7002), (7003, 1, 7003), (7004, " + outra + ", 7004)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento,"
         " data_emissao, data_saida_entrada, valor_total, sequencial_nota)"
         " SELECT x.id, x.empresa, 'S', (SELECT min(id_entidade) FROM korvo_ven.entidade), x.id, DATE '2025-08-01',"
         " DATE '2025-08-01', 10, x.id FROM (VALUES (7001, 1), (7002, 1), (7003, 1), (7004, " + outra + ")) x(id, empresa)");
    Exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_bl, data_bl, data_averbacao_sd) VALUES"
         " (7001, 1, 'BL-7001', '2025-11-08', '2025-12-02'), (7002, 1, 'BL-7002', '2025-10-30', '2025-11-03'),"
         " (7003, 1, 'BL-7003', '2025-09-10', '2025-10-01'), (7004, " + outra + ", 'BL-7004', '2025-11-08', NULL)");
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido) VALUES"
         " (7001, 7001, 7001), (7002, 7002, 7002), (7003, 7003, 7003), (7004, 7004, 7004)");
    const std::string condicao = "nfk.codigo_empresa = 1 AND (CAST(ii.data_bl AS date) BETWEEN DATE '2025-11-01' AND "
                                 "DATE '2025-11-30' OR CAST(ii.data_averbacao_sd AS date) BETWEEN DATE '2025-11-01' AND "
                                 "DATE '2025-11-30')";
    EXPECT_EQ(Scalar("SELECT string_agg(CAST(v.id_nota_fiscal AS text), ',' ORDER BY v.id_nota_fiscal)"
                     "  FROM korvo_nfe.nota_fiscal v WHERE v.id_nota_fiscal BETWEEN 7001 AND 7004 AND" +
                     sql::DocumentoDeContainer("v", condicao)),
              "7001,7002");
    // Without a bound every container's document is listed.
    EXPECT_EQ(Scalar("SELECT string_agg(CAST(v.id_nota_fiscal AS text), ',' ORDER BY v.id_nota_fiscal)"
                     "  FROM korvo_nfe.nota_fiscal v WHERE v.id_nota_fiscal BETWEEN 7001 AND 7004 AND" +
                     sql::DocumentoDeContainer("v", "true")),
              "7001,7002,7003,7004");
}

// Inconsistent documents of a period.
#include "ApuracaoFixture.h"

using korvo::test::ApuracaoTest;

// Only three problems are expected for November: the note in typing, the unauthorized contingency
// note and the entry CFOP on a sale. The other company's note and the note entered in December do
// not show up.
TEST_F(ApuracaoTest, InconsistentDocumentsOfThePeriod)
{
    Item(Nota('S', 1, 1, "2025-11-03"), 5102, "000");                                  // consistent
    long digitando = Nota('E', 2, 4, "2025-11-04");
    Item(digitando, 1102, "000");
    // Setting situacao to 'D' on the entry note is what produces its "Nota em digitação" row.
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao = 'D' WHERE id_nota_fiscal = " + std::to_string(digitando));
    long contingencia = Nota('S', 1, 1, "2025-11-05");
    Item(contingencia, 5102, "000");
    // forma_emissao '5' together with situacao_nfe 'N' is reported under the form FS-DA.
    Exec("UPDATE korvo_nfe.nota_fiscal SET forma_emissao = '5', situacao_nfe = 'N' WHERE id_nota_fiscal = " +
         std::to_string(contingencia));
    Item(Nota('S', 1, 1, "2025-11-06"), 1102, "000");                                  // entry CFOP on a sale
    Item(Nota('S', 3, 1, "2025-11-06"), 1102, "000");                                  // other company
    long dezembro = Nota('E', 1, 4, "2025-11-28", "00", 3, "2025-12-01");               // entered next month
    Item(dezembro, 1102, "000");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao = 'P' WHERE id_nota_fiscal = " + std::to_string(dezembro));

    // string_agg has no ORDER BY here, so the expected text also depends on the order in which the
    // function returns its rows.
    EXPECT_EQ(Scalar("SELECT string_agg(tipo || ' ' || forma_emissao || ' ' || descricao_inconsistencia, '; ') "
                     "FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(1, '01/11/2025', '30/11/2025', 1) "
                     "WHERE apuracao = 'ICMS/IPI'"),
              "ENTRADA Normal Nota em digitação; "
              "SAIDA FS-DA Nota emitida em contingência não autorizada; "
              "SAIDA Normal CFOP 1102 incompatível com o tipo da nota");
    // the form of issue separates the contingency notes from the rest
    EXPECT_EQ(Scalar("SELECT count(1) FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(1, '01/11/2025', "
                     "'30/11/2025', 1) WHERE forma_emissao NOT IN ('Contigencia', 'SCAN', 'DPEC', 'FS-DA')"), "2");
    // With 0 as the last argument, the function yields two rows in all.
    EXPECT_EQ(Scalar("SELECT count(1) FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(1, '01/11/2025', "
                     "'30/11/2025', 0)"), "2");
}

// The server routines of the document review: the presumed-credit bulk
// change, the Portaria CAT 66/2018 adjustments and the point of sale of an
// inconsistent document.
#include "ApuracaoFixture.h"

#include <libpq-fe.h>

#include <vector>

using korvo::test::ApuracaoTest;

namespace {

// Adds helpers to the fixture so each test can list items by key 99 in korvo.clausula_in_dados,
// run the server routine on that list and read back an item's presumed-credit columns as one
// string.
class RevisaoServidor : public ApuracaoTest {
protected:
    // Finds the id of an item from its note and its item number. If the query gives no number,
    // std::stol throws and the test fails there.
    long ItemId(long nota, int numero)
    {
        return std::stol(Scalar("SELECT id_item_nota FROM korvo_nfe.item_nota WHERE id_nota_fiscal = " +
                                std::to_string(nota) + " AND numero_item = " + std::to_string(numero)));
    }
    // Deletes before inserting, so each call replaces the previous list instead of adding to it.
    // An id passed twice is inserted twice.
    void Lista(const std::vector<long>& itens)
    {
        Exec("DELETE FROM korvo.clausula_in_dados WHERE chave = 99");
        for (long i : itens) Exec("INSERT INTO korvo.clausula_in_dados (chave, numero) VALUES (99, " + std::to_string(i) + ")");
    }
    // Joins six columns with '|' and shows NULL as '-'. The rate goes through numeric(7,2), so a
    // rate of 5 reads "5.00", while base and value print as stored.
    std::string Credito(long item)
    {
        return Scalar("SELECT COALESCE(cod_ajuste_credito_presumido, '-') || '|' || COALESCE(cod_ajuste_presumido_apuracao, '-')"
                      " || '|' || COALESCE(id_historico_cred_presumido::text, '-') || '|' ||"
                      " COALESCE(aliquota_credito_presumido::numeric(7,2)::text, '-') || '|' ||"
                      " COALESCE(base_credito_presumido::text, '-') || '|' || COALESCE(valor_credito_presumido::text, '-')"
                      " FROM korvo_nfe.item_nota WHERE id_item_nota = " + std::to_string(item));
    }
};

TEST_F(RevisaoServidor, PresumedCreditChangesOnlyTheListedItemsOfTheKind)
{
    // Without a database connection the test is skipped instead of failing.
    if (!Conn()) GTEST_SKIP();
    long venda = Nota('S', 1, 1, "2025-11-03");
    Item(venda, 5102, "000", "base_calculo_icms, valor_contabil", "1000, 1100");
    Item(venda, 5102, "040", "base_calculo_icms, valor_contabil", "0, 300");
    Item(venda, 5102, "000", "base_calculo_icms, valor_contabil", "500, 500");
    long compra = Nota('E', 1, 4, "2025-11-04");
    Item(compra, 1102, "000", "base_calculo_icms, valor_contabil", "800, 800");
    long a = ItemId(venda, 1), b = ItemId(venda, 2), fora = ItemId(venda, 3), entrada = ItemId(compra, 1);
    // The list holds a, b and entrada but not fora. fora shows that an unlisted item stays as it
    // was, and entrada shows that an 'S' call leaves an entry item alone.
    Lista({a, b, entrada});

    // flags: doc code, assessment code, history, rate, base and value
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.altera_credpresumido_outorgado(1, 'SP10000001', 1, 'SP020001', 1, 16, "
                     "1, 5, 1, 'S')"), "2");
    // Worked: base 1000 at 5% gives a value of 50.00.
    EXPECT_EQ(Credito(a), "SP10000001|SP020001|16|5.00|1000.00|50.00");
    // b has a zero ICMS base, so its base is 300 and 300 at 5% gives 15.00.
    EXPECT_EQ(Credito(b), "SP10000001|SP020001|16|5.00|300.00|15.00");  // no ICMS base: the accounting value
    EXPECT_EQ(Credito(fora), "-|-|-|-|-|-");
    EXPECT_EQ(Credito(entrada), "-|-|-|-|-|-");

    // Each case holds the argument list of one call and the state expected for item a after it.
    struct Caso { const char* chamada; const char* itemA; };
    const Caso casos[] = {
        // only the base: recomputed with the rate the item has
        {"0, 'X', 0, 'X', 0, 0, 0, 0, 1, 'S'", "SP10000001|SP020001|16|5.00|1000.00|50.00"},
        // flag 1 with an empty code clears it; other columns stay
        {"1, '', 0, 'X', 0, 0, 0, 0, 0, 'S'", "-|SP020001|16|5.00|1000.00|50.00"},
        // history 0 clears the history
        {"0, '', 1, '  ', 1, 0, 0, 0, 0, 'S'", "-|-|-|5.00|1000.00|50.00"},
        // a new rate without the base flag keeps base and value
        {"0, '', 0, '', 0, 0, 1, 12, 0, 'S'", "-|-|-|12.00|1000.00|50.00"},
        {"0, '', 0, '', 0, 0, 0, 0, 1, 'S'", "-|-|-|12.00|1000.00|120.00"},
    };
    // The cases run in order on the same item, each starting from the state the previous one left,
    // so reordering them changes the results. The last two set a rate of 12 without the base flag,
    // which keeps the value at 50.00, and then recompute it: 1000 at 12% = 120.00.
    for (const Caso& c : casos) {
        // The count the routine returns is ignored here, since only item a is checked.
        Exec(std::string("SELECT pkg_apuracao_icms.altera_credpresumido_outorgado(") + c.chamada + ")");
        EXPECT_EQ(Credito(a), c.itemA) << c.chamada;
    }

    // entries: the purchase item follows its fiscal item
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.altera_credpresumido_outorgado(1, 'SP10000002', 0, '', 1, 12, 1, 7, 1, 'E')"),
              "1");
    // The assessment-code flag was 0, so that column stays '-'. Rate 7 on the base 800 gives
    // 56.00.
    EXPECT_EQ(Credito(entrada), "SP10000002|-|12|7.00|800.00|56.00");
    // fora is still untouched after both the exit and the entry runs.
    EXPECT_EQ(Credito(fora), "-|-|-|-|-|-");
}

TEST_F(RevisaoServidor, PresumedCreditRefusesAnUnknownHistory)
{
    if (!Conn()) GTEST_SKIP();
    long venda = Nota('S', 1, 1, "2025-11-03");
    Item(venda, 5102, "000", "base_calculo_icms", "100");
    Lista({ItemId(venda, 1)});
    // The call goes through PQexec directly so the failed status and the server's error text can
    // be inspected. PQclear then frees the result.
    PGresult* r = PQexec(Conn(), "SELECT pkg_apuracao_icms.altera_credpresumido_outorgado(0, '', 0, '', 1, 999, 0, 0, 0, 'S')");
    EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_NE(std::string(PQresultErrorMessage(r)).find("Código Histórico 999 inválido ou não cadastrado."), std::string::npos);
    PQclear(r);
    // After the error the listed item still has no presumed-credit data.
    EXPECT_EQ(Credito(ItemId(venda, 1)), "-|-|-|-|-|-");
}

TEST_F(RevisaoServidor, PortariaCat66WritesOneAdjustmentPerDivergentGroup)
{
    if (!Conn()) GTEST_SKIP();
    // Period 1 is the id the adjustments are written under and read back by ajustes.
    Periodo(1, 1, "01/11/2025", "30/11/2025");
    const std::string valores = "valor_contabil, base_calculo_icms, aliquota_icms, valor_icms";
    // in the document and in the GIA alike
    Item(Nota('S', 1, 1, "2025-11-03"), 5102, "000", valores, "1000, 1000, 18, 180");
    // issued in October, left in November: the GIA books it in October
    long outubro = Nota('S', 1, 1, "2025-10-31", "00", 3, "2025-11-01");
    Item(outubro, 5102, "000", valores, "200, 200, 18, 36");
    // a CFOP the GIA leaves out
    long fora = Nota('S', 2, 3, "2025-11-10");
    Item(fora, 5602, "000", valores, "300, 300, 12, 36");
    // another company's note
    Item(Nota('S', 3, 1, "2025-11-10"), 5602, "000", valores, "999, 999, 18, 179.82");
    // an entry whose CFOP the GIA leaves out
    long entrada = Nota('E', 1, 4, "2025-11-04");
    Item(entrada, 1602, "000", valores, "400, 400, 12, 48");

    // Lists the document, CFOP and CST of each group of the given kind whose GIA base differs from
    // the document's base, with the GIA minus document differences. For the October note the GIA
    // has nothing in November, so 0 − 200 = -200.00 and 0 − 36 = -36.00.
    auto divergentes = [this](const char* tipo) {
        return Scalar(std::string("SELECT string_agg(d.documento::text || ' ' || d.cfop || ' ' || d.cst_icms || ' ' || "
                                  "(d.base_calculo_gia - d.base_calculo_icms)::numeric(15,2) || ' ' || "
                                  "(d.valor_icms_gia - d.valor_icms)::numeric(15,2), '; ' ORDER BY d.documento) "
                                  "FROM pkg_apuracao_icms.divergencias_portaria_cat66(1, '01/11/2025', '30/11/2025', 1, '") +
                      tipo + "') d WHERE d.base_calculo_gia <> d.base_calculo_icms");
    };
    std::string docOutubro = Scalar("SELECT documento FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = " + std::to_string(outubro));
    std::string docFora = Scalar("SELECT documento FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = " + std::to_string(fora));
    std::string docEntrada = Scalar("SELECT documento FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = " + std::to_string(entrada));
    // The note of 3 November matches the GIA and the other company's note is absent, so only two
    // exit groups differ. They are ordered by document number.
    EXPECT_EQ(divergentes("S"), docOutubro + " 5102 000 -200.00 -36.00; " + docFora + " 5602 000 -300.00 -36.00");
    EXPECT_EQ(divergentes("E"), docEntrada + " 1602 000 -400.00 -48.00");

    // One line per adjustment of period 1, ordered by note id, giving the adjustment type, the
    // code and the signed differences.
    const std::string ajustes =
        "SELECT string_agg(a.id_nota_fiscal || ' ' || a.cfop || ' ' || a.cst || ' ' || a.tipo_ajuste || ' ' || a.cod_ajuste"
        " || ' ' || a.base_calculo_icms || ' ' || a.valor_icms, '; ' ORDER BY a.id_nota_fiscal) "
        "FROM korvo_nfe.nota_fiscal_ajuste a WHERE a.id_apuracao_icms = 1";
    // 2 is the number of exit groups that diverge. Exits get code SP90090278, and the entry,
    // further on, gets SP90090279.
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.atualiza_portaria_cat66(1, 1, '01/11/2025', '30/11/2025', 1, 'S')"), "2");
    std::string saidas = std::to_string(outubro) + " 5102 000 PC SP90090278 -200.00 -36.00; " + std::to_string(fora) +
                         " 5602 000 PC SP90090278 -300.00 -36.00";
    EXPECT_EQ(Scalar(ajustes), saidas);
    // a new run replaces the exits' adjustments and leaves the entries' alone
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.atualiza_portaria_cat66(1, 1, '01/11/2025', '30/11/2025', 1, 'E')"), "1");
    // A second exit run returns 2 again, and the adjustments hold no duplicate exit rows.
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.atualiza_portaria_cat66(1, 1, '01/11/2025', '30/11/2025', 1, 'S')"), "2");
    EXPECT_EQ(Scalar(ajustes), saidas + "; " + std::to_string(entrada) + " 1602 000 PC SP90090279 -400.00 -48.00");
    // without consolidation the other company of the CNPJ is out
    Exec("DELETE FROM korvo_nfe.nota_fiscal_ajuste");
    // After clearing the adjustments, 0 as the fifth argument leaves one exit group instead of
    // two.
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.atualiza_portaria_cat66(1, 1, '01/11/2025', '30/11/2025', 0, 'S')"), "1");
}

TEST_F(RevisaoServidor, InconsistentSaleNamesItsPointOfSale)
{
    if (!Conn()) GTEST_SKIP();
    // Two points of sale: CX01 with series 1 and CX02 with series 2. The Z reduction exists only
    // for point 2, on 2025-11-05.
    Exec("INSERT INTO korvo_fin.pdv (sequencial_pdv, codigo_empresa, codigo_pdv, serie_nota) VALUES "
         "(1, 1, 'CX01', '1'), (2, 1, 'CX02', '2')");
    Exec("INSERT INTO korvo_fis.reducao_z (id_reducao_z, sequencial_pdv, codigo_empresa, data) VALUES "
         "(1, 2, 1, '2025-11-05')");
    // 501 carries its own point 1. 502 has none but matches CX02 by series 2 and the Z reduction's
    // date. 503 has series 2 but falls on 2025-11-06, when no reduction exists, so no point
    // applies.
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, sequencial_pdv) VALUES "
         "(501, 1, '1', 1, '2025-11-05', 1), (502, 1, '2', 2, '2025-11-05', NULL), (503, 1, '2', 3, '2025-11-06', NULL)");
    struct Caso { long seq; const char* pdv; };
    const Caso casos[] = {{501, "CX01"}, {502, "CX02"}, {503, ""}};  // own point; by series and Z reduction; none
    for (const Caso& c : casos) {
        // The note's date follows its exit, so 503 lands on the day without a Z reduction.
        long nota = Nota('S', 1, 1, c.seq == 503 ? "2025-11-06" : "2025-11-05");
        Item(nota, 5102, "000");
        // situacao 'D' puts the note on the inconsistency list, and sequencial_nota links it to
        // the exit row whose point is looked up.
        Exec("UPDATE korvo_nfe.nota_fiscal SET situacao = 'D', sequencial_nota = " + std::to_string(c.seq) +
             " WHERE id_nota_fiscal = " + std::to_string(nota));
        // The list row is found through the note's documento, because the function's result has no
        // note id.
        EXPECT_EQ(Scalar("SELECT i.pdv FROM pkg_inconsistencia_fiscal.ppl_inconsistencia_fiscal(1, '01/11/2025', "
                         "'30/11/2025', 1) i JOIN korvo_nfe.nota_fiscal n ON n.documento = i.documento "
                         "WHERE n.id_nota_fiscal = " + std::to_string(nota)),
                  c.pdv) << c.seq;
    }
}

} // namespace
